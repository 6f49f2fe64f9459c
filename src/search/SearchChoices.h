// TGroupRow, TGroupDecision, DecideGroup and the category rules: what choosing a group or a
// category settles for the search.
#pragma once

#include "lookup/LookupCatalog.h"
#include "search/SearchCriteria.h"

#include <QString>
#include <optional>
#include <vector>

class TDatabase;
class TQuery;

// The group panel's list of groups of a vendor (all groups, in car mode, when no vendor is
// chosen): Group_ID, Name, Special, CompatType.
QString GroupPanelQuery(int32_t vendorId);

// The group rows and what the choice of a group settles: the look-up layer's
// (lookup/LookupCatalog.h).
using lookup::CategoryPropertyKinds;
using lookup::DecideGroup;
using lookup::TGroupDecision;
using lookup::TGroupRow;

// The rows of an open group query (Group_ID, Special, CompatType); its current row stays.
std::vector<TGroupRow> GroupRowsOf(const TQuery &query);
std::vector<TGroupRow> LoadGroupRows(TDatabase &db, int32_t vendorId);

// The `Special` of a category (0 for NULL); none when the catalogue has no such category.
std::optional<qint64> LoadCategorySpecial(TDatabase &db, int32_t subGroupId);
