// GroupPanelQueryQt, GroupRowsOf, LoadGroupRowsQt, LoadCategorySpecialQt: the look-up layer's
// group and category reads (lookup/LookupCatalog.h) on the window's connection and queries.
#pragma once

#include "lookup/LookupCatalog.h"

#include <QString>
#include <optional>
#include <vector>

class TDatabase;
class TQuery;

// lookup::GroupPanelQuery as a QString.
QString GroupPanelQueryQt(int32_t vendorId);

// The rows of an open group query (Group_ID, Special, CompatType); its current row stays.
std::vector<lookup::TGroupRow> GroupRowsOf(const TQuery &query);
// lookup::LoadGroupRows on the window's connection; statement errors raise EDatabaseError.
std::vector<lookup::TGroupRow> LoadGroupRowsQt(TDatabase &db, int32_t vendorId);

// lookup::LoadCategorySpecial on the window's connection: the `Special` of a category (0 for
// NULL); none when the catalogue has no such category. Statement errors raise EDatabaseError.
std::optional<qint64> LoadCategorySpecialQt(TDatabase &db, int32_t subGroupId);
