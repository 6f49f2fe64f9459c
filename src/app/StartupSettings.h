// TStartupSettings and ReadStartupSettings: what the main window's creation reads from the
// machine and user settings keys.
#pragma once

#include <QString>
#include <cstdint>

// What the main window's creation learns from the two settings keys, kept apart from the window so
// the rules can be checked on their own.
struct TStartupSettings
{
    QString InstallFolder;
    QString ProgramFolder;
    QString UserDataFolder;
    QByteArray ServerUrl;
    bool OfflineMode = false;
    bool UpdatesDisabled = false;
    bool KeepExeFlag = false;
    bool NoUpdatesThisRun = false; // TStartMode::NoUpdates: updates disabled or run today already
    bool MachineKeyOpened = false;
};

// Reads the machine key (then closes it) and checks "LastUpdate" in the open user key.
// `executableFolder` and `userAppDataFolder` are the defaults of the two folder values.
class TSettingsKey;
TStartupSettings ReadStartupSettings(const QString &executableFolder,
                                     const QString &userAppDataFolder, const TSettingsKey *userKey,
                                     const QString &today);
