// TFileDescriptor and the process, pipe and event primitives of the session hand-over: a pipe
// for the data, an eventfd as the ready event, a pidfd of the starting process, starting a
// program that inherits exactly those, and reads and writes bounded in time.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One owned file descriptor; closed when it goes. -1 holds nothing.
class TFileDescriptor
{
public:
    TFileDescriptor() = default;
    explicit TFileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~TFileDescriptor() { reset(); }
    TFileDescriptor(TFileDescriptor &&other) noexcept
        : m_fd(other.release())
    {
    }
    TFileDescriptor &operator=(TFileDescriptor &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    TFileDescriptor(const TFileDescriptor &) = delete;
    TFileDescriptor &operator=(const TFileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// The kinds of descriptor the hand-over passes.
enum class TDescriptorKind { PipeReadEnd, Event, Process };

// A descriptor of this process: fcntl(F_GETFD) succeeds.
bool DescriptorValid(int fd);
// A valid descriptor that is also of the kind: the read end of a pipe, an eventfd, a pidfd.
bool DescriptorOfKind(int fd, TDescriptorKind kind);
// Whether a started program inherits the descriptor (close-on-exec cleared) or not.
bool SetInheritable(int fd, bool inheritable);

struct TPipeEnds
{
    TFileDescriptor readEnd;
    TFileDescriptor writeEnd;
};
// A pipe with both ends close-on-exec; the write end does not block (every write is bounded).
// Both invalid on failure.
TPipeEnds CreateHandOverPipe();

// A manual-reset event: an eventfd, close-on-exec, not signalled. Invalid on failure.
TFileDescriptor CreateReadyEvent();
bool SignalEvent(int eventFd);
// True when the event is signalled within `timeoutMs` (the event stays signalled).
bool WaitForEvent(int eventFd, int timeoutMs);

// A handle of this process (pidfd_open(getpid())), close-on-exec. Invalid on failure.
TFileDescriptor OpenOwnProcess();
// Waits until the process of the pidfd has ended; `timeoutMs` below 0 waits without limit.
// True when it ended.
bool WaitForProcessEnd(int processFd, int timeoutMs);

// Starts `program` with `arguments` (argument 0 is the program's path; no shell, so blanks in the
// path need no quotes). The new program inherits the standard streams and exactly the
// descriptors of `inherit`; every other descriptor of this process is closed on exec there,
// whatever its flag here. The child is not waited for. False, with errno's text in `error`, when
// the program could not be executed.
bool StartProgram(const QString &program, const QStringList &arguments,
                  const std::vector<int> &inherit, QString *error = nullptr,
                  int64_t *pid = nullptr);

// Moves exactly `size` bytes through a pipe within `timeoutMs` in all. False when the other end
// is closed, on an error, or when the time runs out first.
bool WriteAllBounded(int fd, const void *data, size_t size, int timeoutMs);
bool ReadAllBounded(int fd, void *data, size_t size, int timeoutMs);
