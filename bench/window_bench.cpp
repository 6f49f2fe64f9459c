// Window latency of the real main window (TMainWindow) on the offscreen platform: a 10 ms timer
// on the user-interface thread, and the longest gap between its ticks from the OK of the vendor
// and group panel until the first search's rows are shown (and the detail panel has loaded),
// then during a later search of the same criteria; the time from OK to the first painted main
// window; and, in the car panel, how long each choice (mark, body, release period, model)
// holds the window before its search. The gaps are also told from the first rows on (while the
// rest stream in), each with the thread's processor time inside it, which tells work from
// waiting. bench/run-window drives it.
//
// Usage: windowbench CATALOG_FOLDER VENDOR GROUP   (group 0: all groups of the vendor)
// With BENCH_TRACE=MS each gap lists the event deliveries inside it that took MS or longer.

#include "app/DravokApplication.h"
#include "app/MainWindow.h"
#include "app/ResultTools.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "core/Translation.h"
#include "navigation/NavigationPanels.h"
#include "splash/SplashForm.h"
#include "widgets/IdComboBox.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMetaEnum>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

QElapsedTimer g_clock;

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The first paint of any widget of the main window.
class TPaintSpy : public QObject
{
public:
    explicit TPaintSpy(QWidget *window)
        : m_window(window)
    {
    }
    qint64 firstPaint = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (firstPaint < 0 && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window)
            firstPaint = g_clock.nsecsElapsed();
        return false;
    }

private:
    QWidget *m_window;
};

// The processor time of the calling thread (the user-interface thread) or of the whole process.
qint64 CpuNs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Processor time spent between two moments, by the user-interface thread and by the others.
struct TCpuSpan
{
    qint64 thread = CpuNs();
    qint64 process = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
    // Ends the span: its user-interface thread's and other threads' time.
    std::pair<qint64, qint64> Taken() const
    {
        const qint64 ui = CpuNs() - thread;
        return {ui, CpuNs(CLOCK_PROCESS_CPUTIME_ID) - process - ui};
    }
};

void PrintCpu(const char *what, const std::pair<qint64, qint64> &taken)
{
    std::printf("processor time, %-22s%8.1f ms user-interface thread, %.1f ms others\n", what,
                Ms(taken.first), Ms(taken.second));
}

struct TTick
{
    qint64 at; // wall clock
    qint64 cpu; // the thread's processor time
};

// The longest gap between the ticks that fall in [from, to], counting from `from` to the first
// tick and from the last tick to `to`.
struct TGap
{
    qint64 from = 0;
    qint64 to = 0;
    qint64 cpu = -1; // the thread's processor time in it (-1: the gap reaches an end)
    double ms() const { return Ms(to - from); }
};

TGap LongestGap(const std::vector<TTick> &ticks, qint64 from, qint64 to)
{
    TGap longest {from, from};
    const TTick *previous = nullptr;
    for (const TTick &t : ticks) {
        if (t.at < from)
            continue;
        if (t.at > to)
            break;
        const qint64 start = previous ? previous->at : from;
        if (t.at - start > longest.to - longest.from)
            longest = {start, t.at, previous ? t.cpu - previous->cpu : -1};
        previous = &t;
    }
    const qint64 start = previous ? previous->at : from;
    if (to - start > longest.to - longest.from)
        longest = {start, to, -1};
    return longest;
}

// With BENCH_TRACE set: every event delivery that held the user-interface thread for longer
// than the threshold (ms), with its receiver, so that a long gap can be laid to its cause.
struct TDelivery
{
    qint64 start;
    qint64 end;
    int depth; // nested deliveries run inside an outer one
    QEvent::Type type;
    QString receiver;
};

class TTracingApplication : public TDravokApplication
{
public:
    TTracingApplication(int &argc, char **argv)
        : TDravokApplication(argc, argv)
    {
    }
    qint64 threshold = -1;
    std::vector<TDelivery> deliveries;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (threshold < 0)
            return TDravokApplication::notify(receiver, event);
        const QEvent::Type type = event->type(); // the event may not outlive its delivery
        const QString name = QString::fromLatin1(receiver->metaObject()->className())
            + QLatin1Char(' ') + receiver->objectName();
        const qint64 start = g_clock.nsecsElapsed();
        ++m_depth;
        const bool result = TDravokApplication::notify(receiver, event);
        --m_depth;
        const qint64 end = g_clock.nsecsElapsed();
        if (end - start >= threshold)
            deliveries.push_back({start, end, m_depth, type, name});
        return result;
    }

private:
    int m_depth = 0;
};

void PrintGap(const char *what, const TGap &gap, qint64 ok,
              const std::vector<TDelivery> &deliveries)
{
    std::printf("longest tick gap, %-20s%8.1f ms\n", what, gap.ms());
    if (gap.cpu >= 0) // near the gap: the thread worked; far below: it waited or was not run
        std::printf("  of which the thread's processor time %.1f ms\n", Ms(gap.cpu));
    if (!qEnvironmentVariableIsSet("BENCH_TRACE"))
        return;
    std::printf("  from %.1f to %.1f ms after OK; deliveries in it:\n", Ms(gap.from - ok),
                Ms(gap.to - ok));
    const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    for (const TDelivery &d : deliveries)
        if (d.end > gap.from && d.start < gap.to)
            std::printf("  %*s%.1f..%.1f ms (%.1f ms) %s to %s\n", 2 * d.depth, "",
                        Ms(d.start - ok), Ms(d.end - ok), Ms(d.end - d.start),
                        types.valueToKey(d.type) ? types.valueToKey(d.type) : "?",
                        qPrintable(d.receiver));
}

// Serves the window's events until `done` or the limit, asleep between them as in the program's
// own event loop (processEvents with a time limit never waits, and a thread that spins is the
// first the system takes the processor from on a busy machine). The ticker, which runs whenever
// this is called, wakes it at least every 10 ms.
void RunUntil(const std::function<bool()> &done, int limitMs = 120000)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: windowbench CATALOG_FOLDER VENDOR GROUP\n");
        return 2;
    }
    // Settings of a fresh user, never the real ones.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", (settings.path() + QStringLiteral("/user")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", (settings.path() + QStringLiteral("/machine")).toUtf8());
    qputenv("XDG_DATA_HOME", (settings.path() + QStringLiteral("/data")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LANGUAGE", "en");
    g_clock.start();
    TTracingApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("BENCH_TRACE"))
        app.threshold = qint64(qEnvironmentVariableIntValue("BENCH_TRACE")) * 1'000'000;
    InitTranslation();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int vendor = QByteArray(argv[2]).toInt();
    const int group = QByteArray(argv[3]).toInt();

    std::vector<TTick> ticks;
    ticks.reserve(100000);
    QTimer ticker;
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ticks.push_back({g_clock.nsecsElapsed(), CpuNs()});
    });

    TMainWindow form;
    TNavigationPanels navigation;
    form.FormCreate();
    AppContext().ProgramFolder = folder + QLatin1Char('/');
    TPaintSpy spy(&form);
    app.installEventFilter(&spy);
    qint64 ok = 0;
    TCpuSpan okCpu;
    form.seams().onSplashShown = [&](TSplashForm &splash) {
        splash.ChooseVendor(vendor);
        splash.ChooseGroup(group);
        ticker.start();
        okCpu = TCpuSpan();
        ok = g_clock.nsecsElapsed();
        splash.Accept();
    };
    form.NavigationFormCreate(&navigation);
    if (!form.mainWindowToBeShown()) {
        std::fprintf(stderr, "windowbench: the start-up sequence ended without a main window\n");
        return 2;
    }
    form.resize(1280, 960);
    form.show();
    // The first rows of the start-up search on screen: the list opens with them while the rest
    // still stream in.
    std::vector<qint64> opened; // each search's first rows
    QObject::connect(&form.resultQuery(), &TQuery::afterOpen, &form, [&] {
        if (form.resultQuery().recordCount() > 0)
            opened.push_back(g_clock.nsecsElapsed());
    });
    const auto firstRowsAfter = [&](qint64 from) {
        for (const qint64 t : opened)
            if (t >= from)
                return t;
        return qint64(-1);
    };

    // The start-up search: its rows, then the detail panel's delayed load of the first part.
    RunUntil([&] { return form.searchesRun() >= 1 && form.state().SearchHold.load() == 0; });
    const qint64 firstRows = g_clock.nsecsElapsed();
    const qint64 firstShown = firstRowsAfter(ok);
    const auto startupCpu = okCpu.Taken();
    const int rows = form.resultQuery().recordCount();
    const size_t bytes = form.resultQuery().rows().memoryBytes();
    RunUntil([&] { return g_clock.nsecsElapsed() - firstRows > 600'000'000; });
    const qint64 startupEnd = g_clock.nsecsElapsed();

    // With BENCH_EXPORT_DIR set: the list exported and printed to a PDF file there, with the
    // peak of the resident memory before and during each (the kernel's high-water mark, reset
    // before each step).
    if (const QString dir = qEnvironmentVariable("BENCH_EXPORT_DIR"); !dir.isEmpty()) {
        const auto peakKb = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            status.open(QIODevice::ReadOnly);
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    return line.mid(6).trimmed().split(' ').first().toLongLong();
            return 0LL;
        };
        const auto resetPeak = [] {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5");
        };
        resetPeak();
        const qint64 before = peakKb();
        QElapsedTimer timer;
        timer.start();
        const bool exported
            = form.resultTools().ExportList(dir + QStringLiteral("/bench-list.csv"));
        const qint64 exportMs = timer.elapsed();
        const qint64 exportPeak = peakKb();
        resetPeak();
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir + QStringLiteral("/bench-list.pdf"));
        const qint64 printBefore = peakKb();
        timer.restart();
        const bool printed = form.resultTools().PrintList(printer);
        const qint64 printMs = timer.elapsed();
        const qint64 printPeak = peakKb();
        std::printf("export of %d rows (%s): %lld ms, peak %.1f MB (before %.1f MB)\n", rows,
                    exported ? "written" : "failed", exportMs, exportPeak / 1024.0,
                    before / 1024.0);
        std::printf("print of %d rows (%s): %lld ms, peak %.1f MB (before %.1f MB)\n", rows,
                    printed ? "written" : "failed", printMs, printPeak / 1024.0,
                    printBefore / 1024.0);
        std::fflush(stdout);
        return 0;
    }

    // A later search of the same criteria, through the quiet period.
    const qint64 asked = g_clock.nsecsElapsed();
    const TCpuSpan askedCpu;
    form.RequestSearch();
    RunUntil([&] { return form.searchesRun() >= 2; });
    const qint64 secondRows = g_clock.nsecsElapsed();
    const auto laterCpu = askedCpu.Taken();
    RunUntil([&] { return g_clock.nsecsElapsed() - secondRows > 600'000'000; });
    const qint64 laterEnd = g_clock.nsecsElapsed();

    // The car cascade (car tables only): each choice refills the lists below it on this thread
    // before its search goes to the worker; the longest of them is what the user feels.
    struct TChoice
    {
        const char *what;
        TIdComboBox *list;
        int id; // -1: the list's second item (the first after "All")
    };
    std::vector<std::pair<std::string, double>> choices;
    const qint64 navigationStart = g_clock.nsecsElapsed();
    if (form.state().TrueModelMode) {
        const int bodyBasedMark = 1; // VAZ in the generated catalogues
        const int markByModel = 4; // RENAULT
        const TChoice steps[] = {
            {"mark (bodies of the whole mark)",
             navigation.findControl<TIdComboBox>(QStringLiteral("MarkComboBox")), bodyBasedMark},
            {"body of that mark (release periods)",
             navigation.findControl<TIdComboBox>(QStringLiteral("BodyComboBox")), -1},
            {"release period", navigation.findControl<TIdComboBox>(QStringLiteral("DateComboBox")),
             -1},
            {"mark (bodies by model)",
             navigation.findControl<TIdComboBox>(QStringLiteral("MarkComboBox")), markByModel},
            {"model (bodies and release periods)",
             navigation.findControl<TIdComboBox>(QStringLiteral("ModelComboBox")), -1},
        };
        for (const TChoice &step : steps) {
            QElapsedTimer held; // some lists run their handler as the item changes
            held.start();
            if (step.id >= 0)
                step.list->selectIdOrFirst(step.id);
            else if (step.list->count() > 1)
                step.list->setCurrentIndex(1);
            step.list->runSelectionHandler();
            choices.emplace_back(
                step.what + QStringLiteral(" (%1 items)").arg(step.list->count()).toStdString(),
                Ms(held.nsecsElapsed()));
            const int before = form.searchesRun();
            RunUntil([&] { return form.searchesRun() > before; });
            RunUntil([&] { return false; }, 400);
        }
    }
    const qint64 navigationEnd = g_clock.nsecsElapsed();
    ticker.stop();

    std::printf("vendor %d group %d: %d rows, %.1f bytes per row in the result store\n", vendor,
                group, rows, rows ? double(bytes) / rows : 0.0);
    std::printf("OK to first paint of the main window: %8.1f ms\n",
                spy.firstPaint > 0 ? Ms(spy.firstPaint - ok) : -1.0);
    std::printf("OK to the first search's first rows:  %8.1f ms\n",
                firstShown > 0 ? Ms(firstShown - ok) : -1.0);
    std::printf("OK to the first search's rows:        %8.1f ms\n", Ms(firstRows - ok));
    PrintGap("start-up search:", LongestGap(ticks, ok, startupEnd), ok, app.deliveries);
    if (firstShown > 0)
        PrintGap("rows streaming in:", LongestGap(ticks, firstShown, startupEnd), ok,
                 app.deliveries);
    PrintCpu("OK to the last row:", startupCpu);
    if (const qint64 shown = firstRowsAfter(asked); shown > 0)
        std::printf("request to first rows, later search:  %8.1f ms (quiet period 1000 ms "
                    "included)\n",
                    Ms(shown - asked));
    std::printf("request to rows, later search:        %8.1f ms (quiet period 1000 ms included)\n",
                Ms(secondRows - asked));
    PrintGap("later search:", LongestGap(ticks, asked, laterEnd), ok, app.deliveries);
    PrintCpu("later search:", laterCpu);
    for (const auto &[what, ms] : choices)
        std::printf("choice of %-48s %6.1f ms on the user-interface thread\n", what.c_str(), ms);
    if (!choices.empty())
        std::printf("longest tick gap, the car choices and their searches: %6.1f ms\n",
                    LongestGap(ticks, navigationStart, navigationEnd).ms());
    form.close();
    return 0;
}
