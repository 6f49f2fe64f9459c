// TSearchScheduler: the worker, its quiet period, the steps it hands to the UI thread, and the
// statement it runs on its own connection.
#include "search/SearchScheduler.h"

#include "catalog/Query.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

void TSearchScheduler::Signal()
{
    if (m_host.SearchHold->load() > 1 || (m_host.Closing && m_host.Closing()))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_pending = true;
        // The rows of the running statement answer criteria that are no longer wanted.
        if (m_running) {
            m_interrupted = true;
            m_running->interrupt();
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
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = false;
    }
    if (!m_host.ResultQuery || !m_host.Criteria)
        throw EDatabaseError(QStringLiteral("The search has no result query."));
    TQuery &detList = *m_host.ResultQuery;
    try {
        const QString prefix = m_host.LanguageColumnPrefix ? m_host.LanguageColumnPrefix()
                                                           : AppContext().LanguageColumnPrefix();
        m_prepared.Statement
            = BuildSearchStatementQt(m_host.Criteria(), prefix, *m_hasher, m_words);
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
    {
        std::lock_guard lock(m_mutex);
        if (m_pending || m_cancelled || m_stop)
            return false;
        // sqlite3_interrupt alone misses a statement that has not made its first step; the
        // flag catches that one too.
        m_interrupted = false;
        db.watchInterruptFlag(&m_interrupted);
        m_running = &db;
    }
    try {
        m_prepared.Rows = FetchSearchRows(db, m_prepared.Statement);
    } catch (...) {
        m_prepared.Error = std::current_exception();
    }
    std::lock_guard lock(m_mutex);
    m_running = nullptr;
    db.watchInterruptFlag(nullptr);
    if (m_pending || m_cancelled || m_stop) {
        m_prepared.Rows = TResultStore();
        return false;
    }
    return true;
}

void TSearchScheduler::AdoptSearch()
{
    TQuery &detList = *m_host.ResultQuery;
    const TDatabase *db = detList.database();
    struct Ended
    {
        const std::function<void()> &hook;
        ~Ended()
        {
            if (hook)
                hook();
        }
    } ended {m_host.SearchEnded};
    // A request made after the statement was built (while its rows were on their way here)
    // asks for criteria these rows do not answer: it must outlive the adoption below.
    bool askedBeforeAdoption = false;
    {
        std::lock_guard lock(m_mutex);
        askedBeforeAdoption = m_pending;
    }
    // Rows of a catalogue that was closed (and maybe replaced) meanwhile are not shown.
    if (!db || !db->isOpen() || db->openingNumber() != m_prepared.Opening) {
        m_prepared.Rows = TResultStore();
        throw EDatabaseError(QStringLiteral("The catalogue was closed during the search."));
    }
    try {
        AdoptSearchRows(detList, m_prepared.Statement, std::move(m_prepared.Rows), m_host.Layout);
    } catch (...) {
        ReportOutcome(std::current_exception());
        throw;
    }
    ReportOutcome(nullptr);
    // Requests made by the adoption itself (the layout, the detail panel) are answered by it.
    std::lock_guard lock(m_mutex);
    m_pending = askedBeforeAdoption;
}

void TSearchScheduler::DropSearch()
{
    DropSearchRows(*m_host.ResultQuery, m_host.Layout);
    ReportOutcome(m_prepared.Error);
    if (m_host.SearchEnded)
        m_host.SearchEnded();
    std::rethrow_exception(m_prepared.Error);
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
    {
        std::lock_guard lock(m_mutex);
        m_handedStep = step;
        m_handedError = nullptr;
    }
    // By name, so that nothing of ours but the locked members crosses to the other thread.
    QMetaObject::invokeMethod(this, "RunHandedStep", Qt::BlockingQueuedConnection);
    std::exception_ptr error;
    {
        std::lock_guard lock(m_mutex);
        m_handedStep = nullptr;
        error = std::exchange(m_handedError, nullptr);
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
            if (!Dispatch(&TSearchScheduler::AdoptSearch))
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
