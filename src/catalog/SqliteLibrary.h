// TSqliteLibrary: SQLite bound at run time, the program folder's copy or the system's.
#pragma once

#include <QString>
#include <memory>
#include <sqlite3.h> // types and constants only: the library itself is bound at run time

// The SQLite library, bound at run time: the program folder's own copy (the file the data update
// replaces) when there is one, else the system's. One instance per opening of a connection;
// releasing the last reference unloads it.
class TSqliteLibrary
{
public:
    ~TSqliteLibrary();
    TSqliteLibrary(const TSqliteLibrary &) = delete;
    TSqliteLibrary &operator=(const TSqliteLibrary &) = delete;

    // Loads the library file (or the system's library when `file` is empty or does not exist).
    // Null, with the reason in `error`, when it cannot be loaded or lacks a needed symbol.
    static std::shared_ptr<TSqliteLibrary> Load(const QString &file, QString *error = nullptr);

    QString loadedFrom() const { return m_loadedFrom; }
    QString version() const;

    // The entry points we use, named as in sqlite3.h.
    decltype(&::sqlite3_libversion) libversion = nullptr;
    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_close_v2) close_v2 = nullptr;
    decltype(&::sqlite3_db_config) db_config = nullptr;
    decltype(&::sqlite3_extended_result_codes) extended_result_codes = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_errcode) errcode = nullptr;
    decltype(&::sqlite3_errstr) errstr = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
    decltype(&::sqlite3_bind_parameter_count) bind_parameter_count = nullptr;
    decltype(&::sqlite3_bind_parameter_name) bind_parameter_name = nullptr;
    decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&::sqlite3_bind_double) bind_double = nullptr;
    decltype(&::sqlite3_bind_text) bind_text = nullptr;
    decltype(&::sqlite3_bind_null) bind_null = nullptr;
    decltype(&::sqlite3_column_count) column_count = nullptr;
    decltype(&::sqlite3_column_name) column_name = nullptr;
    decltype(&::sqlite3_column_type) column_type = nullptr;
    decltype(&::sqlite3_column_int64) column_int64 = nullptr;
    decltype(&::sqlite3_column_double) column_double = nullptr;
    decltype(&::sqlite3_column_text) column_text = nullptr;
    decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&::sqlite3_changes) changes = nullptr;
    decltype(&::sqlite3_last_insert_rowid) last_insert_rowid = nullptr;
    decltype(&::sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&::sqlite3_interrupt) interrupt = nullptr;
    decltype(&::sqlite3_progress_handler) progress_handler = nullptr;
    // Null when the library was built without column metadata.
    decltype(&::sqlite3_table_column_metadata) table_column_metadata = nullptr;

private:
    TSqliteLibrary() = default;
    void *m_handle = nullptr;
    QString m_loadedFrom;
};

// The library file name a program folder may carry.
QString SqliteLibraryFileName();
// The system library used when the program folder has none.
QString SystemSqliteLibraryName();
