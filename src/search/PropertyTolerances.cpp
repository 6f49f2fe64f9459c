// AccuracyStatement, LoadTolerances: the look-up layer's tolerance reads on the window's
// connection.
#include "search/PropertyTolerances.h"

#include "catalog/Database.h"
#include "catalog/SqliteLibrary.h"
#include "search/SearchStatement.h"

QString AccuracyStatement(TPropertyKind kind)
{
    return QString::fromLatin1(lookup::AccuracyStatementSql(kind));
}

void LoadTolerances(TDatabase &db, TPropertyKind kind, PropertyFilter &filter)
{
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("Database is not open.\n\n") + AccuracyStatement(kind));
    try {
        lookup::LoadTolerances(db.api(), db.handle(), kind, filter);
    } catch (const lookup::TLookupError &e) {
        if (e.kind() == lookup::TLookupErrorKind::Database)
            throw EDatabaseError(QString::fromStdString(e.what()));
        RaiseLookupError(e);
    }
}
