// TDetResultThread: the waiting worker, its quiet period, the steps it hands to the UI thread.
#include "search/SearchScheduler.h"

#include "core/AppContext.h"
#include "core/OemHasher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <exception>

TDetResultThread::TDetResultThread(TDetResultHost host, std::chrono::milliseconds quietPeriod,
                                   QObject *parent)
    : QThread(parent)
    , m_host(std::move(host))
    , m_quietPeriod(quietPeriod)
    , m_hasher(std::make_unique<TOemHasher>())
{
    if (!m_host.SearchHold)
        m_host.SearchHold = &m_ownHold;
    start();
}

TDetResultThread::~TDetResultThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The worker may be blocked on a step it handed to this thread: serve our own calls while
    // waiting (they see the stop flag and return at once), or the two threads lock each other.
    while (!wait(QDeadlineTimer(5)))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TDetResultThread::Signal()
{
    if (m_host.SearchHold->load() > 1 || (m_host.Closing && m_host.Closing()))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_pending = true;
    }
    m_wake.notify_one();
}

void TDetResultThread::BuildAndRunSearch()
{
    if (!m_host.DetListQuery || !m_host.Criteria)
        return;
    const QString prefix = m_host.LanguageColumnPrefix ? m_host.LanguageColumnPrefix()
                                                       : AppContext().LanguageColumnPrefix();
    try {
        ::BuildAndRunSearch(*m_host.DetListQuery, m_host.Criteria, prefix, *m_hasher, m_words,
                            m_host.Layout);
    } catch (const EComCodeException &e) {
        if (m_host.SearchOutcome)
            m_host.SearchOutcome(e.message().section(QStringLiteral("\n\n"), 0, 0));
        throw;
    }
    if (m_host.SearchOutcome)
        m_host.SearchOutcome(QString());
}

void TDetResultThread::ShowBusy()
{
    if (m_host.ShowBusy)
        m_host.ShowBusy();
}

void TDetResultThread::ShowIdle()
{
    if (m_host.ShowIdle)
        m_host.ShowIdle();
}

bool TDetResultThread::Dispatch(TStep step)
{
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        this,
        [this, step, &error] {
            if (Stopping())
                return;
            try {
                (this->*step)();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
    return !Stopping();
}

void TDetResultThread::run()
{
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
            if (hold.load() >= 0) {
                if (!Dispatch(&TDetResultThread::ShowBusy))
                    return;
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
            if (!Dispatch(&TDetResultThread::BuildAndRunSearch))
                return;
            {
                // The search read the controls as they were when it started: requests made
                // while it was built are answered by it.
                std::lock_guard lock(m_mutex);
                m_pending = false;
            }
            if (hold.load() >= 0) {
                if (!Dispatch(&TDetResultThread::ShowIdle))
                    return;
            } else {
                hold.store(0);
            }
        } catch (...) {
            // A failed background search is dropped; the panels keep the busy colours until a
            // later cycle completes.
        }
    }
}
