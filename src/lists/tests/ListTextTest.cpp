// A customer list as CSV (read back by Python's csv module with both separators), clipboard
// text, totals in both languages, and printed PDF pages read back with pdftotext.
#include "lists/ListText.h"

#include "core/AppContext.h"
#include "core/Translation.h"
#include "lists/tests/ListTestParts.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stores seven lines with awkward notes in a real lists file and checks what is made of them: CSV
// bytes, clipboard text and a printed PDF, besides the totals wording in English and Russian. The
// fixture fills the store anew for each test; the test passes the lines on and lets an outside
// reader, Python's csv module or pdftotext, take the output apart, so that the check does not lean
// on the writer's own code. Line i carries part i + 1, quantity i + 1 and kNotes[i], and the loops
// count on that.
struct TLanguage
{
    explicit TLanguage(const char *code) { UseLanguage(QString::fromLatin1(code)); }
    // Runs also when an assertion leaves the test early, so that later tests, which expect English
    // texts, do not meet the language set here.
    ~TLanguage() { UseLanguage(QStringLiteral("en")); }
};

// Python's csv module reading `bytes` (utf-8-sig drops the byte order mark); the rows as JSON.
QJsonArray PythonCsvRows(const QByteArray &bytes, QChar delimiter)
{
    // The bytes go through a real file, closed before Python starts so that they are all written
    // out. The folder is removed when this function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QProcess python;
    // newline='' hands the line breaks to the csv module untranslated, so a \r\n inside quotes
    // comes back as \r\n. json.dumps writes plain ASCII, which keeps Cyrillic cells independent of
    // the console's encoding.
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,json,sys\n"
                        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                        "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))"),
         path, QString(delimiter)});
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
    // failed run there is no JSON to parse, and the caller's row count fails on the empty array.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Notes that break naive writers, on lines stored and read back from a real file.
const QStringList kNotes {
    QStringLiteral("tab\there"),
    QStringLiteral("say \"hi\", then; go"),
    QStringLiteral("line one\nline two\r\nline three"),
    QStringLiteral("\"only quotes\""),
    QString(),
    QStringLiteral("Кириллица; с запятой, и «ёлочками»"),
    QStringLiteral(" leading and trailing blanks "),
};

class ListTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppContext().ProgramFolder.clear();
        file.openStore(store);
        info.Id = store.createList(QStringLiteral("Иванов, Нива 21214"), QDate(2024, 3, 15));
        for (int i = 0; i < kNotes.size(); ++i) {
            const TListAddResult added = store.addPart(info.Id, ListPart(i + 1), i + 1);
            store.setNote(added.LineId, kNotes[i]);
        }
        store.markMissingParts(QSet<qint64> {1, 2, 4, 5, 6, 7}); // part 3 left the catalogue
        // Both are read after the marking, so that the third line carries its missing state. Until
        // here info held nothing but the new list's ID.
        info = *store.list(info.Id);
        lines = store.lines(info.Id);
    }

    // Declared before the store: members are destroyed in reverse order, so the store goes before
    // the folder with its file is removed.
    TListFile file;
    TListStore store;
    TListInfo info;
    QList<TListLine> lines;
};

} // namespace

TEST_F(ListTextTest, NotesComeBackFromCsvWithEitherSeparator)
{
    // The cells hold commas as well as semicolons, so with either separator some of them must be
    // quoted to survive.
    for (const QChar separator : {QChar(u','), QChar(u';')}) {
        const QByteArray bytes = ListCsvBytes(lines, separator);
        // The byte order mark takes three bytes, which mid(3) skips to reach the titles.
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(bytes.mid(3).startsWith(
            QStringLiteral("No.%1Code%1Vendor%1Name%1OEM numbers%1Quantity%1Note%1Status\r\n")
                .arg(separator)
                .toUtf8()));
        const QJsonArray rows = PythonCsvRows(bytes, separator);
        // Seven lines and the titles make eight rows, although the third note alone holds two line
        // breaks: a quoted break must not start a new row.
        ASSERT_EQ(rows.size(), lines.size() + 1) << "titles, then one row per line, nothing else";
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonArray row = rows.at(i + 1).toArray();
            ASSERT_EQ(row.size(), 8);
            EXPECT_EQ(row.at(0).toString(), QString::number(i + 1));
            EXPECT_EQ(row.at(1).toString(), lines[i].Part.Code);
            EXPECT_EQ(row.at(2).toString(), lines[i].Part.VendorName);
            EXPECT_EQ(row.at(3).toString(), lines[i].Part.Name);
            EXPECT_EQ(row.at(4).toString(), lines[i].Part.OemNumbers) << "its comma kept";
            EXPECT_EQ(row.at(5).toString(), QString::number(i + 1));
            EXPECT_EQ(row.at(6).toString(), kNotes[i]) << "separator " << separator.toLatin1();
            // Index 2 is part 3, the one left out of the set in SetUp.
            EXPECT_EQ(row.at(7).toString(),
                      i == 2 ? QStringLiteral("not in the catalogue any more") : QString());
        }
    }

    // Written whole through a file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Иванов.csv"));
    QString error;
    ASSERT_TRUE(WriteListCsvFile(path, lines, u';', &error)) << error.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), ListCsvBytes(lines, u';'));
    // This path uses the CSV file just written as if it were a folder, so the file cannot be
    // created whatever the user's rights are.
    EXPECT_FALSE(WriteListCsvFile(path + QStringLiteral("/below.csv"), lines, u',', &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ListTextTest, ClipboardTextPastesBackIntoTheSameCells)
{
    const QString text = ListClipboardText(info, lines);
    const QStringList parts = text.split(u'\n');
    EXPECT_EQ(parts.first(),
              QStringLiteral("Иванов, Нива 21214 · ")
                  + InterfaceLocale().toString(info.Date, QLocale::ShortFormat));
    // The quantities 1 to 7 add up to 28.
    EXPECT_EQ(parts.last(), QStringLiteral("7 lines, total quantity 28"));
    // Between them the table, as a spreadsheet program reads tab-separated text.
    const qsizetype start = text.indexOf(u'\n') + 1;
    // Cut between the first and the last line break, not split by lines: the notes hold breaks of
    // their own, while the title and the totals have none.
    const QString table = text.mid(start, text.lastIndexOf(u'\n') - start);
    const QJsonArray rows = PythonCsvRows(table.toUtf8(), u'\t');
    ASSERT_EQ(rows.size(), lines.size() + 1);
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(rows.at(i + 1).toArray().at(6).toString(), kNotes[i]) << i;
}

TEST(ListTotals, InBothLanguages)
{
    // The counts cover the Russian plural forms: 1 and 21 take "строка", 3 takes "строки", and 0,
    // 5 and 11 take "строк". The large quantity shows that digits are not grouped.
    const struct
    {
        int lines;
        qint64 quantity;
        const char *english;
        const char *russian;
    } cases[] = {
        {0, 0, "0 lines, total quantity 0", "0 строк, всего штук: 0"},
        {1, 1, "1 line, total quantity 1", "1 строка, всего штук: 1"},
        {3, 12, "3 lines, total quantity 12", "3 строки, всего штук: 12"},
        {11, 9999, "11 lines, total quantity 9999", "11 строк, всего штук: 9999"},
        {21, 40, "21 lines, total quantity 40", "21 строка, всего штук: 40"},
        {5, 99990000, "5 lines, total quantity 99990000", "5 строк, всего штук: 99990000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListTotalsText(c.lines, c.quantity), QString::fromUtf8(c.english));
    EXPECT_EQ(MissingPartText(), QStringLiteral("not in the catalogue any more"));
    // Made only after the English checks, since it holds until the end of the test.
    TLanguage russian("ru");
    for (const auto &c : cases)
        EXPECT_EQ(ListTotalsText(c.lines, c.quantity), QString::fromUtf8(c.russian));
    EXPECT_EQ(MissingPartText(), QStringLiteral("больше нет в каталоге"));
    // A list without lines still has its titles.
    EXPECT_EQ(ListTable({}).Titles,
              (QStringList {QStringLiteral("№"), QStringLiteral("Артикул"),
                            QStringLiteral("Производитель"), QStringLiteral("Название"),
                            QStringLiteral("Номера OEM"), QStringLiteral("Количество"),
                            QStringLiteral("Примечание"), QStringLiteral("Состояние")}));
}

TEST_F(ListTextTest, PrintedPagesHoldTitleLinesAndTotals)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    int pagesAnnounced = 0;
    {
        // The inner block ends the painter first and then the writer, which completes the PDF
        // before pdftotext opens it.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        QPainter painter(&writer);
        EXPECT_EQ(PrintList(painter, writer, info, lines, QGuiApplication::font(),
                            [&](int, int pages) {
                                pagesAnnounced = pages;
                                return true;
                            }),
                  TPrintResult::Printed);
    }
    EXPECT_EQ(pagesAnnounced, 1);
    QProcess text;
    // The last argument, "-", sends the text to standard output.
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    // pdftotext may break a wrapped cell anywhere: compare without white space.
    QString flat = page;
    flat.remove(QRegularExpression(QStringLiteral("\\s+")));
    // Takes the white space out of the expected text too, so "total quantity" is looked for as
    // "totalquantity".
    const auto has = [&](const QString &expected) {
        QString e = expected;
        return flat.contains(e.remove(QRegularExpression(QStringLiteral("\\s+"))));
    };
    EXPECT_TRUE(has(ListTitleText(info))) << page.toStdString();
    EXPECT_TRUE(has(QStringLiteral("7 lines, total quantity 28"))) << page.toStdString();
    EXPECT_TRUE(has(QStringLiteral("not in the catalogue any more")));
    for (const TListLine &line : lines)
        EXPECT_TRUE(has(line.Part.Code)) << line.Part.Code.toStdString();
    EXPECT_TRUE(has(QStringLiteral("Quantity")));
}
