// AddPropertyKind and the release period IDs (EncodeReleasePeriod, DecodeReleasePeriod).
#include "search/SearchCriteria.h"

void AddPropertyKind(TKindSet &kinds, qint64 special)
{
    if (special > 0 && special <= 255)
        kinds.set(size_t(special));
}

int32_t EncodeReleasePeriod(int32_t begin, int32_t end)
{
    // Wraps like the 32-bit arithmetic of the IDs; real years never come near it.
    return int32_t(int64_t(begin) * 10000 + end);
}

TReleasePeriod DecodeReleasePeriod(int32_t id)
{
    return {id / 10000, id % 10000};
}
