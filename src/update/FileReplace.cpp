// TReplacementFile: temporary file beside the target, sync, check, rename; the stale-file sweep.
#include "update/FileReplace.h"

#include "core/Md5.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ".dravok-new-" + a random part: hidden, told apart from every name the update accepts by the
// prefix, and short whatever the target's name (a name near the file system's limit of 255
// bytes must still have a temporary file beside it).
const QString kPrefix = QStringLiteral(".dravok-new-");

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The rename is only durable once the folder's entry is on disk too.
void SyncFolder(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

TReplacementFile::TReplacementFile(const QString &targetPath)
    : m_targetPath(targetPath)
{
}

TReplacementFile::~TReplacementFile()
{
    if (!m_committed)
        Discard();
}

bool TReplacementFile::Open()
{
    const QFileInfo target(m_targetPath);
    const QString folder = target.absolutePath();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
        m_file.setFileName(folder + QLatin1Char('/') + kPrefix + suffix);
        if (m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
            return true;
        if (m_file.exists())
            continue;
        break;
    }
    m_error = m_file.errorString();
    m_file.setFileName(QString());
    return false;
}

bool TReplacementFile::Reset()
{
    if (!m_file.isOpen())
        return false;
    if (!m_file.seek(0) || !m_file.resize(0)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

qint64 TReplacementFile::Size() const
{
    return m_file.isOpen() ? m_file.size() : -1;
}

QString TReplacementFile::DigestHex()
{
    if (!m_file.isOpen() || !m_file.flush())
        return {};
    try {
        return DigestToHex(MD5Stream(m_file)).toLower();
    } catch (const std::exception &) {
        return {};
    }
}

bool TReplacementFile::Matches(qint64 expectedSize, const QString &expectedDigest)
{
    if (!m_file.isOpen() || !m_file.flush())
        return false;
    if (Size() != expectedSize)
        return false;
    if (expectedDigest.isEmpty() || expectedDigest == kNoDigest)
        return true;
    return DigestHex() == expectedDigest;
}

bool TReplacementFile::Commit(std::optional<QFileDevice::Permissions> permissions,
                              TReplaceSync sync)
{
    if (!m_file.isOpen()) {
        m_error = QStringLiteral("The replacement file is not open.");
        return false;
    }
    const auto fail = [this](const QString &error) {
        m_error = error;
        Discard();
        return false;
    };
    if (!m_file.flush())
        return fail(m_file.errorString());
    // A full disk may only show here, when the written pages reach it. Deferred: the caller
    // syncs the file system once after many small files.
    if (sync == TReplaceSync::Now && ::fsync(m_file.handle()) != 0)
        return fail(SystemError(errno));
    const QFileInfo target(m_targetPath);
    QFileDevice::Permissions wanted;
    if (permissions) {
        wanted = *permissions;
    } else if (target.exists()) {
        wanted = QFile::permissions(m_targetPath);
    } else {
        // A new file in a folder its group may write (a program folder shared by the users who
        // update it) is writable by that group too, whatever this user's umask says.
        wanted = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadOther;
        struct stat folder
        {
        };
        if (::stat(QFile::encodeName(target.absolutePath()).constData(), &folder) == 0
            && (folder.st_mode & S_IWGRP))
            wanted |= QFileDevice::WriteGroup;
    }
    if (!m_file.setPermissions(wanted))
        return fail(m_file.errorString());
    // The replacement keeps the group of the file it replaces where this user may give it (a
    // member of that group); the owner is whoever ran the update.
    struct stat old
    {
    };
    struct stat now
    {
    };
    if (::stat(QFile::encodeName(m_targetPath).constData(), &old) == 0
        && ::fstat(m_file.handle(), &now) == 0 && now.st_gid != old.st_gid
        && ::fchown(m_file.handle(), uid_t(-1), old.st_gid) == 0
        && (wanted & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)))
        m_file.setPermissions(wanted); // a change of group clears the set-id bits only

    const QString temp = m_file.fileName();
    m_file.close();
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_targetPath).constData())
        != 0) {
        const int error = errno;
        QFile::remove(temp);
        m_file.setFileName(QString());
        m_error = SystemError(error);
        return false;
    }
    m_committed = true;
    m_file.setFileName(QString());
    if (sync == TReplaceSync::Now)
        SyncFolder(QFileInfo(m_targetPath).absolutePath());
    return true;
}

void TReplacementFile::Discard()
{
    const QString temp = m_file.fileName();
    if (m_file.isOpen())
        m_file.close();
    if (!temp.isEmpty())
        QFile::remove(temp);
    m_file.setFileName(QString());
}

bool IsReplacementFileName(const QString &fileName)
{
    return fileName.startsWith(kPrefix);
}

int RemoveStaleReplacements(const QString &folder)
{
    QDir dir(folder);
    int removed = 0;
    const QStringList names
        = dir.entryList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (dir.remove(name))
            ++removed;
    return removed;
}

bool SyncFileSystemOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

bool MakeFoldersLikeParent(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString existing = absolute;
    while (!QFileInfo(existing).isDir()) {
        if (QFileInfo(existing).exists()) // a file where a folder belongs
            return false;
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            return false;
        existing = parent;
    }
    for (const QString &folder : missing) {
        struct stat parent
        {
        };
        if (::stat(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(), &parent) != 0)
            return false;
        const QByteArray name = QFile::encodeName(folder);
        const mode_t mode = parent.st_mode & 07777;
        if (::mkdir(name.constData(), mode) != 0 && errno != EEXIST)
            return false;
        // mkdir leaves out what the umask masks; the folder gets the parent's bits exactly.
        ::chmod(name.constData(), mode);
    }
    return QFileInfo(absolute).isDir();
}
