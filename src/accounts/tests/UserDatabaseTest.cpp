// User database routines: schema, version check, offline fall-back, remembered logins.
#include "accounts/UserDatabase.h"
#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "server/ServerConnector.h"
#include "testsupport/PromptRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kDigestA = QStringLiteral("0CC175B9C0F1B6A831C399E269772661");
const QString kDigestB = QStringLiteral("92EB5FFEE6AE2FEC3AD71C777531578F");
const QString kWarning = QStringLiteral("An unknown error occurred while updating database.");

// Gives each test its own temporary profile and resets the shared application context around it,
// because the database routines read the folder and the offline flag from there and report back
// through it. The prompt recorder lets a test count the messages shown and read their text.
class UserDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TAppContext &ctx = AppContext();
        ctx.OfflineMode = false;
        // The closing slash matters: FilePath appends the file name directly. The folder itself is
        // not created here, so a test that writes a file first calls mkpath.
        ctx.UserDataFolder = dir.path() + QStringLiteral("/profile/Dravok/");
        ctx.ProgramFolder.clear(); // the system's SQLite library
        ctx.CurrentUserId = 0;
    }
    void TearDown() override
    {
        // Closed before the folder setting is cleared and the temporary directory goes, so that no
        // open file is left in it.
        db.close();
        ReleaseServerConnector();
        TAppContext &ctx = AppContext();
        ctx.OfflineMode = false;
        ctx.UserDataFolder.clear();
        ctx.CurrentUserId = 0;
    }

    QString FilePath() const { return AppContext().UserDataFolder + kUserDatabaseFileName; }

    QVariant Scalar(const QString &sql)
    {
        TQuery query(&db);
        query.setSQL(sql);
        query.open();
        // No row gives a null QVariant, which toInt turns into 0 and toString into empty text.
        return query.isEmpty() ? QVariant() : query.value(0, 0);
    }

    // A user database whose Version row holds `version`, closed again.
    void MakeFileWithVersion(int version)
    {
        // Also works on a file that an earlier round left with a refused version, since the
        // version is checked by PrepareUserDatabase and not on opening. ASSERT_TRUE needs a
        // function returning void and ends only this helper, not the calling test.
        OpenUserDatabase(db);
        ASSERT_TRUE(db.isOpen());
        db.execSQL(QStringLiteral("UPDATE Version SET Version = %1;").arg(version));
        db.close();
    }

    bool OpenAndPrepare()
    {
        // The outcome of opening is not looked at here; a failure shows in the result of
        // PrepareUserDatabase, which also has to cope with a database that was not opened.
        OpenUserDatabase(db);
        return PrepareUserDatabase(db);
    }

    QTemporaryDir dir;
    TDatabase db;
    TPromptRecorder prompts;
};

TEST_F(UserDatabaseTest, NewFileGetsTheSchemaAndPrepares)
{
    ASSERT_FALSE(QFile::exists(FilePath()));
    EXPECT_TRUE(OpenAndPrepare());
    EXPECT_FALSE(AppContext().OfflineMode);
    EXPECT_TRUE(QFile::exists(FilePath()));
    // A journal left beside the file would mean that the creating transaction had not been
    // finished.
    EXPECT_FALSE(QFile::exists(FilePath() + QStringLiteral("-journal")));
    EXPECT_EQ(Scalar(QStringLiteral("PRAGMA page_size;")).toInt(), 4096);
    // Lists the tables in name order. SQLite's own tables, such as the one it keeps for
    // AUTOINCREMENT, are filtered out by their prefix.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM "
                                    "sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                    "'sqlite%' ORDER BY name);"))
                  .toString(),
              QStringLiteral("Users,Version"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Version;")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Version FROM Version;")).toInt(), 1);
    EXPECT_NE(ServerConnector(), nullptr); // the connector comes with the first preparation
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(UserDatabaseTest, VersionBelowOneIsRejectedWithTheWarningAndNewerAccepted)
{
    struct Case
    {
        int version;
        bool accepted;
    };
    for (const Case c : {Case {0, false}, Case {-3, false}, Case {1, true}, Case {2, true}}) {
        // A refused version leaves the offline flag set, and OpenUserDatabase opens nothing while
        // it is set, so without this reset the round after version 0 would fail.
        AppContext().OfflineMode = false;
        prompts.clear();
        MakeFileWithVersion(c.version);
        EXPECT_EQ(OpenAndPrepare(), c.accepted) << c.version;
        EXPECT_EQ(AppContext().OfflineMode, !c.accepted) << c.version;
        EXPECT_EQ(db.isOpen(), c.accepted) << c.version;
        if (c.accepted) {
            EXPECT_EQ(prompts.count(), 0);
            // A newer file is used unchanged.
            EXPECT_EQ(Scalar(QStringLiteral("SELECT Version FROM Version;")).toInt(), c.version);
        } else {
            // An assertion rather than an expectation, because first() below needs a non-empty
            // list.
            ASSERT_EQ(prompts.count(), 1) << c.version;
            EXPECT_EQ(prompts.shown().first().kind, TPromptKind::Warning);
            EXPECT_EQ(prompts.lastText(), kWarning);
        }
        db.close();
    }
}

TEST_F(UserDatabaseTest, EmptyVersionTableIsRejected)
{
    OpenUserDatabase(db);
    // Removed between opening and preparing: a table without a row must be refused with the same
    // warning as a version below 1.
    db.execSQL(QStringLiteral("DELETE FROM Version;"));
    EXPECT_FALSE(PrepareUserDatabase(db));
    EXPECT_TRUE(AppContext().OfflineMode);
    EXPECT_EQ(prompts.lastText(), kWarning);
}

TEST_F(UserDatabaseTest, TextFileIsNotAUserDatabaseAndIsLeftAlone)
{
    QDir().mkpath(AppContext().UserDataFolder);
    QFile file(FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray text = "This is a text file, not a database.\n";
    file.write(text);
    file.close();
    EXPECT_FALSE(OpenAndPrepare());
    EXPECT_TRUE(AppContext().OfflineMode);
    EXPECT_FALSE(db.isOpen());
    // Read back byte for byte: a refused file must not be replaced by a new database or have one
    // written into it.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
}

TEST_F(UserDatabaseTest, UnusableUserDataFolderGoesOfflineWithoutAMessage)
{
    // The folder cannot be created: its parent is a regular file (root ignores permissions).
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppContext().UserDataFolder = blocker.fileName() + QStringLiteral("/Dravok/");
    OpenUserDatabase(db);
    EXPECT_TRUE(AppContext().OfflineMode);
    EXPECT_FALSE(db.isOpen());
    // Preparing a database that never opened must return false without a prompt; the offline flag
    // is already set by then.
    EXPECT_FALSE(PrepareUserDatabase(db));
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(UserDatabaseTest, OfflineModeLeavesTheFolderUntouched)
{
    AppContext().OfflineMode = true;
    OpenUserDatabase(db);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(QDir(AppContext().UserDataFolder).exists());
}

TEST_F(UserDatabaseTest, FailedCreationRemovesTheFileAndItsJournal)
{
    // A file where the creator's first table already exists: its statements fail half-way.
    QDir().mkpath(AppContext().UserDataFolder);
    // Opened by hand, as OpenUserDatabase would create the full schema and leave nothing to
    // collide with.
    ConfigureUserDB(db);
    db.database = FilePath();
    db.open();
    db.execSQL(QStringLiteral("CREATE TABLE Users (x);"));
    EXPECT_EQ(CreateUserDatabase(db), kUserDbCreateFailed);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(QFile::exists(FilePath()));
    EXPECT_FALSE(QFile::exists(FilePath() + QStringLiteral("-journal")));
}

TEST_F(UserDatabaseTest, LoginsAreStoredOnceInLowerCaseAndDigestsReplaced)
{
    ASSERT_TRUE(OpenAndPrepare());
    RememberUser(db, QStringLiteral("Mechanic"), kDigestA);
    const int32_t id = AppContext().CurrentUserId;
    EXPECT_GT(id, 0);
    // Zeroed so that the next check proves the second RememberUser found the existing row and set
    // the id itself.
    AppContext().CurrentUserId = 0;
    RememberUser(db, QStringLiteral("MECHANIC"), kDigestA);
    EXPECT_EQ(AppContext().CurrentUserId, id);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Users;")).toInt(), 1);
    EXPECT_EQ(UserLoginById(db, id), QStringLiteral("mechanic"));
    EXPECT_EQ(LocalLoginCheck(db, QStringLiteral("MeChAnIc"), kDigestA), id);

    // A password changed at the server: the new digest replaces the old one.
    RememberUser(db, QStringLiteral("mechanic"), kDigestB);
    EXPECT_EQ(AppContext().CurrentUserId, id);
    EXPECT_EQ(LocalLoginCheck(db, QStringLiteral("mechanic"), kDigestB), id);
    EXPECT_EQ(LocalLoginCheck(db, QStringLiteral("mechanic"), kDigestA), 0);
    EXPECT_EQ(UserLoginById(db, id + 100), QString());
}

TEST_F(UserDatabaseTest, QuotesAndCyrillicInLoginsAreStoredAndFoundAgain)
{
    ASSERT_TRUE(OpenAndPrepare());
    // The logins contain SQL quotes and a Cyrillic capital. Lowering must be Unicode-aware:
    // SQLite's built-in lower() handles ASCII only and would leave Иван as it is, while toLower
    // gives иван.
    const QStringList logins
        = {QStringLiteral("o'brien"), QStringLiteral("x' OR '1'='1"), QString::fromUtf8("Иван")};
    for (const QString &login : logins) {
        RememberUser(db, login, kDigestA);
        const int32_t id = AppContext().CurrentUserId;
        ASSERT_GT(id, 0) << login.toStdString();
        EXPECT_EQ(UserLoginById(db, id), login.toLower());
        EXPECT_EQ(LocalLoginCheck(db, login, kDigestA), id);
    }
    // The injection attempt matched nothing but itself.
    EXPECT_EQ(LocalLoginCheck(db, QStringLiteral("x' OR '1'='1"), kDigestB), 0);

    TQuery list(&db);
    SetUserListQuery(list);
    list.open();
    QStringList ordered;
    for (list.first(); !list.eof(); list.next())
        ordered << list.fieldText(QStringLiteral("Login"));
    EXPECT_EQ(ordered,
              (QStringList {QStringLiteral("o'brien"), QStringLiteral("x' or '1'='1"),
                            QString::fromUtf8("иван")}));
}

TEST_F(UserDatabaseTest, FailedRememberLeavesNoUser)
{
    ASSERT_TRUE(OpenAndPrepare());
    db.execSQL(QStringLiteral("DROP TABLE Users;"));
    // A non-zero id as if from an earlier login, so the check shows that a failed RememberUser
    // resets it to 0. The dropped table is what makes it fail.
    AppContext().CurrentUserId = 7;
    RememberUser(db, QStringLiteral("mechanic"), kDigestA);
    EXPECT_EQ(AppContext().CurrentUserId, 0);
    EXPECT_FALSE(db.inTransaction());
}

} // namespace

namespace {

// What a start killed while it created the user database left: a file without a single table
// (empty, or with only its page size written). Such a file holds nobody and is made anew; a
// temporary file of a killed creation is swept.
class HalfCreatedUserDatabaseTest : public UserDatabaseTest,
                                    public ::testing::WithParamInterface<const char *>
{
};

TEST_P(HalfCreatedUserDatabaseTest, IsMadeAnew)
{
    QDir().mkpath(AppContext().UserDataFolder);
    // Wrapped in QByteArray because the parameter is a const char pointer, and comparing two of
    // those with == compares addresses.
    if (QByteArray(GetParam()) == "empty") {
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    } else {
        ConfigureUserDB(db);
        db.database = FilePath();
        db.open();
        // A new page size alone writes nothing; VACUUM then makes SQLite write the file, giving
        // one with a size but no tables.
        db.execSQL(QStringLiteral("PRAGMA page_size=4096;"));
        db.execSQL(QStringLiteral("VACUUM;"));
        db.close();
        // Otherwise this case would be the same as the empty file.
        ASSERT_GT(QFileInfo(FilePath()).size(), 0);
    }
    const QString leftover = AppContext().UserDataFolder + QStringLiteral(".userdb-new-99.sqb");
    QFile stale(leftover);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    EXPECT_TRUE(OpenAndPrepare());
    EXPECT_FALSE(AppContext().OfflineMode);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Version FROM Version;")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Users;")).toInt(), 0);
    // The leftover's name starts with a dot, so Hidden is needed for Unix to list it. Comparing
    // the whole list also rules out a journal or any other stray file.
    EXPECT_EQ(QDir(AppContext().UserDataFolder)
                  .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList {kUserDatabaseFileName});
}

INSTANTIATE_TEST_SUITE_P(Files, HalfCreatedUserDatabaseTest,
                         ::testing::Values("empty", "pageSizeOnly"));

// A file with users in it is never dropped, even when its other table is missing: the version
// check refuses it as before, and the users stay.
TEST_F(UserDatabaseTest, AFileWithUsersIsNeverDropped)
{
    QDir().mkpath(AppContext().UserDataFolder);
    ConfigureUserDB(db);
    db.database = FilePath();
    db.open();
    // Users exists but Version does not, so the file is neither complete nor without tables.
    db.execSQL(QStringLiteral("CREATE TABLE Users (User_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "Login VARCHAR(80) NOT NULL, Password VARCHAR(64) NOT NULL);"));
    db.execSQL(QStringLiteral("INSERT INTO Users (Login, Password) VALUES('ivan', 'X');"));
    db.close();
    EXPECT_FALSE(OpenAndPrepare());
    EXPECT_TRUE(AppContext().OfflineMode);
    EXPECT_EQ(prompts.count(), 1);
    db.close();
    // Reopened directly, bypassing OpenUserDatabase, so that the row is read from the file as the
    // refusal left it.
    AppContext().OfflineMode = false;
    ConfigureUserDB(db);
    db.database = FilePath();
    db.open();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Login FROM Users;")).toString(),
              QStringLiteral("ivan"));
}

} // namespace
