// TAutoResetEvent: the event between TServerConnector's caller and its worker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// An auto-reset event: set() releases exactly one wait; a set that nobody waits for yet is kept
// until the next wait takes it.
class TAutoResetEvent
{
public:
    void set()
    {
        {
            std::lock_guard lock(m_mutex);
            m_signalled = true;
        }
        m_cv.notify_one();
    }

    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_signalled; });
        m_signalled = false;
    }

    // False when the time ran out, or a poke() ended the wait early, before the event was set.
    bool waitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, timeout, [this] { return m_signalled || m_poked; });
        m_poked = false;
        if (!m_signalled)
            return false;
        m_signalled = false;
        return true;
    }

    // Ends the current (or next) waitFor early without setting the event: the waiter has other
    // work to look at.
    void poke()
    {
        {
            std::lock_guard lock(m_mutex);
            m_poked = true;
        }
        m_cv.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
    bool m_poked = false;
};
