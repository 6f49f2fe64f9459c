// Search text helpers: word splitting and folding, SQL reals, tolerance bounds; EConvertError.
#pragma once

#include "core/Exceptions.h"
#include "lookup/LookupText.h"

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

// The number rules take no text: they are the look-up layer's own (lookup/LookupText.h).
using lookup::RealLowerBound;
using lookup::RealUpperBound;
using lookup::RoundHalfEven;
using lookup::WholeLowerBound;
using lookup::WholeUpperBound;
