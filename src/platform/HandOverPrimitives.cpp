// TFileDescriptor and the hand-over primitives on Linux: pipe2, eventfd, pidfd_open, fork and
// exec with a chosen set of inherited descriptors, and poll-bounded reads and writes.
#include "platform/HandOverPrimitives.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/pidfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

// Creates the descriptors that one process hands to another, starts the receiving program and
// moves the data under a time limit. Descriptors are born close-on-exec, and StartProgram clears
// that flag in the child for the listed ones only, so the parent's own flags stay as they were.
// The receiver can test the numbers it was given with DescriptorOfKind before using them. Event
// waits, reads and writes go through PollOne with a deadline fixed at their start, so retries do
// not lengthen them.
int RemainingMs(Clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A passed deadline becomes 0, since a negative time-out would make poll() wait without limit.
    // Part milliseconds are cut off: 0.9 ms left also gives 0, a check without waiting.
    return int(std::max<long long>(0, left));
}

// poll() for one event, retried after signals, within what is left until the deadline.
// Returns the revents, 0 on a time-out, -1 on an error.
int PollOne(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p {fd, events, 0};
        const int n = ::poll(&p, 1, RemainingMs(deadline));
        // poll() can report POLLERR, POLLHUP or POLLNVAL unasked, so a positive result does not
        // yet mean the wanted event; callers test the bits.
        if (n > 0)
            return p.revents;
        if (n == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

// The fdinfo of a descriptor names what lies behind an anonymous inode.
bool FdInfoHas(int fd, const char *field)
{
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = info.read(4096);
    // The field has to start a line, either the first one or one after a line break; the same
    // letters further inside a line do not count.
    return text.startsWith(field) || text.contains(QByteArray("\n") + field);
}

} // namespace

void TFileDescriptor::reset(int fd)
{
    // The old descriptor is closed before the new number is stored, so `fd` must not be the number
    // already held.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool DescriptorValid(int fd)
{
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

bool DescriptorOfKind(int fd, TDescriptorKind kind)
{
    if (!DescriptorValid(fd))
        return false;
    switch (kind) {
    case TDescriptorKind::PipeReadEnd: {
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode))
            return false;
        const int flags = ::fcntl(fd, F_GETFL);
        // The access mode is masked out because F_GETFL also returns flags such as O_NONBLOCK. A
        // write end gives O_WRONLY and is refused.
        return flags != -1 && (flags & O_ACCMODE) == O_RDONLY;
    }
    case TDescriptorKind::Event:
        return FdInfoHas(fd, "eventfd-count:");
    case TDescriptorKind::Process:
        return FdInfoHas(fd, "Pid:");
    }
    return false;
}

bool SetInheritable(int fd, bool inheritable)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags == -1)
        return false;
    const int wanted = inheritable ? (flags & ~FD_CLOEXEC) : (flags | FD_CLOEXEC);
    return ::fcntl(fd, F_SETFD, wanted) == 0;
}

TPipeEnds CreateHandOverPipe()
{
    int fds[2] = {-1, -1};
    // Setting the flag within pipe2() leaves no moment in which a fork and exec on another thread
    // could inherit the ends.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    // Both ends are owned from here on, so the failure return below closes them.
    TPipeEnds ends {TFileDescriptor(fds[0]), TFileDescriptor(fds[1])};
    const int flags = ::fcntl(fds[1], F_GETFL);
    if (flags == -1 || ::fcntl(fds[1], F_SETFL, flags | O_NONBLOCK) != 0)
        return {};
    return ends;
}

TFileDescriptor CreateReadyEvent()
{
    return TFileDescriptor(::eventfd(0, EFD_CLOEXEC));
}

bool SignalEvent(int eventFd)
{
    // An eventfd takes exactly 8 bytes and adds them to its counter. Signalling twice gives 2,
    // which reads as signalled just the same.
    const uint64_t one = 1;
    ssize_t n;
    do
        n = ::write(eventFd, &one, sizeof one);
    while (n < 0 && errno == EINTR);
    return n == ssize_t(sizeof one);
}

bool WaitForEvent(int eventFd, int timeoutMs)
{
    // Only looked at, never read: the event stays signalled, as a manual-reset event does.
    const int revents
        = PollOne(eventFd, POLLIN, Clock::now() + std::chrono::milliseconds(timeoutMs));
    return revents > 0 && (revents & POLLIN);
}

TFileDescriptor OpenOwnProcess()
{
    // pidfd_open gives a close-on-exec descriptor.
    return TFileDescriptor(int(::syscall(SYS_pidfd_open, ::getpid(), 0)));
}

bool WaitForProcessEnd(int processFd, int timeoutMs)
{
    for (;;) {
        pollfd p {processFd, POLLIN, 0};
        const int n = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
        // A pidfd turns readable when its process ends. POLLNVAL alone, from a bad descriptor,
        // gives false.
        if (n > 0)
            return (p.revents & (POLLIN | POLLHUP)) != 0;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

bool StartProgram(const QString &program, const QStringList &arguments,
                  const std::vector<int> &inherit, QString *error, int64_t *pid)
{
    // Everything the child needs is prepared here: after fork only async-signal-safe calls.
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> argStore;
    argStore.reserve(size_t(arguments.size()));
    for (const QString &a : arguments)
        argStore.push_back(QFile::encodeName(a));
    // These pointers lead into argStore, which must stay alive and unchanged until execv(). The
    // list is passed as it stands: its first entry becomes argument 0, and `program` is not added.
    std::vector<char *> argv;
    argv.reserve(argStore.size() + 1);
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Sorted and without duplicates, because the child walks the gaps between kept numbers in
    // rising order: inherit {7, 5, 7} gives {0, 1, 2, 5, 7}.
    std::vector<int> keep {0, 1, 2};
    keep.insert(keep.end(), inherit.begin(), inherit.end());
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    // Upper bound for the one-by-one fallback in the child; sysconf() may return -1, which then
    // counts as 1024.
    const long maxFd = std::max(1024L, ::sysconf(_SC_OPEN_MAX));

    // The child tells an exec failure through this pipe; a clean exec closes it unwritten.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }

    const pid_t child = ::fork();
    if (child < 0) {
        // Saved first, as close() may change errno.
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    if (child == 0) {
        // Every descriptor but the kept ones closes on exec; the kept ones stay open.
        unsigned int from = 3;
        // With 5 and 7 kept, the flag is set on 3 to 4, cleared on 5, set on 6, cleared on 7, and
        // the call after the loop covers 8 upwards.
        for (int fd : keep) {
            if (fd < 3)
                continue;
            // Neighbours such as 5 and 6 leave no gap, and the range call is skipped. Where the
            // kernel refuses close_range, each number is marked by fcntl() instead.
            if (unsigned(fd) > from
                && ::syscall(SYS_close_range, from, unsigned(fd) - 1, CLOSE_RANGE_CLOEXEC) != 0)
                for (long f = from; f < fd; ++f)
                    if (f != report[1])
                        ::fcntl(int(f), F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFD, 0);
            from = unsigned(fd) + 1;
        }
        if (::syscall(SYS_close_range, from, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            for (long f = from; f < maxFd; ++f)
                ::fcntl(int(f), F_SETFD, FD_CLOEXEC);
        ::fcntl(report[1], F_SETFD, FD_CLOEXEC);
        // The signal mask survives exec, so without this the new program would start with the
        // signals blocked that the calling thread had blocked.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(path.constData(), argv.data());
        // execv() returns only on failure. The child leaves by _exit(), so the parent's exit
        // handlers and buffered output are not run a second time.
        const int err = errno;
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    // The parent's copy of the write end had to be closed first, or this read would never see the
    // end of the pipe. 0 bytes mean that exec succeeded.
    int childErrno = 0;
    ssize_t n;
    do
        n = ::read(report[0], &childErrno, sizeof childErrno);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // The child is ending on its own, so it is collected here and leaves no zombie.
    if (n == ssize_t(sizeof childErrno)) {
        int status = 0;
        ::waitpid(child, &status, 0);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(childErrno));
        return false;
    }
    // Set on success only; the caller has to collect this child.
    if (pid)
        *pid = child;
    return true;
}

bool WriteAllBounded(int fd, const void *data, size_t size, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto *bytes = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        const int revents = PollOne(fd, POLLOUT, deadline);
        // A reader that has gone shows up here, before another write is tried.
        if (revents <= 0 || (revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            // EAGAIN comes from the non-blocking write end when the pipe has too little room; the
            // loop polls again within the same deadline.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        // A write may be partial: of 100000 bytes the pipe may take 65536, and the next round
        // sends the other 34464.
        done += size_t(n);
    }
    return true;
}

bool ReadAllBounded(int fd, void *data, size_t size, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto *bytes = static_cast<char *>(data);
    size_t done = 0;
    while (done < size) {
        const int revents = PollOne(fd, POLLIN, deadline);
        // POLLHUP is no failure here: bytes written before the writer closed can still be waiting,
        // and read() returns 0 once they are used up.
        if (revents <= 0 || (revents & POLLNVAL))
            return false;
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        if (n == 0)
            return false; // the writer is gone
        done += size_t(n);
    }
    return true;
}
