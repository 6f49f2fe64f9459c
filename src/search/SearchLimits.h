// ESearchLimitError: a criterion beyond what one search takes (dimension values, filter texts).
#pragma once

#include "core/Exceptions.h"
#include "lookup/LookupStatement.h"

// A criterion beyond what the search takes; the message says which and what the limit is. The
// limits are the look-up layer's (lookup/LookupStatement.h): dimension values up to
// lookup::kMaxDimensionValue, filter texts of at most lookup::kMaxFilterTextLength characters.
DRAVOK_DECLARE_EXCEPTION(ESearchLimitError, EComCodeException)
