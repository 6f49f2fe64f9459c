// ShareColumnWidths and FitColumnsToContent: columns sized by what they hold.
#pragma once

#include <QList>

class QTableView;

// Widths for columns that share `available` pixels. Each column gets at least its `least`
// (its title) and wants its `wanted` (its longest text). When every wish fits, each gets it and
// the last column takes what is left; otherwise the room beyond the titles is shared out evenly,
// a column that needs less than its share getting just what it needs and leaving the rest to the
// others.
QList<int> ShareColumnWidths(const QList<int> &least, const QList<int> &wanted, int available);

// Sizes the view's visible columns by their titles and the texts of the rows in view, within
// the view's width, the last column taking the rest.
void FitColumnsToContent(QTableView *view);
