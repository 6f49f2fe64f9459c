// TIdComboBox and CommitTypedItem tests: Enter in typed lists, no handler on program changes,
// and resetToAll.
#include "widgets/IdComboBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks how a list with IDs turns typed text into a selection, and who is told about it. The
// fixture holds four items whose IDs differ from their indexes after the first, so mixing up the
// two is noticed. Tests either call CommitTypedItem directly with a key code or send real keys to
// the edit box. In both cases a commit by the user must raise itemSelected exactly once, while
// selection by the program raises nothing.
class TypedList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list.setTypeable(true);
        list.addIdItem(QStringLiteral("All"), 0);
        list.addIdItem(QStringLiteral("AUDI"), 3);
        list.addIdItem(QStringLiteral("TOYOTA"), 7);
        list.addIdItem(QStringLiteral("ВАЗ"), 9);
        list.setCurrentIndex(0);
        list.show();
    }
    TIdComboBox list;
};

struct CommitCase
{
    const char *typed;
    int index;
};

TEST_F(TypedList, EnterSelectsTheTypedOrTheOnlyCompletedItemElseTheFirst)
{
    // "toy" and "ota" complete to TOYOTA alone; "a" to All, AUDI and TOYOTA; "lada" to none.
    const std::vector<CommitCase> table
        = {{"toyota", 2}, {"TOYOTA", 2}, {"Audi", 1}, {"ваз", 3}, {"toy", 2},
           {"ota", 2},    {"ВА", 3},     {"a", 0},    {"", 0},    {"lada", 0}};
    for (const CommitCase &c : table) {
        SCOPED_TRACE(c.typed);
        // AUDI is the starting point, so falling back to item 0 is a visible move; for "Audi" the
        // index stays the same and the handler must still run.
        list.setCurrentIndex(1);
        // Created after setCurrentIndex, so it counts the commit alone.
        QSignalSpy handler(&list, &TIdComboBox::itemSelected);
        list.setEditText(QString::fromUtf8(c.typed));
        // 13 is the code of the Enter key; true means the key was used up.
        EXPECT_TRUE(CommitTypedItem(&list, 13));
        EXPECT_EQ(list.currentIndex(), c.index);
        EXPECT_EQ(handler.count(), 1);
    }
}

TEST_F(TypedList, OtherKeysPassAndProgramChangesRunNoHandler)
{
    QSignalSpy handler(&list, &TIdComboBox::itemSelected);
    list.setEditText(QStringLiteral("toyota"));
    // 9 is Tab: it must not commit the typed "toyota", and false leaves the key to others.
    EXPECT_FALSE(CommitTypedItem(&list, 9));
    EXPECT_FALSE(CommitTypedItem(&list, 'a'));
    list.setCurrentIndex(2);
    // The argument is an ID and not an index: 3 selects AUDI at index 1.
    list.selectIdOrFirst(3);
    EXPECT_EQ(handler.count(), 0);
    EXPECT_EQ(list.currentId(), 3);
    // An unknown ID falls back to the first item, "All", whose index and ID are both 0.
    EXPECT_EQ(list.selectIdOrFirst(12345), 0);
}

TEST_F(TypedList, EnterKeyInTheEditBoxCommitsOnce)
{
    QSignalSpy handler(&list, &TIdComboBox::itemSelected);
    QSignalSpy activated(&list, qOverload<int>(&QComboBox::activated));
    list.lineEdit()->setFocus();
    // Selecting the old text makes the typed keys replace "All" instead of adding to it.
    list.lineEdit()->selectAll();
    QTest::keyClicks(list.lineEdit(), QStringLiteral("audi"));
    QTest::keyClick(list.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(list.currentText(), QStringLiteral("AUDI"));
    EXPECT_EQ(handler.count(), 1);
    EXPECT_EQ(activated.count(), 0); // no second report through QComboBox's own Enter
    EXPECT_EQ(list.count(), 4); // and nothing inserted
}

TEST_F(TypedList, EnterTakesTheItemTheDropDownCompletedTo)
{
    QSignalSpy handler(&list, &TIdComboBox::itemSelected);
    list.lineEdit()->setFocus();
    list.lineEdit()->selectAll();
    QTest::keyClicks(list.lineEdit(), QStringLiteral("toy"));
    QTest::keyClick(list.lineEdit(), Qt::Key_Return);
    // The three letters must become the whole item with its ID, and be reported once although both
    // the completer and Enter take part.
    EXPECT_EQ(list.currentId(), 7);
    EXPECT_EQ(list.currentText(), QStringLiteral("TOYOTA"));
    EXPECT_EQ(handler.count(), 1);
}

TEST(IdComboBox, ListWithoutFirstItemCommitsToItsFirstEntry)
{
    TIdComboBox list;
    list.setTypeable(true);
    list.addIdItem(QStringLiteral("Corolla 1.6"), 11);
    list.addIdItem(QStringLiteral("Camry 2.4"), 12);
    // Nothing is selected at first, so the result can only come from the commit.
    list.setCurrentIndex(-1);
    list.setEditText(QStringLiteral("no such text link"));
    EXPECT_TRUE(CommitTypedItem(&list, 13));
    // The fallback goes by position: the first entry is taken although its ID is 11 and no item
    // has ID 0.
    EXPECT_EQ(list.currentId(), 11);

    TIdComboBox empty;
    empty.setTypeable(true);
    // Enter is used up even when there is nothing to select; index and ID then both stay -1.
    EXPECT_TRUE(CommitTypedItem(&empty, 13));
    EXPECT_EQ(empty.currentIndex(), -1);
    EXPECT_EQ(empty.currentId(), -1);
}

TEST(IdComboBox, ResetToAllLeavesOneSelectedItem)
{
    TIdComboBox list;
    list.addIdItem(QStringLiteral("x"), 5);
    list.addIdItem(QStringLiteral("y"), 6);
    list.setCurrentIndex(1);
    // Both items are replaced by a single one with ID 0, and it is selected.
    list.resetToAll();
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_EQ(list.currentId(), 0);
    // Repainting must not stay switched off after the list is rebuilt.
    EXPECT_TRUE(list.updatesEnabled());
}

} // namespace

TEST(IdComboBoxItems, ItemsWithLineBreaksShowOnOneLineInAPopupAsWideAsTheLongest)
{
    EXPECT_EQ(SingleLineText(QStringLiteral("Hyundai / Kia Gamma\n(G4FA, G4FC)")),
              QStringLiteral("Hyundai / Kia Gamma (G4FA, G4FC)"));
    // A "\r\n" pair counts as one break and gives one space, not two.
    EXPECT_EQ(SingleLineText(QStringLiteral("a\r\nb\rc")), QStringLiteral("a b c"));
    EXPECT_EQ(SingleLineText(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(SingleLineText(QStringLiteral("a") + QChar(QChar::LineSeparator) + u'b'),
              QStringLiteral("a b"));

    TIdComboBox list;
    // The box is far narrower than the long item, so a wide drop-down can only come from measuring
    // the items.
    list.resize(120, list.sizeHint().height());
    const QString longest
        = QStringLiteral("Hyundai / Kia with engines 1.4-1.6 Gamma\n(G4FA, G4FC)");
    list.addIdItem(QStringLiteral("All"), 0);
    list.addIdItem(longest, 7);
    list.show();
    // One row per item: the item's height is that of one line, not two.
    const QModelIndex item = list.model()->index(1, 0);
    // Filled in by hand the way a view would do it, so the delegate can be asked for a row height
    // without painting.
    QStyleOptionViewItem option;
    option.initFrom(list.view());
    option.font = list.view()->font();
    const int rowHeight = list.view()->itemDelegate()->sizeHint(option, item).height();
    EXPECT_EQ(rowHeight,
              list.view()->itemDelegate()->sizeHint(option, list.model()->index(0, 0)).height());
    // The drop-down is as wide as the longest item on one line, and never wider than the screen.
    const int text = QFontMetrics(list.view()->font()).horizontalAdvance(SingleLineText(longest));
    // The bare text is only a lower bound, as margins may add to it.
    EXPECT_GE(list.popupWidth(), text);
    EXPECT_LE(list.popupWidth(), list.screen()->availableGeometry().width());
    // 3000 wide letters pass the screen's width, so the limit itself must come out.
    list.addIdItem(QString(3000, u'W'), 8);
    EXPECT_EQ(list.popupWidth(), list.screen()->availableGeometry().width());
    list.showPopup();
    EXPECT_GE(list.view()->width(), text);
    list.hidePopup();

    // A typed list's suggestions drop down as wide, on one line as well.
    TIdComboBox typed;
    typed.setTypeable(true);
    typed.resize(120, typed.sizeHint().height());
    typed.addIdItem(QStringLiteral("All"), 0);
    typed.addIdItem(longest, 7);
    typed.show();
    // "Kia" stands in the middle of the long item and is not in "All", so row 0 of the suggestions
    // has to be the long item.
    typed.completer()->setCompletionPrefix(QStringLiteral("Kia"));
    typed.completer()->complete();
    QAbstractItemView *suggestions = typed.completer()->popup();
    ASSERT_TRUE(suggestions->isVisible());
    EXPECT_GE(suggestions->width(), text);
    // Both sides are folded, so the check holds whether the model keeps the line break or not.
    EXPECT_EQ(SingleLineText(suggestions->model()->index(0, 0).data().toString()),
              SingleLineText(longest));
    suggestions->hide();
}
