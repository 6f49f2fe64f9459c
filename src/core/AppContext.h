// TAppContext: the process-wide values (start mode, session, folders, language) and AppContext().
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

class TSettingsKey;

// The process-wide values: one object instead of globals scattered through the units.
// Everything here belongs to the user-interface thread unless its type says otherwise.
// How this process was started. The values are the numbers the session hand-over carries.
enum class TStartMode : uint8_t {
    Normal = 0, // an ordinary start
    InstallCopy
    = 1, // a new executable, run from the update's work folder, copies itself into place
    AfterCopy = 2, // the installed copy, started after a successful copy
    AfterFailedCopy = 3, // the program started again after a failed copy
    NoUpdates = 4, // no updates in this process
};

struct TAppContext
{
    TStartMode StartMode = TStartMode::Normal;
    bool OfflineMode = false;
    bool OnlineSession = false;
    QByteArray SessionId; // empty or 26 characters
    QString CurrentLogin;
    int32_t CurrentUserId = 0;
    QByteArray ServerUrl;

    // Folders, each ending with a path delimiter (or empty).
    QString InstallFolder;
    QString ProgramFolder;
    QString UserDataFolder;
    QString UpdateWorkFolder;

    // Clicks on the update panel's two buttons; the connector's worker reads the cancel flag.
    std::atomic<uint8_t> UpdateActionRequested {0};
    std::atomic<uint8_t> UpdateCancelRequested {0};

    // Interface language: "en" (index 0) or "ru" (index 1).
    QString LanguageCode = QStringLiteral("en");
    int LanguageIndex = 0;

    // The open per-user settings key, or none; shared so that its owner decides when it closes.
    std::shared_ptr<TSettingsKey> UserSettingsKey;

    // Back to the values of a new process (tests run several start-ups in one process).
    void Reset();

    // Prefix of the catalogue's language columns: "Eng" for English, empty for Russian.
    QString LanguageColumnPrefix() const;
};

TAppContext &AppContext();
