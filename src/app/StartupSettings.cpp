// ReadStartupSettings: folders, server address and update rules from the two settings keys.
#include "app/StartupSettings.h"

#include "core/AppContext.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <utility>

// Reads the machine-wide key first, then the user's. Without a machine key the program runs
// offline from the executable's own folder, and UserDataFolder stays as TStartupSettings
// initialises it.
TStartupSettings ReadStartupSettings(const QString &executableFolder,
                                     const QString &userAppDataFolder, const TSettingsKey *userKey,
                                     const QString &today)
{
    TStartupSettings s;
    if (auto machine = OpenMachineSettingsKey()) {
        s.MachineKeyOpened = true;
        s.InstallFolder = IncludeTrailingPathDelimiter(
            ReadSettingText(machine.get(), Setting::ApplicationPath, executableFolder));
        // The default is joined without a separator, so userAppDataFolder must already end in one:
        // "/data/" gives "/data/DravokCD/".
        s.UserDataFolder = IncludeTrailingPathDelimiter(ReadSettingText(
            machine.get(), Setting::UserDBPath, userAppDataFolder + QStringLiteral("DravokCD")));
        s.ServerUrl = ReadSettingText(machine.get(), Setting::ApplicationURL).toUtf8();
        s.OfflineMode = s.ServerUrl.isEmpty();
        if (ReadSettingInt(machine.get(), Setting::DisableUpdates) > 0) {
            s.NoUpdatesThisRun = true;
            s.UpdatesDisabled = true;
        }
        s.KeepExeFlag = ReadSettingInt(machine.get(), Setting::KeepExe) > 0;
        machine->close();
    } else {
        s.InstallFolder = executableFolder;
        s.OfflineMode = true;
    }
    // An update already made today stops only this run's updates; UpdatesDisabled stays untouched.
    // userKey may be null.
    if (userKey && ReadSettingText(userKey, Setting::LastUpdate) == today)
        s.NoUpdatesThisRun = true;
    s.ProgramFolder = s.InstallFolder;
    return s;
}

namespace {

// One slot shared by the checks below: a later notice replaces an earlier one.
QString &StartupNotice()
{
    static QString notice;
    return notice;
}

} // namespace

bool SameFolder(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // Resolves symbolic links and "..". A missing folder resolves to an empty string, so without
    // the isEmpty test two different missing folders would count as the same.
    const QString resolved = QFileInfo(a).canonicalFilePath();
    return !resolved.isEmpty() && resolved == QFileInfo(b).canonicalFilePath();
}

// Call before CheckProgramFolderWritable: the offline mode set here makes that check return early,
// which keeps this notice.
void CheckInstallationFolder(TAppContext &app, const QString &executableFolder)
{
    if (SameFolder(app.InstallFolder, executableFolder))
        return;
    // A program already offline loses nothing, so its folders change without a notice.
    if (!app.OfflineMode)
        StartupNotice() = _("The program works offline: it was not started from the "
                            "installation folder named in its settings.");
    app.InstallFolder = executableFolder;
    app.ProgramFolder = executableFolder;
    app.OfflineMode = true;
}

bool FolderWritable(const QString &folder)
{
    // Creating or replacing files in a folder takes search permission as well as write permission.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// The test is passed in as a function, so a caller can substitute its own for FolderWritable. Only
// the notice is set; the modes stay as they are.
void CheckProgramFolderWritable(TAppContext &app, bool (*writable)(const QString &folder))
{
    const bool updating
        = app.StartMode == TStartMode::Normal || app.StartMode == TStartMode::AfterFailedCopy;
    if (app.OfflineMode || !updating || writable(app.ProgramFolder))
        return;
    StartupNotice() = _("The program and its catalogue cannot be updated: this user may not "
                        "write the program folder %1.")
                          .arg(QDir::toNativeSeparators(app.ProgramFolder));
}

QString TakeStartupNotice()
{
    // Empties the slot while reading it, so a second call returns an empty string.
    return std::exchange(StartupNotice(), QString());
}
