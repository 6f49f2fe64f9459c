// ESearchLimitError, CheckSearchLimits: what one search takes: dimension values, filter texts.
#pragma once

#include "core/Exceptions.h"

#include <QString>

struct SearchCriteria;

// A criterion beyond what the search takes; the message says which and what the limit is.
DRAVOK_DECLARE_EXCEPTION(ESearchLimitError, EComCodeException)

// The largest dimension value the panels and dravok-find take (millimetres, or teeth). Parts
// are far smaller; the limit keeps every bound a plain number, whole bounds in range.
inline constexpr double kMaxDimensionValue = 9999;

// The longest filter text (code, name, OEM) a search takes. SQLite refuses an expression more
// than 1000 levels deep (each word adds one) and LIKE patterns over 50,000 bytes; a text of this
// length holds at most 500 words, each far below that pattern length.
inline constexpr qsizetype kMaxFilterTextLength = 1000;

// Whether a set dimension value (above 0) lies within the limit; values of 0 or less are unset
// and always fine.
inline bool DimensionWithinLimit(double value)
{
    return !(value > 0) || value <= kMaxDimensionValue;
}

// Throws ESearchLimitError for the first dimension or filter text of `criteria` beyond the
// limits above.
void CheckSearchLimits(const SearchCriteria &criteria);
