// TAppContext: back to start-up values, the language column prefix, and the one instance.
#include "core/AppContext.h"

namespace {
// Supplies the context's start-up values and its language column prefix. Reset repeats the
// header's member initialisers, so a new field needs a line there too.
const char *const kLanguageColumnPrefix[3] = {"Eng", "", "Deu"};
}

QString TAppContext::LanguageColumnPrefix() const
{
    // An index outside 0 to 2 falls back to English: -1 and 7 both give "Eng".
    const int index = (LanguageIndex >= 0 && LanguageIndex < 3) ? LanguageIndex : 0;
    return QString::fromLatin1(kLanguageColumnPrefix[index]);
}

void TAppContext::Reset()
{
    StartMode = TStartMode::Normal;
    OfflineMode = false;
    OnlineSession = false;
    SessionId.clear();
    CurrentLogin.clear();
    CurrentUserId = 0;
    ServerUrl.clear();
    InstallFolder.clear();
    ProgramFolder.clear();
    UserDataFolder.clear();
    UpdateWorkFolder.clear();
    UpdateActionRequested = 0;
    UpdateCancelRequested = 0;
    LanguageCode = QStringLiteral("en");
    LanguageIndex = 0;
    // Drops only this reference; other holders keep the key alive.
    UserSettingsKey.reset();
}

TAppContext &AppContext()
{
    static TAppContext context;
    return context;
}
