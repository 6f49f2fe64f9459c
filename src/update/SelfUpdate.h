// UpdateCheck, InstallationCopy, TSelfUpdateHooks: the program's update of its own executable,
// from the check after a login to the copy of the new executable into place.
//
// Three processes, one after the other. The old program logs in; the login panel's hook runs
// UpdateCheck: countdown, the executable's parameters, DownloadFile of `dravokupdate` into
// $TMPDIR/KVOR<pid>/, then StartHandOver (update/SessionHandOver): a pidfd of itself, an
// eventfd and a pipe, the only descriptors the new process inherits, are its three arguments.
// The new program reads the session while its main window is created (ReadHandOver), waits on
// the pidfd until the old one has ended, and in start mode 1 the splash window's start-mode
// handling runs InstallationCopy: the copy beside `dravokcatalog` renamed over it, then the
// hand-over to the installed copy in mode 2 (3 when the copy failed). The installed copy checks
// the session, remembers the user, runs the data update (which deletes the work folder) and
// shows the vendor and group panel.
#pragma once

#include "core/AppContext.h"

#include <QString>
#include <cstdint>
#include <functional>

class TServerConnector;
class TUpdatePanel;

// The installed executable and the downloaded new version of it, in the work folder.
inline const QString kInstalledExeName = QStringLiteral("dravokcatalog");
inline const QString kDownloadedExeName = QStringLiteral("dravokupdate");

// What the self-update needs from the program around it.
struct TSelfUpdateHooks
{
    // The machine setting KeepExe: the executable is never checked.
    bool KeepExeFlag = false;
    // The data update, run when the executable is current (or kept).
    std::function<void()> DataUpdate;
    // After a successful hand-over: the shutdown clean-up (which logs out) and the end of the
    // process. Empty: nothing (tests).
    std::function<void()> EndProcess;
    // Starts a program with the session handed over; empty: StartHandOver.
    std::function<bool(const QString &executable, TStartMode startMode)> StartHandOver;
    // The running executable; empty: ExecutableFileName().
    QString executableFile;
};

// How UpdateCheck ended (the panel has shown everything to the user).
enum class TUpdateCheckEnd : uint8_t {
    NotRun, // start mode 4, offline, or no live session
    Cancelled, // cancel during the countdown
    Failed, // a message was shown; neither the executable nor the data were updated
    DataUpdated, // the executable was current (or kept): the data update ran
    HandedOver, // the new executable runs; EndProcess has been called
};

// After a successful login: counts down on the update panel, then compares the installed
// executable with the one the server offers. A newer one is downloaded into the work folder as
// dravokupdate (its size and digest checked against the server's announcement before anything
// runs it) and started in start mode 1 with the session handed over; otherwise the data update
// runs. The panel is hidden at the end unless the process ends.
TUpdateCheckEnd UpdateCheck(TUpdatePanel &panel, TServerConnector &connector,
                            const TSelfUpdateHooks &hooks);

// Start mode 1, the new executable in the work folder: copies itself over the installed
// dravokcatalog (a replacement beside it, renamed over it when complete, with its execute
// permission), starts the installed copy in start mode 2 when that succeeded or 3 when it
// failed, and ends the process. Returns whether the copy succeeded (when EndProcess returns).
bool InstallationCopy(TUpdatePanel &panel, const TSelfUpdateHooks &hooks);
