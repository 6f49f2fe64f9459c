// ProcessHasEnded, AnyExecutableRunsFrom, FreeDiskBytes: what the update's sweeps and download
// limits ask of the system.
#pragma once

#include <QString>
#include <optional>

// True only when no process with this id exists (any other answer, a process of another user
// included, counts as running).
bool ProcessHasEnded(qint64 pid);

// True when a running process's executable lies inside `folder` (its resolved path). A process
// whose executable cannot be read is not counted.
bool AnyExecutableRunsFrom(const QString &folder);

// Bytes an unprivileged writer may still use on the file system that holds `path`; none when it
// cannot be asked.
std::optional<qint64> FreeDiskBytes(const QString &path);
