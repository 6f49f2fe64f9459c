// TDetResultThread, TDetResultHost: the search scheduler that turns a burst of requests into
// one search.
#pragma once

#include "search/SearchRun.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TOemHasher;
class TQuery;

// The grey of the result panels while a search is pending (red, green and blue 221).
inline constexpr uint32_t kSearchBusyRgb = 0xDDDDDD;

// What the main window lends the scheduler. `SearchHold` is the main window's counter:
// 2 or more ignores requests, 0 or 1 accepts them, negative runs the next search at once.
struct TDetResultHost
{
    std::atomic<int> *SearchHold = nullptr;
    std::function<bool()> Closing;
    std::function<void()> ShowBusy; // grey the result panels
    std::function<void()> ShowIdle; // restore the result list's idle colours
    std::function<SearchCriteria()> Criteria;
    std::function<QString()> LanguageColumnPrefix; // empty hook: the process's language
    TQuery *DetListQuery = nullptr;
    TSearchLayoutHooks Layout;
    // After each search in the user-interface thread: empty when it ran, else what went wrong
    // (SQLite's text without the statement), so a damaged catalogue does not just show nothing.
    std::function<void(const QString &problem)> SearchOutcome;
};

// The search scheduler: turns a burst of requests into one search after a quiet period. Its
// worker only waits; ShowBusy, BuildAndRunSearch and ShowIdle run in the thread that created it
// (the user-interface thread), which the worker blocks on until each has finished.
class TDetResultThread final : public QThread
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kQuietPeriod {1000};

    // Create in the user-interface thread; the worker starts at once and waits for a request.
    explicit TDetResultThread(TDetResultHost host,
                              std::chrono::milliseconds quietPeriod = kQuietPeriod,
                              QObject *parent = nullptr);
    // Ends the worker without a search if it waits or is in its quiet period.
    ~TDetResultThread() override;

    // A search request (user-interface thread): lost while SearchHold is 2 or more or the main
    // window is closing.
    void Signal();

    // Builds the statement from the host's criteria and opens it into its result query.
    void BuildAndRunSearch();

    TOemHasher &OemHasher() { return *m_hasher; }
    QStringList &WordList() { return m_words; }
    std::chrono::milliseconds QuietPeriod() const { return m_quietPeriod; }

protected:
    void run() override;

private:
    void ShowBusy();
    void ShowIdle();

    using TStep = void (TDetResultThread::*)();
    // Runs a step in the user-interface thread and waits for it; its error comes back here.
    // False when the scheduler is being destroyed (the step is then skipped).
    bool Dispatch(TStep step);
    bool Stopping() const { return m_stop.load(); }

    TDetResultHost m_host;
    std::atomic<int> m_ownHold {0}; // used when the host lends no counter
    const std::chrono::milliseconds m_quietPeriod;
    std::unique_ptr<TOemHasher> m_hasher;
    QStringList m_words;

    // The wake event: a pending flag under a mutex, consumed by the worker.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    std::atomic<bool> m_stop {false};
};
