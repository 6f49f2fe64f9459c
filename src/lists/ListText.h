// ListTable, ListTitleText, ListTotalsText, ListCsvBytes, WriteListCsvFile, ListClipboardText,
// PrintList: a customer list as a table, a CSV file, clipboard text and printed pages.
#pragma once

#include "lists/ListStore.h"
#include "results/ResultPrint.h"
#include "results/ResultText.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;

// What a line of a part the catalogue no longer has says in its Status cell.
QString MissingPartText();

// The lines as cells, in their order: No., Code, Vendor, Name, OEM numbers, Quantity, Note,
// Status (empty, or MissingPartText). The same columns in every output, so that a CSV file
// always has the same shape.
TResultTable ListTable(const QList<TListLine> &lines);

// "Name · date" with the date in the interface's short form.
QString ListTitleText(const TListInfo &list);
// "5 lines, total quantity 12", with the plural forms of the interface language.
QString ListTotalsText(int lineCount, qint64 totalQuantity);
QString ListTotalsText(const QList<TListLine> &lines);

// The lines as a CSV file (UTF-8 with a byte order mark, CRLF, RFC 4180 quoting), separated by
// "," or ";" (what Russian spreadsheet programs expect). Titles first, no title or totals rows,
// so that a spreadsheet program reads it as one table.
QByteArray ListCsvBytes(const QList<TListLine> &lines, QChar separator = u',');
// Writes it whole or not at all (an earlier file stays as it was); false with `error` set.
bool WriteListCsvFile(const QString &path, const QList<TListLine> &lines, QChar separator,
                      QString *error);

// For the clipboard: the title line, the table as tab-separated rows (cells with tabs, quotes or
// line breaks quoted, as spreadsheet programs paste them), and the totals line.
QString ListClipboardText(const TListInfo &list, const QList<TListLine> &lines);

// The printed list: the title with the list's name and date, its totals under it, then the
// lines on as many pages as they need (the result list's page layout: column titles on every
// page, page numbers). `painter` is active on `device`.
TPrintResult PrintList(QPainter &painter, QPagedPaintDevice &device, const TListInfo &list,
                       const QList<TListLine> &lines, const QFont &font,
                       const std::function<bool(int page, int pages)> &progress = {});
