// TReadGuard: a shared advisory lock on the catalogue file while it is being opened.
#pragma once

#include <QString>

// Holds a file open for reading with a shared advisory lock while it is held, so a writer that
// asks for an exclusive lock (the data update) waits until the catalogue is opened. Off Windows
// this is best effort: a failure to open or lock is silent.
class TReadGuard
{
public:
    TReadGuard() = default;
    explicit TReadGuard(const QString &path) { acquire(path); }
    ~TReadGuard() { release(); }
    TReadGuard(const TReadGuard &) = delete;
    TReadGuard &operator=(const TReadGuard &) = delete;

    bool acquire(const QString &path);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
