// GroupPanelQueryQt, LoadGroupRowsQt, GroupRowsOf, LoadCategorySpecialQt: the look-up layer's group
// and category reads on the window's connection and queries; the navigation lists' statements.
#include "search/SearchChoices.h"

#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/TextUtil.h"
#include "lookup/LookupCatalog.h"
#include "lookup/LookupError.h"

#include <QStringList>
#include <initializer_list>
#include <utility>

namespace {

// Runs a read of the look-up layer on the window's connection; its statement errors are the
// window's database errors.
template<class Read> auto OnConnection(TDatabase &db, const QString &sql, Read read)
{
    // Checked before the handle is passed on, so the read never runs on a closed connection. The
    // statement follows a blank line, which is where TSearchScheduler cuts a message for its
    // outcome text.
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("Database is not open.\n\n") + sql);
    try {
        return read(db.api(), db.handle());
    } catch (const lookup::TLookupError &e) {
        // Unlike LoadTolerancesQt, this does not tell the error kinds apart: every TLookupError
        // ends as EDatabaseError.
        throw EDatabaseError(QString::fromStdString(e.what()));
    }
}

// The body and engine statements take their IDs formatted in, as unsigned decimals.
QString WithIds(const char *format, std::initializer_list<int32_t> ids)
{
    QStringList values;
    // The cast keeps a minus sign out of the statement: an ID of -1 is written as 4294967295, in
    // keeping with the %u marks.
    for (int32_t id : ids)
        values << QString::number(uint32_t(id));
    return FormatText(QString::fromLatin1(format), values);
}

// The first %u is the make and the second the model or body, so callers must list the IDs in that
// order.
const char kBodiesOfModel[] = "SELECT b.Body_ID, b.Name FROM [Body] b INNER JOIN ModelBody mb ON "
                              "(mb.[Body] = b.Body_id) WHERE b.Mark=%u AND mb.Model=%u ORDER BY "
                              "b.Name ASC;";
const char kBodiesOfMark[] = "SELECT Body_ID, Name FROM [Body] WHERE Mark=%u ORDER BY Name ASC;";
// An engine has one EngineModelBody row for each model and body it is linked to, so a model with
// two bodies could list it twice; DISTINCT folds these rows into one.
const char kEnginesOfModel[] = "SELECT DISTINCT e.Engine_ID, e.Name FROM [Engine] e INNER JOIN "
                               "EngineModelBody mb ON (mb.Engine = e.Engine_ID) WHERE e.Mark=%u "
                               "AND mb.Model=%u ORDER BY e.Name ASC;";
const char kEnginesOfBody[] = "SELECT DISTINCT e.Engine_ID, e.Name FROM [Engine] e INNER JOIN "
                              "EngineModelBody mb ON (mb.Engine = e.Engine_ID) WHERE e.Mark=%u "
                              "AND mb.Body=%u ORDER BY e.Name ASC;";

} // namespace

QString GroupPanelQueryQt(int32_t vendorId)
{
    return QString::fromStdString(lookup::GroupPanelQuery(vendorId));
}

std::vector<lookup::TGroupRow> LoadGroupRowsQt(TDatabase &db, int32_t vendorId)
{
    // The statement built here serves only the message for a closed connection; the read itself
    // gets just the vendor ID.
    return OnConnection(db, GroupPanelQueryQt(vendorId),
                        [vendorId](const lookup::TSqliteLibrary &api, sqlite3 *handle) {
                            return lookup::LoadGroupRows(api, handle, vendorId);
                        });
}

std::vector<lookup::TGroupRow> GroupRowsOf(const TQuery &query)
{
    std::vector<lookup::TGroupRow> rows;
    // A query that is not open gives an empty list, the same result as an open one without rows.
    if (!query.active())
        return rows;
    // The columns are found by name once, before the loop, so their order in the statement does
    // not matter.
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
    // As in LoadGroupRowsQt, the text is for the closed-connection message, and
    // LoadCategorySpecial receives only the category ID.
    const std::optional<int64_t> special = OnConnection(
        db, QStringLiteral("SELECT Special FROM SubGroup WHERE SubGroup_ID = :SubGroup;"),
        [subGroupId](const lookup::TSqliteLibrary &api, sqlite3 *handle) {
            return lookup::LoadCategorySpecial(api, handle, subGroupId);
        });
    if (!special)
        return std::nullopt;
    return qint64(*special);
}

QString CategoryListStatement(const QString &languageColumnPrefix)
{
    // The prefix becomes part of the column name: "En" gives "EnName AS Name". ORDER BY then
    // refers to the alias, so the list is sorted by the translated name. An empty prefix reads the
    // plain Name column.
    return QStringLiteral("SELECT SubGroup_ID, ") + languageColumnPrefix
        + QStringLiteral("Name AS Name, Special FROM SubGroup ORDER BY Name ASC;");
}

QString MarkListStatement()
{
    // The comparison also leaves out makes whose Producer is NULL, not only those with another
    // value.
    return QStringLiteral(
        "SELECT Mark_ID, Name, BodyBased FROM Mark WHERE Producer = 0 ORDER BY Name ASC;");
}

QString ModelListStatement()
{
    return QStringLiteral("SELECT Model_ID, Name FROM Model WHERE Mark=:Mark ORDER BY Name ASC;");
}

QString TransmissionListStatement()
{
    return QStringLiteral(
        "SELECT Transmission_ID, Name FROM Transmission WHERE Mark=:Mark ORDER BY Name ASC;");
}

QString TextLinkListStatement()
{
    // DISTINCT works on the pair, so a text link stored with two different Model values still
    // gives two rows.
    return QStringLiteral("SELECT DISTINCT TextLink, Model FROM TextCompat WHERE "
                          "Vendor = :Vendor ORDER BY TextLink ASC;");
}

QString BodiesOfModelStatement(int32_t markId, int32_t modelId)
{
    return WithIds(kBodiesOfModel, {markId, modelId});
}

QString BodiesOfMarkStatement(int32_t markId)
{
    return WithIds(kBodiesOfMark, {markId});
}

QString EnginesOfModelStatement(int32_t markId, int32_t modelId)
{
    return WithIds(kEnginesOfModel, {markId, modelId});
}

QString EnginesOfBodyStatement(int32_t markId, int32_t bodyId)
{
    return WithIds(kEnginesOfBody, {markId, bodyId});
}

// Builds the statement line by line from the conditions that apply. With VendorID 3 and ModelID 7
// the middle lines are "WHERE (p.Vendor =3)" and "AND (pc.Model =7)"; with nothing set, the
// periods of the whole table are listed.
QString ReleasePeriodStatement(const TReleasePeriodScope &scope)
{
    // The join is needed for the vendor, which is a column of Part; the other conditions are on
    // PartCompat. Begin, End and Group are SQL keywords, hence the brackets.
    QStringList lines {QStringLiteral("SELECT DISTINCT pc.[Begin], pc.[End] FROM PartCompat pc "
                                      "INNER JOIN [Part] p ON (pc.Part = p.Part_ID)")};
    // Tells whether WHERE is already there, since any of the five conditions may turn out to be
    // the first one.
    bool written = false;
    const std::pair<int32_t, const char *> conditions[] = {{scope.VendorID, "p.Vendor ="},
                                                           {scope.GroupID, "pc.[Group] ="},
                                                           {scope.MarkID, "pc.Mark ="},
                                                           {scope.ModelID, "pc.Model ="},
                                                           {scope.BodyID, "pc.[Body] ="}};
    for (const auto &[value, column] : conditions) {
        if (value <= 0)
            continue;
        lines << (written ? QStringLiteral("AND (") : QStringLiteral("WHERE ("))
                + QString::fromLatin1(column) + QString::number(value) + QLatin1Char(')');
        written = true;
    }
    lines << QStringLiteral("ORDER BY pc.[Begin], pc.[End] ASC;");
    return lines.join(QLatin1Char('\n'));
}

QString RelatedPartCategoryStatement(bool trueModelMode)
{
    // Both statements are alike except for the table, and both return the column as SubGroup, so
    // the caller reads either result the same way. The NOT NULL condition keeps a row without a
    // category from taking the single place that LIMIT 1 leaves.
    return trueModelMode ? QStringLiteral("SELECT pc.SubGroup FROM PartCompat pc INNER JOIN "
                                          "[Part] p ON (p.Part_ID = pc.Part) WHERE p.Code = "
                                          ":Code AND p.Vendor = :Vendor AND pc.[Group] = "
                                          ":Group AND pc.SubGroup IS NOT NULL LIMIT 1;")
                         : QStringLiteral("SELECT pc.SubGroup FROM TextCompat pc INNER JOIN "
                                          "[Part] p ON (p.Part_ID = pc.[Part]) WHERE p.Code = "
                                          ":Code AND p.Vendor = :Vendor AND pc.[Group] = "
                                          ":Group AND pc.SubGroup IS NOT NULL LIMIT 1;");
}

QString GroupNameStatement()
{
    return QStringLiteral("SELECT Name FROM [Group] WHERE Group_ID = :Group;");
}
