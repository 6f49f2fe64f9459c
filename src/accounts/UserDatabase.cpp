// CreateUserDatabase, OpenUserDatabase, PrepareUserDatabase, RememberUser, user look-ups.
#include "accounts/UserDatabase.h"

#include "accounts/PasswordKeeper.h"
#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "core/Prompt.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "server/ServerConnector.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs one statement with bound text parameters (name, value pairs).
void ExecBound(TDatabase &db, const QString &sql,
               std::initializer_list<std::pair<const char *, QVariant>> params)
{
    TQuery query(&db);
    query.setSQL(sql);
    for (const auto &[name, value] : params) {
        // The QVariant's type picks the binding: a string is bound as text, anything else goes
        // through toLongLong. Only strings and integers belong in the list, since a null or a
        // non-numeric value would be bound as 0.
        if (value.typeId() == QMetaType::QString)
            query.setParamText(QString::fromLatin1(name), value.toString());
        else
            query.setParam(QString::fromLatin1(name), value.toLongLong());
    }
    query.open();
    query.close();
}

// The temporary name a new user database is built under, beside the real one.
const QString kCreationPrefix = QStringLiteral(".userdb-new-");

// Counts the rows of sqlite_master, which lists indexes, views and triggers as well as tables, so
// only an empty schema gives true. The caller deletes the file on true; an error therefore answers
// false, and a file that cannot be read is kept.
bool HoldsNoTable(TDatabase &db)
{
    try {
        TQuery query(&db);
        query.setSQL(QStringLiteral("SELECT COUNT(*) FROM sqlite_master;"));
        query.open();
        return !query.isEmpty() && query.value(0, 0).toLongLong() == 0;
    } catch (const EComCodeException &) {
        return false;
    }
}

// Best effort: a path that cannot be opened is skipped and the result of fsync is not looked at,
// so creation goes on either way. The flags let one helper serve a file and, with O_DIRECTORY, a
// folder.
void SyncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A new user database is built complete under a temporary name and then renamed into place, so
// that a start killed at any moment leaves either no user database or a whole one. The
// connection is left closed.
uint8_t CreateInPlaceOf(TDatabase &db, const QString &folder)
{
    // Process 4242 builds ".userdb-new-4242.sqb". The prefix is what the clean-up in
    // OpenUserDatabase matches, and its leading dot makes the file hidden, which is why that
    // listing asks for hidden files.
    const QString temporary = kCreationPrefix + QString::number(QCoreApplication::applicationPid())
        + QStringLiteral(".sqb");
    QFile::remove(folder + temporary);
    const uint8_t created = OpenDatabaseFile(folder, temporary, &db, CreateUserDatabase);
    // Closed before the rename, because SQLite derives the journal's name from the path it opened.
    // The caller opens the file again under its final name.
    db.close();
    if (created != kDbOpened) {
        QFile::remove(folder + temporary);
        QFile::remove(folder + temporary + QStringLiteral("-journal"));
        return created;
    }
    // The contents must reach the disk before the rename. In the other order a power cut could
    // leave the final name on a file whose data was never written.
    SyncPath(folder + temporary, O_RDONLY);
    // Both names lie in the same folder, so the rename is a single atomic step on one file system.
    // It would replace an existing target, so the caller comes here only when there is none.
    if (::rename(QFile::encodeName(folder + temporary).constData(),
                 QFile::encodeName(folder + kUserDatabaseFileName).constData())
        != 0) {
        QFile::remove(folder + temporary);
        return kUserDbCreateFailed;
    }
    // Flushes the folder's own entry, so that the new name survives a power cut too.
    SyncPath(folder, O_RDONLY | O_DIRECTORY);
    return kDbOpened;
}

} // namespace

// SQLite's "=" on these text columns tells case apart, so the stored value and the searched value
// must both pass through here: "Mech" and "MECH" both become "mech". Lowering a second time, as
// RememberUser and FindUserId do between them, does no harm.
QString LowerLogin(const QString &login)
{
    return login.toLower();
}

uint8_t CreateUserDatabase(TDatabase &db)
{
    try {
        db.startTransaction();
        db.execSQL(QStringLiteral("PRAGMA page_size=4096;"));
        db.execSQL(QStringLiteral("CREATE TABLE Users (User_ID  INTEGER PRIMARY KEY "
                                  "AUTOINCREMENT, Login    VARCHAR(80) NOT NULL, Password "
                                  "VARCHAR(64) NOT NULL);"));
        db.execSQL(QStringLiteral("CREATE TABLE Version (Version_ID INTEGER PRIMARY KEY "
                                  "AUTOINCREMENT, Version INTEGER(8) NOT NULL);"));
        db.execSQL(
            QStringLiteral("INSERT INTO Version (Version) VALUES(%1);").arg(kUserDatabaseVersion));
        db.commit();
        return 0;
    } catch (const EComCodeException &) {
        // Taken while the connection is open, as the path is needed after the close to delete the
        // file and its journal.
        const QString path = db.openedPath();
        db.close();
        if (!path.isEmpty()) {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        }
        return kUserDbCreateFailed;
    }
}

// Works in three steps that share `result`, each running only while it is still kDbOpened: open an
// existing file, create one if none is there, open the created one. A missing file skips the first
// step and passes through the other two; a sound existing file is open after the first and skips
// the rest.
void OpenUserDatabase(TDatabase &db)
{
    TAppContext &ctx = AppContext();
    if (ctx.OfflineMode)
        return;
    if (ctx.UserDataFolder.isEmpty() || !QDir().mkpath(ctx.UserDataFolder)) {
        ctx.OfflineMode = true;
        return;
    }
    ConfigureUserDB(db);
    const QString folder = IncludeTrailingPathDelimiter(ctx.UserDataFolder);
    const QString path = folder + kUserDatabaseFileName;
    // What a killed creation left behind never became the user database: it goes.
    for (const QString &name : QDir(folder).entryList({kCreationPrefix + QLatin1Char('*')},
                                                      QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(folder + name);

    uint8_t result = kDbOpened;
    if (QFileInfo::exists(path)) {
        result = OpenDatabaseFile(folder, kUserDatabaseFileName, &db, nullptr);
        // A file without a single table holds nobody (an older program killed while it created
        // the file left one): it is made anew. A file with any table is never dropped here.
        if (result == kDbOpened && HoldsNoTable(db)) {
            db.close();
            // A failed delete must change the result. Otherwise the file would still exist, the
            // creation below would be skipped, and the last step would open the empty file as if
            // it were sound.
            if (!QFile::remove(path))
                result = kDbCannotOpen;
            QFile::remove(path + QStringLiteral("-journal"));
        }
    }
    // Existence is tested again here, which covers both a file that was never there and one just
    // removed above.
    if (result == kDbOpened && !QFileInfo::exists(path))
        result = CreateInPlaceOf(db, folder);
    if (result == kDbOpened && !db.isOpen())
        result = OpenDatabaseFile(folder, kUserDatabaseFileName, &db, nullptr);
    if (result != kDbOpened) {
        db.close();
        ctx.OfflineMode = true;
    }
}

bool CheckUserDatabaseVersion(TDatabase &db)
{
    bool ok = false;
    try {
        // Only the first row counts. The empty test comes first so that no field is read from a
        // result without rows, and a missing Version table raises an exception that ends as false.
        TQuery query(&db);
        query.setSQL(QStringLiteral("SELECT Version FROM Version;"));
        query.open();
        // No upgrade steps exist: any version below the current one cannot be brought up to it.
        ok = !query.isEmpty() && !query.fieldIsNull(QStringLiteral("Version"))
            && query.fieldInt(QStringLiteral("Version")) >= kUserDatabaseVersion;
    } catch (const EComCodeException &) {
        ok = false;
    }
    if (!ok)
        ShowMessage(TPromptKind::Warning, _("An unknown error occurred while updating database."),
                    TPromptButtons::Ok);
    return ok;
}

bool PrepareUserDatabase(TDatabase &db)
{
    return PrepareUserDatabase(db, TServerConfig {});
}

bool PrepareUserDatabase(TDatabase &db, const TServerConfig &connectorConfig)
{
    TAppContext &ctx = AppContext();
    bool ok = false;
    if (!ctx.OfflineMode && db.isOpen()) {
        try {
            db.execSQL(QStringLiteral("PRAGMA auto_vacuum=incremental;"));
            // SQLite keeps this setting per connection, not in the file, so it has to be given
            // after every open.
            db.execSQL(QStringLiteral("PRAGMA case_sensitive_like=0;"));
            // The check comes before the connector, so a database that is turned down does not
            // cause one to be created. If a connector already exists it stays, and
            // `connectorConfig` is not used.
            ok = CheckUserDatabaseVersion(db);
            if (ok && !ServerConnector())
                CreateServerConnector(connectorConfig);
        } catch (const EComCodeException &) {
            ok = false;
        }
    }
    if (!ok) {
        ctx.OfflineMode = true;
        db.close();
    }
    return ok;
}

// The 0 for "none" cannot clash with a real row, because SQLite hands out AUTOINCREMENT ids from 1
// upwards.
int32_t FindUserId(TDatabase &db, const QString &login)
{
    TQuery query(&db);
    query.setSQL(QStringLiteral("SELECT User_ID FROM Users WHERE Login = :Login;"));
    query.setParamText(QStringLiteral("Login"), LowerLogin(login));
    query.open();
    return query.isEmpty() ? 0 : int32_t(query.fieldInt(QStringLiteral("User_ID")));
}

void RememberUser(TDatabase &db, const QString &login, const QString &digest)
{
    TAppContext &ctx = AppContext();
    const QString lower = LowerLogin(login);
    try {
        db.startTransaction();
        // An unknown login gives 0 here; the query below then finds no row for id 0, and that
        // leads to the INSERT.
        ctx.CurrentUserId = FindUserId(db, lower);
        TQuery row(&db);
        row.setSQL(QStringLiteral("SELECT * FROM Users WHERE User_ID = :UserId;"));
        row.setParam(QStringLiteral("UserId"), ctx.CurrentUserId);
        row.open();
        if (row.isEmpty()) {
            ExecBound(
                db, QStringLiteral("INSERT INTO Users (Login, Password) VALUES(:Login, :Password)"),
                {{"Login", lower}, {"Password", digest}});
            // Looked up again to learn the id SQLite gave the new row.
            ctx.CurrentUserId = FindUserId(db, lower);
        } else if (row.fieldText(QStringLiteral("Password")) != digest) {
            // Reached only when the stored digest differs, so a login with an unchanged password
            // writes nothing.
            ExecBound(
                db,
                QStringLiteral("UPDATE Users SET Password = :Password WHERE User_ID = :UserId;"),
                {{"Password", digest}, {"UserId", row.fieldInt(QStringLiteral("User_ID"))}});
        }
        // The SELECT is finished before the commit, so no open read statement outlives the
        // transaction.
        row.close();
        db.commit();
    } catch (const EComCodeException &) {
        // The id may already have been set, for example when the commit fails after the INSERT; it
        // would then name a row that is rolled back.
        ctx.CurrentUserId = 0;
        try {
            // A rollback that fails is swallowed as well, so the caller learns of the failure only
            // by CurrentUserId being 0.
            if (db.isOpen() && db.inTransaction())
                db.rollback();
        } catch (const EComCodeException &) {
        }
    }
}

void RememberUser(TDatabase &db)
{
    const TPasswordKeeper *keeper = PasswordKeeper();
    // Without a keeper there is no digest to store, so the user counts as not remembered.
    if (!keeper) {
        AppContext().CurrentUserId = 0;
        return;
    }
    RememberUser(db, AppContext().CurrentLogin, keeper->Digest());
}

void SetUserListQuery(TQuery &query)
{
    query.setSQL(QStringLiteral("SELECT User_ID, Login FROM Users ORDER BY Login ASC;"));
}

QString UserLoginById(TDatabase &db, int32_t userId)
{
    TQuery query(&db);
    query.setSQL(QStringLiteral("SELECT * FROM Users WHERE User_ID = :UserId;"));
    query.setParam(QStringLiteral("UserId"), userId);
    query.open();
    return query.isEmpty() ? QString() : query.fieldText(QStringLiteral("Login"));
}

// Login and digest must match in the same row, so 0 does not tell an unknown login from a wrong
// password. The digest is compared with case, hence it must be in the upper-case form that
// TPasswordKeeper::Digest gives.
int32_t LocalLoginCheck(TDatabase &db, const QString &login, const QString &digest)
{
    TQuery query(&db);
    query.setSQL(
        QStringLiteral("SELECT User_ID FROM Users WHERE Login= :Login AND Password = :Password;"));
    query.setParamText(QStringLiteral("Login"), LowerLogin(login));
    query.setParamText(QStringLiteral("Password"), digest);
    query.open();
    return query.isEmpty() ? 0 : int32_t(query.fieldInt(QStringLiteral("User_ID")));
}
