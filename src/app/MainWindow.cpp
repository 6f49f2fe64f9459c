// TMainWindow: creation, window and menus, the panel layout, the start-up sequence with the splash
// window, the search requests and closing; also AddQueryField.
#include "app/MainWindow.h"

#include "app/AnywhereBox.h"
#include "app/CarCascade.h"
#include "app/CustomerListTools.h"
#include "app/ResultTools.h"
#include "app/SortChoiceMemory.h"
#include "app/StatusBarInfo.h"

#include "accounts/Login.h"
#include "accounts/PasswordKeeper.h"
#include "accounts/Session.h"
#include "accounts/UserDatabase.h"
#include "app/DravokApplication.h"
#include "app/StartupSettings.h"
#include "catalog/QueryModel.h"
#include "core/AppContext.h"
#include "core/Prompt.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "details/PartDetailPanel.h"
#include "lookup/LookupVersion.h"
#include "navigation/NavigationPanels.h"
#include "platform/Folders.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "search/SearchChoices.h"
#include "search/SearchScheduler.h"
#include "server/ServerConnector.h"
#include "splash/LoginPanel.h"
#include "update/FileRoutines.h"
#include "update/SelfUpdate.h"
#include "update/SessionHandOver.h"
#include "update/WorkFolders.h"
#include "widgets/ComboQuery.h"
#include "widgets/IdComboBox.h"
#include "widgets/ToolPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

int AddQueryField(const QString &name, TQuery &query, bool calculated, int size, TFieldKind kind)
{
    if (kind == TFieldKind::Unknown)
        throw EDatabaseError(
            FormatText(QStringLiteral("Field '%s' is of an unknown type"), {name}));
    return query.addField(name, calculated, size, kind);
}

using TList = TNavigationPanels::TList;
using TFilterField = TNavigationPanels::TFilterField;

namespace {

// Runs a function whenever the watched widget gets one of the given events (a resize by default).
class TResizeWatcher : public QObject
{
public:
    TResizeWatcher(QObject *parent, std::function<void()> resized,
                   std::initializer_list<QEvent::Type> types = {QEvent::Resize})
        : QObject(parent)
        , m_resized(std::move(resized))
        , m_types(types)
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_types.contains(event->type()))
            m_resized();
        return false;
    }

private:
    std::function<void()> m_resized;
    QList<QEvent::Type> m_types;
};

void SetHint(QAction *action, const QString &hint)
{
    const THintParts parts = SplitHint(hint);
    action->setToolTip(parts.shortPart.isEmpty() ? action->text().remove(QLatin1Char('&'))
                                                 : parts.shortPart);
    action->setStatusTip(parts.longPart);
}

} // namespace

TMainWindow::TMainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    ResultQuery.setDatabase(&CatalogDB);
    m_cascade = std::make_unique<TCarCascade>(CatalogDB, State, [this] { RequestSearch(); });
    m_tools = std::make_unique<TResultTools>(*this);
    m_lists = std::make_unique<TCustomerListTools>(*this);
    ConfigureCatalogDB(CatalogDB);
    ConfigureUserDB(UserDB);
}

TMainWindow::~TMainWindow()
{
    ReleaseResources();
}

void TMainWindow::FormCreate()
{
    TAppContext &app = AppContext();

    // The interface language: English unless the translation layer chose English or Russian.
    const lookup::TLanguageChoice language
        = lookup::ChooseLanguage(GetCurrentLanguage().toStdString());
    if (language.switchToEnglish)
        UseLanguage(QStringLiteral("en"));
    app.LanguageCode = QString::fromStdString(language.code);
    app.LanguageIndex = language.index;

    // The window, then the main window state a new run starts from.
    BuildWindow();
    State.ChangingGroup = false;
    State.SearchHold = 2;
    State.CurrentYear = uint16_t(QDate::currentDate().year());
    State.SelectedVendorID = 0;
    State.SelectedVendorName.clear();
    State.SelectedGroupID = 0;
    State.GroupSpecialKinds.reset();
    State.UpdatesDisabled = false;
    State.KeepExeFlag = false;
    State.TrueModelMode = false;

    // The per-user settings and the folders, server and update switches they give.
    app.UserSettingsKey = OpenUserSettingsKey();
    const TStartupSettings settings = ReadStartupSettings(
        ExecutableFolder(), UserAppDataFolder(), app.UserSettingsKey.get(), TodayAsYyyymmdd());
    app.InstallFolder = settings.InstallFolder;
    app.UserDataFolder = settings.UserDataFolder;
    app.ServerUrl = settings.ServerUrl;
    app.OfflineMode = settings.OfflineMode;
    State.UpdatesDisabled = settings.UpdatesDisabled;
    State.KeepExeFlag = settings.KeepExeFlag;
    if (settings.NoUpdatesThisRun)
        app.StartMode = TStartMode::NoUpdates;

    // The search scheduler and the keeper of saved passwords.
    CreateSearchScheduler();
    CreatePasswordKeeper();

    // The program folder is the installation folder; only the Russian interface works online.
    app.ProgramFolder = app.InstallFolder;
    if (app.LanguageIndex != 1)
        app.OfflineMode = true;

    // A process started by an update takes over the session of the one that started it.
    ReadHandOver(QCoreApplication::arguments().mid(1));

    // A process that only finishes an update needs nothing more.
    if (app.StartMode == TStartMode::InstallCopy)
        return;

    // Run from another folder than the installed one: that folder, offline.
    CheckInstallationFolder(app, ExecutableFolder());
    // A user who may not write the program folder is told why nothing gets updated.
    CheckProgramFolderWritable(app);

    // Accounts need the user database; without it the program runs offline.
    if (!app.OfflineMode) {
        if (app.UserDataFolder.isEmpty() || !QDir().mkpath(app.UserDataFolder))
            app.OfflineMode = true;
        else
            OpenUserDatabase(UserDB);
    }

    // The list statements, and the commands' states.
    InstallStatementTexts();
    UpdateActions();
}

void TMainWindow::NavigationFormCreate(TNavigationPanels *nf)
{
    m_navigation = nf;
    m_navigation->PreparePropertyPanels(CatalogDB);
    auto *layout = qobject_cast<QVBoxLayout *>(NavScrollBox->widget()->layout());
    int at = 0;
    for (TToolPanel *panel : m_navigation->toolPanels()) {
        panel->hide();
        layout->insertWidget(at++, panel);
    }
    m_cascade->Connect(*m_navigation);
    for (TToolPanel *panel : m_navigation->toolPanels()) {
        // Close button: the panel stays hidden until the View menu shows it again.
        connect(panel, &TToolPanel::closeClicked, this, [this, panel] {
            QCoreApplication::processEvents();
            WritePanelVisible(AppContext().UserSettingsKey.get(), panel->objectName(), false);
            ApplyLayout(State.LayoutMode, true);
        });
    }
    connect(MainSplitter, &QSplitter::splitterMoved, this, [this] {
        WriteSettingInt(AppContext().UserSettingsKey.get(), Setting::NavPanelWidth,
                        NavPanel->width());
    });
    connect(DetailSplitter, &QSplitter::splitterMoved, this, [this] {
        WriteSettingInt(AppContext().UserSettingsKey.get(), Setting::DetailSplitterHeight,
                        WorkSpace->height());
    });
    m_tools->Connect();
    m_lists->Connect();
    m_statusInfo = std::make_unique<TStatusBarInfo>(StatusBar); // right of the result count
    RememberSortChoices(*m_navigation->list(TList::Sort));
    FormPostCreate(TCaller::NavigationForm);
}

void TMainWindow::BuildViewMenu(QMenu *view)
{
    auto add = [&](const char *name, const QString &text) {
        QAction *action = view->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        return action;
    };
    SortPanelAction = add("SortPanelAction", _("&Sort"));
    CarNavFakeAction = add("CarNavFakeAction", _("&Car"));
    CarNavPaneAction = add("CarNavPaneAction", _("&Car"));
    FilterAction = add("FilterAction", _("&Filter"));
    FilterJointAction = add("FilterJointAction", _("&CV Joint Properties"));
    FilterArmBushAction = add("FilterArmBushAction", _("&Arm Bush Properties"));
    FilterBearingAction = add("FilterBearingAction", _("&Bearing Properties"));
    FilterCylinderPistonAction
        = add("FilterCylinderPistonAction", _("C&ylinder Piston Properties"));
    FilterBrakePadAction = add("FilterBrakePadAction", _("Break &Pad Properties"));
    view->addSeparator();
    VisResetAction = view->addAction(_("&Reset"));
    VisResetAction->setObjectName(QStringLiteral("VisResetAction"));
    VisResetAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    SetHint(VisResetAction, _("|Reset all navigation panels sizes and visibility status"));
    connect(VisResetAction, &QAction::triggered, this, &TMainWindow::ResetViewLayout);
    connect(view, &QMenu::aboutToShow, this, &TMainWindow::UpdateViewActions);
}

QWidget *TMainWindow::ActiveCarPanel() const
{
    if (!m_navigation)
        return nullptr;
    return m_navigation->carPanel(State.TrueModelMode);
}

void TMainWindow::UpdateViewActions()
{
    if (!m_navigation)
        return;
    const TNavigationPanels &nav = *m_navigation;
    const bool textLinks = !State.TrueModelMode;
    struct Row
    {
        QAction *action;
        QWidget *panel;
        bool shown;
        bool enabled;
    };
    // A dimension panel's entry is there whenever the group can show the panel (so that a closed
    // one can be brought back), and enabled when the chosen category shows it.
    const auto PropertyRow = [&](QAction *action, lookup::TPropertyKind kind) {
        return Row {action, nav.propertyPanel(kind),
                    PropertyPanelAllowed(kind, State.TrueModelMode,
                                         State.GroupSpecialKinds | State.PropertyKinds),
                    PropertyPanelAllowed(kind, State.TrueModelMode, State.PropertyKinds)};
    };
    const Row rows[] = {
        {SortPanelAction, nav.sortPanel(), true, true},
        {CarNavFakeAction, nav.carPanel(false), textLinks, true},
        {CarNavPaneAction, nav.carPanel(true), !textLinks, true},
        {FilterAction, nav.filterPanel(), true, true},
        PropertyRow(FilterJointAction, lookup::TPropertyKind::CvJoint),
        PropertyRow(FilterArmBushAction, lookup::TPropertyKind::ArmBush),
        PropertyRow(FilterBearingAction, lookup::TPropertyKind::Bearing),
        PropertyRow(FilterCylinderPistonAction, lookup::TPropertyKind::CylinderPiston),
        PropertyRow(FilterBrakePadAction, lookup::TPropertyKind::BrakePad),
    };
    for (const Row &row : rows) {
        row.action->setVisible(row.shown);
        row.action->setEnabled(row.enabled);
        row.action->setChecked(row.panel->isVisible());
        QWidget *panel = row.panel;
        disconnect(row.action, &QAction::triggered, this, nullptr);
        connect(row.action, &QAction::triggered, this, [this, panel] { TogglePanel(panel); });
    }
}

QWidget *TMainWindow::StackToolPanel(QWidget *panel, QWidget *previous, bool allowed)
{
    // The navigation area's layout keeps the stacking order; a panel goes right after the
    // previous visible one.
    auto *layout = qobject_cast<QVBoxLayout *>(NavScrollBox->widget()->layout());
    layout->removeWidget(panel);
    layout->insertWidget(previous ? layout->indexOf(previous) + 1 : 0, panel);
    const bool visible
        = allowed && ReadPanelVisible(AppContext().UserSettingsKey.get(), panel->objectName());
    panel->setVisible(visible);
    return visible ? panel : previous;
}

void TMainWindow::ApplyLayout(int mode, bool forced)
{
    if (mode == State.LayoutMode && !forced)
        return;
    State.LayoutMode = mode;
    // The painting lock goes on the window's content, not the top-level window itself: a
    // top-level window exposed while locked stays unpainted on some X servers.
    MainSplitter->setUpdatesEnabled(false);
    struct Repaint
    {
        QWidget *window;
        ~Repaint()
        {
            window->setUpdatesEnabled(true);
            window->update();
        }
    } repaint {MainSplitter};

    DetailPanel->hide();
    const int width
        = std::max(NavPanel->minimumWidth(),
                   ReadSettingInt(AppContext().UserSettingsKey.get(), Setting::NavPanelWidth));
    if (!m_navigation || mode != 1) {
        NavPanel->hide();
        return;
    }
    // The car panel of the other mode is not stacked.
    m_navigation->carPanel(!State.TrueModelMode)->hide();
    const lookup::TKindSet &kinds = State.PropertyKinds;
    QWidget *last = nullptr;
    const TNavigationPanels &nav = *m_navigation;
    last = StackToolPanel(nav.sortPanel(), last, true);
    last = StackToolPanel(ActiveCarPanel(), last, true);
    last = StackToolPanel(nav.filterPanel(), last, true);
    const bool sharedKindShown
        = PropertyPanelAllowed(lookup::TPropertyKind::CylinderPiston, State.TrueModelMode, kinds);
    for (const lookup::TPropertyKind kind : m_panelOrder.For(
             CatalogDB, State.SelectedVendorID, State.SelectedGroupID, sharedKindShown))
        last = StackToolPanel(nav.propertyPanel(kind), last,
                              PropertyPanelAllowed(kind, State.TrueModelMode, kinds));
    // The current part of the result list is shown.
    const bool partShown = CurrentPartId() >= 1;
    if (partShown) {
        DetailPanel->show();
        ShowCurrentPart();
        WSScrollBox->ensureVisible(0, 0);
        if (ResultGrid->isVisible())
            ResultGrid->setFocus();
    }
    NavPanel->setVisible(last != nullptr);
    if (last) {
        QList<int> sizes = MainSplitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > width)
            MainSplitter->setSizes({width, total - width});
    }
}

int TMainWindow::CurrentPartId() const
{
    if (!ResultQuery.active() || ResultQuery.recordCount() == 0 || ResultQuery.recNo() < 0)
        return -1;
    return int(ResultQuery.fieldInt(QStringLiteral("Part_ID")));
}

void TMainWindow::ShowCurrentPart()
{
    ShowPartDetails(CurrentPartId(), int(ResultQuery.fieldInt(QStringLiteral("SubGroup"))),
                    State.ModelID);
}

void TMainWindow::ShowPartDetails(int partId, int subGroupId, int modelId)
{
    DetailPanel->ShowPart(partId, subGroupId, modelId);
    ApplyLayout(1, false);
}

void TMainWindow::ResultQueryAfterScroll()
{
    if (State.LayoutMode != 1)
        return;
    if (CurrentPartId() > 0) {
        DetailPanel->setUpdatesEnabled(false);
        struct Restore
        {
            QWidget *panel;
            ~Restore()
            {
                panel->setUpdatesEnabled(true);
                panel->show();
            }
        } restore {DetailPanel};
        ShowCurrentPart();
        WSScrollBox->ensureVisible(0, 0);
    } else {
        DetailPanel->hide();
        ShowPartDetails(-1, -1, -1);
    }
}

void TMainWindow::TogglePanel(QWidget *panel)
{
    WritePanelVisible(AppContext().UserSettingsKey.get(), panel->objectName(), !panel->isVisible());
    ApplyLayout(State.LayoutMode, true);
}

void TMainWindow::ResetViewLayout()
{
    TSettingsKey *key = AppContext().UserSettingsKey.get();
    for (const char *panel : Setting::ToolPanelNames)
        DeletePanelVisible(key, QString::fromLatin1(panel));
    DeleteSettingValue(key, Setting::NavPanelWidth);
    DeleteSettingValue(key, Setting::DetailSplitterHeight);
    m_tools->ResetWindowLayout();
    ApplyLayout(State.LayoutMode, true);
}

void TMainWindow::ClearFiltersAndSearch()
{
    m_cascade->ClearFiltersAndSearch();
}

void TMainWindow::ResetNavigation()
{
    m_cascade->ResetNavigation();
}

void TMainWindow::InstallStatementTexts()
{
    const QString prefix = AppContext().LanguageColumnPrefix();
    m_cascade->InstallStatements(prefix);
    // The tolerance statements belong to the property panels, which read them through the
    // search library when a type is chosen.
    // The detail panel's queries (part, OEM list, related part, categories with sizes, the
    // compatibility lists and their name look-ups) are the panel's own.
}

int TMainWindow::DefaultColumnWidth(int column) const
{
    // The designed widths, or the translated title's when that is wider.
    static constexpr int kDesigned[kFixedGridColumns] = {110, 100, 300};
    const int designed = column >= 0 && column < kFixedGridColumns ? kDesigned[column] : 100;
    if (!ResultGrid || !m_resultModel)
        return designed;
    const QFontMetrics titles(ResultGrid->horizontalHeader()->font());
    return std::max(
        designed,
        titles.horizontalAdvance(m_resultModel->headerData(column, Qt::Horizontal).toString())
            + 16);
}

void TMainWindow::BuildWindow()
{
    setWindowTitle(_("Dravok Catalog"));
    setMinimumSize(650, 450);

    BuildMenus();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(19 + 4);
    setStatusBar(StatusBar); // status tips of the control under the pointer show here

    MainSplitter = new QSplitter(Qt::Horizontal, this);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    MainSplitter->setHandleWidth(8);
    MainSplitter->setChildrenCollapsible(false);
    BuildNavigationArea();
    BuildWorkspace();
    MainSplitter->setStretchFactor(0, 0);
    MainSplitter->setStretchFactor(1, 1);
    setCentralWidget(MainSplitter);

    // The bounding panel as wide as the workspace panel and at least 500 high.
    BoundingPanel->resize(WSPanel->width(), std::max(WSPanel->height(), 500));
    // A resize of the workspace (the window, a splitter) refits the part shown.
    WSPanel->installEventFilter(new TResizeWatcher(WSPanel, [this] { FitDetailPanel(); }));
}

// The navigation area on the left, where the tool panels are stacked.
void TMainWindow::BuildNavigationArea()
{
    NavPanel = new QWidget(MainSplitter);
    NavPanel->setObjectName(QStringLiteral("NavPanel"));
    NavPanel->setMinimumWidth(250);
    auto *navLayout = new QVBoxLayout(NavPanel);
    navLayout->setContentsMargins(0, 0, 0, 0);
    NavScrollBox = new QScrollArea(NavPanel);
    NavScrollBox->setObjectName(QStringLiteral("NavScrollBox"));
    NavScrollBox->setFrameShape(QFrame::NoFrame);
    NavScrollBox->setWidgetResizable(true);
    NavScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *navContent = new QWidget(NavScrollBox);
    navContent->setObjectName(QStringLiteral("NavScrollBoxContent"));
    auto *navContentLayout = new QVBoxLayout(navContent);
    navContentLayout->setContentsMargins(0, 0, 0, 0);
    navContentLayout->setSpacing(1);
    navContentLayout->addStretch(1);
    NavScrollBox->setWidget(navContent);
    navLayout->addWidget(NavScrollBox);
    // The area never gets narrower than its panels need, with room for the vertical scroll bar
    // once the stacked panels are taller than the window: a narrower one cut off the panels'
    // right edge with their close buttons and tolerance columns.
    const auto fitNavigationWidth = [this, navContent] {
        QScrollBar *bar = NavScrollBox->verticalScrollBar();
        const int need = navContent->minimumSizeHint().width()
            + (bar->maximum() > 0 ? bar->sizeHint().width() : 0);
        NavPanel->setMinimumWidth(std::max(250, need));
    };
    navContent->installEventFilter(
        new TResizeWatcher(navContent, fitNavigationWidth, {QEvent::LayoutRequest}));
    connect(NavScrollBox->verticalScrollBar(), &QScrollBar::rangeChanged, this, fitNavigationWidth);
    NavPanel->hide(); // hidden until the first layout
}

// The workspace on the right: the result list above the information area.
void TMainWindow::BuildWorkspace()
{
    WorkSpace = new QWidget(MainSplitter);
    WorkSpace->setObjectName(QStringLiteral("WorkSpace"));
    WorkSpace->setMinimumWidth(185);
    auto *workLayout = new QVBoxLayout(WorkSpace);
    workLayout->setContentsMargins(0, 0, 0, 0);
    DetailSplitter = new QSplitter(Qt::Vertical, WorkSpace);
    DetailSplitter->setObjectName(QStringLiteral("DetailSplitter"));
    DetailSplitter->setHandleWidth(8);
    DetailSplitter->setChildrenCollapsible(false);
    workLayout->addWidget(DetailSplitter);

    // The two workspace panels share the navigation panels' look, without close buttons.
    auto workspacePanel = [this](const char *name, const QString &caption) {
        auto *panel = new TToolPanel(caption, DetailSplitter);
        panel->setObjectName(QString::fromLatin1(name));
        panel->setCloseButtonVisible(false);
        panel->setMinimumHeight(150);
        auto *layout = new QVBoxLayout(panel->body());
        layout->setContentsMargins(0, 0, 0, 0);
        return panel;
    };
    TToolPanel *listPanel = workspacePanel("DetailPaneToolPanel", _("Details list"));
    DetailPaneToolPanel = listPanel;
    BuildResultList(static_cast<QVBoxLayout *>(listPanel->body()->layout()), listPanel->body());

    TToolPanel *viewPanel = workspacePanel("ViewSpace", _("Information"));
    ViewSpace = viewPanel;
    BuildInformationArea(static_cast<QVBoxLayout *>(viewPanel->body()->layout()),
                         viewPanel->body());

    DetailSplitter->setStretchFactor(0, 0);
    DetailSplitter->setStretchFactor(1, 1);
    DetailSplitter->setSizes({300, 400});
}

// The result grid on the result query, its current row the query's.
void TMainWindow::BuildResultList(QVBoxLayout *layout, QWidget *parent)
{
    ResultGrid = new QTableView(parent);
    ResultGrid->setObjectName(QStringLiteral("ResultGrid"));
    ResultGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultGrid->verticalHeader()->setVisible(false);
    ResultGrid->horizontalHeader()->setStretchLastSection(true);
    m_resultModel = new TQueryModel(&ResultQuery, this);
    m_resultModel->setColumns({QStringLiteral("Code"), QStringLiteral("Vendor"),
                               QStringLiteral("Name"), QStringLiteral("OEMList")},
                              // The field names, in the user's language.
                              {_("Code"), _("Vendor"), _("Name"), _("Compatible OEM")});
    ResultGrid->setModel(m_resultModel);
    QFont titleFont = ResultGrid->horizontalHeader()->font();
    titleFont.setBold(true);
    ResultGrid->horizontalHeader()->setFont(titleFont);
    for (int column = 0; column < kFixedGridColumns; ++column)
        ResultGrid->setColumnWidth(column, DefaultColumnWidth(column));
    ResultGrid->verticalHeader()->setDefaultSectionSize(19);
    // The search across every vendor and group, above the list whose place its rows take.
    TAnywhereHooks anywhere;
    anywhere.Jump = [this](const TOemLookupRow &row) { m_tools->JumpToLookupRow(row); };
    anywhere.IndexChanged = [this](const std::string &indexFile) {
        if (m_search)
            m_search->SearchIndex().SetIndexFile(indexFile);
    };
    anywhere.StatusBar = StatusBar;
    anywhere.ResultList = ResultGrid;
    AnywhereBox = new TAnywhereBox(std::move(anywhere), parent);
    layout->addWidget(AnywhereBox);
    layout->addWidget(ResultGrid, 1);
    // The grid's current row is the query's current row; opening selects the first one.
    connect(ResultGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() != ResultQuery.recNo())
                    ResultQuery.moveTo(current.row());
            });
    connect(&ResultQuery, &TQuery::afterOpen, this, [this] {
        if (ResultQuery.recordCount() > 0)
            ResultGrid->setCurrentIndex(m_resultModel->index(0, 0));
        if (const QString code = std::exchange(m_relatedJumpCode, QString());
            !code.isEmpty() && ResultQuery.recordCount() == 0)
            // After the search has finished, not inside it.
            QTimer::singleShot(0, this, [code] {
                ShowMessage(TPromptKind::Information,
                            FormatText(_("The related part %s is not listed in the chosen vendor "
                                         "and group."),
                                       {code}));
            });
    });
    connect(&ResultQuery, &TQuery::afterScroll, this, &TMainWindow::ResultQueryAfterScroll);
}

// The information area: the detail panel in a scroll box.
void TMainWindow::BuildInformationArea(QVBoxLayout *layout, QWidget *parent)
{
    WSPanel = new QWidget(parent);
    WSPanel->setObjectName(QStringLiteral("WSPanel"));
    auto *wsLayout = new QVBoxLayout(WSPanel);
    wsLayout->setContentsMargins(0, 0, 0, 0);
    WSScrollBox = new QScrollArea(WSPanel);
    WSScrollBox->setObjectName(QStringLiteral("WSScrollBox"));
    WSScrollBox->setFrameShape(QFrame::NoFrame);
    BoundingPanel = new QWidget();
    BoundingPanel->setObjectName(QStringLiteral("BoundingPanel"));
    auto *boundingLayout = new QVBoxLayout(BoundingPanel);
    boundingLayout->setContentsMargins(0, 0, 0, 0);
    DetailPanel = new TPartDetailPanel(CatalogDB, DetailHost(), {}, BoundingPanel);
    DetailPanel->setObjectName(QStringLiteral("DetailPanel"));
    DetailPanel->SetFeedbackAction(DetErrorAction);
    boundingLayout->addWidget(DetailPanel);
    DetailPanel->hide(); // until a part is shown
    WSScrollBox->setWidget(BoundingPanel);
    wsLayout->addWidget(WSScrollBox);
    layout->addWidget(m_lists->BuildBeside(WSPanel, parent), 1); // the customer list beside
}

// What the detail panel needs of this window: the navigation its jumps change, the search.
TDetailHost TMainWindow::DetailHost()
{
    TDetailHost detailHost;
    detailHost.SelectedVendorName = [this] { return State.SelectedVendorName; };
    detailHost.SearchHold = &State.SearchHold;
    detailHost.ResultRowOemList = [this](int partId) -> std::optional<QString> {
        if (CurrentPartId() != partId)
            return std::nullopt;
        return ResultQuery.fieldText(QStringLiteral("OEMList"));
    };
    detailHost.ResetNavigation = [this] {
        m_tools->RememberJump(); // every jump of the panel resets the navigation first
        ResetNavigation();
    };
    detailHost.SetCodeFilter = [this](const QString &text) { JumpToRelatedCode(text); };
    detailHost.SetOemFilter
        = [this](const QString &text) { m_navigation->SetFilterText(TFilterField::Oem, text); };
    detailHost.SelectTextLink = [this](const QString &text) {
        TIdComboBox *list = m_navigation->list(TList::TextLink);
        int found = -1;
        for (int i = 0; i < list->count() && found < 0; ++i)
            if (list->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
                found = i;
        list->setCurrentIndex(found);
        list->runSelectionHandler();
    };
    auto selectIn = [](TIdComboBox *list, int id) {
        if (!list->isEnabled())
            return;
        list->selectIdOrFirst(id);
        list->runSelectionHandler();
    };
    detailHost.SetMark
        = [this, selectIn](int id) { selectIn(m_navigation->list(TList::Mark), id); };
    detailHost.SetModel
        = [this, selectIn](int id) { selectIn(m_navigation->list(TList::Model), id); };
    detailHost.SetBody
        = [this, selectIn](int id) { selectIn(m_navigation->list(TList::Body), id); };
    detailHost.CurrentMarkBodyBased = [this] { return m_cascade->CurrentMarkBodyBased(); };
    detailHost.RequestSearch = [this] { RequestSearch(); };
    detailHost.SetBusyLook = [this](bool busy) { SetInformationBusy(busy); };
    detailHost.PartLoaded = [this] { FitDetailPanel(); };
    return detailHost;
}

void TMainWindow::FitDetailPanel()
{
    if (State.LayoutMode != 1 || !DetailPanel)
        return;
    const QSize area = WSScrollBox->maximumViewportSize();
    DetailPanel->FitContent(area.width(), area.height(), BoundingPanel);
    // Taller than the area: the vertical scroll bar takes its width from the visible part,
    // which must not then scroll sideways by that much.
    if (BoundingPanel->height() > area.height())
        DetailPanel->FitContent(area.width()
                                    - WSScrollBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                                area.height(), BoundingPanel);
}

void TMainWindow::SetInformationBusy(bool busy)
{
    // The "Information" caption and the workspace behind the detail panel.
    const QColor grey = QColor::fromRgb(kSearchBusyRgb);
    auto *info = static_cast<TToolPanel *>(ViewSpace);
    if (busy)
        info->setGradient(grey, grey);
    else
        info->resetGradient();
    QPalette palette = WSPanel->palette();
    palette.setColor(QPalette::Window, busy ? grey : QColor(Qt::white));
    WSPanel->setPalette(palette);
    WSPanel->setAutoFillBackground(true);
}

void TMainWindow::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(_("&File"));
    ShiftGroupAction = file->addAction(_("Change &Group..."));
    ShiftGroupAction->setObjectName(QStringLiteral("ShiftGroupAction"));
    ShiftGroupAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    SetHint(ShiftGroupAction, _("|Switch to new group"));
    connect(ShiftGroupAction, &QAction::triggered, this, &TMainWindow::ShiftGroupActionExecute);

    ChangeUserAction = file->addAction(_("Change &User..."));
    ChangeUserAction->setObjectName(QStringLiteral("ChangeUserAction"));
    ChangeUserAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    SetHint(ChangeUserAction, _("|Switch to another application user"));
    connect(ChangeUserAction, &QAction::triggered, this, &TMainWindow::ChangeUserActionExecute);

    file->addSeparator();
    ExitAction = file->addAction(_("&Exit"));
    ExitAction->setObjectName(QStringLiteral("ExitAction"));
    ExitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    SetHint(ExitAction, _("|Close the application"));
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);

    // The commands' states follow the application whenever its menus are about to show.
    connect(file, &QMenu::aboutToShow, this, &TMainWindow::UpdateActions);

    QMenu *view = menuBar()->addMenu(_("&View"));
    BuildViewMenu(view);
    m_tools->BuildCommands(file, view);
    m_lists->BuildCommands(view);

    QMenu *help = menuBar()->addMenu(_("&Help"));
    AboutAction = help->addAction(_("&About..."));
    AboutAction->setObjectName(QStringLiteral("AboutAction"));
    SetHint(AboutAction, _("|Program information"));

    DetErrorAction = new QAction(_("Error in desctiption"), this);
    DetErrorAction->setObjectName(QStringLiteral("DetErrorAction"));
    DetErrorAction->setVisible(false);
    DetErrorAction->setEnabled(false);
    connect(DetErrorAction, &QAction::triggered, this, [this] {
        if (m_feedback)
            m_feedback->exec();
    });
}

void TMainWindow::SetAboutForm(QDialog *about)
{
    m_about = about;
    disconnect(AboutAction, &QAction::triggered, nullptr, nullptr);
    connect(AboutAction, &QAction::triggered, this, [this] {
        if (m_about)
            m_about->exec();
    });
}

void TMainWindow::JumpToRelatedCode(const QString &code)
{
    // The related part (a joint's boot) is of another category than the joint: with the
    // category at "All" the group's CV joint condition would hide it, so its own category is
    // chosen when the chosen vendor and group list it in one.
    try {
        TQuery category(&CatalogDB);
        category.setSQL(RelatedPartCategoryStatement(State.TrueModelMode));
        category.setParamText(QStringLiteral(":Code"), code);
        category.setParam(QStringLiteral(":Vendor"), State.SelectedVendorID);
        category.setParam(QStringLiteral(":Group"), State.SelectedGroupID);
        category.open();
        TIdComboBox *list
            = m_navigation->list(State.TrueModelMode ? TList::Category : TList::TextLinkCategory);
        if (!category.isEmpty()
            && list->findId(int(category.fieldInt(QStringLiteral("SubGroup")))) > 0) {
            list->selectIdOrFirst(int(category.fieldInt(QStringLiteral("SubGroup"))));
            list->runSelectionHandler();
        }
    } catch (const EComCodeException &) {
        // Without the category the code alone is searched.
    }
    m_relatedJumpCode = code; // the search it starts says so when it finds nothing
    m_navigation->SetFilterText(TFilterField::Code, code);
}

void TMainWindow::SetFeedbackForm(QDialog *feedback)
{
    m_feedback = feedback;
}

TFeedbackSource TMainWindow::FeedbackSource() const
{
    TFeedbackSource source;
    source.Loaded = [this] { return DetailPanel && DetailPanel->Loaded(); };
    source.Code = [this] { return DetailPanel->CodeText(); };
    source.Name = [this] { return DetailPanel->TitleText(); };
    source.VendorName = [this] { return State.SelectedVendorName; };
    return source;
}

void TMainWindow::UpdateActions()
{
    if (ChangeUserAction)
        ChangeUserAction->setEnabled(!AppContext().OfflineMode);
    // The feedback command stays switched off: hidden every time, never enabled.
    if (DetErrorAction) {
        DetErrorAction->setVisible(false);
        DetErrorAction->setEnabled(false);
    }
}

bool TMainWindow::OpenCatalog()
{
    return ::OpenCatalog(CatalogDB, AppContext().ProgramFolder, [this] { TerminateApplication(); });
}

bool TMainWindow::SetUpLoginPanel(TSplashForm &splash)
{
    TLoginPanelHooks hooks;
    hooks.updateCheck = [this, &splash] {
        if (TServerConnector *connector = ServerConnector())
            UpdateCheck(splash, *connector, SelfUpdateHooks(splash));
    };
    return ::InstallLoginPanel(splash, UserDB, std::move(hooks));
}

TSelfUpdateHooks TMainWindow::SelfUpdateHooks(TUpdatePanel &panel)
{
    TSelfUpdateHooks hooks;
    hooks.KeepExeFlag = State.KeepExeFlag;
    hooks.DataUpdate = [this, &panel] { RunDataUpdate(panel); };
    hooks.EndProcess = [this] {
        if (m_seams.endProcess) {
            m_seams.endProcess();
            return;
        }
        // The next process has the session: the shutdown clean-up, then the end right here, in
        // the middle of the start-up sequence.
        ReleaseResources();
        ::_exit(0);
    };
    return hooks;
}

bool TMainWindow::EnsureSession(int mode)
{
    return ::EnsureSession(uint8_t(mode));
}

void TMainWindow::RememberUser()
{
    ::RememberUser(UserDB);
}

TDataUpdateHooks TMainWindow::DataUpdateHooks()
{
    TDataUpdateHooks hooks;
    hooks.CloseUserDatabase = [this] { UserDB.close(); };
    hooks.OpenUserDatabase = [this] { OpenUserDatabase(UserDB); };
    hooks.UpdatesDisabled = State.UpdatesDisabled;
    return hooks;
}

void TMainWindow::RunDataUpdate(TUpdatePanel &panel)
{
    // The new executable of an update only copies itself into place; it has no connector.
    if (AppContext().StartMode == TStartMode::InstallCopy) {
        InstallationCopy(panel, SelfUpdateHooks(panel));
        return;
    }
    TServerConnector *connector = ServerConnector();
    if (!connector)
        return;
    // A request that fails outside a download ends the run (its work folder goes with it) and
    // is reported like any error nobody caught; the start-up then goes on to the catalogue
    // instead of leaving the splash window stuck on its disabled login panel.
    try {
        DataUpdate(panel, *connector, DataUpdateHooks());
    } catch (...) {
        ShowMessage(TPromptKind::Error, CurrentErrorText(), TPromptButtons::Ok);
    }
}

void TMainWindow::TerminateApplication()
{
    ReleaseResources();
    m_terminating = true;
    // The loop may not run yet (start-up); the entry point reads terminating() as well.
    QCoreApplication::exit(1);
}

void TMainWindow::FillSortChoices()
{
    TIdComboBox *list = m_navigation->list(TList::Sort);
    list->setEnabled(false);
    list->setUpdatesEnabled(false);
    struct Restore
    {
        TIdComboBox *list;
        ~Restore()
        {
            list->setUpdatesEnabled(true);
            list->setEnabled(true);
        }
    } restore {list};
    list->clear();
    list->addIdItem(_("Code"), 1);
    list->addIdItem(_("Name"), 0);
    if (State.TrueModelMode) {
        list->addIdItem(_("Mark\\Model"), 2);
        list->addIdItem(_("Mark\\Body"), 3);
        list->addIdItem(_("Mark\\Engine"), 4);
        list->addIdItem(_("Mark\\Transmission"), 5);
        list->addIdItem(_("Category"), 6);
    } else {
        list->addIdItem(_("Model"), 2);
    }
    list->setCurrentIndex(0);
    SelectRememberedSortChoice(*list);
}

void TMainWindow::FormPostCreate(TCaller caller)
{
    TAppContext &app = AppContext();
    m_showMainWindow = false;
    AnywhereBox->CatalogueClosing(); // a data update may replace the catalogue

    // The splash window prepares its login panel or, offline, opens the catalogue and fills
    // the vendor and group lists; it loads its picture itself.
    m_splash = TSplashForm::Create(*this, m_seams.splashTiming);
    if (m_terminating) {
        m_splash.reset();
        return;
    }
    // A change of group asks for no login and shows no update.
    if (app.StartMode == TStartMode::NoUpdates) {
        m_splash->HidePanel();
        if (caller != TCaller::ChangeUser && caller != TCaller::NavigationForm)
            m_splash->HideLoginPanel();
    }
    m_splash->show();
    m_splash->repaint();
    // Not closing any more; the start mode's own step (update, copy, session).
    State.Closing = false;
    if (app.StartMode != TStartMode::NoUpdates)
        m_splash->HandleStartMode();
    // The executable update's work folder is of no use once its copy has been tried. The data
    // update deletes it; after a failed copy, or when the session could not be continued, none
    // runs, and the download would stay in the temporary folder: it goes here.
    if ((app.StartMode == TStartMode::AfterCopy || app.StartMode == TStartMode::AfterFailedCopy)
        && IsUpdateWorkFolder(app.UpdateWorkFolder)) {
        DeleteFolderTree(app.UpdateWorkFolder);
        app.UpdateWorkFolder.clear();
    }

    // A new vendor and group start from no choice in any list, the search held.
    State.LayoutMode = 0;
    State.PropertyKindsChanged = false;
    State.PropertyKinds.reset();
    State.SearchHold = 0;
    State.FakeModelIndex = -1;
    State.MarkID = State.ModelID = State.BodyID = 0;
    State.BodyListMarkWide = false;
    State.EngineID = State.TransmissionID = State.SubGroupID = 0;
    State.SearchHold += 2;

    {
        // However the guarded section ends, the next search runs at once.
        struct EndOfGuardedSection
        {
            std::atomic<int> &hold;
            ~EndOfGuardedSection() { hold = -1; }
        } guard {State.SearchHold};

        m_cascade->ResetLists();
        m_navigation->ResetTypeLists();
        m_navigation->ResetForNewGroup();

        if (m_seams.onSplashShown)
            m_seams.onSplashShown(*m_splash);
        if (!WaitForSplashChoice()) {
            m_splash.reset();
            return;
        }

        TSettingsKey *userKey = app.UserSettingsKey.get();
        WriteSettingInt(userKey, Setting::SelectedVendor, State.SelectedVendorID);
        WriteSettingInt(userKey, Setting::SelectedGroup, State.SelectedGroupID);
        State.SelectedVendorName = m_splash->SelectedVendorText();
        DetailPanel->LoadSizeSearchHints();
        // The splash window's destruction sets the no-updates start mode and ends a change of
        // group.
        m_splash.reset();

        // What the detail panel lists for a part: cars or text links.
        m_cascade->SetTextLinkVendor(State.SelectedVendorID);
        DetailPanel->SetCompatibilityMode(State.TrueModelMode, State.SelectedVendorID);
        // The sort choices of the mode, then the lists of the chosen vendor and group.
        FillSortChoices();
        m_cascade->OpenLists();
        DetailPanel->OpenSpecialQuery();
    }
    m_lists->CatalogOpened(); // after a data update a line's part may be gone
    // The first search of the new group (a tip of the panels before the change no longer
    // applies).
    StatusBar->clearMessage();
    StatusBar->showMessage(TakeStartupNotice());
    m_statusInfo->Refresh(app.ProgramFolder);
    ClearFiltersAndSearch();
    UpdateActions();
    // The first search's rows now arrive after the window is up: lay the navigation out for
    // them at once, so the lists can be used while the result list is still grey.
    ApplyLayout(1, true);
    m_showMainWindow = true;
    AnywhereBox->CatalogueOpened(CatalogDB.absolutePath(), CatalogDB.libraryFile);
}

bool TMainWindow::WaitForSplashChoice()
{
    // The user-interface thread stays responsive while the user chooses.
    while (m_splash && m_splash->SplashChoice() == kSplashNoChoice && !m_terminating) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (m_splash->SplashChoice() != kSplashNoChoice || m_terminating)
            break;
        QThread::msleep(100);
    }
    if (!m_splash || m_terminating)
        return false;
    // The choice is made: the group panel takes no more input; Cancel ends the program.
    m_splash->DisableGroupPanel();
    if (m_splash->SplashChoice() == kSplashCancel) {
        TerminateApplication();
        return false;
    }
    return !m_terminating;
}

void TMainWindow::RequestSearch()
{
    ++m_searchRequests;
    if (m_search)
        m_search->Signal();
}

void TMainWindow::CreateSearchScheduler()
{
    TSearchHost host;
    host.SearchHold = &State.SearchHold;
    host.Closing = [this] { return State.Closing; };
    host.ShowBusy = [this] { SetResultPanelsBusy(true); };
    host.ShowIdle = [this] { SetResultPanelsBusy(false); };
    host.Criteria = [this] { return CurrentSearchCriteria(); };
    host.SearchEnded = [this] { ++m_searchesRun; };
    host.LanguageColumnPrefix = [] { return AppContext().LanguageColumnPrefix(); };
    host.ResultQuery = &ResultQuery;
    host.Layout.DetachGrid = [this] { ResultGrid->setUpdatesEnabled(false); };
    host.Layout.AttachGrid = [this] { ResultGrid->setUpdatesEnabled(true); };
    host.Layout.LayoutMode = [this] { return State.LayoutMode; };
    host.Layout.ShowDetailPanel = [this] { DetailPanel->show(); };
    host.Layout.ClearDetailPanel = [this] {
        DetailPanel->hide();
        ShowPartDetails(-1, -1, -1);
    };
    host.Layout.PropertyKindsChanged = [this] { return State.PropertyKindsChanged; };
    host.Layout.ApplyLayout = [this](int mode, bool force) { ApplyLayout(mode, force); };
    host.Layout.ClearPropertyKindsChanged = [this] { State.PropertyKindsChanged = false; };
    // A search that fails (a damaged catalogue) says so in the status bar instead of only
    // emptying the list; the next search that runs takes the message away.
    host.SearchOutcome = [this, shown = QString()](const QString &problem) mutable {
        if (!problem.isEmpty()) {
            shown = _("The search failed: %1").arg(problem);
            StatusBar->showMessage(shown);
        } else if (!shown.isEmpty() && StatusBar->currentMessage() == shown) {
            StatusBar->clearMessage();
            shown.clear();
        }
    };
    m_search = std::make_unique<TSearchScheduler>(std::move(host), m_seams.searchQuietPeriod);
}

void TMainWindow::SetResultPanelsBusy(bool busy)
{
    // The result list greys while a search is pending.
    QPalette palette = ResultGrid->palette();
    const QColor base = busy ? QColor::fromRgb(kSearchBusyRgb)
                             : QApplication::palette(ResultGrid).color(QPalette::Base);
    palette.setColor(QPalette::Base, base);
    ResultGrid->setPalette(palette);
    auto *list = static_cast<TToolPanel *>(DetailPaneToolPanel);
    if (busy)
        list->setGradient(base, base);
    else
        list->resetGradient();
    // The information page stays grey after the search: the detail panel's load restores it.
    if (busy)
        SetInformationBusy(true);
    DetailPanel->SetBusyLook(busy);
    if (busy)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

lookup::SearchCriteria TMainWindow::CurrentSearchCriteria() const
{
    lookup::SearchCriteria c;
    c.VendorID = State.SelectedVendorID;
    c.GroupID = State.SelectedGroupID;
    c.TrueModelMode = State.TrueModelMode;
    c.SubGroupID = State.SubGroupID;
    c.MarkID = State.MarkID;
    c.ModelID = State.ModelID;
    c.BodyID = State.BodyID;
    c.EngineID = State.EngineID;
    c.TransmissionID = State.TransmissionID;
    c.PropertyKinds = State.PropertyKinds;
    if (const TNavigationPanels *nav = m_navigation) {
        const lookup::TReleasePeriod period = lookup::DecodeReleasePeriod(
            std::max(0, nav->list(TList::ReleasePeriod)->currentId()));
        c.PeriodBegin = period.Begin;
        c.PeriodEnd = period.End;
        // The chosen link as stored, not what may have been typed over it since.
        if (const int link = nav->list(TList::TextLink)->currentIndex();
            !State.TrueModelMode && link >= 0)
            c.TextLink = nav->list(TList::TextLink)->itemText(link).toStdString();
        c.SortOrder = std::max(0, nav->list(TList::Sort)->currentId());
        c.CodeText = nav->filterText(TFilterField::Code).toStdString();
        c.NameText = nav->filterText(TFilterField::Name).toStdString();
        c.OemText = nav->filterText(TFilterField::Oem).toStdString();
        c.CvJoint = nav->CvJointFilter();
        c.ArmBush = nav->ArmBushFilter();
        c.Bearing = nav->BearingFilter();
        c.CylinderPiston = nav->CylinderPistonFilter();
        c.BrakePad = nav->BrakePadFilter();
    }
    return c;
}

void TMainWindow::FormPreClose()
{
    State.Closing = true;
    State.SearchHold = 2;
    DetailPanel->CloseQueries(); // the part's and the detail panel's own queries
    m_cascade->CloseLists();
    if (m_search)
        m_search->CancelSearch(); // a search still running reads a catalogue about to close
    AnywhereBox->CatalogueClosing(); // and so does an index build
    CatalogDB.close();
    m_preClosed = true;
    m_closingTrace << QStringLiteral("FormPreClose");
}

void TMainWindow::ReleaseResources()
{
    if (m_released)
        return;
    m_released = true;
    m_closingTrace << QStringLiteral("ReleaseResources");
    // The session ends and the server connection goes.
    LogoutUser();
    ReleaseServerConnector();
    // The tool panels go back to the navigation form, which destroys them with itself.
    if (m_navigation)
        m_navigation->takeBackToolPanels();
    // The password keeper, the search scheduler (its end serves its pending dispatches), the
    // user database and the settings key.
    ReleasePasswordKeeper();
    m_search.reset();
    UserDB.close();
    if (auto &key = AppContext().UserSettingsKey) {
        key->close();
        key.reset();
    }
}

void TMainWindow::HideNavigation()
{
    if (m_navigation)
        for (TToolPanel *panel : m_navigation->toolPanels())
            panel->hide();
    NavPanel->hide();
}

void TMainWindow::ShiftGroupActionExecute()
{
    FormPreClose();
    hide();
    HideNavigation();
    State.ChangingGroup = true;
    FormPostCreate(TCaller::ChangeGroup);
    if (m_showMainWindow)
        show();
}

void TMainWindow::ChangeUserActionExecute()
{
    if (AppContext().OfflineMode)
        return;
    FormPreClose();
    hide();
    HideNavigation();
    LogoutUser();
    FormPostCreate(TCaller::ChangeUser);
    if (m_showMainWindow)
        show();
}

void TMainWindow::closeEvent(QCloseEvent *event)
{
    m_tools->SaveWindowLayout(); // while the settings key is still open
    if (!State.Closing) // a change of user or group may have closed the catalogue already
        FormPreClose();
    ReleaseResources();
    event->accept();
}
