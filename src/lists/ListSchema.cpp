// ListMigrationSteps: the schema of lists.sqb, version by version.
#include "lists/ListSchema.h"

const std::vector<TListMigrationStep> &ListMigrationSteps()
{
    // Never change a step once released: add one for the next version instead.
    static const std::vector<TListMigrationStep> steps {
        {0,
         {QStringLiteral("PRAGMA application_id = %1;").arg(kListApplicationId),
          // Touched orders the lists most recent first: one above the highest at every use, so
          // two programs writing in the same millisecond still give a strict order.
          QStringLiteral("CREATE TABLE Lists (List_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "Name TEXT NOT NULL, ListDate TEXT NOT NULL, "
                         "Touched INTEGER NOT NULL DEFAULT 0);"),
          // A line keeps what was shown when the part was added, so that it stays readable
          // after the catalogue changes; Missing marks a part the catalogue no longer has.
          QStringLiteral("CREATE TABLE Lines (Line_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "List_ID INTEGER NOT NULL REFERENCES Lists (List_ID) ON DELETE CASCADE, "
                         "Position INTEGER NOT NULL, Part_ID INTEGER NOT NULL, "
                         "Vendor_ID INTEGER NOT NULL, Group_ID INTEGER NOT NULL, "
                         "VendorName TEXT NOT NULL DEFAULT '', Code TEXT NOT NULL DEFAULT '', "
                         "Name TEXT NOT NULL DEFAULT '', OemNumbers TEXT NOT NULL DEFAULT '', "
                         "Quantity INTEGER NOT NULL CHECK (Quantity BETWEEN 1 AND 9999), "
                         "Note TEXT NOT NULL DEFAULT '', Missing INTEGER NOT NULL DEFAULT 0, "
                         "UNIQUE (List_ID, Part_ID));"),
          QStringLiteral("CREATE INDEX LinesByPosition ON Lines (List_ID, Position);"),
          QStringLiteral("CREATE TABLE State (Key TEXT PRIMARY KEY, Value TEXT);")}},
    };
    return steps;
}

QStringList ListSchemaTables()
{
    return {QStringLiteral("Lists"), QStringLiteral("Lines"), QStringLiteral("State")};
}
