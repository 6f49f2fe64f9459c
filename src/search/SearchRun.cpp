// BuildAndRunSearch and SetSearchStatement: open the result, manage grid and detail panel.
#include "search/SearchRun.h"

#include "catalog/Query.h"

void SetSearchStatement(TQuery &query, const TSearchStatement &statement)
{
    query.setSQL(statement.Text());
    query.clearParams();
    for (const TSearchParam &param : statement.Params)
        query.setParamText(param.Name, param.Value);
}

TSearchStatement BuildAndRunSearch(TQuery &detListQuery,
                                   const std::function<SearchCriteria()> &criteria,
                                   const QString &languagePrefix, TOemHasher &hasher,
                                   QStringList &words, const TSearchLayoutHooks &hooks)
{
    if (hooks.DetachGrid)
        hooks.DetachGrid();
    TSearchStatement statement;
    bool opened = false;
    try {
        detListQuery.close();
        statement = BuildSearchStatement(criteria(), languagePrefix, hasher, words);
        SetSearchStatement(detListQuery, statement);
        detListQuery.open();
        opened = true;
        if (hooks.LayoutMode && hooks.LayoutMode() == 1) {
            const bool hasPart = detListQuery.active() && detListQuery.recordCount() > 0
                && detListQuery.fieldInt(QStringLiteral("Part_ID")) > 0;
            if (hasPart) {
                if (hooks.ShowDetailPanel)
                    hooks.ShowDetailPanel();
            } else if (hooks.ClearDetailPanel) {
                hooks.ClearDetailPanel();
            }
        }
    } catch (...) {
        if (!opened)
            detListQuery.close(); // a half-done opening must not leave rows behind

        if (hooks.AttachGrid)
            hooks.AttachGrid();
        throw;
    }
    if (hooks.AttachGrid)
        hooks.AttachGrid();
    if (hooks.ApplyLayout)
        hooks.ApplyLayout(1, hooks.PropertyKindsChanged && hooks.PropertyKindsChanged());
    if (hooks.ClearPropertyKindsChanged)
        hooks.ClearPropertyKindsChanged();
    return statement;
}
