// TSqliteLibrary: SQLite bound at run time, the program folder's copy or the system's.
#pragma once

#include "lookup/LookupCatalog.h"

#include <QString>
#include <memory>
#include <sqlite3.h> // types and constants only: the library itself is bound at run time

// The SQLite library, bound at run time: the program folder's own copy (the file the data update
// replaces) when there is one, else the system's. One instance per opening of a connection;
// releasing the last reference unloads it. The loading and the entry points are the look-up
// layer's.
class TSqliteLibrary : public lookup::TSqliteLibrary
{
public:
    // Loads the library file (or the system's library when `file` is empty or does not exist).
    // Null, with the reason in `error`, when it cannot be loaded or lacks a needed symbol.
    static std::shared_ptr<TSqliteLibrary> Load(const QString &file, QString *error = nullptr);

    QString loadedFrom() const { return QString::fromStdString(loadedFromPath()); }
    QString version() const;

private:
    TSqliteLibrary() = default;
};

// The library file name a program folder may carry.
QString SqliteLibraryFileName();
// The system library used when the program folder has none.
QString SystemSqliteLibraryName();
