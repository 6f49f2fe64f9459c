// DataUpdate, TDataUpdateHooks, TDataUpdateResult, TImageSyncList: bringing the SQLite library,
// the catalogue and the pictures in line with the server.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TServerConnector;
class TUpdatePanel;

// What the data update needs from the program around it.
struct TDataUpdateHooks
{
    // The session renewal before the run (always mode 2); empty: the process's EnsureSession.
    std::function<bool(uint8_t mode)> EnsureSession;
    // The user database holds the SQLite library: closed before the library is replaced and
    // opened again afterwards, also when the copy failed. Empty: nothing to do.
    std::function<void()> CloseUserDatabase;
    std::function<void()> OpenUserDatabase;
    // Start mode 1: the new executable's installation copy, which ends the process. The data
    // update does nothing else in that mode.
    std::function<void()> InstallationCopy;
    // The machine setting DisableUpdates: a complete run then writes no "LastUpdate".
    bool UpdatesDisabled = false;
};

// How a run ended, for the caller and the tests (the panel has shown everything to the user).
struct TDataUpdateResult
{
    enum End : uint8_t {
        NotRun, // start mode 4, or the installation copy returned
        NoSession, // the session could not be renewed: OnlineSession cleared
        Stopped, // a failure (its message shown) or a cancel
        Complete,
    };
    End end = NotRun;
    uint32_t filesUpdated = 0; // the updated-files counter
    // Lines of the picture list passed over: names this program does not store (not valid
    // UTF-8, too long for the file system, the temporary files' own prefix), and lines whose size
    // cannot be read (failed: such a picture could not be checked).
    uint32_t picturesSkipped = 0;
    uint32_t picturesFailed = 0;
};

// The data update, after a login or in start mode 2, inside the update panel: the library
// (libsqlite3.so of the install folder), the catalogue (database.sqb), then the pictures of the
// program folder's images/<digits>/ folders against the server's complete list. Progress and
// messages go to the panel; the cancel button stops the current step at its next check. A
// complete run hides the panel after "Complete (%u)" and records today as "LastUpdate" (unless
// updates are disabled); every other end deletes the work folder and records nothing. An
// images/ folder that is a symbolic link is never written through: the picture step is skipped
// and the panel says why.
TDataUpdateResult DataUpdate(TUpdatePanel &panel, TServerConnector &connector,
                             const TDataUpdateHooks &hooks);

// One picture of the picture step: a local file or one to download.
struct TImageSyncNode
{
    enum Action : uint8_t { Keep = 0, Download = 1, Delete = 2 };
    Action action = Keep;
    QByteArray folder; // decimal digits
    QByteArray name; // a plain file name
    qint64 size = 0; // local: the file's; download: the server list's (takes no part in matching)
};

// The list of the picture step. Nodes of one folder are appended together, so a folder is found
// by its first node and a name within the run of nodes that starts there (exact comparisons).
class TImageSyncList
{
public:
    void Append(TImageSyncNode node);
    // The node of `name` in `folder`, or null.
    const TImageSyncNode *Find(const QByteArray &folder, const QByteArray &name) const;
    // Sets the action of `name` in `folder`; false when the list has no such node.
    bool SetAction(const QByteArray &folder, const QByteArray &name, TImageSyncNode::Action action);
    const std::vector<TImageSyncNode> &Nodes() const { return m_nodes; }
    void Clear();

private:
    std::vector<TImageSyncNode> m_nodes;
    // Folder and name of each node to its index (the first one of that name), so thousands of
    // pictures do not cost a walk through the list each.
    QHash<QByteArray, size_t> m_index;
};
