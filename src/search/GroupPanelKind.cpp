// LeadingSharedKindPanel: counts the group's parts with piston and with brake pad sizes.
#include "search/GroupPanelKind.h"

#include "catalog/Query.h"

namespace {

// The parts of the options table that the group lists by text links; counted up to a bound, as
// the comparison needs no exact figure. The options tables are the small side of the join.
qint64 GroupPartsWithOptions(TDatabase &catalog, const char *table, int vendorId, int groupId)
{
    TQuery query(&catalog);
    query.setSQL(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 o WHERE EXISTS (SELECT 1 "
                                "FROM TextCompat tc WHERE tc.[Part] = o.[Part] AND tc.[Group] = "
                                ":Group AND (:Vendor = 0 OR tc.Vendor = :Vendor)) LIMIT 500);")
                     .arg(QLatin1String(table)));
    query.setParam(QStringLiteral(":Group"), groupId);
    query.setParam(QStringLiteral(":Vendor"), vendorId);
    query.open();
    const qint64 count = query.isEmpty() ? 0 : query.integer(0, 0);
    query.close();
    return count;
}

} // namespace

lookup::TPropertyKind LeadingSharedKindPanel(TDatabase &catalog, int vendorId, int groupId)
{
    if (groupId <= 0)
        return lookup::TPropertyKind::CylinderPiston;
    const qint64 pads = GroupPartsWithOptions(catalog, "OptionsBrakePad", vendorId, groupId);
    if (pads == 0)
        return lookup::TPropertyKind::CylinderPiston;
    const qint64 pistons
        = GroupPartsWithOptions(catalog, "OptionsPistonCylinder", vendorId, groupId);
    return pads > pistons ? lookup::TPropertyKind::BrakePad : lookup::TPropertyKind::CylinderPiston;
}
