// ExecutableFileName, TempFolder, UserAppDataFolder and kin: the folders on Linux, with
// argument 0 as the fallback.
#include "platform/Folders.h"

#include "core/TextUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>
#include <unistd.h>

namespace {

// The temporary and data lookups ask the system first, test the answer, and turn to the folder of
// Argument0() only when the test fails. Nothing is cached, so a changed environment or a removed
// folder shows at the next call.
QString Argument0()
{
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.isEmpty() ? QString() : arguments.first();
}

QString FolderOf(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // A relative path is resolved against the current directory, so "bin/app" started in /home
    // gives "/home/bin/".
    return IncludeTrailingPathDelimiter(QFileInfo(path).absolutePath());
}

} // namespace

QString ExecutableFileName()
{
    char buffer[PATH_MAX + 1];
    // readlink() writes no terminating zero, so the length has to go along to fromLocal8Bit().
    const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length > 0)
        return QString::fromLocal8Bit(buffer, length);
    return Argument0();
}

QString ExecutableFolder()
{
    return FolderOf(ExecutableFileName());
}

QString TempFolder()
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (!temp.isEmpty() && QFileInfo(temp).isDir())
        return IncludeTrailingPathDelimiter(temp);
    return FolderOf(Argument0());
}

QString UserAppDataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // mkpath() also succeeds when the folder exists already.
    if (!data.isEmpty() && QDir().mkpath(data))
        return IncludeTrailingPathDelimiter(data);
    return FolderOf(Argument0());
}

QString SystemFolder()
{
    return QString();
}
