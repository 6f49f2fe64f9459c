// ESearchLimitError, CheckSearchLimits: what one search takes: dimension values, filter texts.
#pragma once

#include "core/Exceptions.h"
#include "lookup/LookupStatement.h"

#include <QString>

struct SearchCriteria;

// A criterion beyond what the search takes; the message says which and what the limit is.
DRAVOK_DECLARE_EXCEPTION(ESearchLimitError, EComCodeException)

// The limits are the look-up layer's (lookup/LookupStatement.h): dimension values up to
// kMaxDimensionValue, filter texts of at most kMaxFilterTextLength characters.
using lookup::DimensionWithinLimit;
using lookup::kMaxDimensionValue;
inline constexpr qsizetype kMaxFilterTextLength = qsizetype(lookup::kMaxFilterTextLength);

// Throws ESearchLimitError for the first dimension or filter text of `criteria` beyond the
// limits above.
void CheckSearchLimits(const SearchCriteria &criteria);
