// TSearchScheduler, TSearchHost: the search scheduler that turns a burst of requests into
// one search and runs its statement on a connection of its own.
#pragma once

#include "catalog/Database.h"
#include "search/IndexedSearchRun.h"
#include "search/SearchRun.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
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
// windows stay live while SQLite works. Its rows stream to the result query in blocks as the
// statement yields them (the first screenful at once, then a block every kStreamInterval), which
// the user-interface thread takes when it is free; the query is complete with the last row. A
// request accepted while the statement runs interrupts it (sqlite3_interrupt): its rows still on
// their way are dropped, and the cycle starts again with the new criteria, whose first rows
// replace the list.
class TSearchScheduler final : public QThread
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kQuietPeriod {1000};
    // The first block of rows: a screenful of the result list, shown while the rest come.
    static constexpr size_t kFirstStreamRows = 100;
    static constexpr std::chrono::milliseconds kStreamInterval {150};
    // How soon a step that had to wait (see HoldRows) is tried again.
    static constexpr std::chrono::milliseconds kRetryInterval {10};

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

    // While a hold lives (user-interface thread) the result query keeps the rows it has: the
    // steps that open, fill or close it wait, so that printing, which lets the window work
    // between its pages, reads one list from its first page to its last.
    class TRowsHold
    {
    public:
        explicit TRowsHold(TSearchScheduler *scheduler);
        ~TRowsHold();
        TRowsHold(const TRowsHold &) = delete;
        TRowsHold &operator=(const TRowsHold &) = delete;

    private:
        TSearchScheduler *m_scheduler;
    };
    TRowsHold HoldRows() { return TRowsHold(this); }

    // True while the worker's statement runs (for tests and benchmarks).
    bool StatementRunning() const
    {
        std::lock_guard lock(m_mutex);
        return m_running != nullptr;
    }

    // The search index the worker's code and name filters use where it answers them exactly.
    TWorkerSearchIndex &SearchIndex() { return m_index; }
    // Whether the last statement the worker ran had its filters answered by the index.
    bool LastSearchUsedIndex() const { return m_lastUsedIndex.load(); }

    lookup::TOemHasher &OemHasher() { return *m_hasher; }
    QStringList &WordList() { return m_words; }
    std::chrono::milliseconds QuietPeriod() const { return m_quietPeriod; }

protected:
    void run() override;

private:
    void ShowBusy();
    void ShowIdle();
    void PrepareSearch(); // criteria and statement, with the catalogue to read
    void FinishSearch(); // the last rows into the result query, which is then complete
    void DropSearch(); // a failed search leaves the result query closed
    // Tells the host how the search ended: nothing when it ran, else the error's first line.
    void ReportOutcome(const std::exception_ptr &error);
    // Runs the prepared statement on a connection of this thread; false when it was superseded
    // (a newer request, a cancel, the end), true when rows or an error came back.
    bool RunPreparedSearch();

    using TStep = void (TSearchScheduler::*)();
    // The rows handed over so far by the statement, taken into the result query (posted to the
    // user-interface thread, which runs it when it is free).
    Q_INVOKABLE void TakeStreamedRows();
    // One block of rows: the first one opens the result query (with the layout steps of an
    // adoption), later ones are appended; `last` when the statement has ended.
    void DeliverRows(TResultStore &&rows, bool last);
    // The worker's hand-over of a block while the statement runs.
    void HandOver(quint64 searchNumber, TResultStore &&rows);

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
        lookup::SearchCriteria Criteria; // what the statement answers, for the index
        QString LanguagePrefix;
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
    TWorkerSearchIndex m_index;
    std::atomic<bool> m_lastUsedIndex {false};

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
    // Blocks of rows on their way to the user-interface thread, with the number of the search
    // they belong to; a drain is posted once for all the blocks queued before it runs.
    std::deque<std::pair<quint64, TResultStore>> m_streamed;
    quint64 m_searchNumber = 0;
    bool m_drainPosted = false;
    std::atomic<int> m_rowsHeld {0}; // holds alive (see HoldRows)
    bool m_handedDeferred = false; // the handed step waits for the holds to end

    // User-interface thread only: how the rows of the current search came in.
    bool m_adopted = false; // its first rows are in the result query
    bool m_adopting = false; // requests made by the adoption itself are answered by it
    bool m_streamDropped = false; // the catalogue or the list was closed meanwhile
    std::exception_ptr m_streamError; // taking a block failed: the search fails
};
