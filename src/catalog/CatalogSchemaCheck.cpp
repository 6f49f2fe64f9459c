// CatalogSchemaProblem: empty selects of every table, so SQLite itself resolves every column.
#include "catalog/CatalogSchemaCheck.h"

#include "catalog/Database.h"
#include "catalog/Query.h"
#include "catalog/SqliteLibrary.h"

namespace {

struct TTableColumns
{
    const char *table;
    const char *columns;
};

// What the program's statements name, table by table.
const TTableColumns kCatalogColumns[] = {
    {"Vendor", "Vendor_ID, Name"},
    {"Group", "Group_ID, Name, Special"},
    {"VG", "Vendor, [Group], CompatType"},
    {"SubGroup", "SubGroup_ID, Name, EngName, Special"},
    {"Mark", "Mark_ID, Name, BodyBased, Producer"},
    {"Model", "Model_ID, Name, Mark, Photo"},
    {"Body", "Body_ID, Name, Mark"},
    {"ModelBody", "Model, [Body]"},
    {"Engine", "Engine_ID, Name, Mark"},
    {"EngineModelBody", "Engine, Model, Body"},
    {"Transmission", "Transmission_ID, Name, Mark"},
    {"Part",
     "Part_ID, Code, Name, EngName, Description, EngDescription, LookupName, LookupDescription, "
     "Photo, Scheme, Vendor"},
    {"OEMRelated", "[Part], OEMList"},
    {"OemPart", "[Part], [OEM]"},
    {"OEM", "[OEM], Tail"},
    {"PartRelation", "[Part], RelPart"},
    {"PartCompat",
     "Part, [Group], SubGroup, Mark, Model, [Body], [Engine], Transmission, [Begin], [End]"},
    {"TextCompat", "[Part], Vendor, [Group], SubGroup, TextLink, Model"},
    {"OptionsJoint", "[Part], [Type], A, B, C"},
    {"OptionsArmBush", "[Part], [Type], A, B, C, D"},
    {"OptionsBearing", "[Part], [Type], A, B, C, D"},
    {"OptionsPistonCylinder", "[Part], A, B, C, D, E"},
    {"OptionsBrakePad", "[Part], A, B, C"},
    {"JointAccuracy", "[Type], Aplus, Aminus, Bplus, Bminus, Cplus, Cminus"},
    {"ArmBushAccuracy", "[Type], Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus"},
    {"BearingAccuracy", "[Type], Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus"},
    {"PistonCylinderAccuracy",
     "Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus, Eplus, Eminus"},
    {"BrakePadAccuracy", "Aplus, Aminus, Bplus, Bminus, Cplus, Cminus"},
};

// Every column of every table found in SQLite's column metadata: a look-up in the schema SQLite
// has read anyway, far cheaper than preparing statements. False when any is not found (or the
// library has no column metadata); the statements below then give the verdict.
bool AllColumnsKnown(TDatabase &db)
{
    if (!db.isOpen() || !db.api().table_column_metadata)
        return false;
    for (const TTableColumns &t : kCatalogColumns) {
        for (QString column : QString::fromLatin1(t.columns).split(QStringLiteral(", "))) {
            if (column.startsWith(u'['))
                column = column.mid(1, column.size() - 2);
            if (db.api().table_column_metadata(db.handle(), "main", t.table,
                                               column.toLatin1().constData(), nullptr, nullptr,
                                               nullptr, nullptr, nullptr)
                != SQLITE_OK)
                return false;
        }
    }
    return true;
}

} // namespace

QString CatalogSchemaProblem(TDatabase &db)
{
    if (AllColumnsKnown(db))
        return QString();
    // A sound catalogue costs one statement: every table's probe in one compound, prepared
    // once. Only when it fails are the tables probed one by one, to name the one at fault.
    TQuery probe(&db);
    QString all;
    for (const TTableColumns &t : kCatalogColumns) {
        if (!all.isEmpty())
            all += QStringLiteral(" UNION ALL ");
        all += QStringLiteral("SELECT NULL FROM (SELECT %1 FROM [%2] LIMIT 0)")
                   .arg(QLatin1String(t.columns), QLatin1String(t.table));
    }
    probe.setSQL(all + u';');
    try {
        probe.open();
        probe.close();
        return QString();
    } catch (const EDatabaseError &) {
        probe.close();
    }
    for (const TTableColumns &t : kCatalogColumns) {
        probe.setSQL(QStringLiteral("SELECT %1 FROM [%2] LIMIT 0;")
                         .arg(QLatin1String(t.columns), QLatin1String(t.table)));
        try {
            probe.open();
        } catch (const EDatabaseError &e) {
            const QString problem = e.message().section(QStringLiteral("\n\n"), 0, 0);
            return QLatin1String(t.table) + QStringLiteral(": ") + problem;
        }
        probe.close();
    }
    return QString();
}
