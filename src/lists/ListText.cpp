// The customer list as a table, CSV, clipboard text and printed pages.
#include "lists/ListText.h"

#include "core/TextUtil.h"
#include "core/Translation.h"

#include <QLocale>

// Turns a customer list into the forms it is handed out in. ListTable builds the cells once, and
// the CSV bytes, the CSV file, the clipboard text and the printed pages take their rows from it,
// so a change of columns there reaches all four. The title and totals texts go to the clipboard
// and the printer but not into CSV. No state is kept between calls.
QString MissingPartText()
{
    return _("not in the catalogue any more");
}

TResultTable ListTable(const QList<TListLine> &lines)
{
    TResultTable table;
    table.Titles = {_("No."),         _("Code"),     _("Vendor"), _("Name"),
                    _("OEM numbers"), _("Quantity"), _("Note"),   _("Status")};
    table.Rows.reserve(lines.size());
    // Raised before use, so rows count from 1 in the order given; the number is a position, not
    // the line's id.
    int number = 0;
    for (const TListLine &line : lines)
        table.Rows.append({QString::number(++number), line.Part.Code, line.Part.VendorName,
                           line.Part.Name, line.Part.OemNumbers, QString::number(line.Quantity),
                           line.Note, line.Missing ? MissingPartText() : QString()});
    return table;
}

QString ListTitleText(const TListInfo &list)
{
    QStringList parts {list.Name};
    if (list.Date.isValid())
        parts.append(InterfaceLocale().toString(list.Date, QLocale::ShortFormat));
    // Drops an empty name, so a nameless list shows its date without a leading dot; with neither,
    // the title is empty.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

QString ListTotalsText(int lineCount, qint64 totalQuantity)
{
    return FormatText(_n("%u line", "%u lines", lineCount), {QString::number(lineCount)})
        + QStringLiteral(", ")
        + FormatText(_("total quantity %u"), {QString::number(totalQuantity)});
}

QString ListTotalsText(const QList<TListLine> &lines)
{
    // Summed in 64 bits, so adding up int quantities does not overflow; no lines give 0.
    qint64 total = 0;
    for (const TListLine &line : lines)
        total += line.Quantity;
    return ListTotalsText(int(lines.size()), total);
}

QByteArray ListCsvBytes(const QList<TListLine> &lines, QChar separator)
{
    return CsvBytes(ListTable(lines), separator);
}

bool WriteListCsvFile(const QString &path, const QList<TListLine> &lines, QChar separator,
                      QString *error)
{
    return WriteCsvFile(path, ListTable(lines), error, separator);
}

QString ListClipboardText(const TListInfo &list, const QList<TListLine> &lines)
{
    return ListTitleText(list) + u'\n' + TabSeparatedText(ListTable(lines), true) + u'\n'
        + ListTotalsText(lines);
}

TPrintResult PrintList(QPainter &painter, QPagedPaintDevice &device, const TListInfo &list,
                       const QList<TListLine> &lines, const QFont &font,
                       const std::function<bool(int page, int pages)> &progress)
{
    return PrintResultTable(painter, device, ListTitleText(list), ListTotalsText(lines),
                            ListTable(lines), font, progress);
}
