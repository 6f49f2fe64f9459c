// TListStore: lists and lines, merge, quantity bounds, undo, persistence, the catalogue check,
// another connection's changes; the file itself (schema, damaged and foreign files) is checked
// with the sqlite3 command.
#include "lists/ListStore.h"

#include "catalog/Database.h"
#include "core/AppContext.h"
#include "core/Translation.h"
#include "lists/ListSchema.h"
#include "lists/tests/ListTestParts.h"
#include "mkcatalog/CatalogBuilder.h"
#include "testsupport/TempSettings.h"
#include "testsupport/Waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

#include <climits>
#include <gtest/gtest.h>

namespace {

// The sqlite3 command's answer to `sql` on `path`, trimmed.
QString Sqlite(const QString &path, const QString &sql)
{
    // Runs in a process of its own, so the answer shows what is in the file and not what a store
    // holds in memory. The damage cases also use it to make files.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path, sql});
    EXPECT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller
// comparing two results must first check that one is not empty.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folder if needed and replaces earlier content. The ASSERT leaves just this helper, not
// the calling test.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Switches the interface language for a scope. The destructor goes back to English, not to the
// language before, and also runs when an ASSERT leaves the test early.
struct TLanguage
{
    explicit TLanguage(const char *code) { UseLanguage(QString::fromLatin1(code)); }
    ~TLanguage() { UseLanguage(QStringLiteral("en")); }
};

// Gives each test an open store on its own file with one list, listId. The helpers read the lines
// anew on each call, so they show the store's state at that moment.
class ListStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppContext().ProgramFolder.clear(); // the system's SQLite library
        file.openStore(store);
        // A fatal failure in SetUp keeps the test body from running on a closed store.
        ASSERT_TRUE(store.isOpen());
        listId = store.createList(QStringLiteral("Иванов, Нива"), QDate(2024, 3, 15));
    }

    QList<int> Quantities()
    {
        QList<int> result;
        for (const TListLine &line : store.lines(listId))
            result.append(line.Quantity);
        return result;
    }
    // 0 stands for the fixture's own list, since a default argument cannot name the member listId.
    QList<qint64> PartIds(qint64 list = 0)
    {
        QList<qint64> result;
        for (const TListLine &line : store.lines(list ? list : listId))
            result.append(line.Part.PartId);
        return result;
    }

    TListFile file;
    TListStore store;
    qint64 listId = 0;
};

} // namespace

TEST(ListStoreFile, DefaultPathIsInTheUsersDataFolder)
{
    // Has to exist before the path is asked for: it points XDG_DATA_HOME into its own folder, as
    // the last check confirms, so the path does not lie in the real user's data.
    TTempSettings settings;
    EXPECT_EQ(TListStore::DefaultFilePath(),
              settings.root() + QStringLiteral("/data/Dravok/lists.sqb"));
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")),
              settings.root() + QStringLiteral("/data"));
}

TEST_F(ListStoreTest, NewFileIsOursInWalAtTheCurrentVersion)
{
    const QString path = file.path();
    EXPECT_EQ(store.filePath(), path);
    // WAL mode is recorded in the file itself, so another process sees it even though the store
    // set it on its own connection.
    EXPECT_EQ(Sqlite(path, QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
    EXPECT_EQ(Sqlite(path, QStringLiteral("PRAGMA user_version;")).toInt(), kListSchemaVersion);
    // The application id and the version mark the file as a lists file; the damage cases below
    // show what happens when they are there but the tables are not, or the id is another's.
    EXPECT_EQ(Sqlite(path, QStringLiteral("PRAGMA application_id;")).toInt(), kListApplicationId);
    EXPECT_EQ(Sqlite(path, QStringLiteral("SELECT Name, ListDate FROM Lists;")),
              QStringLiteral("Иванов, Нива|2024-03-15"));
    EXPECT_EQ(Sqlite(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
}

TEST_F(ListStoreTest, AddingAPartAgainRaisesItsQuantity)
{
    const TListAddResult first = store.addPart(listId, ListPart(1));
    EXPECT_FALSE(first.Merged);
    EXPECT_EQ(first.Quantity, 1);
    store.addPart(listId, ListPart(2), 5);
    // Part 1 had 1 and gets 3 more, giving 4 on the same line. It keeps its place before part 2.
    const TListAddResult again = store.addPart(listId, ListPart(1), 3);
    EXPECT_TRUE(again.Merged);
    EXPECT_EQ(again.LineId, first.LineId);
    EXPECT_EQ(again.Quantity, 4);
    EXPECT_EQ(PartIds(), (QList<qint64> {1, 2}));
    EXPECT_EQ(Quantities(), (QList<int> {4, 5}));

    // Several at once, the same part twice among them: one transaction, merged as one by one.
    const QList<TListAddResult> batch
        = store.addParts(listId, {ListPart(3), ListPart(2), ListPart(3)});
    ASSERT_EQ(batch.size(), 3);
    EXPECT_FALSE(batch[0].Merged);
    EXPECT_TRUE(batch[1].Merged);
    EXPECT_TRUE(batch[2].Merged);
    // The third entry merges into the line that the first entry of the same batch has just made,
    // so part 3 ends at 2, while part 2 goes from 5 to 6.
    EXPECT_EQ(batch[2].LineId, batch[0].LineId);
    EXPECT_EQ(PartIds(), (QList<qint64> {1, 2, 3}));
    EXPECT_EQ(Quantities(), (QList<int> {4, 6, 2}));

    // What was shown is kept as it was at the first addition.
    TListPart renamed = ListPart(1);
    renamed.Name = QStringLiteral("renamed since");
    // The name differs but the part id is the same, so this merges: the quantity goes from 4 to 5
    // and the new name is dropped.
    store.addPart(listId, renamed);
    const TListLine line = store.lines(listId).first();
    EXPECT_EQ(line.Part.Name, ListPart(1).Name);
    EXPECT_EQ(line.Part.VendorName, ListPart(1).VendorName);
    EXPECT_EQ(line.Part.OemNumbers, ListPart(1).OemNumbers);
    EXPECT_EQ(line.Part.GroupId, ListPart(1).GroupId);

    const std::optional<TListInfo> info = store.list(listId);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->LineCount, 3);
    EXPECT_EQ(info->TotalQuantity, 5 + 6 + 2);
}

TEST_F(ListStoreTest, QuantitiesOutsideOneTo9999AreRefusedAndChangeNothing)
{
    const qint64 line = store.addPart(listId, ListPart(1)).LineId;
    // Values on both sides of each bound, and the ends of int, where careless arithmetic on the
    // quantity would overflow.
    const struct
    {
        int quantity;
        bool accepted;
    } cases[] = {{-1, false},  {0, false},     {1, true},        {2, true},       {9998, true},
                 {9999, true}, {10000, false}, {INT_MAX, false}, {INT_MIN, false}};
    for (const auto &c : cases) {
        // Set back to 7 before each case. No case uses 7, so an accepted change is visible and a
        // refused one must leave 7.
        store.setQuantity(line, 7);
        if (c.accepted) {
            EXPECT_NO_THROW(store.setQuantity(line, c.quantity)) << c.quantity;
            EXPECT_EQ(Quantities().first(), c.quantity);
            // 50 plus the quantity gives a part not yet on the list (51, 52, 10048, 10049), so no
            // merge alters the returned quantity.
            EXPECT_EQ(store.addPart(listId, ListPart(50 + c.quantity), c.quantity).Quantity,
                      c.quantity);
        } else {
            EXPECT_THROW(store.setQuantity(line, c.quantity), EListError) << c.quantity;
            // Part 2 is used for refused additions alone, so its absence after the loop shows that
            // none of them left a line.
            EXPECT_THROW(store.addPart(listId, ListPart(2), c.quantity), EListError);
            EXPECT_EQ(Quantities().first(), 7) << c.quantity;
        }
    }
    EXPECT_FALSE(PartIds().contains(2));

    // A merge may reach 9999 but not pass it; a batch that would is refused whole.
    store.setQuantity(line, 9998);
    // 9998 + 1 is exactly the upper bound and still accepted.
    EXPECT_EQ(store.addPart(listId, ListPart(1)).Quantity, 9999);
    const qsizetype lines = store.lines(listId).size();
    try {
        // The new part 900 comes first and is fine by itself; part 1 then would reach 10000. With
        // this order, the absence of part 900 shows that the whole batch was undone.
        store.addParts(listId, {ListPart(900), ListPart(1)});
        // Reached when nothing was thrown. A try block is used here because the message is checked
        // too: it must name the code of the part that went over.
        ADD_FAILURE() << "passing 9999 was accepted";
    } catch (const EListError &e) {
        EXPECT_TRUE(e.message().contains(ListPart(1).Code)) << e.message().toStdString();
    }
    EXPECT_EQ(store.lines(listId).size(), lines) << "nothing of the batch is kept";
    EXPECT_FALSE(PartIds().contains(900));
    EXPECT_EQ(store.lines(listId).first().Quantity, 9999);
}

TEST(ListQuantity, TypedQuantitiesAreWholeNumbersFromOneTo9999)
{
    // Spaces around the number and leading zeros are accepted. Signs, fractions, exponents, digits
    // of other scripts and numbers too long for an int are refused.
    const struct
    {
        const char *text;
        int expected; // 0: refused
    } cases[] = {{"1", 1},
                 {" 42 ", 42},
                 {"9999", 9999},
                 {"0009", 9},
                 {"0", 0},
                 {"10000", 0},
                 {"-3", 0},
                 {"+5", 0},
                 {"1.5", 0},
                 {"1,5", 0},
                 {"", 0},
                 {"  ", 0},
                 {"abc", 0},
                 {"12a", 0},
                 {"٣", 0},
                 {"1e3", 0},
                 {"99999999999999999999", 0}};
    for (const auto &c : cases) {
        // Declared inside the loop, so a message from a refused case cannot be taken for one from
        // the next.
        QString error;
        const std::optional<int> parsed = ParseListQuantity(QString::fromUtf8(c.text), &error);
        if (c.expected) {
            EXPECT_EQ(parsed, c.expected) << c.text;
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_FALSE(parsed) << c.text;
            EXPECT_EQ(error, QStringLiteral("The quantity must be a whole number from 1 to 9999."));
        }
    }
    TLanguage russian("ru");
    EXPECT_EQ(ListQuantityError(),
              QStringLiteral("Количество должно быть целым числом от 1 до 9999."));
}

TEST_F(ListStoreTest, UndoPutsRemovedLinesBackWhereTheyWere)
{
    // The quantity equals the part id, so a line put back with another line's data would be
    // noticed.
    for (int id = 1; id <= 5; ++id)
        store.addPart(listId, ListPart(id), id);
    const QList<TListLine> before = store.lines(listId);
    store.setNote(before[1].Id, QStringLiteral("left\tright \"quoted\"\nsecond line"));
    // Taken after the note was set, so this is the state that the two undos must restore, note
    // included.
    const QList<TListLine> noted = store.lines(listId);
    EXPECT_FALSE(store.canUndoRemoval(listId));
    EXPECT_FALSE(store.undoRemoval(listId));

    store.removeLines({noted[1].Id, noted[3].Id}); // one step
    store.removeLines({noted[0].Id});
    EXPECT_EQ(PartIds(), (QList<qint64> {3, 5}));
    ASSERT_TRUE(store.canUndoRemoval(listId));

    ASSERT_TRUE(store.undoRemoval(listId)); // the last removal first
    EXPECT_EQ(PartIds(), (QList<qint64> {1, 3, 5}));
    ASSERT_TRUE(store.undoRemoval(listId));
    const QList<TListLine> after = store.lines(listId);
    ASSERT_EQ(after.size(), noted.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        // The old ids come back too, so an id held from before the removal works again; the steps
        // below use noted[1].Id in this way.
        EXPECT_EQ(after[i].Id, noted[i].Id) << i;
        EXPECT_EQ(after[i].Part.PartId, noted[i].Part.PartId);
        EXPECT_EQ(after[i].Quantity, noted[i].Quantity);
        EXPECT_EQ(after[i].Note, noted[i].Note);
        EXPECT_EQ(after[i].Part.Code, noted[i].Part.Code);
    }
    EXPECT_FALSE(store.undoRemoval(listId));

    // A part added again after its removal: undo joins both into the old line at its place.
    store.setNote(noted[1].Id, QStringLiteral("old"));
    store.removeLines({noted[1].Id});
    // Part 2 is now a new line at the end with 10, which is why the next step finds it with
    // last(). Undo adds the removed 2 to make 12, and joins the notes with the old one first.
    store.addPart(listId, ListPart(2), 10);
    store.setNote(store.lines(listId).last().Id, QStringLiteral("new"));
    ASSERT_TRUE(store.undoRemoval(listId));
    EXPECT_EQ(PartIds(), (QList<qint64> {1, 2, 3, 4, 5}));
    EXPECT_EQ(store.lines(listId)[1].Quantity, 12);
    EXPECT_EQ(store.lines(listId)[1].Note, QStringLiteral("old\nnew"));

    // Undo belongs to its list, and goes with it.
    const qint64 other = store.createList(QStringLiteral("Other"), QDate(2024, 3, 16));
    store.addPart(other, ListPart(7));
    store.removeLines({store.lines(other).first().Id});
    // The removal on the other list must not offer an undo here; this list's own steps have all
    // been used up.
    EXPECT_FALSE(store.canUndoRemoval(listId));
    EXPECT_TRUE(store.canUndoRemoval(other));
    store.deleteList(other);
    EXPECT_FALSE(store.canUndoRemoval(other));
    EXPECT_FALSE(store.undoRemoval(other));
}

TEST_F(ListStoreTest, SeveralListsMostRecentFirst)
{
    const qint64 second = store.createList(QStringLiteral("Петров, Газель"), QDate(2024, 3, 16));
    const qint64 third = store.createList(QStringLiteral("Job 17"), QDate(2024, 3, 10));
    // Asks the store on each call, so each comparison sees the order after the latest change.
    const auto order = [&] {
        QList<qint64> ids;
        for (const TListInfo &info : store.lists())
            ids.append(info.Id);
        return ids;
    };
    // The order follows the latest use and not the list's date: the third list has the earliest
    // date but was created last.
    EXPECT_EQ(order(), (QList<qint64> {third, second, listId}));

    store.addPart(listId, ListPart(1));
    // Adding a part moves its list to the front, and renaming does the same below; the other lists
    // keep their order.
    EXPECT_EQ(order(), (QList<qint64> {listId, third, second}));
    store.renameList(second, QStringLiteral("  Петров, Газель 2  "));
    EXPECT_EQ(order(), (QList<qint64> {second, listId, third}));
    EXPECT_EQ(store.list(second)->Name, QStringLiteral("Петров, Газель 2"));
    store.setListDate(third, QDate(2024, 4, 1));
    EXPECT_EQ(store.list(third)->Date, QDate(2024, 4, 1));

    // Names are trimmed, so one made of blanks, tabs and line breaks is as empty as no name at
    // all.
    for (const QString &bad : {QString(), QStringLiteral(" \t\n ")}) {
        EXPECT_THROW(store.createList(bad, QDate(2024, 1, 1)), EListError);
        EXPECT_THROW(store.renameList(second, bad), EListError);
    }
    EXPECT_THROW(store.createList(QStringLiteral("x"), QDate()), EListError);
    // The refused calls must not have left a list behind.
    EXPECT_EQ(order().size(), 3);

    // The same part on two lists: two lines, each its own.
    store.addPart(second, ListPart(1), 3);
    EXPECT_EQ(store.lines(listId).first().Quantity, 1);
    EXPECT_EQ(store.lines(second).first().Quantity, 3);

    // Deleting a list takes its lines; the other lists keep theirs.
    store.setCurrentList(second);
    EXPECT_EQ(store.currentListId(), second);
    store.deleteList(second);
    EXPECT_FALSE(store.list(second));
    // Reading a deleted list gives an empty result, while adding to it, renaming it or making it
    // current throws, as the last checks show.
    EXPECT_TRUE(store.lines(second).isEmpty());
    // Counted in the file itself, where lines left without a list would still show up; just the
    // first list's single line remains.
    EXPECT_EQ(Sqlite(file.path(), QStringLiteral("SELECT count(*) FROM Lines;")).toInt(), 1);
    EXPECT_EQ(store.currentListId(), order().first()) << "the most recent one";
    EXPECT_THROW(store.addPart(second, ListPart(2)), EListError);
    EXPECT_THROW(store.renameList(second, QStringLiteral("x")), EListError);
    EXPECT_THROW(store.setCurrentList(second), EListError);
}

TEST_F(ListStoreTest, EverythingIsThereAfterAReopen)
{
    const qint64 second = store.createList(QStringLiteral("Second"), QDate(2024, 5, 1));
    store.addParts(listId, {ListPart(1), ListPart(2), ListPart(3)});
    store.addPart(second, ListPart(4), 9);
    // Mixes a tab, quotes, separators, CRLF, a lone LF and Cyrillic, so any change of line ends or
    // encoding on the way to the file and back would be seen.
    const QString note = QStringLiteral("tab\there; \"quotes\", comma\r\nCRLF\nЛФ");
    store.setNote(store.lines(listId)[2].Id, note);
    store.setQuantity(store.lines(listId)[0].Id, 9999);
    // Makes the older list the current one, so that the reopened store cannot pass by simply
    // choosing the newest.
    store.setCurrentList(listId);
    store.close();
    EXPECT_FALSE(store.isOpen());
    // A closed store throws instead of returning an empty list, which could be mistaken for a list
    // without lines.
    EXPECT_THROW(store.lines(listId), EListError);

    // A new object, so what it returns can come from the file alone.
    TListStore reopened;
    file.openStore(reopened);
    EXPECT_EQ(reopened.currentListId(), listId) << "the last used list, not the newest";
    const QList<TListLine> lines = reopened.lines(listId);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].Quantity, 9999);
    EXPECT_EQ(lines[2].Note, note);
    EXPECT_EQ(lines[1].Part.Name, ListPart(2).Name);
    EXPECT_EQ(reopened.lines(second).first().Quantity, 9);
    EXPECT_EQ(reopened.list(second)->Date, QDate(2024, 5, 1));
}

TEST_F(ListStoreTest, LinesOfPartsThatLeftTheCatalogueAreMarked)
{
    // The catalogue after a data update: part 2 is gone, part 3 now belongs to another vendor.
    const QString catalogPath = file.dir.filePath(QStringLiteral("catalog/database.sqb"));
    QDir().mkpath(QFileInfo(catalogPath).absolutePath());
    {
        // In a scope of its own, so the builder is finished and gone before the catalogue is
        // opened below.
        TCatalogBuilder builder(catalogPath);
        builder.addVendor(QStringLiteral("Дравок"), 10);
        builder.addVendor(QStringLiteral("Kvor"), 11);
        builder.addVendor(QStringLiteral("Other"), 12);
        // Parts 1 and 4 keep the vendor stored with their lines. Part 2 is not added at all, and
        // part 3 gets vendor 12 below.
        for (const int id : {1, 4})
            builder.addPart(
                {.id = id, .vendor = int(ListPart(id).VendorId), .code = QStringLiteral("A")});
        builder.addPart({.id = 3, .vendor = 12, .code = QStringLiteral("B")});
        builder.finish();
    }
    const qint64 other = store.createList(QStringLiteral("Other"), QDate(2024, 3, 16));
    store.addParts(listId, {ListPart(1), ListPart(2), ListPart(3)});
    store.addParts(other, {ListPart(2), ListPart(4)});

    TDatabase catalog;
    ConfigureCatalogDB(catalog);
    catalog.database = catalogPath;
    catalog.open();
    // Counts lines, not parts: part 2 on both lists and part 3 on the first. Part 3 still has its
    // id in the catalogue but counts as missing because its vendor differs.
    EXPECT_EQ(store.markMissingParts(catalog), 3);
    const auto missing = [&](qint64 list) {
        QList<bool> marks;
        for (const TListLine &line : store.lines(list))
            marks.append(line.Missing);
        return marks;
    };
    EXPECT_EQ(missing(listId), (QList<bool> {false, true, true}));
    EXPECT_EQ(missing(other), (QList<bool> {true, false}));
    EXPECT_EQ(store.lines(listId)[1].Part.Name, ListPart(2).Name) << "still readable";

    // Back in a later update: the mark goes; adding a marked part again clears it as well.
    EXPECT_EQ(store.markMissingParts(QSet<qint64> {1, 2, 3, 4}), 0);
    // This overload compares ids alone, so part 3 is no longer marked either, whatever its vendor.
    EXPECT_EQ(missing(listId), (QList<bool> {false, false, false}));
    // With just part 1 present, parts 2 and 3 on the first list and 2 and 4 on the other are
    // missing: four lines.
    EXPECT_EQ(store.markMissingParts(QSet<qint64> {1}), 4);
    store.addPart(other, ListPart(4));
    EXPECT_EQ(missing(other), (QList<bool> {true, false}));

    catalog.close();
    // A closed catalogue has to give an error; taking it for an empty one would mark every line as
    // missing.
    EXPECT_THROW(store.markMissingParts(catalog), EListError);
}

TEST_F(ListStoreTest, AnotherConnectionsChangesAreNoticed)
{
    TListStore other;
    file.openStore(other);
    QSignalSpy changed(&store, &TListStore::changed);
    // Neither the store's own earlier writes nor the mere opening of a second connection counts as
    // an outside change.
    EXPECT_FALSE(store.checkForOutsideChanges());

    store.addPart(listId, ListPart(1));
    EXPECT_EQ(changed.size(), 1) << "its own change is signalled at once";
    EXPECT_FALSE(store.checkForOutsideChanges()) << "but is no outside change";

    other.addPart(listId, ListPart(2));
    EXPECT_TRUE(store.checkForOutsideChanges());
    // One signal for its own addition and one from the check that found the other's; the check
    // that finds nothing adds none.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_FALSE(store.checkForOutsideChanges()) << "told once";
    EXPECT_EQ(PartIds(), (QList<qint64> {1, 2}));

    // The watch polls by itself.
    store.watchOutsideChanges(20);
    other.setQuantity(other.lines(listId).first().Id, 5);
    // The third signal comes from the watch, as no check is called here. Waiting gives the polling
    // time to run.
    DRAVOK_TRY_EQ(changed.size(), 3, 5000);
    EXPECT_EQ(Quantities(), (QList<int> {5, 1}));
    store.watchOutsideChanges(0);
    other.addPart(listId, ListPart(3));
    // Several times the interval of 20 used above, so a watch that was still running would have
    // signalled part 3 by now.
    QTest::qWait(100);
    EXPECT_EQ(changed.size(), 3);

    // Its choice of list is remembered for the next start, but does not switch this program.
    const qint64 second = other.createList(QStringLiteral("Other's"), QDate(2024, 3, 16));
    // Chosen here first, so that the other connection's choice is the last one written to the
    // file. The third store reads that one at its start.
    store.setCurrentList(listId);
    other.setCurrentList(second);
    EXPECT_EQ(store.currentListId(), listId);
    EXPECT_EQ(other.currentListId(), second);
    TListStore third;
    file.openStore(third);
    EXPECT_EQ(third.currentListId(), second);

    // A line the other program removed cannot be edited here: a clear error.
    const qint64 gone = store.lines(listId).first().Id;
    other.removeLines({gone});
    // The edit of a vanished line must throw; an update that simply matched no row would look like
    // success.
    EXPECT_THROW(store.setQuantity(gone, 2), EListError);
    EXPECT_THROW(store.setNote(gone, QStringLiteral("x")), EListError);
}

// ---- The file: damaged and foreign files are kept aside, never overwritten ----

namespace {

// One way to spoil a lists file. The name becomes part of the test's name, so it must consist of
// letters and digits; make gets a path whose folder exists and whose file does not.
struct TDamageCase
{
    const char *name;
    std::function<void(const QString &path)> make;
};

// A lists file with one line, closed again.
void MakeListsFile(const QString &path)
{
    TListStore store;
    ASSERT_TRUE(store.open(path).Opened);
    const qint64 list = store.createList(QStringLiteral("Old"), QDate(2024, 1, 1));
    QList<TListPart> parts;
    // Enough lines to make the file long enough for the cases that overwrite its second page or
    // cut it in half.
    for (int id = 1; id <= 300; ++id)
        parts.append(ListPart(id));
    store.addParts(list, parts);
    // When the last connection closes, SQLite moves the WAL's content into the main file and
    // removes the WAL.
    store.close();
    // Everything in the main file, so that cutting it is damage (the WAL is gone).
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

class ListStoreDamage : public ::testing::TestWithParam<TDamageCase>
{
};

} // namespace

TEST_P(ListStoreDamage, IsKeptAsideAndANewFileStarted)
{
    AppContext().ProgramFolder.clear();
    TListFile file;
    const QString path = file.path();
    // The sqlite3 command makes a file but not its folder, so the folder has to be there before
    // the cases run.
    QDir().mkpath(QFileInfo(path).absolutePath());
    GetParam().make(path);
    const QByteArray original = FileBytes(path);
    // Stops here if the case made no file: two unreadable files would both give empty bytes and
    // pass the comparison below.
    ASSERT_FALSE(original.isEmpty());

    TListStore store;
    const TListOpenResult result = store.open(path);
    // Opening succeeds in spite of the damage, since a new file takes the old one's place; the
    // notice and the kept path tell what was done.
    ASSERT_TRUE(result.Opened) << result.Notice.toStdString();
    ASSERT_FALSE(result.KeptAsidePath.isEmpty());
    // A name such as lists.sqb.damaged-20240315-101500, after which a further number may follow.
    EXPECT_TRUE(QFileInfo(result.KeptAsidePath)
                    .fileName()
                    .contains(QRegularExpression(
                        QStringLiteral("^lists\\.sqb\\.damaged-\\d{8}-\\d{6}(-\\d+)?$"))))
        << result.KeptAsidePath.toStdString();
    EXPECT_EQ(FileBytes(result.KeptAsidePath), original) << "kept byte for byte";
    EXPECT_TRUE(result.Notice.contains(QDir::toNativeSeparators(result.KeptAsidePath)));
    EXPECT_TRUE(store.lists().isEmpty());
    const qint64 list = store.createList(QStringLiteral("New"), QDate(2024, 2, 2));
    store.addPart(list, ListPart(1));
    store.close();
    EXPECT_EQ(Sqlite(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));

    // Told once: the new file opens without a word.
    TListStore again;
    // The replacement is now a normal lists file, so opening it must neither give a notice nor
    // touch the file kept aside.
    const TListOpenResult second = again.open(path);
    EXPECT_TRUE(second.Opened);
    EXPECT_TRUE(second.Notice.isEmpty()) << second.Notice.toStdString();
    EXPECT_EQ(again.lines(list).size(), 1);
    EXPECT_EQ(FileBytes(result.KeptAsidePath), original);
}

// The cases go from files that are not SQLite, through sound SQLite files without our marks or
// tables, to lists files damaged after they were written.
INSTANTIATE_TEST_SUITE_P(
    Files, ListStoreDamage,
    ::testing::Values(
        TDamageCase {"NotSqlite",
                     [](const QString &p) { WriteBytes(p, "Customer;Part;Qty\r\nA;1;2\r\n"); }},
        TDamageCase {"ShortGarbage", [](const QString &p) { WriteBytes(p, QByteArray(3, '\0')); }},
        TDamageCase {"OtherProgramsSqlite",
                     [](const QString &p) {
                         // It has a table called Lists but no application id, so a matching table
                         // name is not enough to be taken for ours.
                         Sqlite(p,
                                QStringLiteral("CREATE TABLE Lists (x); INSERT INTO Lists "
                                               "VALUES (1);"));
                     }},
        TDamageCase {"OtherApplicationId",
                     [](const QString &p) {
                         Sqlite(p,
                                QStringLiteral("PRAGMA application_id = 7; PRAGMA "
                                               "user_version = 1; CREATE TABLE t (x);"));
                     }},
        TDamageCase {"OursWithoutTables",
                     [](const QString &p) {
                         // Here the id is right and just the tables are missing, so the marks in
                         // the header are not enough either.
                         Sqlite(p,
                                QStringLiteral("PRAGMA application_id = %1; PRAGMA "
                                               "user_version = 1; CREATE TABLE t (x);")
                                    .arg(kListApplicationId));
                     }},
        TDamageCase {"PagesOverwritten",
                     [](const QString &p) {
                         // The overwritten range runs from byte 4196 to 10195. The header and the
                         // file's length stay as they were, so the damage shows only when the
                         // pages behind the first are read.
                         MakeListsFile(p);
                         QFile f(p);
                         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                         f.seek(4096 + 100); // inside the second page
                         f.write(QByteArray(6000, '\x5a'));
                     }},
        TDamageCase {"CutShort",
                     [](const QString &p) {
                         // The header survives but still describes a file twice as long.
                         MakeListsFile(p);
                         QFile f(p);
                         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                         ASSERT_TRUE(f.resize(f.size() / 2));
                     }},
        TDamageCase {"HeaderOnly",
                     [](const QString &p) {
                         // The length 16 is given so that the closing zero byte of the SQLite
                         // signature is kept. With the 84 filler bytes this makes exactly the 100
                         // bytes of an SQLite header, with nonsense in its other fields.
                         WriteBytes(p, QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\1'));
                     }}),
    [](const ::testing::TestParamInfo<TDamageCase> &info) { return std::string(info.param.name); });

TEST(ListStoreFileCases, EmptyFileIsANewOneAndNewerVersionIsLeftAlone)
{
    AppContext().ProgramFolder.clear();
    TListFile file;
    const QString path = file.path();
    // A file of zero bytes is a valid empty database to SQLite, so it is set up as a new lists
    // file and not kept aside as damaged.
    WriteBytes(path, QByteArray());
    TListStore store;
    TListOpenResult result = store.open(path);
    EXPECT_TRUE(result.Opened);
    EXPECT_TRUE(result.Notice.isEmpty());
    EXPECT_TRUE(result.KeptAsidePath.isEmpty());
    store.close();

    // A newer program's file: not ours to migrate, move or write.
    Sqlite(path, QStringLiteral("PRAGMA user_version = %1;").arg(kListSchemaVersion + 1));
    // Read after the version was raised by one, so it is the exact state that the refused opening
    // must leave.
    const QByteArray newer = FileBytes(path);
    result = store.open(path);
    EXPECT_FALSE(result.Opened);
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(result.Notice.contains(QStringLiteral("newer version")));
    EXPECT_TRUE(result.KeptAsidePath.isEmpty());
    EXPECT_EQ(FileBytes(path), newer);
    // Just the file itself may be there: no copy kept aside, and no WAL or shared-memory file left
    // by the attempt.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
              QStringList {QStringLiteral("lists.sqb")});
    // After a refused opening the store behaves as a closed one, so nothing can be read from or
    // written to the newer file through it.
    EXPECT_THROW(store.lists(), EListError);
    EXPECT_THROW(store.createList(QStringLiteral("x"), QDate(2024, 1, 1)), EListError);

    // A folder that cannot be made (under a regular file, which stops root too).
    WriteBytes(file.dir.filePath(QStringLiteral("plain")), "x");
    result = store.open(file.dir.filePath(QStringLiteral("plain/Dravok/lists.sqb")));
    EXPECT_FALSE(result.Opened);
    EXPECT_TRUE(result.Notice.contains(QStringLiteral("cannot be created")));
}

TEST(ListStoreFileCases, NoticeIsInTheInterfaceLanguage)
{
    AppContext().ProgramFolder.clear();
    TListFile file;
    WriteBytes(file.path(), "not a database at all");
    // Set before the opening, because the notice is a finished text by the time open returns it.
    TLanguage russian("ru");
    TListStore store;
    const TListOpenResult result = store.open(file.path());
    EXPECT_TRUE(result.Opened);
    EXPECT_TRUE(result.Notice.startsWith(QStringLiteral("Файл списков клиентов \"")))
        << result.Notice.toStdString();
    // The second half of the notice, saying that a new, empty file was started; it comes with
    // Opened being true.
    EXPECT_TRUE(result.Notice.contains(QStringLiteral("начат новый, пустой файл списков")));
}
