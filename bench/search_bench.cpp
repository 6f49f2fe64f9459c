// A look from inside at BuildAndRunSearch (build the statement, open it, fetch every row on one
// warm connection) next to the sqlite3 command, for five searches; then the OEM hash per word.
// Not a paired benchmark: in-process against a whole process is no fair comparison, so no
// script pairs it any more (bench/run-search compares dravok-find with the sqlite3 command).
//
// Usage: searchbench CATALOG_FOLDER [RUNS] [--plan] [--case N]

#include "catalog/Database.h"
#include "core/OemHasher.h"
#include "catalog/Query.h"
#include "search/SearchChoices.h"
#include "search/SearchRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

namespace {

// One line of the result table: its label and the criteria that BuildAndRunSearch turns into a
// statement.
struct TCase
{
    QString name;
    SearchCriteria criteria;
};

// The first cell of the first row, or 0 when the query finds nothing.
qint64 ScalarInt(TDatabase &db, const QString &sql)
{
    TQuery q(&db);
    q.setSQL(sql);
    q.open();
    return q.isEmpty() ? 0 : q.integer(0, 0);
}

// Like ScalarInt, but a query without rows gives an empty string.
QString ScalarText(TDatabase &db, const QString &sql)
{
    TQuery q(&db);
    q.setSQL(sql);
    q.open();
    return q.isEmpty() ? QString() : q.text(0, 0);
}

// The criteria the windows would make for a vendor and group (category "All", sort "Code").
SearchCriteria ForGroup(TDatabase &db, int32_t vendor, int32_t group)
{
    // The group that DecideGroup settles on goes into the criteria, with its mode and kinds, and
    // not the number passed in.
    const TGroupDecision choice = DecideGroup(LoadGroupRows(db, vendor), group);
    SearchCriteria c;
    c.VendorID = vendor;
    c.GroupID = choice.GroupID;
    c.TrueModelMode = choice.TrueModelMode;
    c.PropertyKinds = choice.GroupSpecialKinds;
    c.SortOrder = 1;
    return c;
}

// The five searches, on the vendor with the most parts and its biggest car-table group.
std::vector<TCase> PickCases(TDatabase &db)
{
    // The vendor number breaks ties, so the same catalogue gives the same vendor on each run.
    const int32_t vendor = int32_t(ScalarInt(
        db,
        QStringLiteral("SELECT p.Vendor FROM [Part] p INNER JOIN VG vg ON (vg.Vendor = p.Vendor"
                       " AND vg.CompatType > 0) GROUP BY p.Vendor ORDER BY count(*) DESC, "
                       "p.Vendor LIMIT 1;")));
    // Counts compatibility rows and not distinct parts, so a part listed for many cars weighs
    // more.
    const int32_t group = int32_t(ScalarInt(
        db,
        QStringLiteral("SELECT vg.[Group] FROM VG vg INNER JOIN PartCompat pc ON "
                       "(pc.[Group] = vg.[Group]) INNER JOIN [Part] p ON (p.Part_ID = pc.Part"
                       " AND p.Vendor = vg.Vendor) WHERE vg.Vendor = %1 AND vg.CompatType > 0 "
                       "GROUP BY vg.[Group] ORDER BY count(*) DESC LIMIT 1;")
            .arg(vendor)));
    // The mark and model pair with the most rows in that group. Rows without a model are left out,
    // since the third case needs both values. The query stays open until they are read below.
    TQuery car(&db);
    car.setSQL(QStringLiteral("SELECT pc.Mark, pc.Model FROM PartCompat pc INNER JOIN [Part] p ON "
                              "(p.Part_ID = pc.Part) WHERE p.Vendor = %1 AND pc.[Group] = %2 AND "
                              "pc.Model IS NOT NULL GROUP BY pc.Mark, pc.Model ORDER BY count(*) "
                              "DESC LIMIT 1;")
                   .arg(vendor)
                   .arg(group));
    car.open();
    // OFFSET 100 takes the 101st joined row in part order, and a part with several compatibility
    // rows fills several places. With 100 rows or fewer the result is empty.
    const QString code = ScalarText(
        db,
        QStringLiteral("SELECT p.Code FROM [Part] p INNER JOIN PartCompat pc ON (pc.Part = "
                       "p.Part_ID) WHERE p.Vendor = %1 AND pc.[Group] = %2 ORDER BY p.Part_ID "
                       "LIMIT 1 OFFSET 100;")
            .arg(vendor)
            .arg(group));
    const QString oemList = ScalarText(
        db,
        QStringLiteral("SELECT ol.OEMList FROM OEMRelated ol INNER JOIN [Part] p ON (p.Part_ID"
                       " = ol.[Part]) INNER JOIN PartCompat pc ON (pc.Part = p.Part_ID) WHERE "
                       "p.Vendor = %1 AND pc.[Group] = %2 AND ol.OEMList <> '' ORDER BY "
                       "p.Part_ID LIMIT 1 OFFSET 100;")
            .arg(vendor)
            .arg(group));

    std::vector<TCase> cases;
    // The order of these pushes is the numbering of --case, counted from 0: --case 3 runs the code
    // word search.
    cases.push_back({QStringLiteral("vendor, all groups (text links)"), ForGroup(db, vendor, 0)});
    cases.push_back({QStringLiteral("vendor + car-table group"), ForGroup(db, vendor, group)});
    SearchCriteria model = ForGroup(db, vendor, group);
    // Column 0 is the mark and column 1 the model, in the order of the SELECT above.
    model.MarkID = int32_t(car.integer(0, 0));
    model.ModelID = int32_t(car.integer(0, 1));
    cases.push_back({QStringLiteral("vendor + group + mark + model"), model});
    SearchCriteria codeWord = ForGroup(db, vendor, group);
    codeWord.CodeText = code;
    cases.push_back({QStringLiteral("code word ") + code, codeWord});
    SearchCriteria oemWord = ForGroup(db, vendor, group);
    // Takes the first entry of the list and drops its blanks: "1K0 407 271, 8E0 123" becomes
    // "1K0407271".
    oemWord.OemText = oemList.section(QStringLiteral(", "), 0, 0);
    oemWord.OemText.remove(u' ');
    cases.push_back({QStringLiteral("OEM word ") + oemWord.OemText, oemWord});
    return cases;
}

// Doubles the quotes inside the text, as SQL wants them: O'Neil becomes 'O''Neil'. The text is
// taken by value because replace changes it in place.
QString SqlLiteral(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// One run of the sqlite3 command: its wall time and the statement's own time (.timer).
std::pair<double, double> RunSqlite3(const QString &file, const TSearchStatement &statement,
                                     bool plan)
{
    // Result rows go to /dev/null so they do not fill the pipe read below. dqs_dml lets the shell
    // accept double-quoted strings in the statement, and .parameter init creates the table from
    // which it binds named values.
    QString script = QStringLiteral(".output /dev/null\n.dbconfig dqs_dml on\n.parameter init\n");
    // Names and values are both written as quoted literals, so a quote in a search word cannot end
    // the INSERT early.
    for (const TSearchParam &param : statement.Params)
        script += QStringLiteral("INSERT INTO temp.sqlite_parameters VALUES (%1, %2);\n")
                      .arg(SqlLiteral(param.Name), SqlLiteral(param.Value));
    // Output is switched on for the plan alone and off again before the search. The plan comes
    // before .timer on, so the first time printed belongs to the search itself.
    if (plan)
        script += QStringLiteral(".output stdout\nEXPLAIN QUERY PLAN ") + statement.Text()
            + QStringLiteral("\n.output /dev/null\n");
    script += QStringLiteral(".timer on\n") + statement.Text() + u'\n';

    QProcess sqlite3;
    QElapsedTimer timer;
    // Started before the process, so the wall time includes launching the shell, opening the file,
    // reading the script and exiting.
    timer.start();
    sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file});
    sqlite3.write(script.toUtf8());
    // The shell reads commands until its input ends; without this it would wait for more, and the
    // unlimited wait on the next line would not return.
    sqlite3.closeWriteChannel();
    sqlite3.waitForFinished(-1);
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    const QString out = QString::fromUtf8(sqlite3.readAllStandardOutput());
    if (sqlite3.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", sqlite3.readAllStandardError().constData());
        std::exit(1);
    }
    // The plan is what stands before the first timing line.
    if (plan)
        std::printf("%s", qPrintable(out.section(QStringLiteral("Run Time"), 0, 0)));
    static const QRegularExpression runTime(QStringLiteral("Run Time: real ([0-9.]+)"));
    const QRegularExpressionMatch m = runTime.match(out);
    // The shell reports seconds: "real 0.012" becomes 12 ms. A missing timing line gives -1, which
    // main shows as a ratio* of 0.0.
    return {wall, m.hasMatch() ? m.captured(1).toDouble() * 1000 : -1};
}

} // namespace

// Returns 2 for bad usage or a catalogue that does not open, and 1 when a search exceeds 1.2 times
// the sqlite3 command or the hash takes 1 ms or more.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: searchbench CATALOG_FOLDER [RUNS] [--plan]\n");
        return 2;
    }
    const QString &folder = args.at(1);
    const int runs
        = args.size() > 2 && args.at(2) != QLatin1String("--plan") ? args.at(2).toInt() : 5;
    const bool plan = args.contains(QStringLiteral("--plan"));
    const qsizetype caseAt = args.indexOf(QStringLiteral("--case"));
    // -1 means that no single case was asked for and the loop runs the whole list.
    const int onlyCase = caseAt > 0 && caseAt + 1 < args.size() ? args.at(caseAt + 1).toInt() : -1;
    const QString file = folder + QStringLiteral("/database.sqb");

    // One connection serves the choice of cases and the timed searches, so our side runs with it
    // already open, while each sqlite3 run opens the file anew.
    TDatabase db(QStringLiteral("CatalogDB"));
    ConfigureCatalogDB(db);
    if (OpenDatabaseFile(folder, kCatalogFileName, &db) != kDbOpened) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        return 2;
    }
    const qint64 parts = ScalarInt(db, QStringLiteral("SELECT count(*) FROM [Part];"));
    const qint64 compat = ScalarInt(db, QStringLiteral("SELECT count(*) FROM PartCompat;"));
    std::printf("catalogue %s: %lld parts, %lld compatibility rows; best of %d runs\n",
                qPrintable(file), parts, compat, runs);
    // The column widths match those of the row format in the loop; change both together.
    std::printf("%-36s %9s %11s %12s %12s %8s %8s\n", "search", "rows", "ours ms", "sqlite3 ms",
                "stmt ms", "ratio", "ratio*");

    TOemHasher hasher;
    QStringList words;
    bool allWithin = true;
    const std::vector<TCase> cases = PickCases(db);
    for (int index = 0; index < int(cases.size()); ++index) {
        if (onlyCase >= 0 && index != onlyCase)
            continue;
        const TCase &c = cases[size_t(index)];
        TQuery query(&db, QStringLiteral("DetListQuery"));
        TSearchStatement statement;
        // Larger than any real time, so the first run replaces it. From then on each figure keeps
        // its smallest value, the run least disturbed by other work.
        double ours = 1e300;
        double wall = 1e300;
        double stmt = 1e300;
        int rows = 0;
        // Turn about, so that both see the same load of the machine.
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            // The returned statement carries the text and values just run, and RunSqlite3 gets
            // that same statement, so both sides answer one question. The time on our side
            // includes building it.
            statement = BuildAndRunSearch(
                query, [&] { return c.criteria; }, QStringLiteral("Eng"), hasher, words);
            // Asked before the clock is read, so any work the count needs is part of our time.
            rows = query.recordCount();
            ours = std::min(ours, double(timer.nsecsElapsed()) / 1e6);
            // Closed before the command starts, so our query is not left open on the file while
            // the other side is timed.
            query.close();
            // The plan is printed with the first run only, since repeating it would add nothing.
            const auto [w, s] = RunSqlite3(file, statement, plan && i == 0);
            wall = std::min(wall, w);
            stmt = std::min(stmt, s);
        }
        // Divides the best of one side by the best of the other, which need not come from the same
        // run. 30 ms against 25 ms gives 1.2, which still passes.
        const double ratio = ours / wall;
        allWithin = allWithin && ratio <= 1.2;
        std::printf("%-36s %9d %11.2f %12.2f %12.1f %8.2f %8.2f\n", qPrintable(c.name.left(36)),
                    rows, ours, wall, stmt, ratio, stmt > 0 ? ours / stmt : 0.0);
        // Shows each row as soon as its case is done, even when the output goes to a pipe or file.
        std::fflush(stdout);
    }

    // The OEM hash: 1002 SHA-1 digests and a CRC-32 per word.
    const QStringList oems
        = {QStringLiteral("1K0407271AK"), QStringLiteral("0C12345"), QStringLiteral("2108"),
           QStringLiteral("A"), QStringLiteral("ЖБ1234567890ЯЮ")};
    // 200 rounds over 5 words make 1000 hashes, so a total of 500 ms would print as 0.5 ms per
    // word. A single hash would be too short to time well.
    const int perWord = 200;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < perWord; ++i) {
        for (const QString &w : oems)
            HashOemText(hasher, w);
    }
    const double hashMs = double(timer.nsecsElapsed()) / 1e6 / (perWord * oems.size());
    std::printf("OEM hash: %.4f ms per word (target < 1 ms)\n", hashMs);
    std::printf(
        "ratio = ours / sqlite3 command (wall, target <= 1.2); ratio* = ours / sqlite3's own "
        "statement time (.timer)\n");
    return allWithin && hashMs < 1 ? 0 : 1;
}
