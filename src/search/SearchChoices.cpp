// GroupPanelQuery, DecideGroup, LoadGroupRows and the category kind rules.
#include "search/SearchChoices.h"

#include "catalog/Query.h"

QString GroupPanelQuery(int32_t vendorId)
{
    if (vendorId <= 0)
        return QStringLiteral(
            "SELECT g.Group_ID, g.Name, g.Special, 1 AS CompatType FROM [Group] g "
            "ORDER BY g.Name ASC;");
    return QStringLiteral("SELECT g.Group_ID, g.Name, g.Special, vg.CompatType FROM [Group] g "
                          "INNER JOIN VG vg ON (g.Group_ID = vg.[Group]) WHERE vg.Vendor = %1 "
                          "ORDER BY g.Name ASC;")
        .arg(vendorId);
}

TGroupDecision DecideGroup(const std::vector<TGroupRow> &groups, int32_t groupId)
{
    TGroupDecision choice;
    if (groupId < 1) {
        for (const TGroupRow &row : groups)
            AddPropertyKind(choice.GroupSpecialKinds, row.Special);
        return choice;
    }
    for (const TGroupRow &row : groups) {
        if (row.GroupID == groupId) {
            choice.GroupID = groupId;
            choice.TrueModelMode = row.CompatType > 0;
            AddPropertyKind(choice.GroupSpecialKinds, row.Special);
            return choice;
        }
    }
    choice.TrueModelMode = true;
    choice.Found = false;
    return choice;
}

std::vector<TGroupRow> LoadGroupRows(TDatabase &db, int32_t vendorId)
{
    TQuery query(&db, QStringLiteral("GroupQuery"));
    query.setSQL(GroupPanelQuery(vendorId));
    query.open();
    return GroupRowsOf(query);
}

std::vector<TGroupRow> GroupRowsOf(const TQuery &query)
{
    std::vector<TGroupRow> rows;
    if (!query.active())
        return rows;
    const int id = query.requireField(QStringLiteral("Group_ID"));
    const int special = query.requireField(QStringLiteral("Special"));
    const int compat = query.requireField(QStringLiteral("CompatType"));
    for (int row = 0; row < query.recordCount(); ++row)
        rows.push_back({int32_t(query.integer(row, id)), query.integer(row, special),
                        query.integer(row, compat)});
    return rows;
}

TKindSet CategoryPropertyKinds(int32_t subGroupId, qint64 categorySpecial,
                               const TKindSet &groupSpecialKinds)
{
    if (subGroupId <= 0)
        return groupSpecialKinds;
    TKindSet kinds;
    AddPropertyKind(kinds, categorySpecial);
    return kinds;
}

std::optional<qint64> LoadCategorySpecial(TDatabase &db, int32_t subGroupId)
{
    TQuery query(&db, QStringLiteral("SubGroupSpecialQuery"));
    query.setSQL(QStringLiteral("SELECT Special FROM SubGroup WHERE SubGroup_ID = :SubGroup;"));
    query.setParam(QStringLiteral("SubGroup"), subGroupId);
    query.open();
    if (query.isEmpty())
        return std::nullopt;
    return query.fieldInt(QStringLiteral("Special"));
}
