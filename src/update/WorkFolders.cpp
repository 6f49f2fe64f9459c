// DataUpdateWorkFolder, SelfUpdateWorkFolder, IsUpdateWorkFolder.
#include "update/WorkFolders.h"

#include "core/TextUtil.h"
#include "platform/Folders.h"
#include "update/FileRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

QString DataUpdateWorkFolder(qint64 pid)
{
    return TempFolder() + kDataUpdateFolderPrefix + QString::number(pid) + PathDelimiter;
}

QString SelfUpdateWorkFolder(qint64 pid)
{
    return TempFolder() + kSelfUpdateFolderPrefix + QString::number(pid) + PathDelimiter;
}

bool IsUpdateWorkFolder(const QString &folder)
{
    if (folder.isEmpty() || folder.contains(QChar(0)))
        return false;
    // Judged on the text as given, with "." and ".." taken out, so that no "x/../y" slips past.
    const QString clean = QDir::cleanPath(folder);
    if (clean.split(PathDelimiter).contains(QStringLiteral("..")))
        return false;
    const QFileInfo info(clean);
    if (QDir::cleanPath(info.path()) != QDir::cleanPath(TempFolder()))
        return false;
    const QString name = info.fileName();
    return (name.startsWith(kDataUpdateFolderPrefix)
            && name.size() > kDataUpdateFolderPrefix.size())
        || (name.startsWith(kSelfUpdateFolderPrefix)
            && name.size() > kSelfUpdateFolderPrefix.size());
}

int RemoveStaleWorkFolders()
{
    const QString temp = TempFolder();
    const qint64 self = QCoreApplication::applicationPid();
    int removed = 0;
    const QStringList names
        = QDir(temp).entryList({kDataUpdateFolderPrefix + QLatin1Char('*')},
                               QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        bool number = false;
        const qint64 pid = name.mid(kDataUpdateFolderPrefix.size()).toLongLong(&number);
        if (!number || pid <= 0 || pid == self || pid > INT32_MAX)
            continue;
        // Only a process that is surely gone: an existing one, ours or not, keeps its folder.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (DeleteFolderTree(temp + name))
            ++removed;
    }
    return removed;
}
