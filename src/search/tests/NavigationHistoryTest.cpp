// TNavigationHistory: jumps, Back and Forward several levels deep, changes by hand, the depth.
#include "search/NavigationHistory.h"

#include <gtest/gtest.h>

namespace {
// Checks the history without a catalogue, on points told apart by part number and OEM text. Back
// and Forward take the point being left and return the one to go to; the point left is kept for
// the way in the other direction.
TNavigationPoint Point(int part, const char *oem = "")
{
    TNavigationPoint p;
    p.PartID = part;
    p.Criteria.OemText = oem;
    return p;
}
} // namespace

TEST(NavigationHistory, BackAndForwardRetraceTheJumps)
{
    TNavigationHistory h;
    EXPECT_FALSE(h.Back(Point(1)).has_value()) << "nothing to go back to";
    // 1 --jump--> 2 --jump--> 3
    h.Jumped(Point(1));
    h.Jumped(Point(2, "2108"));
    EXPECT_EQ(h.BackDepth(), 2U);
    // Point 3 was never passed to Jumped; it enters the history here, which is how Forward can
    // return it at the end.
    EXPECT_EQ(h.Back(Point(3)), Point(2, "2108"));
    EXPECT_EQ(h.Back(Point(2, "2108")), Point(1));
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_EQ(h.ForwardDepth(), 2U);
    EXPECT_EQ(h.Forward(Point(1)), Point(2, "2108"));
    EXPECT_EQ(h.Forward(Point(2, "2108")), Point(3));
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_EQ(h.BackDepth(), 2U);
}

TEST(NavigationHistory, AChangeByHandOrANewJumpDropsWhatLayAhead)
{
    TNavigationHistory h;
    h.Jumped(Point(1));
    h.Jumped(Point(2));
    ASSERT_TRUE(h.Back(Point(3)));
    ASSERT_TRUE(h.CanGoForward());
    h.ChangedByHand();
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_TRUE(h.CanGoBack()) << "what lies behind stays";

    // Going back once more puts a point ahead again, for the new jump to drop.
    ASSERT_TRUE(h.Back(Point(2)));
    ASSERT_TRUE(h.CanGoForward());
    h.Jumped(Point(1));
    EXPECT_FALSE(h.CanGoForward());
    h.Clear();
    EXPECT_FALSE(h.CanGoBack());
}

TEST(NavigationHistory, KeepsOnlyTheNewestPoints)
{
    TNavigationHistory h(3);
    for (int i = 1; i <= 5; ++i)
        h.Jumped(Point(i));
    EXPECT_EQ(h.BackDepth(), 3U);
    // Points 1 and 2 were pushed out by 4 and 5, so the way back ends at 3.
    EXPECT_EQ(h.Back(Point(6)), Point(5));
    EXPECT_EQ(h.Back(Point(5)), Point(4));
    EXPECT_EQ(h.Back(Point(4)), Point(3));
    EXPECT_FALSE(h.Back(Point(3)).has_value());
}
