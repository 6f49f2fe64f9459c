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

struct TAppContext;

// True when the two texts name the same folder: equal, or equal once symbolic links are
// resolved (an installation reached through a link is the same installation).
bool SameFolder(const QString &a, const QString &b);

// The start-up's check of the installation folder against the executable's own. When they are
// not the same folder, the executable's folder is used for both folders and the program runs
// offline; when that check is what takes the program offline, the reason is kept for
// TakeStartupNotice.
void CheckInstallationFolder(TAppContext &app, const QString &executableFolder);

// True when this user may create and rename files in the folder (access(2) with W_OK and X_OK).
bool FolderWritable(const QString &folder);

// The start-up's check that the updates can write the program folder: for a user who may not (a
// system installation whose folder belongs to the group that updates it), an online start (or
// the start after a copy that failed) keeps the reason for TakeStartupNotice; the updates run as
// ever and leave the installed files as they are. `writable` is the probe.
void CheckProgramFolderWritable(TAppContext &app,
                                bool (*writable)(const QString &folder) = FolderWritable);

// Why the start-up took the program offline or left out the updates, in the interface language,
// once: later calls give the empty text.
QString TakeStartupNotice();
