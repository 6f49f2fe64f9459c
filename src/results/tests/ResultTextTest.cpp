// The result list as text: counts in both languages, copied rows and the CSV read back by
// Python's csv module, the print title.
#include "results/ResultText.h"

#include "core/Translation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TLanguage
{
    explicit TLanguage(const char *code) { UseLanguage(QString::fromLatin1(code)); }
    ~TLanguage() { UseLanguage(QStringLiteral("en")); }
};

// Cells that break naive writers: separators, quotes, line breaks, Cyrillic, empty cells.
TResultTable AwkwardTable()
{
    TResultTable t;
    t.Titles = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("OEM")};
    t.Rows.append({QStringLiteral("DR-01"), QStringLiteral("Шрус наружный"),
                   QStringLiteral("2108-2215012, 21080-2215012")});
    t.Rows.append({QStringLiteral("tab\there"), QStringLiteral("say \"hi\""),
                   QStringLiteral("line one\nline two")});
    t.Rows.append({QString(), QStringLiteral("a,b;c"), QStringLiteral("cr\r\nlf")});
    return t;
}

// Python's csv module reading `bytes` (utf-8-sig drops the byte order mark); the rows as JSON.
QJsonArray PythonCsvRows(const QByteArray &bytes, const char *delimiter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,json,sys\n"
                        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                        "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))"),
         path, QString::fromLatin1(delimiter)});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

QJsonArray Expected(const TResultTable &t, bool withTitles)
{
    QJsonArray rows;
    if (withTitles)
        rows.append(QJsonArray::fromStringList(t.Titles));
    for (const QStringList &row : t.Rows)
        rows.append(QJsonArray::fromStringList(row));
    return rows;
}

} // namespace

TEST(ResultText, CountUsesThePluralFormsOfTheLanguage)
{
    const struct
    {
        qint64 n;
        const char *english;
        const char *russian;
    } cases[] = {
        {0, "0 parts", "0 деталей"},      {1, "1 part", "1 деталь"},
        {2, "2 parts", "2 детали"},       {4, "4 parts", "4 детали"},
        {5, "5 parts", "5 деталей"},      {11, "11 parts", "11 деталей"},
        {12, "12 parts", "12 деталей"},   {21, "21 parts", "21 деталь"},
        {22, "22 parts", "22 детали"},    {111, "111 parts", "111 деталей"},
        {123, "123 parts", "123 детали"}, {1001, "1001 parts", "1001 деталь"},
    };
    // While the rows still come in, the same count says so.
    const QString counting = QString::fromUtf8("…");
    for (const auto &c : cases) {
        EXPECT_EQ(ResultCountText(c.n), QString::fromUtf8(c.english)) << c.n;
        EXPECT_EQ(ResultCountText(c.n, true), QString::fromUtf8(c.english) + counting) << c.n;
    }
    EXPECT_EQ(NothingFoundText(), QStringLiteral("No parts found"));
    TLanguage russian("ru");
    for (const auto &c : cases) {
        EXPECT_EQ(ResultCountText(c.n), QString::fromUtf8(c.russian)) << c.n;
        EXPECT_EQ(ResultCountText(c.n, true), QString::fromUtf8(c.russian) + counting) << c.n;
    }
    EXPECT_EQ(NothingFoundText(), QStringLiteral("Ничего не найдено"));
}

TEST(ResultText, CopiedRowsPasteBackIntoTheSameCells)
{
    const TResultTable t = AwkwardTable();
    const QString text = TabSeparatedText(t, true);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Code\tName\tOEM\nDR-01\tШрус наружный\t")));
    EXPECT_EQ(PythonCsvRows(text.toUtf8(), "\t"), Expected(t, true));
    // One row copies without titles; plain cells stay unquoted.
    TResultTable one;
    one.Titles = t.Titles;
    one.Rows = {t.Rows.first()};
    EXPECT_EQ(TabSeparatedText(one, false),
              QStringLiteral("DR-01\tШрус наружный\t2108-2215012, 21080-2215012"));
    EXPECT_EQ(LinesText({QStringLiteral("A"), QStringLiteral("B")}), QStringLiteral("A\nB"));
}

TEST(ResultText, CsvIsReadBackCellForCell)
{
    const TResultTable t = AwkwardTable();
    const QByteArray bytes = CsvBytes(t);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.mid(3).startsWith("Code,Name,OEM\r\n"));
    EXPECT_EQ(PythonCsvRows(bytes, ","), Expected(t, true));
    // With ";" as the separator a comma stays bare and a semicolon is quoted.
    const QByteArray semicolon = CsvBytes(t, u';');
    EXPECT_TRUE(semicolon.mid(3).startsWith("Code;Name;OEM\r\n"));
    EXPECT_TRUE(semicolon.contains("\"a,b;c\""));
    EXPECT_TRUE(semicolon.contains(";2108-2215012, 21080-2215012\r\n"));
    EXPECT_EQ(PythonCsvRows(semicolon, ";"), Expected(t, true));

    // Only titles: an empty list still gives a valid file.
    TResultTable empty;
    empty.Titles = t.Titles;
    EXPECT_EQ(PythonCsvRows(CsvBytes(empty), ","), Expected(empty, true));
}

TEST(ResultText, CsvFileIsReplacedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QString error;
    ASSERT_TRUE(WriteCsvFile(path, AwkwardTable(), &error)) << error.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), CsvBytes(AwkwardTable()));
    written.close();

    // A folder under a regular file cannot be created, even by root: a clear error, no file.
    const QString bad = path + QStringLiteral("/below/list.csv");
    EXPECT_FALSE(WriteCsvFile(bad, AwkwardTable(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(bad));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), CsvBytes(AwkwardTable())) << "the earlier file stays";
}

TEST(ResultText, PrintTitleNamesVendorGroupAndFilters)
{
    const QString title = PrintTitleText(QStringLiteral("DRAVOK"), QStringLiteral("CV joints"),
                                         {{QStringLiteral("Mark:"), QStringLiteral("LADA")},
                                          {QStringLiteral("OEM:"), QStringLiteral("2108")}},
                                         QDate(2026, 3, 4));
    EXPECT_TRUE(title.startsWith(QStringLiteral("DRAVOK · CV joints · Mark: LADA · OEM: 2108 · ")));
    // The date in the interface's language, whatever the system's.
    const TLanguage russian("ru");
    EXPECT_TRUE(PrintTitleText(QStringLiteral("DRAVOK"), QString(), {}, QDate(2026, 3, 4))
                    .endsWith(QStringLiteral(" · 04.03.2026")));
}

TEST(ResultText, CsvFileWrittenRowByRowHoldsTheSameBytes)
{
    // More rows than one write takes at once, read one at a time as the list gives them.
    TResultTable table = AwkwardTable();
    for (int r = 0; r < 20000; ++r)
        table.Rows.append({QStringLiteral("C%1").arg(r), QString(40, u'ж'), QStringLiteral("a,b")});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QString error;
    qsizetype asked = 0;
    TResultRows rows = RowsOf(table);
    const auto read = rows.Row;
    rows.Row = [&](qsizetype row) {
        ++asked;
        return read(row);
    };
    ASSERT_TRUE(WriteCsvFile(path, rows, &error, u';')) << error.toStdString();
    EXPECT_EQ(asked, table.Rows.size()) << "each row is read once";
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), CsvBytes(table, u';'));
}
