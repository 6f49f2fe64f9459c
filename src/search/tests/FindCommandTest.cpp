// RunFindCommand (dravok-find as a child process): defaults, criteria, output, exit codes.
#include "catalog/CatalogSchemaCheck.h"
#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/OemHasher.h"
#include "search/PropertyTolerances.h"
#include "search/SearchRun.h"
#include "search/tests/SearchFixture.h"

#include "core/BuildNumber.h"
#include "lookup/LookupVersion.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using lookup::kKindArmBush;
using lookup::kKindCvJoint;
using lookup::SearchCriteria;
using lookup::TOemHasher;
using lookup::TPropertyKind;

using namespace Fx;

namespace {

// Runs the dravok-find executable as a child process and compares its exit code, standard output
// and standard error with what the test expects. The suite builds one fixture catalogue in a
// temporary folder and keeps a database handle open on it. Find starts the command, while
// ExpectedTsv puts hand-written criteria through the search library on the same catalogue. Equal
// texts therefore show that the options became the right criteria, not that the search itself is
// right; literal rows and row counts pin down some of the results. Tests that need another
// catalogue make their own copy or folder.
struct TRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// dravok-find as a child process, with a fixed language so the defaults do not follow the shell.
TRun Find(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(DRAVOK_FIND_EXE), arguments);
    // A process that does not start or takes over 30 seconds fails the test here, but the function
    // goes on: ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(process.waitForFinished(30000));
    TRun run;
    // The exit code of a QProcess means something only after a normal exit, so a crash is reported
    // as -1, which matches none of the codes the tests expect.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The folder and the handle are static, so the catalogue is built once for the suite and shared by
// its tests. They must leave the database as it is; a change of schema belongs on a copy.
class FindCommand : public ::testing::Test
{
public:
    // The order matters: the catalogue has to be on disk before it can be opened, and the handle
    // gets its settings before OpenDatabaseFile uses it.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        BuildSearchFixture(dir->path());
        db = new TDatabase;
        ConfigureCatalogDB(*db);
        ASSERT_EQ(OpenDatabaseFile(dir->path(), kCatalogFileName, db), kDbOpened);
    }
    // The database handle goes first, because the destructor of QTemporaryDir removes the folder
    // that holds its file.
    static void TearDownTestSuite()
    {
        delete db;
        delete dir;
    }

    // The rows the library gives for `c`, as dravok-find writes them in TSV.
    static QString ExpectedTsv(const SearchCriteria &c,
                               const QString &prefix = QStringLiteral("Eng"))
    {
        TOemHasher hasher;
        QStringList words;
        TQuery query(db);
        // The search asks a callable for its criteria, here one that hands back the same `c` each
        // time. The prefix picks the name column: "Eng" for the English names, empty for the
        // Russian ones.
        BuildAndRunSearch(
            query, [&] { return c; }, prefix, hasher, words);
        // The header is spelled out rather than read from the query, so a renamed or moved column
        // shows up as a difference.
        QString tsv = QStringLiteral("Part_ID\tCode\tVendor\tName\tOEMList\tSubGroup\n");
        for (int row = 0; row < query.recordCount(); ++row) {
            QStringList fields;
            for (int col = 0; col < query.fieldCount(); ++col) {
                QString field = query.text(row, col);
                // Backslashes are doubled before the tab and the line break are replaced. The
                // other way round, the backslash of a freshly written \t would be doubled too, and
                // a tab would come out as \\t.
                field.replace(u'\\', QStringLiteral("\\\\")).replace(u'\t', QStringLiteral("\\t"));
                fields.append(field.replace(u'\n', QStringLiteral("\\n")));
            }
            tsv += fields.join(u'\t') + u'\n';
        }
        return tsv;
    }

    // Puts the fixture's folder in front of the given arguments; the command finds the database
    // file inside it by itself.
    static QStringList Catalog(const QStringList &more)
    {
        return QStringList {QStringLiteral("--catalog"), dir->path()} + more;
    }

    // Created in SetUpTestSuite and owned by the fixture until TearDownTestSuite. Both start as
    // null, so deleting them is harmless even if the set-up stopped before creating them.
    static QTemporaryDir *dir;
    static TDatabase *db;
};

QTemporaryDir *FindCommand::dir = nullptr;
TDatabase *FindCommand::db = nullptr;

} // namespace

// The command gets little more than a vendor and a group, and the criteria spell out what it has
// to derive from them: the mode, the kinds and the sort order.
TEST_F(FindCommand, DefaultsFollowTheGroupPanel)
{
    // Alpha's CV joint group: car tables, kind 1 (only parts with joint options), by code.
    SearchCriteria c;
    c.VendorID = Alpha;
    c.GroupID = GroupJoints;
    c.TrueModelMode = true;
    c.PropertyKinds.set(kKindCvJoint);
    c.SortOrder = 1;
    const TRun run = Find(Catalog({"--vendor", "1", "--group", "10"}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, ExpectedTsv(c));
    EXPECT_EQ(run.out.count(u'\n'), 5) << "header and four rows";
    EXPECT_TRUE(run.err.isEmpty());

    // A category without a kind drops the joint options; the database file works as PATH too.
    c.SubGroupID = CatMisc;
    // The same object is changed, not rebuilt, so the car tables and the sort order of the first
    // run still hold here.
    c.PropertyKinds.reset();
    const TRun misc = Find({"--catalog", dir->path() + "/database.sqb", "--vendor", "1", "--group",
                            "10", "--category", "102"});
    EXPECT_EQ(misc.out, ExpectedTsv(c));

    // All groups of a vendor: text links, with the kinds of every group.
    SearchCriteria all;
    // A fresh object leaves the group and TrueModelMode at their defaults, unlike `c` above.
    all.VendorID = Alpha;
    all.SortOrder = 1;
    for (int k : {1, 2, 3, 4})
        all.PropertyKinds.set(size_t(k));
    EXPECT_EQ(Find(Catalog({"--vendor", "1"})).out, ExpectedTsv(all));
    // An empty --kinds counts as a given value: it switches off the four kinds that the command
    // would otherwise take by default.
    all.PropertyKinds.reset();
    EXPECT_EQ(Find(Catalog({"--vendor", "1", "--kinds", ""})).out, ExpectedTsv(all));
}

// Two searches with many options at once, one over text links and one over the car tables, so that
// an option lost on its way or put into the wrong field can show in the rows.
TEST_F(FindCommand, CriteriaReachTheSearch)
{
    SearchCriteria c;
    c.VendorID = Alpha;
    c.GroupID = GroupBushes;
    c.PropertyKinds.set(kKindArmBush);
    c.SortOrder = 0;
    c.TextLink = kLinkLada.toStdString();
    c.ArmBush.Type = 245;
    // In "245:,22.5" the type stands before the colon and the dimensions follow by position. The
    // empty first place stays 0, so 22.5 lands in the second one.
    c.ArmBush.Value = {0, 22.5, 0, 0, 0};
    // The command line carries no tolerances, so the expected criteria take them from the
    // catalogue, after the type and the dimensions are set.
    LoadTolerancesQt(*db, TPropertyKind::ArmBush, c.ArmBush);
    c.CodeText = "tl";
    const TRun run
        = Find(Catalog({"--vendor", "1", "--group", "11", "--sort", "0", "--text-link", kLinkLada,
                        "--armbush", "245:,22.5", "--code", "tl", "--lang", "ru"}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, ExpectedTsv(c, QString()));
    // Two outputs with nothing but a header would be equal as well. The Russian name and the count
    // of two line ends prove that one row was really found, and in the right language.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Сайлентблок ёлка")));
    EXPECT_EQ(run.out.count(u'\n'), 2);

    SearchCriteria car;
    car.VendorID = Alpha;
    car.GroupID = GroupJoints;
    car.TrueModelMode = true;
    car.SortOrder = 2;
    car.MarkID = Lada;
    car.PeriodBegin = 1999;
    car.PeriodEnd = 2005;
    // With a vendor given, a text without any OEM character is still passed on to the search. Only
    // the look-up over all vendors refuses it as a bad argument.
    car.OemText = "-";
    EXPECT_EQ(Find(Catalog({"--vendor=1", "--group=10", "--kinds=", "--mark", "20", "--period",
                            "1999-2005", "--sort", "2", "--oem", "-"}))
                  .out,
              ExpectedTsv(car));
}

TEST_F(FindCommand, WritesTsvEscapesAndJson)
{
    const QStringList wide = Catalog({"--vendor", "1", "--group", "11", "--armbush", "246"});
    const TRun tsv = Find(wide);
    EXPECT_EQ(tsv.out,
              QStringLiteral("Part_ID\tCode\tVendor\tName\tOEMList\tSubGroup\n"
                             "11\tTL-4\tAlpha\tBush wide\tA 1\\tB\\\\2\\nC \"3\"\t101\n"));

    const TRun json = Find(wide + QStringList {"--format", "json"});
    EXPECT_EQ(json.exitCode, 0);
    QJsonParseError error;
    const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows[0].toObject();
    // Compared as a JSON value and not as text, so a number written in quotes would fail.
    EXPECT_EQ(row.value("Part_ID"), QJsonValue(BushWide));
    // Parsing undoes the escapes, so the text must equal the fixture's raw string again.
    EXPECT_EQ(row.value("OEMList").toString(), kAwkwardOemList);
    EXPECT_EQ(row.value("SubGroup"), QJsonValue(CatBushes));
    // QJsonObject sorts its keys, which hides the order they were written in; only the raw text
    // can show it.
    EXPECT_TRUE(json.out.indexOf("\"Part_ID\"") < json.out.indexOf("\"SubGroup\""))
        << "keys in column order";

    // NULL: empty in TSV, null in JSON; no rows: the header alone, an empty array.
    const QStringList high = Catalog({"--vendor", "1", "--group", "11", "--code", "TL-3"});
    // The tab before the line end must stay although nothing follows it, or the row would have one
    // column fewer than the header.
    EXPECT_TRUE(Find(high).out.endsWith(QStringLiteral("\tBush high\tOEM of TL-3\t\n")));
    const QJsonObject nullRow
        = QJsonDocument::fromJson(Find(high + QStringList {"--format", "json"}).out.toUtf8())
              .array()[0]
              .toObject();
    // A missing key would give an undefined value, for which isNull is false. The check therefore
    // proves that the key is written, with null as its value.
    EXPECT_TRUE(nullRow.value("SubGroup").isNull());
    const QStringList none = Catalog({"--vendor", "1", "--code", "no-such-code"});
    // Finding nothing is a success: the header is still written, so a reader gets the columns even
    // without rows.
    EXPECT_EQ(Find(none).out, QStringLiteral("Part_ID\tCode\tVendor\tName\tOEMList\tSubGroup\n"));
    const TRun empty = Find(none + QStringList {"--format", "json"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(QJsonDocument::fromJson(empty.out.toUtf8()).array(), QJsonArray());
}

// The same criteria are turned into a statement here and by the command, and the two texts are
// compared.
TEST_F(FindCommand, PrintsTheStatementWithItsValues)
{
    SearchCriteria c;
    c.VendorID = Alpha;
    c.SortOrder = 1;
    c.CodeText = "it's";
    TOemHasher hasher;
    const TSearchStatement s = BuildSearchStatementQt(c, QStringLiteral("Eng"), hasher);
    const TRun run
        = Find(Catalog({"--vendor", "1", "--kinds", "", "--code", "it's", "--print-sql"}));
    EXPECT_EQ(run.exitCode, 0);
    // The statement keeps its placeholders, and the values follow after a blank line. The typed
    // "it's" shows how a code is prepared: the apostrophe is dropped, the letters become upper
    // case, and % on both sides lets it match anywhere in a code.
    EXPECT_EQ(run.out, s.Text() + QStringLiteral("\n\n:Code1 = '%ITS%'\n"));
}

TEST_F(FindCommand, HashesAnOemWord)
{
    const TRun run = Find({"--oem-hash", "abc"});
    EXPECT_EQ(run.exitCode, 0);
    // A literal number, because a value computed by the library would follow along if the hash
    // itself changed.
    EXPECT_EQ(run.out, QStringLiteral("ABC\t-1029588107\n"));
    // The word is normalised before it is hashed: the letter o becomes the digit 0, c becomes
    // upper case, and the dash and the slash are dropped, which gives 0C12345.
    EXPECT_EQ(Find({"--oem-hash", "oc-123/45"}).out,
              QStringLiteral("0C12345\t") + HashOemTextQt(QStringLiteral("0C12345")) + u'\n');
    // Nothing is left of a lone dash after that, so there is no word to hash.
    EXPECT_EQ(Find({"--oem-hash", "-"}).exitCode, 2);
}

// The schema check gives the same verdict on every road: a sound catalogue (also with a view
// standing in for a table), and the table of a missing column named.
TEST_F(FindCommand, SchemaCheckNamesTheTableOfAMissingColumn)
{
    // `change` is SQL run on a copy of the catalogue, and an empty one leaves the copy as it is.
    // `problem` is the verdict expected afterwards, empty for a sound catalogue.
    const struct
    {
        const char *change;
        const char *problem;
    } cases[] = {
        {"", ""},
        {"ALTER TABLE OptionsBrakePad RENAME TO BrakePadRows; CREATE VIEW OptionsBrakePad AS "
         "SELECT * FROM BrakePadRows;",
         ""},
        {"ALTER TABLE [Part] RENAME COLUMN Scheme TO Drawing;", "Part: no such column: Scheme"},
        {"DROP TABLE BrakePadAccuracy;", "BrakePadAccuracy: no such table: BrakePadAccuracy"},
    };
    for (const auto &c : cases) {
        // A new copy for each case, since dropped tables and renamed columns would otherwise carry
        // over to the next case and to the other tests.
        QTemporaryDir copy;
        ASSERT_TRUE(QFile::copy(dir->path() + u'/' + kCatalogFileName,
                                copy.path() + u'/' + kCatalogFileName));
        // The writing handle lives only inside this block, so it is gone before the copy is opened
        // again for the check.
        if (*c.change) {
            TDatabase writer;
            ConfigureUserDB(writer);
            ASSERT_EQ(OpenDatabaseFile(copy.path(), kCatalogFileName, &writer), kDbOpened);
            writer.execSQL(QString::fromLatin1(c.change));
        }
        TDatabase catalogue;
        ConfigureCatalogDB(catalogue);
        ASSERT_EQ(OpenDatabaseFile(copy.path(), kCatalogFileName, &catalogue), kDbOpened);
        EXPECT_EQ(CatalogSchemaProblemQt(catalogue), QString::fromLatin1(c.problem)) << c.change;
    }
}

// The OEM hash's SHA-1 is linked in: the dynamic loader's list of files never shows libcrypto.
TEST_F(FindCommand, NeverLoadsLibcrypto)
{
    // Find cannot serve here, as the run needs one more variable: LD_DEBUG=files makes the dynamic
    // loader report the files it handles on standard error, which is why that stream is returned.
    const auto loadedFiles = [](const QStringList &arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DRAVOK_FIND_EXE), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << arguments.join(u' ').toStdString();
        return process.readAllStandardError();
    };
    // The last two runs need the OEM hash, the first two search without an OEM number; in none of
    // them may the library turn up.
    const QList<QStringList> runs = {
        Catalog({"--vendor", "1", "--code", "A", "--print-sql"}),
        Catalog({"--vendor", "1"}),
        {"--oem-hash", "abc"},
        Catalog({"--vendor", "1", "--oem", "2108", "--print-sql"}),
    };
    for (const QStringList &arguments : runs) {
        const QByteArray files = loadedFiles(arguments);
        // Without this check an empty report would pass the next one and prove nothing. The
        // --oem-hash run is exempt because it opens no catalogue and so has no need of SQLite.
        EXPECT_TRUE(files.contains("file=libsqlite3.so") || arguments.first() == "--oem-hash")
            << "the loader's list is not read"; // SQLite is loaded at run time, so it shows
        EXPECT_FALSE(files.contains("file=libcrypto.so")) << arguments.join(u' ').toStdString();
    }
}

TEST_F(FindCommand, VersionNamesTheBuild)
{
    const TRun run = Find({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // The whole line is compared with the library's own version line; the check below then makes
    // sure that it begins with the program name and the version number.
    EXPECT_EQ(run.out, VersionLineQt(QStringLiteral("dravok-find")) + u'\n');
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("dravok-find ")
                                   + QString::fromStdString(lookup::ProgramVersion())));
    EXPECT_TRUE(Find({"--help"}).out.contains(QStringLiteral("--version")));
}

// A choice without effect is no error: the search runs, the exit code stays 0, and a note goes to
// standard error, away from the rows. Group 11 works with text links, so a car mark does nothing
// there, and its kinds do not include kind 4, which --piston belongs to.
TEST_F(FindCommand, NotesChoicesTheModeIgnores)
{
    const TRun run
        = Find(Catalog({"--vendor", "1", "--group", "11", "--mark", "20", "--piston", "82"}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--mark has no effect")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("--piston has no effect: kind 4 is not active")));
}

TEST_F(FindCommand, BadArgumentsAndCataloguesExitWithTwo)
{
    // An existing file that is no database at all, as opposed to a missing path, an empty folder
    // and the foreign database below.
    QFile text(dir->path() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a catalogue\n");
    text.close();
    QTemporaryDir other;
    QTemporaryDir emptyFolder;
    {
        // A real database without the tables of a catalogue: it opens, and it is the schema check
        // that turns it down, at the table Vendor. The handle is gone at the end of the block,
        // before the command reads the file.
        TDatabase empty;
        ConfigureUserDB(empty);
        empty.database = other.path() + QStringLiteral("/database.sqb");
        empty.open();
        empty.execSQL(QStringLiteral("CREATE TABLE Unrelated (x INTEGER);"));
    }
    // `message` is a fragment to be found in standard error, so the wording around it may change.
    // Limits are tried just past their edge: 1001 characters where 1000 are allowed, and a
    // dimension of 10000 where 9999 is the largest.
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{}, "--catalog PATH is required"},
        {{"--catalog", dir->path() + "/missing"}, "there is no catalogue"},
        {{"--catalog", emptyFolder.path()}, "database.sqb\" does not exist"},
        {{"--catalog", text.fileName()}, "no catalogue database"},
        {{"--catalog", other.path()}, "is no catalogue database: Vendor: no such table"},
        {Catalog({"--vendor", "x"}), "--vendor expects a whole number"},
        {Catalog({"--vendor", "9"}), "no vendor 9"},
        {Catalog({"--vendor", "2", "--group", "11"}), "vendor 2 offers no group 11"},
        {Catalog({"--category", "555"}), "no category 555"},
        {Catalog({"--compat", "both"}), "--compat is car or text"},
        {Catalog({"--format", "xml"}), "--format is tsv or json"},
        {Catalog({"--lang", "de"}), "--lang is en or ru"},
        {Catalog({"--period", "1999-x"}), "--period expects BEGIN-END"},
        {Catalog({"--period", "2015-2010"}), "--period ends in 2010, before it begins in 2015"},
        {Catalog({"--kinds", "1,300"}), "300 is no kind"},
        {Catalog({"--cvjoint", "9"}), "9 is no type of the list"},
        {Catalog({"--cvjoint", "1:22.5"}), "whole number"},
        {Catalog({"--cvjoint", "3:22,1"}), "no dimension B"},
        {Catalog({"--bearing", "223:1,2,3,4"}), "only type 222 has a dimension D"},
        {Catalog({"--armbush", "247:1"}), "--armbush"}, // its tolerance row holds "0,2"
        {Catalog({"--piston", "1,2,3,4,5,6"}), "at most 5 dimensions"},
        {Catalog({"--brakepad", "1,-2"}), "cannot be negative"},
        {Catalog({"--brakepad", "1;2"}), "is no number"},
        // Dimensions beyond any part used to wrap the whole-number bounds round.
        {Catalog({"--cvjoint", "0:1e300"}), "--cvjoint: \"1e300\" is larger than any part"},
        {Catalog({"--cvjoint", "0:1,,1e300"}), "is larger than any part (at most 9999)"},
        {Catalog({"--armbush", "245:1e300"}), "--armbush: \"1e300\" is larger than any part"},
        {Catalog({"--bearing", "222:1e300"}), "--bearing: \"1e300\" is larger than any part"},
        {Catalog({"--piston", "1,2,3,4,10000"}), "is larger than any part"},
        {Catalog({"--code", QString(1001, u'A')}),
         "Code: the search takes at most 1000 characters"},
        {Catalog({"--oem", QString(1001, u'1')}), "OEM: the search takes at most 1000 characters"},
        {Catalog({"--no-such-option"}), "Unknown option"},
        {Catalog({"stray"}), "unexpected argument"},
    };
    for (const auto &c : cases) {
        const TRun run = Find(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message)))
            << c.message << " in: " << run.err.toStdString();
        // A refusal writes nothing to standard output, not even the header, so a script cannot
        // take it for a search without rows.
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Help is given without a catalogue and counts as success.
    EXPECT_EQ(Find({"--help"}).exitCode, 0);
}

TEST_F(FindCommand, ReadsOptionsAsItsCommandLinesAlwaysHave)
{
    // One dash as good as two, "=" or the next argument as the value, the last value counts.
    EXPECT_EQ(Find(Catalog({"-vendor", "9", "-group=11", "--vendor", "1", "--print-sql"})).out,
              Find(Catalog({"--vendor", "1", "--group", "11", "--print-sql"})).out);
    // The short form -h gives the help as well.
    EXPECT_TRUE(Find({"-h"}).out.contains(QStringLiteral("Usage: dravok-find")));
    // A missing value is reported ahead of an unknown option, even one that stands before it.
    // Unknown options are gathered in one message without their dashes, and after a bare "--" even
    // "--vendor" is a plain argument.
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{"--vendor"}, "dravok-find: Missing value after '--vendor'.\n"},
        {{"--x", "--vendor"}, "dravok-find: Missing value after '--vendor'.\n"},
        {{"--print-sql=yes"}, "dravok-find: Unexpected value after '--print-sql'.\n"},
        {{"--x", "-y"}, "dravok-find: Unknown options: x, y.\n"},
        {Catalog({"--", "--vendor"}), "dravok-find: unexpected argument \"--vendor\"\n"},
    };
    for (const auto &c : cases) {
        const TRun run = Find(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        // Compared as a whole, unlike the fragments of the test above: one message, then the hint,
        // and nothing else.
        EXPECT_EQ(run.err,
                  QLatin1String(c.message) + QStringLiteral("Try \"dravok-find --help\".\n"));
    }
}
