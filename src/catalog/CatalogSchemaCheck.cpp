// CatalogSchemaProblemQt: the look-up layer's schema check on the window's connection.
#include "catalog/CatalogSchemaCheck.h"

#include "catalog/Database.h"
#include "lookup/LookupCatalog.h"

QString CatalogSchemaProblemQt(TDatabase &db)
{
    // A closed connection fails the first probe, as every statement on it would.
    if (!db.isOpen())
        return QStringLiteral("Vendor: Database is not open.");
    return QString::fromStdString(lookup::CatalogSchemaProblem(db.api(), db.handle()));
}
