// EConvertError: a text of the search that is no number.
#pragma once

#include "core/Exceptions.h"

// A tolerance or number text that is no number with a point as decimal separator (the look-up
// layer's TLookupError of kind Convert, raised for the windows).
DRAVOK_DECLARE_EXCEPTION(EConvertError, EComCodeException)
