// BuildSearchStatementQt line by line (conditions, sort orders, words); DecideGroup and
// CategoryPropertyKinds.
#include "search/SearchStatement.h"
#include "core/OemHasher.h"
#include "search/SearchChoices.h"

#include <gtest/gtest.h>

using lookup::CategoryPropertyKinds;
using lookup::DecideGroup;
using lookup::kKindArmBush;
using lookup::kKindBearing;
using lookup::kKindCvJoint;
using lookup::kKindPistonAndBrakePad;
using lookup::PropertyFilter;
using lookup::SearchCriteria;
using lookup::TGroupDecision;
using lookup::TGroupRow;
using lookup::TKindSet;
using lookup::TOemHasher;

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of TSearchParam. Moved into the unnamed namespace below, it would no longer be picked up and a
// failed params comparison would lose its readable name="value" form.
void PrintTo(const TSearchParam &param, std::ostream *os)
{
    *os << param.Name.toStdString() << '=' << '"' << param.Value.toStdString() << '"';
}

namespace {

const QString kHead[] = {
    QStringLiteral("SELECT DISTINCT p.Part_ID, p.Code, v.Name AS Vendor, p.EngName AS Name, "
                   "ol.OEMList, pc.SubGroup "),
    QStringLiteral("FROM [Part] p"),
    QStringLiteral("INNER JOIN Vendor v ON (p.Vendor = v.Vendor_ID)"),
    QStringLiteral("INNER JOIN OEMRelated ol ON (p.Part_ID = ol.[Part])"),
};
// Both compatibility joins use the alias pc, which lets a condition such as pc.[Group] = 5 read
// the same in car mode and in text-link mode.
const QString kCarJoin = QStringLiteral("INNER JOIN PartCompat pc ON (pc.Part = p.Part_ID)");
const QString kTextJoin = QStringLiteral("INNER JOIN TextCompat pc ON (pc.[Part] = p.Part_ID)");
// The closing line for sort order 0 and also for order values the builder does not know, as the 7
// and -1 cases show.
const QString kByName = QStringLiteral("ORDER BY p.Name ASC;");

// Puts the fixed head before the body, so a case spells out only what follows the OEMRelated join:
// further joins, conditions and the ORDER BY line.
QStringList Statement(const QStringList &body)
{
    QStringList lines(std::begin(kHead), std::end(kHead));
    return lines + body;
}

// Each call gets its own hasher, so no test depends on what an earlier one hashed. The default
// prefix matches kHead; a test passing another prefix cannot compare its first line through
// Statement().
TSearchStatement Build(const SearchCriteria &c, const QString &prefix = QStringLiteral("Eng"))
{
    TOemHasher hasher;
    return BuildSearchStatementQt(c, prefix, hasher);
}

// Default criteria are in text-link mode, so car mode has to be switched on explicitly. Nothing
// else is set here, which leaves the statement without a WHERE line until the test adds a choice.
SearchCriteria Car()
{
    SearchCriteria c;
    c.TrueModelMode = true;
    return c;
}

} // namespace

// Shows the general rule on one small statement: the first condition written opens with WHERE and
// the later ones with AND, whichever fields they come from. The mark must match exactly, while the
// model also accepts rows where pc.Model is NULL.
TEST(SearchStatement, WorkedExampleLineByLine)
{
    SearchCriteria c = Car();
    c.VendorID = 3;
    c.GroupID = 5;
    c.MarkID = 12;
    c.ModelID = 77;
    c.SortOrder = 0;
    const TSearchStatement s = Build(c);
    EXPECT_EQ(
        s.Lines,
        Statement({kCarJoin, "WHERE (p.Vendor = 3)", "AND (pc.[Group] = 5)", "AND (pc.Mark = 12)",
                   "AND (pc.Model = 77 OR (pc.Model IS NULL))", kByName}));
    // Ids are written into the text as numbers; only text values become bound parameters, so this
    // list stays empty.
    EXPECT_TRUE(s.Params.empty());
    // Text() puts a line break between lines but none after the last one.
    EXPECT_EQ(s.Text(), s.Lines.join(u'\n'));
}

// The flag is passed by reference and carries the state between calls: false yields "WHERE (" and
// turns it true, after which each call yields "AND (". Both prefixes open a bracket that the
// condition following them has to close.
TEST(SearchStatement, NextConditionPrefixOpensWithWhereThenAnd)
{
    bool written = false;
    EXPECT_STREQ(lookup::NextConditionPrefix(written), "WHERE (");
    EXPECT_TRUE(written);
    EXPECT_STREQ(lookup::NextConditionPrefix(written), "AND (");
    EXPECT_STREQ(lookup::NextConditionPrefix(written), "AND (");
}

namespace {

// One row of the table tests: a change applied to default criteria, and the lines and parameters
// that must result.
struct StatementCase
{
    const char *name;
    // Called inside the test body on fresh criteria, so a case begins in text-link mode with
    // nothing chosen and cannot inherit fields from another case.
    std::function<void(SearchCriteria &)> set;
    QStringList body; // the lines after the OEMRelated join
    // Empty by default, so a case that leaves it out still asserts that nothing was bound.
    std::vector<TSearchParam> params = {};
};

// Lets GoogleTest show the case name where it would otherwise have no readable form for a struct
// holding a std::function.
void PrintTo(const StatementCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds no state of its own. The suite is instantiated three times below, as Selection, Properties
// and Words, and all of their cases run through the one test body that follows.
class Conditions : public ::testing::TestWithParam<StatementCase>
{
};

} // namespace

// Compares whole lists, so an additional line, a missing one or a changed order fails just as a
// wrong condition does. The parameters are compared in order as well.
TEST_P(Conditions, GiveTheirLinesInOrder)
{
    const StatementCase &t = GetParam();
    SearchCriteria c;
    t.set(c);
    const TSearchStatement s = Build(c);
    EXPECT_EQ(s.Lines, Statement(t.body)) << t.name;
    EXPECT_EQ(s.Params, t.params) << t.name;
}

// Covers the plain choices: ids, periods and the text link. The instantiation name must differ
// from the others of the same suite, because it becomes part of the test names.
INSTANTIATE_TEST_SUITE_P(
    Selection, Conditions,
    ::testing::Values(
        StatementCase {"nothing chosen, car mode: no WHERE",
                       [](SearchCriteria &c) { c.TrueModelMode = true; },
                       {kCarJoin, kByName}},
        StatementCase {"nothing chosen, text links", [](SearchCriteria &) {}, {kTextJoin, kByName}},
        StatementCase {"ids of 0 or less restrict nothing",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           c.VendorID = -1, c.GroupID = 0, c.SubGroupID = -5, c.MarkID = 0;
                           // A PeriodEnd of 2000 without a begin adds no condition: it is
                           // PeriodBegin that decides whether the period counts at all.
                           c.ModelID = -1, c.BodyID = 0, c.PeriodBegin = 0, c.PeriodEnd = 2000;
                           c.EngineID = -3, c.TransmissionID = 0;
                       },
                       {kCarJoin, kByName}},
        StatementCase {"every car column but the mark also matches NULL",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           // Eight different ids make a mix-up of two columns visible. Vendor,
                           // group and mark must be equal; for the other five, a row with NULL in
                           // the column matches whichever id was chosen.
                           c.VendorID = 1, c.GroupID = 2, c.SubGroupID = 3, c.MarkID = 4;
                           c.ModelID = 5, c.BodyID = 6, c.EngineID = 7, c.TransmissionID = 8;
                       },
                       {kCarJoin, "WHERE (p.Vendor = 1)", "AND (pc.[Group] = 2)",
                        "AND (pc.SubGroup = 3 OR (pc.SubGroup IS NULL))", "AND (pc.Mark = 4)",
                        "AND (pc.Model = 5 OR (pc.Model IS NULL))",
                        "AND (pc.[Body] = 6 OR (pc.[Body] IS NULL))",
                        "AND (pc.[Engine] = 7 OR (pc.[Engine] IS NULL))",
                        "AND (pc.Transmission = 8 OR (pc.Transmission IS NULL))", kByName}},
        StatementCase {"period without end: contains the year",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           // With a single year the row's range must contain it: a row from 1999
                           // to 2005 matches 2003, one from 2004 to 2010 does not.
                           c.PeriodBegin = 2003, c.PeriodEnd = 0;
                       },
                       {kCarJoin, "WHERE (pc.[Begin] <= 2003 AND pc.[End] >= 2003)", kByName}},
        StatementCase {"period with a negative end: contains the year",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           // A negative end is treated like 0, so this gives the same line as the
                           // case before.
                           c.PeriodBegin = 2003, c.PeriodEnd = -1;
                       },
                       {kCarJoin, "WHERE (pc.[Begin] <= 2003 AND pc.[End] >= 2003)", kByName}},
        StatementCase {"period of one year: contains the year",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           // An end equal to the begin takes the single-year form too, not the
                           // NOT(...) form of a longer period.
                           c.PeriodBegin = 2003, c.PeriodEnd = 2003;
                       },
                       {kCarJoin, "WHERE (pc.[Begin] <= 2003 AND pc.[End] >= 2003)", kByName}},
        StatementCase {"period of several years: overlap",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           // The row's range only has to touch the chosen one. A row from 1990 to
                           // 1999 matches, since its end is not below 1999; a row from 2006 on
                           // fails because its begin is above 2005.
                           c.VendorID = 9, c.PeriodBegin = 1999, c.PeriodEnd = 2005;
                       },
                       {kCarJoin, "WHERE (p.Vendor = 9)",
                        "AND (NOT(pc.[Begin] > 2005 OR pc.[End] <1999))", kByName}},
        StatementCase {"text links: category and bound text link, car fields ignored",
                       [](SearchCriteria &c) {
                           c.VendorID = 7, c.GroupID = 8, c.SubGroupID = 9;
                           // None of these appear in the expected lines: with TrueModelMode left
                           // false, only vendor, group, subgroup and the text link take part.
                           c.MarkID = 1, c.ModelID = 2, c.BodyID = 3, c.PeriodBegin = 1999;
                           c.EngineID = 4, c.TransmissionID = 5;
                           // Quotes and a line break must reach the parameter unchanged. They
                           // cannot disturb the statement because its text holds only the
                           // :TextLink placeholder.
                           c.TextLink = "Lada 2107 \"Zhiguli\" 'x'\n1982-2012";
                       },
                       {kTextJoin, "WHERE (p.Vendor = 7)", "AND (pc.[Group] = 8)",
                        "AND (pc.SubGroup = 9 OR (pc.SubGroup IS NULL))", "AND (",
                        "pc.TextLink = :TextLink)", kByName},
                       {{":TextLink", "Lada 2107 \"Zhiguli\" 'x'\n1982-2012"}}},
        StatementCase {"an empty text link is a choice too",
                       [](SearchCriteria &c) { c.TextLink = std::string(); },
                       {kTextJoin, "WHERE (", "pc.TextLink = :TextLink)", kByName},
                       {{":TextLink", ""}}},
        StatementCase {"the text link is no car-mode condition",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           // The mirror of the text-link case: in car mode a set TextLink gives
                           // neither a condition nor a parameter.
                           c.TextLink = "x";
                       },
                       {kCarJoin, kByName}},
        StatementCase {"negative numbers keep their sign",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           // An end before the begin still takes the several-years form, and the
                           // two years are not swapped: 1999 is compared with pc.[Begin] and 2000
                           // with pc.[End].
                           c.PeriodBegin = 2000, c.PeriodEnd = 1999;
                       },
                       {kCarJoin, "WHERE (NOT(pc.[Begin] > 1999 OR pc.[End] <2000))", kByName}}));

namespace {

// What one SortOrder value adds in each mode. There is a list of joins for car mode only, because
// text-link mode sorts without additional joins.
struct SortCase
{
    int order;
    QStringList carJoins;
    QString car;
    QString text;
};

// Names the failing case by its sort order.
void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << "sort order " << c.order;
}

class SortOrders : public ::testing::TestWithParam<SortCase>
{
};

} // namespace

// Runs the same criteria through both modes. The vendor condition is there to fix the positions:
// sort joins go after the compatibility join and before WHERE, and ORDER BY comes last.
TEST_P(SortOrders, JoinAndOrderInBothModes)
{
    const SortCase &t = GetParam();
    SearchCriteria c = Car();
    c.SortOrder = t.order;
    c.VendorID = 2;
    EXPECT_EQ(Build(c).Lines,
              Statement(QStringList {kCarJoin} + t.carJoins
                        + QStringList {"WHERE (p.Vendor = 2)", t.car}));
    // Only the mode changes, so any difference from the first expectation comes from TrueModelMode
    // and not from the other fields.
    c.TrueModelMode = false;
    EXPECT_EQ(Build(c).Lines, Statement({kTextJoin, "WHERE (p.Vendor = 2)", t.text}));
}

// The sort joins are LEFT JOINs because pc.Model, pc.[Body] and similar columns may be NULL, and
// an INNER JOIN would drop those rows just for choosing an order. In text-link mode, order 2 sorts
// by the link text itself and orders 3 to 6 fall back to the name. The unknown values 7 and -1
// fall back to the name in both modes.
INSTANTIATE_TEST_SUITE_P(
    Orders, SortOrders,
    ::testing::Values(
        SortCase {0, {}, "ORDER BY p.Name ASC;", "ORDER BY p.Name ASC;"},
        SortCase {1, {}, "ORDER BY p.Code, p.Name ASC;", "ORDER BY p.Code, p.Name ASC;"},
        SortCase {2,
                  {"LEFT JOIN Mark ks ON (ks.Mark_ID = pc.Mark)",
                   "LEFT JOIN Model ms ON (ms.Model_ID = pc.Model)"},
                  "ORDER BY ks.Name, ms.Name, p.Name ASC;",
                  "ORDER BY pc.TextLink, p.Name ASC;"},
        SortCase {3,
                  {"LEFT JOIN Mark ks ON (ks.Mark_ID = pc.Mark)",
                   "LEFT JOIN [Body] bs ON (bs.Body_ID = pc.[Body])"},
                  "ORDER BY ks.Name, bs.Name, p.Name ASC;",
                  "ORDER BY p.Name ASC;"},
        SortCase {4,
                  {"LEFT JOIN Mark ks ON (ks.Mark_ID = pc.Mark)",
                   "LEFT JOIN [Engine] es ON (es.Engine_ID = pc.[Engine])"},
                  "ORDER BY ks.Name, es.Name, p.Name ASC;",
                  "ORDER BY p.Name ASC;"},
        SortCase {5,
                  {"LEFT JOIN Mark ks ON (ks.Mark_ID = pc.Mark)",
                   "LEFT JOIN Transmission ts ON (ts.Transmission_ID = pc.Transmission)"},
                  "ORDER BY ks.Name, ts.Name, p.Name ASC;",
                  "ORDER BY p.Name ASC;"},
        SortCase {6,
                  {"LEFT JOIN SubGroup ss ON (ss.SubGroup_ID = pc.SubGroup)"},
                  "ORDER BY ss.Name, p.Name ASC;",
                  "ORDER BY p.Name ASC;"},
        SortCase {7, {}, "ORDER BY p.Name ASC;", "ORDER BY p.Name ASC;"},
        SortCase {-1, {}, "ORDER BY p.Name ASC;", "ORDER BY p.Name ASC;"}));

// The prefix is placed directly before "Name" in the column, so an empty one gives p.Name where
// "Eng" gives p.EngName. The alias stays Name, which keeps the result column the same for either
// prefix.
TEST(SearchStatement, RussianReadsThePlainNameColumn)
{
    const TSearchStatement s = Build(Car(), QString());
    EXPECT_EQ(s.Lines.first(),
              QStringLiteral("SELECT DISTINCT p.Part_ID, p.Code, v.Name AS Vendor, "
                             "p.Name AS Name, ol.OEMList, pc.SubGroup "));
}

namespace {

// Fills a filter from the front: the first value belongs to column A, the second to B, up to E for
// the fifth. Entries not given keep their defaults. std::copy does not check the target's size, so
// a list must not be longer than the filter's array. A type of -1 stands for no type, while 0 is a
// real one.
PropertyFilter Filter(int type, std::initializer_list<double> values,
                      std::initializer_list<double> minus = {},
                      std::initializer_list<double> plus = {})
{
    PropertyFilter f;
    f.Type = type;
    std::copy(values.begin(), values.end(), f.Value.begin());
    std::copy(minus.begin(), minus.end(), f.Minus.begin());
    std::copy(plus.begin(), plus.end(), f.Plus.begin());
    return f;
}

// Expected before the compatibility join, unlike the other option joins, which come after it.
const QString kJointJoin = QStringLiteral("INNER JOIN OptionsJoint oj ON (p.Part_ID = oj.[Part])");
const QString kArmBushJoin
    = QStringLiteral("INNER JOIN OptionsArmBush abs ON (abs.[Part] = p.Part_ID)");
// Sort order 3 uses the alias bs as well, for [Body]. The two do not meet, because that join is
// written in car mode only and this one in text-link mode only.
const QString kBearingJoin
    = QStringLiteral("INNER JOIN OptionsBearing bs ON (bs.[Part] = p.Part_ID)");
// Kind 4 covers two option tables. This join and the brake pad join are each written only when
// their own filter has something set.
const QString kPistonJoin
    = QStringLiteral("INNER JOIN OptionsPistonCylinder cps ON (cps.[Part] = p.Part_ID)");
const QString kPadJoin
    = QStringLiteral("INNER JOIN OptionsBrakePad bps ON (bps.[Part] = p.Part_ID)");
// Two steps from a part to its OEM rows, through OemPart. They are expected directly after the
// head, before any option or compatibility join.
const QString kOemJoins[] = {QStringLiteral("INNER JOIN OemPart op ON (p.Part_ID = op.[Part])"),
                             QStringLiteral("INNER JOIN OEM o ON (op.[OEM] = o.[OEM])")};

} // namespace

// Covers the option tables: which joins a property kind brings, and how value, Minus and Plus
// become a range.
INSTANTIATE_TEST_SUITE_P(
    Properties, Conditions,
    ::testing::Values(
        StatementCase {"CV joint, car mode: whole-number A and C, real B",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           c.PropertyKinds.set(kKindCvJoint);
                           c.TransmissionID = 4;
                           // A and C end up as whole numbers, with halves going to the even
                           // neighbour: for A, 22 - 0.5 = 21.5 gives 22 and 22 + 1.5 = 23.5 gives
                           // 24; for C, 28.5 gives 28 and 32.5 gives 32. B stays real and gets a
                           // further 0.001 on each side: 22.5 - 0.1 - 0.001 = 22.399 and 22.5 +
                           // 0.2 + 0.001 = 22.701.
                           c.CvJoint = Filter(1, {22, 22.5, 30}, {0.5, 0.1, 1.5}, {1.5, 0.2, 2.5});
                       },
                       {kJointJoin, kCarJoin,
                        "WHERE (pc.Transmission = 4 OR (pc.Transmission IS NULL))",
                        "AND (oj.[Type] = 1)", "AND (oj.A BETWEEN (22) AND (24))",
                        "AND (oj.B BETWEEN (22.399) AND (22.701))",
                        "AND (oj.C BETWEEN (28) AND (32))", kByName}},
        StatementCase {"CV joint kind alone joins the options without conditions",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           // The join has an effect even without conditions: being an INNER JOIN,
                           // it keeps only parts that have a row in OptionsJoint.
                           c.PropertyKinds.set(kKindCvJoint);
                       },
                       {kJointJoin, kCarJoin, kByName}},
        StatementCase {"CV joint values apply without a type; 0 and less are not set",
                       [](SearchCriteria &c) {
                           c.PropertyKinds.set(kKindCvJoint);
                           // Only C is left, as 0 and -2 count as not set. With no tolerances its
                           // range is exactly 26 to 26, since the whole-number columns get no
                           // 0.001 margin.
                           c.CvJoint = Filter(-1, {0, -2, 26});
                       },
                       {kJointJoin, kTextJoin, "WHERE (oj.C BETWEEN (26) AND (26))", kByName}},
        StatementCase {"CV joint values without the kind: nothing",
                       [](SearchCriteria &c) {
                           // The kind set is the switch: without kKindCvJoint the filled filter
                           // adds neither the join nor a condition.
                           c.CvJoint = Filter(1, {22, 22.5, 30});
                       },
                       {kTextJoin, kByName}},
        StatementCase {
            "arm bush: quoted type, A on its whole part, B to D within tolerances",
            [](SearchCriteria &c) {
                c.PropertyKinds.set(kKindArmBush);
                // A ignores its tolerances of 3 and uses the whole part of 25.4, giving 25 up to
                // but not including 26. The others widen by tolerance plus 0.001: D is 12.25 -
                // 0.05 - 0.001 = 12.199 to 12.301, and C, with zero tolerance, still gets 9.999 to
                // 10.001.
                c.ArmBush
                    = Filter(245, {25.4, 22.5, 10, 12.25}, {3, 0.1, 0, 0.05}, {3, 0.2, 0, 0.05});
            },
            {kTextJoin, kArmBushJoin, "WHERE (", "abs.[Type] = \"245\")", "AND (", "abs.A >= 25",
             " AND abs.A < 26)", "AND (abs.B BETWEEN (22.399) AND (22.701))",
             "AND (abs.C BETWEEN (9.999) AND (10.001))",
             "AND (abs.D BETWEEN (12.199) AND (12.301))", kByName}},
        StatementCase {"arm bush A 25.99 is 25 to below 26",
                       [](SearchCriteria &c) {
                           c.PropertyKinds.set(kKindArmBush);
                           // The fraction is cut off, not rounded; rounding would move 25.99 into
                           // the range that starts at 26.
                           c.ArmBush = Filter(250, {25.99});
                       },
                       {kTextJoin, kArmBushJoin, "WHERE (", "abs.[Type] = \"250\")", "AND (",
                        "abs.A >= 25", " AND abs.A < 26)", kByName}},
        StatementCase {"arm bush A 26 is 26 to below 27",
                       [](SearchCriteria &c) {
                           c.PropertyKinds.set(kKindArmBush);
                           // A whole number opens its own range, so 26 falls in 26 to 27 and not
                           // at the end of the one before.
                           c.ArmBush = Filter(250, {26});
                       },
                       {kTextJoin, kArmBushJoin, "WHERE (", "abs.[Type] = \"250\")", "AND (",
                        "abs.A >= 26", " AND abs.A < 27)", kByName}},
        StatementCase {"arm bush without a type: no join, no condition",
                       [](SearchCriteria &c) {
                           c.PropertyKinds.set(kKindArmBush);
                           // Here the type is required: without it the given A and B are dropped
                           // together with the join. The CV joint differs, as its values work
                           // without a type.
                           c.ArmBush = Filter(-1, {25, 22});
                       },
                       {kTextJoin, kByName}},
        StatementCase {"bearing type without dimensions: join and type only",
                       [](SearchCriteria &c) {
                           c.PropertyKinds.set(kKindBearing);
                           // The type alone is enough to bring the join, and it is compared as
                           // quoted text, not as a number.
                           c.Bearing = Filter(222, {});
                       },
                       {kTextJoin, kBearingJoin, "WHERE (", "bs.[Type] = \"222\")", kByName}},
        StatementCase {"bearing: A and D",
                       [](SearchCriteria &c) {
                           c.PropertyKinds.set(kKindBearing);
                           // B and C are 0 and so are skipped, leaving A and D. D shows that the
                           // two tolerances are applied separately: 18 - 0.5 - 0.001 = 17.499 and
                           // 18 + 0.25 + 0.001 = 18.251.
                           c.Bearing = Filter(222, {40, 0, 0, 18}, {0, 0, 0, 0.5}, {0, 0, 0, 0.25});
                       },
                       {kTextJoin, kBearingJoin, "WHERE (", "bs.[Type] = \"222\")", "AND (",
                        "bs.A >= 40", " AND bs.A < 41)", "AND (bs.D BETWEEN (17.499) AND (18.251))",
                        kByName}},
        StatementCase {
            "kind 4 with a brake pad value only",
            [](SearchCriteria &c) {
                c.PropertyKinds.set(kKindPistonAndBrakePad);
                // No type is needed for this kind; one value above 0 brings the join. The range is
                // 120.5 - 0.5 - 0.001 = 119.999 to 121.001. With no piston value set,
                // OptionsPistonCylinder is not joined.
                c.BrakePad = Filter(-1, {0, 120.5}, {0, 0.5}, {0, 0.5});
            },
            {kTextJoin, kPadJoin, "WHERE (bps.B BETWEEN (119.999) AND (121.001))", kByName}},
        StatementCase {"kind 4 with piston and pad values",
                       [](SearchCriteria &c) {
                           c.PropertyKinds.set(kKindPistonAndBrakePad);
                           // The fifth value lands in column E. Piston comes before brake pad in
                           // both the joins and the conditions.
                           c.CylinderPiston = Filter(-1, {0, 0, 0, 0, 82}, {}, {});
                           c.BrakePad = Filter(-1, {50});
                       },
                       {kTextJoin, kPistonJoin, kPadJoin,
                        "WHERE (cps.E BETWEEN (81.999) AND (82.001))",
                        "AND (bps.A BETWEEN (49.999) AND (50.001))", kByName}},
        StatementCase {"text links: every kind in its order, CV joint last",
                       [](SearchCriteria &c) {
                           for (int k : {1, 2, 3, 4})
                               c.PropertyKinds.set(size_t(k));
                           // A text made only of dropped characters still brings the two OEM joins
                           // but no word condition, so the joins' place can be checked on its own.
                           c.OemText = "-";
                           c.TextLink = "t";
                           // Type 0 must give a condition, as only a negative type means none. The
                           // CV joint's join comes before the compatibility join, yet its
                           // condition is written after those of the other kinds.
                           c.CvJoint = Filter(0, {});
                           c.ArmBush = Filter(246, {});
                           c.Bearing = Filter(223, {});
                           // Kind 4 is set but BrakePad is left at its defaults, so only the
                           // piston join is expected.
                           c.CylinderPiston = Filter(-1, {70});
                       },
                       {kOemJoins[0], kOemJoins[1], kJointJoin, kTextJoin, kArmBushJoin,
                        kBearingJoin, kPistonJoin, "WHERE (", "pc.TextLink = :TextLink)", "AND (",
                        "abs.[Type] = \"246\")", "AND (", "bs.[Type] = \"223\")",
                        "AND (cps.A BETWEEN (69.999) AND (70.001))", "AND (oj.[Type] = 0)",
                        kByName},
                       {{":TextLink", "t"}}},
        StatementCase {"car mode writes only the CV joint conditions",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           // Kinds 2 to 4 are set and their filters filled, yet car mode leaves
                           // out their joins as well as their conditions.
                           for (int k : {2, 3, 4})
                               c.PropertyKinds.set(size_t(k));
                           c.ArmBush = Filter(246, {10});
                           c.Bearing = Filter(223, {10});
                           c.CylinderPiston = Filter(-1, {70});
                           c.BrakePad = Filter(-1, {70});
                       },
                       {kCarJoin, kByName}}));

// Covers the free-text fields. Words are put in upper case and repeats dropped, so "ab 12 AB"
// gives just AB and 12, each with its own numbered parameter. The words of one field are joined by
// OR inside a single bracket. For an OEM word the hash goes into the text as a number, and the
// word is the left side of LIKE because the stored Tail is the pattern.
INSTANTIATE_TEST_SUITE_P(
    Words, Conditions,
    ::testing::Values(
        StatementCase {
            "code words joined by OR, each bound",
            [](SearchCriteria &c) { c.CodeText = "ab 12 AB"; },
            {kTextJoin, "WHERE (", "p.Code LIKE :Code1", "OR p.Code LIKE :Code2", ")", kByName},
            {{":Code1", "%AB%"}, {":Code2", "%12%"}}},
        StatementCase {"name words test the name and the description",
                       [](SearchCriteria &c) {
                           c.VendorID = 1;
                           // The word comes out in upper case with ё turned into Е. One parameter
                           // serves both columns, so :Name1 appears twice in the text but once in
                           // the list.
                           c.NameText = "ёлка";
                       },
                       {kTextJoin, "WHERE (p.Vendor = 1)", "AND (",
                        "(p.LookupName LIKE :Name1 OR p.LookupDescription LIKE :Name1)", ")",
                        kByName},
                       {{":Name1", "%ЕЛКА%"}}},
        StatementCase {"OEM word: its hash in the text, the word bound against the tail",
                       [](SearchCriteria &c) { c.OemText = " abc "; },
                       {kOemJoins[0], kOemJoins[1], kTextJoin, "WHERE (",
                        "(o.OEM = -1029588107 AND ((o.Tail IS NULL) OR (:Oem1 LIKE o.Tail)))", ")",
                        kByName},
                       {{":Oem1", "ABC"}}},
        StatementCase {"an OEM text of dropped characters keeps the joins only",
                       [](SearchCriteria &c) { c.OemText = "- /"; },
                       {kOemJoins[0], kOemJoins[1], kTextJoin, kByName}},
        StatementCase {"a blank OEM text adds nothing",
                       [](SearchCriteria &c) { c.OemText = " \t\r\n"; },
                       {kTextJoin, kByName}},
        StatementCase {"a code of dropped characters adds nothing",
                       [](SearchCriteria &c) { c.CodeText = "/ . ,"; },
                       {kTextJoin, kByName}},
        StatementCase {"code, name and OEM in that order after everything else",
                       [](SearchCriteria &c) {
                           c.TrueModelMode = true;
                           c.SortOrder = 1;
                           c.MarkID = 3;
                           // The quotes keep the inner space from splitting the text: it becomes
                           // the single word 0C123, with the space dropped and the letter O turned
                           // into a zero. The fields are set here in the reverse of the order in
                           // which their conditions are written.
                           c.OemText = "\"oc 123\"";
                           // Splits at the spaces into four words, X, OR, 11 and --, which appear
                           // only as parameter values. Unlike in an OEM text, the hyphens are
                           // kept.
                           c.NameText = "x' OR 1=1 --";
                           c.CodeText = "\"2108\"";
                       },
                       {kOemJoins[0], kOemJoins[1], kCarJoin, "WHERE (pc.Mark = 3)", "AND (",
                        "p.Code LIKE :Code1", ")", "AND (",
                        "(p.LookupName LIKE :Name1 OR p.LookupDescription LIKE :Name1)",
                        "OR (p.LookupName LIKE :Name2 OR p.LookupDescription LIKE :Name2)",
                        "OR (p.LookupName LIKE :Name3 OR p.LookupDescription LIKE :Name3)",
                        "OR (p.LookupName LIKE :Name4 OR p.LookupDescription LIKE :Name4)", ")",
                        "AND (",
                        "(o.OEM = " + HashOemTextQt(QStringLiteral("0C123"))
                            + " AND ((o.Tail IS NULL) OR (:Oem1 LIKE o.Tail)))",
                        ")", "ORDER BY p.Code, p.Name ASC;"},
                       {{":Code1", "%2108%"},
                        {":Name1", "%X%"},
                        {":Name2", "%OR%"},
                        {":Name3", "%11%"},
                        {":Name4", "%--%"},
                        {":Oem1", "0C123"}}}));

// Uses the overload that takes the caller's word list as working storage for splitting the text
// fields.
TEST(SearchStatement, ReusesTheWordListItIsGiven)
{
    SearchCriteria c;
    c.CodeText = "a";
    c.OemText = "b c";
    TOemHasher hasher;
    // The leftover entry proves that the list is emptied before use and not appended to.
    QStringList words {QStringLiteral("stale")};
    BuildSearchStatementQt(c, QStringLiteral("Eng"), hasher, words);
    EXPECT_EQ(words, (QStringList {"B", "C"})) << "the OEM text is split last";
}

// With a first argument of 0 the group's kinds are returned and the second argument is ignored.
// Otherwise the group's kinds play no part: the result holds just the given kind, or nothing when
// that is 0, negative or above 255.
TEST(SearchChoices, CategoryKindsFollowTheCategoryOrTheGroup)
{
    TKindSet group;
    group.set(1).set(3);
    TKindSet three;
    three.set(3);
    EXPECT_EQ(CategoryPropertyKinds(0, 2, group), group);
    EXPECT_EQ(CategoryPropertyKinds(5, 3, group), three);
    EXPECT_EQ(CategoryPropertyKinds(5, 0, group), TKindSet());
    EXPECT_EQ(CategoryPropertyKinds(5, 256, group), TKindSet()) << "kinds stop at 255";
    EXPECT_EQ(CategoryPropertyKinds(5, -1, group), TKindSet());
}

TEST(SearchChoices, GroupChoiceDecidesModeAndKinds)
{
    // Each row is a group id, its special kind and its compatibility type. The last two carry
    // kinds that must not enter a set: 0 means none and 300 is out of range.
    const std::vector<TGroupRow> rows = {{10, 1, 1}, {11, 3, 0}, {12, 0, 2}, {13, 300, 1}};
    // Group 0 means no single group: text-link mode, with the kinds of all rows merged. Rows 12
    // and 13 add nothing, which leaves 1 and 3.
    TGroupDecision all = DecideGroup(rows, 0);
    EXPECT_FALSE(all.TrueModelMode);
    EXPECT_EQ(all.GroupID, 0);
    EXPECT_EQ(all.GroupSpecialKinds, TKindSet().set(1).set(3));

    // A compatibility type of 1 turns on car mode, and only the chosen row's kind is kept.
    TGroupDecision car = DecideGroup(rows, 10);
    EXPECT_TRUE(car.TrueModelMode);
    EXPECT_EQ(car.GroupID, 10);
    EXPECT_EQ(car.GroupSpecialKinds, TKindSet().set(1));

    // A compatibility type of 0 gives text-link mode.
    TGroupDecision text = DecideGroup(rows, 11);
    EXPECT_FALSE(text.TrueModelMode);
    EXPECT_EQ(text.GroupSpecialKinds, TKindSet().set(3));

    EXPECT_TRUE(DecideGroup(rows, 12).GroupSpecialKinds.none());
    EXPECT_TRUE(DecideGroup(rows, 13).GroupSpecialKinds.none());

    // An id that is not in the rows is reported through Found and falls back to group 0, but in
    // car mode. That differs from asking for group 0 directly, which gives text-link mode, so the
    // two cases must not be merged.
    TGroupDecision missing = DecideGroup(rows, 99);
    EXPECT_FALSE(missing.Found);
    EXPECT_EQ(missing.GroupID, 0);
    EXPECT_TRUE(missing.TrueModelMode);

    // For a chosen vendor, the groups are limited to that vendor's and CompatType is read from the
    // joined row.
    EXPECT_EQ(GroupPanelQueryQt(7),
              QStringLiteral("SELECT g.Group_ID, g.Name, g.Special, vg.CompatType FROM [Group] g "
                             "INNER JOIN VG vg ON (g.Group_ID = vg.[Group]) WHERE vg.Vendor = 7 "
                             "ORDER BY g.Name ASC;"));
    // Without a vendor there is no such row to read, so every group is listed with a constant
    // CompatType of 1. The result keeps the same four columns in the same order.
    EXPECT_EQ(GroupPanelQueryQt(0),
              QStringLiteral("SELECT g.Group_ID, g.Name, g.Special, 1 AS "
                             "CompatType FROM [Group] g ORDER BY g.Name ASC;"));
}
