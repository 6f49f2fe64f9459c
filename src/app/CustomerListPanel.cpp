// TCustomerListPanel: the customer list's tool panel, its commands and dialogs.
#include "app/CustomerListPanel.h"

#include "app/PrintInPlace.h"

#include "app/MainWindow.h"

#include "core/Prompt.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "lists/ListText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Turns a command's menu text into plain words for a tooltip or a dialog title: "&New list..."
// becomes "New list". Every ampersand goes, not just the first.
QString Plain(const QString &command)
{
    QString text = QString(command).remove(u'&').trimmed();
    // A translation may end in three dots or in the single ellipsis character, so both are cut,
    // one character at a time.
    while (text.endsWith(u'.') || text.endsWith(QChar(0x2026)))
        text.chop(1);
    // The second trim takes the space that a text such as "Print ..." leaves once its dots are
    // gone.
    return text.trimmed();
}

// The button takes its text, tooltip and enabled state from the action, so UpdateCommands only has
// to switch the action. The parent owns the button.
QToolButton *Button(QWidget *parent, QAction *action)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

// The quantity's editor: a whole number within the list's bounds.
class TQuantityDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the editor is replaced. The base delegate moves the number between model and spin box
    // through the box's value, its user property, so no further override is needed.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *spin = new QSpinBox(parent);
        spin->setFrame(false);
        spin->setRange(kMinListQuantity, kMaxListQuantity);
        return spin;
    }
};

} // namespace

// The order matters: the actions come before the buttons and menus that hold them, the view gets
// its model before its header and selection model are used, and Start comes last because it
// touches all of them.
TCustomerListPanel::TCustomerListPanel(TListStore &store, const TMainWindowSeams &seams,
                                       QWidget *parent)
    : TToolPanel(_("Customer list"), parent)
    , m_store(store)
    , m_seams(seams)
    , m_model(new TListLineModel(store, this))
{
    setObjectName(QStringLiteral("CustomerListToolPanel"));
    setMinimumWidth(260);

    m_newAction = NewAction("NewCustomerListAction", _("&New list..."));
    m_renameAction = NewAction("RenameCustomerListAction", _("&Rename list..."));
    m_deleteAction = NewAction("DeleteCustomerListAction", _("&Delete list..."));
    m_removeAction
        = NewAction("RemoveCustomerLinesAction", _("Remove lines"), QKeySequence::Delete);
    m_undoAction = NewAction("UndoCustomerRemovalAction", _("&Undo removal"), QKeySequence::Undo);
    m_printAction = NewAction("PrintCustomerListAction", _("&Print..."));
    m_exportCommaAction
        = NewAction("ExportCustomerListCommaAction", _("CSV separated by commas (,)..."));
    m_exportSemicolonAction
        = NewAction("ExportCustomerListSemicolonAction", _("CSV separated by semicolons (;)..."));
    m_copyAction = NewAction("CopyCustomerListAction", _("&Copy as text"));

    auto *root = new QVBoxLayout(body());
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(3);

    auto *top = new QHBoxLayout;
    m_chooser = new QComboBox(body());
    m_chooser->setObjectName(QStringLiteral("CustomerListChooser"));
    m_chooser->setToolTip(_("The customer lists, most recent first"));
    // Keeps a long list name from widening the panel: the box asks for room for 12 characters,
    // whatever its entries hold.
    m_chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_chooser->setMinimumContentsLength(12);
    top->addWidget(m_chooser, 1);
    // New list at a click, Rename and Delete in its menu: the panel stays narrow in every
    // language.
    QToolButton *listButton = Button(body(), m_newAction);
    listButton->setObjectName(QStringLiteral("CustomerListButton"));
    auto *listMenu = new QMenu(listButton);
    listMenu->addAction(m_newAction);
    listMenu->addAction(m_renameAction);
    listMenu->addAction(m_deleteAction);
    listButton->setMenu(listMenu);
    listButton->setPopupMode(QToolButton::MenuButtonPopup);
    top->addWidget(listButton);
    root->addLayout(top);

    m_title = new QLabel(body());
    m_title->setObjectName(QStringLiteral("CustomerListTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->setWordWrap(true); // a long list name or the Russian hint in a narrow panel
    root->addWidget(m_title);

    m_view = new QTableView(body());
    m_view->setObjectName(QStringLiteral("CustomerListView"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_view->verticalHeader()->setVisible(false);
    m_view->verticalHeader()->setDefaultSectionSize(19);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // The view does not take ownership of a column's delegate, so the delegate is made a child of
    // the view to live and die with it.
    m_view->setItemDelegateForColumn(TListLineModel::QuantityColumn, new TQuantityDelegate(m_view));
    // Narrow columns for a narrow panel, but never narrower than their titles ("Производитель"
    // and "Количество" are twice as wide as their English titles).
    const std::pair<int, int> widths[] = {{TListLineModel::CodeColumn, 80},
                                          {TListLineModel::VendorColumn, 60},
                                          {TListLineModel::NameColumn, 130},
                                          {TListLineModel::QuantityColumn, 60}};
    // The size hint reads the model's column titles, so the model must be set by now. With a title
    // that needs 95 pixels, the quantity column gets 95 instead of 60.
    for (const auto &[column, width] : widths)
        m_view->setColumnWidth(
            column, std::max(width, m_view->horizontalHeader()->sectionSizeHint(column)));
    // With this policy the view's own actions are its context menu, in the order they are added
    // below. Adding them also lets their shortcuts work in the view.
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Delete on the lines only (an open editor keeps its own Delete and Ctrl+Z).
    m_removeAction->setShortcutContext(Qt::WidgetShortcut);
    m_view->addAction(m_removeAction);
    m_view->addAction(m_undoAction);
    auto *separator = new QAction(m_view);
    separator->setSeparator(true);
    m_view->addAction(separator);
    for (QAction *action :
         {m_printAction, m_exportCommaAction, m_exportSemicolonAction, m_copyAction})
        m_view->addAction(action);
    // This context covers the widgets the action was added to and their children. Adding it to the
    // panel as well makes Ctrl+Z work from the chooser and the buttons, not just from the lines.
    m_undoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_undoAction);
    root->addWidget(m_view, 1);

    // The totals on a line of their own, the commands under them: the panel stays narrow enough
    // for the detail panel beside it in both languages.
    m_totals = new QLabel(body());
    m_totals->setObjectName(QStringLiteral("CustomerListTotals"));
    root->addWidget(m_totals);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Button(body(), m_printAction));
    auto *exportMenu = new QMenu(this);
    exportMenu->setObjectName(QStringLiteral("CustomerListExportMenu"));
    exportMenu->addAction(m_exportCommaAction);
    exportMenu->addAction(m_exportSemicolonAction);
    auto *exportButton = new QToolButton(body());
    exportButton->setObjectName(QStringLiteral("CustomerListExportButton"));
    exportButton->setText(_("&Export"));
    exportButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    exportButton->setAutoRaise(true);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    exportButton->setMenu(exportMenu);
    bottom->addWidget(exportButton);
    bottom->addWidget(Button(body(), m_copyAction));
    root->addLayout(bottom);

    connect(m_newAction, &QAction::triggered, this, &TCustomerListPanel::NewList);
    connect(m_renameAction, &QAction::triggered, this, &TCustomerListPanel::RenameList);
    connect(m_deleteAction, &QAction::triggered, this, &TCustomerListPanel::DeleteList);
    connect(m_removeAction, &QAction::triggered, this, &TCustomerListPanel::RemoveSelectedLines);
    connect(m_undoAction, &QAction::triggered, this, &TCustomerListPanel::UndoRemoval);
    connect(m_printAction, &QAction::triggered, this, &TCustomerListPanel::PrintActionExecute);
    connect(m_exportCommaAction, &QAction::triggered, this, [this] { ExportList(u','); });
    connect(m_exportSemicolonAction, &QAction::triggered, this, [this] { ExportList(u';'); });
    connect(m_copyAction, &QAction::triggered, this, &TCustomerListPanel::CopyList);
    // The activated signal comes only from a choice by the user, never from setCurrentIndex, so
    // refilling the chooser cannot switch lists. The entry's data is the list's id.
    connect(m_chooser, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { ShowList(m_chooser->itemData(index).toLongLong()); });
    // A double click on an editable cell already opens its editor through the view's edit
    // triggers; the model's flags keep such a cell from asking for a jump too.
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && !(m_model->flags(index) & Qt::ItemIsEditable))
            emit jumpRequested(m_model->lineAt(index.row()));
    });
    connect(m_model, &TListLineModel::listInfoChanged, this, &TCustomerListPanel::ShowInfo);
    connect(m_model, &TListLineModel::errorOccurred, this,
            [](const QString &message) { ShowMessage(TPromptKind::Error, message); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &TCustomerListPanel::UpdateCommands);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TCustomerListPanel::UpdateCommands);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TCustomerListPanel::UpdateCommands);
    // The selection model belongs to the view's present model. Another setModel on the view would
    // bring a new one, and this connection would have to be made again.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TCustomerListPanel::UpdateCommands);
    // A list made, renamed or removed here or by another program.
    connect(&m_store, &TListStore::changed, this, &TCustomerListPanel::FillChooser);
    // Until the owner calls Start(true), the panel is disabled and shows no list.
    Start(false);
}

TCustomerListPanel::~TCustomerListPanel() = default;

QAction *TCustomerListPanel::NewAction(const char *name, const QString &text,
                                       const QKeySequence &shortcut)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(Plain(text));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// Runs store work and turns an EComCodeException into an error box and false; any other exception
// passes through. Steps finished before the throw are not taken back here, so callers refresh the
// panel even after a failure. The template's body is in this file, so only this file can use it.
template<typename F> bool TCustomerListPanel::Guarded(F &&work)
{
    try {
        work();
        return true;
    } catch (const EComCodeException &e) {
        ShowMessage(TPromptKind::Error, e.message());
        return false;
    }
}

// Both the caller's word and the store's own state must say open. List id 0 stands for no list.
// The chooser is filled before ShowInfo, which looks up the list's entry in it, and both run even
// when loading the list failed.
void TCustomerListPanel::Start(bool storeOpened)
{
    m_usable = storeOpened && m_store.isOpen();
    body()->setEnabled(m_usable);
    if (m_usable)
        Guarded([&] { m_model->setListId(m_store.currentListId()); });
    else
        m_model->setListId(0);
    FillChooser();
    ShowInfo();
}

void TCustomerListPanel::FillChooser()
{
    // Holds until the method returns, so neither the refill nor the final choice of an entry is
    // announced as a change of index.
    const QSignalBlocker block(m_chooser);
    m_chooser->clear();
    if (m_usable) {
        Guarded([&] {
            for (const TListInfo &list : m_store.lists())
                m_chooser->addItem(ListTitleText(list), list.Id);
        });
    }
    // When the model's list is not among the entries, or there are none, findData gives -1, which
    // leaves the chooser blank.
    m_chooser->setCurrentIndex(m_chooser->findData(m_model->listId()));
    UpdateCommands();
}

// Shows the model's copy of the list's facts. With id 0 the title becomes the hint and both totals
// are 0.
void TCustomerListPanel::ShowInfo()
{
    const TListInfo &info = m_model->listInfo();
    m_title->setText(info.Id ? ListTitleText(info) : _("No list yet: add a part to start one"));
    m_totals->setText(
        ListTotalsText(info.Id ? info.LineCount : 0, info.Id ? info.TotalQuantity : 0));
    const int at = m_chooser->findData(info.Id);
    // Only this list's entry is rewritten, which spares a full refill on each change of its lines.
    // A list not yet in the chooser is left to FillChooser.
    if (at >= 0) {
        const QSignalBlocker block(m_chooser);
        m_chooser->setItemText(at, ListTitleText(info));
        m_chooser->setCurrentIndex(at);
    }
    UpdateCommands();
}

// Each condition includes the one before: a usable panel, a list, lines on it. An empty list can
// be renamed and deleted, but not printed, exported or copied.
void TCustomerListPanel::UpdateCommands()
{
    const bool list = m_usable && m_model->listId() != 0;
    const bool lines = list && m_model->rowCount() > 0;
    m_newAction->setEnabled(m_usable);
    m_renameAction->setEnabled(list);
    m_deleteAction->setEnabled(list);
    m_removeAction->setEnabled(lines && m_view->selectionModel()->hasSelection());
    // Depends on the list and not on its lines, so that removing the last line can still be
    // undone.
    m_undoAction->setEnabled(list && m_model->canUndoRemoval());
    for (QAction *action :
         {m_printAction, m_exportCommaAction, m_exportSemicolonAction, m_copyAction})
        action->setEnabled(lines);
}

bool TCustomerListPanel::AddParts(const QList<TListPart> &parts)
{
    if (!m_usable || parts.isEmpty())
        return false;
    if (m_model->listId() == 0) {
        // The first part starts a list of today, named as the user can rename it.
        const bool made = Guarded([&] {
            const qint64 id = m_store.createList(_("New list"), QDate::currentDate());
            m_store.setCurrentList(id);
            m_model->setListId(id);
        });
        // Runs before the result is checked: the list may have been created even though a later
        // step failed, and the chooser should then offer it.
        FillChooser();
        if (!made)
            return false;
    }
    // The rows are positions in the table as it is after this call; nothing may insert or remove
    // lines before they are selected below.
    const QList<int> rows = m_model->addParts(parts);
    if (rows.isEmpty())
        return false;
    m_view->selectionModel()->clearSelection();
    for (const int row : rows)
        m_view->selectionModel()->select(m_model->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the selection. With rows 2 and 5, both stay
    // selected and 5 becomes current.
    m_view->selectionModel()->setCurrentIndex(m_model->index(rows.last(), 0),
                                              QItemSelectionModel::NoUpdate);
    m_view->scrollTo(m_model->index(rows.last(), 0));
    UpdateCommands();
    return true;
}

// No value means the user cancelled; an empty text is an answer and goes on to the store. Callers
// must test for the value, not for emptiness.
std::optional<QString> TCustomerListPanel::AskListName(const QString &title, const QString &current)
{
    if (m_seams.listNameOverride)
        return m_seams.listNameOverride(title, current);
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, _("Customer or job:"),
                                               QLineEdit::Normal, current, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

void TCustomerListPanel::NewList()
{
    if (!m_usable)
        return;
    const std::optional<QString> name = AskListName(Plain(_("&New list...")), _("New list"));
    if (!name)
        return;
    Guarded([&] {
        const qint64 id = m_store.createList(name->trimmed(), QDate::currentDate());
        m_store.setCurrentList(id);
        m_model->setListId(id);
    });
    FillChooser();
}

void TCustomerListPanel::RenameList()
{
    const qint64 id = m_model->listId();
    if (!m_usable || id == 0)
        return;
    const QString current = m_model->listInfo().Name;
    const std::optional<QString> name = AskListName(Plain(_("&Rename list...")), current);
    if (!name)
        return;
    // The id was taken before the dialog opened, so the rename reaches the list the user was asked
    // about even if another is shown by now. Nothing is refreshed here; that is left to the
    // signals connected in the constructor.
    Guarded([&] { m_store.renameList(id, name->trimmed()); });
}

void TCustomerListPanel::DeleteList()
{
    const qint64 id = m_model->listId();
    if (!m_usable || id == 0)
        return;
    // A copy, since the model may change its own while the question is open.
    const TListInfo info = m_model->listInfo();
    // The inner text picks the plural form first and then fills the outer one: 3 lines on "Garage"
    // give: Delete the list "Garage" with its 3 lines?
    const QString question = FormatText(
        _("Delete the list \"%s\" with its %s? This cannot be undone."),
        {info.Name,
         FormatText(_n("%u line", "%u lines", info.LineCount), {QString::number(info.LineCount)})});
    if (ShowMessage(TPromptKind::Confirmation, question, TPromptButtons::YesNo)
        != TPromptResult::Yes)
        return;
    Guarded([&] {
        // The deletion comes first so that the store's answer below can no longer be this list. An
        // answer of 0 means no list is left, and the model is then set to none.
        m_store.deleteList(id);
        // The most recent of the others takes its place.
        const qint64 next = m_store.currentListId();
        if (next)
            m_store.setCurrentList(next);
        m_model->setListId(next);
    });
    FillChooser();
    ShowInfo();
}

void TCustomerListPanel::ShowList(qint64 listId)
{
    if (!m_usable || listId == 0 || listId == m_model->listId())
        return;
    Guarded([&] {
        m_store.setCurrentList(listId);
        m_model->setListId(listId);
    });
    // Needed after a failure too: the user's click has already moved the chooser, and this puts it
    // back on the list the model still holds.
    FillChooser();
}

void TCustomerListPanel::RemoveSelectedLines()
{
    QList<int> rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty())
        return;
    // The selection gives rows in no promised order, so 7, 2, 5 becomes 2, 5, 7. They go to the
    // model in one call because they count from the table before the removal; taken singly,
    // removing 2 would turn 5 into 4.
    std::sort(rows.begin(), rows.end());
    m_model->removeLineRows(rows);
    UpdateCommands();
}

void TCustomerListPanel::UndoRemoval()
{
    if (m_model->canUndoRemoval())
        m_model->undoRemoval();
    UpdateCommands();
}

bool TCustomerListPanel::PrintList(QPrinter &printer)
{
    const TListInfo info = m_model->listInfo();
    const QList<TListLine> lines = m_model->lines();
    return PrintInPlace(printer, [&](QPainter &painter) {
        // The leading colons are needed: without them the name would mean this method, not the
        // free function that paints the list.
        return ::PrintList(painter, printer, info, lines, font());
    });
}

void TCustomerListPanel::PrintActionExecute()
{
    if (m_model->rowCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(m_model->listInfo().Name);
    // The lambda is called on the spot, so the dialog is gone before printing starts. Cancelling
    // gives false, which ends the command without an error message.
    const bool go = m_seams.printDialogOverride ? m_seams.printDialogOverride(printer) : [&] {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(Plain(_("Print the customer list")));
        return dialog.exec() == QDialog::Accepted;
    }();
    if (go && !PrintList(printer)) {
        const QString target
            = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        ShowMessage(TPromptKind::Error,
                    FormatText(_("The list could not be printed (%s)."), {target}));
    }
}

// A given path is used exactly as it stands; the suggested name, the dialog and the added suffix
// apply only when it is empty.
bool TCustomerListPanel::ExportList(QChar separator, const QString &path)
{
    if (m_model->rowCount() == 0)
        return false;
    QString file = path;
    if (file.isEmpty()) {
        QString suggested = m_model->listInfo().Name;
        // List names are free text, so characters that file systems refuse become underscores:
        // "Job 4/7: front" is suggested as "Job 4_7_ front".
        suggested.replace(QRegularExpression(QStringLiteral(R"([/\\:*?"<>|\x00-\x1f])")),
                          QStringLiteral("_"));
        if (suggested.trimmed().isEmpty())
            suggested = QStringLiteral("list");
        file = m_seams.exportFileOverride
            ? m_seams.exportFileOverride()
            : QFileDialog::getSaveFileName(
                this, Plain(_("Export the customer list")),
                QDir::home().filePath(suggested + QStringLiteral(".csv")), _("CSV files (*.csv)"));
        if (file.isEmpty())
            return false;
        // "parts" becomes "parts.csv", while "parts.txt" keeps the ending the user chose.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".csv");
    }
    QString error;
    if (!WriteListCsvFile(file, m_model->lines(), separator, &error)) {
        ShowMessage(TPromptKind::Error,
                    FormatText(_("Unable to write the file \"%s\": %s"), {file, error}));
        return false;
    }
    return true;
}

void TCustomerListPanel::CopyList()
{
    // An empty list leaves whatever the clipboard already holds.
    if (m_model->rowCount() == 0)
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(ListClipboardText(m_model->listInfo(), m_model->lines()));
}
