// TDatabase: opening, statements, transactions; ConfigureCatalogDB/UserDB, OpenDatabaseFile,
// OpenCatalog.
#include "catalog/Database.h"

#include "catalog/CatalogSchemaCheck.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "core/Prompt.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "lookup/LookupCatalog.h"
#include "platform/ReadGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <unistd.h>

QString StatementForMessageQt(const QString &sql)
{
    return QString::fromStdString(lookup::StatementForMessage(sql.toStdString()));
}

namespace {

// Prepares and steps every statement of `sql` on an open handle; throws with SQLite's text,
// two line breaks and the statement.
void Exec(const lookup::TSqliteLibrary &api, sqlite3 *db, const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    while (tail && tail < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *next = nullptr;
        int rc = api.prepare_v2(db, tail, int(end - tail), &stmt, &next);
        if (rc != SQLITE_OK)
            throw EDatabaseError(QString::fromUtf8(api.errmsg(db)) + QStringLiteral("\n\n")
                                 + StatementForMessageQt(sql));
        if (!stmt) // only blanks or a comment were left
            break;
        while ((rc = api.step(stmt)) == SQLITE_ROW) { }
        api.finalize(stmt);
        if (rc != SQLITE_DONE)
            throw EDatabaseError(QString::fromUtf8(api.errmsg(db)) + QStringLiteral("\n\n")
                                 + StatementForMessageQt(sql));
        tail = next;
    }
}

QString WithDefaultExtension(const QString &path, const QString &extension)
{
    if (extension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + extension;
}

} // namespace

TDatabase::TDatabase(const QString &name)
    : m_name(name)
{
}

TDatabase::~TDatabase()
{
    close();
    for (TQuery *query : m_queries)
        query->m_db = nullptr;
}

void TDatabase::attach(TQuery *query)
{
    if (std::find(m_queries.begin(), m_queries.end(), query) == m_queries.end())
        m_queries.push_back(query);
}

void TDatabase::detach(TQuery *query)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), query), m_queries.end());
}

void TDatabase::open()
{
    if (isOpen())
        return;
    const QString path = WithDefaultExtension(database, defaultExtension);
    m_openedPath = path;
    m_absolutePath = QFileInfo(path).absoluteFilePath();

    struct AttemptEnd // whatever happens, the before-connect step's holdings are given back
    {
        TDatabase &db;
        ~AttemptEnd()
        {
            if (db.afterOpenAttempt)
                db.afterOpenAttempt(db);
        }
    } attemptEnd {*this};

    if (mustExist && !QFileInfo(path).isFile())
        throw EDatabaseError(QStringLiteral("unable to open database file: %1").arg(path));

    std::string loadError;
    m_library
        = lookup::TSqliteLibrary::Load(QFile::encodeName(libraryFile).toStdString(), &loadError);
    if (!m_library)
        throw EDatabaseLibraryError(QStringLiteral("cannot load the SQLite library: %1")
                                        .arg(QString::fromStdString(loadError)));
    if (!lookup::AcceptsDoubleQuotedStrings(*m_library)) {
        m_library.reset();
        throw EDatabaseLibraryError(
            QStringLiteral("the SQLite library does not accept double-quoted strings"));
    }

    try {
        if (beforeConnect)
            beforeConnect(*this);
        int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (!readOnly && !mustExist)
            flags |= SQLITE_OPEN_CREATE;
        // A connection is only ever used by the thread that opened it (another thread may only
        // interrupt it), so SQLite's own locking of each call buys nothing.
        flags |= SQLITE_OPEN_NOMUTEX;
        const QByteArray utf8 = path.toUtf8();
        sqlite3 *db = nullptr;
        const int rc = m_library->open_v2(utf8.constData(), &db, flags, nullptr);
        if (!db)
            throw EDatabaseLibraryError(
                QStringLiteral("the SQLite library returned no database handle"));
        m_db = db;
        if (rc != SQLITE_OK)
            throw EDatabaseError(QString::fromUtf8(m_library->errmsg(db)) + QStringLiteral(": ")
                                 + path);
        lookup::ApplyConnectionSettings(*m_library, db, defensive);
        m_library->busy_timeout(db, busyTimeout);
        if (afterConnect)
            afterConnect(*this);
        for (const QString &pragma : std::as_const(pragmas))
            Exec(*m_library, db, pragma);
    } catch (...) {
        releaseHandle();
        throw;
    }
    ++m_openings;
}

void TDatabase::interrupt() const
{
    if (m_db && m_library)
        m_library->interrupt(m_db);
}

void TDatabase::watchInterruptFlag(const std::atomic<bool> *flag)
{
    if (!m_db)
        return;
    // Asked every thousand virtual machine steps: a few microseconds apart.
    m_library->progress_handler(
        m_db, flag ? 1000 : 0,
        flag ? +[](void *f) { return static_cast<const std::atomic<bool> *>(f)->load() ? 1 : 0; }
             : nullptr,
        const_cast<std::atomic<bool> *>(flag));
}

void TDatabase::releaseHandle()
{
    if (m_db && m_library)
        m_library->close_v2(m_db);
    m_db = nullptr;
    m_library.reset();
}

void TDatabase::close()
{
    if (!isOpen())
        return;
    // Queries hold statements of this connection only while they open; their rows stay theirs,
    // but a closed connection must not leave them looking open.
    const std::vector<TQuery *> queries = m_queries;
    for (TQuery *query : queries)
        query->close();
    releaseHandle();
}

void TDatabase::execSQL(const QString &sql)
{
    if (!isOpen())
        throw EDatabaseError(QStringLiteral("Database is not open.\n\n") + sql);
    Exec(*m_library, m_db, sql);
}

qint64 TDatabase::lastInsertRowId() const
{
    return isOpen() ? m_library->last_insert_rowid(m_db) : 0;
}

void TDatabase::startTransaction()
{
    switch (transactionType) {
    case TTransactionType::Immediate:
        execSQL(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"));
        break;
    case TTransactionType::Exclusive:
        execSQL(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION;"));
        break;
    case TTransactionType::Deferred:
    case TTransactionType::None:
        execSQL(QStringLiteral("BEGIN DEFERRED TRANSACTION;"));
        break;
    }
}

void TDatabase::commit()
{
    execSQL(QStringLiteral("COMMIT TRANSACTION;"));
}

void TDatabase::rollback()
{
    if (inTransaction())
        execSQL(QStringLiteral("ROLLBACK TRANSACTION;"));
}

bool TDatabase::inTransaction() const
{
    return isOpen() && m_library->get_autocommit(m_db) == 0;
}

QString TDatabase::libraryVersion() const
{
    return m_library && m_library->libversion ? QString::fromLatin1(m_library->libversion())
                                              : QString();
}

QString TDatabase::lastErrorText() const
{
    return isOpen() ? QString::fromUtf8(m_library->errmsg(m_db)) : QString();
}

void ConfigureCatalogDB(TDatabase &db)
{
    db.charEncoding = QStringLiteral("utf8");
    db.defaultExtension = QStringLiteral(".sqb");
    db.mustExist = true;
    db.readOnly = true;
    db.defensive = true;
    db.busyTimeout = 0;
    db.transactionType = TTransactionType::None;
    // The temporary tables of DISTINCT and ORDER BY stay in SQLite's page cache and spill to a
    // file only beyond it: kept wholly in memory they cost about 14 MB more on the largest
    // searches of a million-part catalogue, and no time.
    db.pragmas = {QStringLiteral("pragma default_temp_store=FILE"),
                  QStringLiteral("pragma temp_store=FILE")};

    // The read guard: while the catalogue is being opened no other process may open it for
    // writing; once it is open the guard is gone.
    auto guard = std::make_shared<TReadGuard>();
    db.beforeConnect = [guard](TDatabase &d) { guard->acquire(d.openedPath()); };
    db.afterConnect = [guard](TDatabase &d) {
        d.execSQL(QStringLiteral("PRAGMA auto_vacuum = 0;"));
        // An empty or cut-off file opens as a database; it is no catalogue all the same.
        TQuery check(&d);
        check.setSQL(QStringLiteral("SELECT (SELECT count(*) FROM sqlite_master) AS Tables, "
                                    "(SELECT page_count FROM pragma_page_count()) AS Pages, "
                                    "(SELECT page_size FROM pragma_page_size()) AS PageSize;"));
        check.open();
        const qint64 tables = check.fieldInt(QStringLiteral("Tables"));
        const qint64 expected
            = check.fieldInt(QStringLiteral("Pages")) * check.fieldInt(QStringLiteral("PageSize"));
        check.close();
        if (tables == 0)
            throw EDatabaseError(QStringLiteral("the file holds no tables: ") + d.openedPath());
        if (QFileInfo(d.openedPath()).size() < expected)
            throw EDatabaseError(QStringLiteral("database disk image is truncated: ")
                                 + d.openedPath());
        guard->release();
    };
    db.afterOpenAttempt = [guard](TDatabase &) { guard->release(); };
}

void ConfigureUserDB(TDatabase &db)
{
    db.charEncoding = QStringLiteral("utf8");
    db.defaultExtension = QStringLiteral(".sqb");
    db.mustExist = false;
    db.readOnly = false;
    db.defensive = false;
    db.busyTimeout = 0;
    db.transactionType = TTransactionType::Deferred;
    db.pragmas = {QStringLiteral("pragma default_temp_store=MEMORY"),
                  QStringLiteral("pragma temp_store=MEMORY")};
    db.beforeConnect = nullptr;
    db.afterConnect = nullptr;
    db.afterOpenAttempt = nullptr;
}

uint8_t OpenDatabaseFile(const QString &folder, const QString &fileName, TDatabase *db,
                         const TDatabaseCreator &creator, const QString &programFolder)
{
    if (!db)
        return kDbNothingToOpen;
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return kDbNothingToOpen;
    const QString dir = IncludeTrailingPathDelimiter(folder);
    const QString libraryFolder = IncludeTrailingPathDelimiter(
        programFolder.isEmpty() ? AppContext().ProgramFolder : programFolder);
    db->close();
    db->libraryFile = libraryFolder.isEmpty()
        ? QString()
        : libraryFolder + QString::fromLatin1(lookup::kSqliteLibraryFileName);
    db->charEncoding = QStringLiteral("utf8");

    bool isNew = false;
    if (!QFileInfo::exists(dir + name)) {
        if (!creator)
            return kDbFileNotFound;
        isNew = true;
    }

    db->database = dir + name;
    try {
        db->open();
    } catch (const EDatabaseLibraryError &) {
        return kDbLibraryError;
    } catch (const EDatabaseError &) {
        // Second attempt by a path relative to the folder, for folder names the full-path
        // opening cannot handle; the current directory is restored whatever happens.
        char cwd[PATH_MAX + 1];
        if (!::getcwd(cwd, sizeof cwd))
            return kDbCannotOpen;
        struct RestoreCwd
        {
            const char *path;
            ~RestoreCwd() { [[maybe_unused]] const int rc = ::chdir(path); }
        } restore {cwd};
        if (!QDir::setCurrent(dir))
            return kDbCannotOpen;
        db->database = QStringLiteral(".") + PathDelimiter + name;
        try {
            db->open();
        } catch (const EDatabaseLibraryError &) {
            throw;
        } catch (const EDatabaseError &) {
            return kDbCannotOpen;
        }
    }
    if (isNew && creator)
        return creator(*db);
    return kDbOpened;
}

bool OpenCatalog(TDatabase &db, const QString &programFolder,
                 const std::function<void()> &onFailure)
{
    uint8_t result = OpenDatabaseFile(programFolder, kCatalogFileName, &db, {}, programFolder);
    if (result == kDbOpened) {
        // A file of another schema, or with a damaged schema, is no catalogue either: better the
        // missing-or-corrupt message now than raw statement errors and empty lists later.
        if (CatalogSchemaProblemQt(db).isEmpty())
            return true;
        db.close();
        result = kDbCannotOpen;
    }
    const QString path = IncludeTrailingPathDelimiter(programFolder) + kCatalogFileName;
    QString message;
    switch (result) {
    case kDbFileNotFound:
        message = FormatText(_("Database file not found: \"%s\"."), {path});
        break;
    case kDbCannotOpen:
        message = FormatText(
            _("Error while opening dabatase file \"%s\". This file is missing or corrupt."),
            {path});
        break;
    case kDbLibraryError:
        message = _("Error while loading db library.");
        break;
    default:
        break;
    }
    if (!message.isEmpty())
        ShowMessage(TPromptKind::Error, message, TPromptButtons::Ok);
    if (onFailure)
        onFailure();
    return false;
}
