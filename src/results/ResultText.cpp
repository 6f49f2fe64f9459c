// The result list as text: ResultCountText, TabSeparatedText, CsvBytes, WriteCsvFile,
// PrintTitleText.
#include "results/ResultText.h"

#include "core/TextUtil.h"
#include "core/Translation.h"

#include <QLocale>
#include <QSaveFile>

namespace {

// Turns a result table into text for people, for tab-separated output and for CSV. Both table
// formats build each row with the same quoting helpers and differ in separator, line ends and byte
// order mark. The CSV file writer works on rows fetched one at a time; a whole table is first
// wrapped by RowsOf and then takes the same path. The remaining functions build short captions,
// such as the count and the print title.
QString Quoted(const QString &cell)
{
    QString text = cell;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

bool NeedsQuotes(const QString &cell, QChar separator)
{
    return cell.contains(separator) || cell.contains(u'"') || cell.contains(u'\n')
        || cell.contains(u'\r');
}

// Quotes only the cells that need it: with ';' as separator, the cells a, b;c and 5" become
// a;"b;c";"5""".
QString Line(const QStringList &cells, QChar separator)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString &cell : cells)
        out.append(NeedsQuotes(cell, separator) ? Quoted(cell) : cell);
    return out.join(separator);
}

} // namespace

// The number goes in twice: to _n to choose the singular or plural form, and as text to fill the
// placeholder.
QString ResultCountText(qint64 count, bool counting)
{
    if (counting)
        return FormatText(_n("%u part…", "%u parts…", count), {QString::number(count)});
    return FormatText(_n("%u part", "%u parts", count), {QString::number(count)});
}

QString NothingFoundText()
{
    return _("No parts found");
}

// Line breaks stand only between lines, so the last row has none after it.
QString TabSeparatedText(const TResultTable &table, bool withTitles)
{
    QStringList lines;
    if (withTitles)
        lines.append(Line(table.Titles, u'\t'));
    for (const QStringList &row : table.Rows)
        lines.append(Line(row, u'\t'));
    return lines.join(u'\n');
}

QString LinesText(const QStringList &cells)
{
    return cells.join(u'\n');
}

QByteArray CsvBytes(const TResultTable &table, QChar separator)
{
    QString text = Line(table.Titles, separator) + QStringLiteral("\r\n");
    for (const QStringList &row : table.Rows)
        text += Line(row, separator) + QStringLiteral("\r\n");
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// The row function holds a reference to the table, so the table must outlive the returned rows.
TResultRows RowsOf(const TResultTable &table)
{
    return {table.Titles, table.Rows.size(),
            [&table](qsizetype row) { return table.Rows.at(row); }};
}

bool WriteCsvFile(const QString &path, const TResultTable &table, QString *error, QChar separator)
{
    return WriteCsvFile(path, RowsOf(table), error, separator);
}

bool WriteCsvFile(const QString &path, const TResultRows &rows, QString *error, QChar separator)
{
    // Put in place by commit() only when every row is written.
    QSaveFile file(path);
    constexpr qsizetype kBuffered = qsizetype(256) * 1024;
    QByteArray buffer("\xEF\xBB\xBF");
    buffer += (Line(rows.Titles, separator) + QStringLiteral("\r\n")).toUtf8();
    const auto flush = [&] {
        // A short write counts as a failure too.
        const bool written = file.write(buffer) == buffer.size();
        buffer.clear();
        return written;
    };
    bool ok = file.open(QIODevice::WriteOnly);
    for (qsizetype r = 0; ok && r < rows.Count; ++r) {
        buffer += (Line(rows.Row(r), separator) + QStringLiteral("\r\n")).toUtf8();
        // Full buffers go out along the way, so memory use does not grow with the number of rows.
        if (buffer.size() >= kBuffered)
            ok = flush();
    }
    // Writes the remainder, then commits. After any failure commit is skipped, and QSaveFile
    // leaves an existing file at the path as it was.
    ok = ok && flush() && file.commit();
    if (!ok) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString PrintTitleText(const QString &vendor, const QString &group,
                       const QList<std::pair<QString, QString>> &filters, const QDate &date)
{
    QStringList parts {vendor, group};
    for (const auto &[label, value] : filters)
        parts.append(label + u' ' + value);
    parts.append(InterfaceLocale().toString(date, QLocale::ShortFormat));
    // Drops an empty vendor or group, so no separator stands alone. A filter part always holds at
    // least its space and therefore stays.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}
