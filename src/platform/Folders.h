// ExecutableFileName, ExecutableFolder, TempFolder, UserAppDataFolder, SystemFolder: where the
// program and its data live.
#pragma once

#include <QString>

// Folder operations; every folder returned ends with the path delimiter.

// The running executable's full path (from /proc/self/exe, which resolves symbolic links),
// or argument 0 of the command line when that cannot be read.
QString ExecutableFileName();
QString ExecutableFolder();
// The user's temporary folder; the folder of argument 0 when there is none.
QString TempFolder();
// The user's application-data folder (the generic data location), created when missing;
// the folder of argument 0 when it cannot be found or created.
QString UserAppDataFolder();
// The system folder; only meaningful on Windows, so the empty text here.
QString SystemFolder();
