// PrintResultTable: the result list laid out on printed pages, row by row.
#pragma once

#include "results/ResultText.h"

#include <QFont>
#include <functional>

class QPagedPaintDevice;
class QPainter;

enum class TPrintResult { Printed, Stopped };

// Paints the title and the count, then the table, on as many pages of `device` as it needs
// (`painter` is active on it): the column titles at the top of every page, long cells wrapped
// within their column (each cell laid out from its first kShownTextLength characters, a row
// never taller than a page), the page number as "N / M" at the bottom right. The columns share
// the width by what their texts need. The work grows with the rows alone: a rich-text table of
// the whole list would take quadratic time. `progress(page, pages)` is called before each page
// is painted; when it returns false the printing stops there.
TPrintResult PrintResultTable(QPainter &painter, QPagedPaintDevice &device, const QString &title,
                              const TResultTable &table, const QFont &font,
                              const std::function<bool(int page, int pages)> &progress = {});
// The same with `summary` in place of the count under the title (a list's totals, say).
TPrintResult PrintResultTable(QPainter &painter, QPagedPaintDevice &device, const QString &title,
                              const QString &summary, const TResultTable &table, const QFont &font,
                              const std::function<bool(int page, int pages)> &progress = {});

// The same for rows read one at a time (three times: widths, page breaks, pages), so that a
// long list is printed without a second copy of it.
TPrintResult PrintResultTable(QPainter &painter, QPagedPaintDevice &device, const QString &title,
                              const QString &summary, const TResultRows &rows, const QFont &font,
                              const std::function<bool(int page, int pages)> &progress = {});

// The widths the columns get out of `available`: each what its widest text needs when all fit
// (the rest shared in proportion), otherwise the narrow ones theirs and the wide ones an equal
// share of what is left. `needed` holds at least one width per column.
QList<double> ShareColumnWidths(const QList<double> &needed, double available);
