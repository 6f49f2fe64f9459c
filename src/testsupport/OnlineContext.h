// PrepareOnlineContext: the context of an online start with nobody logged in, for tests.
#pragma once

#include "core/AppContext.h"

#include <QByteArray>
#include <QString>

// Puts the process context into the state of an online start with nobody logged in yet: the
// server at `serverUrl`, the user database folder at `userDataFolder`.
inline void PrepareOnlineContext(const QByteArray &serverUrl, const QString &userDataFolder)
{
    TAppContext &ctx = AppContext();
    ctx.OfflineMode = false;
    ctx.OnlineSession = false;
    ctx.SessionId.clear();
    ctx.CurrentLogin.clear();
    ctx.CurrentUserId = 0;
    ctx.ServerUrl = serverUrl;
    ctx.UserDataFolder = userDataFolder;
    ctx.ProgramFolder.clear();
}
