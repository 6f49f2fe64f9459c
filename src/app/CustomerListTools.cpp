// TCustomerListTools: the customer lists in the main window.
#include "app/CustomerListTools.h"

#include "app/CustomerListPanel.h"
#include "app/MainWindow.h"
#include "app/ResultTools.h"

#include "catalog/Query.h"
#include "core/AppContext.h"
#include "core/Prompt.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "details/PartDetailPanel.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "search/OemLookup.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QTimer>

#include <algorithm>

// Ties the customer list store to the main window: it places the list panel beside the detail
// area, adds the menu and add commands, and turns result rows into list parts. BuildBeside must
// run before Connect, because Connect starts the panel and reads whether it is usable. Both add
// commands go through PartsOfRows to the panel's AddParts, while a double click on a line comes
// back through JumpToLine. Showing, hiding and resetting the panel write or delete user settings
// first and then call ApplyVisibility, so the settings decide what is shown.
TCustomerListTools::TCustomerListTools(TMainWindow &window)
    : m_window(window)
{
}

TCustomerListTools::~TCustomerListTools() = default;

QWidget *TCustomerListTools::BuildBeside(QWidget *detailArea, QWidget *parent)
{
    m_splitter = new QSplitter(Qt::Horizontal, parent);
    m_splitter->setObjectName(QStringLiteral("InformationSplitter"));
    m_splitter->setHandleWidth(8);
    m_splitter->setChildrenCollapsible(false);
    detailArea->setParent(m_splitter);
    m_splitter->addWidget(detailArea);
    // The panel keeps a reference to m_store and to the window's seams, so both must outlive it;
    // the splitter owns the panel as its parent.
    m_panel = new TCustomerListPanel(m_store, m_window.m_seams, m_splitter);
    m_splitter->addWidget(m_panel);
    // Extra width from resizing the window goes to the detail area, so the list keeps the width
    // the user gave it.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_panel->hide(); // until the settings say
    connect(m_panel, &TToolPanel::closeClicked, this, [this] {
        WriteSettingInt(AppContext().UserSettingsKey.get(), Setting::CustomerListVisible, 0);
        ApplyVisibility();
    });
    // Qt emits splitterMoved when the handle is dragged and not for setSizes, so a width computed
    // in ApplyVisibility is not stored as the user's choice.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        WriteSettingInt(AppContext().UserSettingsKey.get(), Setting::CustomerListWidth,
                        m_panel->width());
    });
    connect(m_panel, &TCustomerListPanel::jumpRequested, this, &TCustomerListTools::JumpToLine);
    return m_splitter;
}

void TCustomerListTools::BuildCommands(QMenu *view)
{
    // After the navigation panels' entries, before the reset.
    m_viewAction = new QAction(_("C&ustomer list"), &m_window);
    m_viewAction->setObjectName(QStringLiteral("CustomerListAction"));
    m_viewAction->setCheckable(true);
    m_viewAction->setStatusTip(_("Show or hide the customer list beside the details"));
    const QList<QAction *> entries = view->actions();
    const qsizetype resetAt = entries.indexOf(m_window.VisResetAction);
    // Inserts before the entry that precedes the reset: with the reset at position 7, the new
    // entry goes in front of entry 6. When the reset is first (0) or not found (-1) there is no
    // entry before it to use, so the reset itself is the anchor.
    view->insertAction(resetAt > 0 ? entries.at(resetAt - 1) : m_window.VisResetAction,
                       m_viewAction);
    connect(m_viewAction, &QAction::triggered, this, &TCustomerListTools::TogglePanel);
    // The panel can change without this action, so its state is read afresh each time the menu
    // opens.
    connect(view, &QMenu::aboutToShow, this, [this] {
        m_viewAction->setEnabled(m_panel != nullptr);
        m_viewAction->setChecked(m_panel && m_panel->isVisible());
    });
    // The reset of the view shows the panel again at its designed width.
    connect(m_window.VisResetAction, &QAction::triggered, this, [this] {
        TSettingsKey *key = AppContext().UserSettingsKey.get();
        DeleteSettingValue(key, Setting::CustomerListVisible);
        DeleteSettingValue(key, Setting::CustomerListWidth);
        ApplyVisibility();
    });
}

void TCustomerListTools::Connect()
{
    // The store is opened before the panel starts, since Start needs the outcome. A notice can
    // come with a successful opening too; it is then a warning instead of an error.
    const TListOpenResult opened = m_store.open();
    if (!opened.Notice.isEmpty())
        ShowMessage(opened.Opened ? TPromptKind::Warning : TPromptKind::Error, opened.Notice);
    if (opened.Opened)
        m_store.watchOutsideChanges(1000);
    m_panel->Start(opened.Opened);

    // Insert and the context menu of the result list; the detail panel's button and menu.
    QTableView *grid = m_window.ResultGrid;
    m_addAction = new QAction(_("Add to list"), grid);
    m_addAction->setObjectName(QStringLiteral("AddToListAction"));
    m_addAction->setShortcut(QKeySequence(Qt::Key_Insert));
    // Insert works only while the result grid or one of its children has the focus, which leaves
    // the key free for the text fields.
    m_addAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_addAction->setStatusTip(_("Put the selected parts on the customer list"));
    grid->addAction(m_addAction);
    connect(m_addAction, &QAction::triggered, this, &TCustomerListTools::AddSelectedParts);
    m_addShownAction = new QAction(_("Add to list"), m_window.DetailPanel);
    m_addShownAction->setObjectName(QStringLiteral("AddPartToListAction"));
    m_addShownAction->setToolTip(_("Put this part on the customer list"));
    m_window.DetailPanel->SetAddToListAction(m_addShownAction);
    connect(m_addShownAction, &QAction::triggered, this, &TCustomerListTools::AddShownPart);
    // The add commands are enabled from the state after Start, so this has to follow it.
    for (QAction *action : {m_addAction, m_addShownAction})
        action->setEnabled(m_panel->usable());
    ApplyVisibility();
}

// Does nothing until both the store and the catalogue are open, so it may be called in either
// order with Connect.
void TCustomerListTools::CatalogOpened()
{
    if (!m_store.isOpen() || !m_window.CatalogDB.isOpen())
        return;
    try {
        m_store.markMissingParts(m_window.CatalogDB);
    } catch (const EComCodeException &e) {
        // The lines keep their last marks; the lists themselves are not touched.
        ShowMessage(TPromptKind::Warning, e.message());
    }
}

// Reads the given records of the result query into list parts. Row numbers outside the result are
// skipped, so rows -1 and 0 of a one-record result give one part. Without a Part_ID column no row
// can be used and the list comes back empty; other missing columns only leave their text empty, or
// take the vendor name from the window's state.
QList<TListPart> TCustomerListTools::PartsOfRows(const QList<int> &rows) const
{
    const TQuery &query = m_window.ResultQuery;
    QList<TListPart> parts;
    if (!query.active())
        return parts;
    const int id = query.fieldIndex(QStringLiteral("Part_ID"));
    const int code = query.fieldIndex(QStringLiteral("Code"));
    const int vendor = query.fieldIndex(QStringLiteral("Vendor"));
    const int name = query.fieldIndex(QStringLiteral("Name"));
    const int oems = query.fieldIndex(QStringLiteral("OEMList"));
    for (const int row : rows) {
        if (row < 0 || row >= query.recordCount() || id < 0)
            continue;
        TListPart part;
        part.PartId = query.integer(row, id);
        // The result list shows the parts of the chosen vendor and group.
        part.VendorId = m_window.State.SelectedVendorID;
        part.GroupId = m_window.State.SelectedGroupID;
        part.VendorName = vendor >= 0 ? query.text(row, vendor) : m_window.State.SelectedVendorName;
        part.Code = code >= 0 ? query.text(row, code) : QString();
        part.Name = name >= 0 ? query.text(row, name) : QString();
        part.OemNumbers = oems >= 0 ? query.text(row, oems) : QString();
        parts.append(part);
    }
    return parts;
}

// Grid row numbers are passed on as record numbers of the query, so the grid must show the records
// in the query's own order; a sorting proxy between them would add the wrong parts.
bool TCustomerListTools::AddSelectedParts()
{
    QTableView *grid = m_window.ResultGrid;
    QList<int> rows;
    for (const QModelIndex &index : grid->selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows reports only fully selected rows, hence the fallback to the current cell's row.
    if (rows.isEmpty() && grid->currentIndex().isValid())
        rows.append(grid->currentIndex().row());
    // The selection may come in the order it was made; sorting makes rows 7, 2, 5 go onto the list
    // as 2, 5, 7, as they are displayed.
    std::sort(rows.begin(), rows.end());
    return m_panel->AddParts(PartsOfRows(rows));
}

// The part id and the loaded detail panel are only the condition; the data come from the query's
// current record, which must be the part shown.
bool TCustomerListTools::AddShownPart()
{
    const int partId = m_window.CurrentPartId();
    if (partId <= 0 || !m_window.DetailPanel->Loaded())
        return false;
    return m_panel->AddParts(PartsOfRows({m_window.ResultQuery.recNo()}));
}

// Rebuilds a look-up row from what the line has stored and hands it to the same jump the OEM
// look-up uses. A line marked as missing stops with a message, because there is no part to go to.
void TCustomerListTools::JumpToLine(const TListLine &line)
{
    if (line.Missing) {
        ShowMessage(TPromptKind::Information,
                    FormatText(_("The part %s of %s is not in the catalogue any more."),
                               {line.Part.Code, line.Part.VendorName}));
        return;
    }
    if (!m_window.CatalogDB.isOpen() || !m_window.m_navigation)
        return;
    TOemLookupRow row;
    row.PartID = int32_t(line.Part.PartId);
    row.VendorID = int32_t(line.Part.VendorId);
    row.Vendor = line.Part.VendorName;
    row.GroupID = int32_t(line.Part.GroupId);
    row.Code = line.Part.Code;
    row.Name = line.Part.Name;
    row.OemList = line.Part.OemNumbers;
    try {
        // The line stores only the group's id, so its name is fetched here. If the query fails or
        // finds nothing, row.Group stays empty and the jump still goes ahead.
        TQuery group(&m_window.CatalogDB);
        group.setSQL(QStringLiteral("SELECT Name FROM [Group] WHERE Group_ID = :Group"));
        group.setParam(QStringLiteral(":Group"), line.Part.GroupId);
        group.open();
        if (!group.isEmpty())
            row.Group = group.fieldText(QStringLiteral("Name"));
    } catch (const EComCodeException &) {
        // The question names the vendor only.
    }
    m_window.m_tools->JumpToLookupRow(row);
}

void TCustomerListTools::TogglePanel()
{
    if (!m_panel)
        return;
    // The new state is the opposite of what is on screen, not of the stored value, and is stored
    // before ApplyVisibility reads it back.
    WriteSettingInt(AppContext().UserSettingsKey.get(), Setting::CustomerListVisible,
                    m_panel->isVisible() ? 0 : 1);
    ApplyVisibility();
}

// Brings panel, splitter and menu entry in line with the settings. It can be called again at any
// time and does nothing before the panel exists.
void TCustomerListTools::ApplyVisibility()
{
    if (!m_panel)
        return;
    const TSettingsKey *key = AppContext().UserSettingsKey.get();
    const bool visible = ReadSettingInt(key, Setting::CustomerListVisible) != 0;
    m_panel->setVisible(visible);
    if (visible) {
        const int total = m_splitter->width() - m_splitter->handleWidth();
        // Not sized by the user yet: the detail panel keeps the width its rows are laid out for
        // (about 640 pixels with its scroll bar) and the list takes the rest, 400 at most.
        constexpr int kDetailPanelWidth = 640;
        const int stored = ReadSettingInt(key, Setting::CustomerListWidth);
        // A stored width below the panel's minimum counts as not set. Otherwise, with a splitter
        // 1108 wide, total is 1100, 1100 - 640 = 460 is cut to 400, and the details get 700.
        // std::clamp requires the panel's minimum width to be no more than 400.
        const int width = stored >= m_panel->minimumWidth()
            ? stored
            : std::clamp(total - kDetailPanelWidth, m_panel->minimumWidth(), 400);
        // The sizes are set only if more than 200 pixels remain for the details: a list of 400
        // needs a total of at least 601.
        if (total > width + 200) {
            m_splitter->setSizes({total - width, width});
        } else if (!m_sizeDeferred) {
            // Not laid out yet (the window is still being shown): once more when it is.
            m_sizeDeferred = true;
            QTimer::singleShot(0, m_panel, [this] { ApplyVisibility(); });
        }
    }
    if (m_viewAction)
        m_viewAction->setChecked(visible);
}
