// SplitSearchWords, FoldSearchText, FormatSqlReal, ParseSqlReal, RoundHalfEven, periods; the
// dimension filter of each kind.
#include "lookup/LookupCriteria.h"
#include "lookup/LookupError.h"
#include "lookup/LookupText.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

#include <limits>

using namespace lookup;

namespace {

struct WordCase
{
    const char *text;
    bool oem;
    std::vector<std::string> words;
};

// Whether `run` throws the look-up layer's error for a text that is no number.
template<class Run> bool ThrowsConvertError(Run run)
{
    // False covers both no error and an error of another kind. Exceptions of other types are not
    // caught here and fail the test through GoogleTest.
    try {
        run();
    } catch (const TLookupError &e) {
        return e.kind() == TLookupErrorKind::Convert;
    }
    return false;
}

// It shares the unnamed namespace with WordCase so that GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const WordCase &c, std::ostream *os)
{
    *os << (c.oem ? "OEM " : "") << c.text;
}

class SplitWords : public ::testing::TestWithParam<WordCase>
{
};

} // namespace

TEST_P(SplitWords, GivesTheWordsInOrder)
{
    const WordCase &c = GetParam();
    // The vector starts with a stale entry to prove that the call replaces its content instead of
    // adding to it; the cases that expect no words depend on this too.
    std::vector<std::string> words {"left over from an earlier text"};
    SplitSearchWords(c.text, c.oem, words);
    EXPECT_EQ(words, c.words) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitWords,
    ::testing::Values(
        WordCase {"ab 12 AB", false, {"AB", "12"}}, // the repeat is dropped, first place kept
        WordCase {"\"ab 12\"", false, {"AB12"}}, // quoted: one word, the blank folded away
        WordCase {"ёлка", false, {"ЕЛКА"}}, WordCase {"Ёж-12/b", false, {"ЕЖ-12B"}},
        WordCase {"\"a\"\"b\" c", false, {"AB", "C"}}, // a doubled quote stands for one
        WordCase {"\"ab 12", false, {"AB12"}}, // no closing quote: up to the end
        WordCase {"\"ab\"cd", false, {"AB", "CD"}}, // the next word starts after the quote
        WordCase {" \t x1\r\n\x01y2  ", false, {"X1", "Y2"}}, // blanks and control characters
        WordCase {"%_ ab_c 10%", false, {"ABC", "10"}}, // no wildcard survives folding
        WordCase {"-", false, {"-"}}, WordCase {"#12 #12", false, {"#12"}},
        WordCase {"é ü ß", false, {}}, // other letters are not searchable
        WordCase {"\"\" \"  \"", false, {}}, WordCase {"", false, {}},
        WordCase {"oc-123/45", true, {"0C12345"}}, WordCase {"oc 123", true, {"0C", "123"}},
        WordCase {"\"oc 123\"", true, {"0C123"}}, WordCase {"- /", true, {}},
        WordCase {"ос12 OC12", true, {"0C12"}}, // Cyrillic look-alikes equal their Latin twins
        WordCase {"ёж", true, {"EЖ"}}));

TEST(SearchText, FoldsCodesAndNames)
{
    // Folding keeps the case; the capitals in the split words above come from a separate step. The
    // slash is dropped, while the hyphen counts as searchable.
    EXPECT_EQ(FoldSearchText("Ёж-12/b"), "Еж-12b");
    EXPECT_EQ(FoldSearchText("a.b,c;d'e\"f"), "abcdef");
    EXPECT_EQ(FoldSearchText("АаЯяЁё"), "АаЯяЕе");
    EXPECT_EQ(FoldSearchText("ЄІЇ١٢"), ""); // other scripts, other digits
    // Only the ends are trimmed, and control characters count as blanks there, so the hyphen is
    // what remains.
    EXPECT_EQ(TrimSearchBlanks("\x01 \t-\n "), "-");
}

TEST(SearchText, FormatsRealsForStatements)
{
    // Several values carry binary noise that 15 significant digits remove: 0.1 + 0.2 is stored as
    // slightly more than 0.3 and must come out as "0.3". The pair 0.00001 and 1e-6 shows where the
    // exponent form begins.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {22.5 - 0.1 - 0.001, "22.399"},
        {22.5 + 0.2 + 0.001, "22.701"},
        {0, "0"},
        {-0.0, "0"},
        {2, "2"},
        {-0.5, "-0.5"},
        {0.1 + 0.2, "0.3"},
        {123456.789, "123456.789"},
        {0.00001, "0.00001"},
        {1e-6, "1e-06"},
        {99.999, "99.999"},
        {1.0 / 3, "0.333333333333333"},
        {0.999, "0.999"},
        {10.0 - 0.001, "9.999"},
    };
    // The decimal separator of the user's locale never reaches a statement.
    const QLocale before;
    // Qt's default locale and the C library's are separate settings, and either could bring in a
    // decimal comma, so both are switched.
    QLocale::setDefault(QLocale(QLocale::German));
    // Where this locale is not installed, setlocale returns null and changes nothing; the loop
    // then runs under the numeric locale already in force.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto &c : cases)
        EXPECT_EQ(FormatSqlReal(c.value), c.text) << c.text;
    // Both settings hold for the whole process and would leak into later tests. The loop uses
    // EXPECT, which does not leave the function on a mismatch, so these lines are still reached.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
    EXPECT_TRUE(ThrowsConvertError([] { FormatSqlReal(std::numeric_limits<double>::infinity()); }));
}

TEST(SearchText, ParsesRealsWithAPointOnly)
{
    EXPECT_DOUBLE_EQ(ParseSqlReal("0.05"), 0.05);
    EXPECT_DOUBLE_EQ(ParseSqlReal(" 1.5 "), 1.5);
    EXPECT_DOUBLE_EQ(ParseSqlReal("-0.1"), -0.1);
    EXPECT_DOUBLE_EQ(ParseSqlReal(".5"), 0.5);
    EXPECT_DOUBLE_EQ(ParseSqlReal("3"), 3);
    EXPECT_DOUBLE_EQ(ParseSqlReal("1E-2"), 0.01);
    // "1e400" is well formed but too large for a double; the others break the form. All must end
    // in the same Convert error.
    for (const char *bad :
         {"", " ", "1,5", "1.000,5", "abc", "1.5x", "0x10", "1e400", "nan", "inf", "1 000"})
        EXPECT_TRUE(ThrowsConvertError([bad] { ParseSqlReal(bad); })) << bad;
}

TEST(SearchText, RoundsTolerancesHalvesToEven)
{
    // A half goes to the even neighbour: 1.5 and 2.5 both give 2, and -0.5 gives 0.
    const std::pair<double, int64_t> cases[]
        = {{0.5, 0},  {1.5, 2},  {2.5, 2},   {3.5, 4}, {0.49, 0},
           {1.51, 2}, {-0.5, 0}, {-1.5, -2}, {0, 0},   {7, 7}};
    for (const auto &[value, rounded] : cases)
        EXPECT_EQ(RoundHalfEven(value), rounded) << value;
    // The tolerance is rounded before it is applied: 0.5 becomes 0 and leaves 22, while 1.5
    // becomes 2 and gives 24 above and 20 below.
    EXPECT_EQ(WholeLowerBound(22, 0.5), 22);
    EXPECT_EQ(WholeUpperBound(22, 1.5), 24);
    EXPECT_EQ(WholeLowerBound(22, 1.5), 20);
    // A damaged catalogue's tolerance must not wrap the bounds round.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    constexpr int64_t highest = std::numeric_limits<int64_t>::max();
    // A tolerance beyond the 64-bit range must stop at the end of that range.
    EXPECT_EQ(WholeLowerBound(lowest + 3, 1e300), lowest);
    EXPECT_EQ(WholeUpperBound(highest - 3, 1e300), highest);
    // A negative tolerance moves the bounds the other way, so the lower one stops at the highest
    // value and the upper one at the lowest.
    EXPECT_EQ(WholeLowerBound(highest - 3, -1e300), highest);
    EXPECT_EQ(WholeUpperBound(lowest + 3, -1e300), lowest);
    // A tolerance that is not a number counts as none.
    EXPECT_EQ(WholeUpperBound(22, std::numeric_limits<double>::quiet_NaN()), 22);
}

TEST(SearchText, EncodesAndDecodesReleasePeriods)
{
    // The first year takes the upper digits and the second the lower four: 1995 * 10000 + 2003 =
    // 19952003.
    EXPECT_EQ(EncodeReleasePeriod(1995, 2003), 19952003);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(DecodeReleasePeriod(19952003), (TReleasePeriod {1995, 2003}));
    EXPECT_EQ(DecodeReleasePeriod(0), (TReleasePeriod {0, 0}));
    // An end year of 0 must survive the round trip as 0 and leave the first year alone.
    EXPECT_EQ(DecodeReleasePeriod(EncodeReleasePeriod(2010, 0)), (TReleasePeriod {2010, 0}));
    EXPECT_EQ(DecodeReleasePeriod(EncodeReleasePeriod(1899, 2047)), (TReleasePeriod {1899, 2047}));
}

TEST(SearchCriteria, EachKindReachesItsOwnFilter)
{
    // Each kind is paired with a pointer to the member it should reach, so the check does not go
    // through Filter itself.
    const std::pair<TPropertyKind, PropertyFilter SearchCriteria::*> kinds[] = {
        {TPropertyKind::CvJoint, &SearchCriteria::CvJoint},
        {TPropertyKind::ArmBush, &SearchCriteria::ArmBush},
        {TPropertyKind::Bearing, &SearchCriteria::Bearing},
        {TPropertyKind::CylinderPiston, &SearchCriteria::CylinderPiston},
        {TPropertyKind::BrakePad, &SearchCriteria::BrakePad},
    };
    for (const auto &[kind, field] : kinds) {
        // A fresh object for each kind keeps a value written for an earlier one from hiding a
        // wrong mapping.
        SearchCriteria c;
        c.Filter(kind).Type = 7;
        const SearchCriteria &read = c;
        EXPECT_EQ((c.*field).Type, 7) << int(kind);
        // Comparing addresses shows that the const overload returns the member itself and not a
        // copy with equal content.
        EXPECT_EQ(&read.Filter(kind), &(c.*field)) << int(kind);
        // A second object gets just the expected member; equality then shows that the write
        // through Filter touched nothing else that the comparison covers.
        SearchCriteria only;
        only.*field = c.*field;
        EXPECT_EQ(c, only) << "no other field changed, kind " << int(kind);
    }
}
