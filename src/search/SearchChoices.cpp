// GroupPanelQueryQt, LoadGroupRowsQt, GroupRowsOf, LoadCategorySpecialQt: the look-up layer's group
// and category reads on the window's connection and queries.
#include "search/SearchChoices.h"

#include "catalog/Database.h"
#include "catalog/Query.h"
#include "lookup/LookupCatalog.h"
#include "lookup/LookupError.h"

namespace {

// Runs a read of the look-up layer on the window's connection; its statement errors are the
// window's database errors.
template<class Read> auto OnConnection(TDatabase &db, const QString &sql, Read read)
{
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("Database is not open.\n\n") + sql);
    try {
        return read(db.api(), db.handle());
    } catch (const lookup::TLookupError &e) {
        throw EDatabaseError(QString::fromStdString(e.what()));
    }
}

} // namespace

QString GroupPanelQueryQt(int32_t vendorId)
{
    return QString::fromStdString(lookup::GroupPanelQuery(vendorId));
}

std::vector<lookup::TGroupRow> LoadGroupRowsQt(TDatabase &db, int32_t vendorId)
{
    return OnConnection(db, GroupPanelQueryQt(vendorId),
                        [vendorId](const lookup::TSqliteLibrary &api, sqlite3 *handle) {
                            return lookup::LoadGroupRows(api, handle, vendorId);
                        });
}

std::vector<lookup::TGroupRow> GroupRowsOf(const TQuery &query)
{
    std::vector<lookup::TGroupRow> rows;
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

std::optional<qint64> LoadCategorySpecialQt(TDatabase &db, int32_t subGroupId)
{
    const std::optional<int64_t> special = OnConnection(
        db, QStringLiteral("SELECT Special FROM SubGroup WHERE SubGroup_ID = :SubGroup;"),
        [subGroupId](const lookup::TSqliteLibrary &api, sqlite3 *handle) {
            return lookup::LoadCategorySpecial(api, handle, subGroupId);
        });
    if (!special)
        return std::nullopt;
    return qint64(*special);
}
