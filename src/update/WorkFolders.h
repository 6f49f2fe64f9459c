// DataUpdateWorkFolder, SelfUpdateWorkFolder, IsUpdateWorkFolder: the temporary folders of an
// update run.
#pragma once

#include <QString>
#include <cstdint>

// The temporary folder of a data update run, and that of an executable update started by the
// process `pid`: TempFolder() + prefix + pid + "/".
inline const QString kDataUpdateFolderPrefix = QStringLiteral("Dravok_");
inline const QString kSelfUpdateFolderPrefix = QStringLiteral("KVOR");
QString DataUpdateWorkFolder(qint64 pid);
QString SelfUpdateWorkFolder(qint64 pid);

// True only for a folder that lies directly inside TempFolder() and whose name starts with one of
// the two prefixes: the only folders an update may delete as its work folder.
bool IsUpdateWorkFolder(const QString &folder);

// Removes the work folders, of both kinds, of processes that no longer run (a run that was killed
// leaves its folder, with a partial download, in the temporary folder); returns how many went.
// Folders of running processes, this run's own work folder and an executable-update folder that
// a running program was started from are left alone.
int RemoveStaleWorkFolders();
