// DataUpdateWorkFolder, SelfUpdateWorkFolder, IsUpdateWorkFolder.
#include "update/WorkFolders.h"

#include "core/TextUtil.h"
#include "platform/Folders.h"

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
