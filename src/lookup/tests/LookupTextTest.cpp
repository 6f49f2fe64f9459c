// The look-up layer's text rules against the QString rules they replace: every code point, a
// table of words, and reals formatted and read as QString did.
#include "lookup/LookupText.h"
#include "lookup/LookupError.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

// The QString rules as they were, the oracle of every comparison below.
namespace oracle {

// Code 0 is no blank, and neither is a no-break space (U+00A0), so this is narrower than
// QString::trimmed.
bool IsSearchBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// Both loops stop where begin meets end, so a text of blanks alone gives an empty string.
QString TrimSearchBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsSearchBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsSearchBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Keeps the case and drops whatever is not listed. It goes by UTF-16 units, so both halves of a
// surrogate pair fall out. Ё (U+0401) and ё (U+0451) lie outside the run from А to я, which is why
// they have branches of their own.
QString FoldSearchText(const QString &word)
{
    QString result;
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (u == u'#' || u == u'-' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')
            || (u >= u'a' && u <= u'z') || (u >= u'А' && u <= u'я'))
            result.append(c);
        else if (u == u'Ё')
            result.append(u'Е');
        else if (u == u'ё')
            result.append(u'е');
    }
    return result;
}

// A capital without an entry, such as Ж, comes back unchanged and so stays in the OEM word. Both
// the Latin O and the Cyrillic О become the digit 0.
char16_t LookAlikeOf(char16_t c)
{
    static const std::pair<char16_t, char16_t> table[]
        = {{u'\u0423', u'Y'}, {u'\u041A', u'K'}, {u'\u0401', u'E'}, {u'\u0415', u'E'},
           {u'\u041D', u'H'}, {u'\u0417', u'3'}, {u'\u0425', u'X'}, {u'\u0412', u'B'},
           {u'\u0410', u'A'}, {u'\u0420', u'P'}, {u'\u041E', u'0'}, {u'\u0421', u'C'},
           {u'\u041C', u'M'}, {u'\u0422', u'T'}, {u'O', u'0'}};
    for (const auto &[typed, becomes] : table) {
        if (typed == c)
            return becomes;
    }
    return c;
}

QString NormalizeOem(const QString &word)
{
    QString result;
    for (const QChar ch : word) {
        // Upper-casing comes first because the ranges below hold capitals only. It maps one unit
        // to one unit: ß has no such capital and is dropped, while ſ becomes S and is kept.
        const char16_t c = ch.toUpper().unicode();
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z' && c != u'O'))
            result.append(QChar(c));
        else if (c == u'O' || (c >= u'\u0410' && c <= u'\u042F') || c == u'\u0401')
            result.append(QChar(LookAlikeOf(c)));
    }
    return result;
}

// OEM numbers end at commas, semicolons and control characters; blanks stay inside them.
bool EndsOemWord(QChar c)
{
    // The bound is below 32, not up to it: a space is a search blank but does not end an OEM word
    // here.
    return c == u',' || c == u';' || (c.unicode() >= 1 && c.unicode() < 32);
}

// Cuts the text into words without folding them. A word that starts with a quote runs to its
// closing quote, or to the end of the text when there is none; any other word runs to the next
// ending character.
QStringList RawWords(const QString &text, bool oem)
{
    const auto ends = [oem](QChar c) { return oem ? EndsOemWord(c) : IsSearchBlank(c); };
    QStringList words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (;;) {
        // Blanks are skipped before a word in both modes, and so are runs of separators, so ",, ;"
        // yields no words. The character left at i ends no word, so the unquoted branch below
        // takes at least one and the outer loop moves on.
        while (i < n && (IsSearchBlank(text.at(i)) || ends(text.at(i))))
            ++i;
        if (i >= n)
            break;
        QString word;
        // A quote is special only at the start of a word; inside an unquoted one it is taken as an
        // ordinary character.
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // A doubled quote stands for one quote and does not close the word: "a""b" is
                    // read as a"b.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        word.append(u'"');
                        i += 2;
                        continue;
                    }
                    // Stepping over the closing quote lets the next word start right behind it,
                    // with no separator needed.
                    ++i;
                    break;
                }
                word.append(text.at(i++));
            }
        } else {
            while (i < n && !ends(text.at(i)))
                word.append(text.at(i++));
        }
        // An empty pair of quotes adds an empty word here; SplitSearchWords drops it.
        words.append(word);
    }
    return words;
}

QStringList SplitSearchWords(const QString &text, bool oem)
{
    QStringList words;
    for (const QString &raw : RawWords(text, oem)) {
        // Folding goes before upper-casing, and the order shows: ß is already gone when toUpper
        // would make SS of it, so "straße" gives STRAE and is no repeat of STRASSE.
        const QString word = oem ? NormalizeOem(raw) : FoldSearchText(raw).toUpper();
        // Emptiness is tested after folding, so a word made only of dropped characters disappears
        // too. A repeat is left out and the first one keeps its place.
        if (!word.isEmpty() && !words.contains(word, Qt::CaseInsensitive))
            words.append(word);
    }
    return words;
}

QString FormatSqlReal(double value)
{
    // The comparison also holds for negative zero, which therefore loses its sign.
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    // Very small and very large magnitudes take the 'g' form with 15 significant digits, which may
    // carry an exponent. 0.00001 itself still gets the plain decimal form, while 1e15 does not.
    if (magnitude < 0.00001 || magnitude >= 1e15)
        return QString::number(value, 'g', 15);
    // The decimals are chosen to give 15 significant digits: 1234.5678 has exponent 3, so 11
    // decimals, "1234.56780000000", which is trimmed to "1234.5678". For 999999999999999.9 the
    // logarithm rounds to 15, and max keeps the count from becoming -1.
    const int exponent = int(std::floor(std::log10(magnitude)));
    QString text = QString::number(value, 'f', std::max(0, 14 - exponent));
    // Zeros may go only behind a decimal point. From 1e14 up the text has no decimals, and
    // trimming it would change the number.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

bool ParseSqlReal(const QString &text, double &value)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    bool ok = false;
    if (number.match(trimmed).hasMatch())
        value = trimmed.toDouble(&ok);
    // "1e999" fits the pattern but is beyond the range of a double, so the form alone is not
    // enough.
    return ok && std::isfinite(value);
}

} // namespace oracle

std::string Utf8(const QString &text)
{
    return text.toStdString();
}

QString FromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

QStringList FromUtf8(const std::vector<std::string> &words)
{
    QStringList list;
    for (const std::string &word : words)
        list.append(FromUtf8(word));
    return list;
}

// A code point above U+FFFF becomes a surrogate pair, so the string may hold two units; the UTF-16
// length check relies on that.
QString OneCharacter(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Every code point, in four ranges that run side by side.
class EveryCodePoint : public ::testing::TestWithParam<std::pair<char32_t, char32_t>>
{
};

} // namespace

TEST_P(EveryCodePoint, AsTheQStringRules)
{
    int differences = 0;
    for (char32_t c = GetParam().first; c <= GetParam().second; ++c) {
        // Surrogates are no characters of their own and have no valid UTF-8 form, so there is
        // nothing to compare.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString qt = OneCharacter(c);
        const std::string utf8 = Utf8(qt);
        // Alone, and inside a word, where the blanks and quotes of the splitting also count.
        const QString inWord = QStringLiteral("a") + qt + QStringLiteral("1");
        const std::string inWordUtf8 = Utf8(inWord);
        // The character stands on both sides of the 5 to try trimming at either end; whatever is
        // not white space must stay on both.
        std::string aroundFive = utf8;
        aroundFive += '5';
        aroundFive += utf8;
        std::vector<std::string> words;
        // The comma expressions first fill words and then compare it, so each split is checked
        // before the next call reuses the vector. The chain stops at the first rule that differs,
        // and a code point counts once however many rules it breaks.
        const bool same = FromUtf8(lookup::NormalizeOem(utf8)) == oracle::NormalizeOem(qt)
            && FromUtf8(lookup::FoldSearchText(utf8)) == oracle::FoldSearchText(qt)
            && FromUtf8(lookup::FoldSearchWord(utf8)) == oracle::FoldSearchText(qt).toUpper()
            && FromUtf8(lookup::TrimSearchBlanks(inWordUtf8 + utf8))
                == oracle::TrimSearchBlanks(inWord + qt)
            && FromUtf8(lookup::TrimWhiteSpace(aroundFive))
                == (qt + QStringLiteral("5") + qt).trimmed()
            && lookup::Utf16Length(utf8) == size_t(qt.size())
            && (lookup::SplitSearchWords(inWordUtf8, false, words),
                FromUtf8(words) == oracle::SplitSearchWords(inWord, false))
            && (lookup::SplitSearchWords(inWordUtf8, true, words),
                FromUtf8(words) == oracle::SplitSearchWords(inWord, true));
        // Only the first ten differences of a range are listed, but the count goes on, so the
        // final check still shows the full number.
        if (!same && ++differences <= 10)
            ADD_FAILURE() << "U+" << std::hex << uint32_t(c);
    }
    EXPECT_EQ(differences, 0);
}

// The ranges include both ends and must join without a gap, since a code point left out would go
// unnoticed. They start at 1, so the null character is not tried.
INSTANTIATE_TEST_SUITE_P(LookupText, EveryCodePoint,
                         ::testing::Values(std::pair<char32_t, char32_t> {1, 0xFFFF},
                                           std::pair<char32_t, char32_t> {0x10000, 0x4FFFF},
                                           std::pair<char32_t, char32_t> {0x50000, 0x9FFFF},
                                           std::pair<char32_t, char32_t> {0xA0000, 0x10FFFF}));

TEST(LookupText, WordsAsTheQStringRules)
{
    // Many of these have capitals that grow (ß, ﬁ, ŉ), a title case of their own (ǅ) or
    // look-alikes in the other alphabet; the rest try quotes, separators and control characters.
    const char *const texts[] = {
        "straße STRASSE",
        "ﬁlter",
        "ıi İI",
        "ŉ ʼN",
        "ёлка ЁЛКА Ёлка",
        "съёмник СЪЁМНИК",
        "ſs",
        "ᲀᲁᲂᲃᲄᲅᲆ",
        "8200 349 375",
        "5QF 498 455 W, 1K0 407 271;8200 349 375\n21080-2215012\t2108",
        "\"a,b\" c, d ,, ;",
        "\"a\"\"b\" c \"d",
        "oO0 оО0 зЗ3",
        "Ab ab AB aB",
        "ǅ ǆ Ǆ",
        "Ω ω ὠ",
        "ⅰⅱ ⅠⅡ",
        "ｆｕｌｌ ＷＩＤＴＨ",
        "𐐨𐐀 𝔄",
        "a\u00A0b c\u2003d",
        "12\u0301 e\u0301",
        "x\x01y\x1F z",
        "\"\" \"\"\"\"",
        "-# #- -- ##",
        "Ǉ ǈ ǉ",
    };
    for (const char *text : texts) {
        const QString qt = QString::fromUtf8(text);
        // The two modes cut differently: "8200 349 375" is three search words but one OEM word,
        // 8200349375.
        for (const bool oem : {false, true}) {
            std::vector<std::string> words;
            lookup::SplitSearchWords(text, oem, words);
            EXPECT_EQ(FromUtf8(words), oracle::SplitSearchWords(qt, oem)) << text << oem;
        }
        EXPECT_EQ(FromUtf8(lookup::NormalizeOem(text)), oracle::NormalizeOem(qt)) << text;
        EXPECT_EQ(FromUtf8(lookup::FoldSearchText(text)), oracle::FoldSearchText(qt)) << text;
    }
}

TEST(LookupText, RealsAsQStringFormatsAndReadsThem)
{
    // The fixed seed makes a failure repeatable from run to run with the same standard library.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-12, 17);
    // 1e-5 and 9.99999999999999e-6 lie on either side of the change to exponent form, and 1e15
    // sits on the upper one. 4.9e-324 is the smallest positive double.
    std::vector<double> values = {0.001,
                                  -0.001,
                                  1e-5,
                                  9.99999999999999e-6,
                                  1e15,
                                  123456789012344.5,
                                  123456789012345.5,
                                  0.5,
                                  2.5,
                                  9999.001,
                                  1e-300,
                                  4.9e-324,
                                  -1234.5678,
                                  0.1 + 0.2,
                                  1.0 / 3.0,
                                  999999999999999.9};
    // Powers from -12 to 17 reach beyond both ends of the plain decimal form, so both branches of
    // the formatting are tried.
    for (int i = 0; i < 20000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Halves at the last digit kept, where rounding rules part.
    for (int i = 0; i < 2000; ++i)
        values.push_back(double(int64_t(random() % 2000000) * 2 + 1) / 2
                         * std::pow(10.0, exponent(random) % 8));
    for (const double value : values) {
        // How the result rows write reals: as text to 15 digits, and in their shortest form.
        EXPECT_EQ(FromUtf8(lookup::FormatRealG(value, 15)), QString::number(value, 'g', 15))
            << value;
        EXPECT_EQ(FromUtf8(lookup::FormatShortestReal(value)),
                  QString::number(value, 'g', QLocale::FloatingPointShortest))
            << value;
        const QString expected = oracle::FormatSqlReal(value);
        EXPECT_EQ(FromUtf8(lookup::FormatSqlReal(value)), expected) << value;
        double parsed = 0;
        // ASSERT, not EXPECT: without a parsed number the comparison below would mean nothing.
        ASSERT_TRUE(lookup::TryParseSqlReal(Utf8(expected), parsed)) << Utf8(expected);
        double oracleParsed = 0;
        ASSERT_TRUE(oracle::ParseSqlReal(expected, oracleParsed));
        // The yardstick is the oracle's reading, not value itself: 15 digits do not always bring a
        // double back, as 0.1 + 0.2 is written "0.3".
        EXPECT_EQ(parsed, oracleParsed) << Utf8(expected);
    }
    // These sit at the edges of the grammar and of the range: underflow, overflow, denormals, a
    // missing digit or exponent, and Unicode blanks around a number.
    const char *const texts[]
        = {"1e-999", "1e999", "1e-320", "2.5e-324", " 5. ", ".5",  "+.5e+3", "-0",
           "1,5",    "1.5.",  "e5",     "1e",       "+",    "",    " ",      "\u00A012\u3000",
           "0x10",   "inf",   "nan",    "1_0",      "١٢",   "5e+", "-.e1",   "00012.500"};
    for (const char *text : texts) {
        double ours = 0;
        double theirs = 0;
        const bool ok = lookup::TryParseSqlReal(text, ours);
        EXPECT_EQ(ok, oracle::ParseSqlReal(QString::fromUtf8(text), theirs)) << text;
        // Values are compared only for accepted texts; what a refused one leaves in the output is
        // not checked.
        if (ok) {
            EXPECT_EQ(ours, theirs) << text;
        }
    }
}

TEST(LookupText, WholeNumbersAsQStringReadsThem)
{
    // Both ends of the 32-bit range stand beside their first neighbour outside it. "012" is
    // decimal 12, not octal, and a sign needs digits right behind it.
    const char *const texts[] = {"12",         " 12",           "12 ",         "+12", "-12",
                                 "1 2",        "\t12",          "0x10",        "012", "2147483647",
                                 "2147483648", "-2147483648",   "-2147483649", "",    "+",
                                 "-",          "+-1",           "--1",         "١٢",  "12a",
                                 "1_0",        "\u00A012\u2028"};
    for (const char *text : texts) {
        int32_t ours = 0;
        bool ok = false;
        const int theirs = QString::fromUtf8(text).toInt(&ok, 10);
        EXPECT_EQ(lookup::ParseWholeNumber(text, ours), ok) << text;
        if (ok) {
            EXPECT_EQ(ours, theirs) << text;
        }
    }
}

TEST(LookupText, FormatsMessagesAsAChainOfArgs)
{
    EXPECT_EQ(lookup::FormatMessage("%2 then %1", {"a", "b"}), "b then a");
    // %10 is place ten, not %1 followed by a 0. As in a chain of QString::arg calls, each argument
    // fills the lowest place still open, so "y" goes there although it is only the second.
    EXPECT_EQ(lookup::FormatMessage("%1 %1 %10", {"x", "y"}), "x x y");
    // A place mark that arrives inside an argument stays as text and is not filled with the
    // argument again.
    EXPECT_EQ(lookup::FormatMessage("'%1' is no number", {"50%1"}), "'50%1' is no number");
    EXPECT_EQ(lookup::FormatMessage("no place", {"x"}), "no place");
    // Infinity has no form a statement could hold, so it must throw rather than return a text.
    EXPECT_THROW(lookup::FormatSqlReal(INFINITY), lookup::TLookupError);
}
