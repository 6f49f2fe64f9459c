// UpdateCheck and InstallationCopy: the countdown, the checks of folder and name, the executable
// parameters, the download into the work folder, the start in mode 1 and the copy into place.
#include "update/SelfUpdate.h"

#include "core/AppContext.h"
#include "core/Prompt.h"
#include "core/Translation.h"
#include "platform/Folders.h"
#include "server/ServerConnector.h"
#include "server/ServerReplies.h"
#include "server/ServerRequests.h"
#include "update/FileReplace.h"
#include "update/FileRoutines.h"
#include "update/SessionHandOver.h"
#include "update/UpdatePanel.h"
#include "update/WorkFolders.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const char *const kConnectionWarning
    = "Unable to establish an internet connection. The connection is broken or server is "
      "overloaded. Check the connection and try again layer. Also the an internet connection can "
      "be blocked by antiviral software or firewalls.";
const char *const kExeUnchecked = "Unable to check the executable file. Access denied.";

// Owner, group and others may run what they may read; the new executable must run.
QFileDevice::Permissions Executable(QFileDevice::Permissions p)
{
    p |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ReadOwner
        | QFileDevice::ReadUser;
    if (p & QFileDevice::ReadGroup)
        p |= QFileDevice::ExeGroup;
    if (p & QFileDevice::ReadOther)
        p |= QFileDevice::ExeOther;
    return p;
}

bool HandOver(const TSelfUpdateHooks &hooks, const QString &executable, TStartMode mode)
{
    return hooks.StartHandOver ? hooks.StartHandOver(executable, mode)
                               : StartHandOver(executable, mode);
}

void DeleteWorkFolder()
{
    TAppContext &app = AppContext();
    if (IsUpdateWorkFolder(app.UpdateWorkFolder))
        DeleteFolderTree(app.UpdateWorkFolder);
    app.UpdateWorkFolder.clear();
}

// Steps 5 to 10: DataUpdated when the data update is to run; otherwise how the check ended.
TUpdateCheckEnd CheckExecutable(TUpdatePanel &panel, TServerConnector &connector,
                                const TSelfUpdateHooks &hooks)
{
    TAppContext &app = AppContext();
    // What killed runs left in the temporary folder goes before anything new is put there.
    RemoveStaleWorkFolders();
    if (hooks.KeepExeFlag)
        return TUpdateCheckEnd::DataUpdated;

    const QString running
        = hooks.executableFile.isEmpty() ? ExecutableFileName() : hooks.executableFile;
    const QFileInfo runningInfo(running);
    // The same folder, however it is reached (through a link or not).
    const QString runningFolder = runningInfo.absolutePath() + QLatin1Char('/');
    const QString installResolved = QFileInfo(app.InstallFolder).canonicalFilePath();
    if (app.InstallFolder != runningFolder
        && (installResolved.isEmpty()
            || installResolved != QFileInfo(runningFolder).canonicalFilePath())) {
        panel.ShowUpdateError(_("Current directory is not the installation directory."));
        return TUpdateCheckEnd::Failed;
    }
    if (runningInfo.fileName().toLower() != kInstalledExeName) {
        panel.ShowUpdateError(_("Wrong name of executable file."));
        return TUpdateCheckEnd::Failed;
    }
    const std::optional<TLocalFileInfo> local
        = LocalFileCheck(app.InstallFolder + kInstalledExeName);
    if (!local) {
        panel.ShowUpdateError(_(kExeUnchecked));
        return TUpdateCheckEnd::Failed;
    }

    TFileParams params;
    try {
        params = ParseFileParamsReply(connector.GetText(RequestUrl(TServerRequest::ExeParams)));
    } catch (const EKvorInetError &) {
        params.outcome = TFileParams::Failed; // any unusable outcome, a raised one too
    }
    // The cancel button ended the request: no warning about the connection.
    if (TUpdatePanel::CancelRequested())
        return TUpdateCheckEnd::Failed;
    qint64 size = local->size;
    QString digest = local->digest;
    switch (params.outcome) {
    case TFileParams::Disabled:
        break;
    case TFileParams::FileInfo:
        size = params.size;
        digest = params.hash;
        break;
    case TFileParams::Failed:
        panel.SetFileText(_("Error."));
        ShowMessage(TPromptKind::Warning, _(kConnectionWarning), TPromptButtons::Ok);
        return TUpdateCheckEnd::Failed;
    }
    if (size == local->size && digest == local->digest)
        return TUpdateCheckEnd::DataUpdated;

    if (TUpdatePanel::CancelRequested())
        return TUpdateCheckEnd::Failed;
    panel.SetStatusText(_("Downloading file."));
    panel.SetFileText(kInstalledExeName);
    app.UpdateWorkFolder = SelfUpdateWorkFolder(QCoreApplication::applicationPid());
    const QString downloaded = app.UpdateWorkFolder + kDownloadedExeName;
    // Nothing runs the download before its size and digest match the announcement.
    if (!DownloadFile(panel, connector, _("Downloading file."), kInstalledExeName,
                      RequestUrl(TServerRequest::ExeDownload), digest, size, downloaded,
                      Executable(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                 | QFileDevice::ReadGroup | QFileDevice::ReadOther),
                      TReplaceSync::Now, DownloadLimits().executableBytes)) {
        DeleteWorkFolder();
        return TUpdateCheckEnd::Failed;
    }
    if (HandOver(hooks, downloaded, TStartMode::InstallCopy)) {
        if (hooks.EndProcess)
            hooks.EndProcess();
        return TUpdateCheckEnd::HandedOver;
    }
    panel.ShowUpdateError(_(kExeUnchecked));
    DeleteWorkFolder();
    return TUpdateCheckEnd::Failed;
}

} // namespace

TUpdateCheckEnd UpdateCheck(TUpdatePanel &panel, TServerConnector &connector,
                            const TSelfUpdateHooks &hooks)
{
    const TAppContext &app = AppContext();
    // 1
    if (app.StartMode == TStartMode::NoUpdates || app.OfflineMode || !app.OnlineSession
        || app.SessionId.size() != kSessionIdLength)
        return TUpdateCheckEnd::NotRun;

    // 2
    panel.SetButtonCaption(TUpdateButton::Cancel, _("Cancel"));
    panel.SetButtonDefault(TUpdateButton::Action, 1);
    panel.SetButtonDefault(TUpdateButton::Cancel, 0);
    panel.EnableButton(TUpdateButton::Action);
    panel.EnableButton(TUpdateButton::Cancel);
    panel.SetStatusText(_("Checking for updates."));
    panel.SetFileText(_("Please wait..."));
    panel.SetProgress(0);
    panel.ShowPanel();

    // 3
    panel.Countdown(TUpdateButton::Action, _("Continue (%u)"), 3);
    panel.SetButtonCaption(TUpdateButton::Action, _("Continue"));
    panel.SetButtonDefault(TUpdateButton::Action, 0);
    panel.DisableButton(TUpdateButton::Action);
    panel.SetButtonDefault(TUpdateButton::Cancel, 1);
    panel.ProcessMessages();

    // 4
    if (TUpdatePanel::CancelRequested()) {
        panel.HidePanel();
        return TUpdateCheckEnd::Cancelled;
    }

    // 5-10
    TUpdateCheckEnd end = CheckExecutable(panel, connector, hooks);
    if (end == TUpdateCheckEnd::HandedOver)
        return end;
    // 11
    if (end == TUpdateCheckEnd::DataUpdated) {
        if (TUpdatePanel::CancelRequested())
            end = TUpdateCheckEnd::Cancelled;
        else if (hooks.DataUpdate)
            hooks.DataUpdate();
    }
    // 12
    panel.HidePanel();
    return end;
}

bool InstallationCopy(TUpdatePanel &panel, const TSelfUpdateHooks &hooks)
{
    const TAppContext &app = AppContext();
    // 1
    panel.SetButtonCaption(TUpdateButton::Cancel, _("Cancel"));
    panel.SetButtonDefault(TUpdateButton::Action, 0);
    panel.SetButtonDefault(TUpdateButton::Cancel, 1);
    panel.DisableButton(TUpdateButton::Action);
    panel.EnableButton(TUpdateButton::Cancel);
    panel.SetProgress(0);
    panel.SetButtonCaption(TUpdateButton::Action, _("Continue"));
    panel.SetButtonCaption(TUpdateButton::Cancel, _("Cancel"));
    TUpdatePanel::ClearRequests();
    panel.ShowPanel();
    panel.HideLoginPanel();
    panel.SetStatusText(_("Copying file."));

    // 2: the old process has ended (the hand-over waited for it). What a killed copy left
    // beside the installed executable goes first; the installed file is replaced in one rename,
    // keeping its permissions and the right to run.
    const QString running
        = hooks.executableFile.isEmpty() ? ExecutableFileName() : hooks.executableFile;
    // The copy goes only into the installation the starter ran from, never into a work folder
    // (the one this executable runs from included): without one there is nothing to copy over
    // and nobody to hand the session to.
    if (app.InstallFolder.isEmpty() || IsUpdateWorkFolder(app.InstallFolder)
        || QFileInfo(app.InstallFolder).canonicalFilePath() == QFileInfo(running).canonicalPath()) {
        panel.ShowUpdateError(_("Current directory is not the installation directory."));
        if (hooks.EndProcess)
            hooks.EndProcess();
        return false;
    }
    const QString installed = app.InstallFolder + kInstalledExeName;
    if (!app.InstallFolder.isEmpty())
        RemoveStaleReplacements(app.InstallFolder);
    const QFileInfo installedInfo(installed);
    const QFileDevice::Permissions permissions = Executable(
        installedInfo.exists() ? installedInfo.permissions() : QFile::permissions(running));
    const bool copied = CopyWithProgress(panel, running, installed, permissions);

    // 3, 4
    HandOver(hooks, installed, copied ? TStartMode::AfterCopy : TStartMode::AfterFailedCopy);
    if (hooks.EndProcess)
        hooks.EndProcess();
    return copied;
}
