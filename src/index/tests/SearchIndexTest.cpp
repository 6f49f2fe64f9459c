// The search index: built, killed, damaged, without a cache folder; the look-up's OEM forms,
// words and ranking; the filter candidates against the search statement; dravok-find --anywhere.
#include "index/SearchIndex.h"
#include "index/IndexBuilder.h"
#include "index/IndexLocation.h"
#include "index/IndexedSearch.h"

#include "lookup/LookupCatalog.h"
#include "lookup/LookupError.h"
#include "lookup/LookupStatement.h"
#include "lookup/LookupText.h"
#include "lookup/OemHash.h"

#include "mkcatalog/CatalogBuilder.h"
#include "mkcatalog/DemoCatalog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace partindex;

namespace {

// Gives the UTF-8 bytes of the text, whatever the locale, so Cyrillic paths and messages survive
// the step from Qt strings to the std::string interfaces of the index.
std::string Std(const QString &text)
{
    return text.toStdString();
}

// The hand-made catalogue of the look-up cases: every part shows one rule.
enum : int {
    // Vendor, group and part IDs share one unscoped enum so that they pass as plain integers.
    // Their values overlap between the kinds (Alpha and ExactCode are both 1), so the argument
    // position decides what a value means. The command test spells these numbers out in its
    // expected output, for example "4", "1", "11" for OemPart, Alpha, Boots, and must follow a
    // change here.
    Alpha = 1, // vendor "Alpha"
    Beta = 2, // vendor "Beta"
    Joints = 10, // car tables, kind 1 (joint options needed)
    Boots = 11, // text links
    Filters = 12, // text links
    ExactCode = 1, // code KX-200 (Beta)
    PrefixCode = 2, // code KX-2001
    NamedPart = 3, // name holds "KX-200"
    OemPart = 4, // OEM number "KX 200" written that way
    VolvoPart = 5, // OEM "8200 349 375", "1K0 407 271 AK"
    NoOemList = 6, // no OEMRelated row: never listed
    NoJoint = 7, // in the joint group without joint options: not listed there, listed in Boots
    CyrillicPart = 8, // Russian and English name with "ё"
    MixedCase = 9, // LookupName in lower case: LIKE ignores the case of ASCII letters only
};

// Writes a catalogue small enough that each look-up's full result can be written down by hand. A
// part added here can appear in several expected lists and totals at once, such as the five rows
// for "KX-200", so those have to be gone through after any change.
void BuildLookupCatalogue(const QString &file)
{
    TCatalogBuilder b(file);
    // Beta goes in before Alpha, so results that put Alpha first owe it to sorting and not to the
    // order of insertion.
    b.addVendor(QStringLiteral("Beta"), Beta);
    b.addVendor(QStringLiteral("Alpha"), Alpha);
    b.addGroup(QStringLiteral("CV joints"), 1, Joints);
    b.addGroup(QStringLiteral("CV boots"), std::nullopt, Boots);
    b.addGroup(QStringLiteral("Filters"), std::nullopt, Filters);
    // Both vendors are tied to all three groups, so no part drops out for want of a vendor and
    // group pair; what keeps a part from being listed is then its own rows.
    for (const int vendor : {Alpha, Beta}) {
        b.addVG(vendor, Joints, 1);
        b.addVG(vendor, Boots, 0);
        b.addVG(vendor, Filters, 0);
    }
    // Adds a part together with the rows that get it listed. `oemList` has two kinds of nothing:
    // "" still adds an OEMRelated row with an empty list, while nullptr adds no row at all, and a
    // part without that row is never listed.
    const auto part = [&](int id, int vendor, const char *code, const char *name,
                          const char *engName, const char *oemList, int group) {
        TPartRow row;
        row.id = id;
        row.vendor = vendor;
        row.code = QString::fromUtf8(code);
        row.name = QString::fromUtf8(name);
        row.engName = QString::fromUtf8(engName);
        b.addPart(row);
        if (oemList)
            b.addOEMRelated(id, QString::fromUtf8(oemList));
        // The joint group finds its parts through the car tables and the other groups through text
        // links, so the kind of compatibility row follows the group.
        if (group == Joints)
            b.addPartCompat({id, Joints});
        else
            b.addTextCompat({id, vendor, group, std::nullopt, QStringLiteral("LADA")});
    };
    part(ExactCode, Beta, "KX-200", "Фильтр масляный", "Oil filter", "", Filters);
    part(PrefixCode, Alpha, "KX-2001", "Фильтр воздушный", "Air filter", "", Filters);
    part(NamedPart, Alpha, "AL-77", "Пыльник KX-200 комплект", "Boot kit KX-200", "", Boots);
    part(OemPart, Alpha, "AL-78", "Пыльник", "Boot", "11 22, KX 200", Boots);
    part(VolvoPart, Beta, "BT-5", "Шрус наружный", "Outer CV joint", "8200 349 375, 1K0 407 271 AK",
         Joints);
    // These joint options are what make VolvoPart appear under Joints; NoJoint is set up the same
    // way but without them.
    b.addOptionsJoint(VolvoPart, 1, 22, 52.5, 24);
    // The code begins with "KX-200" like PrefixCode's, yet nullptr leaves out the OEMRelated row,
    // so this part must be missing from the prefix matches.
    part(NoOemList, Alpha, "KX-2002", "Фильтр", "Filter", nullptr, Filters);
    part(NoJoint, Beta, "KX-2003", "Шрус внутренний", "Inner CV joint", "", Joints);
    // A second link, to Boots, gives NoJoint one group that does list it. Without this the part
    // would vanish from the look-up altogether, instead of showing that a jump goes to the other
    // group.
    b.addTextCompat({NoJoint, Beta, Boots, std::nullopt, QStringLiteral("LADA")});
    // Filled in by hand because the `part` helper has no way to set LookupName. The small Cyrillic
    // letters stored here are the point of the case: a name filter of "шрус" must not find them.
    TPartRow mixed;
    mixed.id = MixedCase;
    mixed.vendor = Alpha;
    mixed.code = QStringLiteral("al-91");
    mixed.name = QStringLiteral("Шрус");
    mixed.lookupName = QStringLiteral("mixed Case шрус");
    b.addPart(mixed);
    b.addOEMRelated(MixedCase, QString());
    b.addTextCompat({MixedCase, Alpha, Boots, std::nullopt, QStringLiteral("LADA")});
    part(CyrillicPart, Alpha, "AL-90", "Ёмкость тормозной жидкости", "Brake fluid reservoir", "",
         Filters);
    b.finish();
}

// One generated catalogue and one hand-made one for the whole suite, each with its index.
struct TSuiteFiles
{
    QTemporaryDir dir;
    std::string demo; // generated, 3000 parts
    std::string demoIndex;
    std::string cases; // hand-made
    std::string casesIndex;
    std::string ties; // generated, 3000 parts, then many codes and names made equal
    std::string tiesIndex;
};

// Runs `statements` on the catalogue `file`, opened for writing.
void Change(const std::string &file, std::initializer_list<const char *> statements)
{
    const auto library = lookup::TSqliteLibrary::Load(std::string());
    ASSERT_TRUE(library);
    sqlite3 *db = nullptr;
    ASSERT_EQ(library->open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (const char *sql : statements)
        lookup::TStatementHandle(*library, db, sql).Step();
    library->close_v2(db);
}

// Many parts of a vendor share a code, in an order of codes unlike that of their Part_IDs, and
// many share a name: the rows of equal sort keys come out in the order the plan visits them.
void MakeEqualCodesAndNames(const std::string &file)
{
    Change(file,
           {"UPDATE [Part] SET Code = 'Q' || ((Part_ID * 7919) % 41) WHERE Part_ID % 3 <> 0",
            "UPDATE [Part] SET Name = substr(Name, 1, 6) WHERE Part_ID % 4 <> 0",
            "UPDATE [Part] SET Name = 'Шрус' WHERE Part_ID % 7 = 0", "ANALYZE"});
}

TSuiteFiles &Files()
{
    static TSuiteFiles *files = [] {
        auto *f = new TSuiteFiles;
        const QString demoFolder = f->dir.filePath(QStringLiteral("demo"));
        QDir().mkpath(demoFolder);
        TDemoOptions options;
        options.parts = 3000;
        options.seed = 7;
        options.pictureParts = 0;
        options.modelPictures = false;
        generateCatalog(demoFolder, options);
        f->demo = Std(demoFolder + QStringLiteral("/database.sqb"));
        f->demoIndex = Std(f->dir.filePath(QStringLiteral("demo.index")));
        f->cases = Std(f->dir.filePath(QStringLiteral("cases.sqb")));
        BuildLookupCatalogue(QString::fromStdString(f->cases));
        f->casesIndex = Std(f->dir.filePath(QStringLiteral("cases.index")));
        const QString tiesFolder = f->dir.filePath(QStringLiteral("ties"));
        QDir().mkpath(tiesFolder);
        options.seed = 11;
        generateCatalog(tiesFolder, options);
        f->ties = Std(tiesFolder + QStringLiteral("/database.sqb"));
        MakeEqualCodesAndNames(f->ties);
        f->tiesIndex = Std(f->dir.filePath(QStringLiteral("ties.index")));
        for (const auto &[catalog, index] :
             {std::pair {f->demo, f->demoIndex}, std::pair {f->cases, f->casesIndex},
              std::pair {f->ties, f->tiesIndex}}) {
            TIndexBuildRequest request;
            request.CatalogFile = catalog;
            request.IndexFile = index;
            const TIndexBuildOutcome built = BuildSearchIndex(request);
            if (built.Status.State != TIndexState::Ready)
                ADD_FAILURE() << built.Status.Message;
        }
        return f;
    }();
    return *files;
}

// Opens with the system's SQLite. A refusal is recorded here with its reason but does not end the
// test, and the result is then null, so callers assert on it before they use it.
std::unique_ptr<TSearchIndex> OpenIndex(const std::string &index, const std::string &catalog)
{
    TIndexStatus status;
    std::unique_ptr<TSearchIndex> opened = TSearchIndex::Open(nullptr, index, catalog, status);
    EXPECT_EQ(status.State, TIndexState::Ready) << status.Message;
    return opened;
}

bool Exists(const std::string &path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// The files of a folder whose name begins with `prefix`.
QStringList FilesLike(const QString &folder, const QString &prefix)
{
    // A prefix of "index.db." with its final dot matches companions such as "index.db.tmp-..." but
    // not the finished "index.db", which is how the tests look for leftovers.
    return QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files);
}

std::string CopyFile(const std::string &from, const std::string &to)
{
    // QFile::copy does not overwrite, so an existing target has to go first. The copy is a new
    // file with an inode of its own, which matters where a catalogue is copied.
    QFile::remove(QString::fromStdString(to));
    EXPECT_TRUE(QFile::copy(QString::fromStdString(from), QString::fromStdString(to)));
    return to;
}

} // namespace

// Building

TEST(SearchIndexBuild, ReportsProgressAndHoldsEveryPart)
{
    QTemporaryDir dir;
    TIndexBuildRequest request;
    request.CatalogFile = Files().demo;
    // The folders "cache/Dravok" do not exist yet, so a Ready status also shows that preparing
    // creates the path.
    request.IndexFile = Std(dir.filePath(QStringLiteral("cache/Dravok/index.db")));
    std::vector<std::pair<int64_t, int64_t>> reports;
    request.Progress = [&](int64_t done, int64_t total) { reports.emplace_back(done, total); };
    const TIndexStatus status = PrepareSearchIndex(request, true);
    ASSERT_EQ(status.State, TIndexState::Ready) << status.Message;
    // Fatal, because front() and back() below may not be called on an empty vector.
    ASSERT_GE(reports.size(), 2u);
    // Two steps per part: read, then written in list order.
    EXPECT_EQ(reports.front(), std::make_pair(int64_t(0), int64_t(6000)));
    EXPECT_EQ(reports.back(), std::make_pair(int64_t(6000), int64_t(6000)));
    // Progress may repeat a value but must never run backwards, not even where reading ends and
    // writing begins.
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].first, reports[i].first);
    const auto index = OpenIndex(request.IndexFile, request.CatalogFile);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->PartCount(), 3000);
    // Prepared again: used as it is, not rebuilt.
    reports.clear();
    EXPECT_EQ(PrepareSearchIndex(request, true).State, TIndexState::Ready);
    // The request still carries the same Progress callback, so no report at all means that no
    // build was started.
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(FilesLike(dir.filePath(QStringLiteral("cache/Dravok")), QStringLiteral("index.db."))
                    .isEmpty());
}

TEST(SearchIndexBuild, CacheFolderThatCannotBeWrittenMeansNoIndex)
{
    QTemporaryDir dir;
    // An ordinary file stands where a folder is needed. Creating a folder beneath it fails for any
    // user, while a folder without write permission would not stop root.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TIndexBuildRequest request;
    request.CatalogFile = Files().cases;
    request.IndexFile = Std(blocker + QStringLiteral("/Dravok/index.db"));
    const TIndexStatus status = PrepareSearchIndex(request, true);
    EXPECT_EQ(status.State, TIndexState::NoCacheFolder);
    // The system's own error text has to reach the message, since the state alone does not tell
    // which obstacle was met.
    EXPECT_NE(status.Message.find("Not a directory"), std::string::npos) << status.Message;
    // Built directly, the same folder fails cleanly too.
    EXPECT_EQ(BuildSearchIndex(request).Status.State, TIndexState::Failed);
}

TEST(SearchIndexBuild, CancelledBuildLeavesTheOldIndex)
{
    // Run once without and once with an earlier index, because a cancelled build must neither
    // leave a new file behind nor take the old one away.
    for (const bool withOld : {false, true}) {
        QTemporaryDir dir;
        TIndexBuildRequest request;
        request.CatalogFile = Files().demo;
        request.IndexFile = Std(dir.filePath(QStringLiteral("index.db")));
        if (withOld)
            CopyFile(Files().demoIndex, request.IndexFile);
        std::atomic<bool> cancel {false};
        request.Cancel = &cancel;
        // Asks for cancellation from inside the first progress report. Timing plays no part this
        // way: the build has certainly begun and has certainly not ended.
        request.Progress = [&](int64_t, int64_t) { cancel = true; };
        EXPECT_EQ(BuildSearchIndex(request).Status.State, TIndexState::Cancelled);
        EXPECT_EQ(Exists(request.IndexFile), withOld);
        if (withOld) {
            // Existence alone would not show that the old file is intact, so it is opened as well,
            // which checks it against the catalogue.
            EXPECT_TRUE(OpenIndex(request.IndexFile, request.CatalogFile));
        }
        // Unlike a killed build, a cancelled one still gets to tidy up, so its temporary file must
        // be gone at once.
        EXPECT_EQ(FilesLike(dir.path(), QStringLiteral("index.db.")), QStringList());
    }
}

// A build killed in its middle (SIGKILL: nothing of ours runs) leaves the old index or none; the
// next build clears the dead build's temporary file away.
TEST(SearchIndexBuild, KilledBuildLeavesTheOldIndexOrNone)
{
    for (const bool withOld : {false, true}) {
        QTemporaryDir dir;
        TIndexBuildRequest request;
        // The first call of Files() happens here, before the fork, so the child inherits finished
        // catalogues and does not generate its own.
        request.CatalogFile = Files().demo;
        request.IndexFile = Std(dir.filePath(QStringLiteral("index.db")));
        if (withOld)
            CopyFile(Files().demoIndex, request.IndexFile);
        // The child signals through this pipe that its build is under way, so the kill needs no
        // guessed delay.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // From here the child runs alone on its copy of the memory. It leaves by _exit if the
        // build ends, so it neither continues the test run nor removes the temporary folder the
        // parent still needs.
        if (child == 0) {
            // Half-way through the parts: say so, then wait to be killed.
            request.Progress = [&](int64_t done, int64_t total) {
                // Skips the first report (0 of 6000) and the last (6000 of 6000). At any step
                // between, the temporary file is there and has not yet replaced the index.
                if (done > 0 && done < total) {
                    const char byte = 1;
                    (void)!::write(ready[1], &byte, 1);
                    // Never returning from the callback holds the build at this step until the
                    // signal comes; pause() returns after a handled signal, hence the loop.
                    for (;;)
                        ::pause();
                }
            };
            BuildSearchIndex(request);
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        // One byte means the child is waiting midway. If it ended without writing, read() returns
        // 0, but just because the parent has closed its own writing end; with that still open the
        // read would block for good.
        const bool midway = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        // Reaping the child makes sure it is really gone before the folder is looked at, since
        // kill() returns once the signal is sent.
        int status = 0;
        ::waitpid(child, &status, 0);
        // Checked after the kill and the wait, so that a failure here leaves no child behind.
        ASSERT_TRUE(midway) << "the build ended before it was killed";
        // Proves that the kill struck while a temporary file existed; otherwise the clean-up check
        // at the end would pass without showing anything.
        EXPECT_FALSE(FilesLike(dir.path(), QStringLiteral("index.db.tmp-")).isEmpty());

        TIndexStatus opened;
        TSearchIndex::Open(nullptr, request.IndexFile, request.CatalogFile, opened);
        // The half-written data must not show under the index's name: the old index still opens,
        // or there is none.
        EXPECT_EQ(opened.State, withOld ? TIndexState::Ready : TIndexState::Missing);
        request.Progress = nullptr;
        EXPECT_EQ(BuildSearchIndex(request).Status.State, TIndexState::Ready);
        EXPECT_EQ(FilesLike(dir.path(), QStringLiteral("index.db.")), QStringList());
    }
}

// Unusable indexes: each is reported for what it is, and prepared again it is rebuilt.
TEST(SearchIndexBuild, UnusableIndexIsRebuilt)
{
    // One way to make an index unusable. `spoil` gets both paths because the fault can lie in the
    // index or in a catalogue replaced beneath it, and `state` is what preparing without a build
    // and opening must both report.
    struct TCase
    {
        const char *name;
        std::function<void(const std::string &index, const std::string &catalog)> spoil;
        TIndexState state;
    };
    const std::vector<TCase> cases = {
        {"garbage",
         [](const std::string &index, const std::string &) {
             std::ofstream(index, std::ios::trunc) << "not an index at all";
         },
         TIndexState::Damaged},
        {"cut off",
         [](const std::string &index, const std::string &) {
             // The beginning of the file stays in place, so this case is recognised by what is
             // missing and not by a wrong header. A failed assertion leaves just this lambda, and
             // the state check after it then fails too.
             ASSERT_EQ(::truncate(index.c_str(), 8192), 0);
         },
         TIndexState::Damaged},
        {"empty",
         [](const std::string &index, const std::string &) {
             // Opening with trunc and closing again leaves zero bytes. SQLite accepts such a file
             // as an empty database, so opening without an error is not enough to call an index
             // usable.
             std::ofstream(index, std::ios::trunc);
         },
         TIndexState::Damaged},
        {"another version",
         [](const std::string &index, const std::string &) {
             // Changes the stored format through the sqlite3 command-line tool, so that tool must
             // be installed where the tests run; without it the index stays usable and the case
             // fails.
             QProcess::execute(
                 QStringLiteral("sqlite3"),
                 {QString::fromStdString(index),
                  QStringLiteral("UPDATE meta SET value = '0' WHERE key = 'format'")});
         },
         TIndexState::OtherVersion},
        {"another catalogue's",
         [](const std::string &index, const std::string &) { CopyFile(Files().casesIndex, index); },
         TIndexState::OtherCatalogue},
        {"catalogue replaced",
         [](const std::string &, const std::string &catalog) {
             // The same bytes written anew: another file (inode, time) all the same.
             const std::string copy = catalog + ".new";
             CopyFile(catalog, copy);
             // rename() swaps the new file in under the old path in one step. Copy and catalogue
             // lie in the same folder, and so on one file system, as rename() requires.
             ASSERT_EQ(::rename(copy.c_str(), catalog.c_str()), 0);
         },
         TIndexState::OtherCatalogue},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // Each case gets its own catalogue because one of them replaces it. The copy is also a
        // different file from the suite's catalogue, so the suite's index does not fit it although
        // the contents are equal.
        const std::string catalog = CopyFile(Files().cases, Std(dir.filePath("c.sqb")));
        TIndexBuildRequest request;
        request.CatalogFile = catalog;
        request.IndexFile = Std(dir.filePath(QStringLiteral("index.db")));
        ASSERT_EQ(PrepareSearchIndex(request, true).State, TIndexState::Ready);
        c.spoil(request.IndexFile, catalog);
        // With false the state is only reported and nothing is built, so the spoiled index is
        // still there for the Open below. The rebuild has to come after both checks.
        EXPECT_EQ(PrepareSearchIndex(request, false).State, c.state);
        TIndexStatus status;
        EXPECT_FALSE(TSearchIndex::Open(nullptr, request.IndexFile, catalog, status));
        EXPECT_EQ(status.State, c.state) << status.Message;
        EXPECT_EQ(PrepareSearchIndex(request, true).State, TIndexState::Ready);
        const auto index = OpenIndex(request.IndexFile, catalog);
        ASSERT_TRUE(index);
        // The rebuilt index must also answer properly: the same five rows that the look-up cases
        // expect for this text.
        EXPECT_EQ(index->FindAnywhere("KX-200", "Eng").Rows.size(), 5u);
    }
}

// The look-up

struct TAnywhereCase
{
    const char *typed;
    // Expected rows, in order: Part_ID, what matched, the text shown for it.
    std::vector<std::tuple<int, TMatchKind, const char *>> rows;
};

// GoogleTest finds this by the argument's type and uses it to name the case in its output; without
// it the raw bytes of the struct would be printed.
void PrintTo(const TAnywhereCase &c, std::ostream *os)
{
    *os << '"' << c.typed << '"';
}

class AnywhereLookup : public ::testing::TestWithParam<TAnywhereCase>
{
};

TEST_P(AnywhereLookup, FindsTheRowsInOrder)
{
    const auto index = OpenIndex(Files().casesIndex, Files().cases);
    ASSERT_TRUE(index);
    const TAnywhereCase &c = GetParam();
    // The names come back in English whatever language was typed, which is why a search for "шрус"
    // is expected to show "Outer CV joint".
    const TAnywhereResult result = index->FindAnywhere(c.typed, "Eng");
    std::vector<std::tuple<int, TMatchKind, std::string>> rows;
    for (const TAnywhereRow &row : result.Rows)
        rows.emplace_back(int(row.PartID), row.Matched, row.MatchedText);
    // The expected texts are turned into std::string first, because comparing tuples of const char
    // * would compare addresses and not characters.
    std::vector<std::tuple<int, TMatchKind, std::string>> expected;
    for (const auto &[id, kind, text] : c.rows)
        expected.emplace_back(id, kind, text);
    EXPECT_EQ(rows, expected);
    // Each case stays far below the default limit of 300 rows, so the total has to equal the
    // number of rows.
    EXPECT_EQ(result.Total, int64_t(expected.size()));
}

const auto Code = TMatchKind::Code;
const auto Oem = TMatchKind::Oem;
const auto Name = TMatchKind::Name;

// Within one tier the vendor decides and not the kind of match: for "KX-200", Alpha's OEM number
// comes before Beta's code because both are exact. Where the vendor is the same, the code decides:
// "шрус" finds two Beta parts, and "BT-5" sorts before "KX-2003". The text "%_" finds nothing, so
// these two characters do not act as LIKE wildcards.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnywhereLookup,
    ::testing::Values(
        // Exact code and OEM number first (by vendor: Alpha before Beta), then the codes that
        // begin with it, then the names; the part without an OEM list is never listed.
        TAnywhereCase {"KX-200",
                       {{OemPart, Oem, "KX 200"},
                        {ExactCode, Code, "KX-200"},
                        {PrefixCode, Code, "KX-2001"},
                        {NoJoint, Code, "KX-2003"},
                        {NamedPart, Name, "Boot kit KX-200"}}},
        // OEM numbers in any writing, shown as the catalogue writes them.
        TAnywhereCase {"8200 349 375", {{VolvoPart, Oem, "8200 349 375"}}},
        TAnywhereCase {"8200-349-375", {{VolvoPart, Oem, "8200 349 375"}}},
        TAnywhereCase {"8200.349.375", {{VolvoPart, Oem, "8200 349 375"}}},
        TAnywhereCase {"8200349375", {{VolvoPart, Oem, "8200 349 375"}}},
        TAnywhereCase {"1k0 407 271 ak", {{VolvoPart, Oem, "1K0 407 271 AK"}}},
        TAnywhereCase {"1KO4O7271AK", {{VolvoPart, Oem, "1K0 407 271 AK"}}}, // letter O
        TAnywhereCase {"1К0 407 271 АК", {{VolvoPart, Oem, "1K0 407 271 AK"}}}, // Cyrillic К, А
        TAnywhereCase {"1K0 407", {{VolvoPart, Oem, "1K0 407 271 AK"}}}, // begins with
        // Words in both languages, any case; every word must be found; ё is е.
        TAnywhereCase {"шрус",
                       {{VolvoPart, Name, "Outer CV joint"}, {NoJoint, Name, "Inner CV joint"}}},
        TAnywhereCase {"outer joint", {{VolvoPart, Name, "Outer CV joint"}}},
        TAnywhereCase {"ЕМКОСТЬ", {{CyrillicPart, Name, "Brake fluid reservoir"}}},
        TAnywhereCase {"ёмкость fluid", {{CyrillicPart, Name, "Brake fluid reservoir"}}},
        TAnywhereCase {"ёмкость air", {}},
        // A short word only narrows what a longer one found; alone it finds codes only.
        TAnywhereCase {"cv outer", {{VolvoPart, Name, "Outer CV joint"}}}, TAnywhereCase {"cv", {}},
        // The part in the joint group without joint options is listed by its other group.
        TAnywhereCase {"inner", {{NoJoint, Name, "Inner CV joint"}}}, TAnywhereCase {"   ", {}},
        TAnywhereCase {"%_", {}}));

TEST(AnywhereLookupRows, CarryVendorGroupNameAndLimit)
{
    const auto index = OpenIndex(Files().casesIndex, Files().cases);
    ASSERT_TRUE(index);
    // A limit of 2 cuts the five matches short, so rows and total can be told apart. The empty
    // language prefix asks for the catalogue's own names, hence the Russian name below.
    const TAnywhereResult limited = index->FindAnywhere("kx-200", "", 2);
    ASSERT_EQ(limited.Rows.size(), 2u);
    EXPECT_EQ(limited.Total, 5);
    const TAnywhereRow &row = limited.Rows[0];
    EXPECT_EQ(row.PartID, OemPart);
    EXPECT_EQ(row.VendorID, Alpha);
    EXPECT_EQ(row.Vendor, "Alpha");
    EXPECT_EQ(row.GroupID, Boots);
    EXPECT_EQ(row.Group, "CV boots");
    EXPECT_EQ(row.Code, "AL-78");
    EXPECT_EQ(row.Name, "Пыльник");
    EXPECT_EQ(row.Tier, TMatchTier::Exact);
    // The joint group needs joint options: the part without them jumps to its other group.
    const TAnywhereResult inner = index->FindAnywhere("KX-2003", "Eng");
    ASSERT_EQ(inner.Rows.size(), 1u);
    EXPECT_EQ(inner.Rows[0].GroupID, Boots);
    // Groups holds just the groups that list the part. NoJoint also belongs to Joints, but that ID
    // must not appear, as a jump there would not show the part.
    EXPECT_EQ(inner.Rows[0].Groups, std::to_string(Boots));
    const TAnywhereResult joint = index->FindAnywhere("BT-5", "Eng");
    ASSERT_EQ(joint.Rows.size(), 1u);
    // The counterpart to the case above: this part has joint options, so the joint group itself is
    // where the jump goes.
    EXPECT_EQ(joint.Rows[0].Group, "CV joints");
}

// The filter candidates against the search statement

namespace {

// Runs a statement and returns all cells as text, with the rows in the order SQLite delivers them.
// Comparing two results therefore checks their order as well as their contents.
std::vector<std::vector<std::string>> RunStatement(lookup::TCatalog &catalog,
                                                   const lookup::TStatement &statement)
{
    lookup::TStatementHandle query(catalog.api(), catalog.handle(), statement.Text());
    for (const lookup::TParam &param : statement.Params)
        query.BindText(param.Name, param.Value);
    std::vector<std::vector<std::string>> rows;
    while (query.Step()) {
        std::vector<std::string> row;
        row.reserve(size_t(query.ColumnCount()));
        for (int c = 0; c < query.ColumnCount(); ++c)
            row.push_back(query.Text(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Random words as a parts counter types them: pieces of the catalogue's own names and codes,
// digits, Latin and Cyrillic letters in either case, one and two characters, "-" and "#".
class TWordMaker
{
public:
    TWordMaker(lookup::TCatalog &catalog, unsigned seed)
        : m_random(seed)
    {
        // Taking one part in 37 spreads the pieces over the whole catalogue and keeps the pool
        // small. Pieces cut from real names and codes make hits likely, where purely random
        // letters would rarely match.
        lookup::TStatementHandle words(catalog.api(), catalog.handle(),
                                       "SELECT Code, LookupName, LookupDescription FROM [Part] "
                                       "WHERE Part_ID % 37 = 0");
        while (words.Step()) {
            for (int c = 0; c < 3; ++c) {
                std::vector<std::string> split;
                lookup::SplitSearchWords(words.Text(c), false, split);
                m_pieces.insert(m_pieces.end(), split.begin(), split.end());
            }
        }
    }

    std::string Word()
    {
        // Fixed words that cuts from the catalogue would seldom produce: signs, very short words,
        // and "xyzq", long enough for the index to answer.
        static const char *const kOwn[]
            = {"-", "#", "1", "12", "ab", "ш", "ШР", "#1", "-01", "A-1", "Ёмк", "xyzq", "ДР-", "0"};
        // Of ten equally likely kinds, 0 takes a fixed word, 1 adds "#" to a piece, 2 puts a piece
        // into small letters, and 3 to 9 use the piece as it was cut.
        const unsigned kind = Pick(10);
        if (kind == 0)
            return kOwn[Pick(std::size(kOwn))];
        // Cut as code points, because a Cyrillic letter takes two bytes in UTF-8 and a cut between
        // them would give broken text.
        const std::u32string piece = lookup::DecodeUtf8(m_pieces[Pick(m_pieces.size())]);
        // Picks a length from 1 to 7, or to the piece's own length if that is shorter, and then a
        // start at which the cut still fits. A piece of 10 characters with length 7 can start at 0
        // to 3.
        const size_t length = 1 + Pick(std::min<size_t>(piece.size(), 7));
        const size_t from = Pick(piece.size() - length + 1);
        std::string word = lookup::EncodeUtf8(std::u32string_view(piece).substr(from, length));
        if (kind == 1)
            word = lookup::ValidUtf8(word) + "#";
        if (kind == 2) {
            // Lower case as typed: the filter folds it.
            std::u32string chars = lookup::DecodeUtf8(word);
            for (char32_t &ch : chars) {
                // The range 0x410 to 0x42F is А to Я, whose small letters lie 32 further on, as
                // they do for Latin. Ё is 0x401, outside the range, and stays as it is; adding 32
                // to it would give С.
                if ((ch >= 'A' && ch <= 'Z') || (ch >= 0x410 && ch <= 0x42F))
                    ch += 32; // Latin and Cyrillic capitals to their small letters
            }
            word = lookup::EncodeUtf8(chars);
        }
        return word;
    }
    // One to three words, mostly one.
    std::string Text()
    {
        std::string text = Word();
        // Integer division turns a pick of 0 or 1 into no further word and a pick of 2 or 3 into
        // one more.
        for (unsigned n = Pick(4) / 2; n > 0; --n)
            text += ' ' + Word();
        return text;
    }
    // Gives a number from 0 to n - 1. `n` must be at least 1, since 0 - 1 wraps round to the
    // largest size_t.
    unsigned Pick(size_t n)
    {
        return unsigned(std::uniform_int_distribution<size_t>(0, n - 1)(m_random));
    }

private:
    // Seeded once by the constructor, so the words follow from the seed and the order of the
    // calls: an extra Pick anywhere changes all the words after it.
    std::mt19937 m_random;
    std::vector<std::string> m_pieces;
};

} // namespace

namespace {

struct TRoadCounts
{
    int answered = 0; // the index named the candidates
    int refused = 0; // it could not (short words)
    int withRows = 0; // answered, with rows
    int seek = 0;
    int filter = 0; // with candidates
    int tied = 0; // answered, with rows of equal sort keys
};

// Random code and name words over the kinds of search (vendor and group, all groups, all
// vendors, car tables and text links, each order and its joins): the candidates the index names
// are exactly the parts the LIKE tests pass, over every part and over the search's vendor; and
// the statement built with them gives the plain statement's rows in the plain statement's order.
TRoadCounts CheckAgainstPlainStatement(const std::string &catalogFile, const std::string &indexFile,
                                       unsigned seed, int rounds)
{
    TRoadCounts n;
    lookup::TOpenResult opened = lookup::TOpenResult::LibraryError;
    const std::string folder = catalogFile.substr(0, catalogFile.rfind('/'));
    const auto catalog = lookup::TCatalog::Open(folder, "database.sqb", std::string(), opened);
    EXPECT_TRUE(catalog);
    const auto index = OpenIndex(indexFile, catalogFile);
    EXPECT_TRUE(index);
    if (!catalog || !index)
        return n;
    std::map<int64_t, int64_t> vendorOf;
    {
        lookup::TStatementHandle parts(catalog->api(), catalog->handle(),
                                       "SELECT Part_ID, Vendor FROM [Part]");
        while (parts.Step())
            vendorOf[parts.Integer(0)] = parts.Integer(1);
    }
    TWordMaker maker(*catalog, seed);
    lookup::TOemHasher hasher;
    const lookup::THashText hash
        = [&](const std::string &word) { return lookup::HashOemText(hasher, word); };
    struct TSearch
    {
        int vendor, group;
        bool car;
        int sort;
    };
    const TSearch searches[]
        = {{1, 1, true, 1},  {1, 1, true, 0},  {2, 0, false, 0}, {3, 7, false, 1},
           {0, 0, false, 2}, {5, 6, false, 0}, {0, 1, true, 0},  {0, 0, false, 1},
           {1, 2, true, 2},  {1, 1, true, 6},  {2, 3, false, 2}};
    for (int round = 0; round < rounds; ++round) {
        lookup::SearchCriteria c;
        const TSearch &s = searches[size_t(round) % std::size(searches)];
        c.VendorID = s.vendor;
        c.GroupID = s.group;
        c.TrueModelMode = s.car;
        c.SortOrder = s.sort;
        const unsigned which = maker.Pick(3);
        if (which != 1)
            c.CodeText = maker.Text();
        if (which != 0)
            c.NameText = maker.Text();
        SCOPED_TRACE("search " + std::to_string(size_t(round) % std::size(searches)) + ", code \""
                     + c.CodeText + "\", name \"" + c.NameText + "\"");

        const std::optional<std::vector<int64_t>> parts
            = index->WordFilterParts(c.CodeText, c.NameText);
        std::vector<std::string> codeWords, nameWords;
        lookup::SplitSearchWords(c.CodeText, false, codeWords);
        lookup::SplitSearchWords(c.NameText, false, nameWords);
        bool shortWord = codeWords.empty() && nameWords.empty();
        for (const auto *words : {&codeWords, &nameWords}) {
            for (const std::string &w : *words)
                shortWord = shortWord || lookup::DecodeUtf8(w).size() < 3;
        }
        EXPECT_EQ(parts.has_value(), !shortWord);
        std::vector<std::string> words;
        const lookup::TStatement plain = lookup::BuildSearchStatement(c, "Eng", hash, words);
        TIndexRoad road = TIndexRoad::Seek;
        const lookup::TStatement indexed = BuildIndexedSearchStatement(
            index.get(), catalog->api(), catalog->handle(), c, "Eng", hash, words, &road);
        if (!parts) {
            ++n.refused;
            EXPECT_EQ(road, TIndexRoad::Plain);
            EXPECT_EQ(indexed.Text(), plain.Text());
            continue;
        }
        ++n.answered;
        // The oracle: the LIKE tests of the statement over every part.
        lookup::SearchCriteria every;
        every.CodeText = c.CodeText;
        every.NameText = c.NameText;
        lookup::TStatement like = lookup::BuildSearchStatement(every, "Eng", hash, words);
        std::string sql = "SELECT p.Part_ID FROM [Part] p ";
        for (size_t i = 0; i < like.Lines.size(); ++i) {
            if (like.Lines[i].rfind("WHERE", 0) == 0) {
                for (size_t k = i; k + 1 < like.Lines.size(); ++k)
                    sql += like.Lines[k] + '\n';
                break;
            }
        }
        like.Lines = {sql + "ORDER BY p.Part_ID"};
        std::vector<int64_t> expected;
        std::vector<int64_t> expectedOfVendor;
        for (const auto &row : RunStatement(*catalog, like)) {
            expected.push_back(std::stoll(row[0]));
            if (vendorOf[expected.back()] == s.vendor)
                expectedOfVendor.push_back(expected.back());
        }
        EXPECT_EQ(*parts, expected);
        if (s.vendor > 0) {
            EXPECT_EQ(index->WordFilterParts(c.CodeText, c.NameText, SIZE_MAX, s.vendor),
                      expectedOfVendor);
        }

        // On these catalogues SQLite's plans let every kind of search take the index.
        EXPECT_NE(road, TIndexRoad::Plain);
        n.seek += road == TIndexRoad::Seek ? 1 : 0;
        n.filter += road == TIndexRoad::Filter && !parts->empty() ? 1 : 0;
        const auto plainRows = RunStatement(*catalog, plain);
        EXPECT_EQ(RunStatement(*catalog, indexed), plainRows);
        if (plainRows.empty())
            continue;
        ++n.withRows;
        // Rows of equal sort keys (the name, or the code and the name), whose order is the
        // plan's: the same rows with their keys.
        if (s.sort > 1)
            continue;
        lookup::TStatement withKeys = plain;
        withKeys.Lines[0] = "SELECT DISTINCT p.Name, p.Code, p.Part_ID, ol.OEMList, pc.SubGroup ";
        std::set<std::string> keys;
        for (const auto &row : RunStatement(*catalog, withKeys)) {
            if (!keys.insert(s.sort == 1 ? row[1] + '\n' + row[0] : row[0]).second) {
                ++n.tied;
                break;
            }
        }
    }
    return n;
}

} // namespace

// The demo catalogue: the words reach every road (answered with rows, answered, refused) and
// both ways of using the candidates.
TEST(WordFilterParts, GiveTheStatementsRowsExactly)
{
    const TRoadCounts n = CheckAgainstPlainStatement(Files().demo, Files().demoIndex, 20, 1100);
    EXPECT_GT(n.withRows, 30);
    EXPECT_GT(n.answered, 150);
    EXPECT_GT(n.refused, 100);
    EXPECT_GT(n.seek, 40);
    EXPECT_GT(n.filter, 25);

    // Without an index, the plain statement.
    lookup::TOpenResult opened = lookup::TOpenResult::LibraryError;
    const std::string folder = Files().demo.substr(0, Files().demo.rfind('/'));
    const auto catalog = lookup::TCatalog::Open(folder, "database.sqb", std::string(), opened);
    ASSERT_TRUE(catalog);
    lookup::TOemHasher hasher;
    const lookup::THashText hash
        = [&](const std::string &word) { return lookup::HashOemText(hasher, word); };
    lookup::SearchCriteria c;
    c.VendorID = 1;
    c.NameText = "шрус";
    std::vector<std::string> words;
    TIndexRoad road = TIndexRoad::Seek;
    EXPECT_EQ(BuildIndexedSearchStatement(nullptr, catalog->api(), catalog->handle(), c, "", hash,
                                          words, &road)
                  .Text(),
              lookup::BuildSearchStatement(c, "", hash, words).Text());
    EXPECT_EQ(road, TIndexRoad::Plain);
}

// A catalogue of many equal codes within a vendor and many equal names, in an order of codes
// unlike that of the Part_IDs: the rows of equal sort keys keep the plain statement's order.
TEST(WordFilterParts, KeepTheOrderOfEqualSortKeys)
{
    const TRoadCounts n = CheckAgainstPlainStatement(Files().ties, Files().tiesIndex, 21, 1100);
    EXPECT_GT(n.withRows, 30);
    EXPECT_GT(n.seek, 40);
    EXPECT_GT(n.filter, 25);
    EXPECT_GT(n.tied, 25);
}

// Where the index on the vendor and the code orders the codes otherwise than the loop over the
// candidates' codes visits them, or codes may be NULL (that loop passes them by), the codes are
// not sought: the candidates replace the LIKE tests, and the rows stay the same.
TEST(WordFilterParts, SeekCodesOnlyWhereTheyAreVisitedInTheIndexOrder)
{
    // The part table again with a code that may be NULL.
    const char *const nullableCodes
        = "CREATE TABLE [Part] ([Part_ID] INTEGER PRIMARY KEY, [Code] TEXT, [Name] TEXT NOT NULL "
          "DEFAULT '', [EngName] TEXT NOT NULL DEFAULT '', [Description] TEXT, [EngDescription] "
          "TEXT, [LookupName] TEXT, [LookupDescription] TEXT, [Photo] TEXT, [Scheme] TEXT, "
          "[Vendor] INTEGER NOT NULL)";
    const struct
    {
        const char *name;
        std::initializer_list<const char *> change;
    } cases[] = {
        {"descending",
         {"DROP INDEX Part_Vendor", "CREATE INDEX Part_Vendor ON [Part] ([Vendor], [Code] DESC)",
          "ANALYZE"}},
        {"nullable",
         {"ALTER TABLE [Part] RENAME TO PartKept", nullableCodes,
          "INSERT INTO [Part] SELECT * FROM PartKept", "DROP TABLE PartKept",
          "CREATE INDEX Part_Vendor ON [Part] ([Vendor], [Code])",
          "UPDATE [Part] SET Code = NULL WHERE Part_ID % 5 = 0", "ANALYZE"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string catalog = Std(dir.filePath(QStringLiteral("database.sqb")));
        CopyFile(Files().ties, catalog);
        Change(catalog, c.change);
        TIndexBuildRequest request;
        request.CatalogFile = catalog;
        request.IndexFile = Std(dir.filePath(QStringLiteral("index.db")));
        ASSERT_EQ(BuildSearchIndex(request).Status.State, TIndexState::Ready);
        const TRoadCounts n = CheckAgainstPlainStatement(catalog, request.IndexFile, 22, 330);
        EXPECT_EQ(n.seek, 0);
        EXPECT_GT(n.filter, 10);
    }
}

// The look-up's name matches are the listed parts whose texts hold every word of three characters
// or more, the same parts the phrases of the words' trigrams find over every text, in the index's
// order after the code and OEM matches; for random words and for words in quotes.
TEST(AnywhereLookupNames, AreThePartsHoldingEveryWord)
{
    lookup::TOpenResult opened = lookup::TOpenResult::LibraryError;
    const std::string folder = Files().demo.substr(0, Files().demo.rfind('/'));
    const auto catalog = lookup::TCatalog::Open(folder, "database.sqb", std::string(), opened);
    ASSERT_TRUE(catalog);
    const auto index = OpenIndex(Files().demoIndex, Files().demo);
    ASSERT_TRUE(index);
    // Position of every listed part.
    QProcess read;
    read.start(QStringLiteral("sqlite3"),
               {QStringLiteral("-readonly"), QString::fromStdString(Files().demoIndex),
                QStringLiteral("SELECT part_id, pos FROM part WHERE listed = 1")});
    ASSERT_TRUE(read.waitForFinished());
    std::map<int64_t, int64_t> listed;
    for (const QByteArray &line : read.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> cells = line.split('|');
        if (cells.size() == 2)
            listed[cells[0].toLongLong()] = cells[1].toLongLong();
    }
    ASSERT_GT(listed.size(), 1000u);

    TWordMaker maker(*catalog, 31);
    std::vector<std::string> texts = {"\"brake pads\"", "\"CV JOINT\" boot", "\"ab c\"",
                                      "\"шрус \"", "transporter \"Front brake\""};
    for (int i = 0; i < 400; ++i)
        texts.push_back(maker.Text());
    int withNames = 0;
    for (const std::string &text : texts) {
        SCOPED_TRACE("\"" + text + "\"");
        const TAnywhereResult found = index->FindAnywhere(text, "Eng", SIZE_MAX);
        EXPECT_EQ(found.Total, int64_t(found.Rows.size()));
        // The oracle: every word's parts through the trigram phrases, listed ones only.
        std::vector<std::string> words;
        lookup::SplitSearchWords(text, false, words);
        std::optional<std::set<int64_t>> holding;
        for (const std::string &word : words) {
            if (lookup::DecodeUtf8(word).size() < 3)
                continue;
            // The word alone, in quotes as typed, through the filter's phrase road.
            std::string quoted = "\"";
            for (const char c : word)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            quoted += '"';
            const std::optional<std::vector<int64_t>> all = index->WordFilterParts("", quoted);
            ASSERT_TRUE(all);
            std::set<int64_t> withWord;
            for (const int64_t part : *all) {
                if (listed.count(part))
                    withWord.insert(part);
            }
            if (holding) {
                std::set<int64_t> both;
                std::set_intersection(holding->begin(), holding->end(), withWord.begin(),
                                      withWord.end(), std::inserter(both, both.end()));
                holding = both;
            } else {
                holding = withWord;
            }
        }
        std::set<int64_t> others;
        std::vector<int64_t> named;
        int64_t lastPos = 0;
        for (const TAnywhereRow &row : found.Rows) {
            if (row.Tier != TMatchTier::Words) {
                others.insert(row.PartID);
                continue;
            }
            named.push_back(row.PartID);
            EXPECT_EQ(row.Matched, TMatchKind::Name);
            ASSERT_TRUE(listed.count(row.PartID));
            EXPECT_GT(listed[row.PartID], lastPos) << "name matches in the index's order";
            lastPos = listed[row.PartID];
        }
        std::vector<int64_t> expected;
        if (holding) {
            for (const int64_t part : *holding) {
                if (!others.count(part))
                    expected.push_back(part);
            }
        }
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, expected);
        withNames += named.empty() ? 0 : 1;
    }
    EXPECT_GT(withNames, 100);
}

// Postings that cannot be read are an error of the look-up, never rows made up from them.
TEST(AnywhereLookupNames, DamagedPostingsAreAnError)
{
    QTemporaryDir dir;
    const std::string file = CopyFile(Files().casesIndex, Std(dir.filePath("index.db")));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {QString::fromStdString(file),
                                 QStringLiteral("UPDATE name_token SET postings = x'80'")}),
              0);
    const auto index = OpenIndex(file, Files().cases);
    ASSERT_TRUE(index);
    EXPECT_THROW(index->FindAnywhere("mixed", "Eng"), lookup::TLookupError);
}

// The case of the stored text: LIKE ignores it for ASCII letters, not for Cyrillic ones.
TEST(WordFilterParts, FollowLikeOnTheCaseOfLetters)
{
    const auto index = OpenIndex(Files().casesIndex, Files().cases);
    ASSERT_TRUE(index);
    const std::vector<int64_t> mixed = {MixedCase};
    EXPECT_EQ(index->WordFilterParts("", "MIXED case"), mixed);
    EXPECT_EQ(index->WordFilterParts("AL-91", ""), mixed);
    // Both filters have to pass, and here the same part passes each.
    EXPECT_EQ(index->WordFilterParts("al-91", "mixed"), mixed);
    const std::optional<std::vector<int64_t>> cyrillic = index->WordFilterParts("", "шрус");
    ASSERT_TRUE(cyrillic);
    // MixedCase is missing although its stored name holds "шрус" exactly as typed: the filter
    // folds the typed word, and LIKE does not match Cyrillic letters across case.
    EXPECT_EQ(*cyrillic, (std::vector<int64_t> {VolvoPart, NoJoint}));
    // Within one filter any word is enough, so "zzzz" takes nothing away from what "mixed" finds.
    EXPECT_EQ(index->WordFilterParts("", "mixed zzzz"), mixed);
    // An empty list is a real answer, that no part passes. It differs from no value, which leaves
    // the question to the search statement.
    EXPECT_EQ(index->WordFilterParts("al-91", "zzzz"), std::vector<int64_t>());
    // The long word would find a part, but "ab" is too short for the index, so the whole filter
    // goes unanswered.
    EXPECT_FALSE(index->WordFilterParts("", "ab mixed"));
    EXPECT_FALSE(index->WordFilterParts("", "%%"));
}

// The search's vendor restricts the parts named; the limit counts the parts of every vendor.
TEST(WordFilterParts, OfTheVendorWithinTheLimit)
{
    const auto index = OpenIndex(Files().casesIndex, Files().cases);
    ASSERT_TRUE(index);
    using TParts = std::optional<std::vector<int64_t>>;
    const struct
    {
        const char *code, *name;
        size_t limit;
        int64_t vendor;
        TParts parts;
    } cases[] = {
        {"KX-200", "filter", SIZE_MAX, 0, std::vector<int64_t> {ExactCode, PrefixCode, NoOemList}},
        {"KX-200", "filter", SIZE_MAX, Alpha, std::vector<int64_t> {PrefixCode, NoOemList}},
        {"KX-200", "filter", SIZE_MAX, Beta, std::vector<int64_t> {ExactCode}},
        {"KX-200", "filter", 3, Beta, std::vector<int64_t> {ExactCode}},
        {"KX-200", "filter", 2, Beta, std::nullopt},
        {"KX-200", "", 3, 0, std::nullopt},
        {"KX-200", "", 4, Beta, std::vector<int64_t> {ExactCode, NoJoint}},
        {"", "filter", SIZE_MAX, 99, std::vector<int64_t>()},
        {"", "filter", 0, 0, std::nullopt},
        {"", "zzzz", 0, Alpha, std::vector<int64_t>()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / " + c.name + " / " + std::to_string(c.limit) + " / "
                     + std::to_string(c.vendor));
        EXPECT_EQ(index->WordFilterParts(c.code, c.name, c.limit, c.vendor), c.parts);
    }
}

// dravok-find --anywhere

namespace {

struct TRun
{
    // Stays -1 for a run that crashed, so such a run cannot pass for one that ended with an exit
    // code of its own.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real program and collects both its outputs. An empty `cacheHome` leaves the caller's
// cache setting in force, so tests that build an index pass a folder of their own.
TRun RunFind(const QStringList &arguments, const QString &cacheHome = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!cacheHome.isEmpty())
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DRAVOK_FIND_EXE), arguments);
    // A minute is allowed because the run may have to build an index first.
    EXPECT_TRUE(process.waitForFinished(60000));
    TRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

TEST(FindAnywhereCommand, BuildsOnceThenPrintsTsvAndJson)
{
    QTemporaryDir cache;
    const QString catalog = QString::fromStdString(Files().cases);
    const QStringList base = {QStringLiteral("--catalog"),  catalog,
                              QStringLiteral("--lang"),     QStringLiteral("en"),
                              QStringLiteral("--anywhere"), QStringLiteral("kx-200")};

    // This must come first, while the cache folder is still empty; after the next run there is an
    // index, and --no-build would succeed.
    const TRun refused = RunFind(base + QStringList {QStringLiteral("--no-build")}, cache.path());
    EXPECT_EQ(refused.exitCode, 2) << Std(refused.err);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(refused.err.contains(QStringLiteral("no search index"))) << Std(refused.err);

    const TRun first = RunFind(base + QStringList {QStringLiteral("--limit"), QStringLiteral("3")},
                               cache.path());
    ASSERT_EQ(first.exitCode, 0) << Std(first.err);
    // Notices go to the error stream, so the table on standard output can be piped on and compared
    // as a whole.
    EXPECT_TRUE(first.err.contains(QStringLiteral("building"))) << Std(first.err);
    EXPECT_TRUE(first.err.contains(QStringLiteral("3 of 5 matching parts shown")))
        << Std(first.err);
    EXPECT_EQ(
        first.out,
        QStringLiteral("Part_ID\tVendor_ID\tVendor\tGroup_ID\tGroupName\tCode\tName\tMatched\t"
                       "MatchedText\n"
                       "4\t1\tAlpha\t11\tCV boots\tAL-78\tBoot\toem\tKX 200\n"
                       "1\t2\tBeta\t12\tFilters\tKX-200\tOil filter\tcode\tKX-200\n"
                       "2\t1\tAlpha\t12\tFilters\tKX-2001\tAir filter\tcode\tKX-2001\n"));
    // In the cache folder the window uses, under the catalogue's own name.
    const QString index = QString::fromStdString(
        SearchIndexFileFor(Std(cache.filePath(QStringLiteral("Dravok"))), Files().cases));
    EXPECT_TRUE(QFile::exists(index));

    // Both spellings ask for JSON. With --no-build each run depends on the index the earlier run
    // left in the cache, and the empty error output shows that no build was announced.
    for (const QStringList &json :
         {QStringList {QStringLiteral("--json")},
          QStringList {QStringLiteral("--format"), QStringLiteral("json")}}) {
        const TRun again
            = RunFind(base + json + QStringList {QStringLiteral("--no-build")}, cache.path());
        ASSERT_EQ(again.exitCode, 0) << Std(again.err);
        EXPECT_TRUE(again.err.isEmpty()) << Std(again.err);
        const QJsonObject object = QJsonDocument::fromJson(again.out.toUtf8()).object();
        EXPECT_EQ(object.value(QStringLiteral("total")).toInt(), 5);
        const QJsonArray rows = object.value(QStringLiteral("rows")).toArray();
        // Without --limit all five matches arrive, in the order of the table plus the two that
        // were cut off there; the name match comes last.
        ASSERT_EQ(rows.size(), 5);
        EXPECT_EQ(rows[4].toObject().value(QStringLiteral("Matched")).toString(),
                  QStringLiteral("name"));
        EXPECT_EQ(rows[4].toObject().value(QStringLiteral("MatchedText")).toString(),
                  QStringLiteral("Boot kit KX-200"));
        EXPECT_EQ(rows[0].toObject().value(QStringLiteral("Part_ID")).toInt(), OemPart);
    }

    // --index FILE instead of the cache folder; a cache under a file means no index at all.
    QTemporaryDir other;
    const QString own = other.filePath(QStringLiteral("own.db"));
    // The cache location given here is one where no folder can be made, so success shows that
    // --index does without the cache folder.
    const TRun withIndex = RunFind(base + QStringList {QStringLiteral("--index"), own},
                                   QStringLiteral("/proc/none"));
    EXPECT_EQ(withIndex.exitCode, 0) << Std(withIndex.err);
    EXPECT_TRUE(QFile::exists(own));
    // `own` is a file by now, written by the run above, so no cache folder can be created beneath
    // it. This ends with 1, while a look-up refused because of --no-build ends with 2.
    const TRun noCache = RunFind(base, own);
    EXPECT_EQ(noCache.exitCode, 1);
    EXPECT_TRUE(noCache.err.contains(QStringLiteral("no search index"))) << Std(noCache.err);
    EXPECT_TRUE(noCache.out.isEmpty());

    // The look-up goes across all vendors, so --vendor beside it is turned down, even though a
    // usable index lies in this cache.
    const TRun mixed = RunFind(base + QStringList {QStringLiteral("--vendor"), QStringLiteral("1")},
                               cache.path());
    EXPECT_EQ(mixed.exitCode, 2);
}
