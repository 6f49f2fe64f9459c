// GroupPanelQueryQt, GroupRowsOf, LoadGroupRowsQt, LoadCategorySpecialQt: the look-up layer's
// group and category reads (lookup/LookupCatalog.h) on the window's connection and queries; the
// statements of the navigation lists (TReleasePeriodScope).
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
