#include "MainUnit.h"

#include "AppContext.h"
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
#include <QVBoxLayout>

int AddQueryField(const QString &name, TQuery &query, bool calculated, int size, TFieldKind kind)
{
    if (kind == TFieldKind::Unknown)
        throw EDatabaseError(FormatText(QStringLiteral("Field '%s' is of an unknown type"), {name}));
    return query.addField(name, calculated, size, kind);
}

namespace {

void SetHint(QAction *action, const QString &hint)
{
    const THintParts parts = SplitHint(hint);
    action->setToolTip(parts.shortPart.isEmpty() ? action->text().remove(QLatin1Char('&'))
                                                 : parts.shortPart);
    action->setStatusTip(parts.longPart);
}

} // namespace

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

TMainForm::~TMainForm()
{
    ReleaseResources();
}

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
    if (settings.NoUpdatesThisRun)
        app.StartMode = 4;

    // B.9, B.10
    app.ProgramFolder = app.InstallFolder;
    if (app.LanguageIndex != 1)
        app.OfflineMode = true;

    // B.12: a process that only finishes an update needs nothing more.
    if (app.StartMode == 1)
        return;

    // B.13
    if (const QString executableFolder = ExecutableFolder(); app.InstallFolder != executableFolder) {
        app.InstallFolder = executableFolder;
        app.ProgramFolder = executableFolder;
        app.OfflineMode = true;
    }

    // B.16
    InstallStatementTexts();
    UpdateActions();
}

void TMainForm::NavigationFormCreate(TNF *nf)
{
    NF = nf;
    auto *layout = qobject_cast<QVBoxLayout *>(NavScrollBox->widget()->layout());
    int at = 0;
    for (TToolPanel *panel : NF->toolPanels()) {
        panel->hide();
        layout->insertWidget(at++, panel);
    }
    ConnectNavigationQueries();
    FormPostCreate(TCaller::NavigationForm);
}

void TMainForm::ConnectNavigationQueries()
{
    // The lists the start-up sequence fills by opening their queries.
    auto categoryList = [this] {
        return State.TrueModelMode ? NF->SubGroupComboBox : NF->FakeSubGroupComboBox;
    };
    connect(&SubGroupQuery, &TQuery::afterOpen, this, [this, categoryList] {
        if (State.Closing)
            return;
        TIdComboBox *list = categoryList();
        FillComboFromQuery(SubGroupQuery, list, QStringLiteral("SubGroup_ID"), TFirstItem::All,
                           QStringLiteral("Name"));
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
        TSearchHoldRaise hold(State.SearchHold);
        for (QLineEdit *edit : {NF->CodeEdit, NF->NameEdit, NF->OEMEdit})
            edit->clear();
    }
    RequestSearch();
}

void TMainForm::InstallStatementTexts()
{
    const QString prefix = AppContext().LanguageColumnPrefix();
    SubGroupQuery.setSQL(QStringLiteral("SELECT SubGroup_ID, ") + prefix
                         + QStringLiteral("Name AS Name, Special FROM SubGroup ORDER BY Name ASC;"));
    MarkQuery.setSQL(QStringLiteral(
        "SELECT Mark_ID, Name, BodyBased FROM Mark WHERE Producer = 0 ORDER BY Name ASC;"));
    ModelQuery.setSQL(
        QStringLiteral("SELECT Model_ID, Name FROM Model WHERE Mark=:Mark ORDER BY Name ASC;"));
    TransQuery.setSQL(QStringLiteral(
        "SELECT Transmission_ID, Name FROM Transmission WHERE Mark=:Mark ORDER BY Name ASC;"));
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

    for (const char *name : {"MarkName", "ModelName", "BodyName", "EngineName", "TransName"})
        AddQueryField(QString::fromLatin1(name), TrueModelCompatQuery, true, 50, TFieldKind::String);
    for (const char *name : {"Mark", "Model", "Body", "Engine", "Transmission"})
        AddQueryField(QString::fromLatin1(name), TrueModelCompatQuery, false, 50, TFieldKind::String);
    TrueModelCompatQuery.setSQL(QStringLiteral(
        "SELECT \"\" AS MarkName, \"\" AS ModelName, \"\" AS BodyName, \"\" AS EngineName, \"\" "
        "AS TransName, Mark, Model, [Body], [Engine], Transmission FROM PartCompat WHERE Part = "
        ":Part AND NOT((Mark IS NULL) AND (Model IS NULL) AND ([Body] IS NULL) AND ([Engine] IS "
        "NULL) AND (Transmission IS NULL));"));
}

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
    MainSplitter->setChildrenCollapsible(false);

    NavPanel = new QWidget(MainSplitter);
    NavPanel->setObjectName(QStringLiteral("NavPanel"));
    NavPanel->setMinimumWidth(250);
    auto *navLayout = new QVBoxLayout(NavPanel);
    navLayout->setContentsMargins(0, 0, 0, 0);
    NavScrollBox = new QScrollArea(NavPanel);
    NavScrollBox->setObjectName(QStringLiteral("NavScrollBox"));
    NavScrollBox->setFrameShape(QFrame::NoFrame);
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
    WSScrollBox = new QScrollArea(WSPanel);
    WSScrollBox->setObjectName(QStringLiteral("WSScrollBox"));
    WSScrollBox->setFrameShape(QFrame::NoFrame);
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

    DetailSplitter->setStretchFactor(0, 0);
    DetailSplitter->setStretchFactor(1, 1);
    DetailSplitter->setSizes({300, 400});
    MainSplitter->setStretchFactor(0, 0);
    MainSplitter->setStretchFactor(1, 1);
    setCentralWidget(MainSplitter);

    // B.15: the bounding panel as wide as the workspace panel and at least 500 high.
    BoundingPanel->resize(WSPanel->width(), std::max(WSPanel->height(), 500));
}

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

bool TMainForm::OpenCatalogOffline()
{
    return OpenCatalog(CatalogDB, AppContext().ProgramFolder, [this] {
        ReleaseResources();
        QCoreApplication::exit(1);
    });
}

void TMainForm::FormPostCreate(TCaller caller)
{
    Q_UNUSED(caller);
    State.Closing = false;
    State.LayoutMode = 0;
    State.PropertyKindsChanged = false;
    State.PropertyKinds.reset();
    State.SearchHold = 0;
    State.FakeModelIndex = -1;
    State.MarkID = State.ModelID = State.BodyID = 0;
    State.BodyListMarkWide = false;
    State.EngineID = State.TransmissionID = State.SubGroupID = 0;
    State.SearchHold += 2;
    struct EndOfGuardedSection
    {
        std::atomic<int> &hold;
        ~EndOfGuardedSection() { hold = -1; }
    } guard{State.SearchHold};

    m_splashChoiceMade = OpenCatalogOffline();
}

bool TMainForm::WaitForSplashChoice()
{
    return m_splashChoiceMade;
}

void TMainForm::RequestSearch()
{
    ++m_searchRequests;
}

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
    if (m_released)
        return;
    m_released = true;
    m_closingTrace << QStringLiteral("ReleaseResources");
    // H.3: the tool panels go back to the navigation form, which destroys them with itself.
    if (NF)
        NF->takeBackToolPanels();
    UserDB.close();
    if (auto &key = AppContext().UserSettingsKey) {
        key->close();
        key.reset();
    }
}

void TMainForm::ShiftGroupActionExecute()
{
    FormPreClose();
    hide();
    State.ChangingGroup = true;
    FormPostCreate(TCaller::ChangeGroup);
    if (WaitForSplashChoice())
        show();
}

void TMainForm::ChangeUserActionExecute()
{
    if (AppContext().OfflineMode)
        return;
    FormPreClose();
    hide();
    FormPostCreate(TCaller::ChangeUser);
    if (WaitForSplashChoice())
        show();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!m_preClosed || !State.Closing)
        FormPreClose();
    ReleaseResources();
    event->accept();
}
