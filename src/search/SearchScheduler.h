// TSearchScheduler, TSearchHost: the search scheduler that turns a burst of requests into
// one search and runs its statement on a connection of its own.
#pragma once

#include "catalog/Database.h"
#include "search/SearchRun.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class TQuery;

// The grey of the result panels while a search is pending (red, green and blue 221).
inline constexpr uint32_t kSearchBusyRgb = 0xDDDDDD;

// What the main window lends the scheduler. `SearchHold` is the main window's counter:
// 2 or more ignores requests, 0 or 1 accepts them, negative runs the next search at once.
struct TSearchHost
{
    std::atomic<int> *SearchHold = nullptr;
    std::function<bool()> Closing;
    std::function<void()> ShowBusy; // grey the result panels
    std::function<void()> ShowIdle; // restore the result list's idle colours
    std::function<lookup::SearchCriteria()> Criteria;
    std::function<QString()> LanguageColumnPrefix; // empty hook: the process's language
    TQuery *ResultQuery = nullptr; // its connection names the catalogue the worker reads
    TSearchLayoutHooks Layout;
    std::function<void()> SearchEnded; // a search was adopted or failed (user-interface thread)
    // After each search in the user-interface thread: empty when it ran, else what went wrong
    // (SQLite's text without the statement), so a damaged catalogue does not just show nothing.
    std::function<void(const QString &problem)> SearchOutcome;
};

// The search scheduler: turns a burst of requests into one search after a quiet period. ShowBusy,
// the reading of the criteria with the building of the statement, the adoption of the rows and
// ShowIdle run in the thread that created it (the user-interface thread), which the worker
// blocks on until each has finished. The statement itself runs on the worker, on a read-only
// connection of its own to the result query's catalogue, configured like the window's, so the
// windows stay live while SQLite works. A request accepted while the statement runs interrupts
// it (sqlite3_interrupt) and the cycle starts again with the new criteria.
class TSearchScheduler final : public QThread
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kQuietPeriod {1000};

    // Create in the user-interface thread; the worker starts at once and waits for a request.
    explicit TSearchScheduler(TSearchHost host,
                              std::chrono::milliseconds quietPeriod = kQuietPeriod,
                              QObject *parent = nullptr);
    // Ends the worker without a search if it waits or is in its quiet period.
    ~TSearchScheduler() override;

    // A search request (user-interface thread): lost while SearchHold is 2 or more or the main
    // window is closing.
    void Signal();

    // Builds the statement from the host's criteria and opens it into its result query at once,
    // on the result query's own connection (user-interface thread).
    void BuildAndRunSearch();
    // Interrupts a running statement, whose rows are then dropped (user-interface thread; the
    // main window calls it before it closes the catalogue).
    void CancelSearch();

    // True while the worker's statement runs (for tests and benchmarks).
    bool StatementRunning() const
    {
        std::lock_guard lock(m_mutex);
        return m_running != nullptr;
    }

    lookup::TOemHasher &OemHasher() { return *m_hasher; }
    QStringList &WordList() { return m_words; }
    std::chrono::milliseconds QuietPeriod() const { return m_quietPeriod; }

protected:
    void run() override;

private:
    void ShowBusy();
    void ShowIdle();
    void PrepareSearch(); // criteria and statement, with the catalogue to read
    void AdoptSearch(); // the fetched rows into the result query
    void DropSearch(); // a failed search leaves the result query closed
    // Tells the host how the search ended: nothing when it ran, else the error's first line.
    void ReportOutcome(const std::exception_ptr &error);
    // Runs the prepared statement on a connection of this thread; false when it was superseded
    // (a newer request, a cancel, the end), true when rows or an error came back.
    bool RunPreparedSearch();

    using TStep = void (TSearchScheduler::*)();
    // Runs a step in the user-interface thread and waits for it; its error comes back here.
    // False when the scheduler is being destroyed (the step is then skipped).
    bool Dispatch(TStep step);
    // The handed-over step, called by name from Dispatch (user-interface thread).
    Q_INVOKABLE void RunHandedStep();
    bool Stopping() const { return m_stop.load(); }

    // One search on its way from the user-interface thread to the worker and back.
    struct TPreparedSearch
    {
        TSearchStatement Statement;
        QString CatalogPath;
        QString LibraryFile;
        quint64 Opening = 0; // of the result query's connection, when the statement was built
        TResultStore Rows;
        std::exception_ptr Error;
    };

    TSearchHost m_host;
    TPreparedSearch m_prepared;
    std::atomic<int> m_ownHold {0}; // used when the host lends no counter
    const std::chrono::milliseconds m_quietPeriod;
    std::unique_ptr<lookup::TOemHasher> m_hasher;
    QStringList m_words;

    // The wake event: a pending flag under a mutex, consumed by the worker.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    std::atomic<bool> m_stop {false};
    bool m_cancelled = false; // the running statement's rows are not wanted
    // The step handed to the user-interface thread and its error. Qt's blocking call orders the
    // step between the worker's writes before it and its reads after it; this lock says so in a
    // way thread checkers see too, as they cannot see inside Qt.
    TStep m_handedStep = nullptr;
    std::exception_ptr m_handedError;
    TDatabase *m_running = nullptr; // the worker's connection while its statement runs
    std::atomic<bool> m_interrupted {false}; // watched by the running statement
};
