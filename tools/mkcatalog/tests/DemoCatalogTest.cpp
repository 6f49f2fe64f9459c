// Tests of generateCatalog: one seed gives one catalogue, its rows, OEM keys and picture files
// are what the program expects, and the program's searches run on indexes.
#include "mkcatalog/DemoCatalog.h"
#include "core/OemHasher.h"
#include "mkcatalog/CatalogBuilder.h"
#include "mkcatalog/tests/TestDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Builds demo catalogues in temporary folders and inspects the result from outside: through the
// sqlite3 dump, through SQL queries made with TTestDb, and by loading the JPEG files. The
// DemoCatalog fixture builds one catalogue before its first test, and the TEST_F cases only read
// that catalogue and the statistics returned with it. The plain TEST cases build their own
// folders, since they need other seeds, another size or a folder that is already occupied. Several
// expected numbers, such as 1500 parts and pictures up to part 60, come from the arguments the
// fixture passes to Options, so both must change together.
TDemoOptions Options(qint64 parts, quint64 seed, int pictureParts)
{
    TDemoOptions options;
    options.parts = parts;
    options.seed = seed;
    options.pictureParts = pictureParts;
    // Model pictures follow the part pictures: a pictureParts of 0 asks for a catalogue with no
    // pictures of either sort.
    options.modelPictures = pictureParts > 0;
    return options;
}

// The text dump of a database by the sqlite3 command, and every picture file with its digest.
QByteArray Dump(const QString &folder)
{
    // Comparing SQL text leaves out details of the file's page layout that carry no data. The
    // sqlite3 command must be on the PATH of the machine that runs the tests.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {folder + QStringLiteral("/database.sqb"), QStringLiteral(".dump")});
    // False also when the command could not be started. EXPECT is used because the ASSERT macros
    // work only in functions returning void, so after a failure the text read so far is still
    // returned.
    EXPECT_TRUE(sqlite.waitForFinished(60000));
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    return sqlite.readAllStandardOutput();
}

std::map<QString, QByteArray> Pictures(const QString &folder)
{
    // A sorted map makes two folders comparable, because QDirIterator promises no particular order
    // of files.
    std::map<QString, QByteArray> files;
    const QString images = folder + QStringLiteral("/images");
    QDirIterator it(images, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // The key is the path below images, not the full path: the temporary folders differ in
        // name, and full paths would make equal catalogues look different.
        files[QDir(images).relativeFilePath(path)]
            = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
    }
    return files;
}

// Takes the text between the first two double quotes of a picture column: "a.jpg" in quotes splits
// into an empty field, a.jpg and another empty field, and field 1 is returned. Text without a
// quote gives an empty name.
QString PictureName(const QVariant &column)
{
    const QString text = column.toString();
    return text.section(QLatin1Char('"'), 1, 1);
}

// One demo catalogue per test program, as a user gets it from the command.
class DemoCatalog : public ::testing::Test
{
protected:
    // Runs once before the first test of the fixture, so the tests share one build and must leave
    // the folder as they found it.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        // The arguments are 1500 parts, seed 11 and pictures for the first 60 parts. The tests
        // below compare against the first and last of these numbers.
        s_stats = generateCatalog(s_dir->path(), Options(1500, 11, 60));
    }
    // Destroying the QTemporaryDir deletes the folder. The tests keep their TTestDb as a local
    // variable, so the database is closed by then.
    static void TearDownTestSuite() { s_dir.reset(); }

    static QString folder() { return s_dir->path(); }
    static QString database() { return s_dir->filePath(QStringLiteral("database.sqb")); }

    // Held by pointer so that the folder is created and removed by the suite's set-up and
    // tear-down, not during static initialisation and program exit.
    static std::unique_ptr<QTemporaryDir> s_dir;
    // What generateCatalog reported about its own work; the tests compare it with the rows and
    // files they count themselves.
    static TDemoStats s_stats;
};

std::unique_ptr<QTemporaryDir> DemoCatalog::s_dir;
TDemoStats DemoCatalog::s_stats;

} // namespace

// Folders a and b get identical options, while c differs in the seed alone, so a difference in its
// dump can come only from the seed.
TEST(DemoCatalogSeed, SameSeedGivesTheSameCatalogue)
{
    QTemporaryDir a, b, c;
    generateCatalog(a.path(), Options(300, 5, 12));
    generateCatalog(b.path(), Options(300, 5, 12));
    generateCatalog(c.path(), Options(300, 6, 12));
    const QByteArray dumpA = Dump(a.path());
    // Guards the comparisons below: two empty dumps would also be equal.
    EXPECT_GT(dumpA.size(), 100000);
    EXPECT_EQ(dumpA, Dump(b.path()));
    EXPECT_NE(dumpA, Dump(c.path()));
    const auto picturesA = Pictures(a.path());
    // Same guard for the pictures, since two empty maps would compare equal.
    EXPECT_FALSE(picturesA.empty());
    EXPECT_EQ(picturesA, Pictures(b.path()));
    // Built in a temporary folder inside the target and moved into place: nothing else is left.
    EXPECT_EQ(QDir(a.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList {QStringLiteral("database.sqb"), QStringLiteral("images")}));
}

// A file named database.sqb is enough for the refusal, even though its content is no database.
// Afterwards its bytes must be unchanged and nothing may have been added beside it.
TEST(DemoCatalogSeed, RefusesAFolderThatHoldsACatalogue)
{
    QTemporaryDir dir;
    {
        // The inner block closes the file, which flushes the four bytes to disk before
        // generateCatalog looks at the folder.
        QFile file(dir.filePath(QStringLiteral("database.sqb")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    EXPECT_THROW(generateCatalog(dir.path(), Options(10, 1, 0)), ECatalogBuildException);
    QFile file(dir.filePath(QStringLiteral("database.sqb")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("mine"));
    // Hidden entries are listed too, so a temporary folder left behind by the refused build would
    // show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList {QStringLiteral("database.sqb")});
}

// Runs a table of SQL checks, each giving one number that must lie within bounds. Rules that allow
// no exception count the offending rows and expect 0 to 0; features that must occur somewhere
// expect 1 to Any.
TEST_F(DemoCatalog, HoldsWhatAMechanicExpects)
{
    struct TCheck
    {
        // Printed when a bound is missed, so it should say what the catalogue is meant to hold.
        const char *what;
        const char *sql;
        // Both bounds are inclusive; equal bounds demand an exact number.
        qint64 atLeast;
        qint64 atMost;
    };
    // As an upper bound this sets no limit, because no qint64 can exceed it.
    constexpr qint64 Any = std::numeric_limits<qint64>::max();
    // Some idioms recur. The min of several sums is the smallest count, so at least 1 means that
    // all the listed cases occur. A count of DISTINCT conditions equal to 2 means that both true
    // and false occur. Because count(DISTINCT) skips NULL, coalesce(SubGroup, -1) makes a missing
    // category count: a part with categories 5 and NULL gives 2 and is reported. The bearing check
    // counts rows where both tests agree: type 222 with D NULL gives 1 = 1 and is an error, type
    // 222 with a D gives 0 = 1 and passes.
    const std::vector<TCheck> checks = {
        {"the maker's own vendor comes first",
         "SELECT count(*) FROM Vendor WHERE Vendor_ID = 1 "
         "AND Name = 'Dravok'",
         1, 1},
        {"several vendors", "SELECT count(*) FROM Vendor", 4, Any},
        {"CV joint groups by car tables and by text links",
         "SELECT count(DISTINCT vg.CompatType > 0) FROM VG vg JOIN [Group] g ON "
         "g.Group_ID = vg.[Group] WHERE g.Special = 1",
         2, 2},
        // Their sizes are searched in text-link groups only.
        {"arm bush, bearing, piston and brake pad groups by text links only",
         "SELECT count(*) FROM VG vg JOIN [Group] g ON g.Group_ID = vg.[Group] WHERE g.Special "
         "IN (2, 3, 4) AND vg.CompatType > 0",
         0, 0},
        {"every kind 2 to 4 offered",
         "SELECT count(DISTINCT g.Special) FROM VG vg JOIN [Group] g ON g.Group_ID = vg.[Group] "
         "WHERE g.Special IN (2, 3, 4)",
         3, 3},
        {"one category per part across its rows",
         "SELECT count(*) FROM (SELECT Part FROM PartCompat GROUP BY Part HAVING "
         "count(DISTINCT coalesce(SubGroup, -1)) > 1)",
         0, 0},
        {"one category per part across its text links",
         "SELECT count(*) FROM (SELECT Part FROM TextCompat GROUP BY Part HAVING "
         "count(DISTINCT coalesce(SubGroup, -1)) > 1)",
         0, 0},
        {"one category per part across its car rows and text links together",
         "SELECT count(*) FROM (SELECT Part FROM (SELECT Part, SubGroup FROM PartCompat UNION "
         "ALL SELECT Part, SubGroup FROM TextCompat) GROUP BY Part HAVING "
         "count(DISTINCT coalesce(SubGroup, -1)) > 1)",
         0, 0},
        {"a related part is of the joint's vendor and listed in the joint's group",
         "SELECT count(*) FROM PartRelation r JOIN Part j ON j.Part_ID = r.Part JOIN Part b ON "
         "b.Part_ID = r.RelPart WHERE b.Vendor <> j.Vendor OR NOT EXISTS (SELECT 1 FROM "
         "PartCompat jc JOIN PartCompat bc ON bc.[Group] = jc.[Group] WHERE jc.Part = j.Part_ID "
         "AND bc.Part = b.Part_ID)",
         0, 0},
        {"related parts", "SELECT count(*) FROM PartRelation", 5, Any},
        {"groups without a property kind, NULL and 0",
         "SELECT count(DISTINCT coalesce(Special, -1)) FROM [Group] WHERE coalesce(Special, 0) = 0",
         2, 2},
        {"categories in Russian and English with some kinds",
         "SELECT count(*) FROM SubGroup WHERE Name <> EngName AND Special > 0", 5, Any},
        {"makes listing bodies per make and per model",
         "SELECT count(DISTINCT BodyBased > 0) FROM Mark WHERE Producer = 0", 2, 2},
        {"engine makers kept out of the car navigation",
         "SELECT count(*) FROM Mark WHERE "
         "Producer > 0",
         1, Any},
        {"every car-table offer has car rows",
         "SELECT count(*) FROM VG vg WHERE vg.CompatType > 0 AND NOT EXISTS (SELECT 1 FROM [Part] "
         "p JOIN PartCompat pc ON pc.Part = p.Part_ID WHERE p.Vendor = vg.Vendor AND "
         "pc.[Group] = vg.[Group])",
         0, 0},
        {"every text-link offer has text links",
         "SELECT count(*) FROM VG vg WHERE vg.CompatType = 0 AND NOT EXISTS (SELECT 1 FROM "
         "TextCompat tc WHERE tc.Vendor = vg.Vendor AND tc.[Group] = vg.[Group])",
         0, 0},
        {"compatibility without a category",
         "SELECT count(*) FROM PartCompat WHERE SubGroup IS "
         "NULL",
         1, Any},
        {"compatibility for all models of a make",
         "SELECT count(*) FROM PartCompat WHERE Mark IS "
         "NOT NULL AND Model IS NULL",
         1, Any},
        {"compatibility without body, engine or gearbox",
         "SELECT min(sum([Body] IS NULL), sum([Engine] IS NULL), sum(Transmission IS NULL)) FROM "
         "PartCompat",
         1, Any},
        {"compatibility with engine and gearbox",
         "SELECT count(*) FROM PartCompat WHERE [Engine] "
         "> 0 AND Transmission > 0",
         1, Any},
        {"release periods, open ones and missing years",
         "SELECT min(sum([End] = 2099), sum([Begin] IS NULL), sum([End] IS NULL), sum([End] < "
         "2010)) FROM PartCompat",
         1, Any},
        {"years in the compatibility lie in the body's own range",
         "SELECT count(*) FROM PartCompat WHERE [Begin] > [End] OR [Begin] < 1960", 0, 0},
        {"text links with line breaks",
         "SELECT count(*) FROM TextCompat WHERE instr(TextLink, "
         "char(10)) > 0",
         1, Any},
        {"text links of a model and of none",
         "SELECT count(DISTINCT Model IS NULL) FROM "
         "TextCompat",
         2, 2},
        {"OEM patterns", "SELECT count(*) FROM OEM WHERE Tail IS NOT NULL", 1, Any},
        {"one OEM row per key", "SELECT count(*) - count(DISTINCT OEM) FROM OEM", 0, 0},
        {"every part has its OEM text row",
         "SELECT count(*) FROM [Part] p WHERE (SELECT count(*) FROM OEMRelated o WHERE o.[Part] = "
         "p.Part_ID) <> 1",
         0, 0},
        {"OEM numbers shared between brands",
         "SELECT count(*) FROM (SELECT op.OEM FROM OemPart op JOIN [Part] p ON p.Part_ID = "
         "op.[Part] GROUP BY op.OEM HAVING count(DISTINCT p.Vendor) > 1)",
         1, Any},
        {"CV joint options", "SELECT count(*) FROM OptionsJoint", 1, Any},
        {"arm bush options", "SELECT count(*) FROM OptionsArmBush", 1, Any},
        {"bearing options, D only for wheel bearings",
         "SELECT count(*) FROM OptionsBearing WHERE (D IS NULL) = ([Type] = 222)", 0, 0},
        {"cylinder piston options", "SELECT count(*) FROM OptionsPistonCylinder", 1, Any},
        {"brake pad options", "SELECT count(*) FROM OptionsBrakePad", 1, Any},
        {"tolerances of all five types of CV joint",
         "SELECT count(*) FROM JointAccuracy WHERE [Type] BETWEEN 0 AND 4", 5, 5},
        {"tolerances of the eight arm bush types",
         "SELECT count(*) FROM ArmBushAccuracy WHERE [Type] BETWEEN 245 AND 252", 8, 8},
        {"tolerances of both bearing types",
         "SELECT count(*) FROM BearingAccuracy WHERE [Type] IN (222, 223)", 2, 2},
        {"one tolerance row for pistons and one for brake pads",
         "SELECT (SELECT count(*) FROM PistonCylinderAccuracy) + (SELECT count(*) FROM "
         "BrakePadAccuracy)",
         2, 2},
        {"options only of parts in a category of their kind",
         "SELECT count(*) FROM OptionsJoint o JOIN PartCompat pc ON pc.Part = o.[Part] JOIN "
         "SubGroup s ON s.SubGroup_ID = pc.SubGroup WHERE s.Special <> 1",
         0, 0},
        {"CV joints with their boots",
         "SELECT count(*) FROM PartRelation r JOIN PartCompat pc ON "
         "pc.Part = r.RelPart JOIN [Group] g ON g.Group_ID = "
         "pc.[Group] WHERE g.Name = 'CV boots'",
         1, Any},
        {"parts with and without pictures",
         "SELECT min(sum(Photo IS NOT NULL), sum(Scheme IS NOT NULL), sum(Photo IS NULL)) FROM "
         "[Part]",
         1, Any},
        {"names and search forms in both languages",
         "SELECT count(*) FROM [Part] WHERE Name = EngName OR instr(LookupName, upper(substr("
         "EngName, 1, instr(EngName, ' ') - 1))) = 0",
         0, 0},
        // Every reference points at a row.
        {"parts of known vendors",
         "SELECT count(*) FROM [Part] WHERE Vendor NOT IN (SELECT "
         "Vendor_ID FROM Vendor)",
         0, 0},
        {"compatibility of known parts, groups and cars",
         // (NULL NOT IN an empty list is true, hence the IS NOT NULL tests)
         "SELECT count(*) FROM PartCompat pc WHERE pc.Part NOT IN (SELECT Part_ID FROM [Part]) OR "
         "pc.[Group] NOT IN (SELECT Group_ID FROM [Group]) OR pc.Mark NOT IN (SELECT Mark_ID FROM "
         "Mark) OR (pc.Model IS NOT NULL AND pc.Model NOT IN (SELECT Model_ID FROM Model WHERE "
         "Mark = pc.Mark)) OR (pc.[Body] IS NOT NULL AND pc.[Body] NOT IN (SELECT Body_ID FROM "
         "[Body] WHERE Mark = pc.Mark)) OR (pc.[Engine] IS NOT NULL AND pc.[Engine] NOT IN (SELECT "
         "Engine_ID FROM [Engine] WHERE Mark = pc.Mark)) OR (pc.Transmission IS NOT NULL AND "
         "pc.Transmission NOT IN (SELECT Transmission_ID FROM Transmission WHERE Mark = pc.Mark)) "
         "OR pc.SubGroup NOT IN (SELECT SubGroup_ID FROM SubGroup) OR (pc.Mark IS NULL AND "
         "coalesce(pc.Model, pc.[Body], pc.[Engine], pc.Transmission) IS NOT NULL)",
         0, 0},
        {"bodies and engines of the model's own make",
         "SELECT count(*) FROM EngineModelBody emb JOIN Model m ON m.Model_ID = emb.Model JOIN "
         "[Body] b ON b.Body_ID = emb.Body JOIN [Engine] e ON e.Engine_ID = emb.Engine WHERE "
         "b.Mark <> m.Mark OR e.Mark <> m.Mark",
         0, 0},
        {"model bodies of known rows",
         "SELECT count(*) FROM ModelBody WHERE Model NOT IN (SELECT "
         "Model_ID FROM Model) OR [Body] NOT IN (SELECT Body_ID "
         "FROM [Body])",
         0, 0},
        {"text links of known parts, vendors and models",
         "SELECT count(*) FROM TextCompat WHERE [Part] NOT IN (SELECT Part_ID FROM [Part]) OR "
         "Vendor NOT IN (SELECT Vendor_ID FROM Vendor) OR Model NOT IN (SELECT Model_ID FROM "
         "Model)",
         0, 0},
        {"OEM keys of known numbers",
         "SELECT count(*) FROM OemPart WHERE OEM NOT IN (SELECT OEM "
         "FROM OEM)",
         0, 0},
        {"related parts that exist",
         "SELECT count(*) FROM PartRelation WHERE RelPart NOT IN "
         "(SELECT Part_ID FROM [Part])",
         0, 0},
    };
    TTestDb db(database());
    for (const TCheck &check : checks) {
        // A NULL result becomes 0, which fails a check that wants at least 1. SQL that does not
        // compile also ends as 0, but TTestDb records a failure itself, so a mistyped check with
        // bounds 0 to 0 cannot pass unnoticed.
        const qint64 value = db.value(QString::fromUtf8(check.sql)).toLongLong();
        // EXPECT rather than ASSERT lets one run report all the broken rules.
        EXPECT_GE(value, check.atLeast) << check.what;
        EXPECT_LE(value, check.atMost) << check.what;
    }
    EXPECT_EQ(s_stats.parts, 1500);
    // The generator's own count must equal the rows that really reached the table.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM PartCompat")).toLongLong(),
              s_stats.partCompat);
    // About two and a half cars per part, as in a real catalogue.
    EXPECT_GT(s_stats.partCompat, 2 * s_stats.parts);
    // With 1500 parts the two bounds allow 3001 to 4499 rows.
    EXPECT_LT(s_stats.partCompat, 3 * s_stats.parts);
}

// Works the keys out again from the readable OEM list of a part and compares them with the keys
// stored for it in OemPart. Patterns are checked afterwards for all the numbers met on the way.
TEST_F(DemoCatalog, OemKeysAreTheHashesOfTheListedNumbers)
{
    TTestDb db(database());
    lookup::TOemHasher hasher;
    // Maps a key to the normalised number that first produced it, across all the parts read. It
    // exposes two numbers falling on one key, and then drives the pattern check at the end.
    std::map<qint64, QString> wordOfKey;
    const auto parts = db.rows(QStringLiteral(
        "SELECT o.[Part], o.OEMList FROM OEMRelated o WHERE o.[Part] <= 400 ORDER BY o.[Part]"));
    // Stops here if rows are missing, since the loops below would otherwise check less than
    // intended, or nothing at all.
    ASSERT_EQ(parts.size(), 400u);
    int empty = 0;
    for (const auto &row : parts) {
        // A set, because two spellings in one list may normalise to the same word and so to one
        // key.
        QSet<qint64> listed;
        const QString list = row[1].toString();
        // Adds 1 for a part without numbers. Such a part goes through the same comparison, and its
        // stored set must be empty as well.
        empty += list.isEmpty();
        // The separator is a comma with one space. SkipEmptyParts matters for an empty list, which
        // would otherwise yield one empty number and a key for it.
        for (const QString &number : list.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            // Catches stray blanks: a list with two spaces after the comma would leave one of them
            // at the front of the next number.
            EXPECT_EQ(number.trimmed(), number);
            const QString word = NormalizeOemQt(number);
            const qint64 key = HashOemQt(hasher, word);
            listed.insert(key);
            // emplace leaves an existing entry alone and returns it. A number seen before
            // therefore compares equal to its own word, while a different number with the same key
            // meets the earlier word and fails.
            const auto [it, fresh] = wordOfKey.emplace(key, word);
            EXPECT_EQ(it->second, word) << "two numbers share the key " << key;
        }
        QSet<qint64> stored;
        for (const auto &oem :
             db.rows(QStringLiteral("SELECT OEM FROM OemPart WHERE [Part] = ?"), {row[0]}))
            stored.insert(oem[0].toLongLong());
        // Comparing whole sets finds both a listed number without a key and a stored key that the
        // list does not explain.
        EXPECT_EQ(stored, listed) << "part " << row[0].toLongLong();
    }
    EXPECT_GT(empty, 0) << "some parts carry no OEM number";
    // Fewer than 40 of the 400 parts read, so below one in ten, may lack a number.
    EXPECT_LT(empty, 40);
    // A stored pattern always lets its own number through.
    for (const auto &[key, word] : wordOfKey) {
        // A key without a row in OEM also reads as null and is skipped here; the check "OEM keys
        // of known numbers" covers that case.
        const QVariant tail = db.value(QStringLiteral("SELECT Tail FROM OEM WHERE OEM = ?"), {key});
        if (tail.isNull())
            continue;
        // SQLite evaluates the pattern itself, with the number on the left and the pattern on the
        // right as in the program's OEM search. A number AB12 with the pattern AB% would give 1.
        EXPECT_EQ(db.value(QStringLiteral("SELECT ? LIKE ?"), {word, tail}), 1)
            << word.toStdString() << " " << tail.toString().toStdString();
    }
}

// Collects the paths that the database rows lead to, checking each image on the way, then lists
// the files really on disk. The two sets must be equal.
TEST_F(DemoCatalog, PicturesLieWhereTheProgramLooksForThem)
{
    TTestDb db(database());
    // Holds paths relative to the catalogue folder, the same form as the set of found files, so
    // that the two can be compared.
    QSet<QString> expected;
    for (const auto &row :
         db.rows(QStringLiteral("SELECT Part_ID, Photo, Scheme FROM [Part] WHERE Photo IS NOT NULL "
                                "OR Scheme IS NOT NULL"))) {
        EXPECT_LE(row[0].toLongLong(), 60) << "pictures only for the first parts";
        // Column 1 is Photo and column 2 is Scheme, in the order of the SELECT.
        for (int column : {1, 2}) {
            // The query accepts a part with just one of the two pictures, so the other column may
            // be NULL.
            if (row[column].isNull())
                continue;
            const QString file = PictureName(row[column]);
            const QString path = PartPicturePath(folder(), int(row[0].toLongLong()), file);
            expected.insert(QDir(folder()).relativeFilePath(path));
            const QImage image(path, "JPEG");
            // Fatal, because the size and pixel checks below mean nothing for an image that did
            // not load.
            ASSERT_FALSE(image.isNull()) << path.toStdString();
            // Photos are square, schemes are 480 by 360.
            EXPECT_EQ(image.size(), column == 1 ? QSize(480, 480) : QSize(480, 360));
            if (column == 1) {
                // Something was drawn on the white studio background.
                int drawn = 0;
                // Samples every fourth pixel of the middle area: 70 rows by 100 columns, 7000
                // points. A point counts as drawn when its grey value is below 200; white is 255,
                // so slight JPEG noise on the background is not counted.
                for (int y = 80; y < 360; y += 4) {
                    for (int x = 40; x < 440; x += 4)
                        drawn += qGray(image.pixel(x, y)) < 200;
                }
                // More than 300 of the 7000 points, a little over 4 percent.
                EXPECT_GT(drawn, 300) << path.toStdString();
            }
        }
    }
    const auto models = db.rows(QStringLiteral("SELECT Model_ID, Photo FROM Model"));
    int withPhoto = 0;
    for (const auto &row : models) {
        if (row[1].isNull())
            continue;
        ++withPhoto;
        const QString path
            = ModelPicturePath(folder(), int(row[0].toLongLong()), PictureName(row[1]));
        expected.insert(QDir(folder()).relativeFilePath(path));
        // A missing or unreadable file gives a null image of size 0 by 0 and fails here.
        EXPECT_EQ(QImage(path, "JPEG").size(), QSize(640, 400)) << path.toStdString();
    }
    // Together with the next line this wants pictures for more than half of the models but not for
    // all, so that a model without a picture occurs too.
    EXPECT_GT(withPhoto, int(models.size()) / 2);
    EXPECT_LT(withPhoto, int(models.size()));

    QSet<QString> found;
    QDirIterator it(folder() + QStringLiteral("/images"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(QDir(folder()).relativeFilePath(it.next()));
    // Fails for a picture the database names but the disk lacks, and also for a file that no row
    // refers to.
    EXPECT_EQ(found, expected);
    // The set holds a path once even if several rows lead to it, so the statistic has to count
    // files, not references.
    EXPECT_EQ(s_stats.pictures, qint64(expected.size()));
}

// Asks SQLite how it would carry out the statements and fails when a step walks through a whole
// big table. Such a step would still return the right rows, only more slowly as the catalogue
// grows, so no other test here would notice a dropped index.
TEST(DemoCatalogIndexes, SearchesUseIndexesInsteadOfScanningBigTables)
{
    QTemporaryDir dir;
    // Pictures are switched off because only the database matters here.
    generateCatalog(dir.path(), Options(20000, 3, 0));
    TTestDb db(dir.filePath(QStringLiteral("database.sqb")));
    // Statements the program runs, in the forms the search and the panels build them.
    const QStringList statements = {
        // car mode: vendor, group, mark, model
        "SELECT DISTINCT p.Part_ID, p.Code, v.Name AS Vendor, p.EngName AS Name, ol.OEMList, "
        "pc.SubGroup FROM [Part] p INNER JOIN Vendor v ON (p.Vendor = v.Vendor_ID) INNER JOIN "
        "OEMRelated ol ON (p.Part_ID = ol.[Part]) INNER JOIN PartCompat pc ON (pc.Part = "
        "p.Part_ID) WHERE (p.Vendor = 1) AND (pc.[Group] = 1) AND (pc.Mark = 1) AND (pc.Model = 5 "
        "OR (pc.Model IS NULL)) ORDER BY p.Name ASC;",
        // text-link mode with one text link
        "SELECT DISTINCT p.Part_ID, p.Code, v.Name AS Vendor, p.Name AS Name, ol.OEMList, "
        "pc.SubGroup FROM [Part] p INNER JOIN Vendor v ON (p.Vendor = v.Vendor_ID) INNER JOIN "
        "OEMRelated ol ON (p.Part_ID = ol.[Part]) INNER JOIN TextCompat pc ON (pc.[Part] = "
        "p.Part_ID) WHERE (p.Vendor = 2) AND (pc.[Group] = 1) AND (pc.TextLink = 'x') ORDER BY "
        "p.Name ASC;",
        // OEM search; each statement spans several literals, the commas are where they end
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
        "SELECT DISTINCT p.Part_ID FROM [Part] p INNER JOIN OEMRelated ol ON (p.Part_ID = "
        "ol.[Part]) INNER JOIN OemPart op ON (p.Part_ID = op.[Part]) INNER JOIN OEM o ON "
        "(op.[OEM] = o.[OEM]) INNER JOIN TextCompat pc ON (pc.[Part] = p.Part_ID) WHERE (p.Vendor "
        "= 1) AND ((o.OEM = 12345 AND ((o.Tail IS NULL) OR ('X' LIKE o.Tail))));",
        // arm bush by type and size, text-link mode
        "SELECT DISTINCT p.Part_ID FROM [Part] p INNER JOIN OEMRelated ol ON (p.Part_ID = "
        "ol.[Part]) INNER JOIN TextCompat pc ON (pc.[Part] = p.Part_ID) INNER JOIN OptionsArmBush "
        "abs ON (abs.[Part] = p.Part_ID) WHERE (p.Vendor = 2) AND (abs.[Type] = \"245\") AND "
        "(abs.A >= 12 AND abs.A < 13.001);",
        // release periods of a model
        "SELECT DISTINCT pc.[Begin], pc.[End] FROM PartCompat pc INNER JOIN [Part] p ON (pc.Part "
        "= p.Part_ID) WHERE (p.Vendor =1) AND (pc.[Group] =1) AND (pc.Mark =1) AND (pc.Model =5) "
        "ORDER BY pc.[Begin], pc.[End] ASC;",
        // the vendor's text links, and the detail panel's queries
        "SELECT DISTINCT TextLink, Model FROM TextCompat WHERE Vendor = 2 ORDER BY TextLink ASC;",
        "SELECT Mark, Model, [Body], [Engine], Transmission FROM PartCompat WHERE Part = 7;",
        "SELECT TextLink FROM TextCompat WHERE Part = 7 AND Vendor = 2 ORDER BY TextLink ASC;",
        "SELECT OEMList FROM OEMRelated WHERE [Part] = 7 LIMIT 1;",
        "SELECT RelPart FROM PartRelation WHERE [Part] = 7;",
        "SELECT Body_ID, Name FROM [Body] WHERE Mark=1 ORDER BY Name ASC;",
        "SELECT DISTINCT e.Engine_ID, e.Name FROM [Engine] e INNER JOIN EngineModelBody mb ON "
        "(mb.Engine = e.Engine_ID) WHERE e.Mark=1 AND mb.Model=2 ORDER BY e.Name ASC;",
    };
    // Scans of tables outside this list, such as Vendor, Body or Engine, are accepted.
    const QStringList bigTables = {"Part",       "PartCompat", "TextCompat",     "OemPart",
                                   "OEMRelated", "OEM",        "OptionsArmBush", "PartRelation"};
    for (const QString &statement : statements) {
        QStringList plan;
        // EXPLAIN QUERY PLAN returns the plan without running the statement. The readable text of
        // a step is in the last column, hence back().
        for (const auto &row : db.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + statement))
            plan << row.back().toString();
        for (const QString &step : plan) {
            // Steps that go through an index or a rowid begin with SEARCH. A step that reads an
            // index from end to end also begins with SCAN and is treated like a table scan.
            if (!step.startsWith(QStringLiteral("SCAN ")))
                continue;
            // The second word is the table or its alias: "SCAN pc USING INDEX x" gives pc. The
            // check depends on this wording of the plan.
            const QString scanned = step.section(QLatin1Char(' '), 1, 1);
            // For the scanned name p, the text "[Part] p " in the statement ties the alias to
            // Part; for pc it is " PartCompat pc ". The blank after the alias keeps p from
            // matching the start of a longer alias.
            for (const QString &table : bigTables) {
                // The plan names a table by its alias where the statement gives one.
                const bool aliased
                    = statement.contains(QStringLiteral("[%1] %2 ").arg(table, scanned))
                    || statement.contains(QStringLiteral(" %1 %2 ").arg(table, scanned));
                // The message carries the whole plan, since the other steps help to see which
                // index was not used.
                EXPECT_FALSE(scanned == table || aliased) << statement.toStdString() << "\n"
                                                          << plan.join(u'\n').toStdString();
            }
        }
    }
}
