// ShareColumnWidths and FitColumnsToContent: widths by titles and texts within the view.
#include "widgets/ColumnWidths.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>
#include <numeric>

// Checks the sharing of widths on plain numbers, then the fitting of a real table view that is on
// screen. Each row of the first table gives the least and the wanted width of the columns and the
// room to share, and the result must match to the pixel.
TEST(ColumnWidths, ShareTheRoomByWhatEachColumnNeeds)
{
    const struct
    {
        const char *what;
        QList<int> least, wanted;
        int available;
        // In the second case the last column takes its 40 and the others halve the remaining 400;
        // in the third, 60 is met and the remaining 240 becomes twice 120.
        QList<int> widths;
    } cases[] = {
        {"all fit: the last takes the rest", {40, 40, 40}, {100, 60, 50}, 400, {100, 60, 240}},
        {"an empty last column keeps its title only when room is short",
         {40, 40, 40},
         {300, 300, 40},
         440,
         {200, 200, 40}},
        {"the short need is met, the long ones share the rest",
         {40, 40, 40},
         {60, 400, 400},
         300,
         {60, 120, 120}},
        {"narrower than the titles: the titles", {50, 50}, {90, 90}, 60, {50, 50}},
        {"no columns", {}, {}, 100, {}},
    };
    for (const auto &c : cases) {
        const QList<int> widths = ShareColumnWidths(c.least, c.wanted, c.available);
        EXPECT_EQ(widths, c.widths) << c.what;
        // The sum is checked only where the room can be met: least widths of 50 + 50 overrun a
        // room of 60, and no columns add up to 0.
        if (!widths.isEmpty() && std::accumulate(c.least.begin(), c.least.end(), 0) <= c.available)
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.available) << c.what;
    }
}

TEST(ColumnWidths, ViewColumnsShowTheirTextsAndTitles)
{
    // The compatibility grid's case: long names in the first columns, an empty last one.
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"Mark", "Model", "Transmission"});
    model.setItem(0, 0, new QStandardItem("VOLKSWAGEN COMMERCIAL"));
    model.setItem(0, 1, new QStandardItem("2113-2115 Samara 2 hatchback"));
    QTableView view;
    view.setModel(&model);
    view.horizontalHeader()->setStretchLastSection(true);
    view.resize(600, 200);
    view.show();
    FitColumnsToContent(&view);
    const QFontMetrics metrics(view.font());
    EXPECT_GE(view.columnWidth(0), metrics.horizontalAdvance("VOLKSWAGEN COMMERCIAL"));
    EXPECT_GE(view.columnWidth(1), metrics.horizontalAdvance("2113-2115 Samara 2 hatchback"));
    // The empty column has no text to measure, so its title sets the lower bound.
    EXPECT_GE(view.columnWidth(2), view.horizontalHeader()->sectionSizeHint(2));
}
