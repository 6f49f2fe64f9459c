// Window latency of the real main window (TMainForm) on the offscreen platform: a 10 ms timer
// on the user-interface thread, and the longest gap between its ticks from the OK of the vendor
// and group panel until the first search's rows are shown (and the detail panel has loaded),
// then during a later search of the same criteria; the time from OK to the first painted main
// window. bench/run-window drives it.
//
// Usage: windowbench CATALOG_FOLDER VENDOR GROUP   (group 0: all groups of the vendor)

#include "app/DravokApplication.h"
#include "app/MainWindow.h"
#include "core/AppContext.h"
#include "core/Translation.h"
#include "navigation/NavigationForm.h"
#include "splash/SplashForm.h"
#include "widgets/IdComboBox.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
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

// The longest gap between the ticks that fall in [from, to], counting from `from` to the first
// tick and from the last tick to `to`.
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
    return Ms(std::max(longest, to - previous));
}

void RunUntil(const std::function<bool()> &done, int limitMs = 120000)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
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
    TDravokApplication app(argc, argv);
    InitTranslation();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int vendor = QByteArray(argv[2]).toInt();
    const int group = QByteArray(argv[3]).toInt();

    g_clock.start();
    std::vector<qint64> ticks;
    ticks.reserve(100000);
    QTimer ticker;
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(g_clock.nsecsElapsed()); });

    TMainForm form;
    TNF navigation;
    form.FormCreate();
    AppContext().ProgramFolder = folder + QLatin1Char('/');
    TPaintSpy spy(&form);
    app.installEventFilter(&spy);
    qint64 ok = 0;
    form.onSplashShown = [&](TSplashForm &splash) {
        splash.VendorComboBox()->selectIdOrFirst(vendor);
        splash.VendorComboBoxSelect();
        splash.GroupComboBox()->selectIdOrFirst(group);
        splash.GroupComboBoxSelect();
        ticker.start();
        ok = g_clock.nsecsElapsed();
        splash.OKButtonClick();
    };
    form.NavigationFormCreate(&navigation);
    if (!form.mainWindowToBeShown()) {
        std::fprintf(stderr, "windowbench: the start-up sequence ended without a main window\n");
        return 2;
    }
    form.resize(1280, 960);
    form.show();

    // The start-up search: its rows, then the detail panel's delayed load of the first part.
    RunUntil([&] { return form.searchesRun() >= 1 && form.State.SearchHold.load() == 0; });
    const qint64 firstRows = g_clock.nsecsElapsed();
    const int rows = form.DetListQuery.recordCount();
    RunUntil([&] { return g_clock.nsecsElapsed() - firstRows > 600'000'000; });
    const qint64 startupEnd = g_clock.nsecsElapsed();

    // A later search of the same criteria, through the quiet period.
    const qint64 asked = g_clock.nsecsElapsed();
    form.RequestSearch();
    RunUntil([&] { return form.searchesRun() >= 2; });
    const qint64 secondRows = g_clock.nsecsElapsed();
    RunUntil([&] { return g_clock.nsecsElapsed() - secondRows > 600'000'000; });
    const qint64 laterEnd = g_clock.nsecsElapsed();
    ticker.stop();

    const size_t bytes = form.DetListQuery.rows().memoryBytes();
    std::printf("vendor %d group %d: %d rows, %.1f bytes per row in the result store\n", vendor,
                group, rows, rows ? double(bytes) / rows : 0.0);
    std::printf("OK to first paint of the main window: %8.1f ms\n",
                spy.firstPaint > 0 ? Ms(spy.firstPaint - ok) : -1.0);
    std::printf("OK to the first search's rows:        %8.1f ms\n", Ms(firstRows - ok));
    std::printf("longest tick gap, start-up search:    %8.1f ms\n",
                LongestGap(ticks, ok, startupEnd));
    std::printf("request to rows, later search:        %8.1f ms (quiet period 1000 ms included)\n",
                Ms(secondRows - asked));
    std::printf("longest tick gap, later search:       %8.1f ms\n",
                LongestGap(ticks, asked, laterEnd));
    form.close();
    return 0;
}
