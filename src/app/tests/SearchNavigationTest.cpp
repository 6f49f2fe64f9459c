// TMainWindow on the demo catalogue: Enter in a typed car list, the text-link category's own
// step, the filters named under "No parts found", the View entries of closed dimension panels
// and the order of the piston and brake pad panels.
#include "app/FiltersInForce.h"
#include "app/MainWindow.h"
#include "app/tests/MainWindowParts.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "mkcatalog/DemoCatalog.h"
#include "navigation/NavigationPanels.h"
#include "splash/SplashForm.h"
#include "testsupport/TempSettings.h"
#include "testsupport/Waits.h"
#include "widgets/IdComboBox.h"
#include "widgets/ToolPanel.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using lookup::TPropertyKind;

namespace {

// The first call builds the demo catalogue and each later call returns the same folder, so the
// tests of this process share one catalogue of 400 parts. A test must leave its files as they are,
// or the tests that run after it start from other data.
QString DemoFolder()
{
    static QTemporaryDir dir;
    // A static local is initialised once, when control first reaches it, which makes this lambda a
    // run-once step. It has to stand below `dir`: statics of a function are set up in the order
    // they are reached, and generateCatalog() needs the folder to exist.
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

// Demo vendors and groups.
constexpr int kDravok = 1, kKronvel = 2;
// These ids have to agree with the ones generateCatalog() hands out. They go to ChooseVendor() and
// ChooseGroup() as they are, and the SQL of the nothing-found test repeats vendor 1 and group 1 as
// literals.
constexpr int kCvJoints = 1, kArmBushes = 3, kBearings = 4, kPistons = 5, kBrakePads = 6;

// Takes a window up to the point just before the splash choice; each test then calls Start() to go
// through it. Searches run some time after the action that asks for them, so a test acts, calls
// WaitForSearch() and only then reads rows, buttons or state that depend on the result.
class SearchNavigation : public ::testing::Test
{
protected:
    // The order counts. The shared context is emptied before the window is built, the seams are
    // set before FormCreate(), and the program folder comes after FormCreate() but before Start(),
    // whose NavigationFormCreate() looks for the catalogue there.
    void SetUp() override
    {
        AppContext().Reset();
        // This flag belongs to the class and not to one splash window, so it would carry over from
        // the test before.
        TSplashForm::ResetStartModeHandled();
        form = std::make_unique<TMainWindow>();
        // The pauses of the splash window become empty calls, so no test spends time on them.
        form->seams().splashTiming.sleep = [](int) {};
        form->seams().searchQuietPeriod = std::chrono::milliseconds(50);
        form->FormCreate();
        AppContext().ProgramFolder = DemoFolder() + QLatin1Char('/');
    }
    // The window goes while the panels in `nf` and the settings still exist, and before the
    // context it was set up with is emptied.
    void TearDown() override
    {
        form.reset();
        AppContext().Reset();
    }

    // NavigationFormCreate() opens the splash window and calls the hook while it is up, so the
    // hook has to be in place first. The wait at the end takes in the first search, which leaves
    // later waits with only the searches of the test's own actions.
    void Start(int vendor, int group)
    {
        // The ids are captured by value because the hook stays stored in the window after this
        // method has returned.
        form->seams().onSplashShown = [vendor, group](TSplashForm &splash) {
            splash.ChooseVendor(vendor);
            splash.ChooseGroup(group);
            splash.Accept();
        };
        form->NavigationFormCreate(&nf);
        WaitForSearch();
    }
    // Waits for a search that no earlier call has counted, then stores the new count. With
    // m_searches at 1, a choice that runs two searches leaves 3 here, so the next call cannot take
    // the second one for its own. Call it only after something that asks for a search; otherwise
    // it waits out the whole 5000 ms.
    void WaitForSearch()
    {
        // Greater, not equal to one more: several choices made before one wait may end in one
        // search or in more.
        DRAVOK_TRY_TRUE(form->searchesRun() > m_searches, 5000);
        // Three quiet periods of 50 ms, so that a search still held back by its quiet period is
        // counted now and not in the next wait.
        QTest::qWait(150);
        m_searches = form->searchesRun();
    }
    // Gives -1 when no result is open, which keeps a search that found nothing (0) apart from one
    // that left no result at all. A check for 0 rows therefore also proves that the query is open.
    int Rows() const
    {
        return form->resultQuery().active() ? form->resultQuery().recordCount() : -1;
    }
    // Sets the row and then runs the handler by hand, as a user's pick would. It does not wait, so
    // a test can make several choices and wait once for their result.
    void Choose(const char *list, int index)
    {
        Control(nf, list)->setCurrentIndex(index);
        Control(nf, list)->runSelectionHandler();
    }
    // The buttons below "No parts found", by their texts.
    QStringList FilterButtons() const
    {
        QStringList texts;
        // isHidden() is asked because these tests never show the main window: isVisible() would be
        // false for each of its children, even for a panel the program has switched on.
        auto *panel = form->findChild<QWidget *>(QStringLiteral("FiltersInForcePanel"));
        if (!panel || panel->isHidden())
            return texts;
        for (QPushButton *button :
             panel->findChildren<QPushButton *>(QStringLiteral("ClearFilterButton")))
            texts.append(button->text().mid(3)); // after the cross and its blanks
        return texts;
    }
    // The text is the filter without the cross and blanks in front of it, for example "Code:
    // NO-SUCH-CODE", hence the comparison with the end of the button's text. The search is waited
    // for here, so a caller can check the result at once.
    void ClickFilterButton(const QString &text)
    {
        auto *panel = form->findChild<QWidget *>(QStringLiteral("FiltersInForcePanel"));
        for (QPushButton *button :
             panel->findChildren<QPushButton *>(QStringLiteral("ClearFilterButton"))) {
            if (button->text().endsWith(text)) {
                button->click();
                WaitForSearch();
                // The loop must end here: the search changes which buttons there are, and the list
                // being walked holds plain pointers to the old ones.
                return;
            }
        }
        // A missing button fails the test without ending it, and no wait is made, since nothing
        // was clicked that could start a search.
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    // The name has to be that of an existing action. Ask again after each change of panel or group
    // instead of keeping an earlier answer, because visibility, enabling and check mark are
    // refreshed only by the signal sent here.
    QAction *ViewEntry(const char *name)
    {
        QAction *action = form->findChild<QAction *>(QString::fromLatin1(name));
        // The entries are brought up to date when the View menu opens.
        for (QObject *menu : action->associatedObjects()) {
            // An action can be tied to other objects than menus, which the cast leaves out.
            // Sending the signal by hand runs the update without opening a menu, which would wait
            // for a user.
            if (auto *view = qobject_cast<QMenu *>(menu))
                emit view->aboutToShow();
        }
        return action;
    }
    // The panel's place in its parent's layout, smaller meaning nearer the front. Two results can
    // be compared only for panels with the same parent.
    static int StackIndex(QWidget *panel)
    {
        return panel->parentWidget()->layout()->indexOf(panel);
    }

    // The number of searches seen at the end of the last WaitForSearch().
    int m_searches = 0;
    TTempSettings settings;
    // Declared before `form`, and so destroyed after it: the window works with these panels as
    // long as it lives.
    TNavigationPanels nf;
    std::unique_ptr<TMainWindow> form;
};

} // namespace

// Nothing here runs the selection handler by hand, unlike Choose(): the Enter key alone has to
// complete the typed letters, take the make and start the search.
TEST_F(SearchNavigation, EnterTakesTheMakeTheListCompletesTo)
{
    Start(kDravok, kCvJoints);
    TIdComboBox *marks = Control(nf, "MarkComboBox");
    // Three letters of a make that no other make's name holds.
    QString typed;
    // Serves as result and as stop mark: the loop ends as soon as a row has been stored, and -1
    // afterwards means that no make was fit for the test.
    int make = -1;
    // Row 0 is the list's own entry for no make, so the candidates start at 1.
    for (int i = 1; i < marks->count() && make < 0; ++i) {
        const QString candidate = marks->itemText(i).left(3).toLower();
        int holders = 0;
        // The letters are counted anywhere in a text and in row 0 too. A row TOYOTA gives "toy",
        // which is taken if that row is the only holder; with a second holder the completion could
        // land on either, so the next row is tried.
        for (int j = 0; j < marks->count(); ++j)
            holders += marks->itemText(j).contains(candidate, Qt::CaseInsensitive) ? 1 : 0;
        if (holders == 1)
            typed = candidate, make = i;
    }
    ASSERT_GE(make, 0);
    marks->lineEdit()->setFocus();
    // The typed letters must replace the text already in the field, not be added to it.
    marks->lineEdit()->selectAll();
    QTest::keyClicks(marks->lineEdit(), typed);
    QTest::keyClick(marks->lineEdit(), Qt::Key_Return);
    WaitForSearch();
    // State, shown text and the enabled model list are checked one by one, because the field could
    // show the full name without the choice having been carried out.
    EXPECT_EQ(form->state().MarkID, marks->itemId(make)) << typed.toStdString();
    EXPECT_EQ(marks->currentText(), marks->itemText(make));
    EXPECT_TRUE(Control(nf, "ModelComboBox")->isEnabled()) << "the make's models are listed";
}

TEST_F(SearchNavigation, TextLinkCategoryResetsTheTypeLists)
{
    Start(kKronvel, kArmBushes);
    ASSERT_FALSE(form->state().TrueModelMode);
    TIdComboBox *types = Control(nf, "ArmBushTypeComboBox");
    // Row 3 is picked below, so at least four rows are needed.
    ASSERT_GT(types->count(), 3);
    Choose("ArmBushTypeComboBox", 3);
    WaitForSearch();
    // -1 stands for no type. This makes sure that a type really is in force, or the reset checked
    // below would prove nothing.
    ASSERT_GE(form->CurrentSearchCriteria().ArmBush.Type, 0);

    TIdComboBox *categories = Control(nf, "FakeSubGroupComboBox");
    const int bush = categories->findText(QStringLiteral("Anti-roll bar bush"));
    // findText() gives -1 for a missing text and 0 for the first entry, so this demands a real
    // category.
    ASSERT_GT(bush, 0);
    Choose("FakeSubGroupComboBox", bush);
    WaitForSearch();
    EXPECT_EQ(types->currentIndex(), 0) << "back to Select...";
    // List and criteria are checked separately: a list back at its first row would be no use if
    // the search still filtered by the old type.
    EXPECT_EQ(form->CurrentSearchCriteria().ArmBush.Type, -1);
    EXPECT_GT(Rows(), 0) << "the category's bushes are listed";
}

TEST_F(SearchNavigation, NothingFoundNamesTheFiltersAndClearsEachWithOneClick)
{
    Start(kDravok, kCvJoints);
    // A category and a make that list parts.
    TQuery find(&form->catalog());
    // The pair is read from one row of the catalogue itself, so category and make together are
    // sure to list a part of vendor 1 in group 1. The tests for values above 0 leave out rows that
    // name no category or no make, which could not be chosen in the lists.
    find.setSQL(
        QStringLiteral("SELECT pc.SubGroup, pc.Mark FROM PartCompat pc INNER JOIN Part p ON "
                       "(p.Part_ID = pc.Part) WHERE p.Vendor = 1 AND pc.[Group] = 1 AND "
                       "pc.SubGroup > 0 AND pc.Mark > 0 LIMIT 1;"));
    find.open();
    ASSERT_FALSE(find.isEmpty());
    const int categoryId = int(find.fieldInt(QStringLiteral("SubGroup")));
    const int makeId = int(find.fieldInt(QStringLiteral("Mark")));
    find.close();
    Choose("SubGroupComboBox", Control(nf, "SubGroupComboBox")->findId(categoryId));
    // The button texts carry the names the lists show, so they are noted here, while both choices
    // are still in place.
    const QString category = Control(nf, "SubGroupComboBox")->currentText();
    Choose("MarkComboBox", Control(nf, "MarkComboBox")->findId(makeId));
    const QString make = Control(nf, "MarkComboBox")->currentText();
    WaitForSearch();
    ASSERT_GT(Rows(), 0);
    EXPECT_TRUE(FilterButtons().isEmpty()) << "parts are listed: no message";
    Control<QLineEdit>(nf, "CodeEdit")->setText(QStringLiteral("NO-SUCH-CODE"));
    WaitForSearch();
    ASSERT_EQ(Rows(), 0);
    EXPECT_FALSE(form->findChild<QLabel *>(QStringLiteral("NothingFoundLabel"))->isHidden());
    // The whole list is compared, so the order counts as well: category, car, code, whatever order
    // they were set in.
    EXPECT_EQ(FilterButtons(),
              (QStringList {"Category: " + category, "Car: " + make, "Code: NO-SUCH-CODE"}));

    // The car goes, the code stays.
    ClickFilterButton("Car: " + make);
    EXPECT_EQ(form->state().MarkID, 0);
    // The state must still agree with the category the list shows; clearing one filter may not
    // touch the others.
    EXPECT_EQ(form->state().SubGroupID, Control(nf, "SubGroupComboBox")->currentId());
    EXPECT_EQ(Control<QLineEdit>(nf, "CodeEdit")->text(), QStringLiteral("NO-SUCH-CODE"));
    EXPECT_EQ(FilterButtons(), (QStringList {"Category: " + category, "Code: NO-SUCH-CODE"}));
    ClickFilterButton("Category: " + category);
    EXPECT_EQ(form->state().SubGroupID, 0);
    EXPECT_EQ(FilterButtons(), QStringList {"Code: NO-SUCH-CODE"});
    ClickFilterButton("Code: NO-SUCH-CODE");
    // With the last filter gone, the click has to empty the field too, and the rows of the group
    // come back in place of the buttons.
    EXPECT_TRUE(Control<QLineEdit>(nf, "CodeEdit")->text().isEmpty());
    EXPECT_GT(Rows(), 0);
    EXPECT_TRUE(FilterButtons().isEmpty());
}

// Needs no window: the filters follow from the criteria and the names given. It starts with empty
// criteria and adds values step by step, first those that must not count.
TEST(FiltersInForce, NameWhatTheSearchReads)
{
    TFilterNames names {QStringLiteral("Brake pads"),
                        QStringLiteral("LADA 2107"),
                        {QStringLiteral("Type 3"), QStringLiteral("A: 22")}};
    lookup::SearchCriteria c;
    EXPECT_TRUE(FiltersInForce(c, names).empty());

    c.TrueModelMode = true;
    c.PropertyKinds.set(lookup::kKindCvJoint).set(lookup::kKindPistonAndBrakePad);
    c.CylinderPiston.Value[0] = 82; // not read in car-table mode
    // A zero dimension and a text of blanks count as not given. With the piston value and the text
    // link, which this mode does not read, four values are set and the list is still empty.
    c.CvJoint.Value[0] = 0;
    c.CodeText = "  ";
    c.TextLink = "LADA"; // not read in car-table mode either
    EXPECT_TRUE(FiltersInForce(c, names).empty());

    c.SubGroupID = 5;
    c.MarkID = 3;
    // The blanks around the name are cut off in the result ("Name: disc"), while those inside the
    // OEM number stay.
    c.NameText = " disc ";
    c.OemText = "5QF 498 455 W";
    // The type alone puts the dimensions in force, although Value[0] is still 0. Their text comes
    // from the third member of `names`, joined with a comma, and not from the numbers in the
    // criteria.
    c.CvJoint.Type = 2;
    const std::vector<TFilterInForce> expected
        = {{TFilterKind::Category, QStringLiteral("Category: Brake pads")},
           {TFilterKind::Car, QStringLiteral("Car: LADA 2107")},
           {TFilterKind::Name, QStringLiteral("Name: disc")},
           {TFilterKind::Oem, QStringLiteral("OEM: 5QF 498 455 W")},
           {TFilterKind::Dimensions, QStringLiteral("Dimensions: Type 3, A: 22")}};
    EXPECT_EQ(FiltersInForce(c, names), expected);

    // Text links: the link is the car; an arm bush needs its type, a piston a value.
    lookup::SearchCriteria t;
    t.PropertyKinds.set(lookup::kKindArmBush).set(lookup::kKindPistonAndBrakePad);
    t.ArmBush.Value[1] = 22.5;
    t.TextLink = "LADA";
    // The one filter is the car. The arm bush value of 22.5 does not count while no type is
    // chosen.
    EXPECT_EQ(FiltersInForce(t, names).size(), 1U);
    EXPECT_FALSE(DimensionFilterInForce(t, TPropertyKind::ArmBush));
    t.BrakePad.Value[2] = 17;
    EXPECT_TRUE(DimensionFilterInForce(t, TPropertyKind::BrakePad));
    // Brake pad and piston share one kind bit, yet each is judged by its own values: the 17 set
    // for the brake pad puts no piston filter in force.
    EXPECT_FALSE(DimensionFilterInForce(t, TPropertyKind::CylinderPiston));
}

TEST_F(SearchNavigation, ClosedDimensionPanelComesBackThroughTheViewMenu)
{
    Start(kDravok, kCvJoints); // car tables, CV joint sizes
    auto *joints = Control<TToolPanel>(nf, "OptJointNavToolPanel");
    ASSERT_FALSE(joints->isHidden());
    // Stands for a click on the panel's close button.
    emit joints->closeClicked();
    EXPECT_TRUE(joints->isHidden());
    QAction *entry = ViewEntry("FilterJointAction");
    EXPECT_TRUE(entry->isVisible());
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_FALSE(entry->isChecked());
    // Triggering the unchecked entry has to bring back the same panel object, so `joints` stays
    // valid throughout.
    entry->trigger();
    EXPECT_FALSE(joints->isHidden());
    EXPECT_FALSE(ViewEntry("FilterArmBushAction")->isVisible()) << "not read with car tables";

    // A text-link group shows the entries of its own kinds only; a category without the kind
    // leaves the entry there, disabled.
    form->seams().onSplashShown = [](TSplashForm &splash) {
        splash.ChooseVendor(kDravok);
        splash.ChooseGroup(kBearings);
        splash.Accept();
    };
    // Changing the group opens a splash window again in the same main window and calls the hook
    // anew, which is why the hook was replaced first.
    form->ShiftGroupActionExecute();
    WaitForSearch();
    ASSERT_FALSE(form->state().TrueModelMode);
    EXPECT_TRUE(ViewEntry("FilterBearingAction")->isVisible());
    EXPECT_TRUE(ViewEntry("FilterBearingAction")->isEnabled());
    EXPECT_FALSE(ViewEntry("FilterArmBushAction")->isVisible());
    EXPECT_FALSE(ViewEntry("FilterJointAction")->isVisible());
}

// Both cases use the same two panels with the order turned round. The second runs in the window of
// the first, so the panels have to be moved in a stack that is already laid out.
TEST_F(SearchNavigation, GroupsOwnKindPanelComesFirst)
{
    struct Case
    {
        int vendor, group;
        const char *first, *second;
    };
    for (const Case &c :
         {Case {kDravok, kBrakePads, "OptBrakePadNavToolPanel", "OptCylinderPistonNavToolPanel"},
          Case {kKronvel, kPistons, "OptCylinderPistonNavToolPanel", "OptBrakePadNavToolPanel"}}) {
        SCOPED_TRACE(c.first);
        // Vendor id 0 means that no choice has been made yet. Only the first case goes through the
        // start-up; the next one changes the group of the running window.
        if (form->state().SelectedVendorID == 0) {
            Start(c.vendor, c.group);
        } else {
            // Captured by value, since the hook stays in the window after this pass of the loop
            // has ended.
            form->seams().onSplashShown = [c](TSplashForm &splash) {
                splash.ChooseVendor(c.vendor);
                splash.ChooseGroup(c.group);
                splash.Accept();
            };
            form->ShiftGroupActionExecute();
            WaitForSearch();
        }
        auto *first = Control<TToolPanel>(nf, c.first);
        auto *second = Control<TToolPanel>(nf, c.second);
        // Both must be on show, or their order in the layout would say nothing about what the user
        // sees.
        ASSERT_FALSE(first->isHidden());
        ASSERT_FALSE(second->isHidden());
        EXPECT_LT(StackIndex(first), StackIndex(second));
    }
}
