// ProcessHasEnded, AnyExecutableRunsFrom, FreeDiskBytes on Linux: kill(0), /proc/<pid>/exe,
// statvfs.
#include "platform/SystemProbes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Answers three separate questions about the running system, each from its own kernel interface
// and with no shared state. A signal-0 probe tests a process id, a walk over /proc looks for
// executables under a folder, and statvfs gives the free space. Where the system gives no answer,
// the result is false or nullopt.
bool ProcessHasEnded(qint64 pid)
{
    // For kill, zero and negative ids mean process groups, and the cast below would cut a larger
    // id to another one.
    if (pid <= 0 || pid > INT32_MAX)
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool AnyExecutableRunsFrom(const QString &folder)
{
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    // The closing slash keeps /opt/app from matching /opt/app2/bin.
    const QByteArray prefix = QFile::encodeName(resolved) + '/';
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(proc)) {
        const char *name = entry->d_name;
        if (*name < '1' || *name > '9')
            continue;
        const QByteArray link = QByteArray("/proc/") + name + "/exe";
        char target[PATH_MAX + 1];
        const ssize_t length = ::readlink(link.constData(), target, PATH_MAX);
        // readlink adds no terminating zero, so the length bounds the text.
        if (length > 0 && QByteArray(target, length).startsWith(prefix)) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

std::optional<qint64> FreeDiskBytes(const QString &path)
{
    struct statvfs info
    {
    };
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    const unsigned long long bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : qint64(bytes);
}
