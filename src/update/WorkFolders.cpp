// DataUpdateWorkFolder, SelfUpdateWorkFolder, IsUpdateWorkFolder.
#include "update/WorkFolders.h"

#include "core/AppContext.h"
#include "core/TextUtil.h"
#include "platform/Folders.h"
#include "platform/SystemProbes.h"
#include "update/FileRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
    const QString own = QDir::cleanPath(AppContext().UpdateWorkFolder);
    int removed = 0;
    for (const QString &prefix : {kDataUpdateFolderPrefix, kSelfUpdateFolderPrefix}) {
        const QStringList names = QDir(temp).entryList({prefix + QLatin1Char('*')},
                                                       QDir::Dirs | QDir::NoDotAndDotDot
                                                           | QDir::Hidden | QDir::NoSymLinks);
        for (const QString &name : names) {
            bool number = false;
            const qint64 pid = name.mid(prefix.size()).toLongLong(&number);
            if (!number || pid <= 0 || pid == self
                || QString::number(pid) != name.mid(prefix.size()))
                continue;
            // Only a process that is surely gone: an existing one, ours or not, keeps its folder.
            if (!ProcessHasEnded(pid))
                continue;
            const QString path = temp + name;
            // The folder this run works in, and one a running program was started from (the new
            // executable copying itself into place after its starter ended), stay.
            if (QDir::cleanPath(path) == own)
                continue;
            if (prefix == kSelfUpdateFolderPrefix && AnyExecutableRunsFrom(path))
                continue;
            if (DeleteFolderTree(path))
                ++removed;
        }
    }
    return removed;
}
