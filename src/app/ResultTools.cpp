// TResultTools: the count and "nothing found", copying, export and print, the OEM look-up in all
// brands, Back and Forward, the remembered window, the keyboard shortcuts to the filter fields
// and the wheel over the navigation area.
#include "app/ResultTools.h"

#include "app/PrintInPlace.h"

#include "app/CarCascade.h"
#include "app/FiltersInForce.h"
#include "app/MainWindow.h"
#include "app/ResultColumns.h"

#include "core/AppContext.h"
#include "core/Prompt.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "details/DetailCopyMenus.h"
#include "details/PartDetailPanel.h"
#include "dialogs/OemLookupWindow.h"
#include "navigation/NavigationPanels.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "results/ResultPrint.h"
#include "search/SearchChoices.h"
#include "search/SearchScheduler.h"
#include "widgets/IdComboBox.h"
#include "widgets/NumberEdit.h"
#include "widgets/ToolPanel.h"
#include "widgets/ViewHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

using TList = TNavigationPanels::TList;
using TFilterField = TNavigationPanels::TFilterField;

namespace {

// The height the list's side of the splitter gets in RestoreWindowLayout when the stored height is
// below 150.
constexpr int kDefaultListHeight = 300;

// The parent owns the action. Its shortcut works only once the caller has put the action into a
// menu or added it to a widget, because Qt listens for shortcuts through the widgets an action
// belongs to.
QAction *NewAction(QObject *parent, const char *name, const QString &text,
                   const QKeySequence &shortcut, const QString &longHint)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // The accelerator mark is shown as an underline in a menu but would appear as a plain
    // character in a tool tip: "Bac&k" becomes "Back".
    action->setToolTip(QString(text).remove(QLatin1Char('&')));
    action->setStatusTip(longHint);
    return action;
}

void SetClipboardText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// A command's text as the title of the dialog it opens: no accelerator mark, no ellipsis.
QString DialogTitle(const QString &command)
{
    // "E&xport list..." becomes "Export list": the loop drops the dots one at a time, so three
    // dots and the single ellipsis character both go, and the last trim removes a blank that stood
    // before them.
    QString title = QString(command).remove(u'&').trimmed();
    while (title.endsWith(u'.') || title.endsWith(QChar(0x2026)))
        title.chop(1);
    return title.trimmed();
}

// The first time the window leaves the maximised state it was given without a kept place, it
// takes a centred place smaller than the screen: the whole free area (its size while maximised)
// would put its frame and title bar beyond the screen's edges.
class TFirstRestorePlacer : public QObject
{
public:
    // The window is the parent, so it owns the placer, and the constructor installs the event
    // filter itself. Creating one with new is therefore all a caller has to do.
    explicit TFirstRestorePlacer(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        constexpr Qt::WindowStates kNotNormal
            = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;
        // Minimising also sends a WindowStateChange; the mask lets it pass, so the placer goes on
        // waiting until none of the three states is left. m_done covers the time between the
        // placement and the deferred deletion.
        if (watched != m_window || event->type() != QEvent::WindowStateChange
            || (m_window->windowState() & kNotNormal) || m_done)
            return false;
        // Set before setGeometry, so that a further state change arriving during the move cannot
        // place the window a second time.
        m_done = true;
        if (QScreen *screen = m_window->screen()) {
            const QRect free = screen->availableGeometry();
            // A free area of 1920 by 1040 gives 1536 by 832. The minimum size is applied before
            // the bound to the free area, so on a very small screen the screen's size wins over
            // the window's minimum.
            QSize size(free.width() * 4 / 5, free.height() * 4 / 5);
            size = size.expandedTo(m_window->minimumSize()).boundedTo(free.size());
            QRect place(QPoint(), size);
            place.moveCenter(free.center());
            m_window->setGeometry(place);
        }
        // The object is still inside its own event filter here, so it may only be deleted later
        // from the event loop.
        deleteLater();
        // The event is only observed; the window still has to handle it itself.
        return false;
    }

private:
    QWidget *m_window;
    bool m_done = false;
};

} // namespace

TResultTools::TResultTools(TMainWindow &window)
    : m_window(window)
{
}

TResultTools::~TResultTools() = default;

// Creates the actions that the other methods switch on and off. ExitAction, ShiftGroupAction and
// ChangeUserAction of the window must exist by now, since the menu positions and the connections
// below use them.
void TResultTools::BuildCommands(QMenu *file, QMenu *view)
{
    // File: the look-up and the list's export and print, before the separator of "Exit".
    const QList<QAction *> entries = file->actions();
    const qsizetype exitAt = entries.indexOf(m_window.ExitAction);
    // With Exit at position 5 the new entries go before entry 4, its separator. When Exit is the
    // first entry, or is not found in the menu, there is no separator to take and Exit itself is
    // the mark.
    QAction *before = exitAt > 0 ? entries.at(exitAt - 1) : m_window.ExitAction;
    // The hint texts begin with a bar, which mid(1) cuts off after translation. A translated hint
    // has to keep that first character, or its first letter is lost instead.
    FindOemAction = NewAction(&m_window, "FindOemAction", _("Find &OEM in all brands..."),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                              _("|Find an OEM number in every brand and group").mid(1));
    ExportListAction = NewAction(&m_window, "ExportListAction", _("E&xport list..."),
                                 QKeySequence(Qt::CTRL | Qt::Key_E),
                                 _("|Save the result list as a CSV file").mid(1));
    PrintListAction
        = NewAction(&m_window, "PrintListAction", _("&Print list..."),
                    QKeySequence(QKeySequence::Print), _("|Print the result list").mid(1));
    file->insertSeparator(before);
    file->insertAction(before, FindOemAction);
    file->insertSeparator(before);
    file->insertAction(before, ExportListAction);
    file->insertAction(before, PrintListAction);
    // The signal carries a checked flag, while these two methods take a text; the lambdas drop the
    // flag and call them without an argument.
    connect(FindOemAction, &QAction::triggered, this, [this] { FindOemActionExecute(); });
    connect(ExportListAction, &QAction::triggered, this, [this] { ExportList(); });
    connect(PrintListAction, &QAction::triggered, this, &TResultTools::PrintListActionExecute);

    // View: Back and Forward after the reset.
    BackAction
        = NewAction(&m_window, "BackAction", _("Bac&k"), QKeySequence(Qt::ALT | Qt::Key_Left),
                    _("|Return to the list as it was before the last jump").mid(1));
    ForwardAction = NewAction(&m_window, "ForwardAction", _("F&orward"),
                              QKeySequence(Qt::ALT | Qt::Key_Right),
                              _("|Go forward again to the list left by Back").mid(1));
    view->addSeparator();
    view->addAction(BackAction);
    view->addAction(ForwardAction);
    connect(BackAction, &QAction::triggered, this, &TResultTools::BackActionExecute);
    connect(ForwardAction, &QAction::triggered, this, &TResultTools::ForwardActionExecute);
    // Needs both actions in place, and gives them the state that fits the history from the start.
    UpdateHistoryActions();

    // Shortcuts without a menu entry: the code and OEM fields.
    FocusCodeAction = NewAction(&m_window, "FocusCodeAction", _("Code:"),
                                QKeySequence(Qt::CTRL | Qt::Key_F), QString());
    FocusOemAction = NewAction(&m_window, "FocusOemAction", _("OEM:"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), QString());
    // An action that is in no menu must belong to a widget for its shortcut to work, so both are
    // added to the window itself.
    m_window.addAction(FocusCodeAction);
    m_window.addAction(FocusOemAction);
    // The field gets the focus with its text selected; a closed filter panel opens again.
    const auto focusField = [this](TFilterField field) {
        if (!m_window.m_navigation)
            return;
        // TogglePanel turns a panel's state round, so it is called only for a hidden panel; on an
        // open one the shortcut would close the field it is meant to reach.
        if (m_window.State.LayoutMode == 1 && m_window.isVisible()
            && m_window.m_navigation->filterPanel()->isHidden())
            m_window.TogglePanel(m_window.m_navigation->filterPanel());
        m_window.m_navigation->FocusFilterField(field);
    };
    // The helper is a local of this function, so each connection keeps its own copy of it.
    connect(FocusCodeAction, &QAction::triggered, this,
            [focusField] { focusField(TFilterField::Code); });
    connect(FocusOemAction, &QAction::triggered, this,
            [focusField] { focusField(TFilterField::Oem); });

    // A change of group or user starts a new history.
    for (QAction *change : {m_window.ShiftGroupAction, m_window.ChangeUserAction})
        connect(change, &QAction::triggered, this, [this] {
            // The points hold criteria collected under the former group or user, and the awaited
            // part was looked for there, so both are dropped together.
            m_history.Clear();
            SetPendingPart(-1);
            UpdateHistoryActions();
        });
}

// Wires the tools to the result query, the grid and the panels. The navigation panels, the detail
// panel and the content of NavScrollBox must exist already, and BuildCommands has to run before
// the query's signals arrive, because UpdateListActions uses its actions without a check.
void TResultTools::Connect()
{
    // The count of the last search, kept beside the hints of the status bar.
    ResultCountLabel = new QLabel(m_window.StatusBar);
    ResultCountLabel->setObjectName(QStringLiteral("ResultCountLabel"));
    ResultCountLabel->setMinimumWidth(120);
    // Never narrower than its text, and clear of the window's edge.
    ResultCountLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    ResultCountLabel->setContentsMargins(0, 0, 6, 0);
    ResultCountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_window.StatusBar->addPermanentWidget(ResultCountLabel);
    // The message is a child of the grid's viewport, so it lies over the area of the rows and
    // leaves the column headers visible.
    NothingFoundLabel = new QLabel(NothingFoundText(), m_window.ResultGrid->viewport());
    NothingFoundLabel->setObjectName(QStringLiteral("NothingFoundLabel"));
    NothingFoundLabel->setAlignment(Qt::AlignCenter);
    QPalette grey = NothingFoundLabel->palette();
    // The label paints with WindowText, so the palette's placeholder colour is put into that role;
    // this follows the colours of the palette in use instead of a fixed grey.
    grey.setColor(QPalette::WindowText, grey.color(QPalette::PlaceholderText));
    NothingFoundLabel->setPalette(grey);
    auto *overlay = new QVBoxLayout(m_window.ResultGrid->viewport());
    overlay->addWidget(NothingFoundLabel, 0, Qt::AlignCenter);
    NothingFoundLabel->hide();
    FiltersInForcePanel = NewFiltersInForcePanel(m_window, m_window.ResultGrid->viewport());
    overlay->addWidget(FiltersInForcePanel, 0, Qt::AlignCenter);
    overlay->insertStretch(0, 1); // the message and its filters together, in the middle
    overlay->addStretch(1);
    connect(&m_window.ResultQuery, &TQuery::afterOpen, this, [this] {
        ShowResultCount();
        UpdateListActions();
        // Row numbers scanned in the former list mean nothing in the new one. The reset has to
        // come before ApplyPendingPart, which would otherwise skip the first rows of the new list.
        m_pendingScanned = 0;
        ApplyPendingPart();
    });
    m_columns = new TResultColumns(m_window.ResultGrid);
    connect(&m_window.ResultQuery, &TQuery::afterOpen, m_columns, &TResultColumns::Fit);
    // Rows may arrive in batches after the list has opened. Each batch renews the count and is
    // searched for the awaited part, while export and print wait for rowsComplete.
    connect(&m_window.ResultQuery, &TQuery::afterAppend, this, [this] {
        ShowResultCount();
        ApplyPendingPart();
    });
    connect(&m_window.ResultQuery, &TQuery::rowsComplete, this, [this] {
        ShowResultCount();
        UpdateListActions();
    });
    // The count and both parts of the overlay describe the list that is about to go, so they are
    // taken away before it closes. The actions follow in afterClose, when complete() can be asked
    // about the closed query.
    connect(&m_window.ResultQuery, &TQuery::beforeClose, this, [this] {
        ResultCountLabel->clear();
        NothingFoundLabel->hide();
        FiltersInForcePanel->ShowFilters(false);
    });
    connect(&m_window.ResultQuery, &TQuery::afterClose, this, &TResultTools::UpdateListActions);

    // Several rows may be selected for copying; the current row still drives the detail panel.
    m_window.ResultGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With this policy Qt builds the context menu from the grid's own actions, so adding the three
    // copy actions below is enough to show them there.
    m_window.ResultGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    QAction *copyCode
        = NewAction(m_window.ResultGrid, "CopyCodeAction", _("Copy code"), {}, QString());
    QAction *copyOem
        = NewAction(m_window.ResultGrid, "CopyOemAction", _("Copy OEM numbers"), {}, QString());
    QAction *copyRow = NewAction(m_window.ResultGrid, "CopyRowAction", _("Copy row"),
                                 QKeySequence(QKeySequence::Copy), QString());
    // Limits the copy shortcut to the time when the focus is in the grid. With the default
    // window-wide context it would compete with copying in the text fields and the detail panel.
    copyRow->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (QAction *action : {copyCode, copyOem, copyRow})
        m_window.ResultGrid->addAction(action);
    connect(copyCode, &QAction::triggered, this, &TResultTools::CopySelectedCodes);
    connect(copyOem, &QAction::triggered, this, &TResultTools::CopySelectedOemLists);
    connect(copyRow, &QAction::triggered, this, &TResultTools::CopySelectedRows);
    FollowOemListsOfSelection(copyOem);
    InstallTruncatedCellTips(m_window.ResultGrid);
    InstallDetailCopyMenus(m_window.DetailPanel,
                           [this](const QString &oem) { FindOemActionExecute(oem); });

    // A change the user makes by hand ends the way forward, as in a browser.
    const auto byHand = [this] {
        // RestoreNavigationPoint fills the same lists and fields. If a signal of that work were
        // taken for a change by hand, going Back would destroy the way Forward.
        if (m_restoringPoint)
            return;
        m_history.ChangedByHand();
        // A part still awaited from a jump is given up too, otherwise a later batch or the user's
        // own next search could move the current row to it.
        SetPendingPart(-1);
        UpdateHistoryActions();
    };
    for (TToolPanel *panel : m_window.m_navigation->toolPanels()) {
        for (QComboBox *list : panel->findChildren<QComboBox *>()) {
            // activated and textEdited are sent for what the user does, not for setCurrentIndex or
            // setText, so choices made by the program do not count as changes by hand.
            // currentIndexChanged and textChanged would not keep the two apart.
            connect(list, qOverload<int>(&QComboBox::activated), this, byHand);
            if (QLineEdit *edit = list->lineEdit())
                connect(edit, &QLineEdit::textEdited, this, byHand);
        }
        for (QLineEdit *edit : panel->findChildren<QLineEdit *>())
            connect(edit, &QLineEdit::textEdited, this, byHand);
    }
    connect(m_window.m_navigation, &TNavigationPanels::bodyListChoiceClicked, this, byHand);
    connect(m_window.m_navigation, &TNavigationPanels::resetClicked, this, byHand);

    // The wheel scrolls the navigation area; a list changes only when it has the focus.
    InstallWheelGuard(m_window.NavScrollBox->widget(), m_window.NavScrollBox);
    CopyHintsToToolTips(&m_window); // the tool panels live in the navigation area by now
}

// --- count and "nothing found"

TFiltersInForcePanel *TResultTools::NewFiltersInForcePanel(TMainWindow &window, QWidget *parent)
{
    TNavigationPanels &panels = *window.m_navigation;
    // The panel gets two callbacks: the first reads the filters afresh from the current criteria,
    // the second clears one filter and asks for a new search. Both hold references, so the window
    // and its navigation panels must outlive the panel.
    return new TFiltersInForcePanel(
        [&window, &panels] {
            const lookup::SearchCriteria c = window.CurrentSearchCriteria();
            return FiltersInForce(c, FilterNamesOf(panels, c));
        },
        [&window, &panels](TFilterKind kind) {
            ClearFilterInForce(kind, panels, window.State, [&window] { window.RequestSearch(); });
        },
        parent);
}

// Runs after the list opens, after each batch and once more when the last row has come; the second
// argument tells the count text whether more rows may follow.
void TResultTools::ShowResultCount()
{
    const int rows = m_window.ResultQuery.active() ? m_window.ResultQuery.recordCount() : 0;
    ResultCountLabel->setText(ResultCountText(rows, !m_window.ResultQuery.complete()));
    // A closed query counts 0 rows as well, so active() is what separates a search without results
    // from having no list at all.
    NothingFoundLabel->setVisible(m_window.ResultQuery.active() && rows == 0);
    FiltersInForcePanel->ShowFilters(m_window.ResultQuery.active() && rows == 0);
}

// ExportList, PrintList and PrintListActionExecute test complete() again for themselves, since
// they can be called without going through the enabled state of an action.
void TResultTools::UpdateListActions()
{
    const bool complete = m_window.ResultQuery.complete();
    ExportListAction->setEnabled(complete);
    PrintListAction->setEnabled(complete);
}

void TResultTools::ApplyPendingPart()
{
    // An id of 0 or less stands for no awaited part; SetPendingPart(-1) uses this to cancel the
    // wait.
    if (m_pendingPartId <= 0 || !m_window.ResultQuery.active())
        return;
    const int column = m_window.ResultQuery.fieldIndex(QStringLiteral("Part_ID"));
    const int rows = m_window.ResultQuery.recordCount();
    // Only rows not yet looked at are searched. With 100 rows at first and 250 after a batch, the
    // first call covers rows 0 to 99 and the second 100 to 249. Should the mark ever lie beyond
    // the end of the list, std::min makes the loop empty.
    const int from = std::exchange(m_pendingScanned, rows);
    for (int row = std::min(from, rows); row < rows; ++row) {
        if (m_window.ResultQuery.integer(row, column) == m_pendingPartId) {
            // The wait ends before the current row changes, so code that reacts to the change
            // finds nothing pending, and later batches cannot pull the user back to this row.
            m_pendingPartId = -1;
            m_window.ResultGrid->setCurrentIndex(m_window.ResultGrid->model()->index(row, 0));
            m_window.ResultGrid->scrollTo(m_window.ResultGrid->currentIndex());
            return;
        }
    }
}

// Only notes the part. The row is looked for when the query next opens or appends rows, so this
// has to be called before the search that is meant to show the part.
void TResultTools::SetPendingPart(int partId)
{
    m_pendingPartId = partId;
    m_pendingScanned = 0; // the list in place may hold it already
}

// --- the list as cells

TResultTable TResultTools::ResultTable(bool selectedOnly) const
{
    TResultTable table;
    const QAbstractItemModel *model = m_window.ResultGrid->model();
    const int columns = model->columnCount();
    // The titles are the grid's own headers, so the order of the fields read below has to match
    // the order of the grid's columns. They are filled in before the check for an open query, so a
    // closed one gives titles without rows.
    for (int c = 0; c < columns; ++c)
        table.Titles.append(model->headerData(c, Qt::Horizontal).toString());
    table.Titles.append(_("Category"));
    if (!m_window.ResultQuery.active())
        return table;

    const QHash<qint64, QString> categories = m_window.m_cascade->CategoryNames();
    QList<int> rows;
    if (selectedOnly) {
        for (const QModelIndex &index : m_window.ResultGrid->selectionModel()->selectedRows())
            rows.append(index.row());
        // Without a fully selected row the current row stands in, so the copy commands still work
        // when only the current cell is marked.
        if (rows.isEmpty() && m_window.ResultGrid->currentIndex().isValid())
            rows.append(m_window.ResultGrid->currentIndex().row());
        // The selection model promises no order. Sorting makes the copy follow the list: rows 7
        // and 2, clicked in that order, come out as 2 and 7.
        std::sort(rows.begin(), rows.end());
    } else {
        for (int row = 0; row < m_window.ResultQuery.recordCount(); ++row)
            rows.append(row);
    }
    // The cells as the catalogue holds them, whatever the grid shows of them.
    QList<int> fields;
    // The positions matter to the callers: CopySelectedCodes reads cell 0 and CopySelectedOemLists
    // cell 3. A new field has to go behind these or the two methods must change with it.
    for (const char *field : {"Code", "Vendor", "Name", "OEMList"})
        fields.append(m_window.ResultQuery.fieldIndex(QString::fromLatin1(field)));
    const int category = m_window.ResultQuery.fieldIndex(QStringLiteral("SubGroup"));
    for (const int row : rows) {
        QStringList cells;
        for (const int field : fields)
            cells.append(field >= 0 ? m_window.ResultQuery.text(row, field) : QString());
        // A field the query does not have, or a category id without a name, gives an empty cell
        // instead of none, so the row keeps as many cells as there are fields and a category.
        cells.append(category >= 0 ? categories.value(m_window.ResultQuery.integer(row, category))
                                   : QString());
        table.Rows.append(cells);
    }
    return table;
}

// Gives the whole list for export and print in the same columns as ResultTable, but makes the
// cells of a row only when Row is called for it, so a long list is not copied as a whole first.
TResultRows TResultTools::ResultRows() const
{
    TResultRows rows;
    const TQuery &query = m_window.ResultQuery;
    const QAbstractItemModel *model = m_window.ResultGrid->model();
    for (int c = 0; c < model->columnCount(); ++c)
        rows.Titles.append(model->headerData(c, Qt::Horizontal).toString());
    rows.Titles.append(_("Category"));
    if (!query.active())
        return rows;
    QList<int> fields;
    for (const char *field : {"Code", "Vendor", "Name", "OEMList"})
        fields.append(query.fieldIndex(QString::fromLatin1(field)));
    const int category = query.fieldIndex(QStringLiteral("SubGroup"));
    rows.Count = query.recordCount();
    // The function keeps a reference to the live query, so the result may be used only while that
    // query stays open and unchanged. The field positions and category names are captured once and
    // not looked up again for every row.
    rows.Row = [&query, fields, category,
                categories = m_window.m_cascade->CategoryNames()](qsizetype row) {
        QStringList cells;
        cells.reserve(fields.size() + 1);
        for (const int field : fields)
            cells.append(field >= 0 ? query.text(int(row), field) : QString());
        cells.append(category >= 0 ? categories.value(query.integer(int(row), category))
                                   : QString());
        return cells;
    };
    return rows;
}

void TResultTools::CopySelectedCodes()
{
    QStringList codes;
    // The loop binds to a member of a temporary table, which keeps the whole table alive until the
    // loop ends. This would not hold if Rows were reached through a function returning a
    // reference.
    for (const QStringList &row : ResultTable(true).Rows)
        codes.append(row.value(0));
    if (!codes.isEmpty())
        SetClipboardText(LinesText(codes));
}

void TResultTools::CopySelectedOemLists()
{
    QStringList lists;
    // Rows without numbers are skipped so that they leave no blank lines between the others.
    for (const QStringList &row : ResultTable(true).Rows)
        if (!row.value(3).isEmpty())
            lists.append(row.value(3));
    if (!lists.isEmpty()) // rows without numbers leave the clipboard as it was
        SetClipboardText(LinesText(lists));
}

void TResultTools::FollowOemListsOfSelection(QAction *copyOem)
{
    // Enabled only while a selected row (or the current one) has OEM numbers to copy.
    const auto update = [this, copyOem] {
        const TQuery &query = m_window.ResultQuery;
        const int field = query.active() ? query.fieldIndex(QStringLiteral("OEMList")) : -1;
        const QTableView *grid = m_window.ResultGrid;
        // The same choice of rows as in ResultTable(true): the selected ones, or else the current
        // one. The two have to stay alike, or the command would be enabled for other rows than
        // those it copies.
        QModelIndexList rows = grid->selectionModel()->selectedRows();
        if (rows.isEmpty() && grid->currentIndex().isValid())
            rows.append(grid->currentIndex());
        copyOem->setEnabled(field >= 0 && std::any_of(rows.begin(), rows.end(), [&](auto &index) {
                                return !query.text(index.row(), field).trimmed().isEmpty();
                            }));
    };
    QTableView *grid = m_window.ResultGrid;
    // These connections belong to the selection model the grid has now. Giving the grid another
    // model later would bring a new selection model, and they would have to be made again.
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, update);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, update);
    connect(&m_window.ResultQuery, &TQuery::afterOpen, this, update);
    connect(&m_window.ResultQuery, &TQuery::afterClose, this, update);
    // No signal has come yet, so the first state is set here.
    update();
}

void TResultTools::CopySelectedRows()
{
    const TResultTable table = ResultTable(true);
    if (!table.Rows.isEmpty())
        SetClipboardText(TabSeparatedText(table, table.Rows.size() > 1));
}

// --- export and print

bool TResultTools::ExportList(const QString &path)
{
    if (!m_window.ResultQuery.complete())
        return false; // until the last row has come (the command is disabled meanwhile)
    QString file = path;
    if (file.isEmpty()) {
        // A path given by the caller skips the question and the suffix step below. A cancelled
        // dialog returns false without a message, as nothing has failed.
        file = m_window.m_seams.exportFileOverride
            ? m_window.m_seams.exportFileOverride()
            : QFileDialog::getSaveFileName(&m_window, DialogTitle(_("E&xport list...")),
                                           QDir::home().filePath(QStringLiteral("parts.csv")),
                                           _("CSV files (*.csv)"));
        if (file.isEmpty())
            return false;
        // "parts" becomes "parts.csv", while a name that already has a suffix, such as
        // "parts.txt", stays as it was entered.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".csv");
    }
    QString error;
    if (!WriteCsvFile(file, ResultRows(), &error)) {
        ShowMessage(TPromptKind::Error,
                    FormatText(_("Unable to write the file \"%s\": %s"), {file, error}));
        return false;
    }
    return true;
}

QString TResultTools::PrintTitle() const
{
    QString group = _("All");
    if (m_window.State.SelectedGroupID > 0) {
        // TQuery takes a pointer to a non-const database while this method is const; the cast
        // serves a statement that only reads the name of the group.
        TQuery query(const_cast<TDatabase *>(&m_window.CatalogDB));
        query.setSQL(GroupNameStatement());
        query.setParam(QStringLiteral(":Group"), m_window.State.SelectedGroupID);
        try {
            query.open();
            if (!query.isEmpty())
                group = query.fieldText(QStringLiteral("Name"));
        } catch (const EComCodeException &) {
            group.clear(); // the title goes without it
        }
    }
    QList<std::pair<QString, QString>> filters;
    if (const TNavigationPanels *nav = m_window.m_navigation) {
        const auto list = [&](const QString &label, TList which) {
            const TIdComboBox *combo = nav->list(which);
            // Index -1 means that nothing is chosen and id 0 that the list does not narrow the
            // search; neither belongs in the title.
            if (combo->currentIndex() >= 0 && combo->currentId() != 0)
                filters.append({label, combo->currentText()});
        };
        if (m_window.State.TrueModelMode) {
            list(_("Category:"), TList::Category);
            list(_("Mark:"), TList::Mark);
            list(_("Model:"), TList::Model);
            list(_("Body:"), TList::Body);
            list(_("Release period:"), TList::ReleasePeriod);
            list(_("Engine:"), TList::Engine);
            list(_("Transmission type:"), TList::Transmission);
        } else {
            list(_("Category:"), TList::TextLinkCategory);
            if (nav->list(TList::TextLink)->currentIndex() >= 0)
                filters.append({_("Model:"), nav->list(TList::TextLink)->currentText()});
        }
        for (const auto &[label, field] : {std::pair {_("Code:"), TFilterField::Code},
                                           std::pair {_("Name:"), TFilterField::Name},
                                           std::pair {_("OEM:"), TFilterField::Oem}}) {
            if (const QString text = nav->filterText(field).trimmed(); !text.isEmpty())
                filters.append({label, text});
        }
        // The dimension filters the search reads: the CV joint's in both modes, the others
        // with text links only; each as its type and the values set.
        for (size_t kind = 0; kind < 5; ++kind) {
            // The kinds 0 to 4 map to the bits 1, 2, 3, 4 and 4, so the last two share one bit. In
            // true model mode only bit 1 passes, which is kind 0.
            const int bit = std::min(int(kind) + 1, 4);
            if (!m_window.State.PropertyKinds.test(size_t(bit))
                || (m_window.State.TrueModelMode && bit != 1))
                continue;
            const QStringList parts = nav->PropertyFilterTexts(lookup::TPropertyKind(kind));
            if (!parts.isEmpty())
                filters.append({nav->propertyPanel(lookup::TPropertyKind(kind))->caption() + u':',
                                parts.join(QStringLiteral(", "))});
        }
    }
    return PrintTitleText(m_window.State.SelectedVendorName, group, filters, QDate::currentDate());
}

bool TResultTools::PrintList(QPrinter &printer)
{
    if (!m_window.ResultQuery.complete())
        return false; // until the last row has come (the command is disabled meanwhile)
    // The pages are laid out from the result query itself: a search that would change it while
    // they are painted waits for them.
    const TSearchScheduler::TRowsHold hold(m_window.m_search.get());
    // The rows are read from the query while the pages are painted, so the hold above must be
    // taken first and last until the method returns.
    const TResultRows table = ResultRows();
    const QString title = PrintTitle();

    // A range of 0 to 0 shows a busy bar until the first call from the printing brings the number
    // of pages.
    QProgressDialog progress(_("Printing the list..."), _("Cancel"), 0, 0, &m_window);
    progress.setWindowTitle(DialogTitle(_("&Print list...")));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const bool printed = PrintInPlace(printer, [&](QPainter &painter) {
        return PrintResultTable(painter, printer, title, ResultCountText(table.Count), table,
                                m_window.font(), [&](int page, int pages) {
                                    progress.setMaximum(pages);
                                    // On page 4 of 4 the value is 3, so it stays below the
                                    // maximum, at which the dialog would reset itself before the
                                    // last page is painted. For a modal dialog setValue also
                                    // processes events: that lets a click on Cancel arrive, and it
                                    // is why the rows need their hold.
                                    progress.setValue(page - 1);
                                    return !progress.wasCanceled();
                                });
    });
    progress.reset();
    return printed;
}

void TResultTools::PrintListActionExecute()
{
    // Asked before the dialog opens, so nobody chooses a printer for a list that PrintList would
    // then refuse.
    if (!m_window.ResultQuery.complete())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QString(_("Dravok Catalog")));
    // Both branches end in one bool. The dialog lives only inside the lambda and is gone before
    // the printing starts, while its choices remain in the printer.
    const bool go = m_window.m_seams.printDialogOverride
        ? m_window.m_seams.printDialogOverride(printer)
        : [&] {
              QPrintDialog dialog(&printer, &m_window);
              dialog.setWindowTitle(DialogTitle(_("&Print list...")));
              return dialog.exec() == QDialog::Accepted;
          }();
    if (go && !PrintList(printer)) {
        // The printer does not say why; name the file or the printer it went to.
        const QString target
            = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        ShowMessage(TPromptKind::Error,
                    FormatText(_("The list could not be printed (%s)."), {target}));
    }
}

// --- the OEM look-up in all brands

void TResultTools::FindOemActionExecute(const QString &oem)
{
    if (!m_window.CatalogDB.isOpen())
        return;
    QString start = oem;
    // The first text found wins: the number passed in, then the entry selected in the detail
    // panel's list, then the OEM filter. An entry can be current without being selected, hence the
    // separate test.
    if (start.isEmpty() && m_window.DetailPanel) {
        if (auto *list
            = m_window.DetailPanel->findChild<QListWidget *>(QStringLiteral("OEMListBox"));
            list && list->currentItem() && list->currentItem()->isSelected())
            start = list->currentItem()->text();
    }
    if (start.isEmpty() && m_window.m_navigation)
        start = m_window.m_navigation->filterText(TFilterField::Oem);
    TOemLookupWindow form(m_window.CatalogDB, AppContext().LanguageColumnPrefix(), &m_window);
    form.setOemText(start);
    if (m_window.m_seams.onOemLookupShown)
        m_window.m_seams.onOemLookupShown(form);
    else
        form.exec();
    // The result is empty when the window was left without a choice, and then the list and the
    // history stay as they are.
    if (const std::optional<TOemLookupRow> row = form.chosenRow())
        JumpToLookupRow(*row);
}

void TResultTools::JumpToLookupRow(const TOemLookupRow &row)
{
    // Only the row's own group is sure to list the part: "All" groups searches by text links
    // and with the kinds of every group, which may leave it out.
    const bool here = row.VendorID == m_window.State.SelectedVendorID
        && m_window.State.SelectedGroupID == row.GroupID;
    if (here) {
        // Has to come before ResetNavigation, because the point is read from the filters as they
        // stand now.
        RememberJump();
    } else {
        const QString question
            = FormatText(_("The part %s belongs to %s, %s. Change to this vendor and group?"),
                         {row.Code, row.Vendor, row.Group});
        if (ShowMessage(TPromptKind::Confirmation, question, TPromptButtons::YesNo)
            != TPromptResult::Yes)
            return;
        // The group panel of the change offers the row's vendor and group.
        TSettingsKey *key = AppContext().UserSettingsKey.get();
        WriteSettingInt(key, Setting::SelectedVendor, row.VendorID);
        WriteSettingInt(key, Setting::SelectedGroup, row.GroupID);
        m_window.State.SelectedGroupID = row.GroupID;
        m_window.ShiftGroupActionExecute();
        // Points of the former vendor and group cannot be restored in the new one, so no jump is
        // remembered on this path and the history starts empty.
        m_history.Clear();
        UpdateHistoryActions();
        if (!m_window.m_showMainWindow || m_window.State.SelectedVendorID != row.VendorID
            || m_window.State.SelectedGroupID != row.GroupID)
            return; // the user chose something else
    }
    {
        // The hold keeps the reset from starting a search of its own. It ends with this block,
        // because the code filter set below has to be able to ask for one.
        TSearchHoldRaise hold(m_window.State.SearchHold, 2);
        m_window.ResetNavigation();
    }
    // Set before the filter text, so that the part is already awaited when the search opens its
    // list.
    SetPendingPart(row.PartID);
    m_window.m_navigation->SetFilterText(
        TFilterField::Code,
        row.Code); // asks for the search, as the detail panel's code jump
}

// --- Back and Forward

TNavigationPoint TResultTools::CurrentNavigationPoint() const
{
    TNavigationPoint p;
    p.Criteria = m_window.CurrentSearchCriteria();
    p.PartID = m_window.CurrentPartId();
    if (const TNavigationPanels *nav = m_window.m_navigation)
        p.BodyAll = nav->bodyListMarkWide();
    return p;
}

// Must be called before a jump touches the filters, since it stores the present criteria and part
// as the place to return to. During a restore nothing is stored, as Back and Forward keep the
// history themselves.
void TResultTools::RememberJump()
{
    if (!m_restoringPoint)
        m_history.Jumped(CurrentNavigationPoint());
    UpdateHistoryActions();
}

void TResultTools::UpdateHistoryActions()
{
    // The actions may not have been created yet when this is called, hence the checks.
    if (BackAction)
        BackAction->setEnabled(m_history.CanGoBack());
    if (ForwardAction)
        ForwardAction->setEnabled(m_history.CanGoForward());
}

// Rebuilds a stored state from a clean start: all filters are reset, the lists are set from the
// top of the cascade downwards, then come the property filters, the sort order and the texts, and
// a single search follows at the end.
void TResultTools::RestoreNavigationPoint(const TNavigationPoint &point)
{
    if (!m_window.m_navigation)
        return;
    TNavigationPanels &nav = *m_window.m_navigation;
    const lookup::SearchCriteria &p = point.Criteria;
    m_restoringPoint = true;
    // Clears the flag on every way out, also when something throws. If it stayed set, changes by
    // hand and new jumps would no longer reach the history.
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done {m_restoringPoint};
    // The handler runs at once, so the lists that depend on this one are brought up to date before
    // the next call looks for its id in them. A disabled list, or one already showing the id,
    // needs no such run.
    const auto select = [](TIdComboBox *list, int id) {
        if (!list->isEnabled() || list->currentId() == id)
            return;
        list->selectIdOrFirst(id);
        list->runSelectionHandler();
    };
    {
        // As the detail panel's jumps: one search at the end, for the whole point.
        TSearchHoldRaise hold(m_window.State.SearchHold, 2);
        m_window.ResetNavigation();
        if (m_window.State.TrueModelMode) {
            select(nav.list(TList::Category), p.SubGroupID);
            select(nav.list(TList::Mark), p.MarkID);
            // The choice between the two body lists decides which bodies can be found, so it is
            // put back, and the cascade run for it, before a body is selected. An unchanged choice
            // saves that run.
            if (nav.bodyListChoiceEnabled() && nav.bodyListMarkWide() != point.BodyAll) {
                nav.SetBodyListMarkWide(point.BodyAll);
                m_window.m_cascade->ModelChanged();
            }
            // The list that leads goes first: the body for a body-based mark, otherwise the model.
            // In the other order the handler of the leading list could refill the second one and
            // lose its choice.
            if (m_window.m_cascade->CurrentMarkBodyBased()) {
                select(nav.list(TList::Body), p.BodyID);
                select(nav.list(TList::Model), p.ModelID);
            } else {
                select(nav.list(TList::Model), p.ModelID);
                select(nav.list(TList::Body), p.BodyID);
            }
            // The criteria hold the period as a begin and an end, while the list knows it by one
            // id, so the two are encoded again to find the entry.
            if (nav.list(TList::ReleasePeriod)->isEnabled())
                nav.list(TList::ReleasePeriod)
                    ->selectIdOrFirst( // its change runs the cascade
                        lookup::EncodeReleasePeriod(p.PeriodBegin, p.PeriodEnd));
            select(nav.list(TList::Engine), p.EngineID);
            select(nav.list(TList::Transmission), p.TransmissionID);
        } else {
            select(nav.list(TList::TextLinkCategory), p.SubGroupID);
            TIdComboBox *links = nav.list(TList::TextLink);
            // A text link is stored as its text, so it is searched for by text and the first match
            // is taken. If the point has none, or the text is not in the list, found stays -1 and
            // the list remains as the reset left it.
            int found = -1;
            for (int i = 0; p.TextLink && i < links->count() && found < 0; ++i)
                if (links->itemText(i).toStdString() == *p.TextLink)
                    found = i;
            if (found >= 0) {
                links->setCurrentIndex(found);
                links->runSelectionHandler();
            }
        }
        RestorePropertyChoices(point);
        // A sort order the list does not offer leaves the present one in place.
        if (const int sort = nav.list(TList::Sort)->findId(p.SortOrder); sort >= 0)
            nav.list(TList::Sort)->setCurrentIndex(sort);
        nav.SetFilterText(TFilterField::Code, QString::fromStdString(p.CodeText));
        nav.SetFilterText(TFilterField::Name, QString::fromStdString(p.NameText));
        nav.SetFilterText(TFilterField::Oem, QString::fromStdString(p.OemText));
        // Must be known before the search below opens its list, where the part's row is then made
        // current.
        SetPendingPart(point.PartID);
    }
    // Stands outside the block on purpose: the hold has ended here, so this one request covers
    // everything set above.
    m_window.RequestSearch();
}

void TResultTools::RestorePropertyChoices(const TNavigationPoint &point)
{
    // The type first: choosing it loads its tolerances and enables the value fields.
    for (size_t kind = 0; kind < 5; ++kind)
        m_window.m_navigation->RestorePropertyChoice(
            lookup::TPropertyKind(kind), point.Criteria.Filter(lookup::TPropertyKind(kind)));
}

void TResultTools::BackActionExecute()
{
    // The present point is handed over in exchange, so that Forward can return to it. Without an
    // earlier point the result is empty and nothing is restored.
    if (const std::optional<TNavigationPoint> point = m_history.Back(CurrentNavigationPoint()))
        RestoreNavigationPoint(*point);
    UpdateHistoryActions();
}

void TResultTools::ForwardActionExecute()
{
    if (const std::optional<TNavigationPoint> point = m_history.Forward(CurrentNavigationPoint()))
        RestoreNavigationPoint(*point);
    UpdateHistoryActions();
}

// --- the remembered window

void TResultTools::SaveWindowLayout()
{
    TSettingsKey *key = AppContext().UserSettingsKey.get();
    // A window that is not shown has no place worth keeping, and writing one would replace the
    // place remembered from before.
    if (!key || !m_window.isVisible())
        return;
    // While maximised or in full screen the window's geometry is the screen's; the normal geometry
    // is the place it returns to. Both leave out the frame, as setGeometry in ShowRemembered does,
    // so the window does not creep by the frame's width from one start to the next.
    const QRect normal = m_window.isMaximized() || m_window.isFullScreen()
        ? m_window.normalGeometry()
        : m_window.geometry();
    WriteSettingInt(key, Setting::MainWindowLeft, normal.x());
    WriteSettingInt(key, Setting::MainWindowTop, normal.y());
    WriteSettingInt(key, Setting::MainWindowWidth, normal.width());
    WriteSettingInt(key, Setting::MainWindowHeight, normal.height());
    WriteSettingInt(key, Setting::MainWindowMaximized, m_window.isMaximized() ? 1 : 0);
    // Widths the columns found themselves are found again; only the user's are kept.
    QStringList widths;
    for (const int width : m_columns ? m_columns->KeptWidths() : QList<int>())
        widths.append(QString::number(width));
    // Removing the value makes RestoreWindowLayout pass an empty list to the columns, the same as
    // when no widths were ever kept.
    if (widths.isEmpty())
        DeleteSettingValue(key, Setting::ResultGridColumns);
    else
        WriteSettingText(key, Setting::ResultGridColumns, widths.join(u','));
    WriteSettingInt(key, Setting::DetailPaneHeight, m_window.DetailSplitter->sizes().value(0));
}

// Needs a window that already has its size, because the share of the splitter is worked out from
// its height. With the settings deleted it puts the defaults in place, which is how
// ResetWindowLayout uses it.
void TResultTools::RestoreWindowLayout()
{
    const TSettingsKey *key = AppContext().UserSettingsKey.get();
    const QStringList widths
        = ReadSettingText(key, Setting::ResultGridColumns).split(u',', Qt::SkipEmptyParts);
    QList<int> kept;
    for (int c = 0; c < TMainWindow::kFixedGridColumns; ++c) {
        bool ok = false;
        // An absent entry reads as empty text and fails to convert, as "abc" does. One bad or
        // out-of-range width leaves the list short, and then all the widths are refused, since the
        // rest would land on the wrong columns.
        const int width = widths.value(c).toInt(&ok);
        if (ok && width >= 20 && width <= 4000)
            kept.append(width);
    }
    if (m_columns)
        m_columns->Restore(kept.size() == TMainWindow::kFixedGridColumns ? kept : QList<int>());
    const int height = ReadSettingInt(key, Setting::DetailPaneHeight);
    const int total = m_window.DetailSplitter->height() - m_window.DetailSplitter->handleWidth();
    const int list = height >= 150 ? height : kDefaultListHeight;
    // With 700 to share, a height of 300 gives 300 and 400, and a stored 600 is cut to 550 so that
    // 150 remain below. At 300 or less the two minimum shares do not both fit with room to spare,
    // and the splitter is left alone.
    if (total > 300)
        m_window.DetailSplitter->setSizes(
            {std::min(list, total - 150), total - std::min(list, total - 150)});
}

void TResultTools::ResetWindowLayout()
{
    TSettingsKey *key = AppContext().UserSettingsKey.get();
    for (const Setting::Def *def :
         {&Setting::MainWindowLeft, &Setting::MainWindowTop, &Setting::MainWindowWidth,
          &Setting::MainWindowHeight, &Setting::MainWindowMaximized, &Setting::ResultGridColumns,
          &Setting::DetailPaneHeight})
        DeleteSettingValue(key, *def);
    // The values have just been deleted, so this reads nothing stored and brings back the default
    // widths and height.
    RestoreWindowLayout();
    // A window already maximised keeps its state, and one that is not shown gets its place from
    // ShowRemembered later.
    if (m_window.isVisible() && !m_window.isMaximized()) {
        if (QScreen *screen = m_window.screen())
            m_window.setGeometry(screen->availableGeometry());
        m_window.showMaximized();
        // The normal size is now the whole free area, so the first return from the maximised state
        // needs a better place. The window owns the placer, which removes itself after that one
        // use.
        new TFirstRestorePlacer(&m_window);
    }
}

void TResultTools::ShowRemembered()
{
    const TSettingsKey *key = AppContext().UserSettingsKey.get();
    const QRect stored(ReadSettingInt(key, Setting::MainWindowLeft),
                       ReadSettingInt(key, Setting::MainWindowTop),
                       ReadSettingInt(key, Setting::MainWindowWidth),
                       ReadSettingInt(key, Setting::MainWindowHeight));
    const bool maximized = ReadSettingInt(key, Setting::MainWindowMaximized) != 0;
    // A place on a screen that is no longer there is not restored.
    bool onScreen = false;
    // Any overlap with the free area of one screen is enough. An empty rectangle overlaps nothing,
    // so values without a size are refused here too.
    for (QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(stored);
    const bool useStored = onScreen && stored.width() >= m_window.minimumWidth()
        && stored.height() >= m_window.minimumHeight();
    if (useStored) {
        // Set before the window is shown, so that a maximised window also has this as the normal
        // place it returns to.
        m_window.setGeometry(stored);
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // Without a window manager "maximized" means nothing: take the screen's free area.
        m_window.setGeometry(screen->availableGeometry());
    }
    // Without a usable place the window starts maximised, whatever the stored flag says.
    if (maximized || !useStored)
        m_window.showMaximized();
    else
        m_window.showNormal();
    if (!useStored)
        new TFirstRestorePlacer(&m_window);
    // The splitter shares out its height only once the window has its size.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Comes after the events that give the window its size; earlier the splitter's height would
    // not be the final one. User input is held back during that step, so no click acts on a window
    // that is only half set up.
    RestoreWindowLayout();
}
