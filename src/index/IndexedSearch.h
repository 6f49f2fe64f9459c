// BuildIndexedSearchStatement, TIndexRoad, kMaxWordFilterParts, SearchQueryPlan: the main
// search's code and name filters answered by the search index.
#pragma once

#include "lookup/LookupStatement.h"

#include <cstddef>
#include <sqlite3.h> // types only: the library is bound at run time
#include <string>
#include <string_view>
#include <vector>

namespace lookup {
class TSqliteLibrary;
}

namespace partindex {

class TSearchIndex;

// Beyond this many candidate parts the list costs more to write and parse than the word tests
// it replaces would take.
inline constexpr size_t kMaxWordFilterParts = 50000;

// How a search statement was built.
enum class TIndexRoad {
    Plain, // without the index
    Filter, // the candidates' Part_IDs in place of the LIKE tests (TWordFilterUse::Replace)
    Seek, // the LIKE tests, the vendor's parts visited at the candidates' codes only (SeekCodes)
};

// The search statement of `criteria`, with its code and name filters answered by `index` where
// that gives exactly the rows of the statement built without it, in the same order; otherwise,
// or without an index, the statement as built without one. `road` (optional) says which road
// was taken. Query errors (an interrupt, a catalogue that cannot be read) throw
// lookup::TLookupError.
//
// Rows of equal sort keys come out of SQLite in the order its plan visits them, so a statement
// with the candidates is taken only where SQLite's plan for it, on the connection `catalog` that
// will run it (`api` its library), visits them as the plain statement's plan does:
// - Seek: the plain plan reaches the parts through an index whose first columns are the vendor
//   and the code, with the vendor alone fixed (the vendor's parts by code, then as the index
//   orders them further); the Seek statement's plan is that plan with the code fixed as well,
//   and a list subquery before it that reads the codes; the index orders the codes ascending
//   and the code column is NOT NULL. Then the parts are visited in the same order, less those
//   whose code no candidate has (none of them passes the LIKE tests, which stay), and every
//   other step is the same.
// - Filter: the plan is the plain plan itself.
// Without any candidate, the Filter statement: no rows.
lookup::TStatement
BuildIndexedSearchStatement(TSearchIndex *index, const lookup::TSqliteLibrary &api,
                            sqlite3 *catalog, const lookup::SearchCriteria &criteria,
                            std::string_view languagePrefix, const lookup::THashText &hash,
                            std::vector<std::string> &words, TIndexRoad *road = nullptr);

// SQLite's plan of `statement` on the connection `db` (EXPLAIN QUERY PLAN with its values
// bound): one line per step, indented by two blanks per level below the top.
std::vector<std::string> SearchQueryPlan(const lookup::TSqliteLibrary &api, sqlite3 *db,
                                         const lookup::TStatement &statement);

} // namespace partindex
