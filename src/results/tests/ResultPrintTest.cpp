// PrintResultTable on real PDF pages, read back with pdftotext; ShareColumnWidths.
#include "results/ResultPrint.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What one print run left behind, seen from three sides: the value PrintResultTable returned, the
// page total its progress callback was last given, and the text read back from the finished PDF.
// The tests hold these against each other, so a wrong announced total shows up against the pages
// really written.
struct TPrinted
{
    TPrintResult result = TPrintResult::Printed;
    int pagesAnnounced = 0;
    QStringList pages; // the text of every page, as pdftotext reads it
};

// Prints `table` on A4 landscape into a PDF; `stopAt` > 0 stops before that page.
TPrinted Print(const QString &title, const TResultTable &table, int stopAt = 0)
{
    TPrinted printed;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    {
        // The writer and the painter live in this inner block. The painter, declared last, is
        // destroyed first and ends the document, so the PDF is complete before pdftotext opens it.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setResolution(300);
        QPainter painter(&writer);
        printed.result = PrintResultTable(painter, writer, title, table, QGuiApplication::font(),
                                          [&](int page, int pages) {
                                              // Returning false asks the printing to stop. With
                                              // `stopAt` 3, pages 1 and 2 return true and page 3
                                              // returns false, which leaves two pages in the file.
                                              printed.pagesAnnounced = pages;
                                              return stopAt == 0 || page < stopAt;
                                          });
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(60000));
    EXPECT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
    // A form feed follows each page, so two pages split into three pieces, the third blank.
    printed.pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
    if (!printed.pages.isEmpty() && printed.pages.last().trimmed().isEmpty())
        printed.pages.removeLast(); // after the last page's form feed
    return printed;
}

// Row i has the code "PX-" and i padded to five digits (row 7 is PX-00007), so a test can read the
// number back and check the order. From 100000 rows up the number would outgrow the five
// characters the test reads.
TResultTable ManyRows(int count)
{
    TResultTable t;
    t.Titles = {QStringLiteral("Code"), QStringLiteral("Vendor"), QStringLiteral("Name"),
                QStringLiteral("OEM")};
    for (int i = 0; i < count; ++i)
        t.Rows.append({QStringLiteral("PX-%1").arg(i, 5, 10, QLatin1Char('0')),
                       QStringLiteral("Brekson"),
                       QStringLiteral("Втулка стабилизатора усиленный %1").arg(i),
                       QStringLiteral("2109-2906341, 2109-2906835")});
    return t;
}

} // namespace

TEST(ResultPrint, PagesHoldTitleCountCellsTitlesAndNumbers)
{
    TResultTable t = ManyRows(400);
    // The altered cells are all outside the Code column, so the PX- numbers still run without a
    // gap. Markup in a cell, as in the title, must be printed literally.
    t.Rows[3][2] = QStringLiteral("say \"hi\" <b>not bold</b>");
    t.Rows[5][3] = QStringLiteral("line one\nline two");
    // A cell of megabytes is laid out from its beginning only and keeps its row within a page.
    t.Rows[7][3] = QString(qsizetype(4) * 1024 * 1024, u'7');
    const TPrinted printed = Print(QStringLiteral("Brekson · CV joints · <Title>"), t);
    ASSERT_EQ(printed.result, TPrintResult::Printed);
    const int pages = int(printed.pages.size());
    // The page count is bounded, not fixed, because page breaks depend on the application's font.
    // The lower bound also ends the test here if there are no pages to index below.
    ASSERT_GT(pages, 3);
    EXPECT_EQ(printed.pagesAnnounced, pages);
    EXPECT_LT(pages, 40);

    EXPECT_TRUE(printed.pages[0].contains(QStringLiteral("Brekson · CV joints · <Title>")));
    EXPECT_TRUE(printed.pages[0].contains(QStringLiteral("400 parts")));
    const QString all = printed.pages.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("say \"hi\" <b>not bold</b>")));
    EXPECT_TRUE(all.contains(QStringLiteral("line one")));
    EXPECT_TRUE(all.contains(QStringLiteral("line two")));
    EXPECT_TRUE(all.contains(QStringLiteral("Втулка стабилизатора усиленный 399")));
    int codes = 0;
    // Starts at -1 so the first code found must be 0, and is carried from page to page, so a row
    // lost or repeated at a page break fails the check.
    qsizetype last = -1;
    for (int p = 0; p < pages; ++p) {
        const QString &page = printed.pages[p];
        // Every page repeats the column titles and ends with its number.
        for (const QString &title : t.Titles)
            EXPECT_TRUE(page.contains(title))
                << "page " << p + 1 << " lacks " << title.toStdString();
        EXPECT_TRUE(page.trimmed().endsWith(QStringLiteral("%1 / %2").arg(p + 1).arg(pages)))
            << page.right(40).toStdString();
        for (qsizetype at = page.indexOf(QStringLiteral("PX-")); at >= 0;
             at = page.indexOf(QStringLiteral("PX-"), at + 1)) {
            const qsizetype number = page.mid(at + 3, 5).toLongLong();
            EXPECT_EQ(number, last + 1) << "every row once, in order";
            last = number;
            ++codes;
        }
    }
    // The order check alone would not notice rows missing after the last one printed.
    EXPECT_EQ(codes, 400);
}

TEST(ResultPrint, StopsWhenTheProgressSaysSoAndPrintsAnEmptyList)
{
    const TPrinted stopped = Print(QStringLiteral("title"), ManyRows(400), 3);
    EXPECT_EQ(stopped.result, TPrintResult::Stopped);
    EXPECT_EQ(stopped.pages.size(), 2);

    TResultTable empty;
    empty.Titles = {QStringLiteral("Code"), QStringLiteral("Name")};
    const TPrinted one = Print(QStringLiteral("nothing"), empty);
    EXPECT_EQ(one.result, TPrintResult::Printed);
    ASSERT_EQ(one.pages.size(), 1);
    EXPECT_TRUE(one.pages[0].contains(QStringLiteral("0 parts")));
    EXPECT_TRUE(one.pages[0].contains(QStringLiteral("Code")));
}

TEST(ResultPrint, ShareColumnWidths)
{
    struct Case
    {
        QList<double> needed;
        double available;
        QList<double> widths;
    };
    // In the third case an equal share of 650 is about 217: the column needing 50 keeps it, and
    // the remaining 600 is halved between the other two. Needs of zero give no proportion to share
    // by, so those columns come out equal.
    const Case cases[] = {
        {{100, 100}, 400, {200, 200}}, // room to spare: shared in proportion
        {{100, 300}, 800, {200, 600}},
        {{50, 500, 500}, 650, {50, 300, 300}}, // the narrow keeps its width
        {{50, 100, 900}, 600, {50, 100, 450}},
        {{400, 400}, 200, {100, 100}}, // nothing fits: equal shares
        {{0, 0}, 100, {50, 50}},
        {{}, 100, {}},
    };
    for (const Case &c : cases) {
        const QList<double> widths = ShareColumnWidths(c.needed, c.available);
        // Stops before the loop, which uses one index for both lists.
        ASSERT_EQ(widths.size(), c.widths.size());
        for (qsizetype i = 0; i < widths.size(); ++i)
            EXPECT_DOUBLE_EQ(widths[i], c.widths[i]) << i << " of " << c.needed.size();
    }
}
