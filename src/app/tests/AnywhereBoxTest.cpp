// The box across every vendor and group in the main window: its rows against dravok-find
// --anywhere, the jump through a change of group, Esc, Back, the window without an index, and the
// main search's name filter answered by the index with the rows of the plain statement.
#include "app/AnywhereBox.h"
#include "app/MainWindow.h"
#include "app/ResultTools.h"
#include "app/tests/MainWindowParts.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "mkcatalog/CatalogBuilder.h"
#include "navigation/NavigationPanels.h"
#include "search/SearchScheduler.h"
#include "splash/SplashForm.h"
#include "testsupport/PromptRecorder.h"
#include "testsupport/TempSettings.h"
#include "testsupport/Waits.h"
#include "widgets/IdComboBox.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Fixed ids handed to the builder, so the tests can choose a vendor and group in the splash form
// and compare SelectedGroupID without looking anything up. Unscoped, because those calls and the
// row fields take plain numbers.
enum : int { Dravok = 1, Kronvel = 2, Joints = 11, Filters = 12 };

// Two vendors, joints and filters under Dravok, joints under Kronvel; the OEM number
// 2108-2215012 under both vendors; Russian and English names.
void MakeCatalogue(const QString &folder, const QString &extraCode = QString())
{
    TCatalogBuilder b(folder + QStringLiteral("/database.sqb"));
    b.addVendor(QStringLiteral("Dravok"), Dravok);
    b.addVendor(QStringLiteral("Kronvel"), Kronvel);
    b.addGroup(QStringLiteral("CV joints"), std::nullopt, Joints);
    b.addGroup(QStringLiteral("Filters"), std::nullopt, Filters);
    b.addVG(Dravok, Joints, 0);
    b.addVG(Dravok, Filters, 0);
    b.addVG(Kronvel, Joints, 0);
    // Adds one part with its OEM text and a text link to a car. The group is not a field of the
    // part row: the link carries it, so a part gets into a group's list through addTextCompat.
    const auto part = [&](int vendor, int group, const QString &code, const QString &name,
                          const QString &engName, const QString &oems) {
        TPartRow row;
        row.vendor = vendor;
        row.code = code;
        row.name = name;
        row.engName = engName;
        const int id = b.addPart(row);
        b.addOEMRelated(id, oems);
        b.addTextCompat(
            {id, vendor, group, std::nullopt, QStringLiteral("VAZ 2109"), std::nullopt});
        return id;
    };
    part(Dravok, Joints, QStringLiteral("DR-1"), QStringLiteral("Шрус наружный"),
         QStringLiteral("Outer joint"), QStringLiteral("2108-2215012"));
    part(Dravok, Joints, QStringLiteral("DR-2"), QStringLiteral("Шрус внутренний"),
         QStringLiteral("Inner joint"), QStringLiteral("1111-1"));
    part(Dravok, Filters, QStringLiteral("FL-1"), QStringLiteral("Фильтр масляный"),
         QStringLiteral("Oil filter"), QStringLiteral("3333-3"));
    part(Dravok, Filters, QStringLiteral("FL-12"), QStringLiteral("Фильтр воздушный"),
         QStringLiteral("Air filter"), QStringLiteral("3333-4"));
    // The same OEM number as DR-1 but written with a blank where DR-1 has a dash. A lookup by
    // either spelling must therefore find two rows, one of each vendor.
    part(Kronvel, Joints, QStringLiteral("KR-1"), QStringLiteral("Шрус Kronvel"),
         QStringLiteral("Kronvel joint"), QStringLiteral("2108 2215012"));
    // Added after the five fixed parts so that their ids stay as the addOemPart calls below expect
    // them.
    if (!extraCode.isEmpty())
        part(Kronvel, Joints, extraCode, QStringLiteral("Шрус новый"), QStringLiteral("New joint"),
             QStringLiteral("5555-5"));
    for (const char *oem : {"2108-2215012", "1111-1", "3333-3", "3333-4"})
        b.addOEM(QString::fromLatin1(oem));
    // The literal ids 1 to 5 rely on the builder numbering the parts in the order of the calls
    // above: 1 is DR-1, 3 is FL-1, 5 is KR-1. A part put in between would shift these links.
    b.addOemPart(1, QStringLiteral("2108-2215012"));
    b.addOemPart(2, QStringLiteral("1111-1"));
    b.addOemPart(3, QStringLiteral("3333-3"));
    b.addOemPart(4, QStringLiteral("3333-4"));
    b.addOemPart(5, QStringLiteral("2108-2215012"));
    b.finish();
}

// Builds a small catalogue in a temporary folder and runs the real main window on it. SetUp makes
// the catalogue but no window: each test calls Start itself, so it can change the surroundings
// first, as the test with the blocked cache folder does. The lookups go through the box's widgets,
// found by their object names, and the expected rows come from the dravok-find program.
class AnywhereBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        MakeCatalogue(program.path());
    }
    void TearDown() override
    {
        // The window has to go while the panels it was given still exist. As members they would be
        // destroyed in the reverse order of declaration, nf first, so the order is spelled out
        // here.
        form.reset();
        nf.reset();
        AppContext().Reset();
    }

    void Start(int vendor, int group)
    {
        // The application context and the splash form's start mode flag outlive a window, so both
        // are put back before a new one is created.
        AppContext().Reset();
        TSplashForm::ResetStartModeHandled();
        form = std::make_unique<TMainWindow>();
        // An empty sleep takes the waiting out of the splash form's countdowns, and the short
        // quiet period lets a search start 50 ms after the last change of a filter.
        form->seams().splashTiming.sleep = [](int) {};
        form->seams().searchQuietPeriod = std::chrono::milliseconds(50);
        form->FormCreate();
        // Set between the two creation steps: after FormCreate, which does the start-up's own
        // setting up, and before NavigationFormCreate, which runs the start-up sequence that opens
        // the catalogue in this folder.
        AppContext().ProgramFolder = program.path() + QLatin1Char('/');
        // The ids are captured by value because the callback stays in the window's seams after
        // Start has returned.
        form->seams().onSplashShown = [vendor, group](TSplashForm &splash) {
            splash.ChooseVendor(vendor);
            splash.ChooseGroup(group);
            splash.Accept();
        };
        nf = std::make_unique<TNavigationPanels>();
        form->NavigationFormCreate(nf.get());
        ASSERT_TRUE(form->mainWindowToBeShown());
        form->resize(1000, 700);
        form->show();
        WaitForSearch(1);
    }
    // `count` is a total since the window was created, so a caller reads searchesRun() before its
    // action and passes that plus one. The search must also have released its hold and left an
    // open result. The 120 ms afterwards are more than two quiet periods of 50 ms, which gives a
    // follow-up search time to begin.
    void WaitForSearch(int count)
    {
        DRAVOK_TRY_TRUE(form->searchesRun() >= count && form->state().SearchHold.load() == 0
                            && form->resultQuery().active(),
                        5000);
        QTest::qWait(120);
    }
    void WaitForIndex()
    {
        DRAVOK_TRY_EQ(int(Box()->indexState()), int(partindex::TIndexState::Ready), 10000);
    }

    TAnywhereBox *Box() const
    {
        return form->findChild<TAnywhereBox *>(QStringLiteral("AnywhereBox"));
    }
    QLineEdit *Field() const
    {
        return form->findChild<QLineEdit *>(QStringLiteral("AnywhereField"));
    }
    QTreeWidget *List() const
    {
        return form->findChild<QTreeWidget *>(QStringLiteral("AnywhereList"));
    }
    QLabel *Count() const { return form->findChild<QLabel *>(QStringLiteral("AnywhereCount")); }

    // Types `text` into the box as a user does and waits for its rows.
    void Type(const QString &text)
    {
        // Taken before the first key, because each character may bring a lookup of its own; the
        // wait below needs at least one answer newer than this.
        const int before = Box()->lookupsShown();
        Field()->setFocus();
        Field()->clear();
        for (const QChar c : text) { // keyClicks knows ASCII only
            // Key code 0 with the character as the event's text: the line edit inserts the text,
            // so Cyrillic letters arrive just as Latin ones do.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Field(), &press);
        }
        // A text without matches passes here as well, since the list is shown empty; a list that
        // stays hidden, as when there is no index, would run into the time limit.
        DRAVOK_TRY_TRUE(Box()->lookupsShown() > before && !List()->isHidden(), 5000);
        QTest::qWait(50); // a late answer of a shorter prefix would be dropped, not shown
    }
    // The list's rows: code, vendor, group, found by.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = List()->topLevelItem(i);
            // Columns 2, 0 and 1 in this order give, for example, "FL-12|Dravok|Filters". What the
            // row was found by is in column 4; it is left out here and checked on its own.
            rows << QStringList {item->text(2), item->text(0), item->text(1)}.join(
                QLatin1Char('|'));
        }
        return rows;
    }
    // dravok-find --anywhere on the same catalogue and cache folder, in the same form.
    QStringList FindRows(const QString &text) const
    {
        QProcess find;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tool is pointed at the cache folder the window uses, and with --no-build it has to
        // answer from the index the window built there. A test must therefore call WaitForIndex
        // before it compares rows.
        env.insert(QStringLiteral("XDG_CACHE_HOME"), settings.cacheHome());
        find.setProcessEnvironment(env);
        // An empty column prefix stands for the Russian names; the tool is asked for the same
        // language so that both sides print the same group names.
        const QString lang = AppContext().LanguageColumnPrefix().isEmpty() ? QStringLiteral("ru")
                                                                           : QStringLiteral("en");
        find.start(QStringLiteral(DRAVOK_FIND_EXE),
                   {QStringLiteral("--catalog"), program.path() + QStringLiteral("/database.sqb"),
                    QStringLiteral("--anywhere"), text, QStringLiteral("--no-build"),
                    QStringLiteral("--lang"), lang});
        EXPECT_TRUE(find.waitForFinished(30000));
        EXPECT_EQ(find.exitCode(), 0) << find.readAllStandardError().toStdString();
        QStringList lines = QString::fromUtf8(find.readAllStandardOutput())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList rows;
        for (qsizetype i = 1; i < lines.size(); ++i) { // the header first
            const QStringList cells = lines[i].split(QLatin1Char('\t'));
            // Cells 5, 2 and 4 of the tool's tab-separated line are code, vendor and group, put in
            // the order Rows uses. value() gives an empty text for a line that is too short, so a
            // malformed line fails the comparison and does not stop the test program.
            rows << QStringList {cells.value(5), cells.value(2), cells.value(4)}.join(
                QLatin1Char('|'));
        }
        return rows;
    }
    // The code of the current record, that is the selected part, whereas Codes lists every row of
    // the result.
    QString CurrentCode() const { return form->resultQuery().fieldText(QStringLiteral("Code")); }
    QStringList Codes() const
    {
        QStringList codes;
        for (int row = 0; row < form->resultQuery().recordCount(); ++row)
            codes << form->resultQuery().text(
                row, form->resultQuery().fieldIndex(QStringLiteral("Code")));
        return codes;
    }

    TTempSettings settings; // the cache folder with them
    QTemporaryDir program;
    std::unique_ptr<TMainWindow> form;
    std::unique_ptr<TNavigationPanels> nf;
};

// Types each text into the box and compares the list with the output of dravok-find row by row, so
// the order is checked along with the content.
TEST_F(AnywhereBox, ListsTheRowsOfDravokFindInItsOrder)
{
    Start(Dravok, Joints);
    WaitForIndex();
    EXPECT_TRUE(QFile::exists(Box()->indexFile()));
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("AnywhereProgress"))->isHidden())
        << "the build's progress is gone from the status bar";
    EXPECT_EQ(Field()->placeholderText(),
              QStringLiteral("Find anywhere: code, OEM number or name (Ctrl+K)"));
    // `rows` is the number of parts expected from both vendors and all groups together, although
    // the window stands in Dravok's joints: "FL-1" gives 2 because it also begins FL-12, and
    // "шрус" gives 3 because Kronvel's joint counts.
    struct Case
    {
        const char *text;
        int rows;
    };
    // A code, a code's beginning, an OEM number with blanks and with dashes, a Russian word, an
    // English word, nothing.
    for (const Case &c : std::vector<Case> {{"DR-1", 1},
                                            {"FL-1", 2},
                                            {"2108 2215012", 2},
                                            {"2108-2215012", 2},
                                            {"шрус", 3},
                                            {"filter", 2},
                                            {"zzzz", 0}}) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        Type(text);
        const QStringList rows = Rows();
        // The fixed number is checked beside the comparison, since two lists that are both wrongly
        // empty would be equal.
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows, FindRows(text));
        EXPECT_EQ(Count()->text(),
                  c.rows ? QStringLiteral("Found: %1").arg(c.rows)
                         : QStringLiteral("Nothing found"));
    }
    // The OEM match says the number as the catalogue writes it.
    Type(QStringLiteral("2108 2215012"));
    // One typed number, two spellings in the answer: row 1 is Kronvel's part, written with a
    // blank, and row 0 Dravok's, written with a dash.
    EXPECT_EQ(List()->topLevelItem(1)->text(4), QStringLiteral("OEM 2108 2215012"));
    EXPECT_EQ(List()->topLevelItem(0)->text(4), QStringLiteral("OEM 2108-2215012"));
}

// Goes through the box by keyboard: open, close, a jump within the current group, Back, then a
// jump into another group that needs a confirmation and a second start-up sequence.
TEST_F(AnywhereBox, EnterJumpsThroughAChangeOfGroupEscClosesBackReturns)
{
    Start(Dravok, Joints);
    WaitForIndex();
    ASSERT_TRUE(ResultGridOf(*form)->isVisible());

    // Ctrl+K puts the cursor in the box; Esc closes its list and the result list is back.
    QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(Field()->hasFocus());
    Type(QStringLiteral("DR-2"));
    EXPECT_FALSE(ResultGridOf(*form)->isVisible()) << "the rows take the result list's place";
    QTest::keyClick(Field(), Qt::Key_Escape);
    EXPECT_TRUE(List()->isHidden());
    EXPECT_TRUE(ResultGridOf(*form)->isVisible());
    // Both joints are still listed, so the text typed into the box did not act as a filter of the
    // main search.
    EXPECT_EQ(Codes(), (QStringList {QStringLiteral("DR-1"), QStringLiteral("DR-2")}));

    // Enter in the same vendor and group: the part selected, Back returns to the whole list.
    Type(QStringLiteral("DR-2"));
    int searches = form->searchesRun();
    QTest::keyClick(Field(), Qt::Key_Return);
    WaitForSearch(searches + 1);
    EXPECT_EQ(CurrentCode(), QStringLiteral("DR-2"));
    EXPECT_TRUE(List()->isHidden());
    ASSERT_TRUE(form->resultTools().history().CanGoBack());
    searches = form->searchesRun();
    form->resultTools().BackActionExecute();
    WaitForSearch(searches + 1);
    EXPECT_EQ(Codes(), (QStringList {QStringLiteral("DR-1"), QStringLiteral("DR-2")}));

    // A part of another group: the change is asked, the group panel offers it, the part selected.
    TPromptRecorder prompts;
    prompts.answerNext(TPromptResult::Yes);
    bool offered = false;
    // Accepts without choosing anything. The combo boxes must already stand on Dravok and Filters
    // when the panel appears, so the selection can have come from the jump alone.
    form->seams().onSplashShown = [&](TSplashForm &splash) {
        offered = splash.findChild<TIdComboBox *>(QStringLiteral("VendorComboBox"))->currentId()
                == Dravok
            && splash.findChild<TIdComboBox *>(QStringLiteral("GroupComboBox"))->currentId()
                == Filters;
        splash.Accept();
    };
    Type(QStringLiteral("FL-12"));
    // Enter is pressed without moving to a row, so the wanted part has to be the first one.
    ASSERT_EQ(Rows().value(0), QStringLiteral("FL-12|Dravok|Filters"));
    searches = form->searchesRun();
    QTest::keyClick(Field(), Qt::Key_Return);
    QStringList questions;
    // Other kinds of message may be recorded during the change of group; the confirmations are
    // picked out so that exactly one question is required.
    for (const TPromptRecorder::Shown &shown : prompts.shown())
        if (shown.kind == TPromptKind::Confirmation)
            questions << shown.text;
    EXPECT_EQ(questions,
              QStringList {QStringLiteral("The part FL-12 belongs to Dravok, Filters. "
                                          "Change to this vendor and group?")});
    EXPECT_TRUE(offered);
    EXPECT_EQ(form->state().SelectedGroupID, Filters);
    WaitForSearch(searches + 1);
    EXPECT_EQ(CurrentCode(), QStringLiteral("FL-12"));
    // The index of the same catalogue is used again after the change of group; the jump's text
    // is not looked up again over the part it selected.
    WaitForIndex();
    QTest::qWait(100);
    EXPECT_TRUE(List()->isHidden());
    EXPECT_TRUE(ResultGridOf(*form)->isVisible());
    EXPECT_EQ(CurrentCode(), QStringLiteral("FL-12"));
}

// Replaces the catalogue file while the program runs and expects the new part once the start-up
// sequence has run again. KR-77 is looked up before and after: absent from the first index,
// present in the second.
TEST_F(AnywhereBox, ACatalogueReplacedUnderTheProgramGetsItsIndexRebuiltAtTheNextStart)
{
    Start(Dravok, Joints);
    WaitForIndex();
    Type(QStringLiteral("KR-77"));
    EXPECT_TRUE(Rows().isEmpty());
    // A data update renames a new catalogue over the old one, then the start-up sequence runs
    // again (as after a change of group).
    QTemporaryDir next;
    ASSERT_TRUE(next.isValid());
    MakeCatalogue(next.path(), QStringLiteral("KR-77"));
    const QString file = program.path() + QStringLiteral("/database.sqb");
    // rename(2) puts the new file in the place of the old in one step, which QFile::rename refuses
    // to do when the target exists. A process that still has the old file open keeps reading the
    // old content.
    ASSERT_EQ(
        std::rename(QFile::encodeName(next.path() + QStringLiteral("/database.sqb")).constData(),
                    QFile::encodeName(file).constData()),
        0);
    const int searches = form->searchesRun();
    form->seams().onSplashShown = [](TSplashForm &splash) {
        splash.ChooseVendor(Kronvel);
        splash.ChooseGroup(Joints);
        splash.Accept();
    };
    form->ShiftGroupActionExecute();
    WaitForSearch(searches + 1);
    WaitForIndex();
    Type(QStringLiteral("KR-77"));
    EXPECT_EQ(Rows(), QStringList {QStringLiteral("KR-77|Kronvel|CV joints")});
    // The tool was told not to build, so equal rows also show that the index on disk is the
    // rebuilt one.
    EXPECT_EQ(Rows(), FindRows(QStringLiteral("KR-77")));
}

TEST_F(AnywhereBox, ACacheFolderThatCannotBeWrittenMeansNoIndexAndTheSearchStillWorks)
{
    // The cache path is put below a regular file. No folder can be created there, whoever runs the
    // test, whereas permission bits would not hold back root.
    QFile blocker(settings.root() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Set before Start, because the window looks for its cache folder while it is starting up.
    qputenv("XDG_CACHE_HOME", (blocker.fileName() + QStringLiteral("/cache")).toUtf8());
    Start(Dravok, Joints);
    DRAVOK_TRY_EQ(int(Box()->indexState()), int(partindex::TIndexState::NoCacheFolder), 5000);
    EXPECT_EQ(Count()->text(),
              QStringLiteral("No search index: the cache folder cannot be written."));
    // Keys are sent directly and not through Type, which waits for a list that stays hidden in
    // this state.
    QTest::keyClicks(Field(), QStringLiteral("DR-1"));
    QTest::qWait(100);
    EXPECT_TRUE(List()->isHidden());
    EXPECT_EQ(Count()->text(),
              QStringLiteral("No search index: the cache folder cannot be written."));
    // The main search with its name filter runs on the plain statement.
    const int searches = form->searchesRun();
    Control<QLineEdit>(*nf, "NameEdit")->setText(QStringLiteral("outer"));
    WaitForSearch(searches + 1);
    EXPECT_EQ(Codes(), QStringList {QStringLiteral("DR-1")});
    EXPECT_FALSE(form->searchScheduler()->LastSearchUsedIndex());
}

// Runs each filter twice, first with the index and then without it, and requires the same codes in
// the same order both times.
TEST_F(AnywhereBox, TheNameAndCodeFiltersUseTheIndexWithTheRowsOfThePlainStatement)
{
    Start(Dravok, Joints);
    WaitForIndex();
    struct Case
    {
        // `field` is the object name of a filter on the navigation panels. `indexed` tells whether
        // the first run may use the index: "in" has two characters, one short of the three needed,
        // and falls back to the plain statement even with an index file set.
        const char *field;
        const char *text;
        bool indexed;
    };
    // Words of three characters or more come from the index; a shorter one falls back.
    for (const Case &c : std::vector<Case> {{"NameEdit", "joint", true},
                                            {"NameEdit", "шрус", true},
                                            {"NameEdit", "in", false},
                                            {"CodeEdit", "DR-", true}}) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        auto *edit = Control<QLineEdit>(*nf, c.field);
        int searches = form->searchesRun();
        // Set anew in each round, because the second half of the round before has taken the index
        // away.
        form->searchScheduler()->SearchIndex().SetIndexFile(Box()->indexFile().toStdString());
        edit->setText(QString::fromUtf8(c.text));
        WaitForSearch(searches + 1);
        EXPECT_EQ(form->searchScheduler()->LastSearchUsedIndex(), c.indexed);
        const QStringList indexed = Codes();
        // An empty file name switches the index off for the comparison run.
        form->searchScheduler()->SearchIndex().SetIndexFile(std::string());
        searches = form->searchesRun();
        // Setting the text a line edit already has emits no textChanged and would start no search,
        // so the field is emptied, waited for, and then filled again.
        edit->setText(QString());
        WaitForSearch(searches + 1);
        searches = form->searchesRun();
        edit->setText(QString::fromUtf8(c.text));
        WaitForSearch(searches + 1);
        EXPECT_FALSE(form->searchScheduler()->LastSearchUsedIndex());
        EXPECT_EQ(indexed, Codes());
        searches = form->searchesRun();
        // Leaves the field empty so that the next case starts from the whole list, with no filter
        // of this one still in force.
        edit->setText(QString());
        WaitForSearch(searches + 1);
    }
}

} // namespace
