// BuildIndexedSearchStatement: candidates from the index in a statement whose plan visits the
// parts as the plain one does, or the plain statement; SearchQueryPlan.
#include "index/IndexedSearch.h"

#include "index/SearchIndex.h"

#include "lookup/LookupCatalog.h"

#include <algorithm>
#include <map>
#include <optional>

namespace partindex {

std::vector<std::string> SearchQueryPlan(const lookup::TSqliteLibrary &api, sqlite3 *db,
                                         const lookup::TStatement &statement)
{
    lookup::TStatementHandle explain(api, db, "EXPLAIN QUERY PLAN " + statement.Text());
    for (const lookup::TParam &param : statement.Params)
        explain.BindText(param.Name, param.Value);
    // Columns id, parent, notused, detail; a step comes after its parent.
    std::map<int64_t, size_t> depths;
    std::vector<std::string> plan;
    while (explain.Step()) {
        const auto parent = depths.find(explain.Integer(1));
        const size_t depth = parent == depths.end() ? 0 : parent->second + 1;
        depths[explain.Integer(0)] = depth;
        plan.push_back(std::string(2 * depth, ' ') + explain.Text(3));
    }
    return plan;
}

namespace {

constexpr std::string_view kVendorScanBegin = "SEARCH p USING INDEX ";
constexpr std::string_view kVendorScanEnd = " (Vendor=?)";
constexpr std::string_view kCodeSeekEnd = " (Vendor=? AND Code=?)";

std::string_view Unindented(std::string_view line)
{
    return line.substr(std::min(line.find_first_not_of(' '), line.size()));
}

struct TVendorScan
{
    size_t Step = 0; // its place in the plan
    std::string Index;
};

// The plain plan's step that reaches the parts through an index on the vendor and further
// columns, the vendor alone fixed ("SEARCH p USING INDEX Part_Vendor (Vendor=?)"), when it is
// the only step of the parts.
std::optional<TVendorScan> VendorScan(const std::vector<std::string> &plan)
{
    std::optional<TVendorScan> found;
    for (size_t i = 0; i < plan.size(); ++i) {
        const std::string_view step = Unindented(plan[i]);
        if (!step.starts_with("SEARCH p ") && !step.starts_with("SCAN p ") && step != "SCAN p")
            continue;
        if (found || !step.starts_with(kVendorScanBegin) || !step.ends_with(kVendorScanEnd))
            return std::nullopt;
        const std::string_view name = step.substr(
            kVendorScanBegin.size(), step.size() - kVendorScanBegin.size() - kVendorScanEnd.size());
        if (name.empty() || name.find(' ') != std::string_view::npos)
            return std::nullopt;
        found = TVendorScan {i, std::string(name)};
    }
    return found;
}

// What the order of the visits takes besides the plans: the index orders the codes (its second
// column, the one the codes fix) ascending, as the loop over the list of codes visits them, and
// no part has a NULL code, which that loop passes by (the column is NOT NULL).
bool CodesVisitedInIndexOrder(const lookup::TSqliteLibrary &api, sqlite3 *db,
                              const std::string &index)
{
    lookup::TStatementHandle schema(
        api, db,
        "SELECT (SELECT \"notnull\" FROM pragma_table_info('Part') WHERE name = 'Code' COLLATE "
        "NOCASE) = 1 AND (SELECT \"desc\" FROM pragma_index_xinfo(?1) WHERE seqno = 1) = 0");
    schema.BindAt(1, index);
    return schema.Step() && schema.Integer(0) == 1;
}

size_t Depth(const std::string &line)
{
    return line.size() - Unindented(line).size();
}

bool IsListSubquery(std::string_view step)
{
    constexpr std::string_view begin = "LIST SUBQUERY ";
    return step.starts_with(begin) && step.size() > begin.size()
        && step.find_first_not_of("0123456789", begin.size()) == std::string_view::npos;
}

// The Seek statement's plan without the list subquery that reads the candidates' codes, the
// plan's only one: evaluated once, before the parts are visited, whatever its own steps (they
// decide the set of codes only, not the order of the visits).
std::optional<std::vector<std::string>> WithoutCodeList(std::vector<std::string> plan)
{
    std::optional<std::vector<std::string>> without;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].find("SUBQUERY") == std::string::npos)
            continue;
        if (without || !IsListSubquery(Unindented(plan[i])))
            return std::nullopt;
        size_t end = i + 1;
        while (end < plan.size() && Depth(plan[end]) > Depth(plan[i]))
            ++end;
        without = plan;
        without->erase(without->begin() + std::ptrdiff_t(i),
                       without->begin() + std::ptrdiff_t(end));
        i = end - 1;
    }
    return without;
}

// A plan of no subquery at all.
bool WithoutSubquery(const std::vector<std::string> &plan)
{
    return std::none_of(plan.begin(), plan.end(), [](const std::string &line) {
        return line.find("SUBQUERY") != std::string::npos;
    });
}

} // namespace

lookup::TStatement BuildIndexedSearchStatement(TSearchIndex *index,
                                               const lookup::TSqliteLibrary &api, sqlite3 *catalog,
                                               const lookup::SearchCriteria &criteria,
                                               std::string_view languagePrefix,
                                               const lookup::THashText &hash,
                                               std::vector<std::string> &words, TIndexRoad *road)
{
    if (road)
        *road = TIndexRoad::Plain;
    // The limits are checked before the index is asked, as the builder checks them.
    lookup::CheckSearchLimits(criteria);
    lookup::TStatement plain = lookup::BuildSearchStatement(criteria, languagePrefix, hash, words);
    if (!index || !catalog)
        return plain;
    const std::optional<std::vector<int64_t>> parts = index->WordFilterParts(
        criteria.CodeText, criteria.NameText, kMaxWordFilterParts, criteria.VendorID);
    if (!parts)
        return plain;
    const auto build = [&](lookup::TWordFilterUse use, TIndexRoad taken) {
        if (road)
            *road = taken;
        return lookup::BuildSearchStatement(criteria, languagePrefix, hash, words, &*parts, use);
    };
    // No part passes: no rows, whatever the plan.
    if (parts->empty())
        return build(lookup::TWordFilterUse::Replace, TIndexRoad::Filter);

    const std::vector<std::string> plainPlan = SearchQueryPlan(api, catalog, plain);
    const std::optional<TVendorScan> scan = VendorScan(plainPlan);
    if (scan && WithoutSubquery(plainPlan) && CodesVisitedInIndexOrder(api, catalog, scan->Index)) {
        lookup::TStatement seek = build(lookup::TWordFilterUse::SeekCodes, TIndexRoad::Seek);
        std::vector<std::string> expected = plainPlan;
        std::string &step = expected[scan->Step];
        step.replace(step.size() - kVendorScanEnd.size(), kVendorScanEnd.size(), kCodeSeekEnd);
        if (WithoutCodeList(SearchQueryPlan(api, catalog, seek)) == expected)
            return seek;
    }
    lookup::TStatement filter = build(lookup::TWordFilterUse::Replace, TIndexRoad::Filter);
    if (SearchQueryPlan(api, catalog, filter) == plainPlan)
        return filter;
    if (road)
        *road = TIndexRoad::Plain;
    return plain;
}

} // namespace partindex
