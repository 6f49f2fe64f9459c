// BuildIndexedSearchStatement, kMaxWordFilterParts: the main search's code and name filters
// answered by the search index.
#pragma once

#include "lookup/LookupStatement.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace partindex {

class TSearchIndex;

// Beyond this many candidate parts the list costs more to write and parse than the word tests
// it replaces would take.
inline constexpr size_t kMaxWordFilterParts = 50000;

// The search statement of `criteria`, with its code and name filters answered by `index` where
// the index answers them exactly (see TSearchIndex::WordFilterParts: the parts of the search's
// vendor, when it has one) and the candidates are not too many; otherwise, or without an index,
// the statement as built without one. Either way the same rows in the same order. `usedIndex`
// (optional) says which road was taken.
lookup::TStatement
BuildIndexedSearchStatement(TSearchIndex *index, const lookup::SearchCriteria &criteria,
                            std::string_view languagePrefix, const lookup::THashText &hash,
                            std::vector<std::string> &words, bool *usedIndex = nullptr);

} // namespace partindex
