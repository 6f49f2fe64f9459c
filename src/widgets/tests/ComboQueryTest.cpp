// FillComboFromQuery and SyncQueryToCombo tests: first items, IDs, a missing column, and when
// the query moves.
#include "widgets/ComboQuery.h"
#include "catalog/Database.h"
#include "catalog/Query.h"
#include "widgets/IdComboBox.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fills a list from a query over a small temporary database, then checks the items, the selected
// and synced index, and the row the query stands on. A test calls open() before filling, as that
// sets the SQL and opens the query. The sync test relies on the list remembering the index last
// synced: the query is moved only when the current index differs from it, so the order of the
// steps in that test matters.
class ComboQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ConfigureUserDB(db);
        db.database = dir.filePath(QStringLiteral("lists.sqb"));
        db.open();
        // Ordered by name the rows are AUDI 3, TOYOTA 5 and ВАЗ 9, so behind a first item TOYOTA
        // has list index 2.
        db.execSQL(
            QStringLiteral("CREATE TABLE Mark (Mark_ID INTEGER PRIMARY KEY, Name TEXT);"
                           "INSERT INTO Mark VALUES (5, 'TOYOTA'), (3, 'AUDI'), (9, 'ВАЗ');"));
    }
    void open(const char *where)
    {
        // The argument is empty or a whole WHERE clause; "WHERE 0" matches no row and gives an
        // open but empty query.
        query.setSQL(QStringLiteral("SELECT Mark_ID, Name FROM Mark ") + QString::fromLatin1(where)
                     + QStringLiteral(" ORDER BY Name ASC;"));
        query.open();
    }

    // Members are destroyed in reverse order: the query goes before the database it points to, and
    // the folder is removed last.
    QTemporaryDir dir;
    TDatabase db;
    TQuery query {&db};
    TIdComboBox list;
};

struct FillCase
{
    const char *what;
    const char *where;
    TFirstItem first;
    QStringList texts;
    int selected;
};

TEST_F(ComboQuery, FillsWithAndWithoutFirstItem)
{
    const std::vector<FillCase> table = {
        {"rows, All", "", TFirstItem::All, {"All", "AUDI", "TOYOTA", "ВАЗ"}, 0},
        {"rows, Select...", "", TFirstItem::Select, {"Select...", "AUDI", "TOYOTA", "ВАЗ"}, 0},
        {"rows, no first item", "", TFirstItem::None, {"AUDI", "TOYOTA", "ВАЗ"}, 0},
        {"empty, Guest", "WHERE 0", TFirstItem::Guest, {"Guest"}, 0},
        {"empty, no first item", "WHERE 0", TFirstItem::None, {}, -1},
    };
    for (const FillCase &c : table) {
        SCOPED_TRACE(c.what);
        open(c.where);
        // Starting from the last row and a list with an old item shows that the fill rewinds the
        // query and clears the list.
        query.last();
        list.addIdItem(QStringLiteral("left over"), 77);
        FillComboFromQuery(query, &list, QStringLiteral("Mark_ID"), c.first,
                           QStringLiteral("Name"));
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.itemText(i);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(list.currentIndex(), c.selected);
        EXPECT_EQ(list.syncedIndex(), c.selected);
        // Row numbers count from 0, and an empty query reports -1.
        EXPECT_EQ(query.recNo(), query.isEmpty() ? -1 : 0) << "back on the first row";
        if (c.first != TFirstItem::None) {
            // The added first item carries ID 0, which no row of the table has.
            EXPECT_EQ(list.itemId(0), 0);
        }
    }
    // The IDs come with their rows.
    open("");
    FillComboFromQuery(query, &list, QStringLiteral("Mark_ID"), TFirstItem::All,
                       QStringLiteral("Name"));
    EXPECT_EQ(list.itemId(1), 3);
    EXPECT_EQ(list.itemId(3), 9);
}

TEST_F(ComboQuery, MissingColumnRaisesAndLeavesListEmpty)
{
    open("");
    list.addIdItem(QStringLiteral("old"), 1);
    EXPECT_THROW(FillComboFromQuery(query, &list, QStringLiteral("Model_ID"), TFirstItem::All,
                                    QStringLiteral("Name")),
                 EDatabaseError);
    // The old item is gone although the fill failed, and repainting is switched on again on the
    // error path too.
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.updatesEnabled());
}

TEST_F(ComboQuery, SyncMovesTheQueryOnlyOnAChangedSelection)
{
    open("");
    FillComboFromQuery(query, &list, QStringLiteral("Mark_ID"), TFirstItem::All,
                       QStringLiteral("Name"));
    // Created after the fill, so that the fill's own moves are not counted.
    QSignalSpy scrolled(&query, &TQuery::afterScroll);

    SyncQueryToCombo(&list, query, QStringLiteral("Mark_ID")); // nothing changed
    EXPECT_EQ(scrolled.count(), 0);

    list.setCurrentIndex(2); // TOYOTA
    SyncQueryToCombo(&list, query, QStringLiteral("Mark_ID"));
    EXPECT_EQ(query.fieldInt(QStringLiteral("Mark_ID")), 5);
    EXPECT_EQ(list.syncedIndex(), 2);

    list.setCurrentIndex(0); // "All": no row has ID 0, the query stays
    SyncQueryToCombo(&list, query, QStringLiteral("Mark_ID"));
    EXPECT_EQ(query.fieldInt(QStringLiteral("Mark_ID")), 5);
    EXPECT_EQ(list.syncedIndex(), 0);

    list.setCurrentIndex(-1); // nothing selected: item 0 is
    // A synced index of 3 against a current one of -1 counts as a change, so the call below has
    // work to do.
    list.setSyncedIndex(3);
    SyncQueryToCombo(&list, query, QStringLiteral("Mark_ID"));
    EXPECT_EQ(list.currentIndex(), 0);

    query.close(); // a closed query is left alone
    list.setCurrentIndex(3);
    SyncQueryToCombo(&list, query, QStringLiteral("Mark_ID"));
    // The synced index keeps its 0 although item 3 is selected, so the change is still pending.
    EXPECT_EQ(list.syncedIndex(), 0);
}

} // namespace
