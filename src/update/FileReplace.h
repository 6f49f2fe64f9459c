// TReplacementFile: the new version of a file, written beside it and renamed over it once it is
// complete and checked; RemoveStaleReplacements clears what a killed run left behind.
#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>

// The digest given when none is announced (pictures): only the size is checked.
inline const QString kNoDigest = QStringLiteral("n/a");

// When the new file reaches the disk: before the rename (the library, the catalogue, the
// executable: after a power cut the target is still the old or the new file), or with the
// caller's SyncFileSystemOf after a batch of small files (pictures: one sync per step instead of
// thousands; a kill or a crash of the program still finds the old or the new file).
enum class TReplaceSync : uint8_t { Now, Deferred };

// Installed files are never written in place. The new content goes into a temporary file in the
// target's own folder (so the rename stays on one file system), is flushed to disk, checked, and
// renamed over the target in one step: whatever happens, the target is byte for byte the old
// file or the new one. A replacement that is not committed removes its temporary file.
class TReplacementFile
{
public:
    explicit TReplacementFile(const QString &targetPath);
    // Removes the temporary file unless it was committed.
    ~TReplacementFile();
    TReplacementFile(const TReplacementFile &) = delete;
    TReplacementFile &operator=(const TReplacementFile &) = delete;

    // Creates the temporary file, new and exclusive, in the target's folder (which must exist).
    bool Open();
    bool IsOpen() const { return m_file.isOpen(); }
    // Write the new content here (the connector writes into it from its worker).
    QFile &File() { return m_file; }
    QString TargetPath() const { return m_targetPath; }
    QString TempPath() const { return m_file.fileName(); }

    // Empties the temporary file for another attempt.
    bool Reset();
    // Bytes written so far.
    qint64 Size() const;
    // The lower-case MD5 digest of what was written.
    QString DigestHex();
    // True when the size is `expectedSize` and, unless `expectedDigest` is kNoDigest (or empty),
    // the digest equals it exactly.
    bool Matches(qint64 expectedSize, const QString &expectedDigest);

    // Flushes (and with TReplaceSync::Now syncs) the temporary file, gives it `permissions`
    // (none: those of the target it replaces, or the usual ones for a new file) and renames it
    // over the target. On failure the temporary file is removed and the target is left as it
    // was.
    bool Commit(std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                TReplaceSync sync = TReplaceSync::Now);
    // Removes the temporary file; the target is left as it was.
    void Discard();

    // The reason of the last failure (the system's text).
    QString ErrorString() const { return m_error; }

private:
    QString m_targetPath;
    QFile m_file;
    bool m_committed = false;
    QString m_error;
};

// Writes everything pending of the file system that holds `path` to the disk.
bool SyncFileSystemOf(const QString &path);

// True for the names of the temporary files above.
bool IsReplacementFileName(const QString &fileName);
// Removes the temporary files of replacements that a killed or crashed run left in the folder
// (this folder only); returns how many were removed.
int RemoveStaleReplacements(const QString &folder);

// Creates `path` and the folders missing above it. Each new folder takes the permission bits of
// the folder it is made in (set-group-id and group write included), so that a program folder
// shared by a group stays writable by every member whoever's update made the folder.
bool MakeFoldersLikeParent(const QString &path);
