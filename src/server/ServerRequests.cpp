// RequestUrl and the page URLs, AddLoginFields, EnsureSession: requests built, session
// checked and renewed.
#include "server/ServerRequests.h"

#include "core/AppContext.h"
#include "server/FormFields.h"
#include "server/ServerConnector.h"
#include "server/ServerReplies.h"

namespace {

// Builds request addresses by joining strings and uses them to check and renew the session held in
// the process-wide context. EnsureSession sends the check, takes the identifier from the query of
// the last hop, stores it if needed and then posts the login. The order matters, because the short
// form of RequestUrl reads the address and identifier from the context at the moment of the call.
const QByteArray kRequestPrefix("?r=rovaro/rovaro/");

const char *ActionPiece(TServerRequest request, bool withSession)
{
    switch (request) {
    case TServerRequest::SessionCheck:
        return withSession ? "index&" : "index";
    case TServerRequest::Login:
        return "login&";
    case TServerRequest::Logout:
        return "logout&";
    case TServerRequest::ExeParams:
        return "getmainexeparams&";
    case TServerRequest::ExeDownload:
        return "getmainexe&";
    case TServerRequest::LibParams:
        return "getlibsqliteparams&";
    case TServerRequest::LibDownload:
        return "getlibsqlite&";
    case TServerRequest::DatabaseParams:
        return "getdatabaseparams&";
    case TServerRequest::DatabaseDownload:
        return "getdatabase&";
    case TServerRequest::PictureList:
        return "getimages&";
    case TServerRequest::PictureDownload:
        return "getimage&";
    case TServerRequest::Feedback:
        return "detfeedback&sid=";
    }
    return "";
}

} // namespace

QByteArray RequestUrl(TServerRequest request, const QByteArray &serverUrl,
                      const QByteArray &sessionId, const QByteArray &extra)
{
    // Only a session check may go out without an identifier: it then ends in "index", with no "&"
    // and no parameter. Other requests keep their parameter even if the identifier is empty, as in
    // "login&PHPSESSID=".
    const bool checkWithoutSession = request == TServerRequest::SessionCheck && sessionId.isEmpty();
    QByteArray url = serverUrl + kRequestPrefix + ActionPiece(request, !checkWithoutSession);
    if (request == TServerRequest::Feedback)
        url += sessionId;
    else if (!checkWithoutSession)
        url += "PHPSESSID=" + sessionId;
    return url + extra;
}

QByteArray RequestUrl(TServerRequest request, const QByteArray &extra)
{
    const TAppContext &ctx = AppContext();
    return RequestUrl(request, ctx.ServerUrl, ctx.SessionId, extra);
}

QByteArray PictureDownloadUrl(const QByteArray &folder, const QByteArray &name)
{
    return RequestUrl(TServerRequest::PictureDownload, "&dir=" + folder + "&name=" + name);
}

QByteArray RegisterPageUrl(const QByteArray &serverUrl)
{
    return serverUrl + "?r=site/register";
}

QByteArray RememberPageUrl(const QByteArray &serverUrl)
{
    return serverUrl + "?r=site/remember";
}

void AddLoginFields(TFormFields &fields, const QByteArray &loginUtf8,
                    const QByteArray &passwordUtf8)
{
    // The field names carry their own "=", so it belongs to the string passed to AddField.
    fields.AddField("LoginForm[username]=", loginUtf8);
    fields.AddField("LoginForm[password]=", passwordUtf8);
}

bool EnsureSession(uint8_t mode, TServerConnector &connector, const TPasswordSource &password)
{
    TAppContext &ctx = AppContext();
    if (!ctx.OnlineSession)
        return false;

    QByteArray reply;
    try {
        reply = connector.GetText(RequestUrl(TServerRequest::SessionCheck));
    } catch (const EComCodeException &) {
        reply.clear();
    }
    if (!SessionCheckReplyOk(reply))
        return false;
    // Has to be read before the login post, while the connector's last request is still the
    // session check.
    const std::optional<QByteArray> id = SessionIdFromQuery(connector.FinalUrlQuery());
    if (!id)
        return false;
    // An unchanged identifier is enough for modes 0 and 1; mode 2 goes on to the login regardless.
    if (*id == ctx.SessionId && mode != kSessionAlwaysRelogin)
        return true;

    // Stored before the login because the login URL takes its identifier from the context. It
    // stays stored if the login is then refused.
    ctx.SessionId = *id;
    if (mode == kSessionCheckOnly)
        return true;

    QByteArray loginReply;
    {
        TFormFields fields;
        // An empty TPasswordSource cannot be called, so it stands for an empty password.
        QByteArray clear = password ? password() : QByteArray();
        AddLoginFields(fields, ctx.CurrentLogin.toUtf8(), clear);
        WipeBytes(clear);
        try {
            loginReply = connector.PostForm(RequestUrl(TServerRequest::Login), fields);
        } catch (const EComCodeException &) {
            loginReply = "INVALID";
        }
        // Comes after the try block, since the post needs the fields; it runs both after a reply
        // and after a caught EComCodeException.
        fields.Wipe();
    }
    return loginReply.contains("LOGGEDIN");
}
