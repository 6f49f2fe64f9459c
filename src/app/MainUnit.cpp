/*
 * Builds the main window of the catalogue and runs a session from start-up to closing. FormCreate
 * settles language, settings, folders and offline mode and gives most queries their SQL;
 * NavigationFormCreate then adopts the tool panels and enters FormPostCreate, which waits on the
 * splash window for a choice and opens the queries of the chosen group. Opening and closing a
 * query fills or empties its combo box through signals, while State carries the chosen ids, the
 * mode and the search hold between the steps. A change of group or user runs FormPreClose and then
 * FormPostCreate again in the same window. ReleaseResources ends the session once, whichever path
 * reaches it first.
 */
#include "MainUnit.h"

#include "AppContext.h"
#include "KvorInet.h"
#include "PasswordKeeper.h"
#include "UserDatabase.h"
#include "ComboQuery.h"
#include "IdComboBox.h"
#include "NavUnit.h"
#include "ToolPanel.h"
#include "Folders.h"
#include "Language.h"
#include "QueryModel.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "StartupSettings.h"
#include "TextUtil.h"
#include "Translation.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

// Refuses an unknown kind by throwing before the query is touched, so a failed call leaves no
// half-defined field behind. Otherwise passes on the result of addField.
int AddQueryField(const QString &name, TQuery &query, bool calculated, int size, TFieldKind kind)
{
    if (kind == TFieldKind::Unknown)
        throw EDatabaseError(FormatText(QStringLiteral("Field '%s' is of an unknown type"), {name}));
    return query.addField(name, calculated, size, kind);
}

namespace {

// When the hint has no short part, the tool tip falls back to the menu text without its mnemonic
// mark: "Change &Group..." gives "Change Group...". text() returns a copy, so removing the
// ampersand leaves the menu caption and its access key as they are.
void SetHint(QAction *action, const QString &hint)
{
    const THintParts parts = SplitHint(hint);
    action->setToolTip(parts.shortPart.isEmpty() ? action->text().remove(QLatin1Char('&'))
                                                 : parts.shortPart);
    action->setStatusTip(parts.longPart);
}

} // namespace

// Ties the queries to CatalogDB before anything can open them. The databases are configured here
// but opened later: the user database in FormCreate, the catalogue through OpenCatalog.
TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    for (TQuery *q : {&SubGroupQuery, &MarkQuery, &ModelQuery, &TransQuery, &FakeModelQuery,
                      &DateQuery, &BodyQuery, &EngineQuery, &CvjAccQuery, &ArmBushAccQuery,
                      &BearingAccQuery, &CylinderPistonAccQuery, &BrakePadAccQuery, &DetailQuery,
                      &OEMCompatQuery, &PartRelQuery, &SpecialQuery, &MarkLookupQuery,
                      &ModelLookupQuery, &BodyLookupQuery, &EngineLookupQuery, &TransLookupQuery,
                      &TrueModelCompatQuery, &FakeModelCompatQuery, &DetListQuery})
        q->setDatabase(&CatalogDB);
    ConfigureCatalogDB(CatalogDB);
    ConfigureUserDB(UserDB);
}

// Covers a window destroyed without a close event. After closeEvent or TerminateApplication the
// call does nothing, since m_released is already set.
TMainForm::~TMainForm()
{
    ReleaseResources();
}

// The order matters: the language comes first because BuildWindow translates its captions while
// creating them, and the settings key is opened before the settings are read from it. Offline mode
// can be switched on by several later steps, so the commands are updated last.
void TMainForm::FormCreate()
{
    TAppContext &app = AppContext();

    // B.1 Language.
    const TLanguageChoice language = ChooseLanguage(GetCurrentLanguage());
    if (language.switchToEnglish)
        UseLanguage(QStringLiteral("en"));
    app.LanguageCode = language.code;
    app.LanguageIndex = language.index;

    // B.2–B.5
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

    // B.6, B.7 Settings.
    app.UserSettingsKey = OpenUserSettingsKey();
    const TStartupSettings settings = ReadStartupSettings(ExecutableFolder(), UserAppDataFolder(),
                                                    app.UserSettingsKey.get(), TodayAsYyyymmdd());
    app.InstallFolder = settings.InstallFolder;
    app.UserDataFolder = settings.UserDataFolder;
    app.ServerUrl = settings.ServerUrl;
    app.OfflineMode = settings.OfflineMode;
    State.UpdatesDisabled = settings.UpdatesDisabled;
    State.KeepExeFlag = settings.KeepExeFlag;
    // Start mode 4 makes FormPostCreate skip HandleStartMode and hide the splash panel. The login
    // panel stays for a first start, because that one is hidden for a change of group alone.
    if (settings.NoUpdatesThisRun)
        app.StartMode = 4;

    // B.8 (the search scheduler joins it when the search lands in the window)
    CreatePasswordKeeper();

    // B.9, B.10
    app.ProgramFolder = app.InstallFolder;
    // Any language index other than 1 forces offline mode, whatever the settings say. The later
    // steps can add a reason for offline mode but do not take it back.
    if (app.LanguageIndex != 1)
        app.OfflineMode = true;

    // B.12: a process that only finishes an update needs nothing more.
    if (app.StartMode == 1)
        return;

    // B.13
    if (const QString executableFolder = ExecutableFolder(); app.InstallFolder != executableFolder) {
        // The folder the program really runs from wins over the one in the settings. If the
        // settings name C:\A and the executable is in C:\B, both folders become C:\B and the
        // program works offline.
        app.InstallFolder = executableFolder;
        app.ProgramFolder = executableFolder;
        app.OfflineMode = true;
    }

    // B.14: accounts need the user database; without it the program runs offline.
    if (!app.OfflineMode) {
        // The empty path is tested first, so mkpath gets a real path. mkpath also succeeds when
        // the folder already exists, so a second start passes here as well.
        if (app.UserDataFolder.isEmpty() || !QDir().mkpath(app.UserDataFolder))
            app.OfflineMode = true;
        else
            OpenUserDatabase(UserDB);
    }

    // B.16
    InstallStatementTexts();
    // Needed because BuildWindow created the menu commands before offline mode was known.
    UpdateActions();
}

// Call it once, after FormCreate: it needs the scroll box from BuildWindow and the SQL texts. NF
// is set first because the signal handlers and FormPostCreate use it, and the handlers are
// connected before FormPostCreate opens the queries, or the first lists would stay empty.
void TMainForm::NavigationFormCreate(TNF *nf)
{
    NF = nf;
    auto *layout = qobject_cast<QVBoxLayout *>(NavScrollBox->widget()->layout());
    int at = 0;
    for (TToolPanel *panel : NF->toolPanels()) {
        panel->hide();
        // Inserting at 0, 1, 2, ... keeps the panels in their order and above the stretch that
        // BuildWindow put in the layout, which pushes them to the top. The layout also makes the
        // scroll content their parent, which is why ReleaseResources has to hand them back.
        layout->insertWidget(at++, panel);
    }
    ConnectNavigationQueries();
    FormPostCreate(TCaller::NavigationForm);
}

// Couples each list to the life of its query: after opening, the list is filled and enabled;
// before closing, it is disabled and emptied or reset, and the matching State id, where there is
// one, returns to 0. Code that opens or closes these queries therefore need not touch the lists.
void TMainForm::ConnectNavigationQueries()
{
    // The lists the start-up sequence fills by opening their queries.
    auto categoryList = [this] {
        // The mode is read at each signal and not once at connection, because the next group may
        // use the other mode and so the other category list.
        return State.TrueModelMode ? NF->SubGroupComboBox : NF->FakeSubGroupComboBox;
    };
    connect(&SubGroupQuery, &TQuery::afterOpen, this, [this, categoryList] {
        if (State.Closing)
            return;
        TIdComboBox *list = categoryList();
        FillComboFromQuery(SubGroupQuery, list, QStringLiteral("SubGroup_ID"), TFirstItem::All,
                           QStringLiteral("Name"));
        // The list's own current id is copied, so State agrees with what the user sees right after
        // filling.
        State.SubGroupID = list->currentId();
        list->setEnabled(true);
    });
    connect(&SubGroupQuery, &TQuery::beforeClose, this, [this, categoryList] {
        TIdComboBox *list = categoryList();
        list->setEnabled(false);
        list->resetToAll();
        State.SubGroupID = 0;
    });
    connect(&MarkQuery, &TQuery::afterOpen, this, [this] {
        // An enabled list counts as already filled, so reopening the query without going through
        // the close handler keeps the user's make. The close handler disables the list, which lets
        // the next opening fill it again.
        if (State.Closing || NF->MarkComboBox->isEnabled())
            return;
        FillComboFromQuery(MarkQuery, NF->MarkComboBox, QStringLiteral("Mark_ID"), TFirstItem::All,
                           QStringLiteral("Name"));
        State.MarkID = NF->MarkComboBox->currentId();
        NF->MarkComboBox->setEnabled(true);
    });
    connect(&MarkQuery, &TQuery::beforeClose, this, [this] {
        NF->MarkComboBox->setEnabled(false);
        NF->MarkComboBox->resetToAll();
        State.MarkID = 0;
    });
    // This list has no "all" entry, so it starts with nothing selected. That matches
    // State.FakeModelIndex, which FormPostCreate sets to -1 before the query opens.
    connect(&FakeModelQuery, &TQuery::afterOpen, this, [this] {
        if (State.Closing)
            return;
        TIdComboBox *list = NF->FakeModelComboBox;
        list->clear();
        for (int row = 0; row < FakeModelQuery.recordCount(); ++row)
            list->addIdItem(FakeModelQuery.text(row, FakeModelQuery.fieldIndex(QStringLiteral("TextLink"))),
                            int(FakeModelQuery.integer(row, FakeModelQuery.fieldIndex(QStringLiteral("Model")))));
        list->setCurrentIndex(-1);
        list->setEnabled(true);
    });
    connect(&FakeModelQuery, &TQuery::beforeClose, this, [this] {
        NF->FakeModelComboBox->setEnabled(false);
        NF->FakeModelComboBox->clear();
    });
}

// Does nothing until the navigation form is known. FakeModelComboBox is left out because it has no
// "all" entry to return to; the close handler of its query empties it.
void TMainForm::ResetNavigationLists()
{
    if (!NF)
        return;
    for (TIdComboBox *list : {NF->MarkComboBox, NF->ModelComboBox, NF->BodyComboBox,
                              NF->DateComboBox, NF->EngineComboBox, NF->TransComboBox,
                              NF->SubGroupComboBox, NF->FakeSubGroupComboBox})
        list->resetToAll();
}

void TMainForm::ClearFiltersAndSearch()
{
    if (NF) {
        // The inner block limits the life of the hold: clearing a field emits its change signal
        // while the hold object exists, and the object is gone before RequestSearch runs. Three
        // cleared fields thus lead to the one request made below.
        TSearchHoldRaise hold(State.SearchHold);
        for (QLineEdit *edit : {NF->CodeEdit, NF->NameEdit, NF->OEMEdit})
            edit->clear();
    }
    RequestSearch();
}

// Sets texts and opens nothing. It must run after the language is chosen, since the column prefix
// is built into the SQL, and once per window, since it also adds fields to TrueModelCompatQuery.
void TMainForm::InstallStatementTexts()
{
    const QString prefix = AppContext().LanguageColumnPrefix();
    // The column of the current language is renamed to plain Name, so the code that fills the list
    // asks for "Name" in every language.
    SubGroupQuery.setSQL(QStringLiteral("SELECT SubGroup_ID, ") + prefix
                         + QStringLiteral("Name AS Name, Special FROM SubGroup ORDER BY Name ASC;"));
    MarkQuery.setSQL(QStringLiteral(
        "SELECT Mark_ID, Name, BodyBased FROM Mark WHERE Producer = 0 ORDER BY Name ASC;"));
    ModelQuery.setSQL(
        QStringLiteral("SELECT Model_ID, Name FROM Model WHERE Mark=:Mark ORDER BY Name ASC;"));
    TransQuery.setSQL(QStringLiteral(
        "SELECT Transmission_ID, Name FROM Transmission WHERE Mark=:Mark ORDER BY Name ASC;"));
    // DISTINCT applies to the pair: a text link used by many parts for one model gives one row,
    // while the same text with two different models gives two rows, each with its own model id.
    FakeModelQuery.setSQL(QStringLiteral("SELECT DISTINCT TextLink, Model FROM TextCompat WHERE "
                                         "Vendor = :Vendor ORDER BY TextLink ASC;"));
    CvjAccQuery.setSQL(QStringLiteral("SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus FROM "
                                      "JointAccuracy WHERE [Type] = :Type"));
    ArmBushAccQuery.setSQL(QStringLiteral("SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, "
                                          "Dplus, Dminus FROM ArmBushAccuracy WHERE [Type] = :Type"));
    BearingAccQuery.setSQL(QStringLiteral("SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, "
                                          "Dplus, Dminus FROM BearingAccuracy WHERE [Type] = :Type"));
    CylinderPistonAccQuery.setSQL(
        QStringLiteral("SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus, Eplus, "
                       "Eminus FROM PistonCylinderAccuracy;"));
    BrakePadAccQuery.setSQL(QStringLiteral(
        "SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus FROM BrakePadAccuracy;"));
    // The join condition compares the model with a parameter and not with a column of the part.
    // With a LEFT JOIN the part's row is returned even if no model has that id; ModelPhoto is then
    // NULL.
    DetailQuery.setSQL(QStringLiteral("SELECT p.") + prefix + QStringLiteral("Name AS Name, p.")
                       + prefix
                       + QStringLiteral("Description AS Description, p.Code, p.Photo, p.Scheme, "
                                        "p.Vendor, m.Photo AS ModelPhoto FROM [Part] AS p LEFT "
                                        "JOIN Model AS m ON (m.Model_ID = :Model) WHERE Part_ID = "
                                        ":Part"));
    OEMCompatQuery.setSQL(
        QStringLiteral("SELECT OEMList FROM OEMRelated WHERE [Part] = :Part LIMIT 1;"));
    PartRelQuery.setSQL(QStringLiteral("SELECT RelPart FROM PartRelation WHERE [Part] = :Part;"));
    SpecialQuery.setSQL(QStringLiteral("SELECT SubGroup_ID, Special FROM SubGroup WHERE "
                                       "NOT(Special IS NULL) AND (Special <> 0);"));
    MarkLookupQuery.setSQL(QStringLiteral("SELECT Mark_ID, Name FROM Mark;"));
    ModelLookupQuery.setSQL(QStringLiteral("SELECT Model_ID, Name FROM Model;"));
    BodyLookupQuery.setSQL(QStringLiteral("SELECT Body_ID, Name FROM [Body];"));
    EngineLookupQuery.setSQL(QStringLiteral("SELECT Engine_ID, Name FROM [Engine];"));
    TransLookupQuery.setSQL(QStringLiteral("SELECT Transmission_ID, Name FROM Transmission;"));

    // The field names repeat the column names of the SELECT below, in the same order: five
    // calculated names first, then the five ids read from the table. Change the two loops and the
    // statement together.
    for (const char *name : {"MarkName", "ModelName", "BodyName", "EngineName", "TransName"})
        AddQueryField(QString::fromLatin1(name), TrueModelCompatQuery, true, 50, TFieldKind::String);
    for (const char *name : {"Mark", "Model", "Body", "Engine", "Transmission"})
        AddQueryField(QString::fromLatin1(name), TrueModelCompatQuery, false, 50, TFieldKind::String);
    // The last condition drops rows that name no car at all. A row with a make and nothing else is
    // kept; a row whose five ids are all NULL is not.
    TrueModelCompatQuery.setSQL(QStringLiteral(
        "SELECT \"\" AS MarkName, \"\" AS ModelName, \"\" AS BodyName, \"\" AS EngineName, \"\" "
        "AS TransName, Mark, Model, [Body], [Engine], Transmission FROM PartCompat WHERE Part = "
        ":Part AND NOT((Mark IS NULL) AND (Model IS NULL) AND ([Body] IS NULL) AND ([Engine] IS "
        "NULL) AND (Transmission IS NULL));"));
}

// Creates the widgets from the outside in, each under its parent, so that Qt destroys them with
// the window. It runs before the settings are read and must not depend on them.
void TMainForm::BuildWindow()
{
    setWindowTitle(_("Dravok Catalog"));
    setMinimumSize(650, 450);

    BuildMenus();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19 + 4);
    setStatusBar(StatusBar1); // status tips of the control under the pointer show here

    MainSplitter = new QSplitter(Qt::Horizontal, this);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    MainSplitter->setHandleWidth(8);
    // Neither side can be dragged shut. The minimum widths fit the window: 250 for navigation, 8
    // for the handle and 185 for the workspace make 443, below the window's minimum of 650.
    MainSplitter->setChildrenCollapsible(false);

    NavPanel = new QWidget(MainSplitter);
    NavPanel->setObjectName(QStringLiteral("NavPanel"));
    NavPanel->setMinimumWidth(250);
    auto *navLayout = new QVBoxLayout(NavPanel);
    navLayout->setContentsMargins(0, 0, 0, 0);
    NavScrollBox = new QScrollArea(NavPanel);
    NavScrollBox->setObjectName(QStringLiteral("NavScrollBox"));
    NavScrollBox->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the scroll area, so the tool panels are laid out again when
    // the splitter moves.
    NavScrollBox->setWidgetResizable(true);
    auto *navContent = new QWidget(NavScrollBox);
    navContent->setObjectName(QStringLiteral("NavScrollBoxContent"));
    auto *navContentLayout = new QVBoxLayout(navContent);
    navContentLayout->setContentsMargins(0, 0, 0, 0);
    navContentLayout->setSpacing(1);
    navContentLayout->addStretch(1);
    NavScrollBox->setWidget(navContent);
    navLayout->addWidget(NavScrollBox);
    NavPanel->hide(); // hidden until the first layout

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

    DetailPaneToolPanel = new QWidget(DetailSplitter);
    DetailPaneToolPanel->setObjectName(QStringLiteral("DetailPaneToolPanel"));
    DetailPaneToolPanel->setMinimumHeight(150);
    auto *listLayout = new QVBoxLayout(DetailPaneToolPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto *listCaption = new QLabel(_("Details list"), DetailPaneToolPanel);
    listCaption->setObjectName(QStringLiteral("DetailPaneCaption"));
    QFont bold = listCaption->font();
    bold.setBold(true);
    listCaption->setFont(bold);
    listCaption->setContentsMargins(6, 3, 6, 3);
    listLayout->addWidget(listCaption);
    DetListGrid = new QTableView(DetailPaneToolPanel);
    DetListGrid->setObjectName(QStringLiteral("DetListGrid"));
    DetListGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DetListGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DetListGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetListGrid->verticalHeader()->setVisible(false);
    DetListGrid->horizontalHeader()->setStretchLastSection(true);
    // The grid shows the rows of DetListQuery through this model, which keeps a pointer to the
    // query; the query is a member of the same window.
    m_detListModel = new TQueryModel(&DetListQuery, this);
    DetListGrid->setModel(m_detListModel);
    listLayout->addWidget(DetListGrid);

    ViewSpace = new QWidget(DetailSplitter);
    ViewSpace->setObjectName(QStringLiteral("ViewSpace"));
    ViewSpace->setMinimumHeight(150);
    auto *viewLayout = new QVBoxLayout(ViewSpace);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    auto *infoCaption = new QLabel(_("Information"), ViewSpace);
    infoCaption->setFont(bold);
    infoCaption->setContentsMargins(6, 3, 6, 3);
    viewLayout->addWidget(infoCaption);
    WSPanel = new QWidget(ViewSpace);
    WSPanel->setObjectName(QStringLiteral("WSPanel"));
    auto *wsLayout = new QVBoxLayout(WSPanel);
    wsLayout->setContentsMargins(0, 0, 0, 0);
    // Unlike the navigation scroll box, this one does not resize its content, so BoundingPanel
    // keeps the size given at the end of this method and scroll bars appear when the view is
    // smaller.
    WSScrollBox = new QScrollArea(WSPanel);
    WSScrollBox->setObjectName(QStringLiteral("WSScrollBox"));
    WSScrollBox->setFrameShape(QFrame::NoFrame);
    // Created without a parent on purpose: setWidget below makes the scroll area its owner.
    BoundingPanel = new QWidget();
    BoundingPanel->setObjectName(QStringLiteral("BoundingPanel"));
    auto *boundingLayout = new QVBoxLayout(BoundingPanel);
    boundingLayout->setContentsMargins(0, 0, 0, 0);
    DetailFrame1 = new QWidget(BoundingPanel);
    DetailFrame1->setObjectName(QStringLiteral("DetailFrame1"));
    boundingLayout->addWidget(DetailFrame1);
    DetailFrame1->hide(); // until a part is shown
    WSScrollBox->setWidget(BoundingPanel);
    wsLayout->addWidget(WSScrollBox);
    viewLayout->addWidget(WSPanel, 1);

    // With factors 0 and 1 extra space goes to the second pane: a taller window enlarges the
    // information and not the list, and a wider one enlarges the workspace and not the navigation.
    DetailSplitter->setStretchFactor(0, 0);
    DetailSplitter->setStretchFactor(1, 1);
    DetailSplitter->setSizes({300, 400});
    MainSplitter->setStretchFactor(0, 0);
    MainSplitter->setStretchFactor(1, 1);
    setCentralWidget(MainSplitter);

    // B.15: the bounding panel as wide as the workspace panel and at least 500 high.
    BoundingPanel->resize(WSPanel->width(), std::max(WSPanel->height(), 500));
}

// Each hint starts with a bar and gives the status line text. The About command gets no handler
// here; SetAboutForm connects it once the dialog exists.
void TMainForm::BuildMenus()
{
    QMenu *file = menuBar()->addMenu(_("&File"));
    ShiftGroupAction = file->addAction(_("Change &Group..."));
    ShiftGroupAction->setObjectName(QStringLiteral("ShiftGroupAction"));
    ShiftGroupAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    SetHint(ShiftGroupAction, _("|Switch to new group"));
    connect(ShiftGroupAction, &QAction::triggered, this, &TMainForm::ShiftGroupActionExecute);

    ChangeUserAction = file->addAction(_("Change &User..."));
    ChangeUserAction->setObjectName(QStringLiteral("ChangeUserAction"));
    ChangeUserAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    SetHint(ChangeUserAction, _("|Switch to another application user"));
    connect(ChangeUserAction, &QAction::triggered, this, &TMainForm::ChangeUserActionExecute);

    file->addSeparator();
    ExitAction = file->addAction(_("&Exit"));
    ExitAction->setObjectName(QStringLiteral("ExitAction"));
    SetHint(ExitAction, _("|Close the application"));
    // Exit closes the window like its close button does, so both pass through closeEvent and its
    // clean-up.
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);

    // The commands' states follow the application whenever its menus are about to show.
    connect(file, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);

    QMenu *help = menuBar()->addMenu(_("&Help"));
    AboutAction = help->addAction(_("&About..."));
    AboutAction->setObjectName(QStringLiteral("AboutAction"));
    SetHint(AboutAction, _("|Program information"));
}

void TMainForm::SetAboutForm(QDialog *about)
{
    m_about = about;
    // Removes every earlier handler of the command, so a second call replaces the dialog and one
    // click does not open two. The handler looks at m_about when clicked, so a null dialog makes
    // the command do nothing.
    disconnect(AboutAction, &QAction::triggered, nullptr, nullptr);
    connect(AboutAction, &QAction::triggered, this, [this] {
        if (m_about)
            m_about->exec();
    });
}

void TMainForm::UpdateActions()
{
    if (ChangeUserAction)
        ChangeUserAction->setEnabled(!AppContext().OfflineMode);
}

bool TMainForm::OpenCatalog()
{
    // The leading :: selects the free function; without it the method would name itself. The
    // callback gives that function a way to end the program from inside.
    return ::OpenCatalog(CatalogDB, AppContext().ProgramFolder, [this] { TerminateApplication(); });
}

// Ends the program from places that cannot simply return out of it. The flag is what
// FormPostCreate and WaitForSplashChoice test after each step that may have led here, so that they
// stop using the splash window and the queries.
void TMainForm::TerminateApplication()
{
    ReleaseResources();
    m_terminating = true;
    // The loop may not run yet (start-up); the entry point reads terminating() as well.
    QCoreApplication::exit(1);
}

// The second argument of each entry is its id, which is not its position: Code stands first with
// id 1 and Name second with id 0. Id 2 depends on the mode, "Mark\Model" with true models and
// "Model" otherwise, so the list must be rebuilt when the mode changes.
void TMainForm::FillSortChoices()
{
    TIdComboBox *list = NF->SortComboBox;
    list->setEnabled(false);
    list->setUpdatesEnabled(false);
    struct Restore
    {
        TIdComboBox *list;
        // Runs on every way out, also by an exception, so the list cannot stay disabled or frozen.
        // The first entry is selected before that, while the list is still disabled.
        ~Restore()
        {
            list->setUpdatesEnabled(true);
            list->setEnabled(true);
        }
    } restore{list};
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
}

// Used by the first start, a change of group and a change of user. m_showMainWindow turns true on
// the last line alone, so each early return tells the caller to leave the window hidden. It
// processes events while waiting, so other handlers can run before it returns.
void TMainForm::FormPostCreate(TCaller caller)
{
    TAppContext &app = AppContext();
    m_showMainWindow = false;

    // D.1 The splash window prepares its login panel or, offline, opens the catalogue and fills
    // the vendor and group lists; it loads its picture itself.
    m_splash = TSplashForm::Create(*this, splashTiming);
    // Creating the splash window may already open the catalogue, and a failure there can end the
    // program through TerminateApplication.
    if (m_terminating) {
        m_splash.reset();
        return;
    }
    // D.2 A change of group asks for no login and shows no update.
    if (app.StartMode == 4) {
        m_splash->HidePanel();
        // After the first splash window the start mode is 4, so the caller decides: a change of
        // group goes without a login, while a change of user needs the panel to log in again.
        if (caller != TCaller::ChangeUser && caller != TCaller::NavigationForm)
            m_splash->HideLoginPanel();
    }
    // D.3
    m_splash->show();
    m_splash->repaint();
    // D.4, D.5
    State.Closing = false;
    if (app.StartMode != 4)
        m_splash->HandleStartMode();

    // D.6
    State.LayoutMode = 0;
    State.PropertyKindsChanged = false;
    State.PropertyKinds.reset();
    // The hold goes from 0 to 2 here, which covers the resetting and filling of lists below; the
    // guard then writes -1 over it, whatever value it has reached.
    State.SearchHold = 0;
    State.FakeModelIndex = -1;
    State.MarkID = State.ModelID = State.BodyID = 0;
    State.BodyListMarkWide = false;
    State.EngineID = State.TransmissionID = State.SubGroupID = 0;
    State.SearchHold += 2;

    {
        // D.7 However the guarded section ends, the next search runs at once.
        struct EndOfGuardedSection
        {
            std::atomic<int> &hold;
            ~EndOfGuardedSection() { hold = -1; }
        } guard{State.SearchHold};

        // Done inside the guarded section because resetting a list can emit change signals, which
        // must not start a search for a half-prepared group.
        ResetNavigationLists();
        for (TIdComboBox *list : {NF->ArmBushTypeComboBox, NF->BearingTypeComboBox})
            if (list->count() > 0)
                list->setCurrentIndex(0);

        // Called before the waiting loop, while the splash window is visible and can still take a
        // choice.
        if (onSplashShown)
            onSplashShown(*m_splash);
        if (!WaitForSplashChoice()) {
            m_splash.reset();
            return;
        }

        TSettingsKey *userKey = app.UserSettingsKey.get();
        // The choice is stored only now that it is final; a cancelled splash window returns above
        // and leaves the saved vendor and group as they were.
        WriteSettingInt(userKey, Setting::Name(Setting::SelectedVendor), State.SelectedVendorID);
        WriteSettingInt(userKey, Setting::Name(Setting::SelectedGroup), State.SelectedGroupID);
        // Must be read before the reset on the next line destroys the window that holds the text.
        State.SelectedVendorName = m_splash->SelectedVendorText();
        m_splash.reset(); // D.7.8; its destruction sets start mode 4 and ends a change of group

        // D.7.9 What the detail panel lists for a part: cars or text links.
        if (State.TrueModelMode) {
            for (TQuery *q : {&MarkLookupQuery, &ModelLookupQuery, &BodyLookupQuery,
                              &EngineLookupQuery, &TransLookupQuery})
                q->open();
        } else {
            // The vendor has to be set before FakeModelQuery is opened below. For
            // FakeModelCompatQuery the vendor is fixed for the whole session, while the part is
            // left open here because it differs with each part shown.
            FakeModelQuery.setParam(QStringLiteral(":Vendor"), State.SelectedVendorID);
            FakeModelCompatQuery.setSQL(QStringLiteral(
                "SELECT TextLink FROM TextCompat WHERE Part = :Part AND Vendor = :Vendor ORDER "
                "BY TextLink ASC;"));
            FakeModelCompatQuery.setParam(QStringLiteral(":Vendor"), State.SelectedVendorID);
        }
        // D.7.10, D.7.11
        FillSortChoices();
        // Opening these queries fills the combo boxes through the handlers from
        // ConnectNavigationQueries. They return at once while State.Closing is true, which is why
        // it was set to false earlier.
        if (State.TrueModelMode)
            MarkQuery.open();
        else
            FakeModelQuery.open();
        SubGroupQuery.open();
        SpecialQuery.open();
    }
    // D.8, D.9
    ClearFiltersAndSearch();
    m_showMainWindow = true;
}

// Returns true only for a real choice; a cancel, which also ends the program, and a termination
// during the wait both give false. The caller must then drop the splash window and open nothing.
bool TMainForm::WaitForSplashChoice()
{
    // E.1 The user-interface thread stays responsive while the user chooses.
    while (m_splash && m_splash->SplashChoice() == kSplashNoChoice && !m_terminating) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A choice made during processEvents leaves the loop at once and does not wait out the
        // pause. The pause keeps the loop from using a whole processor core; an event may wait up
        // to 100 ms for it.
        if (m_splash->SplashChoice() != kSplashNoChoice || m_terminating)
            break;
        QThread::msleep(100);
    }
    if (!m_splash || m_terminating)
        return false;
    // E.2, E.3
    m_splash->DisableGroupPanel();
    if (m_splash->SplashChoice() == kSplashCancel) {
        TerminateApplication();
        return false;
    }
    return !m_terminating;
}

// Counts the request and runs no query itself, so it costs little to call from any handler.
void TMainForm::RequestSearch()
{
    ++m_searchRequests;
}

// Ends the session of the current group but keeps the window usable for another. The flag and the
// hold come first, because closing the queries resets the lists through their handlers; the
// queries close before the database they read from.
void TMainForm::FormPreClose()
{
    State.Closing = true;
    State.SearchHold = 2;
    for (TQuery *q : {&SubGroupQuery, &MarkQuery, &FakeModelQuery, &SpecialQuery})
        q->close();
    CatalogDB.close();
    m_preClosed = true;
    m_closingTrace << QStringLiteral("FormPreClose");
}

void TMainForm::ReleaseResources()
{
    // Three paths lead here: the destructor, closeEvent and TerminateApplication. After a
    // cancelled splash window more than one of them runs, and the later calls must not release
    // again.
    if (m_released)
        return;
    m_released = true;
    m_closingTrace << QStringLiteral("ReleaseResources");
    // H.2
    ReleaseServerConnector();
    // H.3: the tool panels go back to the navigation form, which destroys them with itself.
    if (NF)
        NF->takeBackToolPanels();
    // H.4
    ReleasePasswordKeeper();
    UserDB.close();
    if (auto &key = AppContext().UserSettingsKey) {
        key->close();
        key.reset();
    }
}

// ChangingGroup is set before FormPostCreate creates the splash window and is ended when that
// window is destroyed. If the user cancels, the main window stays hidden and the program exits.
void TMainForm::ShiftGroupActionExecute()
{
    FormPreClose();
    hide();
    State.ChangingGroup = true;
    FormPostCreate(TCaller::ChangeGroup);
    if (m_showMainWindow)
        show();
}

void TMainForm::ChangeUserActionExecute()
{
    // Checked again because the menu state is refreshed when the File menu opens, while Ctrl+L can
    // run the command without opening it.
    if (AppContext().OfflineMode)
        return;
    FormPreClose();
    hide();
    FormPostCreate(TCaller::ChangeUser);
    if (m_showMainWindow)
        show();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Both flags are needed: m_preClosed stays true after a change of group or user, but
    // FormPostCreate sets Closing back to false for the new session, whose queries must be closed
    // too. If both are true, the session has already been ended.
    if (!m_preClosed || !State.Closing)
        FormPreClose();
    ReleaseResources();
    event->accept();
}
