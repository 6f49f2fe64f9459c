// TQuery and TQueryModel: handlers, navigation, bound text, errors, calculated fields, model.
#include "catalog/Query.h"
#include "catalog/Database.h"
#include "catalog/QueryModel.h"
#include "core/TextUtil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks queries and the table model on top of them against a small SQLite file. The fixture opens
// a connection in a temporary folder and fills the table Mark before each test, so changes made by
// one test do not reach another. The tests then set a statement, open the query, and read its
// current row or the model's cells. Their queries are local objects and so end before the
// connection they use.
class QueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureUserDB(db);
        db.database = dir.path() + QStringLiteral("/q.sqb");
        db.open();
        // The rows carry the awkward values the tests need: an apostrophe and a NULL in row 3, a
        // letter outside ASCII in row 4.
        db.execSQL(QStringLiteral(
            "CREATE TABLE Mark (Mark_ID INTEGER PRIMARY KEY, Name TEXT, BodyBased INTEGER);"
            "INSERT INTO Mark VALUES (1, 'VAZ', 0), (2, 'GAZ', 1), (3, 'O''Neil', NULL),"
            " (4, 'Škoda', 0);"));
    }
    // Declared before `db` so that it is destroyed after it: the connection goes first, then the
    // folder with its file.
    QTemporaryDir dir;
    TDatabase db;
};

} // namespace

TEST_F(QueryTest, OpenAndCloseRunTheirHandlersOnlyOnRealChanges)
{
    TQuery q(&db, QStringLiteral("MarkQuery"));
    QSignalSpy opened(&q, &TQuery::afterOpen);
    QSignalSpy closing(&q, &TQuery::beforeClose);
    q.setSQL(QStringLiteral("SELECT Mark_ID, Name FROM Mark ORDER BY Mark_ID;"));
    q.close(); // closed already: nothing runs
    EXPECT_EQ(closing.count(), 0);
    q.open();
    q.open(); // open already: nothing runs
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(q.recordCount(), 4);
    q.setSQL(QStringLiteral("SELECT Name FROM Mark;")); // closes first
    EXPECT_FALSE(q.active());
    EXPECT_EQ(closing.count(), 1);
    q.close();
    EXPECT_EQ(closing.count(), 1);
}

TEST_F(QueryTest, NavigatesLocatesAndReadsFields)
{
    TQuery q(&db);
    q.setSQL(QStringLiteral("SELECT Mark_ID, Name, BodyBased FROM Mark ORDER BY Mark_ID;"));
    q.open();
    // Record numbers start at 0, so the four rows are 0 to 3.
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_EQ(q.fieldText(QStringLiteral("name")), QStringLiteral("VAZ"))
        << "names as SQLite: any case";
    int seen = 0;
    for (q.first(); !q.eof(); q.next())
        ++seen;
    EXPECT_EQ(seen, 4);
    EXPECT_TRUE(q.locate(QStringLiteral("Mark_ID"), 3));
    EXPECT_EQ(q.fieldText(QStringLiteral("Name")), QStringLiteral("O'Neil"));
    EXPECT_TRUE(q.fieldIsNull(QStringLiteral("BodyBased")));
    // NULL reads as 0, like the real 0 of VAZ; only `fieldIsNull` tells them apart.
    EXPECT_EQ(q.fieldInt(QStringLiteral("BodyBased")), 0);
    EXPECT_TRUE(q.locate(QStringLiteral("Name"), QStringLiteral("Škoda")));
    EXPECT_EQ(q.fieldInt(QStringLiteral("Mark_ID")), 4);
    EXPECT_FALSE(q.locate(QStringLiteral("Mark_ID"), 99));
    EXPECT_EQ(q.recNo(), 3) << "a failed locate does not move";
    // Stepping past the last row sets `eof` but leaves the position on row 3.
    q.last();
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.recNo(), 3);
}

TEST_F(QueryTest, TextIsBoundNeverFormatted)
{
    TQuery q(&db);
    q.setSQL(QStringLiteral("SELECT Mark_ID FROM Mark WHERE Name = :Name OR Mark_ID = :Mark;"));
    // A parameter may be named with its colon, as here, or without it, as below.
    q.setParamText(QStringLiteral(":Name"), QStringLiteral("O'Neil"));
    // No row has the key -1, so the name alone decides the result.
    q.setParam(QStringLiteral("Mark"), -1);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldInt(QStringLiteral("Mark_ID")), 3);
    q.close();
    // Pasted into the statement, this text would make the condition true for all four rows. Bound,
    // it is just a name that no row has.
    q.setParamText(QStringLiteral("Name"), QStringLiteral("x' OR '1'='1"));
    q.open();
    EXPECT_EQ(q.recordCount(), 0);
}

TEST_F(QueryTest, DoubleQuotedStringsAreLiterals)
{
    TQuery q(&db);
    // SQLite takes a double-quoted word that matches no column as a string, so "V%" is a pattern
    // and finds only VAZ.
    q.setSQL(QStringLiteral("SELECT \"\" AS MarkName, Name FROM Mark WHERE Name LIKE \"V%\";"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldText(QStringLiteral("MarkName")), QString());
    // The empty text must stay distinct from NULL, although both can read as an empty string.
    EXPECT_FALSE(q.fieldIsNull(QStringLiteral("MarkName")));
}

TEST_F(QueryTest, ErrorsCarrySqliteTextAndTheStatement)
{
    TQuery q(&db);
    const QString sql = QStringLiteral("SELECT Anything FROM NoSuchTable;");
    q.setSQL(sql);
    try {
        q.open();
        FAIL() << "expected an error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("no such table: NoSuchTable\n\n") + sql);
    }
    // A failed opening leaves the query closed.
    EXPECT_FALSE(q.active());
}

TEST_F(QueryTest, CalculatedFieldsAreFilledPerRow)
{
    TQuery q(&db);
    EXPECT_THROW(q.addField(QStringLiteral("Bad"), false, 0, TFieldKind::Unknown), EDatabaseError);
    q.addField(QStringLiteral("MarkName"), true, 5, TFieldKind::String);
    q.addField(QStringLiteral("Mark_ID"), false, 0, TFieldKind::Integer);
    EXPECT_EQ(q.addField(QStringLiteral("MarkName"), true, 5, TFieldKind::String), 0)
        << "an existing field is returned, not added twice";
    // Reads a field of the row being calculated and sets the calculated one from it.
    q.onCalcFields = [](TQuery &query) {
        query.setCalcValue(
            QStringLiteral("MarkName"),
            QStringLiteral("Mark number %1").arg(query.fieldInt(QStringLiteral("Mark_ID"))));
    };
    // The statement supplies an empty MarkName column, in whose place the calculated value is
    // read.
    q.setSQL(QStringLiteral("SELECT \"\" AS MarkName, Mark_ID FROM Mark ORDER BY Mark_ID;"));
    q.open();
    // Row 1 has the Mark_ID 2, so the handler sets "Mark number 2"; the field size of 5 leaves
    // "Mark " with its trailing space.
    q.moveTo(1);
    EXPECT_EQ(q.fieldText(QStringLiteral("MarkName")), QStringLiteral("Mark "))
        << "cut to its size";

    TQuery missing(&db);
    // Model is not calculated, so the statement has to deliver it; it does not, and opening
    // throws.
    missing.addField(QStringLiteral("Model"), false, 0, TFieldKind::Integer);
    missing.setSQL(QStringLiteral("SELECT Mark_ID FROM Mark;"));
    EXPECT_THROW(missing.open(), EDatabaseError);
}

TEST_F(QueryTest, ModelFollowsTheQuery)
{
    TQuery q(&db);
    TQueryModel model(&q);
    // The model's column order is independent of the statement's: Name comes first here although
    // Mark_ID is selected first.
    model.setColumns({QStringLiteral("Name"), QStringLiteral("Mark_ID")},
                     {QStringLiteral("Mark"), QStringLiteral("ID")});
    EXPECT_EQ(model.rowCount(), 0);
    q.setSQL(QStringLiteral("SELECT Mark_ID, Name FROM Mark ORDER BY Name;"));
    q.open();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("GAZ"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("2"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Mark"));
    q.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(QueryTest, ModelCellsShowTheBeginningOfHugeTexts)
{
    // For %c SQLite takes the precision as a repeat count, which gives a text of 3000000
    // characters.
    db.execSQL(QStringLiteral("INSERT INTO Mark VALUES (5, printf('%.*c', 3000000, 'x'), 0);"));
    TQuery q(&db);
    TQueryModel model(&q);
    // No columns are set on the model, so it shows those of the statement.
    q.setSQL(QStringLiteral("SELECT Name FROM Mark WHERE Mark_ID IN (1, 5) ORDER BY Mark_ID;"));
    q.open();
    const QModelIndex plain = model.index(0, 0);
    const QModelIndex huge = model.index(1, 0);
    EXPECT_EQ(model.data(plain).toString(), QStringLiteral("VAZ"));
    EXPECT_FALSE(model.data(plain, Qt::ToolTipRole).isValid()) << "no tip for a text shown whole";
    // The ellipsis counts towards the limit: one character fewer of the text is shown to make room
    // for it.
    EXPECT_EQ(model.data(huge).toString(), QString(kShownTextLength - 1, u'x') + QChar(0x2026));
    EXPECT_EQ(model.data(huge, Qt::ToolTipRole).toString().size(), kTipTextLength);
    EXPECT_EQ(model.data(huge, Qt::EditRole).toString().size(), 3000000) << "copying reads all";
}
