// KvorPipe: the session hand-over to a restarted process (StartHandOver, ReadHandOver,
// CloseHandOverHandles) and its bounded pipe reads and writes.
#pragma once

#include "core/AppContext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// Every pipe operation, and the wait for the started process's ready signal, ends after this.
inline constexpr int kHandOverTimeoutMs = 3000;
// A received string longer than this is refused (a login, a session identifier, a folder).
inline constexpr uint32_t kHandOverMaxString = 64 * 1024;

// The wire items: a 32-bit little-endian integer; a string as its 32-bit little-endian byte
// count and that many bytes, no terminator. The receiver cuts a string at its first zero byte.
// Each call moves its bytes within kHandOverTimeoutMs or fails.
bool WritePipeInt(int fd, int32_t value);
bool ReadPipeInt(int fd, int32_t &value);
bool WritePipeString(int fd, const QByteArray &bytes);
bool ReadPipeString(int fd, QByteArray &bytes);

// What the starting process sends after the start mode.
struct THandOverData
{
    QString login; // sent in UTF-8
    QByteArray password; // the kept password's bytes
    QByteArray sessionId;
    QString folder; // the starter's executable folder, ending with a separator
};

// The starting side, steps 1 to 5: the own process handle, the pipe and the ready event, the
// program started with the three descriptors as its three arguments, and the wait for its ready
// signal. Returns the pipe's write end, or -1 (and every hand-over handle closed) on failure.
// The handles stay held until CloseHandOverHandles or the process end.
int LaunchHandOver(const QString &executable);
// Step 6: the five items in order; false at the first failed write.
bool WriteHandOver(int writeFd, uint8_t startMode, const THandOverData &data);

// Starts `executable` with the session of this process (CurrentLogin, the keeper's password,
// SessionId and this executable's folder) in start mode 1, 2 or 3. Nothing of the session
// reaches the command line: it travels through the pipe only.
bool StartHandOver(const QString &executable, TStartMode startMode);

// The receiving side, early in the main window's creation: with exactly three arguments (after
// the program's path) that are descriptors of this process of the right kinds, takes the
// session, signals ready and waits, without a time limit, until the starter has ended. Sets
// StartMode (1, 2 or 3), OnlineSession, CurrentLogin, the keeper's password, SessionId and
// UpdateWorkFolder (only a folder IsUpdateWorkFolder accepts; otherwise it stays empty); in
// start mode 1 the starter's folder becomes InstallFolder and ProgramFolder (empty when it is
// not an existing folder outside the work folders, or did not arrive). Ends
// the process when the start mode cannot be read or is none of 1, 2, 3. Does nothing while
// OfflineMode is set or the start mode is 4.
void ReadHandOver(const QStringList &arguments);

// Closes every held hand-over descriptor.
void CloseHandOverHandles();
