// TSqliteLibrary: dlopen of the library and dlsym of the entry points we use.
#include "catalog/SqliteLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

QString SqliteLibraryFileName()
{
    return QStringLiteral("libsqlite3.so");
}

QString SystemSqliteLibraryName()
{
    return QStringLiteral("libsqlite3.so.0");
}

TSqliteLibrary::~TSqliteLibrary()
{
    if (m_handle)
        ::dlclose(m_handle);
}

std::shared_ptr<TSqliteLibrary> TSqliteLibrary::Load(const QString &file, QString *error)
{
    const bool own = !file.isEmpty() && QFileInfo::exists(file);
    const QString target = own ? QFileInfo(file).absoluteFilePath() : SystemSqliteLibraryName();
    // RTLD_LOCAL keeps a program-folder copy from being mixed with another SQLite in the process.
    void *handle = ::dlopen(QFile::encodeName(target).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    std::shared_ptr<TSqliteLibrary> lib(new TSqliteLibrary());
    lib->m_handle = handle;
    lib->m_loadedFrom = target;

    bool complete = true;
    QString missing;
    auto bind = [&](auto &slot, const char *symbol) {
        void *address = ::dlsym(handle, symbol);
        if (!address) {
            complete = false;
            if (missing.isEmpty())
                missing = QString::fromLatin1(symbol);
        }
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
    };
    bind(lib->libversion, "sqlite3_libversion");
    bind(lib->open_v2, "sqlite3_open_v2");
    bind(lib->close_v2, "sqlite3_close_v2");
    bind(lib->db_config, "sqlite3_db_config");
    bind(lib->extended_result_codes, "sqlite3_extended_result_codes");
    bind(lib->busy_timeout, "sqlite3_busy_timeout");
    bind(lib->errmsg, "sqlite3_errmsg");
    bind(lib->errcode, "sqlite3_errcode");
    bind(lib->errstr, "sqlite3_errstr");
    bind(lib->prepare_v2, "sqlite3_prepare_v2");
    bind(lib->finalize, "sqlite3_finalize");
    bind(lib->reset, "sqlite3_reset");
    bind(lib->step, "sqlite3_step");
    bind(lib->bind_parameter_count, "sqlite3_bind_parameter_count");
    bind(lib->bind_parameter_name, "sqlite3_bind_parameter_name");
    bind(lib->bind_int64, "sqlite3_bind_int64");
    bind(lib->bind_double, "sqlite3_bind_double");
    bind(lib->bind_text, "sqlite3_bind_text");
    bind(lib->bind_null, "sqlite3_bind_null");
    bind(lib->column_count, "sqlite3_column_count");
    bind(lib->column_name, "sqlite3_column_name");
    bind(lib->column_type, "sqlite3_column_type");
    bind(lib->column_int64, "sqlite3_column_int64");
    bind(lib->column_double, "sqlite3_column_double");
    bind(lib->column_text, "sqlite3_column_text");
    bind(lib->column_bytes, "sqlite3_column_bytes");
    bind(lib->changes, "sqlite3_changes");
    bind(lib->last_insert_rowid, "sqlite3_last_insert_rowid");
    bind(lib->get_autocommit, "sqlite3_get_autocommit");
    bind(lib->interrupt, "sqlite3_interrupt");
    bind(lib->progress_handler, "sqlite3_progress_handler");
    if (!complete) {
        if (error)
            *error = QStringLiteral("%1 lacks %2").arg(target, missing);
        return nullptr;
    }
    // Optional: only builds with column metadata have it.
    lib->table_column_metadata = reinterpret_cast<decltype(lib->table_column_metadata)>(
        ::dlsym(handle, "sqlite3_table_column_metadata"));
    return lib;
}

QString TSqliteLibrary::version() const
{
    return libversion ? QString::fromLatin1(libversion()) : QString();
}
