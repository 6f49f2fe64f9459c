// TServerRequest, RequestUrl, EnsureSession: the URLs of the program's requests and the
// session check.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

class TServerConnector;
class TFormFields;

// The requests the program sends. Every URL is the server address, "?r=rovaro/rovaro/", the
// action piece, the session parameter and the extra parameters, in this order, with the inserted
// values as they are (no percent-encoding).
enum class TServerRequest {
    SessionCheck, // "index" without a session, "index&PHPSESSID=..." with one
    Login,
    Logout,
    ExeParams,
    ExeDownload,
    LibParams,
    LibDownload,
    DatabaseParams,
    DatabaseDownload,
    PictureList,
    PictureDownload, // extra: "&dir=" folder "&name=" file name (PictureDownloadUrl)
    Feedback, // "detfeedback&sid=" + the session identifier, without "PHPSESSID="
};

QByteArray RequestUrl(TServerRequest request, const QByteArray &serverUrl,
                      const QByteArray &sessionId, const QByteArray &extra = QByteArray());
// The same with the process's server address and session identifier.
QByteArray RequestUrl(TServerRequest request, const QByteArray &extra = QByteArray());
QByteArray PictureDownloadUrl(const QByteArray &folder, const QByteArray &name);

// The two pages opened in the web browser (no session parameter).
QByteArray RegisterPageUrl(const QByteArray &serverUrl);
QByteArray RememberPageUrl(const QByteArray &serverUrl);

// The two fields of a login post, both UTF-8.
void AddLoginFields(TFormFields &fields, const QByteArray &loginUtf8,
                    const QByteArray &passwordUtf8);

// The modes of EnsureSession.
enum TSessionMode : uint8_t {
    kSessionCheckOnly = 0, // a changed identifier is stored, no login
    kSessionReloginIfChanged = 1, // log in again when the identifier changed
    kSessionAlwaysRelogin = 2, // always log in again
};

// Hands out the clear password for a login (the keeper's GetPassword); the caller wipes it.
using TPasswordSource = std::function<QByteArray()>;

// Checks (and renews) the session at the server. False without a request when OnlineSession is
// clear. The session check must answer "OK" at its first position and leave "PHPSESSID=" and a
// 26-character identifier in its last hop's query; when the identifier changed (or mode 2) it is
// stored and, in modes 1 and 2, the user logs in again with CurrentLogin and the password, which
// must be answered with "LOGGEDIN". Raised errors count as an empty reply or as "INVALID".
bool EnsureSession(uint8_t mode, TServerConnector &connector, const TPasswordSource &password);
