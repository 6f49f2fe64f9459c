// TPartDetailPanel tests, with PictureFileName and TPictureViewer: delayed loads, OEM list,
// pictures, car grid and text-link jumps, hints, sizes, load failures and Russian columns.
#include "details/PartDetailPanel.h"
#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "core/TextUtil.h"
#include "details/DetailPictures.h"
#include "details/PictureViewer.h"
#include "mkcatalog/CatalogBuilder.h"
#include "widgets/ImageBox.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Saves a picture of the given size under the catalogue folder.
void WritePicture(const QString &path, int w, int h)
{
    // QImage::save does not create folders, so the picture's folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // save picks the format from the file's extension. A failed ASSERT leaves only this helper;
    // the calling test goes on with its failure recorded.
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// A catalogue folder with a builder; the test adds its rows, then opens the panel.
class DetailFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The application context outlives a single test, so it is reset here and again in
        // TearDown. Otherwise the Russian interface test would leave its language to the next one.
        AppContext().Reset();
        AppContext().ProgramFolder = dir.path() + QLatin1Char('/');
        AppContext().LanguageIndex = 0;
        builder = std::make_unique<TCatalogBuilder>(dir.filePath(QStringLiteral("database.sqb")));
        vendor = builder->addVendor(QStringLiteral("Dravok"));
        group = builder->addGroup(QStringLiteral("CV joints"), 1);
        // The vendor and group are linked here, so tests only have to add their own parts,
        // categories and cars.
        builder->addVG(vendor, group, 1);
    }

    void TearDown() override
    {
        // The panel goes before the database is closed, because it holds a reference to the
        // database and queries on it.
        frame.reset();
        db.close();
        AppContext().Reset();
    }

    // Builds a host that writes the jumps into calls as text, in the order they arrive.
    // ResultRowOemList and LoadFailed stay unset, so the OEM text comes from the catalogue; tests
    // that need them fill them in and make their own panel.
    TDetailHost Host()
    {
        TDetailHost host;
        host.SelectedVendorName = [] { return QStringLiteral("Dravok"); };
        host.SearchHold = &hold;
        // The hold value is recorded with the call: "reset@2" shows that the panel had raised the
        // counter before the reset ran.
        host.ResetNavigation = [this] { calls << QStringLiteral("reset@%1").arg(hold.load()); };
        host.SetCodeFilter = [this](const QString &t) { calls << "code:" + t; };
        host.SetOemFilter = [this](const QString &t) { calls << "oem:" + t; };
        host.SelectTextLink = [this](const QString &t) { calls << "link:" + t; };
        host.SetMark = [this](int id) { calls << QStringLiteral("mark:%1").arg(id); };
        host.SetModel = [this](int id) { calls << QStringLiteral("model:%1").arg(id); };
        host.SetBody = [this](int id) { calls << QStringLiteral("body:%1").arg(id); };
        host.CurrentMarkBodyBased = [this] { return bodyBased; };
        host.RequestSearch = [this] { calls << QStringLiteral("search@%1").arg(hold.load()); };
        // Counts finished loads, which is what ShowAndWait waits for.
        host.PartLoaded = [this] { ++loads; };
        return host;
    }

    void Open(bool trueModelMode, int delayMs = 40)
    {
        // The catalogue is finished before it is opened read-only, so a test must add its rows
        // before calling Open.
        builder->finish();
        db.database = builder->filePath();
        db.readOnly = true;
        db.mustExist = true;
        db.open();
        // The viewer function is copied into the panel here, so a test has to set openViewer
        // before Open.
        frame = std::make_unique<TPartDetailPanel>(db, Host(),
                                                   TDetailPanelSeam {delayMs, openViewer});
        frame->resize(900, 700);
        frame->show();
        // The same set-up steps that follow a vendor and group choice. The hints are read here, so
        // the language must be set by now as well.
        frame->SetCompatibilityMode(trueModelMode, vendor);
        frame->LoadSizeSearchHints();
        frame->OpenSpecialQuery();
    }

    // Requests a part and runs the event loop, which the panel's timer needs, until the load has
    // ended or about 5 seconds (1000 x 5 ms) have passed. Exactly one more load must have been
    // counted, so a superseded request that loads as well can be noticed.
    void ShowAndWait(int part, int category, int model)
    {
        const int before = loads;
        frame->ShowPart(part, category, model);
        for (int i = 0; i < 1000 && loads == before; ++i)
            QTest::qWait(5);
        ASSERT_EQ(loads, before + 1);
    }

    // Gives the part the same text in both name columns but only an English description. Without a
    // photo argument the photo column has no value, which is different from an empty text.
    int AddPart(const QString &code, const QString &engName, std::optional<QString> photo = {})
    {
        TPartRow row;
        row.vendor = vendor;
        row.code = code;
        row.name = engName;
        row.engName = engName;
        row.engDescription = QStringLiteral("Description of ") + code;
        row.photo = std::move(photo);
        return builder->addPart(row);
    }

    // Declared first and so destroyed last: the folder is removed only after the database and
    // builder that use files in it are gone.
    QTemporaryDir dir;
    std::unique_ptr<TCatalogBuilder> builder;
    TDatabase db;
    std::unique_ptr<TPartDetailPanel> frame;
    // The panel keeps a pointer to this counter. It is declared after the panel and dies before
    // it, so TearDown has to drop the panel explicitly.
    std::atomic<int> hold {0};
    QStringList calls;
    bool bodyBased = false;
    int loads = 0;
    // Given to the panels Open makes, in place of the modal picture viewer.
    std::function<void(const QString &, const QString &)> openViewer;
    int vendor = 0;
    int group = 0;
};

// Requests three parts about 20 ms apart with a delay of 150 ms, so the first two are replaced
// before their timer runs out. The third part has a photo, a model picture, OEM numbers and a
// related part, which checks a complete load.
TEST_F(DetailFrameTest, LoadsOnlyTheLastRequestAfterTheDelay)
{
    const int joints = builder->addSubGroup(QStringLiteral("ШРУС"), QStringLiteral("CV joint"), 1);
    const int first = AddPart(QStringLiteral("DR-1"), QStringLiteral("FIRST"));
    const int boot = AddPart(QStringLiteral("DR-BOOT"), QStringLiteral("Boot"),
                             QuotedPictureName(QStringLiteral("boot.png")));
    // Only the text between the first two quotes is the file name, here p1.JPG; the blanks before
    // and the word after it are ignored.
    const int part = AddPart(QStringLiteral("DR01-0102"), QStringLiteral("CV JOINT OUTER"),
                             QStringLiteral("  \"p1.JPG\" trailing"));
    // The blanks at both ends must not reach the list entries.
    builder->addOEMRelated(part, QStringLiteral(" 2108-2215012, 21080-2215012-00, 2108 "));
    builder->addPartRelation(part, boot);
    const int vaz = builder->addMark(QStringLiteral("VAZ"), 1);
    const int samara = builder->addModel(vaz, QStringLiteral("Samara"),
                                         QuotedPictureName(QStringLiteral("samara.png")));
    WritePicture(PartPicturePath(dir.path(), part, QStringLiteral("p1.JPG")), 120, 90);
    WritePicture(PartPicturePath(dir.path(), boot, QStringLiteral("boot.png")), 50, 50);
    WritePicture(ModelPicturePath(dir.path(), samara, QStringLiteral("samara.png")), 60, 40);
    Open(false, 150);

    frame->ShowPart(first, joints, -1);
    EXPECT_FALSE(frame->Loaded());
    EXPECT_EQ(frame->TitleText(), QStringLiteral("Loading..."));
    QTest::qWait(20);
    frame->ShowPart(boot, joints, -1);
    QTest::qWait(20);
    EXPECT_FALSE(frame->Loaded());
    ShowAndWait(part, joints, samara);
    EXPECT_EQ(loads, 1); // the first two never loaded

    EXPECT_TRUE(frame->Loaded());
    // The name is shown with a capital first letter and the rest in lower case.
    EXPECT_EQ(frame->TitleText(), QStringLiteral("Cv joint outer"));
    EXPECT_EQ(frame->CodeText(), QStringLiteral("DR01-0102"));
    EXPECT_EQ(frame->DescriptionText(), QStringLiteral("Description of DR01-0102"));
    EXPECT_EQ(frame->OemEntries(), QStringList({"2108-2215012", "21080-2215012-00", "2108"}));
    EXPECT_EQ(frame->RelatedCode(), QStringLiteral("DR-BOOT"));
    // Photo and model picture only: the related part's picture is shown in its own box but is not
    // among the part's pictures. The scheme is missing because none was given.
    ASSERT_EQ(frame->PictureFiles().size(), 2);
    EXPECT_TRUE(frame->PictureFiles().at(0).endsWith(QStringLiteral("/p1.JPG")));
    EXPECT_TRUE(frame->PictureFiles().at(1).endsWith(QStringLiteral("/samara.png")));
    // Photo, model and related-part boxes with their spacers.
    EXPECT_EQ(frame->PicturesRight(), 8 + 202 + 5 + 202 + 5 + 185);
    EXPECT_TRUE(frame->SearchHintVisible());
    // The hint appears because the requested category is of kind 1, the last argument of
    // addSubGroup, and it quotes that category's English name.
    EXPECT_EQ(frame->SearchHintText(),
              QStringLiteral("You can search details by theirs sizes if you select \"CV joint\" "
                             "category."));

    // A click on the related part's picture searches by its code.
    auto *related = frame->findChild<QWidget *>(QStringLiteral("FunctionPanel"));
    ASSERT_TRUE(related && related->isVisible());
    QTest::mouseClick(related->findChild<TImageBox *>(), Qt::LeftButton);
    // No separate search call is expected, since changing the code filter already requests one in
    // the main window.
    EXPECT_EQ(calls, QStringList({"reset@2", "code:DR-BOOT"}));
    EXPECT_EQ(hold.load(), 0);
}

// A request without a part must stop the timer started by the one before it; otherwise the old
// part would load into a panel that should stay in the loading state.
TEST_F(DetailFrameTest, NoPartCancelsThePendingLoad)
{
    const int part = AddPart(QStringLiteral("DR-1"), QStringLiteral("Part"));
    Open(false);
    frame->ShowPart(part, -1, -1);
    frame->ShowPart(-1, -1, -1);
    // Three times the 40 ms delay, so a load that had not been cancelled would have shown up by
    // now.
    QTest::qWait(120);
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(frame->Loaded());
    EXPECT_FALSE(frame->LoadPending());
    EXPECT_EQ(frame->TitleText(), QStringLiteral("Loading..."));

    // A part ID without a row loads an empty panel with the fallback photo.
    ShowAndWait(part + 100, -1, -1);
    EXPECT_TRUE(frame->TitleText().isEmpty());
    EXPECT_TRUE(frame->CodeText().isEmpty());
    EXPECT_TRUE(frame->OemEntries().isEmpty());
    EXPECT_TRUE(frame->PictureFiles().isEmpty());
    EXPECT_TRUE(frame->findChild<QWidget *>(QStringLiteral("PhotoPanel"))->isVisible());
}

struct OemCase
{
    const char *text;
    QStringList entries;
};

// When the host supplies the OEM text of the result row, the panel uses it in place of the
// catalogue's, hence "never read". The separator is comma plus blank, not the comma alone:
// "111,222" stays one entry, while "  A 1 ,  B 2  " gives "A 1" and "B 2" after trimming.
TEST_F(DetailFrameTest, OemTextOfTheResultRowIsSplitAtCommaAndSpace)
{
    const int part = AddPart(QStringLiteral("DR-1"), QStringLiteral("Part"));
    builder->addOEMRelated(part, QStringLiteral("never read"));
    Open(false);
    const std::vector<OemCase> cases = {
        {"111, 222, 333", {"111", "222", "333"}}, {"111,222", {"111,222"}}, {"", {}},
        {"  A 1 ,  B 2  ", {"A 1", "B 2"}},       {" 7,8 ,9 ", {"7,8 ,9"}},
    };
    QString current;
    TDetailHost host = Host();
    // current is captured by reference, so the loop below changes what the next load sees without
    // a new panel. No value, unlike an empty text, means the row is not this part.
    host.ResultRowOemList = [&](int id) -> std::optional<QString> {
        if (id == part)
            return current;
        return std::nullopt;
    };
    // Replaces the panel made by Open, because the host is passed in at construction. A delay of 1
    // ms keeps the loop over the cases short.
    frame = std::make_unique<TPartDetailPanel>(db, host, TDetailPanelSeam {1, {}});
    for (const OemCase &c : cases) {
        current = QString::fromUtf8(c.text);
        ShowAndWait(part, -1, -1);
        EXPECT_EQ(frame->OemEntries(), c.entries) << c.text;
    }
}

// Checks the limits that keep oversized texts from being laid out in full: fields are cut and end
// in an ellipsis, the tool tips have a limit of their own, and the OEM list stops after a fixed
// number of entries.
TEST_F(DetailFrameTest, HugeTextsAreShownCutWithTheirBeginningInTheToolTip)
{
    // A damaged catalogue: a name and a code of megabytes, a description as long, and an OEM
    // list of more numbers than any part has.
    TPartRow row;
    row.vendor = vendor;
    row.code = QString(1 << 20, u'C');
    row.name = row.engName = QString(2 << 20, u'n');
    row.engDescription = QString(1 << 20, u'd');
    const int part = builder->addPart(row);
    QStringList oems;
    for (int i = 0; i < 20000; ++i)
        oems.append(QString::number(100000 + i));
    // One overlong number in second place shows that an entry is cut by itself and the one after
    // it keeps its place.
    oems.insert(1, QString(5000, u'7'));
    builder->addOEMRelated(part, oems.join(QStringLiteral(", ")));
    Open(false);
    ShowAndWait(part, -1, -1);

    auto *title = frame->findChild<QLineEdit *>(QStringLiteral("DetailLabel"));
    auto *code = frame->findChild<QLineEdit *>(QStringLiteral("CodeText"));
    auto *description = frame->findChild<QLabel *>(QStringLiteral("DescData"));
    ASSERT_TRUE(title && code && description);
    EXPECT_EQ(title->text().size(), kShownTextLength);
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(title->toolTip().size(), kTipTextLength);
    // The ellipsis counts towards the limit, so one character less of the code itself is shown.
    EXPECT_EQ(code->text(), QString(kShownTextLength - 1, u'C') + QChar(0x2026));
    EXPECT_EQ(code->toolTip().size(), kTipTextLength);
    EXPECT_EQ(description->text().size(), kShownLongTextLength);

    const QStringList entries = frame->OemEntries();
    // Of the 20001 numbers 5000 are listed, followed by one entry that holds only an ellipsis to
    // mark the cut.
    ASSERT_EQ(entries.size(), 5001);
    EXPECT_EQ(entries.at(0), QStringLiteral("100000"));
    EXPECT_EQ(entries.at(1).size(), kShownTextLength);
    EXPECT_EQ(entries.at(2), QStringLiteral("100001"));
    EXPECT_EQ(entries.last(), QString(QChar(0x2026)));
}

// A photo that cannot be found is replaced by a picture for the vendor. That picture has no file,
// so a click on it must not open the viewer.
TEST_F(DetailFrameTest, PhotoFallsBackAndOpensNoViewer)
{
    struct Case
    {
        std::optional<QString> photo;
        bool found;
    };
    const std::vector<Case> cases = {
        {QuotedPictureName(QStringLiteral("a.JPG")), true},
        {QStringLiteral("a.JPG"), false}, // no quotes: no file name
        {QuotedPictureName(QStringLiteral("../1/a.JPG")), false},
        {QuotedPictureName(QStringLiteral("missing.jpg")), false},
        {std::nullopt, false},
    };
    std::vector<int> parts;
    parts.reserve(cases.size());
    for (const Case &c : cases)
        parts.push_back(AddPart(QStringLiteral("C"), QStringLiteral("Part"), c.photo));
    // The file a.JPG exists for each of the parts, so the unquoted name and the name with a path
    // fail because of the column's text and not for lack of a picture.
    for (int id : parts)
        WritePicture(PartPicturePath(dir.path(), id, QStringLiteral("a.JPG")), 100, 80);
    QStringList opened;
    // Has to be set before Open, which copies it. It records caption and file name, such as
    // "Photo=a.JPG".
    openViewer = [&](const QString &caption, const QString &file) {
        opened << caption + "=" + QFileInfo(file).fileName();
    };
    Open(false);
    auto *photo = frame->findChild<QWidget *>(QStringLiteral("PhotoPanel"));
    for (size_t i = 0; i < cases.size(); ++i) {
        opened.clear();
        ShowAndWait(parts[i], -1, -1);
        EXPECT_TRUE(photo->isVisible()) << i;
        EXPECT_EQ(frame->PictureFiles().size(), cases[i].found ? 1 : 0) << i;
        // The no-picture picture of the vendor stands in; it has a real size.
        EXPECT_FALSE(photo->findChild<TImageBox *>()->picture().isNull()) << i;
        QTest::mouseClick(photo->findChild<TImageBox *>(), Qt::LeftButton);
        EXPECT_EQ(opened, cases[i].found ? QStringList {"Photo=a.JPG"} : QStringList {}) << i;
        EXPECT_FALSE(frame->findChild<QWidget *>(QStringLiteral("SchemePanel"))->isVisible());
    }
}

// Fewer than two quotes give an empty name, and so do ".." and names with a slash or backslash, so
// the column cannot lead out of the part's picture folder.
TEST(DetailPictures, FileNameIsBetweenTheFirstTwoQuotes)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"\"12345_1.jpg\"", "12345_1.jpg"},
        {"x\"a.JPG\"rest\"b\"", "a.JPG"},
        {"a.jpg", ""},
        {"\"a.jpg", ""},
        {"", ""},
        {"\"..\"", ""},
        {"\"a/b.jpg\"", ""},
        {"\"a\\b.jpg\"", ""},
    };
    for (const auto &[value, name] : cases)
        EXPECT_EQ(PictureFileName(QString::fromUtf8(value)), QString::fromUtf8(name)) << value;
    // The vendor's name is put in capitals between NO and IMG.
    EXPECT_EQ(NoPictureName(QStringLiteral("Dravok")), QStringLiteral("res://NODRAVOKIMG"));
}

// Runs the car-table mode: the names looked up for the compatibility rows, then the jumps by
// double click and by Enter. Calls are compared with their order, because the main window fills
// its model and body lists step by step.
TEST_F(DetailFrameTest, CarGridShowsLookedUpNamesAndJumps)
{
    const int part = AddPart(QStringLiteral("DR-1"), QStringLiteral("Part"));
    const int vaz = builder->addMark(QStringLiteral("VAZ (LADA)"), 1);
    const int kia = builder->addMark(QStringLiteral("Kia"), 0);
    const int samara = builder->addModel(vaz, QStringLiteral("Samara"));
    const int body = builder->addBody(vaz, QStringLiteral("Hatchback"));
    const int engine = builder->addEngine(vaz, QStringLiteral("1.5 8V"));
    const int gearbox = builder->addTransmission(vaz, QStringLiteral("5MT"));
    const int rio = builder->addModel(kia, QStringLiteral("Rio"));
    builder->addPartCompat({part, group, {}, vaz, samara, body, engine, gearbox});
    // Uses the body added for the other make: its name is still found, as the look-up goes by the
    // body's ID.
    builder->addPartCompat({part, group, {}, kia, rio, body});
    builder->addPartCompat({part, group, {}, vaz});
    builder->addPartCompat({part, group}); // no car at all: not listed
    builder->addPartCompat({part, group, {}, 999}); // make without a row
    Open(true);
    ShowAndWait(part, -1, -1);

    TQuery *q = frame->CompatQuery();
    ASSERT_TRUE(q && q->active());
    // Five rows were added, but the one without a car is left out. The one with the unknown make
    // 999 stays, with empty names.
    ASSERT_EQ(q->recordCount(), 4);
    QStringList rows;
    for (int r = 0; r < q->recordCount(); ++r) {
        q->moveTo(r);
        rows << QStringList({q->fieldText("MarkName"), q->fieldText("ModelName"),
                             q->fieldText("BodyName"), q->fieldText("EngineName"),
                             q->fieldText("TransName")})
                    .join('|');
    }
    EXPECT_EQ(rows,
              QStringList({"VAZ (LADA)|Samara|Hatchback|1.5 8V|5MT", "Kia|Rio|Hatchback||",
                           "VAZ (LADA)||||", "||||"}));

    auto *grid = frame->findChild<QTableView *>(QStringLiteral("CompatDBGrid"));
    ASSERT_TRUE(grid && grid->isVisible());
    EXPECT_EQ(grid->model()->headerData(4, Qt::Horizontal).toString(),
              QStringLiteral("Transmission"));

    // A double click on a title does not jump.
    QHeaderView *header = grid->horizontalHeader();
    // Five pixels into the first column's title, clear of the column's border.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                       QPoint(header->sectionViewportPosition(0) + 5, 5));
    EXPECT_TRUE(calls.isEmpty());

    // Body-based make: body before model; the search runs after the hold is lowered.
    bodyBased = true;
    const QRect first = grid->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    // The model is set after the body here because the host reports a body-based make. Below, with
    // bodyBased false, the two change places.
    EXPECT_EQ(calls,
              QStringList({"reset@2", QString("mark:%1").arg(vaz), QString("body:%1").arg(body),
                           QString("model:%1").arg(samara), "search@0"}));

    // Enter on the Kia row after a click on a title: model first, then body.
    calls.clear();
    bodyBased = false;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, 5));
    // Moves to the second row without the mouse, so the Enter key has to work from the current row
    // alone.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(calls,
              QStringList({"reset@2", QString("mark:%1").arg(kia), QString("model:%1").arg(rio),
                           QString("body:%1").arg(body), "search@0"}));

    // Only the make is set for a row with only the make; a click on the empty area disarms.
    calls.clear();
    const QRect third = grid->visualRect(grid->model()->index(2, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    // The row has no model and no body, so those two steps are skipped and not called with an
    // empty ID.
    EXPECT_EQ(calls, QStringList({"reset@2", QString("mark:%1").arg(vaz), "search@0"}));
    calls.clear();
    // Three pixels above the lower edge of the view lies below the last of the four rows, so no
    // row is hit.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                       QPoint(10, grid->viewport()->height() - 3));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(hold.load(), 0);
}

// In text-link mode the car grid is hidden and only the links of the chosen vendor are listed. A
// double click on a link or an OEM number resets the navigation and then sets that one criterion.
TEST_F(DetailFrameTest, TextLinksOfTheVendorAndTheirJumps)
{
    const int other = builder->addVendor(QStringLiteral("Other"));
    const int part = AddPart(QStringLiteral("DR-1"), QStringLiteral("Part"));
    builder->addOEMRelated(part, QStringLiteral("111, 222"));
    builder->addTextCompat({part, vendor, group, {}, QStringLiteral("VAZ 2110\r\n1.6 16V")});
    builder->addTextCompat({part, vendor, group, {}, QStringLiteral("Lada Granta")});
    builder->addTextCompat({part, other, group, {}, QStringLiteral("Not this vendor")});
    Open(false);
    ShowAndWait(part, -1, -1);

    // The line break inside a link is removed without a blank in its place, which joins "2110" and
    // "1.6". Lada Granta comes first although it was added second.
    EXPECT_EQ(frame->TextLinks(), QStringList({"Lada Granta", "VAZ 21101.6 16V"}));
    EXPECT_FALSE(frame->CompatJumpArmed());
    EXPECT_FALSE(frame->findChild<QTableView *>(QStringLiteral("CompatDBGrid"))->isVisible());

    auto doubleClick = [](QListWidget *list, int row) {
        // visualItemRect gives viewport coordinates, so the clicks go to the viewport and not to
        // the list itself.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    auto *links = frame->findChild<QListWidget *>(QStringLiteral("ModelsListBox"));
    doubleClick(links, 0);
    auto *oems = frame->findChild<QListWidget *>(QStringLiteral("OEMListBox"));
    doubleClick(oems, 1);
    // RequestSearch is not called for these jumps: the filter's change and the link's selection
    // handler start the search themselves.
    EXPECT_EQ(calls, QStringList({"reset@2", "link:Lada Granta", "reset@2", "oem:222"}));
    EXPECT_EQ(hold.load(), 0);

    // Nothing selected: nothing happens.
    calls.clear();
    oems->clearSelection();
    frame->OemListJump();
    EXPECT_TRUE(calls.isEmpty());
}

// Categories of one kind share a hint text that names them in alphabetical order, with commas and
// a final "or". The text is stored once per category with that category's ID. The bearing, of kind
// 3, gets no hint.
TEST_F(DetailFrameTest, SizeSearchHintsNameEveryCategoryOfTheKind)
{
    const int a = builder->addSubGroup(QStringLiteral("a"), QStringLiteral("Outer \"A\" joint"), 1);
    const int b = builder->addSubGroup(QStringLiteral("b"), QStringLiteral("Inner joint"), 1);
    const int c = builder->addSubGroup(QStringLiteral("c"), QStringLiteral("Joint kit"), 1);
    const int bush = builder->addSubGroup(QStringLiteral("d"), QStringLiteral("Arm bush"), 2);
    builder->addSubGroup(QStringLiteral("e"), QStringLiteral("Bearing"), 3);
    Open(false);
    // Quotes inside a name are doubled, so Outer "A" joint becomes "Outer ""A"" joint". It was
    // added first but sorts last.
    const QString joints
        = QStringLiteral("\"Inner joint\", \"Joint kit\" or \"Outer \"\"A\"\" joint\"");
    const std::vector<std::pair<QString, int>> expected
        = {{joints, b}, {joints, c}, {joints, a}, {QStringLiteral("\"Arm bush\""), bush}};
    EXPECT_EQ(frame->SizeSearchHints(), expected);
}

// No part is loaded, so there are no pictures that could widen the panel: a small visible area is
// raised to the minimum and a large one is taken as it is.
TEST_F(DetailFrameTest, ContentPanelIsAtLeast570By500)
{
    Open(false);
    QWidget panel;
    const struct
    {
        int w, h, ew, eh;
    } cases[] = {{100, 100, 570, 500}, {1000, 800, 1000, 800}};
    for (const auto &c : cases) {
        frame->FitContent(c.w, c.h, &panel);
        EXPECT_EQ(panel.size(), QSize(c.ew, c.eh));
    }
}

// Needs no catalogue, only picture files and a screen. The middle case expects a screen of at
// least 700 x 450.
TEST(ImageForm, ViewerIsAtLeast600By400AndAtMostTheScreen)
{
    QTemporaryDir dir;
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->geometry();
    const struct
    {
        int w, h;
        QSize expected;
    } cases[] = {{100, 80, QSize(600, 400)},
                 {700, 450, QSize(700, 450)},
                 {area.width() + 500, area.height() + 300, area.size()}};
    TPictureViewer form;
    for (const auto &c : cases) {
        // Named by width, so the three cases write separate files.
        const QString file = dir.filePath(QStringLiteral("p%1.png").arg(c.w));
        WritePicture(file, c.w, c.h);
        // The natural size is returned even when the window had to be larger or smaller.
        EXPECT_EQ(form.preparePicture(QStringLiteral("Scheme"), file, screen), QSize(c.w, c.h));
        EXPECT_EQ(form.size(), c.expected);
        EXPECT_EQ(form.geometry().center().x(), area.center().x());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Scheme"));
    }
}

} // namespace

namespace {

// A photo that exists but cannot be decoded ends the load early. The error goes to the host once
// and the panel still leaves the loading state, so the user is not left with "Loading...".
TEST_F(DetailFrameTest, UndecodablePictureEndsTheLoadInTheLoadedState)
{
    const int joints = builder->addSubGroup(QStringLiteral("a"), QStringLiteral("CV joint"), 1);
    const int boot = AddPart(QStringLiteral("BOOT"), QStringLiteral("Boot"));
    const int part = AddPart(QStringLiteral("DR-1"), QStringLiteral("Broken"),
                             QuotedPictureName(QStringLiteral("bad.jpg")));
    // The related part and the OEM number exist in the catalogue, so their absence at the end
    // shows that the later steps were not run.
    builder->addPartRelation(part, boot);
    builder->addOEMRelated(part, QStringLiteral("111"));
    const QString bad = PartPicturePath(dir.path(), part, QStringLiteral("bad.jpg"));
    QDir().mkpath(QFileInfo(bad).absolutePath());
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing writes out the buffered text before the panel reads the file.
    file.close();
    Open(false);
    QStringList errors;
    TDetailHost host = Host();
    // Without this function the error would go on to the application's error handler and the test
    // could not see it.
    host.LoadFailed = [&](const std::exception &e) { errors << QString::fromUtf8(e.what()); };
    frame = std::make_unique<TPartDetailPanel>(db, host, TDetailPanelSeam {1, {}});
    frame->OpenSpecialQuery();
    // This can wait as usual because PartLoaded is also called after a failed load.
    ShowAndWait(part, joints, -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(frame->Loaded());
    // The title is filled in before the photo step, so it survives the failure.
    EXPECT_EQ(frame->TitleText(), QStringLiteral("Broken"));
    EXPECT_TRUE(frame->OemEntries().isEmpty()); // the load stopped at the photo
    EXPECT_TRUE(frame->RelatedCode().isEmpty());
}

} // namespace

namespace {

TEST_F(DetailFrameTest, RussianInterfaceReadsTheRussianColumns)
{
    // Replaces the English setting of SetUp and has to come before Open, which reads the category
    // names for the hints.
    AppContext().LanguageIndex = 1;
    const int cat
        = builder->addSubGroup(QStringLiteral("ШРУС наружный"), QStringLiteral("Outer"), 1);
    // Filled in by hand because AddPart would put one text into both name columns, and the test
    // could not tell which was read.
    TPartRow row;
    row.vendor = vendor;
    row.code = QStringLiteral("DR-1");
    row.name = QStringLiteral("ШРУС НАРУЖНЫЙ");
    row.engName = QStringLiteral("OUTER JOINT");
    row.description = QStringLiteral("Описание");
    const int part = builder->addPart(row);
    Open(false);
    ShowAndWait(part, cat, -1);
    // The change to lower case has to work for Cyrillic letters too.
    EXPECT_EQ(frame->TitleText(), QStringLiteral("Шрус наружный"));
    EXPECT_EQ(frame->DescriptionText(), QStringLiteral("Описание"));
    ASSERT_EQ(frame->SizeSearchHints().size(), 1u);
    // Category names keep their spelling in the hint, unlike the part's title.
    EXPECT_EQ(frame->SizeSearchHints().front().first, QStringLiteral("\"ШРУС наружный\""));
}

} // namespace
