// TDatabase: one SQLite connection with its settings; EDatabaseError, and OpenDatabaseFile and
// OpenCatalog for the program's database files.
#pragma once

#include "core/Exceptions.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TQuery;
struct sqlite3;
namespace lookup {
class TSqliteLibrary;
}

// Errors of the database layer. A statement's error carries SQLite's text, two line breaks and
// the statement text.
DRAVOK_DECLARE_EXCEPTION(EDatabaseError, EComCodeException)
// The library could not be loaded, lacks a symbol, or returned no database handle.
DRAVOK_DECLARE_EXCEPTION(EDatabaseLibraryError, EDatabaseError)

// lookup::StatementForMessage on a QString: a statement as error messages show it, long ones
// (thousands of filter words) cut to their first few thousand characters, so that a message
// stays readable.
QString StatementForMessageQt(const QString &sql);

enum class TTransactionType { None, Deferred, Immediate, Exclusive };

// One SQLite connection with its settings. The library is loaded when the connection opens and
// released when it closes; closing also closes every query that runs on it.
class TDatabase
{
public:
    explicit TDatabase(const QString &name = QString());
    ~TDatabase();
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    QString name() const { return m_name; }

    // Settings (take effect at the next open).
    QString libraryFile; // empty or missing file: the system's library
    QString charEncoding = QStringLiteral("utf8");
    QString database; // file path, full or relative
    QString defaultExtension = QStringLiteral(".sqb");
    bool mustExist = false; // opening never creates the file
    bool readOnly = false;
    bool defensive = false; // SQLite's defensive configuration, for outside files
    int busyTimeout = 0;
    TTransactionType transactionType = TTransactionType::None;
    QStringList pragmas; // run in order after the after-connect step

    // Steps around the connection: before the file is opened, and right after it is opened
    // (before the pragmas). An after-connect step that throws EDatabaseError fails the opening.
    std::function<void(TDatabase &)> beforeConnect;
    std::function<void(TDatabase &)> afterConnect;
    // Runs whenever an opening ends, successful or not (after the after-connect step or the
    // failure), so that anything the before-connect step took is given back.
    std::function<void(TDatabase &)> afterOpenAttempt;

    // Opens the connection; on failure it is left closed and EDatabaseLibraryError or
    // EDatabaseError is thrown. Opening an open connection does nothing.
    void open();
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // The path that the last open handed to SQLite (with the default extension applied).
    QString openedPath() const { return m_openedPath; }
    // The same file as an absolute path, for a second connection to it.
    QString absolutePath() const { return m_absolutePath; }
    // Counts the successful openings, so that work prepared on one opening can tell that the
    // connection was closed and opened again meanwhile.
    quint64 openingNumber() const { return m_openings; }

    // Makes the statement running on this connection fail soon with SQLITE_INTERRUPT. The only
    // call that another thread may make, and only while the connection is open.
    void interrupt() const;
    // While `flag` is set, every statement of this open connection fails with SQLITE_INTERRUPT
    // as well: unlike interrupt(), this also catches a statement that is being prepared or has
    // not made its first step yet. Null stops watching. The flag must outlive the watch.
    void watchInterruptFlag(const std::atomic<bool> *flag);

    // Runs statements that return no rows; text values are never formatted into them.
    void execSQL(const QString &sql);
    qint64 lastInsertRowId() const;

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    sqlite3 *handle() const { return m_db; }
    const lookup::TSqliteLibrary &api() const { return *m_library; }
    QString libraryVersion() const;

    // SQLite's message for the connection's last error.
    QString lastErrorText() const;

private:
    friend class TQuery;
    void attach(TQuery *query);
    void detach(TQuery *query);
    void releaseHandle();

    QString m_name;
    std::shared_ptr<lookup::TSqliteLibrary> m_library;
    sqlite3 *m_db = nullptr;
    QString m_openedPath;
    QString m_absolutePath;
    quint64 m_openings = 0;
    std::vector<TQuery *> m_queries;
};

// The settings of the two connections of the program.
void ConfigureCatalogDB(TDatabase &db); // read-only, defensive, must exist, read guard, pragmas
void ConfigureUserDB(TDatabase &db); // may be created, DEFERRED transactions

// Sets a new file up on a connection that `OpenDatabaseFile` just opened; its result is passed on.
using TDatabaseCreator = std::function<uint8_t(TDatabase &)>;

// Result codes of OpenDatabaseFile.
enum : uint8_t {
    kDbOpened = 0,
    kDbNothingToOpen = 1,
    kDbFileNotFound = 2,
    kDbCannotOpen = 3,
    kDbLibraryError = 4,
};

// Opens folder + fileName on `db`, with the SQLite library of `programFolder` (the folder of the
// running program by default: AppContext().ProgramFolder). A missing file is created only when a
// creator is given, and the creator's result is returned for it. See the result codes above.
uint8_t OpenDatabaseFile(const QString &folder, const QString &fileName, TDatabase *db,
                         const TDatabaseCreator &creator = {},
                         const QString &programFolder = QString());

// Opens the catalogue "database.sqb" of `programFolder` on `db`. On failure shows the error
// (through the prompt seam), runs `onFailure` (the shutdown clean-up and the request to end the
// application) and returns false.
bool OpenCatalog(TDatabase &db, const QString &programFolder,
                 const std::function<void()> &onFailure);

inline const QString kCatalogFileName = QStringLiteral("database.sqb");
