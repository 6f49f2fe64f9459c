// CatalogTables, CreateTableStatement, InsertStatement, CatalogIndexStatements: the tables,
// columns and indexes of the catalogue written out once, and the SQL texts made from them.
#include "mkcatalog/CatalogSchema.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr const char *Id = "INTEGER PRIMARY KEY";
constexpr const char *Ref = "INTEGER NOT NULL";
constexpr const char *OptRef = "INTEGER";
constexpr const char *Int = "INTEGER";
constexpr const char *Real = "REAL";
constexpr const char *Tolerance = "REAL NOT NULL DEFAULT 0";
constexpr const char *Text = "TEXT";
constexpr const char *NamedText = "TEXT NOT NULL DEFAULT ''";

std::vector<TColumnDef> ToleranceColumns(const char *letters)
{
    static const char *const plus[] = {"Aplus", "Bplus", "Cplus", "Dplus", "Eplus"};
    static const char *const minus[] = {"Aminus", "Bminus", "Cminus", "Dminus", "Eminus"};
    std::vector<TColumnDef> columns;
    for (std::size_t i = 0; i < std::strlen(letters); ++i) {
        columns.push_back({plus[i], Tolerance});
        columns.push_back({minus[i], Tolerance});
    }
    return columns;
}

std::vector<TColumnDef> WithType(std::vector<TColumnDef> columns)
{
    columns.insert(columns.begin(), {"Type", Id});
    return columns;
}

std::vector<TTableDef> MakeTables()
{
    return {
        {"Vendor", {{"Vendor_ID", Id}, {"Name", NamedText}}},
        {"Group", {{"Group_ID", Id}, {"Name", NamedText}, {"Special", Int}}},
        {"VG",
         {{"Vendor", Ref}, {"Group", Ref}, {"CompatType", "INTEGER NOT NULL DEFAULT 0"}},
         "PRIMARY KEY ([Vendor], [Group])"},
        {"SubGroup",
         {{"SubGroup_ID", Id}, {"Name", NamedText}, {"EngName", NamedText}, {"Special", Int}}},
        {"Mark",
         {{"Mark_ID", Id},
          {"Name", NamedText},
          {"BodyBased", "INTEGER NOT NULL DEFAULT 0"},
          {"Producer", "INTEGER NOT NULL DEFAULT 0"}}},
        {"Model", {{"Model_ID", Id}, {"Name", NamedText}, {"Mark", Ref}, {"Photo", Text}}},
        {"Body", {{"Body_ID", Id}, {"Name", NamedText}, {"Mark", Ref}}},
        {"ModelBody", {{"Model", Ref}, {"Body", Ref}}},
        {"Engine", {{"Engine_ID", Id}, {"Name", NamedText}, {"Mark", Ref}}},
        {"EngineModelBody", {{"Engine", Ref}, {"Model", OptRef}, {"Body", OptRef}}},
        {"Transmission", {{"Transmission_ID", Id}, {"Name", NamedText}, {"Mark", Ref}}},
        {"Part",
         {{"Part_ID", Id},
          {"Code", NamedText},
          {"Name", NamedText},
          {"EngName", NamedText},
          {"Description", Text},
          {"EngDescription", Text},
          {"LookupName", Text},
          {"LookupDescription", Text},
          {"Photo", Text},
          {"Scheme", Text},
          {"Vendor", Ref}}},
        {"OEMRelated", {{"Part", Ref}, {"OEMList", NamedText}}},
        {"OemPart", {{"Part", Ref}, {"OEM", Ref}}},
        {"OEM", {{"OEM", Ref}, {"Tail", Text}}},
        {"PartRelation", {{"Part", Ref}, {"RelPart", Ref}}},
        {"PartCompat",
         {{"Part", Ref},
          {"Group", Ref},
          {"SubGroup", OptRef},
          {"Mark", OptRef},
          {"Model", OptRef},
          {"Body", OptRef},
          {"Engine", OptRef},
          {"Transmission", OptRef},
          {"Begin", Int},
          {"End", Int}}},
        {"TextCompat",
         {{"Part", Ref},
          {"Vendor", Ref},
          {"Group", Ref},
          {"SubGroup", OptRef},
          {"TextLink", NamedText},
          {"Model", OptRef}}},
        {"OptionsJoint", {{"Part", Ref}, {"Type", Ref}, {"A", Int}, {"B", Real}, {"C", Int}}},
        {"OptionsArmBush",
         {{"Part", Ref}, {"Type", Ref}, {"A", Real}, {"B", Real}, {"C", Real}, {"D", Real}}},
        {"OptionsBearing",
         {{"Part", Ref}, {"Type", Ref}, {"A", Real}, {"B", Real}, {"C", Real}, {"D", Real}}},
        {"OptionsPistonCylinder",
         {{"Part", Ref}, {"A", Real}, {"B", Real}, {"C", Real}, {"D", Real}, {"E", Real}}},
        {"OptionsBrakePad", {{"Part", Ref}, {"A", Real}, {"B", Real}, {"C", Real}}},
        {"JointAccuracy", WithType(ToleranceColumns("ABC"))},
        {"ArmBushAccuracy", WithType(ToleranceColumns("ABCD"))},
        {"BearingAccuracy", WithType(ToleranceColumns("ABCD"))},
        {"PistonCylinderAccuracy", ToleranceColumns("ABCDE")},
        {"BrakePadAccuracy", ToleranceColumns("ABC")},
    };
}

QString Bracketed(const char *name)
{
    return QLatin1Char('[') + QLatin1String(name) + QLatin1Char(']');
}

} // namespace

const std::vector<TTableDef> &CatalogTables()
{
    static const std::vector<TTableDef> tables = MakeTables();
    return tables;
}

const TTableDef &CatalogTable(const char *name)
{
    for (const TTableDef &table : CatalogTables()) {
        if (std::strcmp(table.name, name) == 0)
            return table;
    }
    throw std::out_of_range(std::string("no catalogue table ") + name);
}

QString CreateTableStatement(const TTableDef &table)
{
    QStringList parts;
    for (const TColumnDef &column : table.columns)
        parts << Bracketed(column.name) + QLatin1Char(' ') + QLatin1String(column.declaration);
    if (table.tableConstraint)
        parts << QLatin1String(table.tableConstraint);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(Bracketed(table.name), parts.join(u", "));
}

QString InsertStatement(const TTableDef &table)
{
    QStringList names;
    QStringList marks;
    for (const TColumnDef &column : table.columns) {
        names << Bracketed(column.name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(Bracketed(table.name), names.join(u", "), marks.join(u", "));
}

const QStringList &CatalogIndexStatements()
{
    static const QStringList statements = {
        // Car cascade lists (by mark, sorted by name) and the body and engine look-ups.
        QStringLiteral("CREATE INDEX [Model_Mark] ON [Model] ([Mark], [Name])"),
        QStringLiteral("CREATE INDEX [Body_Mark] ON [Body] ([Mark], [Name])"),
        QStringLiteral("CREATE INDEX [Engine_Mark] ON [Engine] ([Mark], [Name])"),
        QStringLiteral("CREATE INDEX [Transmission_Mark] ON [Transmission] ([Mark], [Name])"),
        QStringLiteral("CREATE INDEX [ModelBody_Model] ON [ModelBody] ([Model], [Body])"),
        QStringLiteral("CREATE INDEX [ModelBody_Body] ON [ModelBody] ([Body], [Model])"),
        QStringLiteral(
            "CREATE INDEX [EngineModelBody_Model] ON [EngineModelBody] ([Model], [Engine])"),
        QStringLiteral(
            "CREATE INDEX [EngineModelBody_Body] ON [EngineModelBody] ([Body], [Engine])"),
        // Result list: parts of a vendor, its OEM text, the OEM search in both directions.
        QStringLiteral("CREATE INDEX [Part_Vendor] ON [Part] ([Vendor], [Code])"),
        QStringLiteral("CREATE INDEX [OEMRelated_Part] ON [OEMRelated] ([Part])"),
        QStringLiteral("CREATE INDEX [OemPart_OEM] ON [OemPart] ([OEM], [Part])"),
        QStringLiteral("CREATE INDEX [OemPart_Part] ON [OemPart] ([Part], [OEM])"),
        QStringLiteral("CREATE INDEX [OEM_OEM] ON [OEM] ([OEM], [Tail])"),
        QStringLiteral("CREATE INDEX [PartRelation_Part] ON [PartRelation] ([Part], [RelPart])"),
        // Car conditions: from the part (joins, compatibility grid) or from the group and car
        // (release periods, searches narrowed by mark and model). The result list reads the
        // category of each row: it ends the part's and the car's index, so the searches of a
        // group, with or without a car, join the car rows without reading the table.
        QStringLiteral(
            "CREATE INDEX [PartCompat_Part] ON [PartCompat] ([Part], [Group], [SubGroup])"),
        // Both also cover the release periods of a model or a body, whose list is read while
        // the user waits.
        QStringLiteral("CREATE INDEX [PartCompat_Car] ON [PartCompat] ([Group], [Mark], [Model], "
                       "[Body], [Begin], [End], [Part], [SubGroup])"),
        QStringLiteral("CREATE INDEX [PartCompat_Period] ON [PartCompat] ([Group], [Mark], "
                       "[Body], [Model], [Begin], [End], [Part])"),
        // Text links: the vendor's list, the part's list and the search by one text link. The
        // part's index carries the group and the category as well, so the searches by text
        // links (all groups, or one group with a property) read no text link rows.
        QStringLiteral(
            "CREATE INDEX [TextCompat_Vendor] ON [TextCompat] ([Vendor], [TextLink], [Model])"),
        QStringLiteral("CREATE INDEX [TextCompat_Part] ON [TextCompat] ([Part], [Vendor], [Group], "
                       "[SubGroup])"),
        QStringLiteral("CREATE INDEX [TextCompat_Link] ON [TextCompat] ([TextLink], [Group])"),
        // Property searches join the options of a part, or start from a type and size.
        QStringLiteral("CREATE INDEX [OptionsJoint_Part] ON [OptionsJoint] ([Part])"),
        QStringLiteral("CREATE INDEX [OptionsJoint_Type] ON [OptionsJoint] ([Type], [A])"),
        QStringLiteral("CREATE INDEX [OptionsArmBush_Part] ON [OptionsArmBush] ([Part])"),
        QStringLiteral("CREATE INDEX [OptionsArmBush_Type] ON [OptionsArmBush] ([Type], [A])"),
        QStringLiteral("CREATE INDEX [OptionsBearing_Part] ON [OptionsBearing] ([Part])"),
        QStringLiteral("CREATE INDEX [OptionsBearing_Type] ON [OptionsBearing] ([Type], [A])"),
        QStringLiteral(
            "CREATE INDEX [OptionsPistonCylinder_Part] ON [OptionsPistonCylinder] ([Part])"),
        QStringLiteral("CREATE INDEX [OptionsBrakePad_Part] ON [OptionsBrakePad] ([Part])"),
    };
    return statements;
}
