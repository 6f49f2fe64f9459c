// Columns sized by their titles and texts.
#include "widgets/ColumnWidths.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <numeric>

// Divides a pixel width among columns and applies the result to a table view. FitColumnsToContent
// measures the visible columns, passes the viewport's width to ShareColumnWidths, and sets the
// returned widths by list position, so hidden columns stay out of the sum.
QList<int> ShareColumnWidths(const QList<int> &least, const QList<int> &wanted, int available)
{
    const qsizetype n = std::min(least.size(), wanted.size());
    QList<int> widths(least.begin(), least.begin() + n);
    if (n == 0)
        return widths;
    // Negative when the titles alone do not fit; the least widths are then returned unchanged.
    int room = available - std::accumulate(widths.begin(), widths.end(), 0);
    QList<qsizetype> needy;
    for (qsizetype i = 0; i < n; ++i)
        if (wanted[i] > least[i])
            needy.append(i);
    // The columns needing least are served first; each takes at most an even share.
    std::sort(needy.begin(), needy.end(), [&](qsizetype a, qsizetype b) {
        return wanted[a] - least[a] < wanted[b] - least[b];
    });
    for (qsizetype k = 0; k < needy.size() && room > 0; ++k) {
        const qsizetype i = needy[k];
        // With 90 pixels of room and needs of 10, 50 and 60, the shares are 30, 40 and 40, and the
        // columns get 10, 40 and 40.
        const int share = room / int(needy.size() - k);
        const int given = std::min(wanted[i] - least[i], std::max(share, 0));
        widths[i] += given;
        room -= given;
    }
    if (room > 0)
        widths[n - 1] += room;
    return widths;
}

void FitColumnsToContent(QTableView *view)
{
    QHeaderView *header = view->horizontalHeader();
    QList<int> columns;
    for (int c = 0; c < header->count(); ++c)
        if (!view->isColumnHidden(c))
            columns.append(c);
    if (columns.isEmpty())
        return;
    QList<int> least;
    QList<int> wanted;
    for (const int c : columns) {
        const int title = header->sectionSizeHint(c);
        least.append(title);
        // QTableView redeclares sizeHintForColumn as protected; the cast reaches the public one of
        // its base class.
        wanted.append(
            std::max(title, static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(c)));
    }
    const QList<int> widths = ShareColumnWidths(least, wanted, view->viewport()->width());
    for (qsizetype i = 0; i < columns.size(); ++i)
        view->setColumnWidth(columns[i], widths[i]);
}
