// DownloadFile, CopyWithProgress, FormatByteSize, DeleteFolderTree, LocalFileCheck: the file
// routines the data update and the self-update share.
#pragma once

#include "update/FileReplace.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

class TServerConnector;
class TUpdatePanel;

// Downloads `url` into `targetPath` with the progress on the panel: the status line shows
// `status`, the file line `displayName` and the expected size. The body goes into a replacement
// beside the target (TReplacementFile) that takes the target's place only when its size is
// `expectedSize` and its digest `expectedDigest` (kNoDigest: size only). On a mismatch the user
// is asked whether to repeat the download; No ends with "Canceled.". Missing folders of the
// target are created. A failure or a cancel leaves the target as it was and no temporary file.
// `permissions`: those the new file gets (none: the replaced file's, or the usual ones);
// `sync`: when the file reaches the disk (TReplaceSync).
// Nothing is downloaded (the failure is the download error) when the expected size is unknown
// (below 0) or above `maxBytes` (below 0: no cap), or when the file would leave less than
// DownloadLimits().diskReserveBytes free on the target's file system; the body itself is cut off
// at the expected size.
bool DownloadFile(TUpdatePanel &panel, TServerConnector &connector, const QString &status,
                  const QString &displayName, const QByteArray &url, const QString &expectedDigest,
                  qint64 expectedSize, const QString &targetPath,
                  std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                  TReplaceSync sync = TReplaceSync::Now, qint64 maxBytes = -1);

// The hard caps of the downloads and the free space every download leaves on the disk. A
// server cannot make the update fill the disk, whatever size it announces. The caps lie far
// above any real file of their kind (a picture is well below 1 MiB, the program below 100 MiB,
// the SQLite library a few MiB, the catalogue a few hundred MiB now and may grow for years);
// the reserve keeps the system and the user's other programs working. Process-wide so that
// tests can shrink them.
struct TDownloadLimits
{
    qint64 pictureBytes = qint64(64) << 20;
    qint64 executableBytes = qint64(1) << 30;
    qint64 libraryBytes = qint64(256) << 20;
    qint64 catalogueBytes = qint64(16) << 30;
    qint64 diskReserveBytes = qint64(256) << 20;
};
TDownloadLimits &DownloadLimits();

// Copies `source` over `destination` in steps of at most 61440 bytes, with the progress on the
// panel and the cancel button checked after every step. The copy goes into a replacement beside
// the destination and takes its place only when complete; the destination keeps its
// permissions (a new one gets the source's) unless `permissions` says otherwise.
bool CopyWithProgress(TUpdatePanel &panel, const QString &source, const QString &destination,
                      std::optional<QFileDevice::Permissions> permissions = std::nullopt);
inline constexpr qint64 kCopyStepBytes = 61440;

// "1000 bytes", "1.50 Kb", "1.43 Mb", "2.00 Gb", "1.00 Tb": units translated, two decimals with
// the user's decimal separator.
QString FormatByteSize(qint64 size);

// Deletes the folder with everything in it; a symbolic link inside is removed, never followed.
// Stops at the first failure; true when the folder itself is gone at the end. An empty path
// names no folder and fails without touching anything.
bool DeleteFolderTree(const QString &folder);

// Size and lower-case MD5 digest of a local file, read while others may read but not write it
// (best effort off Windows); none when it cannot be opened or read.
struct TLocalFileInfo
{
    qint64 size = 0;
    QString digest;
};
std::optional<TLocalFileInfo> LocalFileCheck(const QString &path);
