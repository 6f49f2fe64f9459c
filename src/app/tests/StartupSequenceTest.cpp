// TMainWindow start-up sequence tests: the splash choice, cancel, a missing catalogue, a change of
// group, the car cascade and the panel layout.
#include "app/MainWindow.h"
#include "app/tests/MainWindowParts.h"
#include "catalog/Database.h"
#include "core/AppContext.h"
#include "mkcatalog/CatalogBuilder.h"
#include "navigation/NavigationPanels.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "search/SearchScheduler.h"
#include "splash/SplashForm.h"
#include "splash/SplashPanel.h"
#include "testsupport/PromptRecorder.h"
#include "testsupport/TempSettings.h"
#include "update/WorkFolders.h"
#include "widgets/IdComboBox.h"

#include "details/PartDetailPanel.h"
#include "testsupport/Waits.h"
#include "widgets/ToolPanel.h"
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Vendor 1 "Dravok" with group 11 told by car tables and group 12 by text links; vendor 2
// without groups. `slowTextLinks`: the filter's 20,000 text links and OEM rows, all alike, make
// the search of group 12 walk 400 million joined rows, far longer than any test waits.
void MakeCatalogue(const QString &folder, bool slowTextLinks = false)
{
    // The window looks for exactly this file name in the program folder.
    TCatalogBuilder b(folder + QStringLiteral("/database.sqb"));
    b.addVendor(QStringLiteral("Dravok"), 1);
    b.addVendor(QStringLiteral("Kronvel"), 2);
    b.addGroup(QStringLiteral("CV joints"), 1, 11);
    b.addGroup(QStringLiteral("Filters"), std::nullopt, 12);
    // The last argument decides the mode: 1 gives group 11 car tables (TrueModelMode true), 0
    // gives group 12 text links.
    b.addVG(1, 11, 1);
    b.addVG(1, 12, 0);
    b.addSubGroup(QStringLiteral("ШРУС наружный"), QStringLiteral("Outer CV joint"), 1, 5);
    b.addSubGroup(QStringLiteral("Фильтр масляный"), QStringLiteral("Oil filter"), std::nullopt, 6);
    const int vaz = b.addMark(QStringLiteral("VAZ (LADA)"), 1);
    b.addMark(QStringLiteral("TOYOTA"));
    b.addMark(QStringLiteral("ZMZ"), 0, 1); // an engine maker: not offered
    b.addModel(vaz, QStringLiteral("2109"));
    TTextCompatRow link;
    TPartRow part;
    part.vendor = 1;
    part.code = QStringLiteral("D-2215");
    part.name = QStringLiteral("Фильтр");
    part.engName = QStringLiteral("Filter");
    // The part goes in first, because its id ties the text link and the OEM number to it. It gets
    // no car-table row, so a search of group 11 finds nothing.
    link.part = b.addPart(part);
    link.vendor = 1;
    link.group = 12;
    link.textLink = QStringLiteral("VAZ 2108-21099 1.5i");
    b.addTextCompat(link);
    b.addOEMRelated(link.part, QStringLiteral("2108-1012005"));
    // The flag is part of the loop's condition, so an ordinary catalogue gets none of these rows.
    // In the slow one each text link of the part pairs with each of its OEM rows, and this product
    // is what makes the statement slow.
    for (int i = 0; slowTextLinks && i < 20000; ++i) {
        b.addTextCompat(link);
        b.addOEMRelated(link.part, QStringLiteral("2108-1012005"));
    }
    b.finish();
}

// Unlike a shared demo catalogue, each test writes a small one of its own into `program`, sets the
// splash hook and then calls NavigationFormCreate(). The catalogue and the hook have to be there
// before that call, which opens the file and runs the splash window to its end.
class StartupSequence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        AppContext().Reset();
        TSplashForm::ResetStartModeHandled();
        form = std::make_unique<TMainWindow>();
        form->seams().splashTiming.sleep = [](int) {};
        // The waits below are measured by this value: 300 ms are three quiet periods, enough for
        // an unwanted second search to show itself.
        form->seams().searchQuietPeriod = std::chrono::milliseconds(100);
        form->FormCreate();
        // The program folder is the test's own (the executable's folder holds no catalogue).
        AppContext().ProgramFolder = program.path() + QLatin1Char('/');
    }
    // The window is destroyed first, while the panels, the folder and the settings it uses are
    // still there.
    void TearDown() override
    {
        form.reset();
        AppContext().Reset();
    }

    // Picks a vendor and group in the splash window and confirms, as a user would.
    static std::function<void(TSplashForm &)> Choose(int vendor, int group)
    {
        // The ids are copied into the returned function, so it can be stored as the hook or called
        // directly with a splash window, as the change-of-group test does.
        return [vendor, group](TSplashForm &splash) {
            splash.ChooseVendor(vendor);
            splash.ChooseGroup(group);
            splash.Accept();
        };
    }

    TTempSettings settings;
    QTemporaryDir program;
    // Must stand above `form`: members are destroyed in reverse order, and the panels have to
    // outlive the window.
    TNavigationPanels nf;
    std::unique_ptr<TMainWindow> form;
};

} // namespace

TEST_F(StartupSequence, ChoiceFillsTheNavigationAndAsksForTheFirstSearch)
{
    MakeCatalogue(program.path());
    form->seams().onSplashShown = Choose(1, 11);
    form->NavigationFormCreate(&nf);

    EXPECT_FALSE(form->terminating());
    EXPECT_TRUE(form->mainWindowToBeShown());
    EXPECT_EQ(form->splash(), nullptr) << "the splash window is released after the choice";
    EXPECT_EQ(AppContext().StartMode, TStartMode::NoUpdates)
        << "no update panel after the first splash window";
    EXPECT_EQ(form->state().SelectedVendorID, 1);
    EXPECT_EQ(form->state().SelectedVendorName, QStringLiteral("Dravok"));
    EXPECT_EQ(form->state().SelectedGroupID, 11);
    EXPECT_TRUE(form->state().TrueModelMode);
    // The first search runs at once, without the quiet period, and leaves SearchHold at 0.
    DRAVOK_TRY_EQ(form->searchesRun(), 1, 5000);
    // The count and the hold are polled one after the other, since the first search finishes some
    // time after the splash window.
    DRAVOK_TRY_EQ(form->state().SearchHold.load(), 0, 5000);
    // Leaves time for a search that a list refill might have asked for.
    QTest::qWait(300);
    EXPECT_EQ(form->searchesRun(), 1)
        << "the refills of the start-up ask for no search of their own";
    // An open result with 0 rows means that the search ran and found nothing, which is different
    // from no result at all.
    EXPECT_TRUE(form->resultQuery().active());
    EXPECT_EQ(form->resultQuery().recordCount(), 0)
        << "this small catalogue has no part of group 11";

    // The choice is also written to the user's settings, from where a later splash window offers
    // it again.
    const TSettingsKey *key = AppContext().UserSettingsKey.get();
    EXPECT_EQ(ReadSettingInt(key, Setting::Name(Setting::SelectedVendor), 0), 1);
    EXPECT_EQ(ReadSettingInt(key, Setting::Name(Setting::SelectedGroup), 0), 11);

    // Car-table mode: marks of car makers only, categories, seven sort choices.
    ASSERT_EQ(Control(nf, "MarkComboBox")->count(), 3);
    // Three rows: "All", TOYOTA and VAZ (LADA). TOYOTA comes first although it was added later, so
    // the list has an order of its own.
    EXPECT_EQ(Control(nf, "MarkComboBox")->itemText(0), QStringLiteral("All"));
    EXPECT_EQ(Control(nf, "MarkComboBox")->itemText(1), QStringLiteral("TOYOTA"));
    EXPECT_TRUE(Control(nf, "MarkComboBox")->isEnabled());
    // The first entry and the two categories. Each category was stored with a Russian and an
    // English name, which is how the text below tells the language columns apart.
    ASSERT_EQ(Control(nf, "SubGroupComboBox")->count(), 3);
    EXPECT_EQ(Control(nf, "SubGroupComboBox")->itemText(1), QStringLiteral("Oil filter"))
        << "English columns";
    EXPECT_EQ(Control(nf, "SortComboBox")->count(), 7);
    EXPECT_EQ(Control(nf, "SortComboBox")->currentId(), 1);
    // Two steps up, because the panel sits in a container and the scroll area makes its viewport
    // the parent of that container.
    EXPECT_EQ(Control<TToolPanel>(nf, "SortToolPanel")->parentWidget()->parentWidget(),
              form->findChild<QScrollArea *>(QStringLiteral("NavScrollBox"))->viewport())
        << "the tool panels live in the main window's navigation area";

    // The feedback command is never offered: hidden, disabled, in no menu, and so is its button.
    ASSERT_NE(form->findChild<QAction *>(QStringLiteral("DetErrorAction")), nullptr);
    EXPECT_FALSE(form->findChild<QAction *>(QStringLiteral("DetErrorAction"))->isVisible());
    EXPECT_FALSE(form->findChild<QAction *>(QStringLiteral("DetErrorAction"))->isEnabled());
    // Each menu is searched, not only the top ones, so the command cannot turn up in a submenu
    // either.
    for (QMenu *menu : form->menuBar()->findChildren<QMenu *>())
        EXPECT_FALSE(
            menu->actions().contains(form->findChild<QAction *>(QStringLiteral("DetErrorAction"))))
            << menu->title().toStdString();
    auto *button = DetailPanelOf(*form)->findChild<QWidget *>(QStringLiteral("FeedBackButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isHidden());
}

TEST_F(StartupSequence, FailingSearchSaysSoInTheStatusBarUntilOneRunsAgain)
{
    MakeCatalogue(program.path());
    form->seams().onSplashShown = Choose(1, 12);
    form->NavigationFormCreate(&nf);
    DRAVOK_TRY_EQ(form->searchesRun(), 1, 5000);
    DRAVOK_TRY_TRUE(form->resultQuery().active(), 5000);
    // An empty status bar is the starting point; otherwise the message checked below could be an
    // older one.
    EXPECT_TRUE(StatusBarOf(*form)->currentMessage().isEmpty());

    // The catalogue changes under the open program, as a damaged file would fail.
    const auto edit = [&](const char *sql) {
        // A second connection to the same file, used for one statement per call, so that the
        // change comes from outside the window's own connection.
        TDatabase writer;
        ConfigureUserDB(writer);
        writer.database = program.path() + QStringLiteral("/database.sqb");
        writer.open();
        writer.execSQL(QLatin1String(sql));
    };
    // Renaming keeps the rows, so that the second edit can put the table back as it was.
    edit("ALTER TABLE OEMRelated RENAME TO Gone;");
    // Setting the text asks for search number 2. The count goes up for a failing search as well,
    // which is why the message is waited for separately.
    Control<QLineEdit>(nf, "CodeEdit")->setText(QStringLiteral("D-"));
    DRAVOK_TRY_EQ(form->searchesRun(), 2, 5000);
    DRAVOK_TRY_EQ(StatusBarOf(*form)->currentMessage(),
                  QStringLiteral("The search failed: no such table: OEMRelated"), 5000);
    // The rows of the search before must not stay on show under the error message.
    EXPECT_FALSE(form->resultQuery().active());

    edit("ALTER TABLE Gone RENAME TO OEMRelated;");
    // The text has to differ from "D-", as an unchanged field reports no change and would ask for
    // no search. "D-2" still fits the only part, D-2215.
    Control<QLineEdit>(nf, "CodeEdit")->setText(QStringLiteral("D-2"));
    DRAVOK_TRY_EQ(form->searchesRun(), 3, 5000);
    DRAVOK_TRY_TRUE(form->resultQuery().active(), 5000);
    EXPECT_TRUE(StatusBarOf(*form)->currentMessage().isEmpty());
    EXPECT_EQ(form->resultQuery().recordCount(), 1);
}

TEST_F(StartupSequence, CancelEndsWithoutMainWindowAndWithoutSearch)
{
    MakeCatalogue(program.path());
    form->seams().onSplashShown = [](TSplashForm &splash) { splash.Cancel(); };
    form->NavigationFormCreate(&nf);
    EXPECT_TRUE(form->terminating());
    EXPECT_FALSE(form->mainWindowToBeShown());
    // Two quiet periods, in which a search asked for before the cancel would have run.
    QTest::qWait(200);
    EXPECT_EQ(form->searchesRun(), 0);
    EXPECT_EQ(form->state().SearchHold.load(), -1)
        << "the guarded section ends with -1 however it ends";
    // After a cancel the window frees its resources by itself, without close() being called.
    EXPECT_TRUE(form->resourcesReleased());
}

TEST_F(StartupSequence, WindowStaysLiveDuringTheFirstSearchAndClosesWithoutWaitingForIt)
{
    // The slow catalogue keeps the statement running long enough to close the window in the middle
    // of it.
    MakeCatalogue(program.path(), true);
    form->seams().onSplashShown = Choose(1, 12);
    form->NavigationFormCreate(&nf);
    ASSERT_TRUE(form->mainWindowToBeShown());
    form->show();
    // These waits serve the window's events while the statement runs on the worker.
    DRAVOK_TRY_TRUE(form->searchScheduler()->StatementRunning(), 5000);
    // A statement that still runs after this wait is a long one, so the close below really meets
    // it at work.
    QTest::qWait(50);
    EXPECT_TRUE(form->searchScheduler()->StatementRunning());
    // close() returns true only if the window accepts it. TearDown() later deletes this same
    // window, so the deletion has to cope with resources that are already released.
    EXPECT_TRUE(form->close()) << "closing interrupts the statement instead of waiting for it";
    EXPECT_TRUE(form->resourcesReleased());
    // The scheduler is gone after the close, so no pointer to it may be kept beyond that point.
    EXPECT_EQ(form->searchScheduler(), nullptr);
    EXPECT_EQ(form->searchesRun(), 0) << "the interrupted rows are never shown";
    EXPECT_FALSE(form->resultQuery().active());
}

TEST_F(StartupSequence, MissingCatalogueIsReportedAndEndsTheProgram)
{
    // Catches the message before a real box can open and wait for a click; it has to exist before
    // NavigationFormCreate().
    TPromptRecorder prompts;
    int shown = 0;
    // Counts instead of choosing: without a catalogue no splash window may appear at all.
    form->seams().onSplashShown = [&](TSplashForm &) { ++shown; };
    form->NavigationFormCreate(&nf);
    EXPECT_TRUE(form->terminating());
    EXPECT_FALSE(form->mainWindowToBeShown());
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("Database file not found: \"%1/database.sqb\".").arg(program.path()));
    // SQLite can create a missing file on opening it. An empty catalogue left behind would hide
    // the real cause at the next start.
    EXPECT_FALSE(QFile::exists(program.path() + QStringLiteral("/database.sqb")));
}

TEST_F(StartupSequence, ChangeOfGroupRefillsTheListsAndSearchesOnce)
{
    MakeCatalogue(program.path());
    form->seams().onSplashShown = Choose(1, 11);
    form->NavigationFormCreate(&nf);
    // The first search is waited for here, so that number 2 below can only come from the change of
    // group.
    DRAVOK_TRY_EQ(form->searchesRun(), 1, 5000);

    // Both start as true, the unwanted value, so the checks below also fail if the hook is never
    // called.
    bool loginPanelShown = true;
    bool updatePanelShown = true;
    // Capturing by reference is enough, because the hook is called while this test and its
    // variables are still alive.
    form->seams().onSplashShown = [&](TSplashForm &splash) {
        loginPanelShown
            = !splash.findChild<TSplashPanel *>(QStringLiteral("LoginPanel"))->isHidden();
        updatePanelShown
            = !splash.findChild<TSplashPanel *>(QStringLiteral("UpdatePanel"))->isHidden();
        EXPECT_EQ(splash.findChild<TIdComboBox *>(QStringLiteral("VendorComboBox"))->currentId(), 1)
            << "the last choice is offered";
        EXPECT_EQ(splash.findChild<TIdComboBox *>(QStringLiteral("GroupComboBox"))->currentId(),
                  11);
        // The choice comes last, since it confirms the splash window and ends the time in which
        // its controls can be looked at.
        Choose(1, 12)(splash);
    };
    form->ShiftGroupActionExecute();
    EXPECT_FALSE(loginPanelShown);
    EXPECT_FALSE(updatePanelShown);
    EXPECT_FALSE(form->state().ChangingGroup) << "the splash window's end closes the change";
    // The nested list refills ask too, but SearchHold holds them back: one search runs.
    DRAVOK_TRY_EQ(form->searchesRun(), 2, 5000);
    QTest::qWait(300); // three quiet periods: no second search follows
    EXPECT_EQ(form->searchesRun(), 2);
    ASSERT_TRUE(form->resultQuery().active());
    ASSERT_EQ(form->resultQuery().recordCount(), 1) << "the filter tied to the text link";
    EXPECT_EQ(form->resultQuery().fieldText(QStringLiteral("Code")), QStringLiteral("D-2215"));
    EXPECT_FALSE(form->state().TrueModelMode);
    // The catalogue stays open across the change.
    EXPECT_TRUE(form->catalog().isOpen());
    // Text-link mode: the vendor's text links and the category list of that panel.
    ASSERT_EQ(Control(nf, "FakeModelComboBox")->count(), 1);
    // The one row is the vendor's text link itself. There is no entry such as "All" in front, so
    // no choice is shown as -1 and not as row 0.
    EXPECT_EQ(Control(nf, "FakeModelComboBox")->currentIndex(), -1);
    // The first entry and both categories.
    EXPECT_EQ(Control(nf, "FakeSubGroupComboBox")->count(), 3);
    EXPECT_EQ(Control(nf, "MarkComboBox")->count(), 1) << "the mark list was reset with its query";
    // Text-link mode offers three sort choices where car tables offered seven.
    EXPECT_EQ(Control(nf, "SortComboBox")->count(), 3);
}

TEST_F(StartupSequence, SavedChoiceThatNoLongerExistsFallsBackToTheFirstItems)
{
    MakeCatalogue(program.path());
    // Written after FormCreate() in SetUp() and before the splash window reads it. Neither 42 nor
    // 99 is an id in this catalogue.
    WriteSettingInt(AppContext().UserSettingsKey.get(), Setting::SelectedVendor, 42);
    WriteSettingInt(AppContext().UserSettingsKey.get(), Setting::SelectedGroup, 99);
    // Starts as true, so the final check fails if the splash window never came up.
    bool okEnabled = true;
    form->seams().onSplashShown = [&](TSplashForm &splash) {
        EXPECT_EQ(splash.findChild<TIdComboBox *>(QStringLiteral("VendorComboBox"))->currentIndex(),
                  0);
        EXPECT_EQ(splash.findChild<TIdComboBox *>(QStringLiteral("GroupComboBox"))->currentText(),
                  QStringLiteral("Select..."));
        // "Select..." is no group, so OK must stay disabled and cancelling is the way out used
        // here.
        okEnabled = splash.findChild<QPushButton *>(QStringLiteral("OKButton"))->isEnabled();
        splash.Cancel();
    };
    form->NavigationFormCreate(&nf);
    EXPECT_FALSE(okEnabled);
}

namespace {

// A car-table catalogue: VAZ lists its bodies for the whole mark, TOYOTA per model.
void MakeCarCatalogue(const QString &folder)
{
    TCatalogBuilder b(folder + QStringLiteral("/database.sqb"));
    b.addVendor(QStringLiteral("Dravok"), 1);
    b.addGroup(QStringLiteral("Drive shafts"), std::nullopt, 11);
    b.addVG(1, 11, 1);
    // The last argument is the id, here 1, by which the tests pick the mark later.
    const int vaz = b.addMark(QStringLiteral("VAZ (LADA)"), 1, 0, 1);
    const int toyota = b.addMark(QStringLiteral("TOYOTA"), 0, 0, 2);
    const int samara = b.addModel(vaz, QStringLiteral("2109"), std::nullopt, 10);
    const int corolla = b.addModel(toyota, QStringLiteral("Corolla"), std::nullopt, 20);
    b.addBody(vaz, QStringLiteral("Hatchback"), 100);
    b.addBody(vaz, QStringLiteral("Sedan"), 101);
    const int e120 = b.addBody(toyota, QStringLiteral("E120"), 200);
    b.addBody(toyota, QStringLiteral("E150"), 201);
    // Only E120 is tied to the Corolla. E150 belongs to TOYOTA but to no model, so it must be
    // missing once the Corolla is chosen.
    b.addModelBody(corolla, e120);
    const int engine = b.addEngine(toyota, QStringLiteral("3ZZ-FE"), 300);
    b.addEngineModelBody(engine, corolla, std::nullopt);
    b.addTransmission(toyota, QStringLiteral("C50"), 400);
    // Part 0 fits the VAZ 2109 from 1995 to 2003, part 1 the Corolla in the same years and part 2
    // the Corolla from 2010 on. Mark, model and period can therefore each be seen to narrow the
    // result.
    for (int i = 0; i < 3; ++i) {
        TPartRow part;
        part.vendor = 1;
        part.code = QStringLiteral("DR01-%1").arg(i);
        // Both names are the same, so the language in use makes no difference here.
        part.name = part.engName = QStringLiteral("CV joint %1").arg(i);
        const int id = b.addPart(part);
        b.addOEMRelated(id, QStringLiteral("43460-0%1").arg(i));
        TPartCompatRow row;
        row.part = id;
        row.group = 11;
        row.mark = i == 0 ? vaz : toyota;
        row.model = i == 0 ? samara : corolla;
        row.begin = i == 2 ? 2010 : 1995;
        // Without an end year the period stays open, which the period list shows as "10-".
        if (i != 2)
            row.end = 2003;
        b.addPartCompat(row);
    }
    b.finish();
}

} // namespace

TEST_F(StartupSequence, CarCascadeFillsTheListsBelowEachChoice)
{
    MakeCarCatalogue(program.path());
    form->seams().onSplashShown = Choose(1, 11);
    form->NavigationFormCreate(&nf);
    DRAVOK_TRY_EQ(form->searchesRun(), 1, 5000);
    // With no car chosen, all three parts of the group are listed.
    ASSERT_EQ(form->resultQuery().recordCount(), 3);
    QTest::qWait(500); // the detail panel's delay
    EXPECT_TRUE(form->updatesEnabled()) << "the layout always lets the window paint again";
    // The main window is not shown in this test, so isVisible() would be false for the panel;
    // isVisibleTo() asks whether it would show together with the window.
    EXPECT_TRUE(DetailPanelOf(*form)->isVisibleTo(form.get())) << "the first part is shown";

    // A mark whose bodies belong to the whole mark: the box is checked, the bodies listed.
    Control(nf, "MarkComboBox")->selectIdOrFirst(1);
    // selectIdOrFirst() picks the row, and the handler then fills the lists below it as for a
    // user's choice.
    Control(nf, "MarkComboBox")->runSelectionHandler();
    EXPECT_TRUE(Control<QCheckBox>(nf, "BodyAllCheckBox")->isChecked());
    // The first entry, Hatchback and Sedan. The model list likewise has its first entry and 2109.
    EXPECT_EQ(Control(nf, "BodyComboBox")->count(), 3);
    EXPECT_EQ(Control(nf, "ModelComboBox")->count(), 2);
    EXPECT_FALSE(Control(nf, "DateComboBox")->isEnabled());
    DRAVOK_TRY_EQ(form->searchesRun(), 2, 5000);
    QTest::qWait(300);
    EXPECT_EQ(form->searchesRun(), 2) << "one choice, one search";
    // Only DR01-0 is tied to VAZ.
    EXPECT_EQ(form->resultQuery().recordCount(), 1);

    // A mark with bodies per model: none until a model is chosen; then its periods.
    Control(nf, "MarkComboBox")->selectIdOrFirst(2);
    Control(nf, "MarkComboBox")->runSelectionHandler();
    EXPECT_FALSE(Control<QCheckBox>(nf, "BodyAllCheckBox")->isChecked());
    // Just the first entry is left: the bodies of VAZ are gone, and those of TOYOTA wait for a
    // model.
    EXPECT_EQ(Control(nf, "BodyComboBox")->count(), 1);
    EXPECT_FALSE(Control(nf, "BodyComboBox")->isEnabled());
    Control(nf, "ModelComboBox")->selectIdOrFirst(20);
    Control(nf, "ModelComboBox")->runSelectionHandler();
    // The first entry and E120.
    EXPECT_EQ(Control(nf, "BodyComboBox")->count(), 2) << "the model's bodies only";
    ASSERT_EQ(Control(nf, "DateComboBox")->count(), 3);
    // Years are cut to two digits: 1995 to 2003 becomes "95-03". The first entry and the Corolla's
    // two periods make the three rows.
    EXPECT_EQ(Control(nf, "DateComboBox")->itemText(1), QStringLiteral("95-03"));
    EXPECT_EQ(Control(nf, "DateComboBox")->itemText(2), QStringLiteral("10-"));
    EXPECT_FALSE(Control(nf, "EngineComboBox")->isEnabled()) << "engines wait for a release period";

    // A release period offers the engines and transmissions.
    const int searches = form->searchesRun();
    // Setting the row is enough in this list, with no handler run by hand. The mark and model
    // before it were chosen without a wait, and the check below allows just one more search.
    Control(nf, "DateComboBox")->setCurrentIndex(1);
    EXPECT_TRUE(Control(nf, "EngineComboBox")->isEnabled());
    // The first entry and 3ZZ-FE; the transmission list has its first entry and C50.
    EXPECT_EQ(Control(nf, "EngineComboBox")->count(), 2);
    EXPECT_EQ(Control(nf, "TransComboBox")->count(), 2);
    DRAVOK_TRY_EQ(form->searchesRun(), searches + 1, 5000);
    ASSERT_EQ(form->resultQuery().recordCount(), 1);
    // DR01-2 also fits the Corolla, but its period starts in 2010, so DR01-1 alone is left.
    EXPECT_EQ(form->resultQuery().fieldText(QStringLiteral("Code")), QStringLiteral("DR01-1"));

    // Reset: everything back to "All" and one search for all parts.
    Control<QLineEdit>(nf, "CodeEdit")->setText(QStringLiteral("DR01"));
    // Taken right after the text was set, while the search for "DR01" can still be in its quiet
    // period. The reset has to take that request in, as only one search may follow.
    const int before = form->searchesRun();
    form->ResetNavigation();
    EXPECT_EQ(Control(nf, "MarkComboBox")->currentId(), 0);
    EXPECT_FALSE(Control(nf, "ModelComboBox")->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(nf, "CodeEdit")->text().isEmpty());
    DRAVOK_TRY_EQ(form->searchesRun(), before + 1, 5000);
    QTest::qWait(300);
    EXPECT_EQ(form->searchesRun(), before + 1);
    // All three parts are back, so neither the car nor the code text is still filtering.
    EXPECT_EQ(form->resultQuery().recordCount(), 3);
}

TEST_F(StartupSequence, PanelLayoutFollowsTheSettingsAndTheViewMenu)
{
    MakeCarCatalogue(program.path());
    TSettingsKey *key = AppContext().UserSettingsKey.get();
    // Stored before the start, so that the first layout already meets the width of 100.
    WriteSettingInt(key, Setting::NavPanelWidth, 100);
    form->seams().onSplashShown = Choose(1, 11);
    form->NavigationFormCreate(&nf);
    form->resize(1000, 700);
    // From here on isVisible() can be used: it is true only for widgets whose window is shown.
    form->show();
    DRAVOK_TRY_EQ(form->state().LayoutMode, 1, 5000);
    EXPECT_TRUE(Control<TToolPanel>(nf, "SortToolPanel")->isVisible());
    EXPECT_TRUE(Control<TToolPanel>(nf, "CarNavPaneToolPanel")->isVisible());
    EXPECT_FALSE(Control<TToolPanel>(nf, "CarNavFakeToolPanel")->isVisible())
        << "the other mode's car panel is not stacked";
    EXPECT_TRUE(Control<TToolPanel>(nf, "FilterNavPaneToolPanel")->isVisible());
    EXPECT_FALSE(Control<TToolPanel>(nf, "OptJointNavToolPanel")->isVisible())
        << "no property kind in force";
    EXPECT_EQ(form->findChild<QWidget *>(QStringLiteral("NavPanel"))->width(), 250)
        << "a stored width below the minimum gives the minimum";

    // The close button hides the panel and remembers it; the View command shows it again.
    emit Control<TToolPanel>(nf, "FilterNavPaneToolPanel")->closeClicked();
    EXPECT_FALSE(Control<TToolPanel>(nf, "FilterNavPaneToolPanel")->isVisible());
    // The default of -1 tells a stored 0 (hidden) from no entry at all.
    EXPECT_EQ(ReadSettingInt(key, QStringLiteral("FilterNavPaneToolPanel.Visible"), -1), 0);
    // The call switches to the opposite state, so it shows the panel only because the close button
    // has just hidden it.
    form->TogglePanel(Control<TToolPanel>(nf, "FilterNavPaneToolPanel"));
    EXPECT_TRUE(Control<TToolPanel>(nf, "FilterNavPaneToolPanel")->isVisible());
    EXPECT_EQ(ReadSettingInt(key, QStringLiteral("FilterNavPaneToolPanel.Visible"), -1), 1);

    // Every stacked panel hidden: the navigation area goes too; Reset brings all back.
    for (TToolPanel *panel :
         {Control<TToolPanel>(nf, "SortToolPanel"), Control<TToolPanel>(nf, "CarNavPaneToolPanel"),
          Control<TToolPanel>(nf, "FilterNavPaneToolPanel")})
        form->TogglePanel(panel);
    // Sort, car and filter panel were the three on show, and with them switched off nothing is
    // left to stack.
    EXPECT_FALSE(form->findChild<QWidget *>(QStringLiteral("NavPanel"))->isVisible());
    // The reset removes the stored entries instead of writing new values, so the defaults apply
    // again; the reads below therefore get their -1 back.
    form->ResetViewLayout();
    EXPECT_TRUE(form->findChild<QWidget *>(QStringLiteral("NavPanel"))->isVisible());
    EXPECT_TRUE(Control<TToolPanel>(nf, "SortToolPanel")->isVisible());
    EXPECT_EQ(ReadSettingInt(key, QStringLiteral("SortToolPanel.Visible"), -1), -1) << "deleted";
    // The width of 100 written at the start is removed as well.
    EXPECT_EQ(ReadSettingInt(key, Setting::Name(Setting::NavPanelWidth), -1), -1);
    EXPECT_TRUE(form->updatesEnabled());
}

namespace {

// The installed copy after an executable update, when the server no longer takes the session:
// no data update runs, and the work folder with the download goes all the same.
TEST_F(StartupSequence, WorkFolderOfAnExecutableUpdateGoesAlsoWithoutADataUpdate)
{
    MakeCatalogue(program.path());
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Puts the variable back when the test ends, also when an ASSERT leaves it early. The old
    // value is read as the object is made, so the object has to come before the qputenv() below.
    struct TRestoreTemp
    {
        QByteArray saved = qgetenv("TMPDIR");
        ~TRestoreTemp() { qputenv("TMPDIR", saved); }
    } restoreTemp;
    // Has to be set before the work folder's path is asked for, so that the folder lies in the
    // test's own directory and not in the user's.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString folder = SelfUpdateWorkFolder(4242);
    QDir().mkpath(folder);
    // The file name is appended directly, which relies on the folder path ending in a slash.
    QFile download(folder + QStringLiteral("dravokupdate"));
    ASSERT_TRUE(download.open(QIODevice::WriteOnly));
    download.write("the new executable");
    download.close();
    // The mode and the folder are set after FormCreate() and before the splash window, which is
    // the state a freshly copied program starts from.
    AppContext().StartMode = TStartMode::AfterCopy;
    AppContext().UpdateWorkFolder = folder;

    form->seams().onSplashShown = Choose(1, 11);
    form->NavigationFormCreate(&nf);
    EXPECT_TRUE(form->mainWindowToBeShown());
    // The folder still held the download, so it has to be removed together with its contents.
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The stored path is emptied too, so nothing later works with a folder that is gone.
    EXPECT_TRUE(AppContext().UpdateWorkFolder.isEmpty());
}

} // namespace
