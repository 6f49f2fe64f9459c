// InstallDetailCopyMenus: copy actions on the lists of the detail panel.
#include "details/DetailCopyMenus.h"

#include "core/Translation.h"
#include "details/PartDetailPanel.h"
#include "results/ResultText.h"
#include "widgets/ViewHelpers.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPointer>
#include <QTableView>

namespace {

void SetClipboardText(const QString &text)
{
    // With nothing to copy the clipboard keeps what it held before.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// Walks the list from the top, so the texts come in the order shown, whatever order they were
// selected in.
QStringList SelectedTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            texts.append(list->item(i)->text());
    }
    return texts;
}

// The view is the action's parent and also the context of the connection, so both end with the
// view. Adding the action to the view is what puts it in the context menu and makes its shortcut
// work.
QAction *AddAction(QWidget *view, const char *name, const QString &text,
                   const std::function<void()> &run)
{
    auto *action = new QAction(text, view);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, view, run);
    view->addAction(action);
    return action;
}

// The selected grid rows (or the current one), with the titles when there are several.
QString GridRowsText(const QTableView *grid)
{
    const QAbstractItemModel *model = grid->model();
    // A view without a model has no selection model either, so this must come before the selection
    // is read.
    if (!model)
        return QString();
    QList<int> rows;
    // selectedRows reports a row only when all its columns are selected; with just some cells
    // selected, the current row is used instead.
    for (const QModelIndex &index : grid->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty() && grid->currentIndex().isValid())
        rows.append(grid->currentIndex().row());
    // The selection model does not promise rows in order, so they are sorted to be copied from top
    // to bottom.
    std::sort(rows.begin(), rows.end());
    TResultTable table;
    // Titles and cells skip the same hidden columns, which keeps them aligned when several rows
    // are pasted under the titles.
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            table.Titles.append(model->headerData(c, Qt::Horizontal).toString());
    for (const int row : rows) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                cells.append(model->index(row, c).data().toString());
        table.Rows.append(cells);
    }
    return table.Rows.isEmpty() ? QString() : TabSeparatedText(table, table.Rows.size() > 1);
}

} // namespace

void InstallDetailCopyMenus(TPartDetailPanel *panel,
                            const std::function<void(const QString &oem)> &findInAllBrands)
{
    // The views are found by object name and any of them may be null, so the code below checks
    // before using them.
    auto *oems = panel->findChild<QListWidget *>(QStringLiteral("OEMListBox"));
    auto *links = panel->findChild<QListWidget *>(QStringLiteral("ModelsListBox"));
    auto *grid = panel->findChild<QTableView *>(QStringLiteral("CompatDBGrid"));
    const auto copyCode = [panel] { SetClipboardText(panel->CodeText()); };
    // Runs when the action is triggered, so it copies the numbers of the part shown at that
    // moment: the selected ones, or all of them if none is selected.
    const auto copyOems = [panel, oems] {
        const QStringList selected = oems ? SelectedTexts(oems) : QStringList();
        SetClipboardText(LinesText(selected.isEmpty() ? panel->OemEntries() : selected));
    };
    QList<QAction *> oemActions;
    for (QAbstractItemView *view : std::initializer_list<QAbstractItemView *> {oems, links, grid}) {
        if (!view)
            continue;
        // The menu is built from the view's own actions, so the order of the AddAction calls is
        // the order of its entries.
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        AddAction(view, "CopyCodeAction", _("Copy code"), copyCode);
        oemActions.append(AddAction(view, "CopyOemAction", _("Copy OEM numbers"), copyOems));
        // Apart from the grid, the loop holds only the two list widgets, which is what makes the
        // static_cast below valid.
        std::function<void()> copyRow;
        if (view == grid)
            copyRow = [grid] { SetClipboardText(GridRowsText(grid)); };
        else
            copyRow = [list = static_cast<QListWidget *>(view)] {
                SetClipboardText(LinesText(SelectedTexts(list)));
            };
        QAction *row = AddAction(view, "CopyRowAction", _("Copy row"), copyRow);
        row->setShortcut(QKeySequence::Copy);
        // Limits Ctrl+C to the view that has the focus. The three views share the shortcut, and
        // with the default window-wide context Qt would find it ambiguous and trigger none of
        // them.
        row->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        InstallTruncatedCellTips(view);
    }
    // A part without OEM numbers has none to copy.
    if (oems) {
        // The list's model outlives the list's own destructor and empties itself after it has
        // run: the count is asked of the model, and the actions may be gone by then.
        QAbstractItemModel *model = oems->model();
        // A QPointer turns null when its action is deleted, and that is what the check in `follow`
        // relies on.
        QList<QPointer<QAction>> actions;
        for (QAction *action : oemActions)
            actions.append(action);
        const auto follow = [model, actions] {
            for (const QPointer<QAction> &action : actions)
                if (action)
                    action->setEnabled(model->rowCount() > 0);
        };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, follow);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, follow);
        QObject::connect(model, &QAbstractItemModel::modelReset, model, follow);
        // The signals report later changes only, so the state for the present content is set here.
        follow();
    }
    if (oems && findInAllBrands) {
        AddAction(oems, "FindOemAction", _("Find OEM in all brands..."), [oems, findInAllBrands] {
            const QStringList selected = SelectedTexts(oems);
            // The search takes one number: the topmost selected one, or an empty string when
            // nothing is selected.
            findInAllBrands(selected.value(0));
        });
    }
}
