// The search's text and number rules on UTF-8 text: blanks, word folding and splitting, SQL
// reals, whole numbers, tolerance bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lookup {

// UTF-8 to code points; a byte that starts no valid sequence reads as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string &out, char32_t c);
std::string EncodeUtf8(std::u32string_view text);
// `text` as valid UTF-8 (invalid bytes become U+FFFD), as a QString would read it.
std::string ValidUtf8(std::string_view text);
// The length of `text` in UTF-16 units: the characters of a filter field.
size_t Utf16Length(std::string_view text);

// Blanks and control characters (codes 1 to 32) end words and are trimmed from filter texts.
inline bool IsSearchBlank(char32_t c)
{
    return c >= 1 && c <= 32;
}
// White space as the trimming of a typed number sees it: tab to carriage return, blank, U+0085
// and Unicode's space, line and paragraph separators.
bool IsWhiteSpace(char32_t c);

std::string TrimSearchBlanks(std::string_view text);
std::string TrimWhiteSpace(std::string_view text);

// The searchable characters of a code or name word, in order: "#", "-", digits, Latin letters
// and the Cyrillic letters А to я; Ё and ё become Е and е; everything else is dropped.
std::string FoldSearchText(std::string_view word);
// The folded word in upper case (its letters are Latin or Cyrillic А to я only).
std::string FoldSearchWord(std::string_view word);

// The normalised form of one typed OEM word: upper case (simple mapping, one character for
// one); digits and Latin letters kept, Cyrillic look-alikes and the Latin O replaced (O and
// Cyrillic О become the digit 0, Cyrillic З the digit 3), other Cyrillic capitals kept,
// everything else dropped. May be empty.
std::string NormalizeOem(std::string_view word);

// Fills `words` with the words of a filter text: blank-separated (for `oem`: separated by
// commas, semicolons and control characters such as line breaks, so that blanks stay inside an
// OEM number), or between double quotes (a doubled quote inside stands for one; a missing
// closing quote ends the word at the end of the text). Each word is replaced by its OEM form
// (`oem`) or by its folded form in upper case; empty words and repeats are dropped, the first
// occurrence keeping its place.
void SplitSearchWords(std::string_view text, bool oem, std::vector<std::string> &words);

// A real for a statement: fixed notation, at most 15 significant digits, no trailing zeros or
// point, "." as decimal separator whatever the locale; scientific only below 0.00001. Throws
// TLookupError (Convert) for a value that is not finite.
std::string FormatSqlReal(double value);
// A real as QString::number(value, 'g', significant) writes it: %g with the exact value rounded
// halves away from zero, trailing zeros removed, "inf", "-inf" and "nan" for the others.
std::string FormatRealG(double value, int significant);
// The shortest text that reads back as `value`, in the shorter of the fixed and the scientific
// form (fixed when equal), as QVariant and QByteArray::number(value, 'g', shortest) write it.
std::string FormatShortestReal(double value);

// Reads a number written with "." as decimal separator (white space around it allowed),
// whatever the locale. Throws TLookupError (Convert) for anything else, the empty text included.
double ParseSqlReal(std::string_view text);
// The same without the error: false for a text that is no such number.
bool TryParseSqlReal(std::string_view text, double &value);
// A whole number in 32 bits, decimal, optional sign, ASCII white space around it allowed.
bool ParseWholeNumber(std::string_view text, int32_t &value);

// Nearest whole number, halves to the even neighbour (0.5 gives 0, 1.5 gives 2).
int64_t RoundHalfEven(double value);

// Bounds of a real dimension: widened by 0.001 on each side so that stored values written
// with fewer decimals are found.
inline double RealLowerBound(double value, double minus)
{
    return value - minus - 0.001;
}
inline double RealUpperBound(double value, double plus)
{
    return value + plus + 0.001;
}

// Bounds of a whole-number dimension: N − m and N + p with the tolerances rounded halves to even.
// A tolerance of a damaged catalogue may be anything: the bounds stop at the ends of the range
// instead of wrapping round.
int64_t WholeLowerBound(int64_t value, double minus);
int64_t WholeUpperBound(int64_t value, double plus);

} // namespace lookup
