// BuildAndRunSearch, FetchSearchRows, AdoptSearchRows, SetSearchStatement: open the result,
// manage grid and detail panel.
#include "search/SearchRun.h"

#include "catalog/Query.h"

// Puts a search's rows into the result query while the grid is detached, then lets the grid follow
// it again and applies the layout. BuildAndRunSearch opens the statement directly in that query;
// FetchSearchRows and StreamSearchRows run it in a query of their own, whose rows AdoptSearchRows
// moves over. Both ways set the statement first, settle the detail panel through AfterOpening and
// end in Finish. A failure skips Finish, but attaches the grid and rethrows.
void SetSearchStatement(TQuery &query, const TSearchStatement &statement)
{
    query.setSQL(statement.Text());
    // Values bound for the previous statement must not stay beside the new ones.
    query.clearParams();
    for (const TSearchParam &param : statement.Params)
        query.setParamText(param.Name, param.Value);
}

namespace {

// Steps 5 to 8 once the result query is open: the detail panel, the grid, the layout.
void AfterOpening(TQuery &detListQuery, const TSearchLayoutHooks &hooks)
{
    if (hooks.LayoutMode && hooks.LayoutMode() == 1) {
        // The order matters: fieldInt reads the current row, so the query must be open and hold a
        // row first.
        const bool hasPart = detListQuery.active() && detListQuery.recordCount() > 0
            && detListQuery.fieldInt(QStringLiteral("Part_ID")) > 0;
        if (hasPart) {
            if (hooks.ShowDetailPanel)
                hooks.ShowDetailPanel();
        } else if (hooks.ClearDetailPanel) {
            hooks.ClearDetailPanel();
        }
    }
}

void Finish(const TSearchLayoutHooks &hooks)
{
    if (hooks.AttachGrid)
        hooks.AttachGrid();
    // The changed flag is read here as the force argument, so it may be cleared only afterwards.
    if (hooks.ApplyLayout)
        hooks.ApplyLayout(1, hooks.PropertyKindsChanged && hooks.PropertyKindsChanged());
    if (hooks.ClearPropertyKindsChanged)
        hooks.ClearPropertyKindsChanged();
}

} // namespace

TSearchStatement BuildAndRunSearch(TQuery &detListQuery,
                                   const std::function<lookup::SearchCriteria()> &criteria,
                                   const QString &languagePrefix, lookup::TOemHasher &hasher,
                                   QStringList &words, const TSearchLayoutHooks &hooks)
{
    if (hooks.DetachGrid)
        hooks.DetachGrid();
    TSearchStatement statement;
    bool opened = false;
    try {
        detListQuery.close();
        statement = BuildSearchStatementQt(criteria(), languagePrefix, hasher, words);
        SetSearchStatement(detListQuery, statement);
        detListQuery.open();
        // Set before the panel hooks run: if one of them throws, the opening itself has succeeded
        // and the rows stay.
        opened = true;
        AfterOpening(detListQuery, hooks);
    } catch (...) {
        if (!opened)
            detListQuery.close(); // a half-done opening must not leave rows behind

        if (hooks.AttachGrid)
            hooks.AttachGrid();
        throw;
    }
    Finish(hooks);
    return statement;
}

TResultStore FetchSearchRows(TDatabase &db, const TSearchStatement &statement)
{
    TQuery query(&db, QStringLiteral("ResultQuery"));
    SetSearchStatement(query, statement);
    query.open();
    return query.takeRows();
}

TResultStore StreamSearchRows(TDatabase &db, const TSearchStatement &statement,
                              const std::function<void(TResultStore &&rows)> &handOver,
                              size_t firstRows, std::chrono::milliseconds every)
{
    TQuery query(&db, QStringLiteral("ResultQuery"));
    SetSearchStatement(query, statement);
    query.setHandOver(handOver, firstRows, every);
    query.open();
    // Blocks already given to handOver are not in this result, so the caller must add it after
    // them.
    return query.takeRows();
}

void AdoptSearchRows(TQuery &detListQuery, const TSearchStatement &statement, TResultStore &&rows,
                     const TSearchLayoutHooks &hooks, bool complete)
{
    if (hooks.DetachGrid)
        hooks.DetachGrid();
    bool opened = false;
    try {
        SetSearchStatement(detListQuery, statement);
        // The rows are moved, so the caller's store must not be used for them afterwards.
        detListQuery.adopt(statement.Text(), std::move(rows), complete);
        opened = true;
        AfterOpening(detListQuery, hooks);
    } catch (...) {
        if (!opened)
            detListQuery.close();
        if (hooks.AttachGrid)
            hooks.AttachGrid();
        throw;
    }
    Finish(hooks);
}

void DropSearchRows(TQuery &detListQuery, const TSearchLayoutHooks &hooks)
{
    if (hooks.DetachGrid)
        hooks.DetachGrid();
    // Closed between detaching and attaching, so the grid does not follow the query while its rows
    // go.
    detListQuery.close();
    if (hooks.AttachGrid)
        hooks.AttachGrid();
}
