// TRefServer: the reference server on cpp-httplib; TRefServer::Impl answers each action and
// keeps sessions and faults, and FileMd5Hex gives the digests of the served files.
#include "refserver/RefServer.h"

#include "refserver/GuardedHttp.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Handle strips this from the r parameter and SessionCheck puts it back into its redirects. An r
// without it is taken whole, so "rovaro/rovaro/login" and "login" both mean the action "login".
const std::string kActionPrefix = "rovaro/rovaro/";
const char *const kTextType = "text/plain; charset=utf-8";
const char *const kHtmlType = "text/html; charset=utf-8";
constexpr size_t kChunkBytes = size_t {256} * 1024;
constexpr size_t kOversizeBytes = size_t {64} * 1024 * 1024;
// What the server keeps, bounded: a client that sends requests for ever must not make it grow.
constexpr size_t kMaxLoggedTarget = 2048;
constexpr std::chrono::minutes kSessionLifetime {24}; // PHP's default, unused that long

// The texts after "ERROR:" that the client's message catalogue carries.
const char *const kLoginRefused = "ERROR:The username is incorrect or account is locked.";
const char *const kWrongFormat = "ERROR:Wrong data format.";
const char *const kNotRegistered = "ERROR:Register to receive updates.";

bool AllDigits(const std::string &text)
{
    // The empty text is refused by itself, because all_of over nothing is true. The plain
    // comparison keeps the locale out of it.
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool PlainName(const std::string &name)
{
    // Accepts a single path component, so that a name joined to a folder stays directly in it. The
    // length 3 keeps the NUL character in the set; without it the string would end before the NUL.
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// PHP's default identifiers: 26 characters of 0-9 and a-v (5 bits each).
std::string NewSessionId(size_t length = 26)
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuv";
    std::string id(length, '0');
    // The index runs from 0 to 31, matching the 32 characters, so the terminating NUL is not
    // picked. 26 characters of 5 bits make 130 random bits.
    for (char &c : id)
        c = alphabet[randombytes_uniform(32)];
    return id;
}

// A missing parameter and an empty one look the same to the caller; where the difference counts,
// has_param is asked directly.
std::string ParamOf(const httplib::Request &req, const char *name)
{
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// Whether `path`, with every link resolved, is a regular file inside the resolved `folder`: a
// link in the served tree must not lead out of it.
bool RegularFileInside(const fs::path &path, const fs::path &folder)
{
    std::error_code ec;
    const fs::path base = fs::canonical(folder, ec);
    if (ec)
        return false;
    // canonical fails for a path that does not exist, so a missing file gives false here too.
    const fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(real, ec))
        return false;
    // Compared by path components, not as text, so that /srv/images2 does not pass as inside
    // /srv/images. For that folder, /srv/images/3/a.png gives "3/a.png" and is accepted, while
    // /srv/other/x gives "../other/x" and is refused.
    const fs::path relative = real.lexically_relative(base);
    return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

// What Digest remembers of a file: hex is reused as long as size and mtime are unchanged.
struct DigestEntry
{
    uintmax_t size = 0;
    fs::file_time_type mtime;
    std::string hex;
};

} // namespace

// Any failure gives an empty string. That cannot be mistaken for a digest, since even an empty
// file has one of 32 digits.
std::string FileMd5Hex(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        return {};
    std::vector<char> buffer(kChunkBytes);
    // The last read usually sets the end flag and still delivers bytes, so they are hashed before
    // the stream is tested again. A file of 600 KiB goes through as 256, 256 and 88 KiB.
    while (file) {
        file.read(buffer.data(), std::streamsize(buffer.size()));
        const std::streamsize n = file.gcount();
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), size_t(n)) != 1)
            return {};
    }
    // A short last read sets the fail bit as well as the end bit, so the bad bit is what tells a
    // read error from the normal end.
    if (file.bad())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3A becomes "3" and then "a".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
    }
    return text;
}

// State shared by the connection threads, which enter through Handle, and the thread that controls
// the server. The mutex guards the maps, the lists, the delay and the generation. Waits on wake
// give the mutex up while they sleep and test their condition again when a fault or the generation
// changes.
struct TRefServer::Impl
{
    TRefServer *owner = nullptr;
    mutable std::mutex mutex;
    std::condition_variable wake;
    uint64_t generation = 0; // raised when the listener stops, to release waiting answers
    // Set while SetRefuseConnections has taken the listener away; Running still answers true then.
    bool refusing = false;

    // Keyed by action without the prefix; the entry under the empty string serves the actions that
    // have none of their own.
    std::map<std::string, TRefFault> faults;
    int delayMs = 0;
    // Status and body by action, sent in place of the real answer.
    std::map<std::string, std::pair<int, std::string>> canned;
    struct TSession
    {
        std::string login; // "" while not logged in
        std::chrono::steady_clock::time_point used;
    };
    std::map<std::string, TSession> sessions;
    // Login searches with the result of LowerLogin, so the logins here must be in that same form
    // to be found.
    std::vector<TRefUser> users;
    std::vector<TRefFeedback> feedbacks;
    std::deque<TRefRequest> requests; // the latest maxLoggedRequests
    std::map<std::string, DigestEntry> digests;

    // Declared before the server and so destroyed after it: connections still using the context
    // are ended first.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> tls {nullptr, SSL_CTX_free};
    std::unique_ptr<TGuardedHttpServer> server;

    // The action's own fault wins over the general one. The caller holds the mutex.
    TRefFault FaultFor(const std::string &action) const
    {
        auto it = faults.find(action);
        if (it != faults.end())
            return it->second;
        it = faults.find(std::string());
        return it != faults.end() ? it->second : TRefFault::None;
    }

    // Waits (while the fault holds) until it is cleared or the listener goes; true when the
    // request is to be answered normally afterwards.
    bool WaitWhileNeverReply(std::unique_lock<std::mutex> &lock, const std::string &action)
    {
        // Compared with a copy, not with a flag: if the listener stops and a new one starts while
        // this thread sleeps, the number still differs.
        const uint64_t gen = generation;
        wake.wait(lock,
                  [&] { return generation != gen || FaultFor(action) != TRefFault::NeverReply; });
        return generation == gen;
    }

    // Takes the mutex itself, so the caller must not hold it. It is free during the hashing, so
    // that a large file does not hold up other requests; two requests may then hash the same file,
    // and the later result is stored.
    std::string Digest(const fs::path &path)
    {
        std::error_code ec;
        // Size and time are read before the hashing. If the file changes meanwhile, the entry
        // carries the old values, and the next call sees the difference and hashes again.
        const uintmax_t size = fs::file_size(path, ec);
        const fs::file_time_type mtime = fs::last_write_time(path, ec);
        if (ec)
            return {};
        {
            std::lock_guard lock(mutex);
            auto it = digests.find(path.string());
            if (it != digests.end() && it->second.size == size && it->second.mtime == mtime)
                return it->second.hex;
        }
        std::string hex = FileMd5Hex(path.string());
        std::lock_guard lock(mutex);
        digests[path.string()] = DigestEntry {size, mtime, hex};
        return hex;
    }

    // An unknown session and one that is not logged in both give an empty string. The caller holds
    // the mutex.
    std::string LoggedInSession(const std::string &id) const
    {
        auto it = sessions.find(id);
        return it == sessions.end() ? std::string() : it->second.login;
    }

    // A known session, marked as used now (the caller holds the mutex).
    bool TouchSession(const std::string &id)
    {
        auto it = sessions.find(id);
        if (it == sessions.end())
            return false;
        it->second.used = std::chrono::steady_clock::now();
        return true;
    }

    // Room for one more session: the expired ones go, and at the limit the longest unused.
    void MakeRoomForSession()
    {
        // The caller holds the mutex and inserts its session before letting go, so the room made
        // here cannot be taken by another request.
        const auto now = std::chrono::steady_clock::now();
        for (auto it = sessions.begin(); it != sessions.end();)
            it = now - it->second.used > kSessionLifetime ? sessions.erase(it) : std::next(it);
        // A maxSessions of 0 counts as 1. An empty map therefore returns here, and min_element
        // below finds a real entry to erase. One removal is enough, since each new session passes
        // through here: with a limit of 3 and 3 live sessions, one goes and the new one makes 3
        // again.
        if (sessions.size() < std::max<size_t>(1, owner->m_config.maxSessions))
            return;
        sessions.erase(std::min_element(sessions.begin(), sessions.end(), [](auto &a, auto &b) {
            return a.second.used < b.second.used;
        }));
    }

    void Handle(const httplib::Request &req, httplib::Response &res);
    void SessionCheck(const httplib::Request &req, httplib::Response &res, TRefFault fault);
    void Login(const httplib::Request &req, httplib::Response &res);
    void FileParams(const std::string &file, TRefFault fault, httplib::Response &res);
    void SendFile(const fs::path &path, const std::string &action, TRefFault fault,
                  httplib::Response &res);
    void PictureList(httplib::Response &res);
    void Feedback(const httplib::Request &req, httplib::Response &res);
};

// Each request is logged first, then delayed or held, then answered by a canned reply, by a fault
// or by its action, in that order. A canned reply thus wins over EmptyBody, NotFound and
// ServerError, but NeverReply holds it back until the fault is lifted.
void TRefServer::Impl::Handle(const httplib::Request &req, httplib::Response &res)
{
    const std::string r = ParamOf(req, "r");
    const std::string action = r.rfind(kActionPrefix, 0) == 0 ? r.substr(kActionPrefix.size()) : r;
    TRefFault fault;
    int delay;
    {
        std::unique_lock lock(mutex);
        TRefRequest seen;
        seen.method = req.method;
        seen.version = req.version;
        seen.target = req.target.substr(0, kMaxLoggedTarget);
        seen.action = action;
        seen.contentType = req.get_header_value("Content-Type");
        seen.accept = req.get_header_value("Accept");
        seen.userAgent = req.get_header_value("User-Agent");
        seen.hasCookie = req.has_header("Cookie");
        seen.hasAuthorization = req.has_header("Authorization");
        seen.remotePort = req.remote_port;
        requests.push_back(std::move(seen));
        // One entry comes in per call, so dropping one keeps the limit; with a limit of 0 the log
        // stays empty.
        if (requests.size() > owner->m_config.maxLoggedRequests)
            requests.pop_front();
        delay = delayMs;
        if (delay > 0) {
            // The mutex is free during the delay, so other requests and the setters go on. A
            // stopping listener cuts the delay short. The length was copied before, so SetDelayMs
            // does not change a wait already begun.
            const uint64_t gen = generation;
            wake.wait_for(lock, std::chrono::milliseconds(delay),
                          [&] { return generation != gen; });
        }
        // Looked up after the delay, so a fault set or cleared meanwhile counts for this request.
        fault = FaultFor(action);
        if (fault == TRefFault::NeverReply) {
            if (!WaitWhileNeverReply(lock, action)) {
                res.status = 503;
                return;
            }
            // NeverReply may have been replaced by another fault and not just cleared, so the
            // lookup is repeated.
            fault = FaultFor(action);
        }
        // Read under the mutex, because SetCannedReply and ClearFaults may change the map from
        // another thread.
        auto it = canned.find(action);
        if (it != canned.end()) {
            res.status = it->second.first;
            res.set_content(it->second.second, kTextType);
            return;
        }
    }
    switch (fault) {
    case TRefFault::EmptyBody:
        res.status = 200;
        res.set_content(std::string(), kTextType);
        return;
    case TRefFault::NotFound:
        res.status = 404;
        res.set_content("Not found", kTextType);
        return;
    case TRefFault::ServerError:
        res.status = 500;
        res.set_content("Internal server error", kTextType);
        return;
    // Faults that spoil just a part of an answer, such as WrongDigest or StallBody, are left to
    // SessionCheck, FileParams and SendFile.
    default:
        break;
    }

    const fs::path root(owner->m_config.root);
    if (action == "index")
        return SessionCheck(req, res, fault);
    if (action == "login")
        return Login(req, res);
    if (action == "site/register") {
        res.set_content("<!DOCTYPE html><html><head><title>Register new user</title></head><body>"
                        "<h1>Register new user</h1><p>Accounts of this server are added by its "
                        "administrator to the users file.</p></body></html>",
                        kHtmlType);
        return;
    }
    if (action == "site/remember") {
        res.set_content("<!DOCTYPE html><html><head><title>Password recovery</title></head><body>"
                        "<h1>Password recovery</h1><p>Ask the administrator of this server for a "
                        "new password.</p></body></html>",
                        kHtmlType);
        return;
    }
    // Feedback names its session in sid and not in PHPSESSID, so it is handled before the common
    // lookup.
    if (action == "detfeedback")
        return Feedback(req, res);

    std::string login;
    {
        std::lock_guard lock(mutex);
        // Using any of the actions from here on keeps the session from expiring. The login is
        // copied, so that the rest runs without the mutex and file work does not block other
        // requests.
        TouchSession(ParamOf(req, "PHPSESSID"));
        login = LoggedInSession(ParamOf(req, "PHPSESSID"));
    }
    if (action == "logout") {
        std::lock_guard lock(mutex);
        // The session stays and loses its login, so the same identifier can log in again. An
        // unknown session gets "OK" as well.
        auto it = sessions.find(ParamOf(req, "PHPSESSID"));
        if (it != sessions.end())
            it->second.login.clear();
        res.set_content("OK", kTextType);
        return;
    }

    const bool isDownload = action == "getmainexe" || action == "getlibsqlite"
        || action == "getdatabase" || action == "getimage";
    const bool isText = action == "getmainexeparams" || action == "getlibsqliteparams"
        || action == "getdatabaseparams" || action == "getimages";
    // Tested before the login, so an unknown action gives 404 whether or not the client is logged
    // in.
    if (!isDownload && !isText) {
        res.status = 404;
        res.set_content("Unknown request", kTextType);
        return;
    }
    if (login.empty()) {
        // The refusal follows the kind of answer: a download fails by its status 403, a text
        // action carries the error text in its body.
        if (isDownload) {
            res.status = 403;
            res.set_content("Forbidden", kTextType);
        } else {
            res.set_content(kNotRegistered, kTextType);
        }
        return;
    }
    const TRefServerConfig &config = owner->m_config;
    if (action == "getmainexeparams")
        return FileParams(config.exeName, fault, res);
    if (action == "getlibsqliteparams")
        return FileParams(config.libraryName, fault, res);
    if (action == "getdatabaseparams")
        return FileParams(config.databaseName, fault, res);
    if (action == "getmainexe")
        return SendFile(root / config.exeName, action, fault, res);
    if (action == "getlibsqlite")
        return SendFile(root / config.libraryName, action, fault, res);
    if (action == "getdatabase")
        return SendFile(root / config.databaseName, action, fault, res);
    if (action == "getimages")
        return PictureList(res);
    // getimage: only images/<digits>/<plain name> can be reached.
    const std::string dir = ParamOf(req, "dir");
    const std::string name = ParamOf(req, "name");
    // dir=12 and name=a.png lead to images/12/a.png; a dir of ".." fails on its characters and a
    // name of "../x" on its slash.
    if (!AllDigits(dir) || !PlainName(name)) {
        res.status = 404;
        res.set_content("Not found", kTextType);
        return;
    }
    // Links inside the folders are followed only as far as they stay among the pictures.
    if (!RegularFileInside(root / "images" / dir / name, root / "images")) {
        res.status = 404;
        res.set_content("Not found", kTextType);
        return;
    }
    // SendFile checks again, but against the whole root. The narrower check above is what keeps a
    // link among the pictures from reaching the other served files, such as the database.
    SendFile(root / "images" / dir / name, action, fault, res);
}

// Without a known session the client gets a fresh identifier in a redirect to the same action;
// when it follows, the identifier is found and the answer is "OK".
void TRefServer::Impl::SessionCheck(const httplib::Request &req, httplib::Response &res,
                                    TRefFault fault)
{
    const std::string base = req.path + "?" + "r=" + kActionPrefix + "index";
    // The two redirects made for faults carry these marks. Without this early answer the followed
    // redirect would meet the same fault again and go round without end.
    if (req.has_param("nosession") || req.has_param("short")) {
        res.set_content("OK", kTextType);
        return;
    }
    if (fault == TRefFault::RedirectWithoutSession) {
        res.set_redirect(base + "&nosession=1", 302);
        return;
    }
    if (fault == TRefFault::ShortSessionId) {
        // One character less than the normal 26. The identifier is not stored, so a Login with it
        // is answered "INVALID".
        res.set_redirect(base + "&short=1&PHPSESSID=" + NewSessionId(25), 302);
        return;
    }
    const std::string id = ParamOf(req, "PHPSESSID");
    {
        std::lock_guard lock(mutex);
        // An identifier the server does not know is not adopted: the client gets a fresh one
        // instead.
        if (!id.empty() && TouchSession(id)) {
            res.set_content("OK", kTextType);
            return;
        }
    }
    std::string fresh = NewSessionId();
    {
        std::lock_guard lock(mutex);
        // The test for a duplicate, the making of room and the insertion share one lock, so no
        // other request can take the identifier in between. Room is made before the insertion, so
        // the new session cannot be the one removed.
        while (sessions.count(fresh))
            fresh = NewSessionId();
        MakeRoomForSession();
        sessions[fresh] = TSession {std::string(), std::chrono::steady_clock::now()};
    }
    // PHP offers the session as a cookie too; the client must not send it back.
    res.set_header("Set-Cookie", "PHPSESSID=" + fresh + "; path=/");
    res.set_redirect(base + "&PHPSESSID=" + fresh, 302);
}

// Checks the session, then the form, then the account. The mutex is held for the lookups and given
// up for the slow password check, so whatever was found before must be copied or looked up again
// afterwards.
void TRefServer::Impl::Login(const httplib::Request &req, httplib::Response &res)
{
    const std::string id = ParamOf(req, "PHPSESSID");
    std::unique_lock lock(mutex);
    if (id.empty() || !TouchSession(id)) {
        res.set_content("INVALID", kTextType);
        return;
    }
    if (!req.has_param("LoginForm[username]") || !req.has_param("LoginForm[password]")) {
        res.set_content(kWrongFormat, kTextType);
        return;
    }
    // A name that is not strict UTF-8 names nobody (an overlong "A" is no "a").
    if (!IsValidUtf8(req.get_param_value("LoginForm[username]"))) {
        res.set_content(kLoginRefused, kTextType);
        return;
    }
    const std::string login = LowerLogin(req.get_param_value("LoginForm[username]"));
    const auto user = std::find_if(users.begin(), users.end(),
                                   [&](const TRefUser &u) { return u.login == login; });
    // An unknown name gets the same text as a wrong password, so the text does not tell which
    // names exist.
    if (user == users.end()) {
        res.set_content(kLoginRefused, kTextType);
        return;
    }
    // A copy, because SetUsers may replace the list once the mutex is free, and the iterator would
    // then point at nothing.
    const TRefUser account = *user;
    lock.unlock(); // the hash check takes a while; other requests go on meanwhile
    std::string password = req.get_param_value("LoginForm[password]");
    const bool good = VerifyPassword(account.passwordHash, password);
    // Wipes this copy before its memory is given back; unlike a plain memset, the call is not
    // optimised away.
    sodium_memzero(password.data(), password.size());
    // The lock is looked at after the hash check, so a locked account takes the same path and gets
    // the same text as a wrong password.
    if (!good || account.locked) {
        res.set_content(kLoginRefused, kTextType);
        return;
    }
    // Told just to a client that has given the right password.
    if (account.unregistered) {
        res.set_content(kNotRegistered, kTextType);
        return;
    }
    lock.lock();
    // Looked up again by its identifier: while the mutex was free the session may have been
    // removed by ForgetSessions or by MakeRoomForSession.
    auto session = sessions.find(id);
    if (session == sessions.end()) { // expired meanwhile
        res.set_content("INVALID", kTextType);
        return;
    }
    session->second.login = account.login;
    res.set_content("LOGGEDIN", kTextType);
}

// Answers with the size and digest of a file in the root, one "name=value" per line. A file that
// is missing or leads out of the root is reported as DISABLED, not as an error.
void TRefServer::Impl::FileParams(const std::string &file, TRefFault fault, httplib::Response &res)
{
    const fs::path path = fs::path(owner->m_config.root) / file;
    std::error_code ec;
    if (!RegularFileInside(path, owner->m_config.root)) {
        res.set_content("DISABLED\r\n", kTextType);
        return;
    }
    const uintmax_t size = fs::file_size(path, ec);
    std::string hex = Digest(path);
    if (ec || hex.empty()) {
        res.status = 500;
        res.set_content("The file cannot be read", kTextType);
        return;
    }
    // Changes one digit into another: "0" becomes "1" and anything else becomes "0". Length and
    // alphabet stay right, so the digest is well formed and fails in comparison. It is not empty
    // at this point.
    if (fault == TRefFault::WrongDigest)
        hex[0] = hex[0] == '0' ? '1' : '0';
    res.set_content("FILEINFO\r\nsize=" + std::to_string(size) + "\r\nhash=" + hex + "\r\n",
                    kTextType);
}

// Announces the length and leaves the sending to a provider that runs after this method has
// returned. The faults work by making the delivered bytes differ from the announced ones or from
// the file.
void TRefServer::Impl::SendFile(const fs::path &path, const std::string &action, TRefFault fault,
                                httplib::Response &res)
{
    std::error_code ec;
    if (!RegularFileInside(path, owner->m_config.root)) {
        res.status = 404;
        res.set_content("Not found", kTextType);
        return;
    }
    const size_t size = size_t(fs::file_size(path, ec));
    // Shared, because the provider is kept in a std::function, which needs copyable captures, and
    // a stream cannot be copied.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (ec || !*file) {
        res.status = 500;
        res.set_content("The file cannot be read", kTextType);
        return;
    }
    const bool stall = fault == TRefFault::StallBody;
    // The full size is still announced: a file of 1000 bytes promises 1000 and stops after 500.
    const size_t limit = fault == TRefFault::TruncatedBody || stall ? size / 2 : size;
    // A hostile server's endless file: what follows the file is zeros.
    const size_t extra = fault == TRefFault::OversizedBody ? kOversizeBytes : 0;
    auto buffer = std::make_shared<std::vector<char>>(kChunkBytes);
    // cpp-httplib calls the provider with a growing offset until the announced length is
    // delivered, and false ends the answer. It may capture this because Unlisten waits for the
    // connections to end before Impl can go.
    res.set_content_provider(
        size + extra, "application/octet-stream",
        [this, file, buffer, size, limit, stall, action](size_t offset, size_t length,
                                                         httplib::DataSink &sink) {
            // Reached past the real file, when OversizedBody has added to the length; the zeros go
            // out in pieces of at most one buffer.
            if (offset >= size) {
                const size_t n = std::min(length, buffer->size());
                std::fill_n(buffer->data(), n, '\0');
                return sink.write(buffer->data(), n);
            }
            if (offset >= limit) {
                if (stall) {
                    // Silence in the middle of the body until the test lets go.
                    std::unique_lock lock(mutex);
                    const uint64_t gen = generation;
                    // Ends when the fault changes or the listener stops. Either way the body stays
                    // incomplete, because false follows.
                    wake.wait(lock, [&] {
                        return generation != gen || FaultFor(action) != TRefFault::StallBody;
                    });
                }
                return false; // a truncated body: the connection closes early
            }
            // Stops exactly at the limit: with 300 KiB allowed and enough asked for, the pieces
            // are 256 and 44 KiB.
            const size_t n = std::min({length, buffer->size(), limit - offset});
            file->seekg(std::streamoff(offset));
            file->read(buffer->data(), std::streamsize(n));
            // The file has become shorter since its length was announced. Ending the answer keeps
            // old buffer contents from going out as file data.
            if (size_t(file->gcount()) != n)
                return false;
            // Sleeps as long as the piece should take: 262144 bytes at 1048576 per second give
            // 250000 us. The product is far beyond 32 bits, hence int64_t.
            if (const int64_t rate = owner->m_config.bytesPerSecond; rate > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(int64_t(n) * 1000000 / rate));
            return sink.write(buffer->data(), n);
        });
}

// Lists the pictures as "folder/name size", for example "12/a.png 2048", under the same rules by
// which getimage serves them: folders of digits and files that stay among the pictures.
void TRefServer::Impl::PictureList(httplib::Response &res)
{
    const fs::path images = fs::path(owner->m_config.root) / "images";
    std::error_code ec;
    if (!fs::is_directory(images, ec)) {
        res.set_content("DISABLED\r\n", kTextType);
        return;
    }
    std::vector<std::string> lines;
    const fs::path realImages = fs::canonical(images, ec);
    for (const auto &folder : fs::directory_iterator(images, ec)) {
        const std::string dir = folder.path().filename().string();
        if (!folder.is_directory(ec) || !AllDigits(dir))
            continue;
        // A linked folder counts only when it is another folder among the pictures.
        const fs::path realFolder = fs::canonical(folder.path(), ec);
        if (ec || realFolder.parent_path() != realImages)
            continue;
        for (const auto &entry : fs::directory_iterator(folder.path(), ec)) {
            const std::string name = entry.path().filename().string();
            // A name with a blank or a line end cannot be written in a list line.
            if (!RegularFileInside(entry.path(), images)
                || name.find_first_of(" \t\r\n") != std::string::npos)
                continue;
            lines.push_back(dir);
            lines.back().append("/").append(name).append(" ").append(
                std::to_string(entry.file_size(ec)));
        }
    }
    // The order of a directory walk is unspecified; sorting makes the list repeatable. It is text
    // order, so "10/" comes before "2/".
    std::sort(lines.begin(), lines.end());
    // Without any picture the body is empty, while a missing images folder was answered with
    // DISABLED above.
    std::string body;
    for (const std::string &line : lines)
        body += line + "\r\n";
    res.set_content(body, kTextType);
}

void TRefServer::Impl::Feedback(const httplib::Request &req, httplib::Response &res)
{
    // Held to the end, so that the login check and the stored entry belong together.
    std::lock_guard lock(mutex);
    const std::string login = LoggedInSession(ParamOf(req, "sid"));
    if (login.empty()) {
        res.set_content(kNotRegistered, kTextType);
        return;
    }
    // Asks whether a field is present, not whether it has content: an empty description is
    // accepted.
    for (const char *field : {"language", "vendor", "code", "name", "type", "desc"}) {
        if (!req.has_param(field)) {
            res.set_content(kWrongFormat, kTextType);
            return;
        }
    }
    const std::string type = req.get_param_value("type");
    // Compared as text, so "01" or "1 " is refused although it could be read as a number.
    if (type != "1" && type != "2" && type != "3" && type != "4" && type != "255") {
        res.set_content(kWrongFormat, kTextType);
        return;
    }
    feedbacks.push_back(TRefFeedback {login, req.get_param_value("language"),
                                      req.get_param_value("vendor"), req.get_param_value("code"),
                                      req.get_param_value("name"), type,
                                      req.get_param_value("desc")});
    res.set_content("ACCEPTED", kTextType);
}

TRefServer::TRefServer(TRefServerConfig config)
    : m_config(std::move(config))
    , m_impl(std::make_unique<Impl>())
{
    m_impl->owner = this;
    // The port asked for; Listen replaces it with the port really bound.
    m_port = m_config.port;
}

TRefServer::~TRefServer()
{
    // Connection threads use m_impl and m_config, so they have to end before the members are
    // destroyed.
    Stop();
}

void TRefServer::Start()
{
    // Also true while connections are refused, so Start does not bring the listener back then;
    // SetRefuseConnections(false) does.
    if (Running())
        return;
    // Returns 1 when the library was initialised before, so just a negative result is a failure.
    if (sodium_init() < 0)
        throw ERefServerError("libsodium cannot be initialised.");
    // Loaded before the listener exists, so no request meets a list not yet filled. Without a
    // users file the list given to SetUsers stays.
    if (!m_config.usersFile.empty())
        SetUsers(LoadUsersFile(m_config.usersFile));
    Listen();
}

void TRefServer::Listen()
{
    const bool tls = !m_config.certFile.empty() && !m_config.keyFile.empty();
    // The context is built once and reused when the server listens again. A failed load drops it,
    // so that the next attempt does not take a half-prepared context for a finished one.
    if (tls && !m_impl->tls) {
        m_impl->tls.reset(SSL_CTX_new(TLS_server_method()));
        if (!m_impl->tls
            || SSL_CTX_use_certificate_chain_file(m_impl->tls.get(), m_config.certFile.c_str()) != 1
            || SSL_CTX_use_PrivateKey_file(m_impl->tls.get(), m_config.keyFile.c_str(),
                                           SSL_FILETYPE_PEM)
                != 1
            || SSL_CTX_check_private_key(m_impl->tls.get()) != 1) {
            m_impl->tls.reset();
            throw ERefServerError("The certificate or key file cannot be used.");
        }
    }
    TConnectionLimits limits;
    limits.headTime = std::chrono::milliseconds(m_config.headTimeMs);
    auto server = std::make_unique<TGuardedHttpServer>(limits);
    Impl *impl = m_impl.get();
    auto handler
        = [impl](const httplib::Request &req, httplib::Response &res) { impl->Handle(req, res); };
    // Any path reaches the same handler; the r parameter selects the action.
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->set_payload_max_length(size_t {1024} * 1024);
    if (m_config.log) {
        // The callback is copied into the logger, which runs on the connection threads and not on
        // the thread that called Start.
        auto log = m_config.log;
        server->set_logger([log](const httplib::Request &req, const httplib::Response &res) {
            const std::string r = req.has_param("r") ? req.get_param_value("r") : std::string();
            log(req.method + " " + (r.empty() ? req.path : r) + " " + std::to_string(res.status));
        });
    }
    try {
        // If Bind throws, the assignment does not take place, and m_port still holds the requested
        // port for the message.
        m_port = server->Bind(m_port);
    } catch (const std::runtime_error &) {
        throw ERefServerError(m_port == 0
                                  ? std::string("Unable to bind a free port on 127.0.0.1.")
                                  : "Unable to bind 127.0.0.1:" + std::to_string(m_port) + ".");
    }
    server->StartServing(m_impl->tls.get());
    // Handed over after it serves; when binding fails, m_impl->server stays empty and the local
    // object cleans up.
    m_impl->server = std::move(server);
}

// Releases held answers first and stops the server second. StopServing waits for the connection
// threads, and one sitting in NeverReply or StallBody would keep it waiting for ever.
void TRefServer::Unlisten()
{
    if (!m_impl->server)
        return;
    {
        // Raised under the mutex, so that a thread between testing its condition and falling
        // asleep cannot miss it. The mutex must be free again before StopServing, because the
        // handlers need it to finish.
        std::lock_guard lock(m_impl->mutex);
        ++m_impl->generation;
    }
    m_impl->wake.notify_all();
    m_impl->server->StopServing();
    m_impl->server.reset();
}

void TRefServer::Stop()
{
    Unlisten();
    std::lock_guard lock(m_impl->mutex);
    m_impl->refusing = false;
}

bool TRefServer::Running() const
{
    return m_impl->server != nullptr || m_impl->refusing;
}

std::string TRefServer::BaseUrl() const
{
    // The same test as in Listen, so the scheme matches what is spoken. With a configured port of
    // 0 the address is usable after Start, when the real port is known.
    const bool tls = !m_config.certFile.empty() && !m_config.keyFile.empty();
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port)
        + "/index.php";
}

void TRefServer::SetFault(TRefFault fault, const std::string &action)
{
    {
        std::lock_guard lock(m_impl->mutex);
        // None removes the action's own entry, so a fault set under the empty action applies to it
        // again.
        if (fault == TRefFault::None)
            m_impl->faults.erase(action);
        else
            m_impl->faults[action] = fault;
    }
    m_impl->wake.notify_all();
}

void TRefServer::ClearFaults()
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->faults.clear();
        m_impl->canned.clear();
        m_impl->delayMs = 0;
    }
    // Releases the held requests: those in NeverReply go on to their normal answer, those in
    // StallBody end with a truncated body.
    m_impl->wake.notify_all();
}

void TRefServer::SetDelayMs(int ms)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->delayMs = ms;
}

void TRefServer::SetCannedReply(const std::string &action, int status, const std::string &body)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->canned[action] = {status, body};
}

// Really closes the listener, so that the system itself refuses connections. Sessions, faults and
// users live in Impl and survive. A call that changes nothing, or refuse before Start, has no
// effect.
void TRefServer::SetRefuseConnections(bool refuse)
{
    if (refuse && m_impl->server) {
        Unlisten();
        std::lock_guard lock(m_impl->mutex);
        m_impl->refusing = true;
    } else if (!refuse && m_impl->refusing) {
        // Binds m_port again, so clients find the server at its old address. If that throws,
        // refusing stays set and the call can be repeated.
        Listen();
        std::lock_guard lock(m_impl->mutex);
        m_impl->refusing = false;
    }
}

// Afterwards an old identifier gets "INVALID" from Login and a fresh session from SessionCheck.
void TRefServer::ForgetSessions()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->sessions.clear();
}

void TRefServer::SetUsers(std::vector<TRefUser> users)
{
    std::lock_guard lock(m_impl->mutex);
    // Sessions that are logged in keep their login, even if the new list lacks the account.
    m_impl->users = std::move(users);
}

std::vector<TRefFeedback> TRefServer::Feedbacks() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->feedbacks;
}

std::vector<TRefRequest> TRefServer::Requests() const
{
    std::lock_guard lock(m_impl->mutex);
    // A copy, oldest first, that later requests do not change.
    return {m_impl->requests.begin(), m_impl->requests.end()};
}

// Counts among the requests still kept, so the result cannot exceed maxLoggedRequests. The action
// is given without its prefix.
int TRefServer::RequestCount(const std::string &action) const
{
    std::lock_guard lock(m_impl->mutex);
    return int(std::count_if(m_impl->requests.begin(), m_impl->requests.end(),
                             [&](const TRefRequest &r) { return r.action == action; }));
}

void TRefServer::ClearRequests()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->requests.clear();
}

std::string TRefServer::SessionLogin(const std::string &sessionId) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->LoggedInSession(sessionId);
}

// Includes sessions that are not logged in, and expired ones too, since those are removed when the
// next session is created.
size_t TRefServer::SessionCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->sessions.size();
}
