// TSearchScheduler: the worker, its quiet period, the steps it hands to the UI thread, and the
// statement it runs on its own connection.
#include "search/SearchScheduler.h"

#include "catalog/Query.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <exception>
#include <utility>

TSearchScheduler::TSearchScheduler(TSearchHost host, std::chrono::milliseconds quietPeriod,
                                   QObject *parent)
    : QThread(parent)
    , m_host(std::move(host))
    , m_quietPeriod(quietPeriod)
    , m_hasher(std::make_unique<lookup::TOemHasher>())
{
    if (!m_host.SearchHold)
        m_host.SearchHold = &m_ownHold;
    start();
}

TSearchScheduler::~TSearchScheduler()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_running) {
            m_interrupted = true;
            m_running->interrupt();
            m_index.Interrupt();
        }
    }
    m_wake.notify_all();
    // The worker may be blocked on a step it handed to this thread: serve our own calls while
    // waiting (they see the stop flag and return at once), or the two threads lock each other.
    while (!wait(QDeadlineTimer(5)))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // The worker's last act was to release this lock (see run): taking it orders its writes
    // before the members' destruction for thread checkers too, which cannot see inside wait().
    std::lock_guard lock(m_mutex);
}

TSearchScheduler::TRowsHold::TRowsHold(TSearchScheduler *scheduler)
    : m_scheduler(scheduler)
{
    if (m_scheduler)
        ++m_scheduler->m_rowsHeld;
}

TSearchScheduler::TRowsHold::~TRowsHold()
{
    if (m_scheduler)
        --m_scheduler->m_rowsHeld;
}

void TSearchScheduler::Signal()
{
    if (m_host.SearchHold->load() > 1 || (m_host.Closing && m_host.Closing()))
        return;
    // The layout and the detail panel that follow the first rows ask for nothing new.
    if (m_adopting)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_pending = true;
        // The rows of the running statement answer criteria that are no longer wanted.
        if (m_running) {
            m_interrupted = true;
            m_running->interrupt();
            m_index.Interrupt();
        }
    }
    m_wake.notify_one();
}

void TSearchScheduler::CancelSearch()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_running) {
        m_interrupted = true;
        m_running->interrupt();
        m_index.Interrupt();
    }
}

void TSearchScheduler::BuildAndRunSearch()
{
    if (!m_host.ResultQuery || !m_host.Criteria)
        return;
    const QString prefix = m_host.LanguageColumnPrefix ? m_host.LanguageColumnPrefix()
                                                       : AppContext().LanguageColumnPrefix();
    try {
        ::BuildAndRunSearch(*m_host.ResultQuery, m_host.Criteria, prefix, *m_hasher, m_words,
                            m_host.Layout);
    } catch (const EComCodeException &e) {
        if (m_host.SearchOutcome)
            m_host.SearchOutcome(e.message().section(QStringLiteral("\n\n"), 0, 0));
        throw;
    }
    if (m_host.SearchOutcome)
        m_host.SearchOutcome(QString());
}

void TSearchScheduler::PrepareSearch()
{
    m_prepared = TPreparedSearch();
    m_adopted = false;
    m_streamDropped = false;
    m_streamError = nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = false;
        ++m_searchNumber; // blocks of an earlier search still queued are not this one's
        m_streamed.clear();
    }
    if (!m_host.ResultQuery || !m_host.Criteria)
        throw EDatabaseError(QStringLiteral("The search has no result query."));
    TQuery &detList = *m_host.ResultQuery;
    try {
        const QString prefix = m_host.LanguageColumnPrefix ? m_host.LanguageColumnPrefix()
                                                           : AppContext().LanguageColumnPrefix();
        m_prepared.Criteria = m_host.Criteria();
        m_prepared.LanguagePrefix = prefix;
        m_prepared.Statement
            = BuildSearchStatementQt(m_prepared.Criteria, prefix, *m_hasher, m_words);
        const TDatabase *db = detList.database();
        if (!db || !db->isOpen())
            throw EDatabaseError(QStringLiteral("Database is not open.\n\n")
                                 + m_prepared.Statement.Text());
        m_prepared.CatalogPath = db->absolutePath();
        m_prepared.LibraryFile = db->libraryFile;
        m_prepared.Opening = db->openingNumber();
        // The search read the controls as they were now: requests made while its statement was
        // built are answered by it; any later one supersedes it.
        std::lock_guard lock(m_mutex);
        m_pending = false;
    } catch (...) {
        DropSearchRows(detList, m_host.Layout);
        ReportOutcome(std::current_exception());
        if (m_host.SearchEnded)
            m_host.SearchEnded();
        throw;
    }
}

void TSearchScheduler::ReportOutcome(const std::exception_ptr &error)
{
    if (!m_host.SearchOutcome)
        return;
    if (!error) {
        m_host.SearchOutcome(QString());
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const EComCodeException &e) {
        m_host.SearchOutcome(e.message().section(QStringLiteral("\n\n"), 0, 0));
    } catch (const std::exception &e) {
        m_host.SearchOutcome(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        m_host.SearchOutcome(QStringLiteral("Unknown error."));
    }
}

bool TSearchScheduler::RunPreparedSearch()
{
    // A connection for this statement only: it never outlives the catalogue it was opened on,
    // whatever the windows do with theirs meanwhile.
    TDatabase db(QStringLiteral("SearchDB"));
    ConfigureCatalogDB(db);
    db.libraryFile = m_prepared.LibraryFile;
    db.database = m_prepared.CatalogPath;
    try {
        db.open();
    } catch (...) {
        m_prepared.Error = std::current_exception();
        return true;
    }
    quint64 searchNumber = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_pending || m_cancelled || m_stop)
            return false;
        searchNumber = m_searchNumber;
        // sqlite3_interrupt alone misses a statement that has not made its first step; the
        // flag catches that one too.
        m_interrupted = false;
        db.watchInterruptFlag(&m_interrupted);
        m_running = &db;
    }
    try {
        // The code and name filters from the search index where it answers them exactly.
        bool usedIndex = false;
        m_prepared.Statement = m_index.Statement(m_prepared.Criteria, m_prepared.LanguagePrefix,
                                                 m_prepared.CatalogPath, m_prepared.Opening, db,
                                                 m_prepared.Statement, &usedIndex);
        m_lastUsedIndex = usedIndex;
        m_prepared.Rows = StreamSearchRows(
            db, m_prepared.Statement,
            [this, searchNumber](TResultStore &&rows) { HandOver(searchNumber, std::move(rows)); },
            kFirstStreamRows, kStreamInterval);
    } catch (...) {
        m_prepared.Error = std::current_exception();
    }
    std::lock_guard lock(m_mutex);
    m_running = nullptr;
    db.watchInterruptFlag(nullptr);
    if (m_pending || m_cancelled || m_stop) {
        // Superseded: the rest of its rows never reach the list.
        m_prepared.Rows = TResultStore();
        m_streamed.clear();
        return false;
    }
    if (m_prepared.Error)
        m_streamed.clear(); // the list is closed anyway
    return true;
}

void TSearchScheduler::HandOver(quint64 searchNumber, TResultStore &&rows)
{
    std::lock_guard lock(m_mutex);
    if (m_pending || m_cancelled || m_stop || searchNumber != m_searchNumber)
        return; // the statement is being interrupted
    m_streamed.emplace_back(searchNumber, std::move(rows));
    if (!m_drainPosted) {
        m_drainPosted = true;
        QMetaObject::invokeMethod(this, "TakeStreamedRows", Qt::QueuedConnection);
    }
}

void TSearchScheduler::TakeStreamedRows()
{
    if (m_rowsHeld.load() > 0 || m_adopting) {
        // The list is being read, or is taking rows already (the layout after the first ones
        // may serve events): the blocks wait.
        QTimer::singleShot(kRetryInterval, this, [this] {
            if (!Stopping())
                TakeStreamedRows();
        });
        return;
    }
    std::deque<std::pair<quint64, TResultStore>> blocks;
    {
        std::lock_guard lock(m_mutex);
        m_drainPosted = false;
        blocks.swap(m_streamed);
        // Rows of a cancelled search are not shown any more. A newer request does not drop
        // them here: its statement may have ended already, and then the search is adopted whole
        // and followed by another; an interrupted one never finishes, its rows are replaced.
        if (m_cancelled || m_stop)
            return;
    }
    for (auto &[searchNumber, rows] : blocks)
        if (searchNumber == m_searchNumber)
            DeliverRows(std::move(rows), false);
}

void TSearchScheduler::DeliverRows(TResultStore &&rows, bool last)
{
    if (m_streamDropped || m_streamError)
        return;
    TQuery &detList = *m_host.ResultQuery;
    const TDatabase *db = detList.database();
    // Rows of a catalogue that was closed (and maybe replaced) meanwhile are not shown, nor
    // added to a list that was closed under them.
    if (!db || !db->isOpen() || db->openingNumber() != m_prepared.Opening
        || (m_adopted && !detList.active())) {
        m_streamDropped = true;
        return;
    }
    m_adopting = true;
    try {
        if (!m_adopted) {
            AdoptSearchRows(detList, m_prepared.Statement, std::move(rows), m_host.Layout, last);
            m_adopted = true;
            m_adopting = false;
            ReportOutcome(nullptr);
        } else {
            detList.appendRows(std::move(rows));
            m_adopting = false;
        }
    } catch (...) {
        m_adopting = false;
        // The search fails: its statement stops, and the list closes when the worker is back.
        m_streamError = std::current_exception();
        std::lock_guard lock(m_mutex);
        if (m_running) {
            m_interrupted = true;
            m_running->interrupt();
        }
    }
}

void TSearchScheduler::FinishSearch()
{
    struct Ended
    {
        const std::function<void()> &hook;
        ~Ended()
        {
            if (hook)
                hook();
        }
    } ended {m_host.SearchEnded};
    TakeStreamedRows(); // the blocks still queued come before the last rows
    DeliverRows(std::move(m_prepared.Rows), true);
    m_prepared.Rows = TResultStore();
    if (m_streamError) {
        DropSearchRows(*m_host.ResultQuery, m_host.Layout);
        ReportOutcome(m_streamError);
        std::rethrow_exception(m_streamError);
    }
    if (m_streamDropped)
        throw EDatabaseError(QStringLiteral("The catalogue was closed during the search."));
    m_host.ResultQuery->finishRows();
}

void TSearchScheduler::DropSearch()
{
    // A block the list could not take stopped the statement: that is what went wrong.
    const std::exception_ptr error = m_streamError ? m_streamError : m_prepared.Error;
    DropSearchRows(*m_host.ResultQuery, m_host.Layout);
    ReportOutcome(error);
    if (m_host.SearchEnded)
        m_host.SearchEnded();
    std::rethrow_exception(error);
}

void TSearchScheduler::ShowBusy()
{
    if (m_host.ShowBusy)
        m_host.ShowBusy();
}

void TSearchScheduler::ShowIdle()
{
    if (m_host.ShowIdle)
        m_host.ShowIdle();
}

bool TSearchScheduler::Dispatch(TStep step)
{
    std::exception_ptr error;
    for (bool deferred = true; deferred;) {
        {
            std::lock_guard lock(m_mutex);
            m_handedStep = step;
            m_handedError = nullptr;
            m_handedDeferred = false;
        }
        // By name, so that nothing of ours but the locked members crosses to the other thread.
        QMetaObject::invokeMethod(this, "RunHandedStep", Qt::BlockingQueuedConnection);
        std::unique_lock lock(m_mutex);
        m_handedStep = nullptr;
        error = std::exchange(m_handedError, nullptr);
        deferred = std::exchange(m_handedDeferred, false);
        // The list is held: try again a little later (sooner when the scheduler ends).
        if (deferred && !m_wake.wait_for(lock, kRetryInterval, [this] { return m_stop.load(); }))
            continue;
        if (m_stop)
            break;
    }
    if (error)
        std::rethrow_exception(error);
    return !Stopping();
}

void TSearchScheduler::RunHandedStep()
{
    TStep step = nullptr;
    {
        std::lock_guard lock(m_mutex);
        step = std::exchange(m_handedStep, nullptr);
    }
    if (!step || Stopping())
        return;
    // Not inside a hold, nor inside the adoption of rows (whose layout may serve events).
    if (m_rowsHeld.load() > 0 || m_adopting) {
        std::lock_guard lock(m_mutex);
        m_handedDeferred = true;
        return;
    }
    std::exception_ptr error;
    try {
        (this->*step)();
    } catch (...) {
        error = std::current_exception();
    }
    std::lock_guard lock(m_mutex);
    m_handedError = std::move(error);
}

void TSearchScheduler::run()
{
    // Released last, after every write of this thread to the members (see the destructor).
    struct TLastRelease
    {
        std::mutex &mutex;
        ~TLastRelease() { std::lock_guard lock(mutex); }
    } lastRelease {m_mutex};
    std::atomic<int> &hold = *m_host.SearchHold;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_pending || m_stop; });
            if (m_stop)
                return;
            m_pending = false;
        }
        try {
            // The first search after start-up (hold negative) has no quiet period, but its rows
            // now arrive after the window is up: it greys the panels as well.
            if (!Dispatch(&TSearchScheduler::ShowBusy))
                return;
            if (hold.load() >= 0) {
                // Every request of the quiet period starts it again.
                std::unique_lock lock(m_mutex);
                for (;;) {
                    const bool woken = m_wake.wait_for(lock, m_quietPeriod,
                                                       [this] { return m_pending || m_stop; });
                    if (m_stop)
                        return;
                    if (!woken)
                        break;
                    m_pending = false;
                }
            }
            if (!Dispatch(&TSearchScheduler::PrepareSearch))
                return;
            if (!RunPreparedSearch()) {
                // Superseded: a newer request starts the next cycle at once; a cancel waits
                // for one.
                if (Stopping())
                    return;
                continue;
            }
            if (m_prepared.Error) {
                Dispatch(&TSearchScheduler::DropSearch); // rethrows the error here
                continue;
            }
            if (!Dispatch(&TSearchScheduler::FinishSearch))
                return;
            if (!Dispatch(&TSearchScheduler::ShowIdle))
                return;
            if (hold.load() < 0)
                hold.store(0);
        } catch (...) {
            // A failed background search is dropped; the panels keep the busy colours until a
            // later cycle completes.
        }
    }
}
