// TResultTable and the result list as text: the count, copied rows, CSV export, print page.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// Rows of the result list (or another list) as plain cells, with the titles of their columns.
struct TResultTable
{
    QStringList Titles;
    QList<QStringList> Rows;
};

// Rows read one at a time from where they are kept, with the titles of their columns: writing
// or printing a long list this way holds no second copy of it.
struct TResultRows
{
    QStringList Titles;
    qsizetype Count = 0;
    std::function<QStringList(qsizetype row)> Row;
};
// The rows of `table`, which must outlive what is returned.
TResultRows RowsOf(const TResultTable &table);

// "123 parts", with the plural form of the interface language; "123 parts…" while `counting`
// (the rows of the search are still coming in).
QString ResultCountText(qint64 count, bool counting = false);
// What the empty result list says.
QString NothingFoundText();

// Rows as the clipboard takes them: cells separated by tabs, rows by line feeds, the titles
// first when `withTitles`. A cell holding a tab, a line break or a double quote is put in
// double quotes with its quotes doubled, as spreadsheet programs paste it back into one cell.
QString TabSeparatedText(const TResultTable &table, bool withTitles);
// One cell per line (codes, OEM lists of several rows); the cells as they stand.
QString LinesText(const QStringList &cells);

// The table as a CSV file: UTF-8 with a byte order mark (spreadsheet programs then read
// Cyrillic correctly), comma-separated (or by `separator`: Russian spreadsheet programs expect
// ";"), CRLF line ends, RFC 4180 quoting, titles first.
QByteArray CsvBytes(const TResultTable &table, QChar separator = u',');
// Writes CsvBytes to `path` through a temporary file renamed over it, so a failed write leaves
// any earlier file as it was. False with a message in `error` when it fails.
bool WriteCsvFile(const QString &path, const TResultTable &table, QString *error,
                  QChar separator = u',');
// The same bytes written as the rows are read, a few at a time.
bool WriteCsvFile(const QString &path, const TResultRows &rows, QString *error,
                  QChar separator = u',');

// The title line of a printed list: vendor, group, the active filters ("Label: value"),
// the date in the interface's short form.
QString PrintTitleText(const QString &vendor, const QString &group,
                       const QList<std::pair<QString, QString>> &filters, const QDate &date);
