// TDatabase, OpenDatabaseFile, OpenCatalog: result codes, library choice, read guard,
// messages.
#include "catalog/Database.h"
#include "catalog/Query.h"
#include "lookup/LookupCatalog.h"
#include "mkcatalog/CatalogBuilder.h"
#include "testsupport/PromptRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A small real catalogue file made through our own layer.
void MakeDatabase(const QString &path)
{
    TDatabase db;
    // The user configuration, because the file has to be created and written; a connection set up
    // by ConfigureCatalogDB refuses writes.
    ConfigureUserDB(db);
    db.database = path;
    db.open();
    db.execSQL(QStringLiteral("CREATE TABLE Vendor (Vendor_ID INTEGER PRIMARY KEY, Name TEXT);"
                              "INSERT INTO Vendor VALUES (1, 'Dravok');"));
    db.close();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT leaves this helper only: the failure is recorded, but the calling test runs
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // An empty array stands both for an empty file and for one that cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A catalogue with every table of the program, one vendor in it.
void MakeCatalog(const QString &path)
{
    TCatalogBuilder builder(path);
    builder.addVendor(QStringLiteral("Dravok"));
    builder.finish();
}

// Counts the entries of /proc/self/fd, so it needs Linux. Listing the folder takes a descriptor of
// its own, so a count means something only when compared with another one taken the same way.
int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

// A temporary folder that is deleted with its contents at the end of the test. `path()` ends in a
// slash, which callers rely on when they append a file name directly.
struct Folder
{
    QTemporaryDir dir;
    QString path() const { return dir.path() + QLatin1Char('/'); }
    QString file(const char *name) const { return path() + QLatin1String(name); }
};

} // namespace

TEST(OpenDatabaseFile, ResultCodes)
{
    Folder f;
    MakeDatabase(f.file("good.sqb"));
    WriteFile(f.file("text.sqb"), "This is a text file, not a database.\n");
    WriteFile(f.file("empty.sqb"), QByteArray());
    const QByteArray good = ReadFile(f.file("good.sqb"));
    // The first half still begins with a genuine SQLite header, so the file looks like a database
    // but lacks the rest of its content.
    WriteFile(f.file("truncated.sqb"), good.left(good.size() / 2));

    struct Case
    {
        const char *file;
        uint8_t result;
    };
    // A name of blanks counts as no name. SQLite itself takes a file of zero bytes for a new,
    // empty database, so refusing "empty.sqb" needs a check beyond a plain open.
    const Case cases[] = {
        {"good.sqb", kDbOpened},          {"", kDbNothingToOpen},      {"   ", kDbNothingToOpen},
        {"missing.sqb", kDbFileNotFound}, {"text.sqb", kDbCannotOpen}, {"empty.sqb", kDbCannotOpen},
        {"truncated.sqb", kDbCannotOpen},
    };
    for (const Case &c : cases) {
        TDatabase db;
        ConfigureCatalogDB(db);
        EXPECT_EQ(OpenDatabaseFile(f.path(), QString::fromLatin1(c.file), &db, {}, f.path()),
                  c.result)
            << c.file;
        // The connection is open exactly when the result says so; no failure may leave it half
        // open.
        EXPECT_EQ(db.isOpen(), c.result == kDbOpened) << c.file;
    }
    // Without a database object the result is the same as without a file name.
    EXPECT_EQ(OpenDatabaseFile(f.path(), QStringLiteral("good.sqb"), nullptr), kDbNothingToOpen);
    EXPECT_FALSE(QFile::exists(f.file("missing.sqb"))) << "opening never creates a catalogue";
    EXPECT_EQ(ReadFile(f.file("empty.sqb")).size(), 0) << "nothing is written to a bad catalogue";
}

TEST(OpenDatabaseFile, CreatorRunsForANewFileAndItsResultIsPassedOn)
{
    Folder f;
    int calls = 0;
    // Makes a creator that counts its runs and returns the given code. `result` is captured by
    // copy because the parameter is gone once the outer lambda returns; `calls` lives as long as
    // the test.
    auto creator = [&](uint8_t result) {
        return [&calls, result](TDatabase &db) {
            ++calls;
            // SQLite leaves a new database file empty until something is written, so the table
            // gives the file real content for the second opening.
            db.execSQL(QStringLiteral("CREATE TABLE Version (Version INTEGER);"));
            return result;
        };
    };
    TDatabase db;
    ConfigureUserDB(db);
    EXPECT_EQ(OpenDatabaseFile(f.path(), QStringLiteral("userdb.sqb"), &db, creator(0), f.path()),
              0);
    EXPECT_EQ(calls, 1);
    db.close();
    // An existing file is not set up again.
    EXPECT_EQ(OpenDatabaseFile(f.path(), QStringLiteral("userdb.sqb"), &db, creator(0), f.path()),
              0);
    EXPECT_EQ(calls, 1);
    db.close();
    // "other.sqb" does not exist yet, so its creator runs, and the 5 it returns comes back
    // unchanged.
    EXPECT_EQ(OpenDatabaseFile(f.path(), QStringLiteral("other.sqb"), &db, creator(5), f.path()),
              5);
}

TEST(OpenDatabaseFile, LibraryFromTheProgramFolder)
{
    // Program and data folders are kept apart to show that the library is looked for in the
    // former, not next to the catalogue.
    Folder program;
    Folder data;
    MakeDatabase(data.file("database.sqb"));

    // A library file that is no library: result 4, connection closed.
    WriteFile(program.file("libsqlite3.so"), "not a shared object");
    TDatabase db;
    ConfigureCatalogDB(db);
    EXPECT_EQ(OpenDatabaseFile(data.path(), kCatalogFileName, &db, {}, program.path()),
              kDbLibraryError);
    EXPECT_FALSE(db.isOpen());

    // A real copy of the library in the program folder is the one loaded.
    QFile::remove(program.file("libsqlite3.so"));
    // The loop does not stop at a match, so the last existing candidate is the one copied. With
    // none the rest is skipped, after the checks above have already run.
    QString system;
    for (const char *candidate :
         {"/usr/lib/x86_64-linux-gnu/libsqlite3.so.0", "/lib/x86_64-linux-gnu/libsqlite3.so.0",
          "/usr/lib/libsqlite3.so.0"})
        if (QFile::exists(QLatin1String(candidate)))
            system = QLatin1String(candidate);
    if (system.isEmpty())
        GTEST_SKIP() << "no system libsqlite3.so.0 to copy";
    // QFile::copy never overwrites, so the false library had to be removed first.
    ASSERT_TRUE(QFile::copy(system, program.file("libsqlite3.so")));
    // The same object is used again after its failure, so a library error must leave it fit for
    // another opening.
    EXPECT_EQ(OpenDatabaseFile(data.path(), kCatalogFileName, &db, {}, program.path()), kDbOpened);
    // The path is what proves the choice: the system's library would open this catalogue just as
    // well.
    EXPECT_EQ(QString::fromStdString(db.api().loadedFromPath()), program.file("libsqlite3.so"));
    EXPECT_FALSE(db.libraryVersion().isEmpty());
}

TEST(OpenDatabaseFile, RelativeSecondAttemptRestoresTheCurrentDirectory)
{
    Folder f;
    MakeDatabase(f.file("database.sqb"));
    // The current directory belongs to the whole process; a change left behind would reach later
    // tests too.
    const QString before = QDir::currentPath();

    // A connection whose full-path opening fails (as it does for folder names the platform's
    // full-path call cannot take) is opened by the relative path from inside the folder.
    TDatabase db;
    ConfigureCatalogDB(db);
    // The handler already in place is kept and called from the replacement, so an accepted path
    // still goes through the normal step after connecting.
    auto guardStep = db.afterConnect;
    QStringList tried;
    // Simulates the failing full path: the first attempt starts with a slash and throws here, the
    // second starts with "./" and passes. Each path is noted before the throw, so failed attempts
    // are listed as well.
    db.afterConnect = [&](TDatabase &d) {
        tried << d.openedPath();
        if (!d.openedPath().startsWith(QLatin1Char('.')))
            throw EDatabaseError(QStringLiteral("unable to open the full path"));
        guardStep(d);
    };
    EXPECT_EQ(OpenDatabaseFile(f.path(), kCatalogFileName, &db, {}, f.path()), kDbOpened);
    EXPECT_EQ(tried, QStringList({f.path() + kCatalogFileName, QStringLiteral("./database.sqb")}));
    EXPECT_EQ(QDir::currentPath(), before);
    // The query runs after the directory is back, so the connection must not depend on the folder
    // it was opened from.
    TQuery q(&db);
    q.setSQL(QStringLiteral("SELECT Name FROM Vendor;"));
    q.open();
    EXPECT_EQ(q.fieldText(QStringLiteral("Name")), QStringLiteral("Dravok"));
    db.close();

    // Both attempts failing: result 3, and the directory is back as well.
    WriteFile(f.file("database.sqb"), "garbage garbage garbage");
    // A new object without the throwing handler, so that both failures come from the file's
    // content alone.
    TDatabase plain;
    ConfigureCatalogDB(plain);
    EXPECT_EQ(OpenDatabaseFile(f.path(), kCatalogFileName, &plain, {}, f.path()), kDbCannotOpen);
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(CatalogDB, ReadOnlyAndNoDescriptorLeftAfterRepeatedOpening)
{
    Folder f;
    MakeDatabase(f.file("database.sqb"));
    TDatabase db;
    ConfigureCatalogDB(db);
    ASSERT_EQ(OpenDatabaseFile(f.path(), kCatalogFileName, &db, {}, f.path()), kDbOpened);
    // The statement is valid and the key 2 is free, so only the read-only connection can refuse
    // it.
    EXPECT_THROW(db.execSQL(QStringLiteral("INSERT INTO Vendor VALUES (2, 'Other');")),
                 EDatabaseError);
    db.close();

    // Taken after a first opening and closing, so anything that is opened once and then kept is
    // already counted. A single descriptor lost per round would raise the later count by 20.
    const int before = OpenDescriptors();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(OpenDatabaseFile(f.path(), kCatalogFileName, &db, {}, f.path()), kDbOpened);
        TQuery q(&db);
        q.setSQL(QStringLiteral("SELECT Name FROM Vendor;"));
        q.open();
        db.close();
        EXPECT_FALSE(q.active()) << "closing the connection closes its queries";
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(Query, ErrorMessagesCutLongStatements)
{
    Folder f;
    MakeDatabase(f.file("database.sqb"));
    TDatabase db;
    ConfigureCatalogDB(db);
    ASSERT_EQ(OpenDatabaseFile(f.path(), kCatalogFileName, &db, {}, f.path()), kDbOpened);
    TQuery q(&db);
    // The repeated part alone is 20000 times 5, or 100000 characters, so a message below 5000 must
    // have been cut.
    q.setSQL(QStringLiteral("SELECT Name FROM NoSuchTable WHERE Name IN (")
             + QStringLiteral("'x', ").repeated(20000) + QStringLiteral("'y');"));
    try {
        q.open();
        FAIL() << "the statement names no table of the file";
    } catch (const EDatabaseError &e) {
        // SQLite's own text comes first, then an empty line and the beginning of the statement;
        // the cut is made at the end, where a note tells how much was left out.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("no such table: NoSuchTable\n\nSELECT")))
            << e.message().left(200).toStdString();
        EXPECT_LT(e.message().size(), 5000);
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("more characters)")));
    }
    EXPECT_EQ(StatementForMessageQt(QStringLiteral("SELECT 1;")), QStringLiteral("SELECT 1;"));
}

TEST(CatalogDB, ReadGuardHoldsTheFileOnlyWhileOpening)
{
    Folder f;
    MakeDatabase(f.file("database.sqb"));
    TDatabase db;
    ConfigureCatalogDB(db);
    // Tries for an exclusive lock and tells whether it was free. flock locks belong to the opened
    // file, not to the process, so a descriptor of its own conflicts even with a lock held by this
    // test's connection. LOCK_NB returns at once instead of waiting, and closing the descriptor
    // drops a lock that was gained.
    auto probeExclusive = [&] {
        const int fd = ::open(QFile::encodeName(f.file("database.sqb")).constData(), O_RDONLY);
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    };
    // Starts as true so that the check below also fails when the handler never runs.
    bool freeDuringOpening = true;
    auto guardStep = db.afterConnect;
    db.afterConnect = [&](TDatabase &d) {
        // Probed before the kept handler runs: the file must be held from the moment of
        // connecting.
        freeDuringOpening = probeExclusive();
        guardStep(d);
    };
    ASSERT_EQ(OpenDatabaseFile(f.path(), kCatalogFileName, &db, {}, f.path()), kDbOpened);
    EXPECT_FALSE(freeDuringOpening) << "a writer must wait while the catalogue is opened";
    EXPECT_TRUE(probeExclusive()) << "the guard is gone once the catalogue is open";
}

TEST(OpenCatalog, ReportsEachFailureWithItsMessage)
{
    Folder f;
    const QString path = f.path() + kCatalogFileName;
    struct Case
    {
        const char *setup;
        QString expected;
    };
    const Case cases[] = {
        {"missing", QStringLiteral("Database file not found: \"%1\".").arg(path)},
        {"text",
         QStringLiteral("Error while opening dabatase file \"%1\". This file is missing or "
                        "corrupt.")
             .arg(path)},
        {"library", QStringLiteral("Error while loading db library.")},
        // Files that open as SQLite but are not (or no longer) a catalogue.
        {"other schema",
         QStringLiteral("Error while opening dabatase file \"%1\". This file is missing or "
                        "corrupt.")
             .arg(path)},
        {"no part table",
         QStringLiteral("Error while opening dabatase file \"%1\". This file is missing or "
                        "corrupt.")
             .arg(path)},
        {"column missing",
         QStringLiteral("Error while opening dabatase file \"%1\". This file is missing or "
                        "corrupt.")
             .arg(path)},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty folder. A false library left over would make the next
        // case fail with the library error instead of its own.
        QFile::remove(path);
        QFile::remove(f.file("libsqlite3.so"));
        if (qstrcmp(c.setup, "text") == 0)
            WriteFile(path, "plain text");
        if (qstrcmp(c.setup, "library") == 0) {
            // The catalogue is complete, so the library is the only possible cause of the failure.
            MakeCatalog(path);
            WriteFile(f.file("libsqlite3.so"), "not a library");
        }
        // A sound SQLite file, but with no table except Vendor.
        if (qstrcmp(c.setup, "other schema") == 0)
            MakeDatabase(path);
        if (qstrcmp(c.setup, "no part table") == 0 || qstrcmp(c.setup, "column missing") == 0) {
            MakeCatalog(path);
            TDatabase edit;
            ConfigureUserDB(edit);
            edit.database = path;
            edit.open();
            // Takes a single piece out of a complete catalogue, a table or just one column, so
            // checking the table names alone would not be enough.
            edit.execSQL(qstrcmp(c.setup, "no part table") == 0
                             ? QStringLiteral("DROP TABLE [Part];")
                             : QStringLiteral("ALTER TABLE OEMRelated DROP COLUMN OEMList;"));
            edit.close();
        }
        // Created before the opening to catch its message, and anew for each case so that the
        // count starts at zero.
        TPromptRecorder prompts;
        int failures = 0;
        TDatabase db;
        ConfigureCatalogDB(db);
        EXPECT_FALSE(OpenCatalog(db, f.path(), [&] { ++failures; })) << c.setup;
        EXPECT_EQ(failures, 1) << c.setup;
        // An ASSERT, because reading the first prompt below needs one to exist.
        ASSERT_EQ(prompts.count(), 1) << c.setup;
        EXPECT_EQ(prompts.shown().first().kind, TPromptKind::Error);
        EXPECT_EQ(prompts.lastText(), c.expected);
        EXPECT_FALSE(db.isOpen()) << c.setup;
    }
    QFile::remove(f.file("libsqlite3.so"));
    QFile::remove(path);
    // The last case left a catalogue without one of its columns, so a complete one is built in its
    // place.
    MakeCatalog(path);
    TPromptRecorder prompts;
    TDatabase db;
    ConfigureCatalogDB(db);
    EXPECT_TRUE(OpenCatalog(db, f.path(), [] { FAIL() << "no failure expected"; }));
    EXPECT_EQ(prompts.count(), 0);
}
