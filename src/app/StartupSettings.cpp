// ReadStartupSettings: folders, server address and update rules from the two settings keys.
#include "app/StartupSettings.h"

#include "core/TextUtil.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"

TStartupSettings ReadStartupSettings(const QString &executableFolder,
                                     const QString &userAppDataFolder, const TSettingsKey *userKey,
                                     const QString &today)
{
    TStartupSettings s;
    if (auto machine = OpenMachineSettingsKey()) {
        s.MachineKeyOpened = true;
        s.InstallFolder = IncludeTrailingPathDelimiter(
            ReadSettingText(machine.get(), Setting::ApplicationPath, executableFolder));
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
    if (userKey && ReadSettingText(userKey, Setting::LastUpdate) == today)
        s.NoUpdatesThisRun = true;
    s.ProgramFolder = s.InstallFolder;
    return s;
}
