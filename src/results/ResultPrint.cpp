// PrintResultTable and ShareColumnWidths: the printed result list.
#include "results/ResultPrint.h"

#include "core/TextUtil.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace {

constexpr int kCellFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// A cell's own text as it is laid out: its first characters only, so that a huge cell costs
// no more than a long one.
QString CellText(const QString &cell)
{
    return ShownText(cell);
}

// The height `text` takes in a column `width` wide. A line shorter than the width by `slack`
// is one line without laying it out (the usual case); anything closer is laid out as it will be
// painted, so that a line wrapped by a rounding is not cut off.
double TextHeight(const QFontMetricsF &metrics, const QString &text, double width, double slack)
{
    if (text.isEmpty())
        return metrics.height();
    if (!text.contains(u'\n') && metrics.horizontalAdvance(text) + slack <= width)
        return metrics.height();
    return metrics.boundingRect(QRectF(0, 0, width, 1e9), kCellFlags, text).height();
}

} // namespace

QList<double> ShareColumnWidths(const QList<double> &needed, double available)
{
    const qsizetype n = needed.size();
    QList<double> widths(n, 0.0);
    if (n == 0)
        return widths;
    const double total = std::accumulate(needed.begin(), needed.end(), 0.0);
    if (total <= available) {
        for (qsizetype i = 0; i < n; ++i)
            widths[i] = total > 0 ? needed[i] * available / total : available / double(n);
        return widths;
    }
    // Columns that need less than an equal share keep what they need; the others share the rest.
    QList<bool> fixed(n, false);
    double left = available;
    qsizetype open = n;
    for (bool changed = true; changed && open > 0;) {
        changed = false;
        const double share = left / double(open);
        for (qsizetype i = 0; i < n; ++i) {
            if (!fixed[i] && needed[i] <= share) {
                fixed[i] = true;
                widths[i] = needed[i];
                left -= needed[i];
                --open;
                changed = true;
            }
        }
    }
    for (qsizetype i = 0; i < n; ++i)
        if (!fixed[i])
            widths[i] = left / double(open);
    return widths;
}

TPrintResult PrintResultTable(QPainter &painter, QPagedPaintDevice &device, const QString &title,
                              const TResultTable &table, const QFont &font,
                              const std::function<bool(int page, int pages)> &progress)
{
    return PrintResultTable(painter, device, title, ResultCountText(table.Rows.size()), table, font,
                            progress);
}

TPrintResult PrintResultTable(QPainter &painter, QPagedPaintDevice &device, const QString &title,
                              const QString &summary, const TResultTable &table, const QFont &font,
                              const std::function<bool(int page, int pages)> &progress)
{
    return PrintResultTable(painter, device, title, summary, RowsOf(table), font, progress);
}

TPrintResult PrintResultTable(QPainter &painter, QPagedPaintDevice &device, const QString &title,
                              const QString &summary, const TResultRows &table, const QFont &font,
                              const std::function<bool(int page, int pages)> &progress)
{
    const double point = device.logicalDpiY() / 72.0; // device pixels per point
    const double pad = 2 * point;
    const double line = 0.5 * point;
    const QRectF page(0, 0, device.width(), device.height());

    QFont cellFont = font;
    cellFont.setPointSizeF(9);
    QFont headFont = cellFont;
    headFont.setBold(true);
    QFont titleFont = font;
    titleFont.setPointSizeF(12);
    titleFont.setBold(true);
    QFont countFont = titleFont;
    countFont.setBold(false);
    QFont footFont = font;
    footFont.setPointSizeF(8);
    const QFontMetricsF cellMetrics(cellFont, &device);
    const QFontMetricsF headMetrics(headFont, &device);
    const QFontMetricsF titleMetrics(titleFont, &device);
    const QFontMetricsF countMetrics(countFont, &device);
    const QFontMetricsF footMetrics(footFont, &device);

    // The columns: as many as the titles or the longest row has.
    qsizetype columns = table.Titles.size();
    QList<double> needed(std::max<qsizetype>(columns, 1), 0.0);
    for (qsizetype c = 0; c < table.Titles.size(); ++c)
        needed[c] = headMetrics.horizontalAdvance(table.Titles.at(c));
    for (qsizetype r = 0; r < table.Count; ++r) {
        const QStringList row = table.Row(r);
        if (row.size() > needed.size())
            needed.resize(row.size(), 0.0);
        for (qsizetype c = 0; c < row.size(); ++c)
            for (const QString &part : CellText(row.at(c)).split(u'\n'))
                needed[c] = std::max(needed[c], cellMetrics.horizontalAdvance(part));
    }
    columns = needed.size();
    for (double &width : needed)
        width += 2 * pad + point; // a point to spare, so that a text that fits is not wrapped
    const QList<double> widths = ShareColumnWidths(needed, page.width());
    QList<double> lefts(columns, 0.0);
    for (qsizetype c = 1; c < columns; ++c)
        lefts[c] = lefts[c - 1] + widths[c - 1];

    const auto rowHeight = [&](const QStringList &cells, const QFontMetricsF &metrics) {
        double height = metrics.height();
        for (qsizetype c = 0; c < cells.size(); ++c)
            height = std::max(height,
                              TextHeight(metrics, CellText(cells.at(c)),
                                         std::max(1.0, widths[c] - 2 * pad), point));
        return height + 2 * pad;
    };

    // The title block of the first page, the column titles of every page and the footer.
    const QString &countText = summary;
    const double titleHeight
        = titleMetrics.boundingRect(QRectF(0, 0, page.width(), 1e9), kCellFlags, title).height();
    const double headBlock = titleHeight + countMetrics.height() + 6 * point;
    const double headRow = rowHeight(table.Titles, headMetrics);
    const double footer = footMetrics.height() + 4 * point;
    const double body = std::max(page.height() - footer - headRow, cellMetrics.height() + 2 * pad);

    // Page breaks: the first row of every page; a row taller than a page is cut at its foot.
    QList<double> heights;
    heights.reserve(table.Count);
    QList<qsizetype> firstRows {0};
    double used = headBlock;
    for (qsizetype r = 0; r < table.Count; ++r) {
        double height = std::min(rowHeight(table.Row(r), cellMetrics), body);
        if (used + height > body && r > firstRows.last()) {
            firstRows.append(r);
            used = 0;
        }
        if (used + height > body) // the first row, below the title block
            height = std::max(body - used, cellMetrics.height() + 2 * pad);
        heights.append(height);
        used += height;
    }
    const int pages = int(firstRows.size());

    const QPen gridPen(Qt::black, line);
    for (int p = 0; p < pages; ++p) {
        if (progress && !progress(p + 1, pages))
            return TPrintResult::Stopped;
        if (p > 0)
            device.newPage();
        double y = 0;
        if (p == 0) {
            painter.setFont(titleFont);
            painter.drawText(QRectF(0, 0, page.width(), titleHeight), kCellFlags, title);
            painter.setFont(countFont);
            painter.drawText(QRectF(0, titleHeight, page.width(), countMetrics.height()),
                             kCellFlags, countText);
            y = headBlock;
        }
        const auto paintRow
            = [&](const QStringList &cells, double height, const QFont &rowFont, bool shaded) {
                  painter.setFont(rowFont);
                  for (qsizetype c = 0; c < columns; ++c) {
                      const QRectF cell(lefts[c], y, widths[c], height);
                      if (shaded)
                          painter.fillRect(cell, QColor(0xe0, 0xe0, 0xe0));
                      painter.setPen(gridPen);
                      painter.drawRect(cell);
                      if (c < cells.size()) {
                          painter.save();
                          painter.setClipRect(cell);
                          painter.drawText(cell.adjusted(pad, pad, -pad, -pad), kCellFlags,
                                           CellText(cells.at(c)));
                          painter.restore();
                      }
                  }
                  y += height;
              };
        paintRow(table.Titles, headRow, headFont, true);
        const qsizetype end = p + 1 < pages ? firstRows.at(p + 1) : table.Count;
        for (qsizetype r = firstRows.at(p); r < end; ++r)
            paintRow(table.Row(r), heights.at(r), cellFont, false);

        painter.setFont(footFont);
        painter.setPen(Qt::black);
        painter.drawText(
            QRectF(0, page.height() - footMetrics.height(), page.width(), footMetrics.height()),
            Qt::AlignRight | Qt::AlignBottom,
            QString::number(p + 1) + QStringLiteral(" / ") + QString::number(pages));
    }
    return TPrintResult::Printed;
}
