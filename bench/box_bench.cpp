// The box across every vendor and group in the real main window (TMainWindow, offscreen): the
// index build's longest gap between the 10 ms ticks of the user-interface thread (when the cache
// folder has no index yet), then for each text typed one character at a time the time from the
// keystroke to the box's rows painted on the screen; and the main search's name filter with and
// without the index (request to rows, quiet period 0, the same rows asked of both roads), in turns
// A B A B, the median of the paired ratios. With BOXBENCH_STATEMENTS set to a folder, the two
// statements the search ran last (with.sql, without.sql) are written there as scripts for the
// sqlite3 command, which bench/run-box then times alone. bench/run-box drives it.
//
// Usage: boxbench CATALOG_FOLDER CACHE_FOLDER VENDOR GROUP NAME_WORD PAIRS TEXT...

#include "app/AnywhereBox.h"
#include "app/DravokApplication.h"
#include "app/MainWindow.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "core/Translation.h"
#include "navigation/NavigationPanels.h"
#include "search/SearchScheduler.h"
#include "splash/SplashForm.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One clock gives ticks, paints and keystrokes the same zero, so their times can be subtracted
// from one another. main starts it before the ticker and the paint spy can read it.
QElapsedTimer g_clock;

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Sorts its own copy, so the caller's list keeps its order. With an even count it takes the upper
// of the two middle values: 4, 1, 3, 2 gives 3.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The last paint of the box's list.
class TPaintSpy : public QObject
{
public:
    // Nanoseconds on g_clock; -1 until the first paint, which lies before any keystroke time.
    qint64 lastPaint = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A filter sees the event before the watched widget does, so the stamp is the moment the
        // paint is delivered.
        if (event->type() == QEvent::Paint)
            lastPaint = g_clock.nsecsElapsed();
        // False passes the event on; true would swallow the paint and the list would stay undrawn.
        return false;
    }
};

// Expects ticks in ascending order, as the timer appends them. With ticks at 10, 20, 55 and 60 ms
// in a window from 5 to 70, the gaps are 5, 10, 35, 5 and a closing 10, so the result is 35 ms.
double LongestGap(const std::vector<qint64> &ticks, qint64 from, qint64 to)
{
    qint64 previous = from;
    qint64 longest = 0;
    for (const qint64 t : ticks) {
        if (t < from)
            continue;
        if (t > to)
            break;
        longest = std::max(longest, t - previous);
        previous = t;
    }
    // The stretch from the last tick to the window's end counts too; otherwise a freeze that lasts
    // until the end would go unseen.
    return Ms(std::max(longest, to - previous));
}

// Keeps the event loop turning in short slices, so timers, paints and search results still arrive
// while the benchmark waits. It returns without a word when the limit passes, and a condition that
// is constantly false makes it a plain pause.
void RunUntil(const std::function<bool()> &done, int limitMs = 300000)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// The codes stay in row order, so comparing two lists checks the order of the results as well as
// their content.
QStringList Codes(const TMainWindow &form)
{
    QStringList codes;
    const TQuery &q = form.resultQuery();
    const int code = q.fieldIndex(QStringLiteral("Code"));
    for (int row = 0; row < q.recordCount(); ++row)
        codes << q.text(row, code);
    return codes;
}

// The result query's statement with its bound values, as a script for the sqlite3 command.
bool SaveStatement(const TQuery &q, const QString &file)
{
    QString script = QStringLiteral(".parameter init\n");
    QStringList names;
    const QRegularExpression parameter(QStringLiteral(":[A-Za-z_][A-Za-z0-9_]*"));
    for (auto match = parameter.globalMatch(q.sql()); match.hasNext();) {
        const QString name = match.next().captured();
        if (names.contains(name))
            continue;
        names << name;
        QString value = q.param(name).toString();
        value.replace(QLatin1Char('\''), QStringLiteral("''"));
        script += QStringLiteral("INSERT INTO temp.sqlite_parameters VALUES ('%1', '%2');\n")
                      .arg(name, value);
    }
    script += q.sql() + QLatin1Char('\n');
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && out.write(script.toUtf8()) == script.toUtf8().size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 8) {
        std::fprintf(stderr,
                     "usage: boxbench CATALOG_FOLDER CACHE_FOLDER VENDOR GROUP NAME_WORD "
                     "PAIRS TEXT...\n");
        return 2;
    }
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", (settings.path() + QStringLiteral("/user")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", (settings.path() + QStringLiteral("/machine")).toUtf8());
    qputenv("XDG_DATA_HOME", (settings.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", QByteArray(argv[2]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANGUAGE", "en");
    TDravokApplication app(argc, argv);
    InitTranslation();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int vendor = QByteArray(argv[3]).toInt();
    const int group = QByteArray(argv[4]).toInt();
    const QString nameWord = QString::fromUtf8(argv[5]);
    const int pairs = std::max(1, QByteArray(argv[6]).toInt());

    g_clock.start();
    std::vector<qint64> ticks;
    ticks.reserve(200000);
    QTimer ticker;
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(g_clock.nsecsElapsed()); });

    TMainWindow form;
    TNavigationPanels navigation;
    form.seams().searchQuietPeriod = std::chrono::milliseconds(0);
    form.FormCreate();
    AppContext().ProgramFolder = folder + QLatin1Char('/');
    form.seams().onSplashShown = [&](TSplashForm &splash) {
        splash.ChooseVendor(vendor);
        splash.ChooseGroup(group);
        splash.Accept();
    };
    form.NavigationFormCreate(&navigation);
    if (!form.mainWindowToBeShown()) {
        std::fprintf(stderr, "boxbench: the start-up sequence ended without a main window\n");
        return 2;
    }
    form.resize(1280, 960);
    form.show();
    ticker.start();
    auto *box = form.findChild<TAnywhereBox *>(QStringLiteral("AnywhereBox"));
    auto *field = form.findChild<QLineEdit *>(QStringLiteral("AnywhereField"));
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("AnywhereList"));
    TPaintSpy spy;
    list->viewport()->installEventFilter(&spy);

    const qint64 buildStart = g_clock.nsecsElapsed();
    RunUntil([&] { return box->indexState() != partindex::TIndexState::Missing; });
    const qint64 buildEnd = g_clock.nsecsElapsed();
    if (box->indexState() != partindex::TIndexState::Ready) {
        std::fprintf(stderr, "boxbench: no index (state %d)\n", int(box->indexState()));
        return 1;
    }
    // The first search's rows arrive in the first seconds as well; after them, only the build
    // runs.
    const qint64 settled = buildStart + 3'000'000'000LL;
    std::printf("index ready after %.1f s; longest tick gap meanwhile %.1f ms, after the first "
                "3 s %.1f ms\n",
                Ms(buildEnd - buildStart) / 1000, LongestGap(ticks, buildStart, buildEnd),
                buildEnd > settled ? LongestGap(ticks, settled, buildEnd) : 0.0);

    // Each text typed a character at a time: keystroke to the list painted with its rows.
    const qint64 typingStart = g_clock.nsecsElapsed();
    for (int a = 7; a < argc; ++a) {
        const QString text = QString::fromUtf8(argv[a]);
        std::vector<double> times;
        double last = 0;
        for (int round = 0; round < 3; ++round) {
            field->clear();
            RunUntil([&] { return false; }, 100);
            for (qsizetype i = 0; i < text.size(); ++i) {
                const int shown = box->lookupsShown();
                const qint64 pressed = g_clock.nsecsElapsed();
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, 1));
                QCoreApplication::sendEvent(field, &press);
                RunUntil([&] { return box->lookupsShown() > shown; }, 10000);
                RunUntil([&] { return spy.lastPaint > pressed; }, 2000);
                const double ms = Ms(spy.lastPaint - pressed);
                times.push_back(ms);
                if (i + 1 == text.size())
                    last = ms;
            }
        }
        std::printf("box %-24s keystroke to rows painted: median %6.1f ms, max %6.1f ms, whole "
                    "text %6.1f ms (%d rows)\n",
                    ("\"" + text.toStdString() + "\"").c_str(), Median(times),
                    *std::max_element(times.begin(), times.end()), last, list->topLevelItemCount());
    }
    const qint64 typingEnd = g_clock.nsecsElapsed();
    std::printf("longest tick gap while typing: %.1f ms\n",
                LongestGap(ticks, typingStart, typingEnd));
    field->clear();
    RunUntil([&] { return false; }, 200);

    // The main search's name filter, with the index and without.
    auto *name = navigation.findControl<QLineEdit>(QStringLiteral("NameEdit"));
    TSearchScheduler &search = *form.searchScheduler();
    const std::string indexFile = box->indexFile().toStdString();
    const auto searchOnce = [&](bool withIndex, QStringList &codes) {
        search.SearchIndex().SetIndexFile(withIndex ? indexFile : std::string());
        name->clear();
        RunUntil([&] { return !search.StatementRunning() && form.state().SearchHold.load() == 0; });
        RunUntil([&] { return false; }, 100);
        const int before = form.searchesRun();
        const qint64 asked = g_clock.nsecsElapsed();
        name->setText(nameWord);
        RunUntil([&] { return form.searchesRun() > before && !search.StatementRunning(); });
        const double ms = Ms(g_clock.nsecsElapsed() - asked);
        codes = Codes(form);
        if (search.LastSearchUsedIndex() != withIndex)
            std::fprintf(stderr, "boxbench: the search %s the index\n",
                         withIndex ? "did not use" : "used");
        return ms;
    };
    const QString statements = qEnvironmentVariable("BOXBENCH_STATEMENTS");
    bool saved = true;
    std::vector<double> ratios, with, without;
    bool same = true;
    int rows = 0;
    for (int p = 0; p < pairs; ++p) {
        QStringList a, b;
        const double ta = searchOnce(true, a);
        if (!statements.isEmpty() && p + 1 == pairs)
            saved = SaveStatement(form.resultQuery(), statements + QStringLiteral("/with.sql"));
        const double tb = searchOnce(false, b);
        if (!statements.isEmpty() && p + 1 == pairs)
            saved = SaveStatement(form.resultQuery(), statements + QStringLiteral("/without.sql"))
                && saved;
        with.push_back(ta);
        without.push_back(tb);
        ratios.push_back(ta / tb);
        same = same && a == b;
        rows = int(b.size());
    }
    ticker.stop();
    std::printf("name filter \"%s\" (vendor %d group %d, %d rows): with the index median %.1f ms, "
                "without %.1f ms, ratio median %.3f (target <= 0.2), same rows: %s\n",
                nameWord.toStdString().c_str(), vendor, group, rows, Median(with), Median(without),
                Median(ratios), same ? "yes" : "NO");
    form.close();
    if (!saved)
        std::fprintf(stderr, "boxbench: the statements could not be written to %s\n",
                     statements.toLocal8Bit().constData());
    return same && saved ? 0 : 1;
}
