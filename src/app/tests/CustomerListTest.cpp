// The customer list in the main window: adding from the result list and the detail panel, the
// merge, quantities and notes, removal and undo, the commands on the lists, the jump to a line's
// part, print, export, copy, the panel's visibility, a restart and a part that left the
// catalogue.
#include "app/CustomerListPanel.h"
#include "app/CustomerListTools.h"
#include "app/MainWindow.h"
#include "app/ResultTools.h"
#include "app/tests/MainWindowParts.h"
#include "core/AppContext.h"
#include "lists/ListText.h"
#include "mkcatalog/CatalogBuilder.h"
#include "navigation/NavigationPanels.h"
#include "splash/SplashForm.h"
#include "testsupport/PromptRecorder.h"
#include "testsupport/TempSettings.h"
#include "testsupport/Waits.h"
#include "widgets/IdComboBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Vendors, groups, car mark and model by fixed ids; the tests compare them with the ids stored in
// the list's lines and with the window's selected vendor.
enum : int { Dravok = 1, Kronvel = 2, Joints = 11, Filters = 12, Lada = 20, Samara = 30 };

// Dravok's joints DR-1..DR-3 (car tables) and filter FL-1 (text links), Kronvel's joint KR-1;
// `withoutDr3`: the same catalogue after an update that dropped DR-3.
void MakeCatalogue(const QString &folder, bool withoutDr3 = false)
{
    // The function is called a second time on the same folder to imitate a data update, so an
    // earlier file is removed and the builder starts from nothing.
    QFile::remove(folder + QStringLiteral("/database.sqb"));
    TCatalogBuilder b(folder + QStringLiteral("/database.sqb"));
    b.addVendor(QStringLiteral("Dravok"), Dravok);
    b.addVendor(QStringLiteral("Kronvel"), Kronvel);
    b.addGroup(QStringLiteral("CV joints"), std::nullopt, Joints);
    b.addGroup(QStringLiteral("Filters"), std::nullopt, Filters);
    // The last argument goes with the kind of car link the group's parts get below: 1 for the
    // joints, which have rows in the car tables, 0 for the filters, which have a text link.
    b.addVG(Dravok, Joints, 1);
    b.addVG(Dravok, Filters, 0);
    b.addVG(Kronvel, Joints, 1);
    b.addSubGroup(QStringLiteral("ШРУС наружный"), QStringLiteral("Outer CV joint"), std::nullopt,
                  5);
    b.addMark(QStringLiteral("VAZ (LADA)"), 0, 0, Lada);
    b.addModel(Lada, QStringLiteral("2109"), std::nullopt, Samara);
    const auto part = [&](int id, int vendor, const char *code, const QString &name,
                          const char *oems, int group) {
        TPartRow row;
        // The id is given and not left to the builder, so FL-1 and KR-1 keep 4 and 5 when DR-3 is
        // left out. With running numbers, the lines of a stored list would point at other parts
        // after the update.
        row.id = id;
        row.vendor = vendor;
        row.code = QString::fromLatin1(code);
        row.name = name;
        row.engName = name;
        b.addPart(row);
        b.addOEMRelated(id, QString::fromLatin1(oems));
        // Joints are tied to a mark, model and subgroup added above; subgroup 5 is the one named
        // "Outer CV joint". Other groups get the car as plain text.
        if (group == Joints) {
            TPartCompatRow car;
            car.part = id;
            car.group = Joints;
            car.subGroup = 5;
            car.mark = Lada;
            car.model = Samara;
            b.addPartCompat(car);
        } else {
            b.addTextCompat(
                {id, vendor, group, std::nullopt, QStringLiteral("VAZ 2109"), std::nullopt});
        }
    };
    part(1, Dravok, "DR-1", QStringLiteral("Шрус наружный"), "2108-2215012", Joints);
    part(2, Dravok, "DR-2", QStringLiteral("Joint; with \"quotes\""), "1111-1", Joints);
    if (!withoutDr3)
        part(3, Dravok, "DR-3", QStringLiteral("Joint three"), "2222-2", Joints);
    part(4, Dravok, "FL-1", QStringLiteral("Filter"), "3333-3", Filters);
    part(5, Kronvel, "KR-1", QStringLiteral("Kronvel joint"), "2108 2215012", Joints);
    b.finish();
}

// Reads an exported file with Python's csv module, so the export is judged by a parser that shares
// no code with it. utf-8-sig drops the byte order mark, and newline='' keeps line breaks inside
// quoted cells. The rows come back as JSON; if Python fails, the array is empty and the callers'
// checks of the row count fail.
QJsonArray PythonCsv(const QString &path, QChar separator)
{
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,json,sys\n"
                        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                        "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))"),
         path, QString(separator)});
    EXPECT_TRUE(python.waitForFinished(30000));
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Runs the main window with its customer list panel on a temporary catalogue and temporary
// settings. SetUp already starts the program in Dravok's joints. Calling Start again works as a
// restart: the window and the context are new, while the settings and the stored lists remain.
// Widgets are looked up by object name at each use, because a restart replaces them all.
class CustomerList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        MakeCatalogue(program.path());
        Start();
    }
    void TearDown() override
    {
        // The window goes before the panels it was given, here and in Start.
        form.reset();
        nf.reset();
        AppContext().Reset();
    }

    // Begins by taking down a running window, so a test can call it in the middle to see what
    // survives a restart. Vendor and group are picked in the splash form as a user would pick
    // them.
    void Start(int vendor = Dravok, int group = Joints)
    {
        form.reset();
        nf.reset();
        AppContext().Reset();
        TSplashForm::ResetStartModeHandled();
        form = std::make_unique<TMainWindow>();
        form->seams().splashTiming.sleep = [](int) {};
        form->seams().searchQuietPeriod = std::chrono::milliseconds(50);
        form->FormCreate();
        // FormCreate has to come first, and the folder must be set before NavigationFormCreate
        // runs the start-up sequence on the catalogue in it.
        AppContext().ProgramFolder = program.path() + QLatin1Char('/');
        form->seams().onSplashShown = Choose(vendor, group);
        nf = std::make_unique<TNavigationPanels>();
        form->NavigationFormCreate(nf.get());
        ASSERT_TRUE(form->mainWindowToBeShown());
        WaitForSearch(1);
        form->resize(1200, 800);
        form->show();
        form->activateWindow();
        // The tests send keys and ask for QApplication::focusWidget(), which is null unless a
        // window of the program is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The layout settles a little after the window is shown; the tests click at positions
        // inside the lists, so they wait for it.
        DRAVOK_TRY_EQ(form->state().LayoutMode, 1, 5000);
    }
    static std::function<void(TSplashForm &)> Choose(int vendor, int group)
    {
        // Returned as a function that owns copies of the ids, so it can stay in the window's seams
        // for later changes of group.
        return [vendor, group](TSplashForm &splash) {
            splash.ChooseVendor(vendor);
            splash.ChooseGroup(group);
            splash.Accept();
        };
    }
    // `count` is the total since the window was created, not the number of new searches. The extra
    // 120 ms leave room for a follow-up search, which starts after the 50 ms quiet period.
    void WaitForSearch(int count)
    {
        DRAVOK_TRY_TRUE(form->searchesRun() >= count && form->state().SearchHold.load() == 0
                            && form->resultQuery().active(),
                        5000);
        QTest::qWait(120);
    }
    QString CurrentCode() const { return form->resultQuery().fieldText(QStringLiteral("Code")); }
    int RowOf(const char *code) const
    {
        const int column = form->resultQuery().fieldIndex(QStringLiteral("Code"));
        for (int row = 0; row < form->resultQuery().recordCount(); ++row)
            if (form->resultQuery().text(row, column) == QLatin1String(code))
                return row;
        // -1 when the code is not in the current result; SelectRows checks for it before it uses
        // the row.
        return -1;
    }
    void SelectRows(std::initializer_list<const char *> codes)
    {
        QTableView *grid = ResultGridOf(*form);
        grid->clearSelection();
        for (const char *code : codes) {
            ASSERT_GE(RowOf(code), 0) << code;
            // Adds the row to the selection and makes it current, where selectRow would drop the
            // rows chosen before. After {"DR-1", "DR-3"} both are selected and DR-3 is the current
            // one.
            grid->selectionModel()->setCurrentIndex(grid->model()->index(RowOf(code), 0),
                                                    QItemSelectionModel::Select
                                                        | QItemSelectionModel::Rows);
        }
    }
    TCustomerListPanel *Panel() const
    {
        return form->findChild<TCustomerListPanel *>(QStringLiteral("CustomerListToolPanel"));
    }
    QTableView *Lines() const { return Panel()->view(); }
    QAction *PanelAction(const char *name) const
    {
        return Panel()->findChild<QAction *>(QString::fromLatin1(name));
    }
    // Code and quantity of every line, "DR-1 x2".
    QStringList Shown() const
    {
        QStringList shown;
        const QAbstractItemModel *m = Lines()->model();
        for (int row = 0; row < m->rowCount(); ++row)
            shown << m->index(row, TListLineModel::CodeColumn).data().toString()
                    + QStringLiteral(" x")
                    + m->index(row, TListLineModel::QuantityColumn).data().toString();
        return shown;
    }
    QString Totals() const
    {
        return Panel()->findChild<QLabel *>(QStringLiteral("CustomerListTotals"))->text();
    }
    QString Title() const
    {
        return Panel()->findChild<QLabel *>(QStringLiteral("CustomerListTitle"))->text();
    }
    QStringList ChooserItems() const
    {
        const auto *chooser
            = Panel()->findChild<QComboBox *>(QStringLiteral("CustomerListChooser"));
        QStringList items;
        for (int i = 0; i < chooser->count(); ++i)
            items << chooser->itemText(i);
        return items;
    }
    void AddByInsert(std::initializer_list<const char *> codes)
    {
        SelectRows(codes);
        // The previous step may have left the focus in the customer list, where the keys have
        // another meaning.
        ResultGridOf(*form)->setFocus();
        QTest::keyClick(ResultGridOf(*form), Qt::Key_Insert);
    }
    void DoubleClick(int row, int column)
    {
        const QModelIndex index = Lines()->model()->index(row, column);
        const QPoint at = Lines()->visualRect(index).center();
        // A real double click reaches the widget as a click followed by the double click, so both
        // are sent. They go to the viewport, the part of an item view that receives the mouse.
        QTest::mouseClick(Lines()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Lines()->viewport(), Qt::LeftButton, {}, at);
    }
    // List titles end with the date of the list, in the short form of the default locale; the
    // expected titles are built the same way.
    QString Today() const { return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat); }

    TTempSettings settings;
    QTemporaryDir program;
    std::unique_ptr<TNavigationPanels> nf;
    std::unique_ptr<TMainWindow> form;
};

} // namespace

// Follows the panel's visibility through its three switches, the close button, the View menu entry
// and the reset of the view, with a restart in between to see that a closed panel stays closed.
TEST_F(CustomerList, PanelBesideTheDetailsIsAToolPanelOfTheViewMenu)
{
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(Panel()->isVisible()) << "shown the first time";
    EXPECT_TRUE(Panel()->usable());
    EXPECT_EQ(Panel()->caption(), QStringLiteral("Customer list"));
    EXPECT_EQ(Title(), QStringLiteral("No list yet: add a part to start one"));
    EXPECT_EQ(Totals(), QStringLiteral("0 lines, total quantity 0"));
    QAction *entry = form->findChild<QAction *>(QStringLiteral("CustomerListAction"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("C&ustomer list"));

    // The close button and the View menu; remembered at the next start.
    emit Panel()->closeClicked();
    EXPECT_FALSE(Panel()->isVisible());
    Start();
    EXPECT_FALSE(Panel()->isVisible());
    // Fetched again, because the restart destroyed the window and the earlier action with it.
    entry = form->findChild<QAction *>(QStringLiteral("CustomerListAction"));
    entry->trigger();
    EXPECT_TRUE(Panel()->isVisible());
    entry->trigger();
    EXPECT_FALSE(Panel()->isVisible());
    form->findChild<QAction *>(QStringLiteral("VisResetAction"))->trigger();
    EXPECT_TRUE(Panel()->isVisible()) << "the reset of the view shows it again";
}

// Adds parts by key, by context menu and by the detail panel's button, and expects one line for
// each part, with the quantity rising when the same part comes again.
TEST_F(CustomerList, InsertAndBothContextMenusAddSeveralRowsAndMergeTheSamePart)
{
    AddByInsert({"DR-1", "DR-3"});
    EXPECT_EQ(Shown(), (QStringList {"DR-1 x1", "DR-3 x1"}));
    // No list existed before: the first part added makes one under the default name.
    EXPECT_EQ(Title(), QStringLiteral("New list · ") + Today());
    EXPECT_EQ(Totals(), QStringLiteral("2 lines, total quantity 2"));
    EXPECT_EQ(Lines()->selectionModel()->selectedRows().size(), 2) << "the added lines";
    const TListLine &first = Panel()->model().lineAt(0);
    // The line holds its own copy of the vendor, group, name and OEM numbers. That copy is what
    // keeps it readable when the part is no longer in the catalogue.
    EXPECT_EQ(first.Part.VendorId, Dravok);
    EXPECT_EQ(first.Part.GroupId, Joints);
    EXPECT_EQ(first.Part.VendorName, QStringLiteral("Dravok"));
    EXPECT_EQ(first.Part.Name, QStringLiteral("Шрус наружный"));
    EXPECT_EQ(first.Part.OemNumbers, QStringLiteral("2108-2215012"));

    // The result list's context menu: the same part raises its quantity.
    SelectRows({"DR-1"});
    QAction *add = ResultGridOf(*form)->findChild<QAction *>(QStringLiteral("AddToListAction"));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(ResultGridOf(*form)->actions().contains(add)) << "in the context menu";
    add->trigger();
    EXPECT_EQ(Shown(), (QStringList {"DR-1 x2", "DR-3 x1"}));

    // The detail panel: its button and its context menu add the part it shows.
    SelectRows({"DR-2"});
    // The detail panel loads its part after the selection has changed. Both waits are needed so
    // that the button below adds DR-2 and not the part shown before.
    DRAVOK_TRY_EQ(DetailPanelOf(*form)->CodeText(), QStringLiteral("DR-2"), 3000);
    DRAVOK_TRY_TRUE(DetailPanelOf(*form)->Loaded(), 3000);
    auto *button
        = DetailPanelOf(*form)->findChild<QToolButton *>(QStringLiteral("AddToListButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // A new part goes to the end of the list, whatever its code, and a repeated one keeps its
    // line's place.
    EXPECT_EQ(Shown(), (QStringList {"DR-1 x2", "DR-3 x1", "DR-2 x1"}));
    QAction *detailAdd
        = DetailPanelOf(*form)->findChild<QAction *>(QStringLiteral("AddPartToListAction"));
    ASSERT_NE(detailAdd, nullptr);
    EXPECT_TRUE(DetailPanelOf(*form)->actions().contains(detailAdd));
    EXPECT_EQ(DetailPanelOf(*form)->contextMenuPolicy(), Qt::ActionsContextMenu);
    detailAdd->trigger();
    EXPECT_EQ(Shown(), (QStringList {"DR-1 x2", "DR-3 x1", "DR-2 x2"}));
    // 2 of DR-1, 1 of DR-3 and 2 of DR-2: three lines, quantity 5.
    EXPECT_EQ(Totals(), QStringLiteral("3 lines, total quantity 5"));
}

TEST_F(CustomerList, QuantityAndNoteAreEditedInPlaceWithinTheBounds)
{
    AddByInsert({"DR-1"});
    QTableView *view = Lines();
    view->setFocus();
    // Edits one cell of the first line by keyboard. F2 opens the editor, which then has the focus:
    // a spin box for the quantity, a line edit for the note. Its content is selected first so that
    // the typed text replaces it.
    const auto typeInto = [&](int column, const QString &text) {
        view->setCurrentIndex(view->model()->index(0, column));
        QTest::keyClick(view, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->selectAll();
        else if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits the editor's value queued
    };
    typeInto(TListLineModel::QuantityColumn, QStringLiteral("12"));
    EXPECT_EQ(Shown(), (QStringList {"DR-1 x12"}));
    EXPECT_EQ(Totals(), QStringLiteral("1 line, total quantity 12"));
    typeInto(TListLineModel::NoteColumn, QStringLiteral("left side"));
    EXPECT_EQ(view->model()->index(0, TListLineModel::NoteColumn).data().toString(),
              QStringLiteral("left side"));

    // The quantity's editor takes whole numbers from 1 to 9999 only.
    view->setCurrentIndex(view->model()->index(0, TListLineModel::QuantityColumn));
    QTest::keyClick(view, Qt::Key_F2);
    auto *spin = qobject_cast<QSpinBox *>(QApplication::focusWidget());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 9999);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("99999"));
    QTest::keyClick(spin, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(), (QStringList {"DR-1 x9999"})) << "the fifth digit is not taken";
    // Set from elsewhere out of bounds: refused with the reason, the line as it was.
    for (const int bad : {0, 10000}) {
        TPromptRecorder prompts;
        // Goes past the editor's own limits straight to the model, which must refuse the value
        // itself. The recorder is created inside the loop, so each value has to bring exactly one
        // message.
        EXPECT_FALSE(
            view->model()->setData(view->model()->index(0, TListLineModel::QuantityColumn), bad));
        EXPECT_EQ(Shown(), (QStringList {"DR-1 x9999"})) << bad;
        EXPECT_EQ(prompts.count(), 1) << bad;
    }
    // Adding it once more would pass 9999: refused, nothing changed.
    TPromptRecorder prompts;
    // Insert adds one to the existing line, 9999 + 1 = 10000, which is over the bound; the line
    // must not be cut down to the bound or doubled.
    AddByInsert({"DR-1"});
    EXPECT_EQ(Shown(), (QStringList {"DR-1 x9999"}));
    EXPECT_EQ(prompts.count(), 1);
}

TEST_F(CustomerList, DeleteRemovesTheSelectedLinesAndCtrlZPutsThemBack)
{
    AddByInsert({"DR-1", "DR-2", "DR-3"});
    QTableView *view = Lines();
    view->clearSelection();
    // The first and the last line are selected and the middle one is left, so the undo has to put
    // two lines back at separate places.
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(view->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(Shown(), (QStringList {"DR-2 x1"}));
    view->selectRow(0);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_TRUE(PanelAction("UndoCustomerRemovalAction")->isEnabled());
    // Each Ctrl+Z takes back one deletion, the latest first: this one returns DR-2, the next one
    // returns DR-1 and DR-3 together. After two steps nothing is left to undo and the action is
    // disabled.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), (QStringList {"DR-2 x1"}));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), (QStringList {"DR-1 x1", "DR-2 x1", "DR-3 x1"})) << "at their places";
    EXPECT_FALSE(PanelAction("UndoCustomerRemovalAction")->isEnabled());
}

// Takes two lists through creation, switching, renaming and deletion. The name dialog is replaced
// by a callback that records what it was asked and gives the answer set at that moment.
TEST_F(CustomerList, NewRenameSwitchAndDeleteLists)
{
    QStringList asked;
    // No value stands for a cancelled dialog, which differs from an empty name: the first passes
    // silently, the second is refused with a message.
    std::optional<QString> answer = QStringLiteral("Ivanov");
    form->seams().listNameOverride = [&](const QString &title, const QString &current) {
        asked << title + u'|' + current;
        return answer;
    };
    PanelAction("NewCustomerListAction")->trigger();
    AddByInsert({"DR-1"});
    // The blanks at both ends are there to be trimmed, as the title checked below shows.
    answer = QStringLiteral("  Petrov, brake job  ");
    PanelAction("NewCustomerListAction")->trigger();
    AddByInsert({"DR-2"});
    // The default name is offered again for the second list, although the first was given a name
    // of its own.
    EXPECT_EQ(asked, (QStringList {"New list|New list", "New list|New list"}));
    EXPECT_EQ(Title(), QStringLiteral("Petrov, brake job · ") + Today());
    EXPECT_EQ(ChooserItems(),
              (QStringList {QStringLiteral("Petrov, brake job · ") + Today(),
                            QStringLiteral("Ivanov · ") + Today()}))
        << "most recent first";

    // Switch.
    auto *chooser = Panel()->findChild<QComboBox *>(QStringLiteral("CustomerListChooser"));
    chooser->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), which a combo box sends when the user
    // picks an entry, so the signal is emitted by hand.
    emit chooser->activated(1);
    EXPECT_EQ(Shown(), (QStringList {"DR-1 x1"}));
    // Using a list moves it to the top of the chooser, so after the switch the current list is the
    // first entry again.
    EXPECT_EQ(ChooserItems().first(), QStringLiteral("Ivanov · ") + Today());

    // Rename: cancelled changes nothing, an empty name is refused.
    answer = std::nullopt;
    PanelAction("RenameCustomerListAction")->trigger();
    EXPECT_EQ(asked.last(), QStringLiteral("Rename list|Ivanov"));
    EXPECT_EQ(Title(), QStringLiteral("Ivanov · ") + Today());
    {
        TPromptRecorder prompts;
        answer = QStringLiteral("   ");
        PanelAction("RenameCustomerListAction")->trigger();
        EXPECT_EQ(prompts.count(), 1);
        EXPECT_EQ(Title(), QStringLiteral("Ivanov · ") + Today());
    }
    answer = QStringLiteral("Ivanov, clutch");
    PanelAction("RenameCustomerListAction")->trigger();
    EXPECT_EQ(Title(), QStringLiteral("Ivanov, clutch · ") + Today());
    EXPECT_EQ(ChooserItems().first(), QStringLiteral("Ivanov, clutch · ") + Today());

    // Delete asks first; No keeps the list.
    TPromptRecorder prompts;
    prompts.answerNext(TPromptResult::No);
    PanelAction("DeleteCustomerListAction")->trigger();
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown().last().kind, TPromptKind::Confirmation);
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("Delete the list \"Ivanov, clutch\" with its 1 line? This cannot be "
                             "undone."));
    // The answer was No: both lists are still there.
    EXPECT_EQ(ChooserItems().size(), 2);
    prompts.answerNext(TPromptResult::Yes);
    PanelAction("DeleteCustomerListAction")->trigger();
    EXPECT_EQ(ChooserItems(), (QStringList {QStringLiteral("Petrov, brake job · ") + Today()}));
    EXPECT_EQ(Shown(), (QStringList {"DR-2 x1"})) << "the other list takes its place";
}

// Builds one list with parts of two vendors, then jumps to each by double click: DR-3 lies in the
// current vendor and group, KR-1 needs a confirmed change.
TEST_F(CustomerList, DoubleClickJumpsToThePartThroughAChangeOfVendorAndGroup)
{
    AddByInsert({"DR-3"});
    // Kronvel's joint, added in its own vendor's list.
    form->seams().onSplashShown = Choose(Kronvel, Joints);
    form->ShiftGroupActionExecute();
    WaitForSearch(form->searchesRun() + 1);
    AddByInsert({"KR-1"});
    form->seams().onSplashShown = Choose(Dravok, Joints);
    form->ShiftGroupActionExecute();
    WaitForSearch(form->searchesRun() + 1);
    // The list does not belong to a vendor or group; the lines collected under both stand together
    // after each change.
    ASSERT_EQ(Shown(), (QStringList {"DR-3 x1", "KR-1 x1"}));
    // Gives the list a known current part, which Back has to select again after the jump.
    SelectRows({"DR-1"});
    EXPECT_EQ(CurrentCode(), QStringLiteral("DR-1"));

    // A line of the current vendor and group: the jump stays here; Back returns.
    int before = form->searchesRun();
    DoubleClick(0, TListLineModel::NameColumn);
    WaitForSearch(before + 1);
    // The jump works through the code filter on the navigation panels, so the field shows the
    // part's code; Back empties it again.
    EXPECT_EQ(Control<QLineEdit>(*nf, "CodeEdit")->text(), QStringLiteral("DR-3"));
    EXPECT_EQ(CurrentCode(), QStringLiteral("DR-3"));
    ASSERT_TRUE(form->resultTools().history().CanGoBack());
    before = form->searchesRun();
    form->findChild<QAction *>(QStringLiteral("BackAction"))->trigger();
    WaitForSearch(before + 1);
    EXPECT_TRUE(Control<QLineEdit>(*nf, "CodeEdit")->text().isEmpty());
    EXPECT_EQ(CurrentCode(), QStringLiteral("DR-1"));

    // Another vendor's: asked first, then the change of vendor and group and the jump.
    TPromptRecorder prompts;
    prompts.answerNext(TPromptResult::Yes);
    // Accepts the panel as it appears. Kronvel must already be chosen there, put in by the jump.
    form->seams().onSplashShown = [](TSplashForm &splash) { splash.Accept(); };
    DoubleClick(1, TListLineModel::CodeColumn);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("The part KR-1 belongs to Kronvel, CV joints. Change to this vendor "
                             "and group?"));
    EXPECT_EQ(form->state().SelectedVendorID, Kronvel);
    DRAVOK_TRY_EQ(CurrentCode(), QStringLiteral("KR-1"), 5000);
    EXPECT_EQ(Shown(), (QStringList {"DR-3 x1", "KR-1 x1"})) << "the list stays";

    // A double click on the quantity edits it instead.
    DoubleClick(0, TListLineModel::QuantityColumn);
    // Still the one question from before: a double click in this column asks for no jump.
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_NE(qobject_cast<QSpinBox *>(QApplication::focusWidget()), nullptr);
}

// Prints to a PDF through a replaced print dialog and reads the text back with pdftotext.
TEST_F(CustomerList, PrintGoesThroughThePrintDialogToAPdfWithTitleLinesAndTotals)
{
    AddByInsert({"DR-1", "DR-2"});
    SelectRows({"DR-1"});
    // Raises DR-1 to 2, so that the printed total, 2 + 1 = 3, differs from the number of lines.
    ResultGridOf(*form)->findChild<QAction *>(QStringLiteral("AddToListAction"))->trigger();
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("list.pdf"));
    int asked = 0;
    // Stands in for the dialog: it sets up the printer as a user's choice would and returns true
    // for "accepted". Returning false, as further down, means cancelled.
    form->seams().printDialogOverride = [&](QPrinter &printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    PanelAction("PrintCustomerListAction")->trigger();
    EXPECT_EQ(asked, 1);
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString &expected :
         {QStringLiteral("New list · ") + Today(), QStringLiteral("2 lines, total quantity 3"),
          QStringLiteral("DR-1"), QStringLiteral("DR-2"), QStringLiteral("Шрус наружный")})
        EXPECT_TRUE(printed.contains(expected)) << expected.toStdString() << "\n"
                                                << printed.left(800).toStdString();
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Hidden | QDir::Files).contains("list.pdf"));
    // Hidden files are counted too, since a temporary file often has a name that begins with a
    // dot.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Hidden | QDir::Files).size(), 1)
        << "no temporary file left";

    // Cancelled in the dialog: nothing printed.
    QFile::remove(pdf);
    form->seams().printDialogOverride = [&](QPrinter &) { return false; };
    PanelAction("PrintCustomerListAction")->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(CustomerList, ExportWritesCsvWithEitherSeparator)
{
    AddByInsert({"DR-1", "DR-2"});
    // A tab, both quote marks, a semicolon and a line break in one note: the cell must be quoted
    // properly to come back whole from the parser.
    Lines()->model()->setData(Lines()->model()->index(1, TListLineModel::NoteColumn),
                              QStringLiteral("two\tcells; \"quoted\"\nsecond line"));
    QTemporaryDir out;
    const struct
    {
        const char *action;
        QChar separator;
    } cases[]
        = {{"ExportCustomerListCommaAction", u','}, {"ExportCustomerListSemicolonAction", u';'}};
    for (const auto &c : cases) {
        // The path is given without a suffix, and the file is then looked for with ".csv" behind
        // it.
        QString path = out.filePath(QString::fromLatin1(c.action)); // the suffix is added
        form->seams().exportFileOverride = [&] { return path; };
        PanelAction(c.action)->trigger();
        QFile file(path + QStringLiteral(".csv"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.action;
        EXPECT_TRUE(file.readAll().startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte order mark";
        const QJsonArray rows = PythonCsv(file.fileName(), c.separator);
        // The header and two parts. The line break inside the note must not make a fourth row.
        ASSERT_EQ(rows.size(), 3) << c.action;
        EXPECT_EQ(rows[0].toArray(),
                  QJsonArray::fromStringList({"No.", "Code", "Vendor", "Name", "OEM numbers",
                                              "Quantity", "Note", "Status"}));
        EXPECT_EQ(rows[1].toArray(),
                  QJsonArray::fromStringList(
                      {"1", "DR-1", "Dravok", "Шрус наружный", "2108-2215012", "1", "", ""}));
        EXPECT_EQ(rows[2].toArray()[3].toString(), QStringLiteral("Joint; with \"quotes\""));
        EXPECT_EQ(rows[2].toArray()[6].toString(),
                  QStringLiteral("two\tcells; \"quoted\"\nsecond line"));
    }
    // The export button offers both.
    auto *button = Panel()->findChild<QToolButton *>(QStringLiteral("CustomerListExportButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    EXPECT_EQ(button->menu()->actions().size(), 2);

    // A file that cannot be written: an error, and nothing half-written.
    TPromptRecorder prompts;
    // The loop above has left a regular file under this name, so nothing can be created below it
    // and the export has to fail.
    EXPECT_FALSE(Panel()->ExportList(
        u',', out.filePath(QStringLiteral("ExportCustomerListCommaAction.csv/below.csv"))));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.lastText().startsWith(QStringLiteral("Unable to write the file")));
}

TEST_F(CustomerList, CopyPutsTheListAsTextOnTheClipboard)
{
    AddByInsert({"DR-1", "DR-2"});
    QGuiApplication::clipboard()->clear();
    PanelAction("CopyCustomerListAction")->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    // Compared with the function that makes the text; the checks after it pin down its form: title
    // line, tab-separated columns, totals at the end without a line break.
    EXPECT_EQ(copied, ListClipboardText(Panel()->model().listInfo(), Panel()->model().lines()));
    EXPECT_TRUE(copied.startsWith(QStringLiteral("New list · ") + Today() + u'\n'));
    EXPECT_TRUE(copied.contains(QStringLiteral("1\tDR-1\tDravok\tШрус наружный")));
    EXPECT_TRUE(copied.endsWith(QStringLiteral("2 lines, total quantity 2")));
}

// Makes two lists, returns to the older one and restarts. The content, the order and the choice of
// list must come back.
TEST_F(CustomerList, ListsLinesAndTheCurrentListSurviveARestart)
{
    form->seams().listNameOverride = [](const QString &, const QString &) {
        return std::optional<QString>(QStringLiteral("Sidorov"));
    };
    PanelAction("NewCustomerListAction")->trigger();
    AddByInsert({"DR-1", "DR-3"});
    Lines()->model()->setData(Lines()->model()->index(1, TListLineModel::QuantityColumn), 7);
    Lines()->model()->setData(Lines()->model()->index(1, TListLineModel::NoteColumn),
                              QStringLiteral("urgent"));
    form->seams().listNameOverride = [](const QString &, const QString &) {
        return std::optional<QString>(QStringLiteral("Workshop"));
    };
    PanelAction("NewCustomerListAction")->trigger();
    AddByInsert({"DR-2"});
    // Back to the first one: the last used list is current at the next start.
    auto *chooser = Panel()->findChild<QComboBox *>(QStringLiteral("CustomerListChooser"));
    // Entry 1 is "Sidorov", since the newer "Workshop" stands first. The signal alone makes the
    // switch.
    emit chooser->activated(1);
    ASSERT_EQ(Title(), QStringLiteral("Sidorov · ") + Today());

    Start();
    EXPECT_EQ(Title(), QStringLiteral("Sidorov · ") + Today());
    EXPECT_EQ(Shown(), (QStringList {"DR-1 x1", "DR-3 x7"}));
    EXPECT_EQ(Lines()->model()->index(1, TListLineModel::NoteColumn).data().toString(),
              QStringLiteral("urgent"));
    // 1 + 7 = 8: the changed quantity was stored too.
    EXPECT_EQ(Totals(), QStringLiteral("2 lines, total quantity 8"));
    EXPECT_EQ(ChooserItems().size(), 2);
}

// Stores a list, removes one of its parts from the catalogue and starts again. The line must stay,
// marked as missing, with the text it was saved with.
TEST_F(CustomerList, APartThatLeftTheCatalogueIsMarkedAndStillPrintable)
{
    AddByInsert({"DR-1", "DR-3"});
    // The window is closed before the catalogue file is removed and written anew, so that no open
    // connection holds the old one.
    form.reset();
    nf.reset();
    MakeCatalogue(program.path(), true); // a data update dropped DR-3
    Start();
    ASSERT_EQ(Shown(), (QStringList {"DR-1 x1", "DR-3 x1"}));
    const QAbstractItemModel *m = Lines()->model();
    EXPECT_FALSE(m->index(0, 0).data(TListLineModel::MissingRole).toBool());
    EXPECT_TRUE(m->index(1, 0).data(TListLineModel::MissingRole).toBool());
    EXPECT_TRUE(m->index(1, 0)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("not in the catalogue any more")));
    EXPECT_EQ(m->index(1, TListLineModel::NameColumn).data().toString(),
              QStringLiteral("Joint three"))
        << "kept as it was shown";
    // Its jump says why it cannot be shown.
    TPromptRecorder prompts;
    // One message and no question about a change of vendor: the missing part is noticed before a
    // jump is offered.
    DoubleClick(1, TListLineModel::CodeColumn);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("The part DR-3 of Dravok is not in the catalogue any more."));
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("list.csv"));
    ASSERT_TRUE(Panel()->ExportList(u';', path));
    const QJsonArray rows = PythonCsv(path, u';');
    ASSERT_EQ(rows.size(), 3);
    // Cell 7 is the last of the eight columns, the status, which is empty for a part still in the
    // catalogue.
    EXPECT_EQ(rows[2].toArray()[7].toString(), QStringLiteral("not in the catalogue any more"));
}

// Spoils the stored lists in two ways. A file that is no database is set aside and a new one
// begun; a folder that cannot be created leaves the program running with the panel switched off.
TEST_F(CustomerList, ADamagedFileIsKeptAsideWithOneNoticeAndAnUnusableFolderDisablesThePanel)
{
    AddByInsert({"DR-1"});
    const QString path = TListStore::DefaultFilePath();
    form.reset();
    nf.reset();
    // SQLite keeps changes in the -wal file and its index in -shm. Both belong to the old database
    // and are removed with it, so that the damaged file stands alone.
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        QFile::remove(file);
    {
        // The inner block closes the file, which writes out its bytes before Start opens it.
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(8192, 'x'));
    }
    {
        // Created before Start, because the notice comes during the start-up.
        TPromptRecorder prompts;
        Start();
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_TRUE(prompts.lastText().contains(QStringLiteral(".damaged-")))
            << prompts.lastText().toStdString();
        EXPECT_TRUE(Panel()->usable());
        AddByInsert({"DR-2"});
        // DR-1 is gone with the old file: the list was begun anew in a fresh store, which takes
        // parts as usual.
        EXPECT_EQ(Shown(), (QStringList {"DR-2 x1"}));
    }
    // A data folder that cannot be made: told once, the panel and its commands off.
    form.reset();
    nf.reset();
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile(folder).open(QIODevice::WriteOnly); // the folder's place taken by a regular file
    TPromptRecorder prompts;
    Start();
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_FALSE(Panel()->usable());
    EXPECT_FALSE(Panel()->body()->isEnabled());
    EXPECT_FALSE(
        ResultGridOf(*form)->findChild<QAction *>(QStringLiteral("AddToListAction"))->isEnabled());
    // The key is tried as well as the disabled action, so the shortcut cannot get round the state
    // of the panel.
    AddByInsert({"DR-2"});
    EXPECT_TRUE(Shown().isEmpty());
}

// Changes the stored lists through a second TListStore on the same file, as another running
// program would, and expects the open panel to follow without any action in the window.
TEST_F(CustomerList, AChangeByAnotherProgramShowsInThePanel)
{
    AddByInsert({"DR-1"});
    const qint64 listId = Panel()->model().listId();
    TListStore other; // the same user's second program
    ASSERT_TRUE(other.open(TListStore::DefaultFilePath(), program.path() + u'/').Opened);
    // Name and OEM numbers are left empty; the line still appears, by its code.
    TListPart part;
    part.PartId = 5;
    part.VendorId = Kronvel;
    part.GroupId = Joints;
    part.VendorName = QStringLiteral("Kronvel");
    part.Code = QStringLiteral("KR-1");
    other.addPart(listId, part, 3);
    other.renameList(listId, QStringLiteral("Shared"));
    // The panel learns of the change some time after it was written, so the rows are polled for up
    // to 5 seconds and not checked at once. The new name is waited for separately, since it was a
    // second write.
    DRAVOK_TRY_EQ(Shown(), (QStringList {"DR-1 x1", "KR-1 x3"}), 5000);
    DRAVOK_TRY_EQ(Title(), QStringLiteral("Shared · ") + Today(), 3000);
    EXPECT_EQ(ChooserItems(), (QStringList {QStringLiteral("Shared · ") + Today()}));
    // 1 of DR-1 and 3 of KR-1: the totals are worked out again from the reloaded lines.
    EXPECT_EQ(Totals(), QStringLiteral("2 lines, total quantity 4"));
}
