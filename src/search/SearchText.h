// Search text helpers: word splitting and folding, SQL reals, tolerance bounds; EConvertError.
#pragma once

#include "core/Exceptions.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// A tolerance or number text that is no number with a point as decimal separator.
DRAVOK_DECLARE_EXCEPTION(EConvertError, EComCodeException)

// Blanks and control characters (codes 1 to 32) end words and are trimmed from filter texts.
inline bool IsSearchBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// `text` without blanks and control characters at either end.
QString TrimSearchBlanks(const QString &text);

// The searchable characters of a code or name word, in order: "#", "-", digits, Latin letters
// and the Cyrillic letters А to я; Ё and ё become Е and е; everything else is dropped.
QString FoldSearchText(const QString &word);

// Fills `words` with the words of a filter text: blank-separated, or between double quotes
// (a doubled quote inside stands for one; a missing closing quote ends the word at the end of
// the text). Each word is replaced by its OEM form (`oem`) or by its folded form in upper case;
// empty words and repeats (ignoring case) are dropped, the first occurrence keeping its place.
void SplitSearchWords(const QString &text, bool oem, QStringList &words);
QStringList SplitSearchWords(const QString &text, bool oem);

// A real for a statement: fixed notation, at most 15 significant digits, no trailing zeros or
// point, "." as decimal separator whatever the locale; scientific only below 0.00001.
QString FormatSqlReal(double value);

// Reads a number written with "." as decimal separator (blanks around it allowed), whatever the
// locale. Throws EConvertError for anything else, the empty text included.
double ParseSqlReal(const QString &text);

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
