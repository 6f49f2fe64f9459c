// BuildIndexedSearchStatement: candidates from the index, or the plain statement.
#include "index/IndexedSearch.h"

#include "index/SearchIndex.h"

namespace partindex {

lookup::TStatement BuildIndexedSearchStatement(TSearchIndex *index,
                                               const lookup::SearchCriteria &criteria,
                                               std::string_view languagePrefix,
                                               const lookup::THashText &hash,
                                               std::vector<std::string> &words, bool *usedIndex)
{
    std::optional<std::vector<int64_t>> parts;
    // The limits are checked before the index is asked, as the builder checks them.
    lookup::CheckSearchLimits(criteria);
    if (index)
        parts = index->WordFilterParts(criteria.CodeText, criteria.NameText, kMaxWordFilterParts,
                                       criteria.VendorID);
    if (usedIndex)
        *usedIndex = parts.has_value();
    return lookup::BuildSearchStatement(criteria, languagePrefix, hash, words,
                                        parts ? &*parts : nullptr);
}

} // namespace partindex
