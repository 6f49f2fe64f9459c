// TMainWindow on the demo catalogue: what a change of group leaves behind, the body-based makes'
// release periods, the text-link criterion, the jumps of the detail panel and the status tips.
#include "app/MainWindow.h"
#include "app/tests/MainWindowParts.h"
#include "core/AppContext.h"
#include "core/Translation.h"
#include "details/PartDetailPanel.h"
#include "mkcatalog/DemoCatalog.h"
#include "navigation/NavigationPanels.h"
#include "splash/SplashForm.h"
#include "testsupport/PromptRecorder.h"
#include "testsupport/TempSettings.h"
#include "testsupport/Waits.h"
#include "widgets/IdComboBox.h"
#include "widgets/NumberEdit.h"
#include "widgets/ToolPanel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One demo catalogue for the whole suite: building it takes a moment.
QString DemoFolder()
{
    // Being static, the folder outlives the single tests and is removed with its contents when the
    // program ends. It is declared before the flag below because the builder needs its path.
    static QTemporaryDir dir;
    // A local static is initialised once, so the lambda builds the catalogue on the first call and
    // later calls go straight to the path. The tests share the files, so a test that wrote to them
    // would change what the following tests find.
    static const bool made = [] {
        TDemoOptions options;
        options.parts = 400;
        options.pictureParts = 0;
        options.modelPictures = false;
        generateCatalog(dir.path(), options);
        return true;
    }();
    (void)made;
    return dir.path();
}

// Fixture that takes a window through its start. SetUp stops after FormCreate; each test then
// calls Start with the vendor and group it needs, and ChangeGroup for a later switch. The splash
// screen is answered by a hook, so no test waits for a user.
class DemoWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = DemoFolder();
        // The context and the splash screen's start mode are shared by the whole process. They are
        // reset before the window is built, otherwise a test would begin with what the previous
        // one left.
        AppContext().Reset();
        TSplashForm::ResetStartModeHandled();
        form = std::make_unique<TMainWindow>();
        // The splash screen's pauses are replaced by nothing, and the quiet period before a search
        // is cut to 50 ms. WaitForSearch relies on that figure: its 200 ms cover four such
        // periods.
        form->seams().splashTiming.sleep = [](int) {};
        form->seams().searchQuietPeriod = std::chrono::milliseconds(50);
        form->FormCreate();
        // The path from QTemporaryDir has no slash at its end, so one is added here. The folder is
        // in place before Start calls NavigationFormCreate.
        AppContext().ProgramFolder = program + QLatin1Char('/');
    }
    void TearDown() override
    {
        // The window goes before the context is reset, so its destructor still runs with the
        // context it has worked with.
        form.reset();
        AppContext().Reset();
    }

    static std::function<void(TSplashForm &)> Choose(int vendor, int group)
    {
        // The numbers are captured by value because the closure runs later, when the splash screen
        // is shown and this function has long returned.
        return [vendor, group](TSplashForm &splash) {
            splash.ChooseVendor(vendor);
            splash.ChooseGroup(group);
            splash.Accept();
        };
    }
    void Start(int vendor, int group)
    {
        // The hook has to be set before NavigationFormCreate, since the choice of vendor and group
        // is made in the course of that call.
        form->seams().onSplashShown = Choose(vendor, group);
        form->NavigationFormCreate(&nf);
        WaitForSearch();
    }
    void ChangeGroup(int vendor, int group)
    {
        // The hook from Start still holds the old choice and is replaced before the action shows
        // the splash screen again. Group 0 stands for all groups of the vendor.
        form->seams().onSplashShown = Choose(vendor, group);
        form->ShiftGroupActionExecute();
        WaitForSearch();
    }
    // Waits for the search that the last steps asked for, then for the quiet periods after it.
    void WaitForSearch()
    {
        // m_searches is the number of searches already accounted for, so only a newer one ends the
        // wait. Searches that finish in the 200 ms after it are counted in too: from 1, a search
        // makes 2, a late one 3, and the next call needs a fourth. Call this only when a step has
        // asked for a search, or it runs into the 5 second limit.
        DRAVOK_TRY_TRUE(form->searchesRun() > m_searches, 5000);
        QTest::qWait(200);
        m_searches = form->searchesRun();
    }
    int Rows() const
    {
        // A closed query gives -1, so that "no result open" cannot be mistaken for a search that
        // found 0 parts.
        return form->resultQuery().active() ? form->resultQuery().recordCount() : -1;
    }

    QString program;
    int m_searches = 0;
    TTempSettings settings;
    TNavigationPanels nf;
    std::unique_ptr<TMainWindow> form;
};

} // namespace

// Sets a joint type and two sizes in a group where they count, then moves to all groups, where
// they do not. The criteria are read from the window afterwards, so a value left in a hidden field
// would show up here.
TEST_F(DemoWindow, ChangeOfGroupLeavesNoHiddenDimensionFilter)
{
    Start(1, 1); // CV joints, told by car tables
    ASSERT_TRUE(form->state().TrueModelMode);
    // The index is set first and the handler run after it, so that the handler works on the new
    // choice.
    Control(nf, "CVJointTypeComboBox")->setCurrentIndex(2); // "Outer CVJ"
    Control(nf, "CVJointTypeComboBox")->runSelectionHandler();
    QTest::keyClicks(Control<TNumberEdit>(nf, "CvjAEdit"), QStringLiteral("23"));
    QTest::keyClicks(Control<TNumberEdit>(nf, "CvjBEdit"), QStringLiteral("55,7"));
    WaitForSearch();

    ChangeGroup(1, 0); // all groups of the vendor
    ASSERT_FALSE(form->state().TrueModelMode);
    const lookup::SearchCriteria c = form->CurrentSearchCriteria();
    // In the criteria -1 means no type and 0.0 no size. The row count below confirms from the
    // other side that the list is not narrowed by the old values.
    EXPECT_EQ(c.CvJoint.Type, -1) << "the CV joint type of the old group is not in force";
    EXPECT_EQ(c.CvJoint.Value[0], 0.0);
    EXPECT_EQ(c.CvJoint.Value[1], 0.0);
    EXPECT_GT(Rows(), 0) << "the vendor's parts are listed";
}

// Chooses a make whose bodies are listed for the make as a whole, then looks for a model with
// release periods. Such a model must open the period list at once, without a body being chosen
// first, and must leave the body list as it was.
TEST_F(DemoWindow, BodyBasedMakeOffersReleasePeriodsAtTheFirstModelChoice)
{
    Start(1, 1);
    TIdComboBox *marks = Control(nf, "MarkComboBox");
    marks->selectIdOrFirst(1); // VAZ (LADA), bodies go by make
    marks->runSelectionHandler();
    ASSERT_TRUE(Control<QCheckBox>(nf, "BodyAllCheckBox")->isChecked());
    ASSERT_TRUE(form->state().BodyListMarkWide) << "the body list holds the whole make's bodies";
    // Counted before a model is chosen, to be compared once one has been.
    const int bodies = Control(nf, "BodyComboBox")->count();
    // The first model that has release periods.
    int model = 1;
    // Entry 0 is passed over, and a period list counts as filled only when it has more than one
    // entry. If no model qualifies, the index ends equal to the count and the assertion after the
    // loop stops the test.
    for (; model < Control(nf, "ModelComboBox")->count(); ++model) {
        Control(nf, "ModelComboBox")->setCurrentIndex(model);
        Control(nf, "ModelComboBox")->runSelectionHandler();
        if (Control(nf, "DateComboBox")->count() > 1)
            break;
    }
    ASSERT_LT(model, Control(nf, "ModelComboBox")->count()) << "a model with release periods";
    EXPECT_TRUE(Control(nf, "DateComboBox")->isEnabled()) << "a period can be chosen at once";
    EXPECT_EQ(Control(nf, "BodyComboBox")->count(), bodies) << "the make's bodies stay listed";
    Control(nf, "DateComboBox")->setCurrentIndex(1);
    EXPECT_TRUE(Control(nf, "TransComboBox")->isEnabled()) << "and then a transmission";
}

// The expected make, model and body come straight from the catalogue, not from the window, and are
// compared with the window's state after the jump.
TEST_F(DemoWindow, GridJumpForABodyBasedMakeSetsTheBody)
{
    Start(1, 1);
    // A part fitting a body of a body-based make, with its model.
    TQuery find(&form->catalog());
    // Vendor 1 and group 1 match the choice made in Start. Model and body must both be present,
    // because the row has to carry the two values checked at the end. Which of the matching rows
    // comes first does not matter.
    find.setSQL(QStringLiteral(
        "SELECT pc.Part, pc.Mark, pc.Model, pc.[Body] FROM PartCompat pc INNER JOIN Mark k ON "
        "(k.Mark_ID = pc.Mark) INNER JOIN Part p ON (p.Part_ID = pc.Part) WHERE k.BodyBased > 0 "
        "AND pc.Model IS NOT NULL AND pc.[Body] IS NOT NULL AND p.Vendor = 1 AND pc.[Group] = 1 "
        "LIMIT 1;"));
    find.open();
    ASSERT_FALSE(find.isEmpty());
    const int part = int(find.fieldInt(QStringLiteral("Part")));
    const int mark = int(find.fieldInt(QStringLiteral("Mark")));
    const int model = int(find.fieldInt(QStringLiteral("Model")));
    const int body = int(find.fieldInt(QStringLiteral("Body")));
    find.close();
    DetailPanelOf(*form)->ShowPart(part, -1, -1);
    // The panel loads its part in the background. Its compatibility query may be read only once
    // Loaded() is true.
    DRAVOK_TRY_TRUE(DetailPanelOf(*form)->Loaded(), 5000);
    TQuery *compat = DetailPanelOf(*form)->CompatQuery();
    ASSERT_TRUE(compat && compat->active());
    int row = 0;
    // moveTo changes the current record and fieldText reads from it. One part can fit several
    // cars, so make, model and body must agree together; when none does, the row ends at
    // recordCount and the assertion below reports it.
    for (; row < compat->recordCount(); ++row) {
        compat->moveTo(row);
        if (compat->fieldText(QStringLiteral("Mark")).toInt() == mark
            && compat->fieldText(QStringLiteral("Model")).toInt() == model
            && compat->fieldText(QStringLiteral("Body")).toInt() == body)
            break;
    }
    ASSERT_LT(row, compat->recordCount());
    auto *grid = DetailPanelOf(*form)->findChild<QTableView *>(QStringLiteral("CompatDBGrid"));
    ASSERT_NE(grid, nullptr);
    // The row number found in the query is used as the row in the grid, which relies on the grid
    // listing the records in the query's order. keyClick delivers the key before it returns, so
    // the state can be checked directly after it.
    grid->setCurrentIndex(grid->model()->index(row, 0));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(form->state().MarkID, mark);
    EXPECT_EQ(form->state().ModelID, model);
    EXPECT_EQ(form->state().BodyID, body) << "the body is set for a body-based make";
}

TEST_F(DemoWindow, DimensionPanelsOnlyWhereTheSearchReadsThem)
{
    Start(1, 1); // car tables: only the CV joint sizes are searched
    // The four kinds are switched on by hand. A panel that then stays hidden is hidden because a
    // car-table search does not read its sizes, not because the group lacks the kind.
    form->state().PropertyKinds = lookup::TKindSet().set(1).set(2).set(3).set(4);
    form->ApplyLayout(1, true);
    // isHidden() is asked instead of isVisible(): this test never shows the window, and a child of
    // an unshown window is never visible, even when nobody has hidden it.
    EXPECT_FALSE(Control<TToolPanel>(nf, "OptJointNavToolPanel")->isHidden());
    for (QWidget *panel :
         {static_cast<QWidget *>(Control<TToolPanel>(nf, "OptArmBushNavToolPanel")),
          static_cast<QWidget *>(Control<TToolPanel>(nf, "OptBearingNavToolPanel")),
          static_cast<QWidget *>(Control<TToolPanel>(nf, "OptCylinderPistonNavToolPanel")),
          static_cast<QWidget *>(Control<TToolPanel>(nf, "OptBrakePadNavToolPanel"))})
        EXPECT_TRUE(panel->isHidden()) << panel->objectName().toStdString();

    ChangeGroup(1, 3); // arm bushes, told by text links
    ASSERT_FALSE(form->state().TrueModelMode);
    // With text links the arm bush kind alone is set, and the panel that was hidden under car
    // tables must now be open. Setting the kind has no effect on the panels until ApplyLayout
    // runs.
    form->state().PropertyKinds = lookup::TKindSet().set(2);
    form->ApplyLayout(1, true);
    EXPECT_FALSE(Control<TToolPanel>(nf, "OptArmBushNavToolPanel")->isHidden());
}

// Chooses a link, notes how many parts it lists, then types letters behind it without pressing
// Enter. Both the criterion and the next search must keep to the chosen link.
TEST_F(DemoWindow, TextLinkCriterionIsTheChosenLinkNotTheTypedText)
{
    Start(1, 7); // filters, told by text links
    ASSERT_FALSE(form->state().TrueModelMode);
    TIdComboBox *links = Control(nf, "FakeModelComboBox");
    ASSERT_GT(links->count(), 0);
    // The list holds the vendor's links of every group: take one that lists filters.
    TQuery find(&form->catalog());
    // The group is named in the query so that the chosen link is sure to list some filters. The
    // order makes the pick the same on each run.
    find.setSQL(QStringLiteral("SELECT TextLink FROM TextCompat WHERE Vendor = 1 AND [Group] = 7 "
                               "ORDER BY TextLink LIMIT 1;"));
    find.open();
    ASSERT_FALSE(find.isEmpty());
    const int index = links->findText(find.fieldText(QStringLiteral("TextLink")));
    find.close();
    ASSERT_GE(index, 0);
    links->setCurrentIndex(index);
    links->runSelectionHandler();
    // Copied now, because the text in the edit line is changed further down.
    const QString chosen = links->itemText(index);
    WaitForSearch();
    const int rows = Rows();
    ASSERT_GT(rows, 0);
    links->lineEdit()->setFocus();
    // The cursor goes to the end without selecting, so the letters are added to the link's text.
    // With the text selected they would replace it.
    links->lineEdit()->end(false);
    QTest::keyClicks(links->lineEdit(), QStringLiteral("zq"));
    EXPECT_EQ(form->CurrentSearchCriteria().TextLink,
              std::optional<std::string>(chosen.toStdString()));
    // A new sort order asks for a search but cannot change how many parts match. An equal row
    // count therefore shows that the link filter stayed the same.
    Control(nf, "SortComboBox")->setCurrentIndex(1); // any other change searches again
    WaitForSearch();
    EXPECT_EQ(Rows(), rows) << "the letters typed without Enter do not filter";
}

TEST_F(DemoWindow, OemJumpFindsANumberWrittenWithBlanks)
{
    Start(1, 1);
    TQuery find(&form->catalog());
    // Two blanks or more and no comma: the field holds one number written in groups. "5QF 498 455
    // W" has three blanks and qualifies. The EXISTS part keeps to parts listed in the group chosen
    // in Start.
    find.setSQL(QStringLiteral(
        "SELECT o.[Part], o.OEMList FROM OEMRelated o INNER JOIN Part p ON (p.Part_ID = o.[Part]) "
        "WHERE p.Vendor = 1 AND o.OEMList LIKE '% % %' AND o.OEMList NOT LIKE '%,%' AND "
        "EXISTS (SELECT 1 FROM PartCompat pc WHERE pc.Part = p.Part_ID AND pc.[Group] = 1) "
        "LIMIT 1;"));
    find.open();
    ASSERT_FALSE(find.isEmpty()) << "the demo has numbers such as 5QF 498 455 W";
    const int part = int(find.fieldInt(QStringLiteral("Part")));
    const QString number = find.fieldText(QStringLiteral("OEMList")).trimmed();
    find.close();
    DetailPanelOf(*form)->ShowPart(part, -1, -1);
    DRAVOK_TRY_TRUE(DetailPanelOf(*form)->Loaded(), 5000);
    auto *list = DetailPanelOf(*form)->findChild<QListWidget *>(QStringLiteral("OEMListBox"));
    ASSERT_NE(list, nullptr);
    // A field without a comma must give exactly one entry, so row 0 is the whole number.
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    DetailPanelOf(*form)->OemListJump();
    WaitForSearch();
    bool found = false;
    // Several parts may carry the same number, so the part is looked for among the results and
    // need not be the only one. With a closed result Rows() is -1, the loop does not run and the
    // test fails on found.
    for (int row = 0; row < Rows() && !found; ++row) {
        const TQuery &results = form->resultQuery();
        found = results.integer(row, results.fieldIndex(QStringLiteral("Part_ID"))) == part;
    }
    EXPECT_TRUE(found) << number.toStdString() << " finds its part";
}

TEST_F(DemoWindow, RelatedPartJumpLandsOnTheBootOrSaysSo)
{
    Start(1, 1);
    TQuery find(&form->catalog());
    find.setSQL(QStringLiteral(
        "SELECT r.[Part], r.RelPart, b.Code FROM PartRelation r INNER JOIN Part j ON (j.Part_ID "
        "= r.[Part]) INNER JOIN Part b ON (b.Part_ID = r.RelPart) WHERE j.Vendor = 1 LIMIT 1;"));
    find.open();
    ASSERT_FALSE(find.isEmpty());
    const QString code = find.fieldText(QStringLiteral("Code"));
    find.close();
    // Installed before the first jump, so that a message from either jump is recorded and counted.
    TPromptRecorder prompts;
    // The jump as the picture's click runs it: reset, then the boot's code.
    form->ResetNavigation();
    form->JumpToRelatedCode(code);
    WaitForSearch();
    ASSERT_GT(Rows(), 0) << "the boot is listed in the joint's group";
    // fieldText without a row number reads the current record. The boot must therefore be the row
    // the list stands on, not merely one of those listed.
    EXPECT_EQ(form->resultQuery().fieldText(QStringLiteral("Code")), code);
    EXPECT_EQ(prompts.count(), 0);

    // A related part the chosen group does not list: the jump says so.
    ChangeGroup(1, 7); // filters: no boot there
    TQuery boot(&form->catalog());
    boot.setSQL(QStringLiteral("SELECT Code FROM Part WHERE Part_ID = (SELECT RelPart FROM "
                               "PartRelation LIMIT 1);"));
    boot.open();
    const QString elsewhere = boot.fieldText(QStringLiteral("Code"));
    boot.close();
    // Emptied so that the count below belongs to the second jump alone.
    prompts.clear();
    form->JumpToRelatedCode(elsewhere);
    WaitForSearch();
    EXPECT_EQ(Rows(), 0);
    // The message may come a little after the search has finished, so the count is polled for up
    // to 2 seconds.
    DRAVOK_TRY_EQ(prompts.count(), 1, 2000);
    EXPECT_TRUE(prompts.lastText().contains(elsewhere));
}

TEST_F(DemoWindow, StatusTipOfATypeListGoesWhenATypeIsChosen)
{
    Start(1, 1);
    // The text begins with a bar, which mid(1) drops; the rest is what the list and the status bar
    // show.
    const QString tip = _("|First select cv joint type").mid(1);
    // The pointer over the list shows its tip, as Qt does on hovering.
    QStatusTipEvent hover(Control(nf, "CVJointTypeComboBox")->statusTip());
    QCoreApplication::sendEvent(Control(nf, "CVJointTypeComboBox"), &hover);
    ASSERT_EQ(StatusBarOf(*form)->currentMessage(), tip);
    Control(nf, "CVJointTypeComboBox")->setCurrentIndex(1);
    Control(nf, "CVJointTypeComboBox")->runSelectionHandler();
    EXPECT_EQ(StatusBarOf(*form)->currentMessage(), QString()) << "the tip no longer applies";
    EXPECT_EQ(Control(nf, "CVJointTypeComboBox")->statusTip(), QString());
    Control(nf, "CVJointTypeComboBox")->setCurrentIndex(0); // "Select..." again
    Control(nf, "CVJointTypeComboBox")->runSelectionHandler();
    // Choosing entry 0 takes the type away again, so the hint applies once more and must be back
    // on the list.
    EXPECT_EQ(Control(nf, "CVJointTypeComboBox")->statusTip(), tip);

    // A change of group leaves no tip of the panels before it.
    StatusBarOf(*form)->showMessage(tip);
    ChangeGroup(1, 3);
    EXPECT_EQ(StatusBarOf(*form)->currentMessage(), QString());
}

// Follows the colours through one search: default after a load, grey while a search is pending,
// default again once the new part has loaded. The window is shown because the page colour is read
// from a grabbed picture of it.
TEST_F(DemoWindow, BusyLookGreysBothWorkspacePanelsAndTheDetailTitle)
{
    Start(1, 1);
    form->resize(1000, 700);
    form->show();
    DRAVOK_TRY_TRUE(DetailPanelOf(*form)->Loaded(), 5000);
    auto *list = static_cast<TToolPanel *>(
        form->findChild<TToolPanel *>(QStringLiteral("DetailPaneToolPanel")));
    auto *info
        = static_cast<TToolPanel *>(form->findChild<TToolPanel *>(QStringLiteral("ViewSpace")));
    const QColor grey(221, 221, 221);
    EXPECT_EQ(info->gradientTop(), TToolPanel::kDefaultTop) << "a loaded part: no grey";
    auto title = DetailPanelOf(*form)->findChild<QLineEdit *>(QStringLiteral("DetailLabel"));
    auto code = DetailPanelOf(*form)->findChild<QLineEdit *>(QStringLiteral("CodeText"));

    Control(nf, "SortComboBox")->setCurrentIndex(1); // asks for a search: grey until it has run
    // Requests in the quiet period keep the search pending, so the grey cannot pass unseen.
    for (int i = 0; i < 300 && list->gradientTop() != grey; ++i) {
        form->RequestSearch();
        QTest::qWait(10);
    }
    // One more request, so that the quiet period begins anew and covers the checks that follow.
    form->RequestSearch();
    EXPECT_EQ(list->gradientTop(), grey);
    EXPECT_EQ(list->gradientBottom(), grey);
    EXPECT_EQ(info->gradientTop(), grey);
    EXPECT_EQ(info->gradientBottom(), grey);
    EXPECT_EQ(
        form->findChild<QWidget *>(QStringLiteral("WSPanel"))->palette().color(QPalette::Window),
        grey);
    EXPECT_EQ(title->palette().color(QPalette::Base), grey);
    EXPECT_EQ(code->palette().color(QPalette::Base), grey);
    // What the user sees of the page: the empty room right of the pictures.
    auto pageColour = [this] {
        QWidget *pictures
            = DetailPanelOf(*form)->findChild<QWidget *>(QStringLiteral("ImagePanel"));
        const QPoint beside(DetailPanelOf(*form)->PicturesRight() + 20,
                            pictures->geometry().center().y());
        const QPoint at = DetailPanelOf(*form)->mapTo(
            form->findChild<QWidget *>(QStringLiteral("WSPanel")), beside);
        return form->findChild<QWidget *>(QStringLiteral("WSPanel"))
            ->grab()
            .toImage()
            .pixelColor(at);
    };
    EXPECT_EQ(pageColour(), grey) << "the page behind the detail panel greys";

    WaitForSearch();
    // The search alone is not enough here: the page gets its colours back with the part's load, so
    // that is waited for as well.
    DRAVOK_TRY_TRUE(DetailPanelOf(*form)->Loaded(), 5000);
    EXPECT_EQ(list->gradientTop(), TToolPanel::kDefaultTop);
    EXPECT_EQ(info->gradientTop(), TToolPanel::kDefaultTop) << "the load restores the page";
    EXPECT_EQ(
        form->findChild<QWidget *>(QStringLiteral("WSPanel"))->palette().color(QPalette::Window),
        QColor(Qt::white));
    EXPECT_EQ(pageColour(), QColor(Qt::white));
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(Qt::white));

    // The loading state shows "Loading..." in the title row.
    DetailPanelOf(*form)->ShowPart(DetailPanelOf(*form)->RequestedPartID(), -1, -1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(DetailPanelOf(*form)->Loaded());
    EXPECT_LT(title->geometry().top(), 20);
}

TEST_F(DemoWindow, DetailPanelFollowsTheWorkspaceAndNothingOverlaps)
{
    Start(1, 1); // CV joints: their categories carry the size-search hint
    form->resize(1400, 900);
    form->show();
    DRAVOK_TRY_TRUE(DetailPanelOf(*form)->Loaded(), 5000);
    ASSERT_TRUE(DetailPanelOf(*form)->SearchHintVisible());
    QTest::qWait(50);
    auto viewportWidth = [this] {
        return form->findChild<QScrollArea *>(QStringLiteral("WSScrollBox"))->viewport()->width();
    };
    // The panel takes the largest of three widths: the viewport, 570 and the right edge of the
    // pictures. A viewport of 400 with pictures ending at 500 gives 570; one of 900 gives 900.
    // Viewport and pictures are read anew on each call, as both may change with the window.
    auto fits = [&] {
        return form->findChild<QWidget *>(QStringLiteral("BoundingPanel"))->width()
            == std::max({viewportWidth(), 570, DetailPanelOf(*form)->PicturesRight()});
    };
    EXPECT_TRUE(fits());
    // One size narrower than the start, one wider and one quite small, each reached from the one
    // before, so that shrinking and growing are both covered.
    for (const QSize size : {QSize(1100, 800), QSize(1600, 1000), QSize(650, 450)}) {
        form->resize(size);
        QTest::qWait(50);
        EXPECT_TRUE(fits()) << size.width() << "x" << size.height() << ": "
                            << form->findChild<QWidget *>(QStringLiteral("BoundingPanel"))->width()
                            << " for " << viewportWidth();
        // The rows never lie over each other.
        QWidget *pictures
            = DetailPanelOf(*form)->findChild<QWidget *>(QStringLiteral("ImagePanel"));
        QWidget *hint
            = DetailPanelOf(*form)->findChild<QWidget *>(QStringLiteral("SearchInfoPanel"));
        QWidget *compat = DetailPanelOf(*form)->findChild<QWidget *>(QStringLiteral("CompatPanel"));
        QWidget *label
            = DetailPanelOf(*form)->findChild<QWidget *>(QStringLiteral("SearchInfoLabel"));
        // bottom() of a QRect is top + height - 1. A row at 0 with height 100 ends at 99, and the
        // next may start at 100.
        EXPECT_LE(pictures->geometry().bottom(), hint->geometry().top()) << size.width();
        EXPECT_LE(hint->geometry().bottom(), compat->geometry().top()) << size.width();
        // A wrapped label needs more height the narrower it is, so its height is compared with
        // what it asks for at its present width.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "the wrapped hint is not cut";
    }
    // A wide enough workspace shows no sideways scroll bar.
    form->resize(1600, 1000);
    QTest::qWait(50);
    // At this size the viewport should be the largest of the three widths, which leaves the panel
    // no wider than the view.
    EXPECT_FALSE(form->findChild<QScrollArea *>(QStringLiteral("WSScrollBox"))
                     ->horizontalScrollBar()
                     ->isVisible());
}
