// Tests of TCatalogBuilder: the schema it writes, rows with their NULLs, CatalogLookupText,
// OemHashKey, and that it never overwrites a file or leaves a half-written one.
#include "mkcatalog/CatalogBuilder.h"
#include "core/OemHasher.h"
#include "mkcatalog/tests/TestDb.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// Turns the UTF-8 literals of this file into QString; needed wherever a text holds Cyrillic
// letters.
QString Name(const char *text)
{
    return QString::fromUtf8(text);
}

// A file that cannot be opened gives an empty array, so comparing the result with known content
// fails for a missing file too.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Finishes a catalogue without adding a row and compares its schema with the list in both
// directions, so an extra table or column fails just as a missing one does. Sets are compared, so
// the order of the columns does not matter, and neither their types nor their constraints are
// looked at.
TEST(CatalogBuilder, SchemaHoldsEveryTableAndColumnOfTheCatalogue)
{
    // Written out from the catalogue's description, independently of the builder's table list.
    const std::map<QString, QSet<QString>> expected = {
        {"Vendor", {"Vendor_ID", "Name"}},
        {"Group", {"Group_ID", "Name", "Special"}},
        {"VG", {"Vendor", "Group", "CompatType"}},
        {"SubGroup", {"SubGroup_ID", "Name", "EngName", "Special"}},
        {"Mark", {"Mark_ID", "Name", "BodyBased", "Producer"}},
        {"Model", {"Model_ID", "Name", "Mark", "Photo"}},
        {"Body", {"Body_ID", "Name", "Mark"}},
        {"ModelBody", {"Model", "Body"}},
        {"Engine", {"Engine_ID", "Name", "Mark"}},
        {"EngineModelBody", {"Engine", "Model", "Body"}},
        {"Transmission", {"Transmission_ID", "Name", "Mark"}},
        {"Part",
         {"Part_ID", "Code", "Name", "EngName", "Description", "EngDescription", "LookupName",
          "LookupDescription", "Photo", "Scheme", "Vendor"}},
        {"OEMRelated", {"Part", "OEMList"}},
        {"OemPart", {"Part", "OEM"}},
        {"OEM", {"OEM", "Tail"}},
        {"PartRelation", {"Part", "RelPart"}},
        {"PartCompat",
         {"Part", "Group", "SubGroup", "Mark", "Model", "Body", "Engine", "Transmission", "Begin",
          "End"}},
        {"TextCompat", {"Part", "Vendor", "Group", "SubGroup", "TextLink", "Model"}},
        {"OptionsJoint", {"Part", "Type", "A", "B", "C"}},
        {"OptionsArmBush", {"Part", "Type", "A", "B", "C", "D"}},
        {"OptionsBearing", {"Part", "Type", "A", "B", "C", "D"}},
        {"OptionsPistonCylinder", {"Part", "A", "B", "C", "D", "E"}},
        {"OptionsBrakePad", {"Part", "A", "B", "C"}},
        {"JointAccuracy", {"Type", "Aplus", "Aminus", "Bplus", "Bminus", "Cplus", "Cminus"}},
        {"ArmBushAccuracy",
         {"Type", "Aplus", "Aminus", "Bplus", "Bminus", "Cplus", "Cminus", "Dplus", "Dminus"}},
        {"BearingAccuracy",
         {"Type", "Aplus", "Aminus", "Bplus", "Bminus", "Cplus", "Cminus", "Dplus", "Dminus"}},
        {"PistonCylinderAccuracy",
         {"Aplus", "Aminus", "Bplus", "Bminus", "Cplus", "Cminus", "Dplus", "Dminus", "Eplus",
          "Eminus"}},
        {"BrakePadAccuracy", {"Aplus", "Aminus", "Bplus", "Bminus", "Cplus", "Cminus"}},
    };

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("database.sqb"));
    // The unnamed builder is destroyed at the end of this statement, before TTestDb opens the
    // file.
    TCatalogBuilder(path).finish();

    TTestDb db(path);
    QSet<QString> tables;
    // The filter leaves out SQLite's own tables, such as sqlite_stat1, which is expected further
    // down but is no part of the list.
    for (const auto &row : db.rows(QStringLiteral(
             "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'")))
        tables.insert(row[0].toString());
    QSet<QString> expectedTables;
    for (const auto &[table, columns] : expected)
        expectedTables.insert(table);
    EXPECT_EQ(tables, expectedTables);

    for (const auto &[table, columns] : expected) {
        QSet<QString> actual;
        for (const auto &row :
             db.rows(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
            actual.insert(row[0].toString());
        EXPECT_EQ(actual, columns) << table.toStdString();
    }
    // A real catalogue carries indexes and the planner's statistics.
    EXPECT_GT(
        db.value(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'index'")).toInt(),
        20);
    // SQLite creates this table when ANALYZE runs, even over empty tables. The check therefore
    // shows that the statistics were gathered, not that they hold anything.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = "
                                      "'sqlite_stat1'"))
                  .toInt(),
              1);
}

// Writes a small catalogue through the add methods, then reads it back over a separate TTestDb.
// What matters most is that values left out arrive as NULL and not as 0 or an empty text.
TEST(CatalogBuilder, RowsReadBackWithTheirNulls)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("database.sqb"));
    int partId = 0;
    {
        // The inner block ends the builder's life before the file is opened for reading.
        TCatalogBuilder b(path);
        // Without a given ID the numbering starts at 1. The explicit 7 that follows moves it on,
        // so the third vendor gets 8 and the IDs 2 to 6 stay unused.
        const int dravok = b.addVendor(QStringLiteral("Dravok"));
        const int kronvel = b.addVendor(QStringLiteral("Kronvel"), 7);
        EXPECT_EQ(b.addVendor(QStringLiteral("Stanor")), 8); // one above the highest so far
        const int joints = b.addGroup(QStringLiteral("CV joints"), 1);
        // The second argument is left out on purpose: the NULL check on Special below reads this
        // row.
        const int filters = b.addGroup(QStringLiteral("Filters"));
        b.addVG(dravok, joints, 1);
        b.addVG(kronvel, filters, 0);
        const int outer = b.addSubGroup(Name("ШРУС наружный"), QStringLiteral("Outer CV joint"), 1);
        const int mark = b.addMark(QStringLiteral("VAZ (LADA)"), 1);
        const int model
            = b.addModel(mark, QStringLiteral("2108-21099 Samara"), QuotedPictureName("1.jpg"));
        const int body = b.addBody(mark, QStringLiteral("2108"));
        b.addModelBody(model, body);
        const int engine = b.addEngine(mark, QStringLiteral("21083 1.5"));
        // No model is given, only a body; the Model column of this row has to read back as NULL.
        b.addEngineModelBody(engine, std::nullopt, body);
        b.addTransmission(mark, QStringLiteral("5-speed manual 2108"));

        // The descriptions and the scheme stay unset, which the checks on the Part row rely on.
        TPartRow part;
        part.vendor = dravok;
        part.code = QStringLiteral("DR01-0102");
        part.name = Name("ШРУС наружный ВАЗ 2108");
        part.engName = QStringLiteral("Outer CV joint VAZ 2108");
        // The double quotes that QuotedPictureName adds become part of the stored text, as the
        // check on Photo shows.
        part.photo = QuotedPictureName(QStringLiteral("1_1.jpg"));
        partId = b.addPart(part);
        b.addOEMRelated(partId, QStringLiteral("2108-2215012, 21080-2215012"));
        // Body, engine, transmission and end year are not set: a row may apply from 1984 on with
        // no last year.
        TPartCompatRow compat;
        compat.part = partId;
        compat.group = joints;
        compat.subGroup = outer;
        compat.mark = mark;
        compat.model = model;
        compat.begin = 1984;
        b.addPartCompat(compat);
        // The fields stand in the order part, vendor, group, subgroup, text, model. The two left
        // empty read back as NULL, and the line break inside the text has to survive.
        b.addTextCompat({partId, kronvel, filters, std::nullopt,
                         Name("ВАЗ 2108 1984-2003\n21083 1.5"), std::nullopt});
        b.addOptionsArmBush(partId, 245, 12, 40.5, 45, 0);
        // The missing last dimension must be stored as NULL, unlike the 0 given for the arm bush
        // above, which is a value.
        b.addOptionsBearing(partId, 223, 20, 47, 14, std::nullopt);
        // Each pair is plus, then minus: 0.5 goes to Aplus and 0.25 to Aminus. An empty pair
        // becomes zeros, not NULL.
        b.addJointAccuracy(1, {0.5, 0.25}, {}, {});
        b.finish();
    }

    TTestDb db(path);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT Vendor_ID, Name FROM Vendor ORDER BY Vendor_ID")),
              (std::vector<std::vector<QVariant>> {{qint64(1), QStringLiteral("Dravok")},
                                                   {qint64(7), QStringLiteral("Kronvel")},
                                                   {qint64(8), QStringLiteral("Stanor")}}));
    EXPECT_TRUE(
        db.value(QStringLiteral("SELECT Special FROM [Group] WHERE Name = 'Filters'")).isNull());

    const auto part = db.rows(QStringLiteral("SELECT Code, LookupName, LookupDescription, "
                                             "Description, Photo, Scheme FROM [Part]"));
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part[0][0], QStringLiteral("DR01-0102"));
    // The lookup name is the name and the English name, joined by a space and put in upper case.
    EXPECT_EQ(part[0][1], Name("ШРУС НАРУЖНЫЙ ВАЗ 2108 OUTER CV JOINT VAZ 2108"));
    // With no description the lookup column compares equal to an empty text, while Description
    // itself is NULL.
    EXPECT_EQ(part[0][2], QString());
    EXPECT_TRUE(part[0][3].isNull());
    EXPECT_EQ(part[0][4], QStringLiteral("\"1_1.jpg\""));
    EXPECT_TRUE(part[0][5].isNull());

    const auto compat = db.rows(QStringLiteral(
        "SELECT SubGroup, Model, [Body], [Engine], Transmission, [Begin], [End] FROM PartCompat"));
    ASSERT_EQ(compat.size(), 1u);
    // The first subgroup and the first model of the catalogue each have the ID 1.
    EXPECT_EQ(compat[0][0], qint64(1));
    EXPECT_EQ(compat[0][1], qint64(1));
    // The indexes follow the SELECT above: 2 is Body, 3 Engine, 4 Transmission and 6 End. Index 5,
    // Begin, is checked on its own.
    for (int column : {2, 3, 4, 6})
        EXPECT_TRUE(compat[0][column].isNull()) << column;
    EXPECT_EQ(compat[0][5], qint64(1984));

    const auto link = db.rows(QStringLiteral("SELECT TextLink, SubGroup, Model FROM TextCompat"));
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0][0], Name("ВАЗ 2108 1984-2003\n21083 1.5"));
    EXPECT_TRUE(link[0][1].isNull());
    EXPECT_TRUE(link[0][2].isNull());
    EXPECT_TRUE(db.value(QStringLiteral("SELECT Model FROM EngineModelBody")).isNull());
    EXPECT_TRUE(db.value(QStringLiteral("SELECT D FROM OptionsBearing")).isNull());

    // The property search compares the type with a quoted text and reads tolerances as text.
    EXPECT_EQ(db.value(QStringLiteral("SELECT [Part] FROM OptionsArmBush WHERE [Type] = \"245\"")),
              qint64(partId));
    // "0.0" shows that the zero is stored as a real number; an integer 0 would be cast to "0".
    EXPECT_EQ(db.rows(QStringLiteral("SELECT CAST(Aplus AS TEXT), CAST(Aminus AS TEXT), "
                                     "CAST(Bplus AS TEXT) FROM JointAccuracy WHERE [Type] = 1")),
              (std::vector<std::vector<QVariant>> {
                  {QStringLiteral("0.5"), QStringLiteral("0.25"), QStringLiteral("0.0")}}));
}

// Each case is a typed text and its lookup form. Letters go to upper case and Ё becomes Е; hyphens
// and # stay. A slash, dot, comma or apostrophe vanishes without leaving a space, so "1.6" becomes
// "16". Runs of spaces, tabs and line breaks shrink to one space and are cut off at the ends. "ä
// ü" loses both letters and leaves no lone space behind.
TEST(CatalogBuilder, LookupTextKeepsWhatTheSearchMatches)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"Ёлка-2 шрус/б", "ЕЛКА-2 ШРУСБ"},
        {"  a  b\tc\n", "A B C"},
        {"1.6 16V #5", "16 16V #5"},
        {"Cee'd, Rio", "CEED RIO"},
        {"ä ü", ""},
        {"", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(CatalogLookupText(Name(text)), Name(expected)) << text;
}

// The fixed number for "abc" pins the hash itself. The other checks compare results of the
// program's own functions with each other, so they would still pass if the hash changed everywhere
// at once. Catalogues already written hold the old keys, so a failure there means that they no
// longer match the search.
TEST(CatalogBuilder, OemRowsHoldTheHashOfTheNormalisedNumber)
{
    // The key equals the search hash of the normalised number, whatever form it was typed in.
    EXPECT_EQ(OemHashKey(QStringLiteral("abc")), -1029588107);
    // Spaces do not count. In the next pair a hyphen, lower case and Cyrillic look-alikes all lead
    // to the key of the Latin "OC12".
    EXPECT_EQ(OemHashKey(QStringLiteral("7701 468 089")), OemHashKey(QStringLiteral("7701468089")));
    EXPECT_EQ(OemHashKey(Name("ос-12")), OemHashKey(QStringLiteral("OC12"))); // Cyrillic о, с

    const QStringList typed = {QStringLiteral("2108-2215012"),  QStringLiteral("49500-2D010"),
                               QStringLiteral("7701 468 089"),  QStringLiteral("1K0 407 271 AK"),
                               QStringLiteral("3M51-2K021-AC"), Name("2101-1005183-Р")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("database.sqb"));
    {
        TCatalogBuilder b(path);
        for (const QString &oem : typed) {
            // The pattern is a percent sign and the last two characters of the normalised number:
            // "2108-2215012" gives "%12". The LIKE check at the end of the test matches the whole
            // normalised number against it.
            const qint32 key = b.addOEM(oem, QStringLiteral("%") + NormalizeOemQt(oem).right(2));
            // Both methods must return the same key for one text, since that key is what ties an
            // OemPart row to its OEM row. No part 1 was added here, and the builder does not
            // insist on one.
            EXPECT_EQ(b.addOemPart(1, oem), key);
        }
        // Nothing is left of a lone hyphen after normalising, so there is nothing to hash. The
        // refused call adds no row and leaves the builder usable, as finish() and the row counts
        // confirm.
        EXPECT_THROW(b.addOEM(QStringLiteral("-")), ECatalogBuildException);
        b.finish();
    }
    TTestDb db(path);
    // Sorting by rowid gives the order of insertion, so row i belongs to typed[i]. That holds as
    // long as OEM is not declared INTEGER PRIMARY KEY, which would make the rowid the key itself.
    const auto oems = db.rows(QStringLiteral("SELECT OEM, Tail FROM OEM ORDER BY rowid"));
    const auto parts = db.rows(QStringLiteral("SELECT OEM FROM OemPart ORDER BY rowid"));
    // ASSERT, not EXPECT: with fewer rows the loop below would index past the end.
    ASSERT_EQ(oems.size(), std::size_t(typed.size()));
    ASSERT_EQ(parts.size(), std::size_t(typed.size()));
    for (int i = 0; i < typed.size(); ++i) {
        const QString normalised = NormalizeOemQt(typed[i]);
        // HashOemTextQt returns the hash as decimal text, so the stored integer is turned into
        // text for the comparison, minus sign included.
        EXPECT_EQ(QString::number(oems[i][0].toLongLong()), HashOemTextQt(normalised))
            << typed[i].toStdString();
        EXPECT_EQ(parts[i][0], oems[i][0]);
        // The search matches the normalised word against the stored pattern.
        EXPECT_EQ(db.value(QStringLiteral("SELECT ? LIKE ?"), {normalised, oems[i][1]}), 1);
    }
}

// Goes through a builder's possible ends: refused because the file exists, dropped without
// finish(), and finished after some failed calls.
TEST(CatalogBuilder, NeverOverwritesAndLeavesNothingHalfWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("database.sqb"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not ours");
    }
    EXPECT_THROW(TCatalogBuilder {path}, ECatalogBuildException);
    // Throwing is not enough; the foreign file must also keep its content, neither emptied nor
    // deleted on the way out.
    EXPECT_EQ(ReadFile(path), QByteArray("not ours"));

    const QString fresh = dir.filePath(QStringLiteral("fresh.sqb"));
    {
        TCatalogBuilder b(fresh);
        b.addVendor(QStringLiteral("Dravok"));
        // The builder works directly on the given path, so the file is there before finish().
        // Leaving the block without that call makes the destructor delete it, which also frees the
        // name for the next builder.
        EXPECT_TRUE(QFile::exists(fresh));
    }
    EXPECT_FALSE(QFile::exists(fresh)) << "an unfinished catalogue is removed";

    {
        TCatalogBuilder b(fresh);
        b.addVG(1, 1, 0);
        // EXPECT_THROW would not give access to the message, hence the try block; ADD_FAILURE
        // covers the case that nothing is thrown. The second row differs in its last value only,
        // so it is the pair of vendor and group that must be unique.
        try {
            b.addVG(1, 1, 1);
            ADD_FAILURE() << "a second VG row for one vendor and group was accepted";
        } catch (const ECatalogBuildException &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("UNIQUE"))) << error.what();
        }
        // A negative ID is refused. Neither this error nor the one before spoils the catalogue,
        // since finish() still succeeds.
        EXPECT_THROW(b.addVendor(QStringLiteral("x"), -3), ECatalogBuildException);
        b.finish();
        // After finish() the builder takes no more rows, and its destructor must now leave the
        // file in place.
        EXPECT_THROW(b.addVendor(QStringLiteral("late")), ECatalogBuildException);
    }
    TTestDb db(fresh);
    // One row: the first addVG was kept and the rejected one left no trace.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM VG")), qint64(1));
}
