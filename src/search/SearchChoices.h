// TGroupRow, TGroupDecision, DecideGroup and the category rules: what choosing a group or a
// category settles for the search; the statements of the navigation lists (TReleasePeriodScope).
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

// The statements of the navigation lists the main window fills, and of its own look-ups.
// The category list (SubGroup_ID, Name in the interface's language, Special).
QString CategoryListStatement(const QString &languageColumnPrefix);
// The makes (Mark_ID, Name, BodyBased).
QString MarkListStatement();
// The models and the transmissions of the make :Mark (Model_ID or Transmission_ID, Name).
QString ModelListStatement();
QString TransmissionListStatement();
// The text links of the vendor :Vendor (TextLink, Model).
QString TextLinkListStatement();
// The bodies of a model or of a whole make (Body_ID, Name).
QString BodiesOfModelStatement(int32_t markId, int32_t modelId);
QString BodiesOfMarkStatement(int32_t markId);
// The engines of a model or of a body (Engine_ID, Name).
QString EnginesOfModelStatement(int32_t markId, int32_t modelId);
QString EnginesOfBodyStatement(int32_t markId, int32_t bodyId);

// What the release periods are listed for; 0 or less: no condition on it.
struct TReleasePeriodScope
{
    int32_t VendorID = 0;
    int32_t GroupID = 0;
    int32_t MarkID = 0;
    int32_t ModelID = 0;
    int32_t BodyID = 0;
};
// The distinct release periods (Begin, End) of the parts in the scope, in their order.
QString ReleasePeriodStatement(const TReleasePeriodScope &scope);

// The category of the part :Code of the vendor :Vendor in the group :Group (SubGroup), through
// the car table or the text links.
QString RelatedPartCategoryStatement(bool trueModelMode);
// The name of the group :Group (Name).
QString GroupNameStatement();
