// BuildAndRunSearch, FetchSearchRows, AdoptSearchRows, TSearchLayoutHooks: the search statement
// opened into the result query, at once or fetched elsewhere, with the main window's layout
// steps around it.
#pragma once

#include "catalog/ResultStore.h"
#include "search/SearchStatement.h"

#include <chrono>
#include <functional>

class TDatabase;
class TQuery;

// The main window's part of a search: the grid and layout steps around the opening of the
// result. Every hook may be left empty.
struct TSearchLayoutHooks
{
    std::function<void()> DetachGrid; // the grid stops following the result while it changes
    std::function<void()> AttachGrid; // and follows it again, also after a failure
    std::function<int()> LayoutMode; // the detail panel is managed only in layout mode 1
    std::function<void()> ShowDetailPanel; // the result's current row is a part
    std::function<void()> ClearDetailPanel; // no part: hide the panel and clear it
    std::function<bool()> PropertyKindsChanged;
    std::function<void(int mode, bool force)> ApplyLayout;
    std::function<void()> ClearPropertyKindsChanged;
};

// Builds the statement for the criteria that `criteria` yields at this moment and opens it into
// `detListQuery` (every row fetched). An error (a database error, a hash error) leaves the query
// closed, lets the grid follow it again and goes on to the caller; the layout is then not applied.
// Returns the statement that was opened.
TSearchStatement BuildAndRunSearch(TQuery &detListQuery,
                                   const std::function<lookup::SearchCriteria()> &criteria,
                                   const QString &languagePrefix, lookup::TOemHasher &hasher,
                                   QStringList &words, const TSearchLayoutHooks &hooks = {});

// The same search in two halves, for a statement that runs on another connection: the rows of
// `statement` fetched on `db` (any thread; database errors go on to the caller) ...
TResultStore FetchSearchRows(TDatabase &db, const TSearchStatement &statement);
// The same fetch with the rows handed to `handOver` in blocks as the statement yields them
// (the first once it holds `firstRows` rows, later ones every `every`); returns the rows left
// when the statement ends.
TResultStore StreamSearchRows(TDatabase &db, const TSearchStatement &statement,
                              const std::function<void(TResultStore &&rows)> &handOver,
                              size_t firstRows, std::chrono::milliseconds every);
// ... and taken over by the result query in one step, with the grid and layout steps of
// BuildAndRunSearch around it (user-interface thread). With `complete` false they are the first
// rows of a stream: the query then takes the rest through appendRows and finishRows.
void AdoptSearchRows(TQuery &detListQuery, const TSearchStatement &statement, TResultStore &&rows,
                     const TSearchLayoutHooks &hooks = {}, bool complete = true);
// A search that failed on the way: the result query is closed, the grid follows it again, the
// layout is not applied.
void DropSearchRows(TQuery &detListQuery, const TSearchLayoutHooks &hooks = {});

// Sets a statement and its bound values on a query (closing it first).
void SetSearchStatement(TQuery &query, const TSearchStatement &statement);
