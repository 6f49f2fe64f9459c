// TGroupRow, TGroupDecision, DecideGroup and the category rules: what choosing a group or a
// category settles for the search.
#pragma once

#include "search/SearchCriteria.h"

#include <QString>
#include <optional>
#include <vector>

class TDatabase;
class TQuery;

// The group panel's list of groups of a vendor (all groups, in car mode, when no vendor is
// chosen): Group_ID, Name, Special, CompatType.
QString GroupPanelQuery(int32_t vendorId);

struct TGroupRow
{
    int32_t GroupID = 0;
    qint64 Special = 0; // NULL reads as 0
    qint64 CompatType = 0; // greater than 0: car tables
};

// What the choice of a group settles. Group 0 (or less) is "All": every group of the vendor,
// searched through text links, with every kind of those groups offered. A group missing from
// the list falls back to group 0 in car mode (`Found` false).
struct TGroupDecision
{
    int32_t GroupID = 0;
    bool TrueModelMode = false;
    TKindSet GroupSpecialKinds;
    bool Found = true;
};

TGroupDecision DecideGroup(const std::vector<TGroupRow> &groups, int32_t groupId);
// The rows of an open group query (Group_ID, Special, CompatType); its current row stays.
std::vector<TGroupRow> GroupRowsOf(const TQuery &query);
std::vector<TGroupRow> LoadGroupRows(TDatabase &db, int32_t vendorId);

// Property kinds of a category: the group's kinds for "All" (0 or less), else the category's
// own `Special` as a one-kind set, or none when it has no kind.
TKindSet CategoryPropertyKinds(int32_t subGroupId, qint64 categorySpecial,
                               const TKindSet &groupSpecialKinds);

// The `Special` of a category (0 for NULL); none when the catalogue has no such category.
std::optional<qint64> LoadCategorySpecial(TDatabase &db, int32_t subGroupId);
