// LoginUser, LogoutUser: a user logged in at the server or by the local profile, and out again.
#pragma once

#include <QString>
#include <functional>

class TDatabase;
class TServerConnector;
class TPasswordKeeper;

// Shows the password-recovery hint at the "I forgot my password" link; the window supplies it.
using TRecoveryHint = std::function<void()>;

// Logs a user in with the password the keeper holds: at the server when it can be reached and
// gives a verdict, otherwise (after asking) against the local profile in the user database.
// Success leaves CurrentLogin and CurrentUserId set; OnlineSession tells which of the two it was.
// Messages and the question go through the prompt seam. Errors of the user database are raised.
// `connector` may be null: the server then counts as unreachable.
bool LoginUser(const QString &login, TDatabase &userDb, TServerConnector *connector,
               TPasswordKeeper &keeper, const TRecoveryHint &showRecoveryHint = {});
// The same with the process's connector and keeper (false, with nothing shown, without a keeper).
bool LoginUser(const QString &login, TDatabase &userDb, const TRecoveryHint &showRecoveryHint = {});

// Tells the server the session ends (only for a live 26-character session while online; the
// reply and any error are ignored), then forgets the session and the current user in any case.
void LogoutUser(TServerConnector *connector);
void LogoutUser();
