// TListLineModel: the lines as a view sees them, edits in place, removal and undo as row
// changes (not a reset, so the view keeps its selection), another program's changes.
#include "lists/ListLineModel.h"

#include "core/AppContext.h"
#include "lists/tests/ListTestParts.h"
#include "testsupport/Waits.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Checks the line model against a real store on a file, with three parts loaded before each test.
// The tests change data through the model, through its store, or through a second store on the
// same file, then compare what the model shows with what the store holds. Signal spies tell row
// changes from resets and count the errors. The model takes the store in its constructor, so the
// store has to stay declared before it.
class ListLineModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppContext().ProgramFolder.clear();
        file.openStore(store);
        listId = store.createList(QStringLiteral("Иванов"), QDate(2024, 3, 15));
        // Each part starts with quantity 1, so the list begins with three lines and a total of 3.
        store.addParts(listId, {ListPart(1), ListPart(2), ListPart(3)});
        model.setListId(listId);
    }

    QVariant Cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return model.data(model.index(row, column), role);
    }
    // Reads the part ids through the model, not the store, so a comparison also shows whether the
    // view has caught up and in what order.
    QList<qint64> ShownParts() const
    {
        QList<qint64> parts;
        for (int row = 0; row < model.rowCount(); ++row)
            parts.append(Cell(row, 0, TListLineModel::PartIdRole).toLongLong());
        return parts;
    }

    TListFile file;
    TListStore store;
    TListLineModel model {store};
    qint64 listId = 0;
};

} // namespace

TEST_F(ListLineModelTest, ShowsTheLinesWithTheirIdsForTheJump)
{
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), int(TListLineModel::ColumnCount));
    const TListPart part = ListPart(2);
    EXPECT_EQ(Cell(1, TListLineModel::CodeColumn).toString(), part.Code);
    EXPECT_EQ(Cell(1, TListLineModel::VendorColumn).toString(), part.VendorName);
    EXPECT_EQ(Cell(1, TListLineModel::NameColumn).toString(), part.Name);
    EXPECT_EQ(Cell(1, TListLineModel::QuantityColumn).toInt(), 1);
    // The ids come from roles, asked here on column 0, and need no columns of their own.
    EXPECT_EQ(Cell(1, 0, TListLineModel::VendorIdRole).toLongLong(), part.VendorId);
    EXPECT_EQ(Cell(1, 0, TListLineModel::GroupIdRole).toLongLong(), part.GroupId);
    EXPECT_TRUE(
        Cell(1, TListLineModel::NameColumn, Qt::ToolTipRole).toString().contains(part.OemNumbers));
    EXPECT_EQ(model.headerData(TListLineModel::QuantityColumn, Qt::Horizontal).toString(),
              QStringLiteral("Quantity"));
    EXPECT_EQ(model.listInfo().Name, QStringLiteral("Иванов"));
    EXPECT_EQ(model.listInfo().LineCount, 3);

    // Only quantity and note are edited in place.
    for (int column = 0; column < TListLineModel::ColumnCount; ++column)
        EXPECT_EQ(bool(model.flags(model.index(0, column)) & Qt::ItemIsEditable),
                  column == TListLineModel::QuantityColumn || column == TListLineModel::NoteColumn)
            << column;

    // A part that left the catalogue is marked, and still shown.
    store.markMissingParts(QSet<qint64> {1, 3});
    // The set names the parts still present, so part 2 in row 1 is the missing one. The model
    // shows the mark without setListId being called again.
    EXPECT_TRUE(Cell(1, 0, TListLineModel::MissingRole).toBool());
    EXPECT_FALSE(Cell(0, 0, TListLineModel::MissingRole).toBool());
    EXPECT_TRUE(Cell(1, TListLineModel::CodeColumn, Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("not in the catalogue any more")));

    // Id 0 stands for no list: the model empties itself and its list info goes back to id 0.
    model.setListId(0);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.listInfo().Id, 0);
}

TEST_F(ListLineModelTest, QuantityAndNoteAreEditedInPlace)
{
    QSignalSpy errors(&model, &TListLineModel::errorOccurred);
    QSignalSpy info(&model, &TListLineModel::listInfoChanged);
    const QModelIndex quantity = model.index(0, TListLineModel::QuantityColumn);
    // The accepted values come first and end with 1, so each refused value after them must leave 1
    // in both the model and the store.
    const struct
    {
        QVariant value;
        int expected; // 0: refused, the quantity stays
    } cases[] = {{QVariant(5), 5},
                 {QVariant(QStringLiteral(" 12 ")), 12},
                 {QVariant(9999), 9999},
                 {QVariant(1), 1},
                 {QVariant(0), 0},
                 {QVariant(10000), 0},
                 {QVariant(-4), 0},
                 {QVariant(QStringLiteral("2.5")), 0},
                 {QVariant(QStringLiteral("")), 0},
                 {QVariant(QStringLiteral("many")), 0}};
    int shown = 1;
    for (const auto &c : cases) {
        // Counted afresh for each case: a refused value must add exactly one error and an accepted
        // one none.
        const qsizetype errorsBefore = errors.size();
        EXPECT_EQ(model.setData(quantity, c.value), c.expected != 0) << c.value.toString().data();
        if (c.expected)
            shown = c.expected;
        EXPECT_EQ(model.data(quantity).toInt(), shown);
        EXPECT_EQ(store.lines(listId).first().Quantity, shown);
        EXPECT_EQ(errors.size(), errorsBefore + (c.expected ? 0 : 1));
    }
    EXPECT_EQ(errors.last().first().toString(),
              QStringLiteral("The quantity must be a whole number from 1 to 9999."));
    EXPECT_GE(info.size(), 1) << "the total changed";
    // The last accepted quantity of the first line was 1, and the other two lines were not
    // touched.
    EXPECT_EQ(model.listInfo().TotalQuantity, 1 + 1 + 1);

    const QString note = QStringLiteral("\"call first\"\tback door\nsecond line");
    EXPECT_TRUE(model.setData(model.index(2, TListLineModel::NoteColumn), note));
    EXPECT_EQ(store.lines(listId)[2].Note, note);
    EXPECT_EQ(Cell(2, TListLineModel::NoteColumn).toString(), note);
    EXPECT_FALSE(model.setData(model.index(2, TListLineModel::CodeColumn), QStringLiteral("x")));

    // The line was removed by the other program meanwhile: refused, and the view catches up.
    TListStore other;
    file.openStore(other);
    other.removeLines({store.lines(listId)[1].Id});
    // Row 1 still stands for part 2 in the model, as no watch was started. The failed edit itself
    // makes the model reload, which leaves parts 1 and 3.
    EXPECT_FALSE(model.setData(model.index(1, TListLineModel::QuantityColumn), 3));
    EXPECT_EQ(errors.last().first().toString(),
              QStringLiteral("The line is no longer on the list."));
    EXPECT_EQ(ShownParts(), (QList<qint64> {1, 3}));
}

TEST_F(ListLineModelTest, AddRemoveAndUndoChangeOnlyTheirRows)
{
    // Resets are watched next to the row signals, because a reset would show the same rows in the
    // end but lose the view's selection.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // A new part at the end; one already there raises its line.
    EXPECT_EQ(model.addParts({ListPart(4), ListPart(2)}), (QList<int> {3, 1}));
    EXPECT_EQ(ShownParts(), (QList<qint64> {1, 2, 3, 4}));
    // Part 2 had quantity 1 and one more was added; it stays in row 1, so just part 4 causes an
    // insertion.
    EXPECT_EQ(Cell(1, TListLineModel::QuantityColumn).toInt(), 2);
    ASSERT_EQ(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row, here 3, the end of the old three rows.
    EXPECT_EQ(inserted.first().at(1).toInt(), 3);

    EXPECT_FALSE(model.canUndoRemoval());
    EXPECT_TRUE(model.removeLineRows({1, 2}));
    EXPECT_EQ(ShownParts(), (QList<qint64> {1, 4}));
    // Rows 1 and 2 are neighbours, yet two signals are expected, one for each row.
    EXPECT_EQ(removed.size(), 2);
    // A second removal and so a second undo step. The undo below brings back part 1 first, then
    // parts 2 and 3 together.
    EXPECT_TRUE(model.removeRows(0, 1));
    EXPECT_EQ(ShownParts(), (QList<qint64> {4}));

    ASSERT_TRUE(model.canUndoRemoval());
    EXPECT_TRUE(model.undoRemoval());
    EXPECT_EQ(ShownParts(), (QList<qint64> {1, 4}));
    EXPECT_TRUE(model.undoRemoval());
    EXPECT_EQ(ShownParts(), (QList<qint64> {1, 2, 3, 4}));
    EXPECT_EQ(Cell(1, TListLineModel::QuantityColumn).toInt(), 2) << "with its quantity";
    EXPECT_FALSE(model.canUndoRemoval());
    // One insertion for part 4, then one for each of the three lines brought back.
    EXPECT_EQ(inserted.size(), 1 + 3);
    EXPECT_EQ(resets.size(), 0);

    // Rows out of range remove nothing.
    EXPECT_FALSE(model.removeRows(3, 2));
    EXPECT_FALSE(model.removeLineRows({7}));
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(ListLineModelTest, FollowsTheOtherProgram)
{
    TListStore other;
    file.openStore(other);
    store.watchOutsideChanges(20);
    other.addPart(listId, ListPart(9), 4);
    // The change arrives by polling, so the check has to wait for it instead of comparing at once.
    DRAVOK_TRY_EQ(model.rowCount(), 4, 5000);
    EXPECT_EQ(Cell(3, TListLineModel::QuantityColumn).toInt(), 4);
    other.renameList(listId, QStringLiteral("Иванов, Нива"));
    DRAVOK_TRY_EQ(model.listInfo().Name, QStringLiteral("Иванов, Нива"), 5000);
    other.deleteList(listId);
    DRAVOK_TRY_EQ(model.rowCount(), 0, 5000);
    EXPECT_EQ(model.listInfo().Id, 0) << "the window then picks another list";
    // Created after the deletion, so it counts just the error of the addition below, which returns
    // no rows instead of throwing.
    QSignalSpy errors(&model, &TListLineModel::errorOccurred);
    EXPECT_TRUE(model.addParts({ListPart(1)}).isEmpty());
    EXPECT_EQ(errors.size(), 1);
}
