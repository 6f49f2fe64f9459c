// TReadGuard: open and flock(LOCK_SH) without waiting; release unlocks and closes.
#include "platform/ReadGuard.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Takes the lock in steps and stores the descriptor only when both have succeeded, so held() means
// open and locked; a lock held before is dropped first.
bool TReadGuard::acquire(const QString &path)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A conflicting exclusive lock fails at once. m_fd is not set yet, so release() could not
    // close this descriptor.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void TReadGuard::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}
