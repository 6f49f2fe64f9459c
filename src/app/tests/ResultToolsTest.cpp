// TMainWindow's result tools in the window: count and "nothing found", copying, CSV export,
// printing to PDF, the OEM look-up and its jumps, Back, the remembered window, the keyboard and
// the wheel, tool tips.
#include "app/ResultTools.h"
#include "app/MainWindow.h"
#include "app/ResultColumns.h"
#include "app/StatusBarInfo.h"
#include "app/tests/MainWindowParts.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "details/PartDetailPanel.h"
#include "dialogs/OemLookupWindow.h"
#include "mkcatalog/CatalogBuilder.h"
#include "mkcatalog/DemoCatalog.h"
#include "navigation/NavigationPanels.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "search/SearchScheduler.h"
#include "splash/SplashForm.h"
#include "testsupport/PromptRecorder.h"
#include "testsupport/TempSettings.h"
#include "testsupport/Waits.h"
#include "widgets/IdComboBox.h"
#include "widgets/NumberEdit.h"
#include "widgets/ToolPanel.h"
#include "widgets/ViewHelpers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// Fixed ids for the small catalogue, shared by the builder and the checks. The enum is unscoped,
// so the names pass as plain int to the builder and to the splash screen's choices.
enum : int {
    Dravok = 1,
    Kronvel = 2,
    Joints = 11, // car tables
    Filters = 12, // text links
    Lada = 20,
    Samara = 30,
};

// Dravok's joints (car tables) and filters (text links), Kronvel's joints; the OEM number
// 2108-2215012 under both brands; names with a tab, quotes and a line break.
void MakeCatalogue(const QString &folder)
{
    // Rows are added from the general to the particular: vendors and groups, their pairs, then
    // category, make, model and parts. finish() comes last, after the last row has been added.
    TCatalogBuilder b(folder + QStringLiteral("/database.sqb"));
    b.addVendor(QStringLiteral("Dravok"), Dravok);
    b.addVendor(QStringLiteral("Kronvel"), Kronvel);
    b.addGroup(QStringLiteral("CV joints"), std::nullopt, Joints);
    b.addGroup(QStringLiteral("Filters"), std::nullopt, Filters);
    // The last argument tells how the vendor's group is searched: 1 for car tables, 0 for text
    // links. It has to agree with the kind of compatibility row that the lambda below writes for
    // the group.
    b.addVG(Dravok, Joints, 1);
    b.addVG(Dravok, Filters, 0);
    b.addVG(Kronvel, Joints, 1);
    b.addSubGroup(QStringLiteral("ШРУС наружный"), QStringLiteral("Outer CV joint"), std::nullopt,
                  5);
    b.addMark(QStringLiteral("VAZ (LADA)"), 0, 0, Lada);
    b.addModel(Lada, QStringLiteral("2109"), std::nullopt, Samara);
    // Adds one part with its OEM numbers and ties it to the 2109. A joint gets a car row and a
    // filter a text link, because a search reads just the table that fits its group. The builder
    // gives the part its id, so the order of the calls below matters.
    const auto part = [&](int vendor, const QString &code, const QString &name, const QString &oems,
                          int group) {
        TPartRow row;
        row.vendor = vendor;
        row.code = code;
        row.name = name;
        row.engName = name;
        const int id = b.addPart(row);
        b.addOEMRelated(id, oems);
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
        return id;
    };
    // The first number is shared with the Kronvel part further down, which writes it with a blank
    // in place of the hyphen. A look-up of either form has to bring up both brands.
    part(Dravok, QStringLiteral("DR-1"), QStringLiteral("Шрус наружный"),
         QStringLiteral("2108-2215012, 2108-2215013"), Joints);
    part(Dravok, QStringLiteral("DR-2"), QStringLiteral("Joint\twith \"tab\""),
         QStringLiteral("1111-1"), Joints);
    part(Dravok, QStringLiteral("DR-3"),
         QStringLiteral("Joint with a very long name that does "
                        "not fit its column at all, really not"),
         QStringLiteral("2222-2"), Joints);
    part(Dravok, QStringLiteral("FL-1"), QStringLiteral("Filter"), QStringLiteral("3333-3"),
         Filters);
    part(Kronvel, QStringLiteral("KR-1"), QStringLiteral("Kronvel joint"),
         QStringLiteral("2108 2215012"), Joints);
    // Each number is entered once, although parts 1 and 5 share the first. The addOemPart calls
    // then link it to both, using the ids 1 to 5 that follow from the order in which the parts
    // were added.
    for (const char *oem : {"2108-2215012", "1111-1", "2222-2", "3333-3"})
        b.addOEM(QString::fromLatin1(oem));
    b.addOemPart(1, QStringLiteral("2108-2215012"));
    b.addOemPart(2, QStringLiteral("1111-1"));
    b.addOemPart(3, QStringLiteral("2222-2"));
    b.addOemPart(4, QStringLiteral("3333-3"));
    b.addOemPart(5, QStringLiteral("2108-2215012"));
    b.finish();
}

// Reads the file back with Python's csv module, so the export is judged by a reader other than the
// program's own. The path goes in as an argument and is not pasted into the script, utf-8-sig
// drops a byte order mark, and newline='' leaves line breaks inside quotes alone. If Python fails,
// the array is empty and the callers' size checks catch it.
QJsonArray PythonCsv(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))"),
                  path});
    EXPECT_TRUE(python.waitForFinished(30000));
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Fixture with a small catalogue and a window that has already run its first search. Start may be
// called again within a test to act as a restart: window, panels and context are new, while
// settings and catalogue folder belong to the fixture and stay.
class ResultTools : public ::testing::Test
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
        form.reset();
        nf.reset();
        AppContext().Reset();
    }

    void Start(int vendor = Dravok, int group = Joints)
    {
        // The old window goes before the panels it was given a plain pointer to; the fixture owns
        // both. For the same reason the window is the last member, since members are destroyed in
        // reverse order.
        form.reset();
        nf.reset();
        AppContext().Reset();
        TSplashForm::ResetStartModeHandled();
        form = std::make_unique<TMainWindow>();
        form->seams().splashTiming.sleep = [](int) {};
        form->seams().searchQuietPeriod = std::chrono::milliseconds(50);
        form->FormCreate();
        AppContext().ProgramFolder = program.path() + QLatin1Char('/');
        // Set before NavigationFormCreate, which needs the answer to the splash screen.
        form->seams().onSplashShown = Choose(vendor, group);
        nf = std::make_unique<TNavigationPanels>();
        form->NavigationFormCreate(nf.get());
        ASSERT_TRUE(form->mainWindowToBeShown());
        // A new window counts its searches from zero, so 1 stands for the search that the start
        // itself asks for.
        WaitForSearch(1);
    }

    static std::function<void(TSplashForm &)> Choose(int vendor, int group)
    {
        return [vendor, group](TSplashForm &splash) {
            splash.ChooseVendor(vendor);
            splash.ChooseGroup(group);
            splash.Accept();
        };
    }

    // Waits until `count` searches have run and the result is open again with all its rows.
    void WaitForSearch(int count)
    {
        // The counter alone does not do, as rows may still be coming in after the first ones are
        // shown. The search must also hold nothing back, and the result must be open and complete
        // before a test counts or compares rows.
        DRAVOK_TRY_TRUE(form->searchesRun() >= count && form->state().SearchHold.load() == 0
                            && form->resultQuery().active() && form->resultQuery().complete(),
                        5000);
        QTest::qWait(120); // a quiet period: no further search is pending
    }
    void Search(const std::function<void()> &change)
    {
        // The counter is read before the change, so a search that runs within the change itself is
        // still noticed. A change that asks for no search ends in the time limit.
        const int before = form->searchesRun();
        change();
        WaitForSearch(before + 1);
    }
    QStringList Codes() const
    {
        QStringList codes;
        // Cells are read by row number, which leaves the current record where it is. CurrentCode
        // below reads that current record instead.
        for (int row = 0; row < form->resultQuery().recordCount(); ++row)
            codes << form->resultQuery().text(
                row, form->resultQuery().fieldIndex(QStringLiteral("Code")));
        return codes;
    }
    QString CurrentCode() const { return form->resultQuery().fieldText(QStringLiteral("Code")); }
    QAction *Action(const char *name) const
    {
        // Looks the action up by object name and gives null for an unknown one, so a misspelt name
        // ends in a crash at the call.
        return form->findChild<QAction *>(QString::fromLatin1(name));
    }

    TTempSettings settings;
    QTemporaryDir program;
    std::unique_ptr<TNavigationPanels> nf;
    std::unique_ptr<TMainWindow> form;
};

} // namespace

// Goes from 3 hits to none and then to one. The message must appear and go again, and the count
// must use the singular for 1.
TEST_F(ResultTools, CountAndNothingFoundFollowEverySearch)
{
    EXPECT_EQ(Codes(), (QStringList {"DR-1", "DR-2", "DR-3"}));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("ResultCountLabel"))->text(),
              QStringLiteral("3 parts"));
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("NothingFoundLabel"))->isHidden());
    Search([&] { Control<QLineEdit>(*nf, "OEMEdit")->setText(QStringLiteral("9999-9")); });
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("ResultCountLabel"))->text(),
              QStringLiteral("0 parts"));
    EXPECT_FALSE(form->findChild<QLabel *>(QStringLiteral("NothingFoundLabel"))->isHidden());
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("NothingFoundLabel"))->text(),
              QStringLiteral("No parts found"));
    Search([&] { Control<QLineEdit>(*nf, "OEMEdit")->setText(QStringLiteral("1111-1")); });
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("ResultCountLabel"))->text(),
              QStringLiteral("1 part"));
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("NothingFoundLabel"))->isHidden());
}

TEST_F(ResultTools, CopyCommandsPutTheSelectedRowsOnTheClipboard)
{
    form->resize(1000, 700);
    form->show();
    DRAVOK_TRY_EQ(form->state().LayoutMode, 1, 5000);
    QTableView *grid = ResultGridOf(*form);
    // Rows 2 and 0 selected, row 2 current: the detail panel follows the current row only.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(CurrentCode(), QStringLiteral("DR-3"));
    DRAVOK_TRY_EQ(DetailPanelOf(*form)->CodeText(), QStringLiteral("DR-3"), 3000);

    QClipboard *clipboard = QGuiApplication::clipboard();
    grid->findChild<QAction *>(QStringLiteral("CopyCodeAction"))->trigger();
    // The codes come in list order, DR-1 before DR-3, although row 2 was selected first.
    EXPECT_EQ(clipboard->text(), QStringLiteral("DR-1\nDR-3"));
    grid->findChild<QAction *>(QStringLiteral("CopyOemAction"))->trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("2108-2215012, 2108-2215013\n2222-2"));
    // Emptied first, so that a key press which does nothing cannot pass on the text of the
    // previous copy.
    clipboard->clear();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier); // Ctrl+C copies the rows
    // With more than one row the column titles come first. Cells are parted by tabs, and there is
    // no line break after the last row.
    const QString expected
        = QStringLiteral("Code\tVendor\tName\tCompatible OEM\tCategory\n"
                         "DR-1\tDravok\tШрус наружный\t2108-2215012, 2108-2215013\tOuter CV joint\n"
                         "DR-3\tDravok\tJoint with a very long name that does not fit its "
                         "column at all, really not\t2222-2\tOuter CV joint");
    EXPECT_EQ(clipboard->text(), expected);

    // One row: no titles; a cell with a tab is quoted so that it pastes into one cell.
    grid->selectionModel()->clearSelection();
    grid->setCurrentIndex(grid->model()->index(1, 0));
    grid->findChild<QAction *>(QStringLiteral("CopyRowAction"))->trigger();
    // The tab inside the name makes the cell quoted, and the quotes inside it are doubled: "tab"
    // becomes ""tab"", and the closing quote of the cell makes it three at the end.
    EXPECT_EQ(clipboard->text(),
              QStringLiteral("DR-2\tDravok\t\"Joint\twith \"\"tab\"\"\"\t1111-1\tOuter CV joint"));

    // The detail panel's OEM list: the selected number, or all of them.
    DRAVOK_TRY_EQ(DetailPanelOf(*form)->CodeText(), QStringLiteral("DR-2"), 3000);
    auto *oems = DetailPanelOf(*form)->findChild<QListWidget *>(QStringLiteral("OEMListBox"));
    ASSERT_NE(oems, nullptr);
    // The list and the grid have actions of the same object names. They are therefore looked up
    // below their own widget and not from the window.
    oems->findChild<QAction *>(QStringLiteral("CopyCodeAction"))->trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("DR-2"));
    oems->findChild<QAction *>(QStringLiteral("CopyOemAction"))->trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("1111-1"));
}

TEST_F(ResultTools, ExportWritesEveryRowAsCsv)
{
    QTemporaryDir out;
    QString path = out.filePath(QStringLiteral("list")); // the suffix is added
    form->seams().exportFileOverride = [&] { return path; };
    Action("ExportListAction")->trigger();
    const QJsonArray rows = PythonCsv(path + QStringLiteral(".csv"));
    // One row of titles and three of parts.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toArray(),
              QJsonArray::fromStringList({"Code", "Vendor", "Name", "Compatible OEM", "Category"}));
    EXPECT_EQ(rows[1].toArray(),
              QJsonArray::fromStringList({"DR-1", "Dravok", "Шрус наружный",
                                          "2108-2215012, 2108-2215013", "Outer CV joint"}));
    EXPECT_EQ(rows[2].toArray()[2].toString(), QStringLiteral("Joint\twith \"tab\""));

    // A file that cannot be written: an error, and nothing half-written.
    TPromptRecorder prompts;
    // The path treats the file just written as a folder. That fails on any account, even one for
    // which a write-protected folder would be no obstacle.
    const QString bad = path + QStringLiteral(".csv/below.csv");
    EXPECT_FALSE(form->resultTools().ExportList(bad));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.lastText().startsWith(QStringLiteral("Unable to write the file")));
}

TEST_F(ResultTools, PrintGoesThroughThePrintDialogToAPdfFile)
{
    Search([&] { Control<QLineEdit>(*nf, "OEMEdit")->setText(QStringLiteral("2108-2215012")); });
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("list.pdf"));
    bool asked = false;
    // Stands in for the dialog: it gets the printer as the program has prepared it, sets a file as
    // the user would, and returns true for OK or false for Cancel.
    form->seams().printDialogOverride = [&](QPrinter &printer) {
        asked = true;
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat); // the dialog's "print to file"
        printer.setOutputFileName(pdf);
        return true;
    };
    Action("PrintListAction")->trigger();
    EXPECT_TRUE(asked);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GT(bytes.size(), 2000);
    const QString title = form->resultTools().PrintTitle();
    // The title strings together vendor, group and the filter in force. More follows the last
    // separator, so just the start is compared here; the whole title is looked for in the printed
    // text below.
    EXPECT_TRUE(title.startsWith(QStringLiteral("Dravok · CV joints · OEM: 2108-2215012 · ")))
        << title.toStdString();
    // The pages hold the title and every row; the file was written beside and put in place.
    QProcess text;
    // pdftotext writes to standard output when the target is "-", so no second file appears in the
    // folder, which is listed below.
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(title)) << printed.left(500).toStdString();
    ASSERT_GT(form->resultQuery().recordCount(), 0);
    const int code = form->resultQuery().fieldIndex(QStringLiteral("Code"));
    for (int row = 0; row < form->resultQuery().recordCount(); ++row)
        EXPECT_TRUE(printed.contains(form->resultQuery().text(row, code))) << row;
    // Hidden files are listed too, so a temporary file left beside the finished one would be
    // noticed.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("list.pdf")});

    // Cancel in the dialog prints nothing.
    QFile::remove(pdf);
    // The file name is set even though the answer is Cancel. Were the answer ignored, the file
    // removed above would be there again.
    form->seams().printDialogOverride = [&](QPrinter &printer) {
        printer.setOutputFileName(pdf);
        return false;
    };
    Action("PrintListAction")->trigger();
    EXPECT_FALSE(QFile::exists(pdf));

    // A file that cannot be written: the user is told so, naming the file.
    TPromptRecorder prompts;
    const QString bad = pdf + QStringLiteral("/below/list.pdf");
    form->seams().printDialogOverride = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(bad);
        return true;
    };
    // The temporary QFile closes at the end of the statement and leaves an empty file, so the path
    // below it cannot be created.
    QFile(pdf).open(QIODevice::WriteOnly); // a file where a folder would have to be
    Action("PrintListAction")->trigger();
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("The list could not be printed (") + bad + QStringLiteral(")."));
}

// The demo catalogue, whose CV joint group searches by dimensions.
class ResultToolsOnDemo : public ResultTools
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        TDemoOptions options;
        options.parts = 200;
        options.pictureParts = 0;
        options.modelPictures = false;
        generateCatalog(program.path(), options);
        Start(1, 1); // Dravok, CV joints by car tables
    }
};

TEST_F(ResultToolsOnDemo, PrintTitleNamesTheDimensionFiltersInForce)
{
    ASSERT_TRUE(form->state().TrueModelMode);
    ASSERT_TRUE(form->state().PropertyKinds.test(1));
    // The panel's caption serves as the marker. It must be missing while neither a type nor a
    // value is given, and be there once they are.
    EXPECT_FALSE(form->resultTools().PrintTitle().contains(
        Control<TToolPanel>(*nf, "OptJointNavToolPanel")->caption()))
        << "no type, no value: no filter";
    Control(*nf, "CVJointTypeComboBox")->setCurrentIndex(2);
    Control(*nf, "CVJointTypeComboBox")->runSelectionHandler();
    const QString type = Control(*nf, "CVJointTypeComboBox")->currentText();
    Search([&] { QTest::keyClicks(Control<TNumberEdit>(*nf, "CvjAEdit"), QStringLiteral("23")); });
    const QString title = form->resultTools().PrintTitle();
    // The separator after the value belongs to the comparison, so the entry must end right after
    // "23".
    EXPECT_TRUE(title.contains(QStringLiteral(" · CV Joint Properties: ") + type
                               + QStringLiteral(", A: 23 · ")))
        << title.toStdString();
    // The arm bush values are not read by a car-table search: not in the title either.
    Control<TNumberEdit>(*nf, "ArmBushAEdit")->setValue(12);
    EXPECT_FALSE(form->resultTools().PrintTitle().contains(
        Control<TToolPanel>(*nf, "OptArmBushNavToolPanel")->caption()));
}

TEST_F(ResultToolsOnDemo, ToolTipOfAHintFollowsTheHint)
{
    // The type list's "first select" hint holds only until a type is chosen; its tool tip too.
    TIdComboBox *types = Control(*nf, "CVJointTypeComboBox");
    const QString firstSelect = types->statusTip();
    ASSERT_FALSE(firstSelect.isEmpty());
    // Sends the event that Qt sends on hovering and reads the tool tip afterwards, so a tip that
    // is brought up to date at that moment is seen in its new form.
    const auto shownTip = [&] {
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), types->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(types, &help);
        return types->toolTip();
    };
    EXPECT_EQ(shownTip(), firstSelect);
    types->setCurrentIndex(2);
    types->runSelectionHandler();
    EXPECT_EQ(shownTip(), QString()) << "a type is chosen";
}

// Sets a type and a size, leaves them by an OEM jump and comes back. Fields and search criteria
// are both checked, as a field could show its old text without being in force.
TEST_F(ResultToolsOnDemo, BackRestoresTheDimensionFilter)
{
    form->resize(1000, 700);
    form->show();
    DRAVOK_TRY_EQ(form->state().LayoutMode, 1, 5000);
    // A CV joint type and an A value that lists parts of this vendor.
    TQuery joints(&form->catalog());
    // The size is taken from a type 2 joint of this vendor, so the filter is sure to list a part,
    // whose OEM number the jump then needs.
    joints.setSQL(QStringLiteral("SELECT oj.A FROM OptionsJoint oj INNER JOIN [Part] p ON "
                                 "(p.Part_ID = oj.[Part]) WHERE oj.[Type] = 2 AND p.Vendor = 1 "
                                 "AND oj.A > 0 LIMIT 1;"));
    joints.open();
    ASSERT_FALSE(joints.isEmpty());
    const QString a = joints.fieldText(QStringLiteral("A"));
    Control(*nf, "CVJointTypeComboBox")->selectIdOrFirst(2);
    Control(*nf, "CVJointTypeComboBox")->runSelectionHandler();
    Search([&] { QTest::keyClicks(Control<TNumberEdit>(*nf, "CvjAEdit"), a); });
    ASSERT_GT(form->resultQuery().recordCount(), 0);
    // The jump starts from row 0 of the list, which exists only when the panel has loaded the
    // current part.
    DRAVOK_TRY_TRUE(!DetailPanelOf(*form)->OemEntries().isEmpty(), 3000);

    auto *oems = DetailPanelOf(*form)->findChild<QListWidget *>(QStringLiteral("OEMListBox"));
    oems->setCurrentRow(0);
    Search([&] { DetailPanelOf(*form)->OemListJump(); });
    EXPECT_NE(Control<TNumberEdit>(*nf, "CvjAEdit")->text(), a) << "the jump reset the dimensions";

    Search([&] { Action("BackAction")->trigger(); });
    EXPECT_EQ(Control(*nf, "CVJointTypeComboBox")->currentId(), 2);
    EXPECT_EQ(Control<TNumberEdit>(*nf, "CvjAEdit")->text(), a);
    EXPECT_TRUE(Control<QLineEdit>(*nf, "OEMEdit")->text().isEmpty());
    // The field's text alone would not prove that the size filters again, so the number in the
    // criteria is compared as well.
    EXPECT_EQ(form->CurrentSearchCriteria().CvJoint.Value[0], a.toDouble());
}

TEST_F(ResultTools, ExportAndPrintDialogsAreTitledWithoutTheMenuEllipsis)
{
    // The real dialogs: their titles read, then they are cancelled.
    const auto titleOf = [&](const char *action) {
        QString title;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                title = dialog->windowTitle();
                static_cast<QDialog *>(dialog)->reject();
            }
        });
        poll.start(20);
        Action(action)->trigger();
        return title;
    };
    EXPECT_EQ(titleOf("ExportListAction"), QStringLiteral("Export list"));
    EXPECT_EQ(titleOf("PrintListAction"), QStringLiteral("Print list"));
}

TEST_F(ResultTools, OemLookupClosesByItsButtonWithoutAJump)
{
    form->show();
    const QString before = CurrentCode();
    bool rejected = false;
    form->seams().onOemLookupShown = [&](TOemLookupWindow &lookup) {
        auto *close = lookup.findChild<QPushButton *>(QStringLiteral("OemLookupCloseButton"));
        ASSERT_TRUE(close);
        EXPECT_EQ(close->text(), QStringLiteral("Close"));
        EXPECT_FALSE(close->autoDefault()) << "Enter in the number field finds";
        // Connected before the click, so the signal cannot be missed. The flag is read after the
        // call that shows the window has returned.
        QObject::connect(&lookup, &QDialog::rejected, [&] { rejected = true; });
        close->click();
    };
    form->resultTools().FindOemActionExecute(QStringLiteral("2108-2215012"));
    EXPECT_TRUE(rejected);
    EXPECT_EQ(CurrentCode(), before);
    // A look-up closed without a choice must leave no entry in the history, or Back would lead to
    // the very list that is on show.
    EXPECT_FALSE(form->resultTools().history().CanGoBack());
}

TEST_F(ResultTools, OemLookupJumpsHereOrAfterAChangeOfGroup)
{
    form->show();
    // The look-up starts from the OEM field; both brands are listed.
    Control<QLineEdit>(*nf, "OEMEdit")->setText(QStringLiteral("2108 2215012"));
    // The counter is read after the text was set. That holds as long as the search waits out its
    // quiet period first; for a change that searches at once, Search() with its earlier reading is
    // needed.
    WaitForSearch(form->searchesRun() + 1);
    std::vector<TOemLookupRow> listed;
    int chosen = -1;
    QString typed = QStringLiteral("2108 2215012");
    // One hook serves the three look-ups of this test. It captures by reference, so setting chosen
    // and typed before a call decides which row it picks and which text it expects.
    form->seams().onOemLookupShown = [&](TOemLookupWindow &lookup) {
        listed = lookup.rows();
        const auto *edit = lookup.findChild<QLineEdit *>(QStringLiteral("OemLookupEdit"));
        EXPECT_EQ(edit->text(), typed);
        EXPECT_EQ(edit->selectedText(), typed) << "typing replaces it";
        EXPECT_EQ(lookup.findChild<QTableWidget *>(QStringLiteral("OemLookupTable"))->rowCount(),
                  2);
        EXPECT_EQ(lookup.findChild<QLabel *>(QStringLiteral("OemLookupCount"))->text(),
                  QStringLiteral("2 parts"));
        lookup.chooseRow(chosen);
    };
    chosen = 0; // Dravok, CV joints: the current vendor and group
    Action("FindOemAction")->trigger();
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0].Vendor, QStringLiteral("Dravok"));
    EXPECT_EQ(listed[1].Vendor, QStringLiteral("Kronvel"));
    WaitForSearch(form->searchesRun() + 1);
    // The jump goes by the part's code, not by the OEM number: the code field is filled and the
    // number field emptied.
    EXPECT_EQ(Control<QLineEdit>(*nf, "CodeEdit")->text(), QStringLiteral("DR-1"))
        << "as the code jump";
    EXPECT_TRUE(Control<QLineEdit>(*nf, "OEMEdit")->text().isEmpty());
    EXPECT_EQ(CurrentCode(), QStringLiteral("DR-1"));
    EXPECT_TRUE(form->resultTools().history().CanGoBack());

    // Another brand: the change of group is offered, then the jump follows.
    TPromptRecorder prompts;
    // The answer is queued before the look-up runs, because the question comes up inside that
    // call.
    prompts.answerNext(TPromptResult::Yes);
    bool offered = false;
    // Notes which vendor and group the splash screen has ready and accepts them unchanged. The
    // switch to Kronvel can thus come only from the chosen row.
    form->seams().onSplashShown = [&](TSplashForm &splash) {
        offered = splash.findChild<TIdComboBox *>(QStringLiteral("VendorComboBox"))->currentId()
                == Kronvel
            && splash.findChild<TIdComboBox *>(QStringLiteral("GroupComboBox"))->currentId()
                == Joints;
        splash.Accept();
    };
    chosen = 1;
    typed = QStringLiteral("2108-2215012"); // as taken from the detail panel
    form->resultTools().FindOemActionExecute(typed);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("The part KR-1 belongs to Kronvel, CV joints. Change to this vendor "
                             "and group?"));
    EXPECT_TRUE(offered) << "the group panel offers the row's vendor and group";
    EXPECT_EQ(form->state().SelectedVendorID, Kronvel);
    WaitForSearch(form->searchesRun() + 1);
    EXPECT_EQ(CurrentCode(), QStringLiteral("KR-1"));
    EXPECT_FALSE(form->resultTools().history().CanGoBack()) << "a new group starts a new history";

    // No: nothing changes.
    prompts.answerNext(TPromptResult::No);
    // Row 0 is Dravok's, and the window now stands on Kronvel, so the question comes up again.
    // After No the vendor has to be the same as before.
    chosen = 0;
    form->resultTools().FindOemActionExecute(typed);
    EXPECT_EQ(prompts.count(), 2);
    EXPECT_EQ(form->state().SelectedVendorID, Kronvel);
}

// Lays down two jumps from a list with make, model and third part chosen, then walks back through
// both. Each step back must bring the fields and the current part of the list as it was before
// that jump.
TEST_F(ResultTools, BackRestoresTheListsBeforeEachJumpSeveralLevelsDeep)
{
    form->resize(1000, 700);
    form->show();
    DRAVOK_TRY_EQ(form->state().LayoutMode, 1, 5000);
    // A starting point: the mark and model chosen, the third part current.
    Search([&] {
        Control(*nf, "MarkComboBox")->selectIdOrFirst(Lada);
        Control(*nf, "MarkComboBox")->runSelectionHandler();
    });
    Search([&] {
        Control(*nf, "ModelComboBox")->selectIdOrFirst(Samara);
        Control(*nf, "ModelComboBox")->runSelectionHandler();
    });
    ResultGridOf(*form)->setCurrentIndex(ResultGridOf(*form)->model()->index(2, 0));
    // The panel must show DR-3 before its OEM list is used, or the jump would take a number of
    // another part.
    DRAVOK_TRY_EQ(DetailPanelOf(*form)->CodeText(), QStringLiteral("DR-3"), 3000);

    // Jump 1: an OEM number of the detail panel. Jump 2: the look-up's row of this group.
    auto *oems = DetailPanelOf(*form)->findChild<QListWidget *>(QStringLiteral("OEMListBox"));
    oems->setCurrentRow(0);
    Search([&] { DetailPanelOf(*form)->OemListJump(); });
    EXPECT_EQ(Control<QLineEdit>(*nf, "OEMEdit")->text(), QStringLiteral("2222-2"));
    EXPECT_EQ(Control(*nf, "MarkComboBox")->currentId(), 0) << "the jump reset the lists";
    // The number 1111-1 belongs to DR-2 alone, so row 0 is that part, in the group already open,
    // and no question about a change comes up.
    form->seams().onOemLookupShown = [](TOemLookupWindow &lookup) { lookup.chooseRow(0); };
    Search([&] { form->resultTools().FindOemActionExecute(QStringLiteral("1111-1")); });
    EXPECT_EQ(Control<QLineEdit>(*nf, "CodeEdit")->text(), QStringLiteral("DR-2"));

    Search([&] { Action("BackAction")->trigger(); });
    // This is the state between the two jumps: the OEM number of the first is back, and the code
    // set by the second is gone.
    EXPECT_EQ(Control<QLineEdit>(*nf, "OEMEdit")->text(), QStringLiteral("2222-2"));
    EXPECT_TRUE(Control<QLineEdit>(*nf, "CodeEdit")->text().isEmpty());
    // The second step back uses Alt+Left, so the key is tested along with the menu action.
    Search([&] { QTest::keyClick(form.get(), Qt::Key_Left, Qt::AltModifier); });
    EXPECT_EQ(Control(*nf, "MarkComboBox")->currentId(), Lada);
    EXPECT_EQ(Control(*nf, "ModelComboBox")->currentId(), Samara);
    EXPECT_TRUE(Control<QLineEdit>(*nf, "OEMEdit")->text().isEmpty());
    EXPECT_EQ(CurrentCode(), QStringLiteral("DR-3")) << "the part that was current";
    // Two jumps and two steps back leave nothing behind and something ahead.
    EXPECT_FALSE(Action("BackAction")->isEnabled());
    EXPECT_TRUE(Action("ForwardAction")->isEnabled());

    // Forward retraces; a change by hand drops the rest of the way forward.
    Search([&] { Action("ForwardAction")->trigger(); });
    EXPECT_EQ(Control<QLineEdit>(*nf, "OEMEdit")->text(), QStringLiteral("2222-2"));
    // A QComboBox emits activated for a choice by the user, not for setCurrentIndex. Emitting it
    // by hand therefore counts as a user's change, which drops the way forward and keeps the way
    // back.
    emit Control(*nf, "SortComboBox")->activated(1);
    EXPECT_FALSE(form->resultTools().history().CanGoForward());
    EXPECT_TRUE(form->resultTools().history().CanGoBack());
}

TEST_F(ResultTools, WindowColumnsAndListHeightSurviveARestart)
{
    // On the first start nothing is kept, so the window opens maximised. It is then given its own
    // place, two column widths and a list height, closed, and compared after a restart.
    form->resultTools().ShowRemembered();
    EXPECT_TRUE(form->isMaximized()) << "the first start opens maximised";
    form->showNormal();
    form->setGeometry(60, 50, 900, 640);
    ResultGridOf(*form)->setColumnWidth(0, 150);
    ResultGridOf(*form)->setColumnWidth(2, 222);
    // This column is left as it is, since a width the test did not set has to come back too.
    const int vendorWidth = ResultGridOf(*form)->columnWidth(1);
    QTest::qWait(50);
    const int total
        = form->findChild<QSplitter *>(QStringLiteral("DetailSplitter"))->sizes().value(0)
        + form->findChild<QSplitter *>(QStringLiteral("DetailSplitter"))->sizes().value(1);
    // QSplitter shares out sizes in proportion when they do not add up to its length. Dividing the
    // present total, say 500 into 200 and 300, makes the upper pane exactly 200.
    form->findChild<QSplitter *>(QStringLiteral("DetailSplitter"))->setSizes({200, total - 200});
    // Read back from the window instead of reusing the numbers above, as the window system may
    // have adjusted them.
    const QRect geometry = form->geometry();
    form->close();

    Start();
    form->resultTools().ShowRemembered();
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(form->geometry(), geometry);
    EXPECT_EQ(ResultGridOf(*form)->columnWidth(0), 150);
    EXPECT_EQ(ResultGridOf(*form)->columnWidth(1), vendorWidth);
    EXPECT_EQ(ResultGridOf(*form)->columnWidth(2), 222);
    EXPECT_EQ(form->findChild<QSplitter *>(QStringLiteral("DetailSplitter"))->sizes().value(0),
              200);

    // View → Reset forgets them all.
    form->ResetViewLayout();
    // Reset must remove the entries and not just change the view. Reading with "gone" as the
    // fallback gives "gone" only if nothing is stored under the name.
    const TSettingsKey *key = AppContext().UserSettingsKey.get();
    for (const Setting::Def *def : {&Setting::MainWindowWidth, &Setting::ResultGridColumns,
                                    &Setting::DetailPaneHeight, &Setting::MainWindowMaximized})
        EXPECT_EQ(ReadSettingText(key, Setting::Name(*def), QStringLiteral("gone")),
                  QStringLiteral("gone"))
            << def->name;
    // The columns fit their content again: the code column is as wide as its title or codes.
    EXPECT_NE(ResultGridOf(*form)->columnWidth(0), 150);
    EXPECT_GE(ResultGridOf(*form)->columnWidth(0),
              ResultGridOf(*form)->horizontalHeader()->sectionSizeHint(0));
    EXPECT_TRUE(form->isMaximized());
}

TEST_F(ResultTools, FirstStartRestoredFromMaximisedFitsTheScreenWithItsFrame)
{
    // Nothing kept yet: maximised; restored by the user, the window lies inside the free area
    // with room for its frame and title bar, not as large as the screen.
    form->resultTools().ShowRemembered();
    ASSERT_TRUE(form->isMaximized());
    const QRect free = form->screen()->availableGeometry();
    form->showNormal();
    QTest::qWait(20);
    EXPECT_FALSE(form->isMaximized());
    // geometry() leaves out the frame, so the top edge has to lie below the free area's top by
    // some amount for the title bar to fit.
    EXPECT_TRUE(free.contains(form->geometry())) << "inside the free area";
    EXPECT_LT(form->width(), free.width());
    EXPECT_LT(form->height(), free.height());
    EXPECT_GT(form->geometry().top(), free.top()) << "room for the title bar";
    EXPECT_GE(form->width(), form->minimumWidth());
}

TEST_F(ResultTools, FixedColumnsFitTheirTitlesAndTheNavigationAreaItsPanels)
{
    // Titles wider than the designed widths (a translation, a large font) are never cut, also
    // when no widths were kept from an earlier run.
    QFont large = ResultGridOf(*form)->horizontalHeader()->font();
    // Three times the size makes the titles wider than the designed columns. The font is set
    // before ShowRemembered, which is where the widths are settled.
    large.setPointSize(large.pointSize() * 3);
    ResultGridOf(*form)->horizontalHeader()->setFont(large);
    form->resultTools().ShowRemembered();
    const QFontMetrics titles(large);
    for (int column = 0; column < TMainWindow::kFixedGridColumns; ++column) {
        const QString title
            = ResultGridOf(*form)->model()->headerData(column, Qt::Horizontal).toString();
        // Measured on the bare text, so this is the least width at which the title is not cut; the
        // header's margins come on top.
        EXPECT_GE(ResultGridOf(*form)->columnWidth(column), titles.horizontalAdvance(title))
            << title.toStdString();
    }

    // A window too low for its stacked panels scrolls them, and the scroll bar takes no room
    // from the panels: every panel, close button included, lies inside the area.
    form->showNormal();
    // The least window size forces the panels to scroll, and the wide first panel forces the area
    // to grow. Both are needed to see whether the scroll bar takes width from the panels.
    form->resize(form->minimumSize());
    nf->toolPanels().constFirst()->setMinimumWidth(380); // wider than the area's least width
    QScrollBar *bar
        = form->findChild<QScrollArea *>(QStringLiteral("NavScrollBox"))->verticalScrollBar();
    DRAVOK_TRY_TRUE(bar->maximum() > 0, 3000);
    QWidget *viewport = form->findChild<QScrollArea *>(QStringLiteral("NavScrollBox"))->viewport();
    // The lambda is called within the condition, so each poll measures the layout anew. A panel's
    // right edge is mapped into the viewport: one that starts at 5 and is 380 wide needs a
    // viewport of 385. Hidden panels are left out.
    DRAVOK_TRY_TRUE(
        [&] {
            for (TToolPanel *panel : nf->toolPanels()) {
                if (panel->isVisible()
                    && panel->mapTo(viewport, QPoint(panel->width(), 0)).x() > viewport->width())
                    return false;
            }
            return true;
        }(),
        3000);
}

TEST_F(ResultTools, ShortcutsWheelAndToolTips)
{
    form->resize(1000, 500); // the navigation area scrolls
    form->show();
    // hasFocus() is true only in an active window, so the window has to be on screen and active
    // before focus is checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::setActiveWindow(form.get());
    DRAVOK_TRY_EQ(form->state().LayoutMode, 1, 5000);

    Control<QLineEdit>(*nf, "CodeEdit")->setText(QStringLiteral("DR"));
    Control<QLineEdit>(*nf, "OEMEdit")->setText(QStringLiteral("2222"));
    // The focus is moved away first, so that the shortcut has to bring it to the field.
    ResultGridOf(*form)->setFocus();
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Control<QLineEdit>(*nf, "CodeEdit")->hasFocus());
    EXPECT_EQ(Control<QLineEdit>(*nf, "CodeEdit")->selectedText(), QStringLiteral("DR"));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Control<QLineEdit>(*nf, "OEMEdit")->hasFocus());
    EXPECT_EQ(Control<QLineEdit>(*nf, "OEMEdit")->selectedText(), QStringLiteral("2222"));
    // A filter panel the user closed opens again for the shortcut.
    emit Control<TToolPanel>(*nf, "FilterNavPaneToolPanel")->closeClicked();
    ASSERT_TRUE(Control<TToolPanel>(*nf, "FilterNavPaneToolPanel")->isHidden());
    ResultGridOf(*form)->setFocus();
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(Control<TToolPanel>(*nf, "FilterNavPaneToolPanel")->isHidden());
    EXPECT_TRUE(Control<QLineEdit>(*nf, "CodeEdit")->hasFocus());

    // The wheel over a list without focus scrolls the area and leaves the list as it is.
    QScrollBar *bar
        = form->findChild<QScrollArea *>(QStringLiteral("NavScrollBox"))->verticalScrollBar();
    DRAVOK_TRY_TRUE(bar->maximum() > 0, 5000); // once the panels are laid out
    bar->setValue(0);
    TIdComboBox *sort = Control(*nf, "SortComboBox");
    const int index = sort->currentIndex();
    // An angle of -120 is one notch of a usual wheel downwards. The area stands at 0, so any
    // scrolling shows as a value above it.
    QWheelEvent wheel(QPointF(5, 5), sort->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(sort, &wheel);
    EXPECT_EQ(sort->currentIndex(), index);
    EXPECT_GT(bar->value(), 0);
    // StrongFocus takes focus by Tab and by click but not by the wheel; WheelFocus would let the
    // first notch give the list the focus.
    EXPECT_EQ(sort->focusPolicy(), Qt::StrongFocus) << "the wheel gives it no focus";

    // A truncated cell tells its full text; a cell that fits tells nothing.
    QTableView *grid = ResultGridOf(*form);
    // 80 pixels are far too few for the long name of DR-3 in row 2, while "Dravok" in column 1
    // still fits.
    grid->setColumnWidth(2, 80);
    const auto tipAt = [&](int row, int column) {
        return TruncatedCellTip(grid, grid->model()->index(row, column));
    };
    Search([&] {
        Control<QLineEdit>(*nf, "CodeEdit")->clear();
        Control<QLineEdit>(*nf, "OEMEdit")->clear();
    });
    // The search of the typed filters may still have been the one counted above.
    DRAVOK_TRY_EQ(Codes().size(), 3, 5000);
    ASSERT_EQ(Codes().size(), 3);
    EXPECT_EQ(tipAt(2, 2),
              form->resultQuery().text(2, form->resultQuery().fieldIndex(QStringLiteral("Name"))));
    EXPECT_EQ(tipAt(0, 1), QString()) << "\"Dravok\" fits its column";
    // Controls with a hint show it as a tool tip too.
    EXPECT_EQ(Control<QPushButton>(*nf, "FilterClearButton")->toolTip(),
              QStringLiteral("Reset all filter fileds"));
}

TEST_F(ResultTools, EnterOnTheSplashListThatShowsTheTypedItemIsOk)
{
    bool confirmed = false;
    form->seams().onSplashShown = [&](TSplashForm &splash) {
        TIdComboBox *vendors = splash.findChild<TIdComboBox *>(QStringLiteral("VendorComboBox"));
        vendors->lineEdit()->setText(QStringLiteral("kronvel"));
        // The first Return turns the typed text into a selection and leaves the splash screen
        // open. At the second the text already names the selected vendor, so it means OK. Case
        // does not matter: "kronvel" finds Kronvel.
        QTest::keyClick(vendors->lineEdit(), Qt::Key_Return); // selects the typed vendor
        EXPECT_EQ(vendors->currentId(), Kronvel);
        EXPECT_EQ(splash.SplashChoice(), kSplashNoChoice);
        QTest::keyClick(vendors->lineEdit(), Qt::Key_Return); // the text names it: OK
        // Read inside the hook, while the splash screen still exists, and kept for the check after
        // the action has returned.
        confirmed = splash.SplashChoice() == kSplashOK;
    };
    form->ShiftGroupActionExecute();
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(form->state().SelectedVendorID, Kronvel);
}

TEST_F(ResultTools, QuitPrintExportKeysAndAnAccessKeyOnEveryFileAndViewEntry)
{
    EXPECT_EQ(Action("ExitAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(Action("PrintListAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(Action("ExportListAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    int entries = 0;
    for (QAction *top : form->menuBar()->actions()) {
        const QString menu = top->text();
        if (menu != QStringLiteral("&File") && menu != QStringLiteral("&View"))
            continue;
        for (const QAction *entry : top->menu()->actions()) {
            if (entry->isSeparator())
                continue;
            ++entries;
            // indexOf gives -1 without an ampersand. One at the very end is refused as well,
            // because no letter follows it to serve as the key.
            const qsizetype mark = entry->text().indexOf(u'&');
            EXPECT_TRUE(mark >= 0 && mark + 1 < entry->text().size())
                << menu.toStdString() << " " << entry->text().toStdString();
        }
    }
    // Guards the loop itself: if neither menu were found by its text, no entry would be checked
    // and the test would pass without having looked at anything.
    EXPECT_GE(entries, 17);
}

TEST_F(ResultTools, SortChoiceSurvivesARestartWhereTheListOffersIt)
{
    TIdComboBox *sort = Control(*nf, "SortComboBox");
    ASSERT_EQ(sort->currentId(), 1) << "by code at the first start";
    Search([&] {
        // findId turns the sort id into a list position. setCurrentIndex does not emit activated,
        // so the signal is sent by hand to make this a user's choice, the kind that is kept.
        sort->setCurrentIndex(sort->findId(0));
        emit sort->activated(sort->currentIndex()); // the user's choice of "Name"
    });
    form->close();
    Start();
    EXPECT_EQ(Control(*nf, "SortComboBox")->currentId(), 0);
    EXPECT_EQ(form->CurrentSearchCriteria().SortOrder, 0);

    // "Category" is offered with car tables only: text links start by code.
    Search([&] {
        TIdComboBox *list = Control(*nf, "SortComboBox");
        // Id 6 is "Category". After the restart with filters the list does not offer it, so the
        // kept choice cannot be used and the order falls back to id 1, by code.
        list->setCurrentIndex(list->findId(6));
        emit list->activated(list->currentIndex());
    });
    form->close();
    Start(Dravok, Filters);
    EXPECT_EQ(Control(*nf, "SortComboBox")->currentId(), 1);
}

TEST_F(ResultTools, StatusBarShowsCountUserAndCatalogueDateUncut)
{
    form->resize(1100, 700);
    form->show();
    DRAVOK_TRY_EQ(form->state().LayoutMode, 1, 5000);
    QStatusBar *bar = StatusBarOf(*form);
    auto *user = bar->findChild<QLabel *>(QStringLiteral("UserStatusLabel"));
    auto *date = bar->findChild<QLabel *>(QStringLiteral("CatalogueStatusLabel"));
    auto *count = bar->findChild<QLabel *>(QStringLiteral("ResultCountLabel"));
    ASSERT_TRUE(user && date && count);
    EXPECT_EQ(user->text(), QStringLiteral("offline"));
    // The date is that of the database file's last change, so it is worked out here from the file
    // and in the same short format.
    const QDate day
        = QFileInfo(program.filePath(QStringLiteral("database.sqb"))).lastModified().date();
    EXPECT_EQ(date->text(),
              QStringLiteral("Catalogue: ") + QLocale().toString(day, QLocale::ShortFormat));
    // A long hint takes the room that is left, never the labels'.
    bar->showMessage(QString(400, u'x'));
    QTest::qWait(50);
    for (const QLabel *label : {count, user, date}) {
        EXPECT_TRUE(label->isVisible()) << label->objectName().toStdString();
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
        EXPECT_LE(label->mapTo(bar, QPoint(label->width(), 0)).x(), bar->width())
            << label->objectName().toStdString();
    }
}

TEST_F(ResultTools, CopyOemNumbersIsOffForAPartWithoutNumbers)
{
    form->close();
    QProcess sqlite;
    // Part 2 is DR-2, by the order in which the catalogue was filled. Its numbers are emptied from
    // outside while the window is closed, and Start then opens the changed catalogue.
    sqlite.start(QStringLiteral("sqlite3"),
                 {program.filePath(QStringLiteral("database.sqb")),
                  QStringLiteral("UPDATE OEMRelated SET OEMList = '' WHERE Part = 2;")});
    ASSERT_TRUE(sqlite.waitForFinished(10000));
    ASSERT_EQ(sqlite.exitCode(), 0);
    Start();
    form->show();
    DRAVOK_TRY_EQ(form->state().LayoutMode, 1, 5000);
    QTableView *grid = ResultGridOf(*form);
    auto *copy = grid->findChild<QAction *>(QStringLiteral("CopyOemAction"));
    // The rows below are addressed by number, so the order is confirmed first: row 1 has to be
    // DR-2.
    ASSERT_EQ(Codes(), (QStringList {"DR-1", "DR-2", "DR-3"}));
    EXPECT_TRUE(copy->isEnabled());
    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_FALSE(copy->isEnabled());
    DRAVOK_TRY_EQ(DetailPanelOf(*form)->CodeText(), QStringLiteral("DR-2"), 3000);
    auto *oems = DetailPanelOf(*form)->findChild<QListWidget *>(QStringLiteral("OEMListBox"));
    EXPECT_FALSE(oems->findChild<QAction *>(QStringLiteral("CopyOemAction"))->isEnabled());
    // The clipboard keeps what it had.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // Triggering a disabled QAction does nothing, so the text put on the clipboard just before
    // must still be there.
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    // With a numbered row among the selected ones there is something to copy.
    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(copy->isEnabled());
    grid->setCurrentIndex(grid->model()->index(2, 0));
    DRAVOK_TRY_EQ(DetailPanelOf(*form)->CodeText(), QStringLiteral("DR-3"), 3000);
    EXPECT_TRUE(oems->findChild<QAction *>(QStringLiteral("CopyOemAction"))->isEnabled());
}

TEST(ResultColumnWidths, KeptWidthsNeverCutATranslatedTitle)
{
    QStandardItemModel model(1, 4);
    model.setHorizontalHeaderLabels({"Артикул", "Производитель", "Наименование", "OEM"});
    QTableView grid;
    grid.setModel(&model);
    // The last column fills the space that is left, which is why just three widths are handed to
    // Restore.
    grid.horizontalHeader()->setStretchLastSection(true);
    grid.resize(900, 300);
    grid.show();
    TResultColumns columns(&grid);
    // The 100 kept for the second column is too little for its longer title and must be raised to
    // what the header asks for. The 300 of the third is enough and stays.
    columns.Restore({110, 100, 300}); // kept in an English run
    EXPECT_TRUE(columns.sizedByHand());
    EXPECT_GE(grid.columnWidth(1), grid.horizontalHeader()->sectionSizeHint(1));
    EXPECT_EQ(grid.columnWidth(2), 300);

    // Without kept widths the names take what they need, before the OEM numbers.
    const QString name = QStringLiteral("Outer CV joint Hyundai Tucson 2.0 CRDi 4WD with ABS ring");
    model.setItem(0, 2, new QStandardItem(name));
    // 40 digits, a comma with a blank and 40 more digits make 82 characters, enough to compete
    // with the name for the width.
    model.setItem(0, 3,
                  new QStandardItem(QString(40, u'1') + QStringLiteral(", ") + QString(40, u'2')));
    // An empty list means that no widths were kept. The columns are then fitted to their content
    // and no longer count as sized by hand, so there is nothing to keep either.
    columns.Restore({});
    EXPECT_FALSE(columns.sizedByHand());
    EXPECT_GE(grid.columnWidth(2), QFontMetrics(grid.font()).horizontalAdvance(name));
    // The numbers still get a quarter of the view. The division drops the remainder, and one pixel
    // less is accepted: a view of 898 gives 224, so 223 passes.
    EXPECT_GE(grid.columnWidth(3), grid.viewport()->width() / 4 - 1);
    EXPECT_TRUE(columns.KeptWidths().isEmpty());
    // A width the user drags is the user's from then on.
    grid.setColumnWidth(0, 140);
    EXPECT_TRUE(columns.sizedByHand());
    EXPECT_EQ(columns.KeptWidths().value(0), 140);
}

TEST(StatusBarTexts, UserCatalogueDateAndSize)
{
    AppContext().Reset();
    // Without a login the text is "offline" whatever the flags say. With one, the name stands
    // alone only if there is a session and offline mode is off; any other mix adds "(offline)".
    const struct
    {
        const char *login;
        bool offlineMode, session;
        const char *text;
    } users[] = {
        {"", true, false, "offline"},
        {"", false, false, "offline"},
        {"mechanic", false, true, "User: mechanic"},
        {"mechanic", false, false, "User: mechanic (offline)"}, // a local profile, no session
        {"mechanic", true, true, "User: mechanic (offline)"},
    };
    for (const auto &u : users) {
        // All three values are set in each round, so no case inherits a flag from the one before.
        AppContext().CurrentLogin = QString::fromLatin1(u.login);
        AppContext().OfflineMode = u.offlineMode;
        AppContext().OnlineSession = u.session;
        EXPECT_EQ(UserStatusText(), QString::fromLatin1(u.text)) << u.text;
    }
    AppContext().Reset();

    QTemporaryDir folder;
    EXPECT_FALSE(CatalogueFileTime(folder.path()).isValid()) << "no catalogue there";
    EXPECT_TRUE(CatalogueStatusText(QDateTime()).isEmpty());
    // An invalid time and a count of -1 both mean "not known" and are shown as n/a.
    EXPECT_EQ(CatalogueAboutText(QDateTime(), -1), QStringLiteral("Catalogue: n/a, parts: n/a"));
    MakeCatalogue(folder.path());
    const QDateTime stamp(QDate(2026, 3, 9), QTime(10, 0));
    QFile file(folder.filePath(QStringLiteral("database.sqb")));
    // Qt can set a file's time only while the file is open. Opening it for reading and writing
    // leaves the content as it is.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(CatalogueFileTime(folder.path()), stamp);
    TDatabase db;
    db.database = folder.filePath(QStringLiteral("database.sqb"));
    db.readOnly = true;
    db.open();
    // The small catalogue holds four Dravok parts and one of Kronvel.
    EXPECT_EQ(CataloguePartCount(db), 5);
    const QString date = QLocale().toString(stamp.date(), QLocale::ShortFormat);
    EXPECT_EQ(CatalogueStatusText(stamp), QStringLiteral("Catalogue: ") + date);
    EXPECT_EQ(CatalogueAboutText(stamp, 1000),
              QStringLiteral("Catalogue: ") + date + QStringLiteral(", parts: ")
                  + QLocale().toString(1000));
    db.close();
    // On a closed database the count is -1, the same value that the about text turns into n/a.
    EXPECT_EQ(CataloguePartCount(db), -1);
}

namespace {

// A catalogue whose vendor 1 and group 1 list holds more than a screenful, and a hold that
// keeps a search's list where its first rows left it: the rest waits until the hold ends.
class ResultToolsStreaming : public ResultTools
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        TDemoOptions options;
        options.parts = 3000;
        options.pictureParts = 0;
        options.modelPictures = false;
        generateCatalog(program.path(), options);
        Start(1, 1);
        all = form->resultQuery().recordCount();
        // The list must be longer than the first batch, or the search would be complete at once
        // and there would be nothing to hold.
        ASSERT_GT(all, int(TSearchScheduler::kFirstStreamRows) + 1);
    }
    // Asks for a search and holds its list once the first rows are shown.
    void SearchAndHoldItsFirstRows()
    {
        // afterOpen comes when the first rows are shown. If more are to follow, a hold is created
        // at that moment, before the rest can arrive; the check on hold keeps a later opening from
        // replacing it.
        QObject::connect(&form->resultQuery(), &TQuery::afterOpen, &context, [this] {
            if (!form->resultQuery().complete() && !hold)
                hold.emplace(form->searchScheduler());
        });
        // Read before the request, so that the tests can wait for before + 1 once the hold is
        // gone.
        before = form->searchesRun();
        form->RequestSearch();
        DRAVOK_TRY_TRUE(hold.has_value(), 5000);
    }
    QString CountText() const
    {
        return form->findChild<QLabel *>(QStringLiteral("ResultCountLabel"))->text();
    }

    int all = 0;
    int before = 0;
    QObject context;
    // The hold acts for as long as the object exists. It is optional so that a test can end it
    // with reset() at a chosen point.
    std::optional<TSearchScheduler::TRowsHold> hold;
};

} // namespace

TEST_F(ResultToolsStreaming, ExportAndPrintWaitForTheLastRow)
{
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("list.csv"));
    SearchAndHoldItsFirstRows();
    const int first = int(TSearchScheduler::kFirstStreamRows);
    // Time in which further rows would have come in if the hold did not work.
    QTest::qWait(300);
    EXPECT_EQ(form->resultQuery().recordCount(), first) << "the hold keeps the list";
    EXPECT_FALSE(form->resultQuery().complete());
    EXPECT_EQ(CountText(), ResultCountText(first, true));
    EXPECT_EQ(CountText(), QStringLiteral("%1 parts…").arg(first));
    EXPECT_FALSE(Action("ExportListAction")->isEnabled());
    EXPECT_FALSE(Action("PrintListAction")->isEnabled());
    // The export is called directly as well, because a disabled menu entry would not stop a call
    // from elsewhere. It must refuse before it creates a file.
    EXPECT_FALSE(form->resultTools().ExportList(path));
    EXPECT_FALSE(QFile::exists(path)) << "nothing is written from a list still coming in";
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath(QStringLiteral("list.pdf")));
    EXPECT_FALSE(form->resultTools().PrintList(printer));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("list.pdf"))));

    // Ending the hold lets the remaining rows come in. The wait needs the result to be complete,
    // so the export after it sees the full list.
    hold.reset();
    WaitForSearch(before + 1);
    ASSERT_TRUE(form->resultQuery().complete());
    EXPECT_EQ(form->resultQuery().recordCount(), all);
    EXPECT_EQ(CountText(), ResultCountText(all));
    EXPECT_TRUE(Action("ExportListAction")->isEnabled());
    EXPECT_TRUE(Action("PrintListAction")->isEnabled());
    ASSERT_TRUE(form->resultTools().ExportList(path));
    const QJsonArray rows = PythonCsv(path);
    // One line more than there are parts, for the titles. The first and the last code are compared
    // so that a list cut short or out of order would show.
    ASSERT_EQ(rows.size(), all + 1);
    EXPECT_EQ(rows[1].toArray()[0].toString(), Codes().first());
    EXPECT_EQ(rows[all].toArray()[0].toString(), Codes().last());
}

TEST_F(ResultToolsStreaming, ClosingTheWindowMidStreamIsSafe)
{
    SearchAndHoldItsFirstRows();
    EXPECT_FALSE(form->resultQuery().complete());
    // Counts the batches added from here on; the first rows came with the opening and are not
    // among them.
    int appended = 0;
    QObject::connect(&form->resultQuery(), &TQuery::afterAppend, &context, [&] { ++appended; });
    // The rest of the rows wait for this thread while the window closes: they are dropped.
    hold.reset();
    form->close();
    form.reset();
    nf.reset();
    EXPECT_EQ(appended, 0);
}
