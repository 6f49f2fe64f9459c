// RunOemLookup over every brand and group, against the group searches and dravok-find.
#include "search/OemLookup.h"
#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/OemHasher.h"
#include "mkcatalog/CatalogBuilder.h"
#include "search/SearchChoices.h"
#include "search/SearchRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using lookup::DecideGroup;
using lookup::SearchCriteria;
using lookup::TGroupDecision;
using lookup::TOemHasher;

namespace {

// Builds a small catalogue and checks the OEM look-up over all vendors in three ways: against
// fixed lists of parts and groups, against the ordinary search of each row's own group, and
// against the output of the dravok-find process. Five of the seven parts carry the same OEM number
// but differ in vendor, links and options, so each shows another rule of what is listed. The tests
// share one temporary folder and one open database, which they only read.
enum : int {
    Acme = 1,
    Bolt = 2,
    Cargo = 3,
    Joints = 10, // car tables, kind 1
    Brakes = 11, // text links
    Unoffered = 12, // no vendor offers it
    AcmeJoint = 1, // OEM 2108-2215012, car row in Joints, joint options
    AcmeBareJoint = 2, // same OEM, car row in Joints, no joint options: its group never lists it
    BoltPad = 3, // same OEM typed otherwise, text link in Brakes
    BoltJoint = 4, // same OEM, car row and text link: listed under both of Bolt's groups
    CargoPad = 5, // same OEM, but only in a group Cargo does not offer
    AcmeOther = 6, // another OEM number
    TailPart = 7, // OEM 555 with a tail pattern no typed 555 matches: never found
};

class OemLookup : public ::testing::Test
{
public:
    // The builder writes the whole file, and finish() comes before the database is opened for the
    // tests. The handle stays open until the suite ends.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        TCatalogBuilder b(dir->filePath(QStringLiteral("database.sqb")));
        b.addVendor(QStringLiteral("Acme"), Acme);
        b.addVendor(QStringLiteral("Bolt"), Bolt);
        b.addVendor(QStringLiteral("Cargo"), Cargo);
        b.addGroup(QStringLiteral("Joints"), 1, Joints);
        b.addGroup(QStringLiteral("Brakes"), std::nullopt, Brakes);
        b.addGroup(QStringLiteral("Unoffered"), std::nullopt, Unoffered);
        // The pairs of vendor and group on offer. None names Unoffered, which keeps CargoPad out
        // of the results although its OEM number matches.
        b.addVG(Acme, Joints, 1);
        b.addVG(Bolt, Joints, 1);
        b.addVG(Bolt, Brakes, 0);
        b.addVG(Cargo, Brakes, 0);
        // `oemList` is the text a row shows to the user. The OEM numbers themselves are entered
        // separately further down, so a new part needs both.
        const auto part = [&](int id, int vendor, const char *code, const char *oemList) {
            TPartRow row;
            row.id = id;
            row.vendor = vendor;
            row.code = QString::fromUtf8(code);
            row.name = QStringLiteral("Деталь ") + row.code;
            row.engName = QStringLiteral("Part ") + row.code;
            b.addPart(row);
            b.addOEMRelated(id, QString::fromUtf8(oemList));
        };
        part(AcmeJoint, Acme, "A-1", "2108-2215012");
        part(AcmeBareJoint, Acme, "A-2", "2108-2215012");
        part(BoltPad, Bolt, "B-1", "2108 2215012, 11");
        part(BoltJoint, Bolt, "B-2", "2108-2215012");
        part(CargoPad, Cargo, "C-1", "2108-2215012");
        part(AcmeOther, Acme, "A-3", "99");
        part(TailPart, Acme, "A-4", "555");
        // Links a part to the Joints group through the car tables and leaves the other fields
        // open, since no test here narrows by car.
        const auto car = [&](int partId) {
            b.addPartCompat({partId, Joints, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        };
        car(AcmeJoint);
        car(AcmeBareJoint);
        car(BoltJoint);
        car(AcmeOther);
        car(TailPart);
        // The sizes are alike because no test searches by them; what counts is whether a part has
        // such a row at all.
        b.addOptionsJoint(AcmeJoint, 1, 22, 22.5, 30);
        b.addOptionsJoint(BoltJoint, 1, 22, 22.5, 30);
        b.addOptionsJoint(AcmeOther, 1, 22, 22.5, 30);
        b.addOptionsJoint(TailPart, 1, 22, 22.5, 30);
        b.addTextCompat(
            {BoltPad, Bolt, Brakes, std::nullopt, QStringLiteral("Лада"), std::nullopt});
        b.addTextCompat(
            {BoltJoint, Bolt, Brakes, std::nullopt, QStringLiteral("Лада"), std::nullopt});
        b.addTextCompat(
            {CargoPad, Cargo, Unoffered, std::nullopt, QStringLiteral("Лада"), std::nullopt});
        b.addOEM(QStringLiteral("2108-2215012"));
        // BoltPad is tied to the same number as the others, although its own text writes it with a
        // blank and adds a second number.
        for (const int id : {AcmeJoint, AcmeBareJoint, BoltPad, BoltJoint, CargoPad})
            b.addOemPart(id, QStringLiteral("2108-2215012"));
        b.addOEM(QStringLiteral("99"));
        b.addOemPart(AcmeOther, QStringLiteral("99"));
        // TailPart has a car row, joint options and a matching number, so the pattern 666% is the
        // one thing that keeps it from being found.
        b.addOEM(QStringLiteral("555"), QStringLiteral("666%"));
        b.addOemPart(TailPart, QStringLiteral("555"));
        b.finish();
        db = new TDatabase(QStringLiteral("CatalogDB"));
        ConfigureCatalogDB(*db);
        ASSERT_EQ(OpenDatabaseFile(dir->path(), kCatalogFileName, db), kDbOpened);
    }
    static void TearDownTestSuite()
    {
        // The handle goes before the folder that holds its file.
        delete db;
        delete dir;
    }

    // Reduces the rows to part and group but keeps their order, so a comparison with a list checks
    // the sorting as well as the content.
    static std::vector<std::pair<int, int>> PartsAndGroups(const QString &oem)
    {
        TOemHasher hasher;
        std::vector<std::pair<int, int>> keys;
        for (const TOemLookupRow &row : RunOemLookup(*db, oem, QStringLiteral("Eng"), hasher))
            keys.emplace_back(row.PartID, row.GroupID);
        return keys;
    }

    static QTemporaryDir *dir;
    static TDatabase *db;
};

QTemporaryDir *OemLookup::dir = nullptr;
TDatabase *OemLookup::db = nullptr;

} // namespace

TEST_F(OemLookup, FindsTheNumberUnderEveryBrandAndGroupThatListsIt)
{
    using Keys = std::vector<std::pair<int, int>>;
    // Ordered by vendor, group and code; separators do not matter.
    const Keys expected {
        {AcmeJoint, Joints}, {BoltPad, Brakes}, {BoltJoint, Brakes}, {BoltJoint, Joints}};
    EXPECT_EQ(PartsAndGroups(QStringLiteral("2108-2215012")), expected);
    EXPECT_EQ(PartsAndGroups(QStringLiteral("2108 22150 12")), expected)
        << "blanks inside a number";
    // The second number adds just AcmeOther, so the four rows become five. A part that had to
    // match both numbers would give none.
    EXPECT_EQ(PartsAndGroups(QStringLiteral("99, 2108/2215012")).size(), expected.size() + 1)
        << "a list of numbers: any of them";
    // Blanks inside a number are dropped, while commas, semicolons and line breaks separate
    // numbers. The second 8200349375 is a duplicate and goes, as do the empty pieces between the
    // commas, and "oc-1" becomes 0C1.
    EXPECT_EQ(lookup::OemLookupWords("8200 349 375, oc-1;\n8200349375,,"),
              (std::vector<std::string> {"8200349375", "0C1"}));
    EXPECT_EQ(PartsAndGroups(QStringLiteral("99")), (Keys {{AcmeOther, Joints}}));
    EXPECT_EQ(PartsAndGroups(QStringLiteral("555")), Keys {}) << "the tail pattern must match";
    EXPECT_EQ(PartsAndGroups(QStringLiteral(" - ")), Keys {}) << "no OEM word, no rows";

    TOemHasher hasher;
    const std::vector<TOemLookupRow> rows
        = RunOemLookup(*db, QStringLiteral("2108-2215012"), QString(), hasher);
    // An ASSERT, because the lines below index into the rows. Row 1 is BoltPad, the first of
    // Bolt's rows after the single one of Acme.
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[1].Vendor, QStringLiteral("Bolt"));
    EXPECT_EQ(rows[1].Group, QStringLiteral("Brakes"));
    EXPECT_EQ(rows[1].Code, QStringLiteral("B-1"));
    EXPECT_EQ(rows[1].Name, QStringLiteral("Деталь B-1")) << "the Russian name column";
    EXPECT_EQ(rows[1].OemList, QStringLiteral("2108 2215012, 11"));
}

TEST_F(OemLookup, EveryRowIsFoundByItsGroupsOwnSearch)
{
    // What the jump relies on: the vendor and group of a row, with the part's code, list it.
    TOemHasher hasher;
    for (const TOemLookupRow &row :
         RunOemLookup(*db, QStringLiteral("2108-2215012"), QStringLiteral("Eng"), hasher)) {
        // The mode and the kinds come from the vendor's own group rows, not from the look-up, so
        // the search below is the one that this group would run by itself.
        const TGroupDecision choice = DecideGroup(LoadGroupRowsQt(*db, row.VendorID), row.GroupID);
        SearchCriteria c;
        c.VendorID = row.VendorID;
        c.GroupID = choice.GroupID;
        c.TrueModelMode = choice.TrueModelMode;
        c.PropertyKinds = choice.GroupSpecialKinds;
        // The criteria carry no OEM number: the part has to appear through its group and code
        // alone.
        c.CodeText = row.Code.toStdString();
        TQuery query(db);
        QStringList words;
        BuildAndRunSearch(
            query, [&] { return c; }, QStringLiteral("Eng"), hasher, words);
        bool listed = false;
        // Other parts may match the code too, so the part is looked for among all rows, by the
        // number in the first column.
        for (int r = 0; r < query.recordCount(); ++r)
            listed = listed || query.integer(r, 0) == row.PartID;
        EXPECT_TRUE(listed) << row.Code.toStdString() << " in group " << row.GroupID;
    }
}

TEST_F(OemLookup, DravokFindWithoutVendorGivesTheSameRows)
{
    QProcess find;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    find.setProcessEnvironment(env);
    find.start(QStringLiteral(DRAVOK_FIND_EXE),
               {QStringLiteral("--catalog"), dir->path(), QStringLiteral("--oem"),
                QStringLiteral("2108-2215012")});
    // Both checks stop the test, since the output of a run that hung or failed is not worth
    // comparing.
    ASSERT_TRUE(find.waitForFinished(30000));
    ASSERT_EQ(find.exitCode(), 0) << find.readAllStandardError().toStdString();
    // Without a vendor the command writes other columns than a group search does: the vendor and
    // the group are named in each row, with their numbers. The cells are joined without escapes,
    // which is enough because the fixture's texts hold no tab, line break or backslash.
    QString expected
        = QStringLiteral("Part_ID\tVendor_ID\tVendor\tGroup_ID\tGroupName\tCode\tName\tOEMList\n");
    TOemHasher hasher;
    for (const TOemLookupRow &row :
         RunOemLookup(*db, QStringLiteral("2108-2215012"), QStringLiteral("Eng"), hasher))
        expected += QStringList {QString::number(row.PartID),
                                 QString::number(row.VendorID),
                                 row.Vendor,
                                 QString::number(row.GroupID),
                                 row.Group,
                                 row.Code,
                                 row.Name,
                                 row.OemList}
                        .join(u'\t')
            + u'\n';
    EXPECT_EQ(QString::fromUtf8(find.readAllStandardOutput()), expected);

    // A text without an OEM character is a usage error, not every part of the catalogue.
    find.start(
        QStringLiteral(DRAVOK_FIND_EXE),
        {QStringLiteral("--catalog"), dir->path(), QStringLiteral("--oem"), QStringLiteral("-")});
    // The same QProcess is started again and keeps its environment; the exit code read below
    // belongs to this second run.
    ASSERT_TRUE(find.waitForFinished(30000));
    EXPECT_EQ(find.exitCode(), 2);
}
