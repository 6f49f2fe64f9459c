// BuildSearchStatement and BuildAndRunSearch on the fixture catalogue: rows follow the
// search rules and match the sqlite3 command.
#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/OemHasher.h"
#include "search/PropertyTolerances.h"
#include "search/SearchChoices.h"
#include "search/SearchLimits.h"
#include "search/SearchRun.h"
#include "search/SearchText.h"
#include "search/tests/SearchFixture.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <thread>

#include <limits>

using lookup::DecideGroup;
using lookup::kKindArmBush;
using lookup::kKindBearing;
using lookup::kKindCvJoint;
using lookup::kKindPistonAndBrakePad;
using lookup::kMaxDimensionValue;
using lookup::PropertyFilter;
using lookup::SearchCriteria;
using lookup::TGroupDecision;
using lookup::TKindSet;
using lookup::TOemHasher;
using lookup::TPropertyKind;

using namespace Fx;

namespace {

// One result row as the tests name it: the part and the category of its compatibility row
// (0 for NULL).
using TRowKey = std::pair<int, int>;

// Runs searches on one fixture catalogue and checks the rows three ways: against the expected
// keys, against the sqlite3 command, and against a fetch made on another thread. Run does the
// comparing and hands back the keys, so each test adds just its criteria and what it expects. The
// catalogue and its connection are static, because GoogleTest makes a new object for every test
// but calls the suite functions once per suite. The parameterised Results suites inherit this and
// each build a catalogue of their own. Criteria that need tolerances come from Loaded, which reads
// them through the shared connection and so works only while a suite is running.
class SearchResults : public ::testing::Test
{
public:
    // Order matters: the directory has to exist before the file is built in it, and the connection
    // is configured before it is opened. Each suite that uses this class runs it again and sets
    // both pointers anew.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        BuildSearchFixture(dir->path());
        db = new TDatabase(QStringLiteral("CatalogDB"));
        ConfigureCatalogDB(*db);
        ASSERT_EQ(OpenDatabaseFile(dir->path(), kCatalogFileName, db), kDbOpened);
    }
    // The connection goes first, so that it no longer holds the file when QTemporaryDir removes
    // the directory.
    static void TearDownTestSuite()
    {
        delete db;
        delete dir;
    }

    // The name must stay the one BuildSearchFixture writes, since the sqlite3 command and the
    // second connection open the file through this path.
    static QString File() { return dir->path() + QStringLiteral("/database.sqb"); }

    // Runs the search as the program does, compares it with the sqlite3 command running the
    // same statement and values, and returns the rows' keys in order.
    static std::vector<TRowKey> Run(const SearchCriteria &c,
                                    const QString &prefix = QStringLiteral("Eng"),
                                    QJsonArray *rows = nullptr)
    {
        TOemHasher hasher;
        QStringList words;
        TQuery query(db, QStringLiteral("ResultQuery"));
        // The returned statement carries the text and the values that were run, so the checks
        // below replay exactly this search and do not build it again.
        const TSearchStatement statement = BuildAndRunSearch(
            query, [&] { return c; }, prefix, hasher, words);
        const QJsonArray ours = QueryRows(query);
        const QJsonArray oracle = Sqlite3Rows(File(), statement);
        // Array equality includes the order of rows, so the sorting is checked here even when a
        // test sorts the keys afterwards.
        EXPECT_EQ(ours, oracle) << statement.Text().toStdString();

        // The scheduler's way: fetched on another thread's connection, adopted here.
        TResultStore fetched;
        // The second connection is made, used and destroyed inside the thread; only the fetched
        // rows leave it. The join comes before they are moved into the adopted query, so the two
        // threads never touch them together.
        std::thread([&] {
            TDatabase second(QStringLiteral("SearchDB"));
            ConfigureCatalogDB(second);
            second.database = File();
            second.open();
            fetched = FetchSearchRows(second, statement);
        }).join();
        TQuery adopted(db, QStringLiteral("ResultQuery"));
        AdoptSearchRows(adopted, statement, std::move(fetched));
        EXPECT_EQ(QueryRows(adopted), oracle) << "adopted: " << statement.Text().toStdString();
        std::vector<TRowKey> keys;
        // Columns 0 and 5 are Part_ID and SubGroup. Category IDs in the fixture start at 100, so 0
        // is free to stand for NULL.
        for (const auto &row : ours)
            keys.emplace_back(row[0].toInt(), row[5].isNull() ? 0 : row[5].toInt());
        // Filled for tests that look at whole rows, such as names; others leave the pointer null.
        if (rows)
            *rows = ours;
        return keys;
    }

    // Values fill the dimensions from the first one on, and 0 means not entered: {0, 22.5}
    // searches by the second dimension alone. The list must not be longer than the filter's Value
    // array, as the copy does not check. Tolerances are loaded last because they are looked up by
    // the type set here. A type without an accuracy row throws EConvertError.
    static PropertyFilter Loaded(TPropertyKind kind, int type, std::initializer_list<double> values)
    {
        PropertyFilter f;
        f.Type = type;
        std::copy(values.begin(), values.end(), f.Value.begin());
        LoadTolerancesQt(*db, kind, f);
        return f;
    }

    static QTemporaryDir *dir;
    static TDatabase *db;
};

QTemporaryDir *SearchResults::dir = nullptr;
TDatabase *SearchResults::db = nullptr;

// Keeps duplicates, so a part listed twice in one category still fails the comparison.
std::vector<TRowKey> Sorted(std::vector<TRowKey> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Starting point of the car searches: without further filters it gives five rows. TrueModelMode
// selects the car tables and is set by hand here, not taken from DecideGroup.
SearchCriteria CarJoints()
{
    SearchCriteria c;
    c.VendorID = Alpha;
    c.GroupID = GroupJoints;
    c.TrueModelMode = true;
    c.SortOrder = 1;
    return c;
}

// TrueModelMode stays at its default, so the search goes through the text links. Group 0 means all
// groups of the vendor and kind 0 sets no property kind; other kinds are used as the bit position.
SearchCriteria TextLinks(int group, int kind)
{
    SearchCriteria c;
    c.VendorID = Alpha;
    c.GroupID = group;
    c.SortOrder = 1;
    if (kind)
        c.PropertyKinds.set(size_t(kind));
    return c;
}

// The criteria are a function because the cases are created before any suite has opened the
// catalogue. Loaded needs that connection, so it may run only when the test body calls the
// function.
struct ResultCase
{
    const char *name;
    std::function<SearchCriteria()> criteria;
    std::vector<TRowKey> rows; // in any order
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of ResultCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const ResultCase &c, std::ostream *os)
{
    *os << c.name;
}

// Kept apart from SearchResults because GoogleTest does not let TEST_P and TEST_F share one
// fixture class.
class Results : public SearchResults, public ::testing::WithParamInterface<ResultCase>
{
};

} // namespace

// Expected rows may be written in any order, so both sides are sorted. The real order has been
// compared with the command inside Run by then.
TEST_P(Results, MatchTheRulesAndTheSqlite3Command)
{
    const ResultCase &t = GetParam();
    EXPECT_EQ(Sorted(Run(t.criteria())), Sorted(t.rows)) << t.name;
}

// Most cases narrow the five rows of CarJoints by one filter. To check a new one, go through the
// car rows of the fixture and ask for each column whether NULL passes that filter.
INSTANTIATE_TEST_SUITE_P(
    Cars, Results,
    ::testing::Values(
        ResultCase {"vendor and group: a part per category, never one without OEM list or cars",
                    [] { return CarJoints(); },
                    {{OuterJoint, CatJoints},
                     {InnerJoint, 0},
                     {InnerJoint, CatBushes},
                     {VolgaJoint, CatJoints},
                     {NoMarkJoint, CatJoints}}},
        ResultCase {"nothing chosen: every vendor",
                    [] {
                        // With no vendor set BetaJoint joins the list, while NoOemList and
                        // NoCompat stay out even of the widest search.
                        SearchCriteria c;
                        c.TrueModelMode = true;
                        return c;
                    },
                    {{OuterJoint, CatJoints},
                     {InnerJoint, 0},
                     {InnerJoint, CatBushes},
                     {VolgaJoint, CatJoints},
                     {NoMarkJoint, CatJoints},
                     {BetaJoint, CatJoints}}},
        ResultCase {"mark: a row without a mark never matches",
                    [] {
                        SearchCriteria c = CarJoints();
                        // VolgaJoint falls out as a GAZ part and NoMarkJoint because its mark is
                        // NULL.
                        c.MarkID = Lada;
                        return c;
                    },
                    {{OuterJoint, CatJoints}, {InnerJoint, 0}, {InnerJoint, CatBushes}}},
        ResultCase {"model: rows without a model match",
                    [] {
                        SearchCriteria c = CarJoints();
                        c.MarkID = Lada;
                        // InnerJoint keeps its row without a model and loses the one for Niva.
                        c.ModelID = Lada2107;
                        return c;
                    },
                    {{OuterJoint, CatJoints}, {InnerJoint, 0}}},
        ResultCase {"category: rows without a category match",
                    [] {
                        SearchCriteria c = CarJoints();
                        c.SubGroupID = CatJoints;
                        return c;
                    },
                    {{OuterJoint, CatJoints},
                     {InnerJoint, 0},
                     {VolgaJoint, CatJoints},
                     {NoMarkJoint, CatJoints}}},
        ResultCase {"body, engine and transmission: rows without them match",
                    [] {
                        SearchCriteria c = CarJoints();
                        // The Niva row of InnerJoint has another body, engine and transmission and
                        // drops out; VolgaJoint and NoMarkJoint hold NULL in all three and stay.
                        c.BodyID = Sedan;
                        c.EngineID = Engine16;
                        c.TransmissionID = Manual4;
                        return c;
                    },
                    {{OuterJoint, CatJoints},
                     {InnerJoint, 0},
                     {VolgaJoint, CatJoints},
                     {NoMarkJoint, CatJoints}}},
        ResultCase {"transmission of another car",
                    [] {
                        SearchCriteria c = CarJoints();
                        c.TransmissionID = Manual5;
                        return c;
                    },
                    {{InnerJoint, 0},
                     {InnerJoint, CatBushes},
                     {VolgaJoint, CatJoints},
                     {NoMarkJoint, CatJoints}}},
        ResultCase {"period 1999-2005: overlapping rows; NULL years never match",
                    [] {
                        SearchCriteria c = CarJoints();
                        // InnerJoint runs 2003-2010 and shares just 2003-2005 with the period,
                        // which is enough. VolgaJoint ends in 1998, one year too early.
                        c.PeriodBegin = 1999, c.PeriodEnd = 2005;
                        return c;
                    },
                    {{OuterJoint, CatJoints}, {InnerJoint, 0}, {InnerJoint, CatBushes}}},
        ResultCase {"period 1991-1995 lies inside a row's years",
                    [] {
                        SearchCriteria c = CarJoints();
                        // Neither 1990 nor 1998 falls within the period, so a test of the row's
                        // own end years against it would miss VolgaJoint.
                        c.PeriodBegin = 1991, c.PeriodEnd = 1995;
                        return c;
                    },
                    {{VolgaJoint, CatJoints}}},
        ResultCase {"period without end: the rows containing the year",
                    [] {
                        SearchCriteria c = CarJoints();
                        // An end of 0 turns the period into the single year 2003. InnerJoint
                        // starts in that very year, so the first year counts as inside.
                        c.PeriodBegin = 2003, c.PeriodEnd = 0;
                        return c;
                    },
                    {{OuterJoint, CatJoints}, {InnerJoint, 0}, {InnerJoint, CatBushes}}},
        ResultCase {"period of one year at a row's end",
                    [] {
                        SearchCriteria c = CarJoints();
                        // The last year counts too: VolgaJoint ends in 1998, and OuterJoint,
                        // starting in 1999, is left out.
                        c.PeriodBegin = 1998, c.PeriodEnd = 1998;
                        return c;
                    },
                    {{VolgaJoint, CatJoints}}}));

INSTANTIATE_TEST_SUITE_P(
    Words, Results,
    ::testing::Values(ResultCase {"code word: LIKE ignores Latin case",
                                  [] {
                                      SearchCriteria c = CarJoints();
                                      c.CodeText = "ab";
                                      return c;
                                  },
                                  {{OuterJoint, CatJoints},
                                   {InnerJoint, 0},
                                   {InnerJoint, CatBushes},
                                   {NoMarkJoint, CatJoints}}},
                      ResultCase {
                          "code words: any of them",
                          [] {
                              SearchCriteria c = CarJoints();
                              // XY12 contains the first word and AB-200 the second; a search that
                              // wanted both words would find nothing.
                              c.CodeText = "xy 200";
                              return c;
                          },
                          {{InnerJoint, 0}, {InnerJoint, CatBushes}, {VolgaJoint, CatJoints}}},
                      ResultCase {"quoted code word",
                                  [] {
                                      SearchCriteria c = CarJoints();
                                      // The quotes are not part of the word: AB-100 contains ab-1,
                                      // and AB-200 does not.
                                      c.CodeText = "\"ab-1\"";
                                      return c;
                                  },
                                  {{OuterJoint, CatJoints}}},
                      ResultCase {"quotes typed into a filter are only text",
                                  [] {
                                      SearchCriteria c = CarJoints();
                                      // If the OR were read as SQL, rows would come back. The word
                                      // is bound as a value, so it is merely a code that no part
                                      // has.
                                      c.CodeText = "\"x' OR '1'='1\"";
                                      c.NameText = "'); DROP TABLE Part; --";
                                      return c;
                                  },
                                  {}},
                      ResultCase {"name words search the lookup name and description",
                                  [] {
                                      SearchCriteria c = CarJoints();
                                      // One word is found in an English name and the other in a
                                      // Russian one, although Run asks for English names.
                                      c.NameText = "volga наружный";
                                      return c;
                                  },
                                  {{OuterJoint, CatJoints}, {VolgaJoint, CatJoints}}},
                      ResultCase {"OEM number as typed otherwise",
                                  [] {
                                      SearchCriteria c = CarJoints();
                                      // The stored number has spaces and a capital K. BushLow is
                                      // linked to the same number but has no car row, so it is not
                                      // listed.
                                      c.OemText = "1k0-407-271";
                                      return c;
                                  },
                                  {{OuterJoint, CatJoints}}},
                      ResultCase {"OEM word with Cyrillic look-alikes matches its tail pattern",
                                  [] {
                                      SearchCriteria c = CarJoints();
                                      // The first two letters are Cyrillic. They have to be
                                      // treated like the Latin O and C of OC-123, and the result
                                      // must then fit the pattern 0C1%.
                                      c.OemText = "\"ос 123\"";
                                      return c;
                                  },
                                  {{InnerJoint, 0}, {InnerJoint, CatBushes}}},
                      ResultCase {"OEM word whose tail pattern does not match",
                                  [] {
                                      SearchCriteria c = CarJoints();
                                      c.OemText = "555";
                                      return c;
                                  },
                                  {}},
                      ResultCase {"OEM text of dropped characters: parts that have OEM rows",
                                  [] {
                                      SearchCriteria c = CarJoints();
                                      // Nothing is left of the text to compare, yet the part must
                                      // still have an OEM row. NoMarkJoint has none and drops out;
                                      // VolgaJoint stays, as there is no word for its pattern to
                                      // reject.
                                      c.OemText = "-";
                                      return c;
                                  },
                                  {{OuterJoint, CatJoints},
                                   {InnerJoint, 0},
                                   {InnerJoint, CatBushes},
                                   {VolgaJoint, CatJoints}}}));

INSTANTIATE_TEST_SUITE_P(
    Properties, Results,
    ::testing::Values(
        ResultCase {"CV joint kind alone: parts with joint options only",
                    [] {
                        SearchCriteria c = CarJoints();
                        // No type or dimension is given, so having joint options is the whole
                        // condition; NoMarkJoint was built without them.
                        c.PropertyKinds.set(kKindCvJoint);
                        return c;
                    },
                    {{OuterJoint, CatJoints},
                     {InnerJoint, 0},
                     {InnerJoint, CatBushes},
                     {VolgaJoint, CatJoints}}},
        ResultCase {"CV joint teeth within whole tolerances",
                    [] {
                        SearchCriteria c = CarJoints();
                        c.PropertyKinds.set(kKindCvJoint);
                        // The upper tolerance gives 22 + 1.5 = 23.5, and the 24 teeth of
                        // InnerJoint still match because the bound is widened to a whole number.
                        // VolgaJoint has another type and 20 teeth.
                        c.CvJoint = SearchResults::Loaded(TPropertyKind::CvJoint, 1, {22});
                        return c;
                    },
                    {{OuterJoint, CatJoints}, {InnerJoint, 0}, {InnerJoint, CatBushes}}},
        ResultCase {
            "CV joint A, B and C",
            [] {
                SearchCriteria c = CarJoints();
                c.PropertyKinds.set(kKindCvJoint);
                // The second value decides: 22.75 of InnerJoint is above 22.5 + 0.2 even after the
                // small widening.
                c.CvJoint = SearchResults::Loaded(TPropertyKind::CvJoint, 1, {22, 22.5, 30});
                return c;
            },
            {{OuterJoint, CatJoints}}},
        ResultCase {"arm bush B: V - Minus - 0.0005 found, V - Minus - 0.002 not",
                    [] {
                        SearchCriteria c = TextLinks(GroupBushes, kKindArmBush);
                        // The bounds are 22.399 and 22.701. BushLow with 22.3995 and BushHigh with
                        // 22.7005 are inside, BushOut with 22.398 is below.
                        c.ArmBush = SearchResults::Loaded(TPropertyKind::ArmBush, 245, {0, 22.5});
                        return c;
                    },
                    {{BushLow, CatBushes}, {BushHigh, 0}}},
        ResultCase {"arm bush A on its whole part",
                    [] {
                        SearchCriteria c = TextLinks(GroupBushes, kKindArmBush);
                        // 25.4 and 25.0 share the whole part 25, while BushHigh has 26.0. The
                        // stored tolerance of 3 would let 26.0 in, so this case also shows that it
                        // does not widen this dimension.
                        c.ArmBush = SearchResults::Loaded(TPropertyKind::ArmBush, 245, {25.4});
                        return c;
                    },
                    {{BushLow, CatBushes}, {BushOut, CatBushes}}},
        ResultCase {"arm bush type alone",
                    [] {
                        SearchCriteria c = TextLinks(GroupBushes, kKindArmBush);
                        c.ArmBush = SearchResults::Loaded(TPropertyKind::ArmBush, 246, {});
                        return c;
                    },
                    {{BushWide, CatBushes}}},
        ResultCase {"bearing type without dimensions",
                    [] {
                        SearchCriteria c = TextLinks(GroupBearings, kKindBearing);
                        c.Bearing = SearchResults::Loaded(TPropertyKind::Bearing, 223, {});
                        return c;
                    },
                    {{BallBearing, 0}}},
        ResultCase {
            "bearing D",
            [] {
                SearchCriteria c = TextLinks(GroupBearings, kKindBearing);
                // The fourth value gives 18.25 - 0.5 = 17.75 up to 18.25 + 0.25 = 18.5, which
                // holds the 18 of WheelBearing.
                c.Bearing = SearchResults::Loaded(TPropertyKind::Bearing, 222, {0, 0, 0, 18.25});
                return c;
            },
            {{WheelBearing, 0}}},
        ResultCase {"piston: once per category although two text links fit",
                    [] {
                        SearchCriteria c = TextLinks(GroupEngine, kKindPistonAndBrakePad);
                        // Pistons and pads have no type in the fixture, hence -1. The lower bound
                        // is 82.04 - 0.05 = 81.99, so the stored 82 fits.
                        c.CylinderPiston
                            = SearchResults::Loaded(TPropertyKind::CylinderPiston, -1, {82.04});
                        return c;
                    },
                    {{Piston, CatMisc}}},
        ResultCase {"brake pad only",
                    [] {
                        SearchCriteria c = TextLinks(GroupEngine, kKindPistonAndBrakePad);
                        // 121 - 0.5 = 120.5 is exactly the stored value, so the lower bound itself
                        // must be included.
                        c.BrakePad = SearchResults::Loaded(TPropertyKind::BrakePad, -1, {0, 121});
                        return c;
                    },
                    {{BrakePad, CatMisc}}},
        ResultCase {"text link with a quote and a line break, bound as it is stored",
                    [] {
                        SearchCriteria c = TextLinks(GroupBushes, 0);
                        c.TextLink = kLinkLada.toStdString();
                        return c;
                    },
                    {{BushLow, CatBushes}, {BushOut, CatBushes}}},
        ResultCase {"text link with double quotes; category matches NULL rows",
                    [] {
                        SearchCriteria c = TextLinks(GroupBushes, 0);
                        c.TextLink = kLinkVolga.toStdString();
                        // BushWide has this category and BushHigh has none; both carry the same
                        // text and both are expected.
                        c.SubGroupID = CatBushes;
                        return c;
                    },
                    {{BushHigh, 0}, {BushWide, CatBushes}}},
        ResultCase {"all groups of the vendor by text links",
                    [] { return TextLinks(0, 0); },
                    {{BushLow, CatBushes},
                     {BushOut, CatBushes},
                     {BushHigh, 0},
                     {BushWide, CatBushes},
                     {WheelBearing, 0},
                     {BallBearing, 0},
                     {Piston, CatMisc},
                     {BrakePad, CatMisc}}}));

// The parameterised cases ignore order, so the sort orders are checked here.
TEST_F(SearchResults, SortOrdersPutRowsWithoutMarkOrModelFirst)
{
    SearchCriteria c = CarJoints();
    c.SortOrder = 2; // Mark\Model
    // NULL sorts first in SQLite: the row without a mark leads, then GAZ before LADA, and within
    // LADA no model, 2107 and Niva.
    EXPECT_EQ(Run(c),
              (std::vector<TRowKey> {{NoMarkJoint, CatJoints},
                                     {VolgaJoint, CatJoints},
                                     {InnerJoint, 0},
                                     {OuterJoint, CatJoints},
                                     {InnerJoint, CatBushes}}));
    c.SortOrder = 0; // by the Russian name, in code-point order: "Шрус Волга" first
    // The capital В has a lower code point than the small letters that begin the second word of
    // the other names.
    EXPECT_EQ(Run(c).front().first, VolgaJoint);
    for (const int order : {3, 4, 5, 6}) {
        c.SortOrder = order;
        // Just the number of rows is given for these orders; the sequence is compared with the
        // sqlite3 command inside Run.
        EXPECT_EQ(Run(c).size(), 5u) << order;
    }
    SearchCriteria text = TextLinks(GroupBushes, 0);
    text.SortOrder = 2; // by text link: GAZ before LADA
    // BushHigh and BushWide both carry the GAZ text, and BushHigh is expected ahead of the other.
    EXPECT_EQ(Run(text).front().first, BushHigh);
}

TEST_F(SearchResults, NamesComeInTheInterfaceLanguage)
{
    SearchCriteria c = CarJoints();
    c.CodeText = "AB-100";
    QJsonArray rows;
    Run(c, QStringLiteral("Eng"), &rows);
    // Stops the test here if the row is missing, because the next lines read rows[0].
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(
        rows[0],
        (QJsonArray {OuterJoint, "AB-100", "Alpha", "Outer CV joint", "OEM of AB-100", CatJoints}));
    // An empty prefix selects the Russian name, which is at index 3 of the row.
    Run(c, QString(), &rows);
    EXPECT_EQ(rows[0].toArray()[3].toString(), QStringLiteral("Шрус наружный"));
}

TEST_F(SearchResults, ToleranceLoadingReadsTheAccuracyTables)
{
    const PropertyFilter bush = SearchResults::Loaded(TPropertyKind::ArmBush, 245, {});
    // Arm bushes have four dimensions and brake pads three; the places left over in the
    // five-element arrays must stay 0.
    EXPECT_EQ(bush.Plus, (std::array<double, 5> {3, 0.2, 0, 0.5, 0}));
    EXPECT_EQ(bush.Minus, (std::array<double, 5> {3, 0.1, 0, 0.5, 0}));
    const PropertyFilter pad = SearchResults::Loaded(TPropertyKind::BrakePad, -1, {});
    EXPECT_EQ(pad.Minus, (std::array<double, 5> {0.5, 0.5, 0.1, 0, 0}));

    PropertyFilter missing;
    missing.Type = 999;
    // A type without an accuracy row is an error and not a search with zero tolerances.
    EXPECT_THROW(LoadTolerancesQt(*db, TPropertyKind::Bearing, missing), EConvertError);

    // A column written with a comma stops the loading there; what was read before it is kept.
    PropertyFilter comma;
    comma.Type = 247;
    EXPECT_THROW(LoadTolerancesQt(*db, TPropertyKind::ArmBush, comma), EConvertError);
    EXPECT_EQ(comma.Plus[0], 0.5);
    // Plus and minus are read in turn for each dimension: 0.5 and 0.25 are stored, then '0,2'
    // throws, so Plus[1] keeps its 0.
    EXPECT_EQ(comma.Minus[0], 0.25);
    EXPECT_EQ(comma.Plus[1], 0);
}

TEST_F(SearchResults, GroupAndCategoryRulesReadTheCatalogue)
{
    // Group 0 combines the kinds of all Alpha's groups, 1 to 4, and turns TrueModelMode off
    // although the joints alone have it on.
    const TGroupDecision all = DecideGroup(LoadGroupRowsQt(*db, Alpha), 0);
    EXPECT_FALSE(all.TrueModelMode);
    EXPECT_EQ(all.GroupSpecialKinds, TKindSet().set(1).set(2).set(3).set(4));
    const TGroupDecision joints = DecideGroup(LoadGroupRowsQt(*db, Alpha), GroupJoints);
    EXPECT_TRUE(joints.TrueModelMode);
    EXPECT_EQ(joints.GroupSpecialKinds, TKindSet().set(1));
    EXPECT_FALSE(DecideGroup(LoadGroupRowsQt(*db, Beta), GroupBushes).Found);
    EXPECT_EQ(LoadCategorySpecialQt(*db, CatBushes), 2);
    // A category whose special value is NULL gives 0, while an ID that is not in the table gives
    // no value at all. Callers can tell the two apart.
    EXPECT_EQ(LoadCategorySpecialQt(*db, CatMisc), 0);
    EXPECT_EQ(LoadCategorySpecialQt(*db, 999), std::nullopt);
}

TEST_F(SearchResults, FailedOpeningLeavesTheQueryClosedAndTheGridAttached)
{
    // A catalogue without the text-link table: the statement cannot be prepared.
    QTemporaryDir other;
    TDatabase broken;
    ConfigureUserDB(broken);
    broken.database = other.path() + QStringLiteral("/b.sqb");
    broken.open();
    broken.execSQL(QStringLiteral("CREATE TABLE Part (Part_ID INTEGER);"));
    TQuery query(&broken);
    // The hooks write their names here, so the test sees both which of them ran and in what order.
    std::vector<std::string> steps;
    TSearchLayoutHooks hooks;
    hooks.DetachGrid = [&] { steps.push_back("detach"); };
    hooks.AttachGrid = [&] { steps.push_back("attach"); };
    hooks.LayoutMode = [] { return 1; };
    hooks.ShowDetailPanel = [&] { steps.push_back("show"); };
    hooks.ClearDetailPanel = [&] { steps.push_back("clear"); };
    hooks.PropertyKindsChanged = [] { return true; };
    hooks.ApplyLayout = [&](int, bool) { steps.push_back("layout"); };
    TOemHasher hasher;
    QStringList words;
    EXPECT_THROW(
        BuildAndRunSearch(
            query, [] { return SearchCriteria {}; }, QStringLiteral("Eng"), hasher, words, hooks),
        EDatabaseError);
    EXPECT_FALSE(query.active());
    // The grid is attached again although the opening threw, and neither the panel nor the layout
    // is touched on that way out.
    EXPECT_EQ(steps, (std::vector<std::string> {"detach", "attach"}));
}

TEST_F(SearchResults, DimensionsBeyondTheLimitAreRefusedNotWrapped)
{
    // Each dimension that reaches a whole-number bound or a BETWEEN, set far beyond any part.
    const struct
    {
        // Pointers to members let one loop set a dimension in different filters. No tolerances are
        // loaded, so the value alone decides.
        int kind;
        PropertyFilter SearchCriteria::*filter;
        int type;
        int dimension;
    } cases[] = {
        {kKindCvJoint, &SearchCriteria::CvJoint, 0, 0},
        {kKindCvJoint, &SearchCriteria::CvJoint, 0, 2},
        {kKindArmBush, &SearchCriteria::ArmBush, 245, 0},
        {kKindBearing, &SearchCriteria::Bearing, 222, 0},
        {kKindPistonAndBrakePad, &SearchCriteria::CylinderPiston, -1, 4},
        {kKindPistonAndBrakePad, &SearchCriteria::BrakePad, -1, 1},
    };
    TOemHasher hasher;
    for (const auto &c : cases) {
        // A huge value, one just above the limit, and infinity, which would have no whole-number
        // bound at all.
        for (const double value :
             {1e300, kMaxDimensionValue + 0.01, std::numeric_limits<double>::infinity()}) {
            SearchCriteria criteria;
            criteria.PropertyKinds.set(size_t(c.kind));
            (criteria.*c.filter).Type = c.type;
            (criteria.*c.filter).Value[size_t(c.dimension)] = value;
            // Written as try and catch because the message is checked too; an exception of another
            // type leaves the test body and fails it.
            try {
                BuildSearchStatementQt(criteria, QStringLiteral("Eng"), hasher);
                ADD_FAILURE() << "kind " << c.kind << " dimension " << c.dimension << " " << value;
            } catch (const ESearchLimitError &e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("Dimensions above 9999 cannot be searched for."));
            }
        }
        // The limit itself is a value like any other, and its bounds are plain numbers.
        SearchCriteria criteria;
        criteria.PropertyKinds.set(size_t(c.kind));
        (criteria.*c.filter).Type = c.type;
        (criteria.*c.filter).Value[size_t(c.dimension)] = kMaxDimensionValue;
        const QString text = BuildSearchStatementQt(criteria, QStringLiteral("Eng"), hasher).Text();
        EXPECT_TRUE(text.contains(QLatin1String("9999"))) << text.toStdString();
        // A bound printed with an exponent, such as 9.999e+03, would show up here.
        EXPECT_FALSE(text.contains(QLatin1String("e+"))) << text.toStdString();
    }
}

TEST_F(SearchResults, LongestFilterTextsRunAndLongerOnesAreRefused)
{
    // As many distinct words as the longest text holds, in all three fields at once: the engine
    // must take the statement (it refuses expressions deeper than 1000 and long LIKE patterns).
    QStringList words;
    // Each further word takes four characters, a space and three digits. With a limit of 1000 the
    // loop stops at 250 words, 100 to 349, which make 250 * 3 + 249 = 999 characters.
    for (int i = 0; words.join(u' ').size() + 4 <= qsizetype(lookup::kMaxFilterTextLength); ++i)
        words.append(QString::number(100 + i));
    const QString longest = words.join(u' ');
    ASSERT_LE(longest.size(), qsizetype(lookup::kMaxFilterTextLength));
    // Guards the purpose of the test: with few words the statement would not come near the
    // engine's depth limit.
    ASSERT_GT(words.size(), 240);
    SearchCriteria c;
    c.TrueModelMode = true;
    c.CodeText = longest.toStdString();
    c.NameText = longest.toStdString();
    c.OemText = longest.toStdString();
    TOemHasher hasher;
    QStringList scratch;
    TQuery query(db);
    EXPECT_NO_THROW(BuildAndRunSearch(
        query, [&] { return c; }, QStringLiteral("Eng"), hasher, scratch));
    EXPECT_TRUE(query.active());

    // One word of the whole length, too.
    c.CodeText = c.NameText = c.OemText
        = QString(qsizetype(lookup::kMaxFilterTextLength), u'Ж').toStdString();
    // The letter takes two bytes in UTF-8, so the text is twice as long in bytes as in characters.
    // Accepting it shows that the limit counts characters.
    EXPECT_NO_THROW(BuildAndRunSearch(
        query, [&] { return c; }, QStringLiteral("Eng"), hasher, scratch));

    const std::pair<std::string SearchCriteria::*, const char *> fields[]
        = {{&SearchCriteria::CodeText, "Code:"},
           {&SearchCriteria::NameText, "Name:"},
           {&SearchCriteria::OemText, "OEM:"}};
    for (const auto &[field, caption] : fields) {
        SearchCriteria tooLong;
        // Adds eleven characters to 999, giving 1010. One field at a time is too long, so the
        // message has to name the right caption.
        tooLong.*field = (longest + QStringLiteral(" 0123456789")).toStdString();
        try {
            BuildSearchStatementQt(tooLong, QStringLiteral("Eng"), hasher);
            ADD_FAILURE() << caption;
        } catch (const ESearchLimitError &e) {
            EXPECT_EQ(e.message(),
                      QLatin1String(caption)
                          + QStringLiteral(" the search takes at most 1000 characters."));
        }
    }
}

TEST_F(SearchResults, LayoutStepsFollowTheResult)
{
    std::vector<std::string> steps;
    bool kindsChanged = true;
    TSearchLayoutHooks hooks;
    hooks.DetachGrid = [&] { steps.push_back("detach"); };
    hooks.AttachGrid = [&] { steps.push_back("attach"); };
    hooks.LayoutMode = [] { return 1; };
    hooks.ShowDetailPanel = [&] { steps.push_back("show"); };
    hooks.ClearDetailPanel = [&] { steps.push_back("clear"); };
    // Read through a reference, so the reset made by ClearPropertyKindsChanged is seen by the next
    // search.
    hooks.PropertyKindsChanged = [&] { return kindsChanged; };
    hooks.ApplyLayout = [&](int mode, bool force) {
        steps.push_back("layout " + std::to_string(mode) + (force ? " forced" : ""));
    };
    hooks.ClearPropertyKindsChanged = [&] { kindsChanged = false; };
    TOemHasher hasher;
    QStringList words;
    TQuery query(db);
    SearchCriteria c = CarJoints();
    BuildAndRunSearch(
        query, [&] { return c; }, QStringLiteral("Eng"), hasher, words, hooks);
    // The panel is updated while the grid is detached, and the layout comes after it is attached
    // again. It is forced because the property kinds had changed.
    EXPECT_EQ(steps, (std::vector<std::string> {"detach", "show", "attach", "layout 1 forced"}));
    EXPECT_FALSE(kindsChanged);

    steps.clear();
    c.CodeText = "nothing-like-it";
    BuildAndRunSearch(
        query, [&] { return c; }, QStringLiteral("Eng"), hasher, words, hooks);
    // Without rows the panel is cleared, not filled. The flag was reset by the first search, so
    // this layout is not forced.
    EXPECT_EQ(steps, (std::vector<std::string> {"detach", "clear", "attach", "layout 1"}));
    // An empty result is still an open query, unlike the failed opening tested above.
    EXPECT_TRUE(query.active());
    EXPECT_EQ(query.recordCount(), 0);

    steps.clear();
    hooks.LayoutMode = [] { return 0; }; // the detail panel is not shown yet
    BuildAndRunSearch(
        query, [&] { return c; }, QStringLiteral("Eng"), hasher, words, hooks);
    // In mode 0 the panel is neither filled nor cleared, but the layout step still asks for mode
    // 1.
    EXPECT_EQ(steps, (std::vector<std::string> {"detach", "attach", "layout 1"}));
}
