// AccuracyStatement, LoadTolerancesQt: the look-up layer's tolerance reads on the window's
// connection.
#include "search/PropertyTolerances.h"

#include "catalog/Database.h"
#include "lookup/LookupCatalog.h"
#include "search/SearchStatement.h"

// Reads a part kind's tolerances through the look-up layer on the window's own connection and
// passes that layer's errors on as exceptions of the window.
QString AccuracyStatement(lookup::TPropertyKind kind)
{
    return QString::fromLatin1(lookup::AccuracyStatementSql(kind));
}

void LoadTolerancesQt(TDatabase &db, lookup::TPropertyKind kind, lookup::PropertyFilter &filter)
{
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("Database is not open.\n\n") + AccuracyStatement(kind));
    try {
        lookup::LoadTolerances(db.api(), db.handle(), kind, filter);
    } catch (const lookup::TLookupError &e) {
        // Only errors of the Database kind become EDatabaseError here; the other kinds are left to
        // RaiseLookupError.
        if (e.kind() == lookup::TLookupErrorKind::Database)
            throw EDatabaseError(QString::fromStdString(e.what()));
        RaiseLookupError(e);
    }
}
