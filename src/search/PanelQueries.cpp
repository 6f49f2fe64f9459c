// TPartDetailQueries, SizeSearchHintStatement, VendorListStatement: the statements of the detail
// panel and the splash window's vendor list, and the name look-ups of the car compatibility.
#include "search/PanelQueries.h"

#include "catalog/Database.h"
#include "catalog/Query.h"

namespace {

// The car compatibility's name fields: the ID field, the name field filled from the look-up,
// and the look-up's statement.
struct TNameLookup
{
    const char *idField;
    const char *nameField;
    // Must select the ID first and the name second, as OpenNameLookups reads columns 0 and 1.
    const char *sql;
};
// Entry i belongs to m_nameLookups[i] and m_names[i], so the order here ties the three together.
const TNameLookup kNameLookups[5] = {
    {"Mark", "MarkName", "SELECT Mark_ID, Name FROM Mark;"},
    {"Model", "ModelName", "SELECT Model_ID, Name FROM Model;"},
    {"Body", "BodyName", "SELECT Body_ID, Name FROM [Body];"},
    {"Engine", "EngineName", "SELECT Engine_ID, Name FROM [Engine];"},
    {"Transmission", "TransName", "SELECT Transmission_ID, Name FROM Transmission;"},
};

// The prefix becomes part of two column names, which a bound parameter cannot supply, so a change
// of language needs new statement text. The aliases keep the field names the same in every
// language. The LEFT JOIN still returns the part when no model matches :Model; ModelPhoto is then
// null.
QString PartStatement(const QString &prefix)
{
    return QStringLiteral("SELECT p.") + prefix + QStringLiteral("Name AS Name, p.") + prefix
        + QStringLiteral("Description AS Description, p.Code, p.Photo, p.Scheme, p.Vendor, "
                         "m.Photo AS ModelPhoto FROM [Part] AS p LEFT JOIN Model AS m ON "
                         "(m.Model_ID = :Model) WHERE Part_ID = :Part");
}

std::unique_ptr<TQuery> MakeQuery(TDatabase &db, const char *name, const QString &sql)
{
    auto query = std::make_unique<TQuery>(&db, QString::fromLatin1(name));
    query->setSQL(sql);
    return query;
}

} // namespace

// Sets up the statements without opening them, as their parameters are still unbound. The car
// compatibility query is not made by MakeQuery because its fields and its calculation hook are set
// before its SQL.
TPartDetailQueries::TPartDetailQueries(TDatabase &catalog, const QString &languagePrefix)
    : m_part(MakeQuery(catalog, "DetailQuery", PartStatement(languagePrefix)))
    , m_oemList(
          MakeQuery(catalog, "OEMCompatQuery",
                    QStringLiteral("SELECT OEMList FROM OEMRelated WHERE [Part] = :Part LIMIT 1;")))
    , m_relatedPart(
          MakeQuery(catalog, "PartRelQuery",
                    QStringLiteral("SELECT RelPart FROM PartRelation WHERE [Part] = :Part;")))
    , m_categoryKinds(MakeQuery(catalog, "SpecialQuery",
                                QStringLiteral("SELECT SubGroup_ID, Special FROM SubGroup WHERE "
                                               "NOT(Special IS NULL) AND (Special <> 0);")))
    , m_carCompatibility(std::make_unique<TQuery>(&catalog, QStringLiteral("TrueModelCompatQuery")))
    , m_textCompatibility(MakeQuery(catalog, "FakeModelCompatQuery",
                                    QStringLiteral("SELECT TextLink FROM TextCompat WHERE Part = "
                                                   ":Part AND Vendor = :Vendor ORDER BY TextLink "
                                                   "ASC;")))
{
    // Name fields are added first and ID fields second, the same order as the columns of the
    // SELECT below.
    for (const TNameLookup &l : kNameLookups)
        m_carCompatibility->addField(QString::fromLatin1(l.nameField), true, 50,
                                     TFieldKind::String);
    for (const TNameLookup &l : kNameLookups)
        m_carCompatibility->addField(QString::fromLatin1(l.idField), false, 50, TFieldKind::String);
    // The hook keeps `this`, so the object must stay at its address as long as the query can
    // calculate fields.
    m_carCompatibility->onCalcFields = [this](TQuery &q) { fillCarNames(q); };
    // The five name columns are placeholders that fillCarNames fills. A row is left out only when
    // all five IDs are null; one with just a Mark stays.
    m_carCompatibility->setSQL(QStringLiteral(
        "SELECT \"\" AS MarkName, \"\" AS ModelName, \"\" AS BodyName, \"\" AS EngineName, \"\" "
        "AS TransName, Mark, Model, [Body], [Engine], Transmission FROM PartCompat WHERE Part = "
        ":Part AND NOT((Mark IS NULL) AND (Model IS NULL) AND ([Body] IS NULL) AND ([Engine] IS "
        "NULL) AND (Transmission IS NULL));"));
    for (int i = 0; i < kLookupCount; ++i)
        m_nameLookups[i]
            = MakeQuery(catalog, "LookupQuery", QString::fromLatin1(kNameLookups[i].sql));
}

TPartDetailQueries::~TPartDetailQueries() = default;

// Only the part statement depends on the language; the others have no prefixed columns.
void TPartDetailQueries::SetLanguage(const QString &languagePrefix)
{
    m_part->setSQL(PartStatement(languagePrefix));
}

QStringList TPartDetailQueries::CarNameFields()
{
    QStringList fields;
    for (const TNameLookup &l : kNameLookups)
        fields << QString::fromLatin1(l.nameField);
    return fields;
}

// Reads each name table into memory once; a query still active is skipped, so repeated calls are
// cheap. It has to run before car names are calculated, or fillCarNames finds nothing to put in.
void TPartDetailQueries::OpenNameLookups()
{
    for (int i = 0; i < kLookupCount; ++i) {
        TQuery &q = *m_nameLookups[i];
        if (q.active())
            continue;
        q.open();
        m_names[i].clear();
        m_names[i].reserve(q.recordCount());
        for (int row = 0; row < q.recordCount(); ++row)
            m_names[i].insert(q.integer(row, 0), q.text(row, 1));
    }
}

void TPartDetailQueries::fillCarNames(TQuery &query)
{
    for (int i = 0; i < kLookupCount; ++i) {
        const QString idField = QString::fromLatin1(kNameLookups[i].idField);
        QString name;
        if (!query.fieldIsNull(idField)) {
            bool ok = false;
            const qint64 id = query.fieldText(idField).toLongLong(&ok);
            if (ok)
                name = m_names[i].value(id);
        }
        // Set for every field, also with an empty name when the ID is null, not a number or not in
        // the table, so no field is left without a value of its own.
        query.setCalcValue(QString::fromLatin1(kNameLookups[i].nameField), name);
    }
}

void TPartDetailQueries::CloseAll()
{
    for (TQuery *q : {m_part.get(), m_oemList.get(), m_relatedPart.get(), m_categoryKinds.get(),
                      m_carCompatibility.get(), m_textCompatibility.get()})
        q->close();
    // Closing leaves m_names filled, but a closed query is no longer active, so the next
    // OpenNameLookups clears and reads the names again.
    for (auto &q : m_nameLookups)
        q->close();
}

// Sorting by the alias orders the list by the name in the chosen language.
QString SizeSearchHintStatement(const QString &languagePrefix)
{
    return QStringLiteral("SELECT SubGroup_ID, ") + languagePrefix
        + QStringLiteral("Name AS Name FROM SubGroup WHERE Special = :Special ORDER BY Name ASC;");
}

QString VendorListStatement()
{
    return QStringLiteral("SELECT Vendor_ID, Name FROM Vendor ORDER BY Name ASC;");
}
