// LoginUser and LogoutUser: server login with the kept password, local profile, logout.
#include "accounts/Login.h"

#include "accounts/PasswordKeeper.h"
#include "accounts/UserDatabase.h"
#include "core/AppContext.h"
#include "core/Exceptions.h"
#include "core/Prompt.h"
#include "core/Translation.h"
#include "server/FormFields.h"
#include "server/ServerConnector.h"
#include "server/ServerReplies.h"
#include "server/ServerRequests.h"

namespace {

// Logs a user in on the server and, if the user agrees, falls back to a local profile when no
// usable answer came. The session check runs first, then the login post, and markers in the reply
// text choose between success, refusal and fallback. The outcome is left in the shared application
// context, where this code sets a nonzero user id only for a local login. Logout notifies the
// server if it can, then clears the session and the id.
const char *const kConnectionWarning
    = "Unable to establish an internet connection. The connection is broken or server is "
      "overloaded. Check the connection and try again layer. Also the an internet connection "
      "can be blocked by antiviral software or firewalls.";

// The catalogue's key has bare line feeds; the question is shown with a carriage return after
// each of them, as it always was.
const char *const kLocalProfileQuestion
    = "Unable to establish an internet connection for password checking. The server may be "
      "overloaded. Check the connection and try again layer. Also an internet connection can be "
      "blocked by antiviral software or firewalls.\n\nYou can log in now by using the local "
      "profile. However some functions will be unavailable.\nLog in now by using local "
      "profile?";

QString LocalProfileQuestion()
{
    // Translation comes before the replacement because the lookup needs the key with bare line
    // feeds. A blank line, "\n\n", ends up as "\n\r\n\r".
    return _(kLocalProfileQuestion).replace(QLatin1Char('\n'), QStringLiteral("\n\r"));
}

// The login post; the reply (or "INVALID" when the post raised) replaces the fields in `list`.
void PostLogin(TServerConnector &connector, TPasswordKeeper &keeper, const QString &login,
               TFormFields &list)
{
    QByteArray clear = keeper.GetPassword();
    // The keeper holds the local 8-bit form; the server expects UTF-8.
    QString clearText = QString::fromLocal8Bit(clear);
    // Each form of the password is overwritten as soon as the next one has been made from it.
    WipeBytes(clear);
    QByteArray passwordUtf8 = clearText.toUtf8();
    clearText.fill(QLatin1Char('#'));
    AddLoginFields(list, login.toUtf8(), passwordUtf8);
    WipeBytes(passwordUtf8);

    QByteArray reply;
    try {
        TTimeoutScope timeouts(connector, kLoginTimeouts);
        reply = connector.PostForm(RequestUrl(TServerRequest::Login), list);
    } catch (const std::exception &) {
        // The same marker LoginUser adds when there is no session, so a failed post also leads
        // straight to the local profile question.
        reply = "INVALID";
    }
    list.SetText(reply);
    WipeBytes(reply);
}

} // namespace

bool LoginUser(const QString &login, TDatabase &userDb, TServerConnector *connector,
               TPasswordKeeper &keeper, const TRecoveryHint &showRecoveryHint)
{
    TAppContext &ctx = AppContext();
    ctx.CurrentUserId = 0;
    ctx.OnlineSession = true;

    bool sessionOk = false;
    if (connector) {
        TTimeoutScope timeouts(*connector, kLoginTimeouts);
        sessionOk = EnsureSession(kSessionCheckOnly, *connector,
                                  [&keeper] { return keeper.GetPassword(); });
    }
    if (!sessionOk)
        ctx.OnlineSession = false;

    // The list carries the password until the reply replaces it, and is wiped with "#" when it
    // goes, whatever the outcome.
    TFormFields list;
    // Still true only if the session check passed, which takes a connector, so a null one is never
    // dereferenced here.
    if (ctx.OnlineSession)
        PostLogin(*connector, keeper, login, list);
    else
        list.Add("INVALID");

    // Tested before "ERROR:", so a reply holding both markers counts as a login.
    if (list.Contains("LOGGEDIN")) {
        ctx.CurrentLogin = login;
        RememberUser(userDb, login, keeper.Digest());
        ctx.OnlineSession = true;
        return true;
    }

    ctx.OnlineSession = false;
    // A refusal by the server ends the attempt: the local profile is not offered. The marker may
    // be found elsewhere in the reply, but the message is built from the first line alone.
    if (list.Contains("ERROR:")) {
        if (showRecoveryHint)
            showRecoveryHint();
        const QString firstLine = list.Count() > 0
            ? QString::fromUtf8(list.Line(0).data(), qsizetype(list.Line(0).size()))
            : QString();
        ShowMessage(TPromptKind::Warning, _(ReplyErrorMessage(firstLine)));
        return false;
    }
    // A reply with none of the three markers, such as an unrelated page, gets this warning before
    // the question. "INVALID" skips it, as the question itself already reports the missing
    // connection.
    if (!list.Contains("INVALID"))
        ShowMessage(TPromptKind::Warning, _(kConnectionWarning));
    list.Wipe();

    if (ShowMessage(TPromptKind::Confirmation, LocalProfileQuestion(), TPromptButtons::YesNo)
        != TPromptResult::Yes)
        return false;

    // Zero means no match; the context then keeps user id 0 and stays offline.
    const int32_t userId = LocalLoginCheck(userDb, login, keeper.Digest());
    if (userId == 0) {
        ShowMessage(TPromptKind::Warning, _("The username or password is incorrect."));
        return false;
    }
    ctx.CurrentLogin = login;
    ctx.CurrentUserId = userId;
    return true;
}

bool LoginUser(const QString &login, TDatabase &userDb, const TRecoveryHint &showRecoveryHint)
{
    // Without a keeper the login fails with no message, after resetting the same two context
    // fields. A null connector is passed on and handled as being offline.
    TPasswordKeeper *keeper = PasswordKeeper();
    if (!keeper) {
        AppContext().OnlineSession = false;
        AppContext().CurrentUserId = 0;
        return false;
    }
    return LoginUser(login, userDb, ServerConnector(), *keeper, showRecoveryHint);
}

void LogoutUser(TServerConnector *connector)
{
    TAppContext &ctx = AppContext();
    // The request must precede the clearing below, since this test reads the session identifier.
    // The clearing happens even if the request is skipped or throws; CurrentLogin and
    // OnlineSession keep their values.
    if (connector && ctx.SessionId.size() == kSessionIdLength && ctx.OnlineSession
        && !ctx.OfflineMode) {
        try {
            TTimeoutScope timeouts(*connector, kLogoutTimeouts);
            connector->GetText(RequestUrl(TServerRequest::Logout));
        } catch (const std::exception &) {
            // Nothing depends on the server hearing of the logout.
        }
    }
    ctx.SessionId.clear();
    ctx.CurrentUserId = 0;
}

void LogoutUser()
{
    LogoutUser(ServerConnector());
}
