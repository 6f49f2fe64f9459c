// CheckSearchLimits: the look-up layer's limits for the window's criteria.
#include "search/SearchLimits.h"

#include "lookup/LookupError.h"
#include "search/SearchCriteria.h"

void CheckSearchLimits(const SearchCriteria &c)
{
    try {
        lookup::CheckSearchLimits(ToLookupCriteria(c));
    } catch (const lookup::TLookupError &e) {
        throw ESearchLimitError(QString::fromStdString(e.what()));
    }
}
