// TRefServer: the maker's web server in small, for tests and the demo; TRefServerConfig sets it
// up, TRefFault makes it misbehave, TRefRequest and TRefFeedback record what arrived.
#pragma once

#include "refserver/UsersFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Faults the reference server can be told to show, for one action or for every request.
enum class TRefFault {
    None,
    NeverReply, // read the request, never answer (until the fault is cleared)
    EmptyBody, // 200 with an empty body
    NotFound, // 404
    ServerError, // 500
    TruncatedBody, // announce the full length, send half, close the connection
    StallBody, // announce the full length, send half, then nothing until the fault is cleared
    OversizedBody, // a download sends the file, then 64 MiB more; its parameters stay the file's
    WrongDigest, // file parameters announce a digest that does not match the file
    RedirectWithoutSession, // the session check redirects to a URL without "PHPSESSID="
    ShortSessionId, // the session check redirects with a 25-character identifier
};

struct TRefServerConfig
{
    std::string root; // served files: the three update files and images/<digits>/
    std::string usersFile; // empty: no accounts (every login is refused)
    uint16_t port = 0; // 0: a free port, see Port()
    // Names of the three files in the root, as the client installs them.
    std::string exeName = "dravokcatalog";
    std::string libraryName = "libsqlite3.so";
    std::string databaseName = "database.sqb";
    // https instead of http when both are given (PEM files).
    std::string certFile;
    std::string keyFile;
    // Above 0: file bodies go out at most this many bytes per second (to watch the progress).
    int64_t bytesPerSecond = 0;
    // One line per request (method, action, status), never a session identifier or a field.
    std::function<void(const std::string &)> log;
    // What the server keeps and waits for (tests make them small): sessions (the longest unused
    // goes first; any unused for 24 minutes expire), requests remembered for Requests(), and
    // the time a client has for a request line and its headers.
    size_t maxSessions = 10000;
    size_t maxLoggedRequests = 10000;
    int headTimeMs = 10000;
};

// A feedback message as the server received it.
struct TRefFeedback
{
    std::string login, language, vendor, code, name, type, desc;
};

// What a test can check about a request that arrived.
struct TRefRequest
{
    std::string method;
    std::string version; // "HTTP/1.1", "HTTP/1.0"
    std::string target; // path and query, as sent
    std::string action; // "index", "login", "getdatabase", ..., "site/register"
    std::string contentType;
    std::string accept;
    std::string userAgent;
    bool hasCookie = false;
    bool hasAuthorization = false;
    int remotePort = 0; // the client's port: requests with the same one came on one connection
};

// The maker's web server as the client relies on it, for tests and the demo. Binds to 127.0.0.1
// only. Requests are "<path>?r=rovaro/rovaro/<action>&PHPSESSID=<id>..." on any path.
class TRefServer
{
public:
    explicit TRefServer(TRefServerConfig config);
    ~TRefServer();
    TRefServer(const TRefServer &) = delete;
    TRefServer &operator=(const TRefServer &) = delete;

    // Binds and starts serving in the background; throws ERefServerError when the port cannot
    // be bound or the users file is bad.
    void Start();
    void Stop();
    bool Running() const;

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>/index.php" (https with a certificate): the client's server address.
    std::string BaseUrl() const;

    // Switches; an empty action means every request.
    void SetFault(TRefFault fault, const std::string &action = std::string());
    void ClearFaults();
    // Every answer waits this long first.
    void SetDelayMs(int ms);
    // A fixed answer for an action instead of the normal one.
    void SetCannedReply(const std::string &action, int status, const std::string &body);
    // Closes the listening socket (connections are refused) or listens again on the same port.
    void SetRefuseConnections(bool refuse);
    // Forgets every session, so that the next session check gets a new identifier.
    void ForgetSessions();
    void SetUsers(std::vector<TRefUser> users);

    std::vector<TRefFeedback> Feedbacks() const;
    std::vector<TRefRequest> Requests() const;
    int RequestCount(const std::string &action) const;
    void ClearRequests();
    // The login of a session, empty when it is unknown or not logged in.
    std::string SessionLogin(const std::string &sessionId) const;
    size_t SessionCount() const;

    struct Impl;

private:
    void Listen();
    void Unlisten();

    TRefServerConfig m_config;
    uint16_t m_port = 0;
    std::unique_ptr<Impl> m_impl;
};

// The lower-case MD5 digest of a file (OpenSSL); empty when it cannot be read.
std::string FileMd5Hex(const std::string &path);
