// DataUpdate: the library and catalogue file steps, the picture step and the completion;
// TImageSyncList.
#include "update/DataUpdate.h"

#include "accounts/Session.h"
#include "core/AppContext.h"
#include "core/Prompt.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "lookup/LookupCatalog.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "server/ServerConnector.h"
#include "server/ServerReplies.h"
#include "server/ServerRequests.h"
#include "update/FileReplace.h"
#include "update/FileRoutines.h"
#include "update/UpdatePanel.h"
#include "update/WorkFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringDecoder>

#include <unistd.h>

namespace {

const char *const kDownloadFailed = "An unknown error occurred while downloading file.";
// How often a run of quick requests lets the window process its messages.
constexpr qint64 kMessageSliceMs = 50;

bool Cancelled()
{
    return TUpdatePanel::CancelRequested();
}

// A step that failed because the cancel button was pressed ends without a message; any other
// failure adds the step's own message to the routine's.
void ReportUnlessCancelled(TUpdatePanel &panel, const QString &message)
{
    if (!Cancelled())
        panel.ShowUpdateError(message);
}

// A progress bar that moves only forward during one pass, at most to 99 until the pass ends.
class TPassProgress
{
public:
    explicit TPassProgress(TUpdatePanel &panel)
        : m_panel(panel)
    {
    }
    void Show(qint64 part, qint64 whole)
    {
        if (whole <= 0)
            return;
        const int percent = int(std::min<qint64>(99, part * 100 / whole));
        if (percent > m_shown) {
            m_shown = percent;
            m_panel.SetProgress(percent);
        }
    }
    // The end of a pass: full, then empty for the next one.
    void Finish()
    {
        m_panel.SetProgress(100);
        m_panel.SetProgress(0);
        m_shown = 0;
    }

private:
    TUpdatePanel &m_panel;
    int m_shown = 0;
};

struct TFileStep
{
    QString fileName;
    const char *unreadable;
    TServerRequest params;
    const char *connectionWarning;
    TServerRequest download;
    bool holdsUserDatabase;
    // A program folder may go without its own library (the system's serves then): a missing
    // one is an empty entry that a "DISABLED" keeps and a "FILEINFO" fills.
    bool mayBeMissing;
    qint64 maxBytes;
};

// The two warnings differ by one blank; both are the system's texts.
const char *const kLibraryConnectionWarning
    = "Unable to establish an internet connection. The connection is broken or server is "
      "overloaded. Check the connection and try again layer. Also the an internet connection can "
      "be blocked by antiviral software or firewalls.";
const char *const kDatabaseConnectionWarning
    = "Unable to establish an internet connection. Theconnection is broken or server is "
      "overloaded. Check the connection and try again layer. Also the an internet connection can "
      "be blocked by antiviral software or firewalls.";

bool RunFileStep(TUpdatePanel &panel, TServerConnector &connector, const TDataUpdateHooks &hooks,
                 const TFileStep &step, uint32_t &counter)
{
    const TAppContext &app = AppContext();
    const QString local = app.InstallFolder + step.fileName;
    std::optional<TLocalFileInfo> localInfo = LocalFileCheck(local);
    if (!localInfo) {
        const QFileInfo info(local);
        if (step.mayBeMissing && !info.exists() && !info.isSymLink()) {
            localInfo = TLocalFileInfo {-1, QString()};
        } else {
            panel.ShowUpdateError(_(step.unreadable));
            return false;
        }
    }
    if (Cancelled())
        return false;

    const QByteArray reply = connector.GetText(RequestUrl(step.params));
    if (Cancelled())
        return false;
    const TFileParams params = ParseFileParamsReply(reply);
    qint64 size = localInfo->size;
    QString digest = localInfo->digest;
    switch (params.outcome) {
    case TFileParams::Disabled:
        break;
    case TFileParams::FileInfo:
        size = params.size;
        digest = params.hash;
        break;
    case TFileParams::Failed:
        ShowMessage(TPromptKind::Warning, _(step.connectionWarning), TPromptButtons::Ok);
        panel.ShowUpdateError(_("Error."));
        return false;
    }
    if (size == localInfo->size && digest == localInfo->digest)
        return true;
    if (Cancelled())
        return false;

    panel.SetStatusText(_("Downloading file."));
    panel.SetFileText(step.fileName);
    const QString workCopy = app.UpdateWorkFolder + step.fileName;
    if (!DownloadFile(panel, connector, _("Downloading file."), step.fileName,
                      RequestUrl(step.download), digest, size, workCopy, std::nullopt,
                      TReplaceSync::Now, step.maxBytes)) {
        ReportUnlessCancelled(panel, _(kDownloadFailed));
        return false;
    }
    if (Cancelled())
        return false;

    if (step.holdsUserDatabase && hooks.CloseUserDatabase)
        hooks.CloseUserDatabase();
    panel.SetStatusText(_("Copying file."));
    const bool copied = CopyWithProgress(panel, workCopy, local);
    if (step.holdsUserDatabase && hooks.OpenUserDatabase)
        hooks.OpenUserDatabase();
    if (!copied) {
        ReportUnlessCancelled(panel, _("Error."));
        return false;
    }
    ++counter;
    return true;
}

bool AllDigits(const QString &name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

QString DisplayName(const TImageSyncNode &node)
{
    return QString::fromUtf8(node.folder) + PathDelimiter + QString::fromUtf8(node.name);
}

// A name the picture step can store and find again by the same bytes: valid UTF-8 (the file
// name goes through text), not one of the temporary files' names (those are swept as leftovers),
// and short enough for the file system.
bool StorablePictureName(const QByteArray &name, qint64 nameMax)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(name);
    if (decoder.hasError() || text.toUtf8() != name)
        return false;
    if (IsReplacementFileName(text))
        return false;
    return name.size() <= nameMax;
}

qint64 NameMaxOf(const QString &folder)
{
    const long max = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return max > 0 ? max : 255;
}

bool RunPictureStep(TUpdatePanel &panel, TServerConnector &connector, uint32_t &counter,
                    TDataUpdateResult &result, QString &note)
{
    TAppContext &app = AppContext();
    if (Cancelled())
        return false;
    panel.SetStatusText(_("Checking for images updates."));
    panel.SetFileText(_("Please wait..."));
    panel.SetProgress(0, 100);
    panel.ProcessMessages();

    // Only real folders named with digits are managed; a link named so is not followed, and
    // neither is an images folder that is a link: the pictures it leads to are not the program's.
    const QString imagesPath = app.ProgramFolder + QStringLiteral("images") + PathDelimiter;
    if (QFileInfo(app.ProgramFolder + QStringLiteral("images")).isSymLink()) {
        note = _("Pictures were not updated: the images folder is a symbolic link.");
        panel.SetFileText(note);
        panel.ProcessMessages();
        return true;
    }
    const qint64 nameMax = NameMaxOf(imagesPath);
    // The pictures of this step reach the disk together when it ends, however it ends.
    struct TSyncAtEnd
    {
        const QString &path;
        bool wrote = false;
        ~TSyncAtEnd()
        {
            if (wrote)
                SyncFileSystemOf(path);
        }
    } syncAtEnd {imagesPath};
    QDir images(imagesPath);
    QStringList managed;
    for (const QString &name : images.entryList(
             QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name))
        if (AllDigits(name))
            managed.append(name);

    panel.SetFileText(_("Checking of local files."));
    TPassProgress progress(panel);
    TImageSyncList local;
    qint64 toDelete = 0;
    for (qsizetype i = 0; i < managed.size(); ++i) {
        if (Cancelled())
            return false;
        const QString folderPath = imagesPath + managed.at(i);
        // What a killed run left behind is neither a picture nor to be kept.
        RemoveStaleReplacements(folderPath);
        const QFileInfoList files
            = QDir(folderPath).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        const QByteArray folder = managed.at(i).toUtf8();
        for (const QFileInfo &file : files) {
            // A name that is no text (not UTF-8) cannot be named again to delete it: not ours.
            if (!QFileInfo::exists(file.filePath()))
                continue;
            local.Append(
                {TImageSyncNode::Delete, folder, QFile::encodeName(file.fileName()), file.size()});
            ++toDelete;
        }
        progress.Show(i + 1, managed.size());
    }
    progress.Finish();
    panel.SetFileText(_("Building update files list...") + QLatin1Char('"'));
    panel.ProcessMessages();
    if (Cancelled())
        return false;

    QByteArrayList lines
        = SplitReplyLines(connector.GetText(RequestUrl(TServerRequest::PictureList)));
    const QByteArray first = lines.value(0);
    if (first.contains("ERROR:")) {
        app.UpdateCancelRequested = 1;
        return false;
    }
    if (first.contains("DISABLED")) {
        local.Clear();
        toDelete = 0;
        lines.clear();
    }

    // A digit folder that is a symbolic link leads out of images/: nothing is written through it.
    QHash<QByteArray, bool> linkedFolders;
    const auto isLinkedFolder = [&](const QByteArray &folder) {
        auto it = linkedFolders.find(folder);
        if (it == linkedFolders.end())
            it = linkedFolders.insert(
                folder, QFileInfo(imagesPath + QString::fromUtf8(folder)).isSymLink());
        return *it;
    };
    TImageSyncList downloads;
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (Cancelled())
            return false;
        // Blank lines, folders that are not digits or are links and names that are not plain
        // are skipped: no line reaches outside images/<digits>/.
        std::optional<TPictureEntry> entry = ParsePictureListLine(lines.at(i));
        if (entry && !StorablePictureName(entry->name, nameMax)) {
            ++result.picturesSkipped;
            entry.reset();
        } else if (entry && entry->size < 0) {
            // A size that is no number cannot be checked, nor the download limited by it.
            ++result.picturesFailed;
            entry.reset();
        }
        if (entry && !isLinkedFolder(entry->folder)) {
            const auto found = local.Find(entry->folder, entry->name);
            if (found) {
                if (found->action == TImageSyncNode::Delete) {
                    local.SetAction(entry->folder, entry->name, TImageSyncNode::Keep);
                    --toDelete;
                }
            } else if (!downloads.Find(entry->folder, entry->name)) {
                downloads.Append(
                    {TImageSyncNode::Download, entry->folder, entry->name, entry->size});
            }
        }
        if (n > 1)
            progress.Show(i, n - 1);
    }

    progress.Finish();
    panel.SetStatusText(_("Removing obsolete images."));
    panel.SetFileText(QString());
    qint64 deleted = 0;
    for (const TImageSyncNode &node : local.Nodes()) {
        if (node.action != TImageSyncNode::Delete)
            continue;
        if (Cancelled())
            return false;
        panel.SetFileText(DisplayName(node));
        panel.ProcessMessages();
        const QString path = imagesPath + QString::fromUtf8(node.folder) + PathDelimiter
            + QFile::decodeName(node.name);
        if (!QFile::remove(path)) {
            panel.ShowUpdateError(_("File access denied."));
            return false;
        }
        ++counter;
        progress.Show(deleted++, toDelete);
    }

    progress.Finish();
    panel.SetStatusText(_("Uploading of new images."));
    panel.SetFileText(QString());
    panel.ProcessMessages();
    // Pictures come faster than the connector's 50 ms wait, so its waits alone would leave the
    // panel unpainted and the cancel button deaf for the whole step.
    QElapsedTimer sinceMessages;
    sinceMessages.start();
    for (const TImageSyncNode &node : downloads.Nodes()) {
        if (sinceMessages.hasExpired(kMessageSliceMs)) {
            panel.ProcessMessages();
            sinceMessages.restart();
        }
        if (Cancelled())
            return false;
        const QString target = imagesPath + QString::fromUtf8(node.folder) + PathDelimiter
            + QFile::decodeName(node.name);
        syncAtEnd.wrote = true;
        if (!DownloadFile(panel, connector, _("Uploading of new images."), DisplayName(node),
                          PictureDownloadUrl(node.folder, node.name), kNoDigest, node.size, target,
                          std::nullopt, TReplaceSync::Deferred, DownloadLimits().pictureBytes)) {
            ReportUnlessCancelled(panel, _(kDownloadFailed));
            return false;
        }
        ++counter;
    }
    return true;
}

// The work folder goes at every end of a run, also when an error leaves it; only a folder that
// is an update's own work folder is deleted.
class TWorkFolderCleanup
{
public:
    ~TWorkFolderCleanup() { DeleteWorkFolder(); }
    static void DeleteWorkFolder()
    {
        const QString folder = AppContext().UpdateWorkFolder;
        if (!folder.isEmpty() && IsUpdateWorkFolder(folder))
            DeleteFolderTree(folder);
    }
};

} // namespace

TDataUpdateResult DataUpdate(TUpdatePanel &panel, TServerConnector &connector,
                             const TDataUpdateHooks &hooks)
{
    TAppContext &app = AppContext();
    TDataUpdateResult result;
    if (app.StartMode == TStartMode::NoUpdates)
        return result;
    // After an executable update the new executable counts as one updated file.
    uint32_t counter = app.StartMode == TStartMode::AfterCopy ? 1 : 0;
    result.filesUpdated = counter;
    if (app.StartMode == TStartMode::InstallCopy) {
        if (hooks.InstallationCopy)
            hooks.InstallationCopy();
        return result;
    }

    TWorkFolderCleanup cleanup;
    result.end = TDataUpdateResult::Stopped;
    panel.SetButtonDefault(TUpdateButton::Action, 0);
    panel.DisableButton(TUpdateButton::Action);
    panel.SetButtonDefault(TUpdateButton::Cancel, 1);
    panel.EnableButton(TUpdateButton::Cancel);

    const bool session = hooks.EnsureSession ? hooks.EnsureSession(kSessionAlwaysRelogin)
                                             : ::EnsureSession(kSessionAlwaysRelogin);
    if (!session) {
        app.OnlineSession = false;
        result.end = TDataUpdateResult::NoSession;
        return result;
    }
    if (Cancelled())
        return result;
    if (app.UpdateWorkFolder.isEmpty())
        app.UpdateWorkFolder = DataUpdateWorkFolder(QCoreApplication::applicationPid());
    // What a killed run left behind: replacements beside the installed files, its work folder.
    if (!app.InstallFolder.isEmpty())
        RemoveStaleReplacements(app.InstallFolder);
    RemoveStaleWorkFolders();

    const TFileStep library {QString::fromLatin1(lookup::kSqliteLibraryFileName),
                             "Unable to check the database library file. Access denied.",
                             TServerRequest::LibParams,
                             kLibraryConnectionWarning,
                             TServerRequest::LibDownload,
                             true,
                             true,
                             DownloadLimits().libraryBytes};
    const TFileStep database {QStringLiteral("database.sqb"),
                              "Unable to check the database file. Access denied.",
                              TServerRequest::DatabaseParams,
                              kDatabaseConnectionWarning,
                              TServerRequest::DatabaseDownload,
                              false,
                              false,
                              DownloadLimits().catalogueBytes};
    const auto stop = [&] {
        result.filesUpdated = counter;
        return result;
    };
    if (!RunFileStep(panel, connector, hooks, library, counter))
        return stop();
    if (!RunFileStep(panel, connector, hooks, database, counter))
        return stop();
    QString note;
    if (!RunPictureStep(panel, connector, counter, result, note))
        return stop();

    // Completion.
    panel.SetFileText(QString());
    panel.SetProgress(0);
    TWorkFolderCleanup::DeleteWorkFolder();
    panel.SetStatusText(counter > 0 ? FormatText(_("Update complete, files updated: %u."),
                                                 {QString::number(counter)})
                                    : _("Update complete."));
    // What the run left out, under the completion.
    panel.SetFileText(note);
    panel.SetButtonDefault(TUpdateButton::Action, 0);
    panel.DisableButton(TUpdateButton::Action);
    panel.SetButtonDefault(TUpdateButton::Cancel, 1);
    panel.EnableButton(TUpdateButton::Cancel);
    panel.Countdown(TUpdateButton::Cancel, _("Complete (%u)"), 5);
    panel.HidePanel();
    if (!hooks.UpdatesDisabled)
        WriteSettingText(app.UserSettingsKey.get(), Setting::LastUpdate, TodayAsYyyymmdd());
    result.end = TDataUpdateResult::Complete;
    result.filesUpdated = counter;
    return result;
}

void TImageSyncList::Append(TImageSyncNode node)
{
    const QByteArray key = node.folder + '\0' + node.name;
    if (!m_index.contains(key))
        m_index.insert(key, m_nodes.size());
    m_nodes.push_back(std::move(node));
}

const TImageSyncNode *TImageSyncList::Find(const QByteArray &folder, const QByteArray &name) const
{
    const auto it = m_index.constFind(folder + '\0' + name);
    return it == m_index.cend() ? nullptr : &m_nodes[*it];
}

bool TImageSyncList::SetAction(const QByteArray &folder, const QByteArray &name,
                               TImageSyncNode::Action action)
{
    const auto it = m_index.constFind(folder + '\0' + name);
    if (it == m_index.cend())
        return false;
    m_nodes[*it].action = action;
    return true;
}

void TImageSyncList::Clear()
{
    m_nodes.clear();
    m_index.clear();
}
