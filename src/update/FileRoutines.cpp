// DownloadFile, CopyWithProgress, FormatByteSize, DeleteFolderTree, LocalFileCheck.
#include "update/FileRoutines.h"

#include "core/Md5.h"
#include "core/Prompt.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "platform/SystemProbes.h"
#include "server/ServerConnector.h"
#include "update/TransferProgress.h"
#include "update/UpdatePanel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <climits>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The progress bar counts in int: sizes beyond its range are scaled down together.
void ShowTransferProgress(TUpdatePanel &panel, qint64 announced, qint64 transferred)
{
    if (announced <= 0) {
        panel.SetProgress(0, 100);
        return;
    }
    const qint64 scale = announced / INT_MAX + 1;
    panel.SetProgress(int(std::min(transferred, announced) / scale), int(announced / scale));
}

// Puts the connector's progress on the panel for the scope of one download, the bar and the
// amount line beside it, and takes both off again however the download ends.
class TDownloadProgress
{
public:
    TDownloadProgress(TServerConnector &connector, TUpdatePanel &panel, qint64 expectedSize)
        : m_connector(connector)
        , m_panel(panel)
    {
        m_panel.SetProgress(0);
        ShowAmount(0, expectedSize);
        m_connector.SetProgressHandler([this, expectedSize](qint64 announced, qint64 transferred) {
            ShowTransferProgress(m_panel, announced, transferred);
            ShowAmount(transferred, expectedSize);
        });
        m_connector.EnableProgress(true);
    }
    ~TDownloadProgress()
    {
        m_connector.EnableProgress(false);
        m_connector.SetProgressHandler({});
        m_panel.SetProgress(0);
        m_panel.SetProgressText(QString());
    }
    TDownloadProgress(const TDownloadProgress &) = delete;
    TDownloadProgress &operator=(const TDownloadProgress &) = delete;

private:
    void ShowAmount(qint64 transferred, qint64 expectedSize)
    {
        if (const std::optional<QString> text
            = m_amount.Report(std::min(transferred, expectedSize), expectedSize))
            m_panel.SetProgressText(*text);
    }

    TServerConnector &m_connector;
    TUpdatePanel &m_panel;
    TTransferProgressText m_amount;
};

const char *const kDownloadFailed = "An unknown error occurred while downloading file.";

} // namespace

TDownloadLimits &DownloadLimits()
{
    static TDownloadLimits limits;
    return limits;
}

bool DownloadFile(TUpdatePanel &panel, TServerConnector &connector, const QString &status,
                  const QString &displayName, const QByteArray &url, const QString &expectedDigest,
                  qint64 expectedSize, const QString &targetPath,
                  std::optional<QFileDevice::Permissions> permissions, TReplaceSync sync,
                  qint64 maxBytes)
{
    panel.SetStatusText(status);
    panel.SetFileText(displayName + QStringLiteral(" (") + FormatByteSize(expectedSize)
                      + QLatin1Char(')'));
    // Every way out leaves the bar empty, the early ones included.
    struct TEmptyBarAtEnd
    {
        TUpdatePanel &panel;
        ~TEmptyBarAtEnd() { panel.SetProgress(0); }
    } emptyBar {panel};
    if (TUpdatePanel::CancelRequested())
        return false;
    if (!MakeFoldersLikeParent(QFileInfo(targetPath).absolutePath())) {
        panel.ShowUpdateError(_("Temporary directory access denied."));
        return false;
    }
    // The download goes beside the target and replaces it only when complete and checked; the
    // replacement removes its temporary file on every other way out.
    // A size that is unknown or beyond the cap is never fetched: the body could be endless.
    if (expectedSize < 0 || (maxBytes >= 0 && expectedSize > maxBytes)) {
        panel.ShowUpdateError(_(kDownloadFailed));
        return false;
    }
    TReplacementFile file(targetPath);
    if (!file.Open()) {
        panel.ShowUpdateError(_("File access denied."));
        return false;
    }
    TDownloadProgress progress(connector, panel, expectedSize);
    while (!TUpdatePanel::CancelRequested()) {
        // A body longer than announced is cut off where it passes the size: it fails like any
        // other wrong size, and the disk never holds more than that.
        // The disk keeps its reserve once the file is complete (asked again before each attempt:
        // an emptied attempt gave its space back).
        const std::optional<qint64> free = FreeDiskBytes(QFileInfo(targetPath).absolutePath());
        if (!free || *free - expectedSize < DownloadLimits().diskReserveBytes) {
            panel.ShowUpdateError(_(kDownloadFailed));
            return false;
        }
        bool withinSize = true;
        try {
            withinSize = connector.GetToStream(url, &file.File(), expectedSize);
        } catch (const EKvorInetError &) {
            // A cancel aborts the transfer with an error; it is no failure to report.
            if (TUpdatePanel::CancelRequested())
                return false;
            panel.ShowUpdateError(_(kDownloadFailed));
            return false;
        }
        if (TUpdatePanel::CancelRequested())
            return false;
        if (withinSize && file.Matches(expectedSize, expectedDigest)) {
            if (!file.Commit(permissions, sync)) {
                panel.ShowUpdateError(_(kDownloadFailed));
                return false;
            }
            return true;
        }
        panel.SetFileText(_(kDownloadFailed));
        if (ShowMessage(TPromptKind::Warning,
                        _("An unknown error occurred while downloading file. Repeat download?"),
                        TPromptButtons::YesNo)
            != TPromptResult::Yes) {
            panel.ShowUpdateError(_("Canceled."));
            return false;
        }
        panel.SetFileText(displayName);
        if (!file.Reset()) {
            panel.ShowUpdateError(_("File access denied."));
            return false;
        }
    }
    return false;
}

bool CopyWithProgress(TUpdatePanel &panel, const QString &source, const QString &destination,
                      std::optional<QFileDevice::Permissions> permissions)
{
    panel.SetFileText(QFileInfo(destination).fileName());
    if (TUpdatePanel::CancelRequested())
        return false;
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        panel.ShowUpdateError(_("File access denied."));
        return false;
    }
    // Nobody writes the source while it is copied (advisory; best effort here).
    ::flock(input.handle(), LOCK_SH | LOCK_NB);
    TReplacementFile output(destination);
    if (!output.Open()) {
        panel.ShowUpdateError(_("Unable to create file."));
        return false;
    }
    panel.SetProgress(0, 100);
    if (TUpdatePanel::CancelRequested()) {
        panel.SetProgress(0);
        return false;
    }
    const qint64 total = input.size();
    QByteArray buffer(int(kCopyStepBytes), Qt::Uninitialized);
    qint64 copied = 0;
    while (copied < total) {
        const qint64 step = std::min(kCopyStepBytes, total - copied);
        const qint64 got = input.read(buffer.data(), step);
        if (got != step) {
            panel.SetProgress(0);
            panel.ShowUpdateError(_("File access denied."));
            return false;
        }
        if (output.File().write(buffer.constData(), step) != step) {
            panel.SetProgress(0);
            panel.ShowUpdateError(_("Unable to create file."));
            return false;
        }
        copied += step;
        panel.SetProgress(int(100 * copied / total));
        panel.ProcessMessages();
        if (TUpdatePanel::CancelRequested()) {
            panel.SetProgress(0);
            return false;
        }
    }
    if (!permissions)
        permissions = QFileInfo::exists(destination) ? QFile::permissions(destination)
                                                     : QFile::permissions(source);
    if (output.Size() != total || !output.Commit(permissions)) {
        panel.SetProgress(0);
        panel.ShowUpdateError(_("Unable to create file."));
        return false;
    }
    panel.SetProgress(0);
    return true;
}

QString FormatByteSize(qint64 size)
{
    if (size < 1024)
        return QString::number(size) + QLatin1Char(' ') + _("bytes");
    const qint64 k = size / 1024;
    const qint64 m = k / 1024;
    const qint64 g = m / 1024;
    const qint64 t = g / 1024;
    double value;
    const char *unit;
    if (t >= 1) {
        value = double(g) / 1024;
        unit = "Tb";
    } else if (g >= 1) {
        value = double(m) / 1024;
        unit = "Gb";
    } else if (m >= 1) {
        value = double(k) / 1024;
        unit = "Mb";
    } else {
        value = double(size) / 1024;
        unit = "Kb";
    }
    QString number = QString::asprintf("%1.2f", value);
    number.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return number + QLatin1Char(' ') + _(unit);
}

bool DeleteFolderTree(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString path = IncludeTrailingPathDelimiter(folder);
    const QByteArray encoded = QFile::encodeName(path);
    struct stat self
    {
    };
    // The folder itself must be a real folder: a link to one is not deleted through (asked
    // without the delimiter, which would make lstat follow the link).
    if (::lstat(encoded.chopped(1).constData(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return false;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    for (const QByteArray &name : names) {
        const QByteArray full = encoded + name;
        struct stat st
        {
        };
        if (::lstat(full.constData(), &st) != 0)
            return false;
        if (S_ISDIR(st.st_mode)) {
            if (!DeleteFolderTree(QFile::decodeName(full)))
                return false;
        } else if (::unlink(full.constData()) != 0) {
            return false;
        }
    }
    return ::rmdir(encoded.constData()) == 0;
}

std::optional<TLocalFileInfo> LocalFileCheck(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ::flock(file.handle(), LOCK_SH | LOCK_NB);
    try {
        TLocalFileInfo info;
        info.size = file.size();
        info.digest = DigestToHex(MD5Stream(file)).toLower();
        return info;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
