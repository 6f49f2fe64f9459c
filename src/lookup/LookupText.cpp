// UTF-8 helpers, TrimSearchBlanks, FoldSearchText, NormalizeOem, SplitSearchWords, FormatSqlReal,
// ParseSqlReal, ParseWholeNumber, RoundHalfEven and the whole-number bounds.
#include "lookup/LookupText.h"

#include "lookup/LookupError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace lookup {

// Turns typed filter texts into normalised search words, and converts numbers to and from text.
// Text work decodes UTF-8 to code points first, compares, drops or maps single code points, and
// encodes the result again, so a multi-byte character is never cut. Word splitting first cuts raw
// words, then normalises each by the OEM or the code and name rules, then drops empty and repeated
// ones. The real formatters reduce a value to its decimal digits and a power of ten before they
// choose fixed or scientific form. Nothing is kept between calls, so the order of calls does not
// matter.
std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string result;
    result.reserve(text.size());
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            result.push_back(b);
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        // Lead bytes C0, C1 and F5 upwards, and stray continuation bytes, match no branch: length
        // stays 0 and the byte counts as invalid.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1Fu;
            least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0Fu;
            least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07u;
            least = 0x10000;
        }
        // The length test comes before the loop, so a sequence cut off at the end of the text is
        // never read past its last byte.
        bool valid = length > 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k) {
            if ((p[i + k] & 0xC0u) != 0x80)
                valid = false;
            else
                c = (c << 6) | (p[i + k] & 0x3Fu);
        }
        // Refuses overlong forms (E0 80 80 would give 0, below the least 0x800), values beyond
        // Unicode and the surrogate range.
        if (valid && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid) {
            result.push_back(0xFFFD);
            // Only one byte is skipped, so a valid character right after a broken lead byte is
            // still read. The cut-off pair E2 82 therefore gives two U+FFFD.
            ++i;
            continue;
        }
        result.push_back(c);
        i += length;
    }
    return result;
}

// Chooses one to four bytes by the size of `c`: U+20AC becomes E2 82 AC. The value itself is not
// checked, so callers must pass a real code point.
void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char32_t c : text)
        AppendUtf8(result, c);
    return result;
}

std::string ValidUtf8(std::string_view text)
{
    return EncodeUtf8(DecodeUtf8(text));
}

// Code points from 0x10000 up take a surrogate pair in UTF-16 and count as two; an invalid byte
// counts as one, for the U+FFFD it decodes to.
size_t Utf16Length(std::string_view text)
{
    size_t units = 0;
    for (const char32_t c : DecodeUtf8(text))
        units += c >= 0x10000 ? 2 : 1;
    return units;
}

// Wider than IsSearchBlank: a no-break space (0xA0) is trimmed from a number, but it does not end
// a search word. Folding merely drops it there, so two parts joined by one become a single word.
bool IsWhiteSpace(char32_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

namespace {

// Works on code points so that blanks of several bytes are recognised. A text of blanks only gives
// the empty string, and invalid bytes inside the text come back as U+FFFD.
template<class Pred> std::string Trim(std::string_view text, Pred isBlank)
{
    const std::u32string chars = DecodeUtf8(text);
    size_t begin = 0;
    size_t end = chars.size();
    while (begin < end && isBlank(chars[begin]))
        ++begin;
    while (end > begin && isBlank(chars[end - 1]))
        --end;
    return EncodeUtf8(std::u32string_view(chars).substr(begin, end - begin));
}

constexpr char32_t kCyrillicA = 0x0410;
constexpr char32_t kCyrillicYa = 0x042F;
constexpr char32_t kCyrillicSmallA = 0x0430;
constexpr char32_t kCyrillicSmallYa = 0x044F;
constexpr char32_t kCyrillicYo = 0x0401;
constexpr char32_t kCyrillicSmallYo = 0x0451;
constexpr char32_t kCyrillicIe = 0x0415;
constexpr char32_t kCyrillicSmallIe = 0x0435;

// Returns 0 for a character to be dropped, which FoldWordChars tests for. Case is kept here; only
// Ё and ё change.
char32_t FoldChar(char32_t u)
{
    if (u == '#' || u == '-' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')
        || (u >= 'a' && u <= 'z') || (u >= kCyrillicA && u <= kCyrillicSmallYa))
        return u;
    // Ё and ё lie outside the unbroken range А to я, so they need cases of their own.
    if (u == kCyrillicYo)
        return kCyrillicIe;
    if (u == kCyrillicSmallYo)
        return kCyrillicSmallIe;
    return 0;
}

// The simple upper-case mapping of the characters whose capital an OEM word keeps (digits, Latin
// and Cyrillic capitals); every other character may keep its own value, as it is dropped anyway.
char32_t OemUpper(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    // Cyrillic small letters also lie 32 above their capitals (0x0430 to 0x0410). The small ё does
    // not fit this step and is mapped in the switch below.
    if (c >= kCyrillicSmallA && c <= kCyrillicSmallYa)
        return c - 32;
    switch (c) {
    case kCyrillicSmallYo:
        return kCyrillicYo;
    case 0x0131: // dotless i
        return 'I';
    case 0x017F: // long s
        return 'S';
    // Old Cyrillic letter forms, whose capitals are the modern letters.
    case 0x1C80:
        return 0x0412;
    case 0x1C81:
        return 0x0414;
    case 0x1C82:
        return 0x041E;
    case 0x1C83:
        return 0x0421;
    case 0x1C84:
    case 0x1C85:
        return 0x0422;
    case 0x1C86:
        return 0x042A;
    default:
        return c;
    }
}

struct TLookAlike
{
    // Compared with the character after OemUpper, so only capitals need an entry.
    char32_t typed;
    char32_t becomes;
};

// Upper-case letters that are typed for the Latin letters or digits they look like.
constexpr TLookAlike kLookAlikes[] = {
    {0x0423, 'Y'}, // У
    {0x041A, 'K'}, // К
    {0x0401, 'E'}, // Ё
    {0x0415, 'E'}, // Е
    {0x041D, 'H'}, // Н
    {0x0417, '3'}, // З
    {0x0425, 'X'}, // Х
    {0x0412, 'B'}, // В
    {0x0410, 'A'}, // А
    {0x0420, 'P'}, // Р
    {0x041E, '0'}, // О
    {0x0421, 'C'}, // С
    {0x041C, 'M'}, // М
    {0x0422, 'T'}, // Т
    {'O', '0'},
};

// A character without an entry is returned unchanged; this is how a Cyrillic capital with no Latin
// twin, such as Б, stays in the number.
char32_t LookAlikeOf(char32_t c)
{
    for (const TLookAlike &entry : kLookAlikes) {
        if (entry.typed == c)
            return entry.becomes;
    }
    return c;
}

// Ё is tested apart because its code (0x0401) lies before А.
bool IsCyrillicCapital(char32_t c)
{
    return (c >= kCyrillicA && c <= kCyrillicYa) || c == kCyrillicYo;
}

// Where an OEM number ends: a comma, a semicolon, a line break or another control character.
// Blanks stay inside the number ("5QF 498 455 W", as catalogues write them); the OEM list
// separates its numbers by commas.
bool IsOemSeparator(char32_t c)
{
    return c == ',' || c == ';' || (c >= 1 && c < 32);
}

// The raw words of a text, before folding (see SplitSearchWords). A code or name word ends at a
// blank or control character, an OEM word at an OEM separator.
std::vector<std::u32string> RawWords(const std::u32string &text, bool oem)
{
    const auto ends = [oem](char32_t c) { return oem ? IsOemSeparator(c) : IsSearchBlank(c); };
    std::vector<std::u32string> words;
    const size_t n = text.size();
    size_t i = 0;
    for (;;) {
        // Blanks before a word are skipped for OEM texts too, though they do not end an OEM word.
        // After this loop the character at `i` belongs to a word, so each round moves forward.
        while (i < n && (IsSearchBlank(text[i]) || ends(text[i])))
            ++i;
        if (i >= n)
            break;
        std::u32string word;
        // A quote opens a quoted word only at the start of a word. One further inside is an
        // ordinary character here and is dropped by the later normalising.
        if (text[i] == '"') {
            ++i;
            // Between quotes neither blanks nor OEM separators end the word: the OEM text 12 34,
            // "5,6" gives the raw words 12 34 and 5,6, later normalised to 1234 and 56.
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        word.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i; // the closing quote; the next word may start right here
                    break;
                }
                word.push_back(text[i++]);
            }
        } else {
            while (i < n && !ends(text[i]))
                word.push_back(text[i++]);
        }
        // The word may be empty, as for a pair of quotes with nothing between them;
        // SplitSearchWords drops it.
        words.push_back(std::move(word));
    }
    return words;
}

// Upper-cases first, then keeps, replaces or drops each character. "8200 349 375" becomes
// "8200349375", and a Cyrillic "ос90" becomes "0C90".
std::string NormalizeOemChars(std::u32string_view word)
{
    std::string result;
    result.reserve(word.size());
    for (const char32_t ch : word) {
        // Simple case mapping, one character for one: full mappings such as ß to SS would put
        // letters into the number that were never typed.
        const char32_t c = OemUpper(ch);
        // The Latin O is left out of the direct copy so that it reaches the look-alike table and
        // becomes the digit 0.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z' && c != 'O'))
            AppendUtf8(result, c);
        else if (c == 'O' || IsCyrillicCapital(c))
            AppendUtf8(result, LookAlikeOf(c));
    }
    return result;
}

std::string FoldWordChars(std::u32string_view word, bool upper)
{
    std::string result;
    result.reserve(word.size());
    for (const char32_t u : word) {
        char32_t c = FoldChar(u);
        if (c == 0)
            continue;
        // Subtracting 32 is enough for both alphabets because FoldChar has already turned ё, the
        // one letter that does not fit, into е.
        if (upper && ((c >= 'a' && c <= 'z') || (c >= kCyrillicSmallA && c <= kCyrillicSmallYa)))
            c -= 32;
        AppendUtf8(result, c);
    }
    return result;
}

} // namespace

std::string TrimSearchBlanks(std::string_view text)
{
    return Trim(text, [](char32_t c) { return IsSearchBlank(c); });
}

std::string TrimWhiteSpace(std::string_view text)
{
    return Trim(text, [](char32_t c) { return IsWhiteSpace(c); });
}

std::string FoldSearchText(std::string_view word)
{
    return FoldWordChars(DecodeUtf8(word), false);
}

std::string FoldSearchWord(std::string_view word)
{
    return FoldWordChars(DecodeUtf8(word), true);
}

std::string NormalizeOem(std::string_view word)
{
    return NormalizeOemChars(DecodeUtf8(word));
}

void SplitSearchWords(std::string_view text, bool oem, std::vector<std::string> &words)
{
    // The caller's list is emptied first, so it can be reused from one filter text to the next
    // without carrying words over.
    words.clear();
    for (const std::u32string &raw : RawWords(DecodeUtf8(text), oem)) {
        // Empty and repeated words can only be judged after normalising: a raw word of punctuation
        // becomes empty, and "ab" and "AB" become the same word.
        std::string word = oem ? NormalizeOemChars(raw) : FoldWordChars(raw, true);
        if (word.empty())
            continue;
        // Words hold capitals only, of which no two differ by case alone.
        if (std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(std::move(word));
    }
}

namespace {

// The exact decimal digits of |value| (no leading zeros) and the power of ten of the first.
struct TDecimal
{
    std::string digits;
    // The digits are read with a point after the first: 1500 is "15" with exponent 3, and 0.25 is
    // "25" with exponent -1.
    int exponent = 0;
};

TDecimal ExactDecimal(double value)
{
    // Every double has at most 767 significant decimal digits.
    char buffer[800];
    std::snprintf(buffer, sizeof buffer, "%.770e", std::fabs(value));
    const std::string_view text(buffer);
    const size_t e = text.find('e');
    TDecimal d;
    d.digits.reserve(e);
    for (size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits.push_back(text[i]);
    }
    d.exponent = std::atoi(buffer + e + 1);
    // At least one digit stays, so zero is "0" and never an empty text.
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// `d` rounded to `count` significant digits (count >= 0), halves away from zero: the way the
// formatting of QString::number rounds the exact value.
TDecimal RoundDecimal(TDecimal d, int count)
{
    // A negative count means that the value lies more than one place below the last digit wanted,
    // so it rounds to zero: 0.001 with no decimals asks for -2 digits.
    if (count < 0)
        return TDecimal {"0", 0};
    // Fewer digits than asked for are returned as they are, without padding; callers add the zeros
    // they need.
    if (size_t(count) >= d.digits.size())
        return d;
    const bool up = d.digits[size_t(count)] >= '5';
    d.digits.resize(size_t(count));
    if (up) {
        // Carries through nines: 9.96 to two digits goes from "99" to "00", then gets a leading 1
        // and a higher exponent, which reads as 10. With a count of 0 the loop is skipped and 0.7
        // becomes 1 the same way.
        int i = count - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    // With a count of 0 and no rounding up no digit is left; the empty text is replaced by a plain
    // zero.
    if (d.digits.empty()) {
        d.digits = "0";
        d.exponent = 0;
    }
    return d;
}

// Fixed notation with `decimals` places, trailing zeros and point removed.
std::string FixedText(double value, int decimals)
{
    // Turns decimal places into a count of significant digits: 123.456 with 2 places has exponent
    // 2, so 2 + 1 + 2 = 5 digits are kept, "12346", which is written as 123.46.
    TDecimal d = RoundDecimal(ExactDecimal(value), ExactDecimal(value).exponent + 1 + decimals);
    bool zero = d.digits.find_first_not_of('0') == std::string::npos;
    std::string whole;
    std::string fraction;
    if (zero) {
        whole = "0";
    } else if (d.exponent >= 0) {
        const size_t wholeDigits = size_t(d.exponent) + 1;
        whole = d.digits.substr(0, std::min(wholeDigits, d.digits.size()));
        // Restores the zeros that ExactDecimal stripped: "15" with exponent 3 becomes "1500".
        whole.append(wholeDigits - whole.size(), '0');
        if (d.digits.size() > wholeDigits)
            fraction = d.digits.substr(wholeDigits);
    } else {
        whole = "0";
        // The zeros between the point and the first digit: exponent -2 needs one, as in 0.05.
        fraction = std::string(size_t(-d.exponent - 1), '0') + d.digits;
    }
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // A negative value that rounds to zero loses its sign, so -0.001 with 2 places gives "0".
    std::string text = (value < 0 && !zero) ? "-" : "";
    text += whole;
    if (!fraction.empty())
        text += "." + fraction;
    return text;
}

std::string NonFiniteText(double value)
{
    if (std::isnan(value))
        return "nan";
    return value < 0 ? "-inf" : "inf";
}

// The exponent has a sign and at least two digits, as printf writes it: e+05, e-10, e+300.
std::string WithExponent(const std::string &mantissa, int exponent)
{
    char text[16];
    std::snprintf(text, sizeof text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return mantissa + text;
}

// `digits` (significant, no trailing zeros) with the power of ten of the first, in fixed form.
std::string FixedFromDigits(const std::string &digits, int exponent)
{
    // Three cases: "15" with exponent -3 gives 0.0015, with exponent 3 it gives 1500, and "1234"
    // with exponent 1 gives 12.34.
    if (exponent < 0)
        return "0." + std::string(size_t(-exponent - 1), '0') + digits;
    const size_t whole = size_t(exponent) + 1;
    if (digits.size() <= whole)
        return digits + std::string(whole - digits.size(), '0');
    return digits.substr(0, whole) + "." + digits.substr(whole);
}

std::string ScientificFromDigits(const std::string &digits, int exponent)
{
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1)
        mantissa += "." + digits.substr(1);
    return WithExponent(mantissa, exponent);
}

} // namespace

// Unlike FormatSqlReal, this keeps the sign of a negative zero and writes non-finite values as
// text. A `significant` below 1 counts as 1.
std::string FormatRealG(double value, int significant)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    TDecimal d = RoundDecimal(ExactDecimal(value), std::max(1, significant));
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    const std::string sign = value < 0 ? "-" : "";
    // The exponent is tested after rounding, which may have raised it: 9.99 to one digit is 10 and
    // is written 1e+01. 1234.5 to three digits gives 1.23e+03.
    if (d.exponent < -4 || d.exponent >= std::max(1, significant))
        return sign + ScientificFromDigits(d.digits, d.exponent);
    return sign + FixedFromDigits(d.digits, d.exponent);
}

std::string FormatShortestReal(double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    char buffer[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double;
    // only its digits and exponent are used, and both forms are built from them.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::scientific)
                         .ptr;
    const std::string_view text(buffer, size_t(end - buffer));
    const size_t e = text.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            digits.push_back(text[i]);
    }
    // to_chars writes no terminating zero: the exponent is read within its own characters.
    int exponent = 0;
    const char *from = buffer + e + 1;
    // from_chars accepts a minus sign but no plus, so the plus has to be stepped over.
    if (*from == '+')
        ++from;
    std::from_chars(from, end, exponent);
    const std::string fixed = FixedFromDigits(digits, exponent);
    const std::string scientific = ScientificFromDigits(digits, exponent);
    // 1000 stays fixed (4 characters against 5 for 1e+03), 10000 is a tie and stays fixed, and
    // 100000 becomes 1e+05.
    return (value < 0 ? "-" : "") + (scientific.size() < fixed.size() ? scientific : fixed);
}

std::string FormatSqlReal(double value)
{
    if (!std::isfinite(value)) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%s", value < 0 ? "-" : "",
                      std::isnan(value) ? "nan" : "inf");
        throw TLookupError(TLookupErrorKind::Convert,
                           FormatMessage("%1 is not a finite number", {text}));
    }
    // Covers negative zero as well, so a statement never receives "-0" from it.
    if (value == 0)
        return "0";
    const double magnitude = std::fabs(value);
    if (magnitude < 0.00001 || magnitude >= 1e15)
        return FormatRealG(value, 15); // always in scientific form here
    // Decimals that leave 15 significant digits.
    const int exponent = int(std::floor(std::log10(magnitude)));
    // For 123.456 the exponent is 2, so 12 decimals are allowed: 3 digits before the point and 12
    // after make 15.
    const std::string text = FixedText(value, std::max(0, 14 - exponent));
    return text == "-0" ? "0" : text;
}

// Checks the whole text against the grammar before converting. `value` is written only on success,
// so a caller keeps its old value after false.
bool TryParseSqlReal(std::string_view text, double &value)
{
    const std::string trimmed = TrimWhiteSpace(text);
    // [+-]? ([0-9]+ \.? [0-9]* | \. [0-9]+) ([eE] [+-]? [0-9]+)?
    const size_t n = trimmed.size();
    size_t i = 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < n && trimmed[i] >= '0' && trimmed[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < n && (trimmed[i] == '+' || trimmed[i] == '-'))
        ++i;
    // Digits are needed on at least one side of the point: "5." and ".5" pass, a lone "." or an
    // empty text does not. "inf" and "nan" fail here too.
    if (digits() > 0) {
        if (i < n && trimmed[i] == '.') {
            ++i;
            digits();
        }
    } else {
        if (i >= n || trimmed[i] != '.')
            return false;
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < n && (trimmed[i] == 'e' || trimmed[i] == 'E')) {
        ++i;
        if (i < n && (trimmed[i] == '+' || trimmed[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Anything left over refuses the text, such as the comma in "1,5".
    if (i != n)
        return false;
    // from_chars takes no plus sign; its result is correctly rounded whatever the locale.
    const char *begin = trimmed.data() + (trimmed[0] == '+' ? 1 : 0);
    double parsed = 0;
    const auto result = std::from_chars(begin, trimmed.data() + n, parsed);
    // Numbers that fit the grammar but not a double, such as 1e999, are refused here.
    if (result.ec != std::errc() || result.ptr != trimmed.data() + n || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

double ParseSqlReal(std::string_view text)
{
    double value = 0;
    if (!TryParseSqlReal(text, value))
        throw TLookupError(TLookupErrorKind::Convert,
                           FormatMessage(Tr("'%1' is not a valid floating point value"), {text}));
    return value;
}

bool ParseWholeNumber(std::string_view text, int32_t &value)
{
    // QString::toInt trims ASCII white space only.
    const std::string trimmed
        = Trim(text, [](char32_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); });
    if (trimmed.empty())
        return false;
    const char *begin = trimmed.data() + (trimmed[0] == '+' ? 1 : 0);
    const char *end = trimmed.data() + trimmed.size();
    // Refuses a lone plus, and "+-5", which from_chars would otherwise read as -5 once the plus is
    // skipped.
    if (begin == end || (*begin == '-' && trimmed[0] == '+'))
        return false;
    int32_t parsed = 0;
    const auto result = std::from_chars(begin, end, parsed, 10);
    // Refuses values beyond 32 bits (2147483648) and texts with something after the number
    // ("12mm"); `value` then stays as it was.
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}

int64_t RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The clamp keeps the conversion to int64_t in range, which would otherwise be undefined for
    // huge values.
    value = std::clamp(value, -1e15, 1e15);
    double whole = std::floor(value);
    const double fraction = value - whole;
    // As floor rounds down, the fraction is never negative and one rule serves both signs: 2.5
    // stays at 2, 3.5 goes up to 4, and -0.5 goes from -1 up to 0.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0))
        whole += 1;
    return int64_t(whole);
}

// For 100 and a tolerance of 2.5 the bound is 98, as 2.5 rounds to 2. On overflow the sign of the
// tolerance tells which end was passed: taking away a positive one can only fall below the
// minimum.
int64_t WholeLowerBound(int64_t value, double minus)
{
    int64_t bound = 0;
    if (__builtin_sub_overflow(value, RoundHalfEven(minus), &bound))
        return minus > 0 ? std::numeric_limits<int64_t>::min()
                         : std::numeric_limits<int64_t>::max();
    return bound;
}

// Mirrors WholeLowerBound: a positive tolerance can only pass the maximum, a negative one only the
// minimum.
int64_t WholeUpperBound(int64_t value, double plus)
{
    int64_t bound = 0;
    if (__builtin_add_overflow(value, RoundHalfEven(plus), &bound))
        return plus > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return bound;
}

} // namespace lookup
