// Tests of ParseUsersText and LoadUsersFile, of TRefServer over http through TRefServerSandbox
// (logins, files, feedback), and of the dravok-refserver command.
#include "refserver/RefServerSandbox.h"
#include "refserver/UsersFile.h"

#include <httplib.h>

#include "core/BuildNumber.h"
#include <QCoreApplication>
#include <QFileInfo>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace {

TEST(UsersFileTest, LinesCommentsAndFlags)
{
    // One hash string serves both accounts; the checks below depend only on the login, the flags
    // and whether the password matches it.
    const std::string hash = HashPassword("pw", THashCost::Minimal);
    // The first account line is indented, has two spaces between its words and ends in CRLF; the
    // second separates its words with tabs and ends in a bare LF. The comment and the empty line
    // must yield no user, so the size below is 2.
    const std::string text = "# accounts\r\n\r\n  Mech  " + hash + "\r\n"
        + "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\t" + hash + "\tlocked unregistered\n";
    const std::vector<TRefUser> users = ParseUsersText(text, "users");
    // Fatal on failure, because the lines below index both elements.
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].login, "mech");
    EXPECT_FALSE(users[0].locked);
    // Lower-casing has to work on code points, not only on ASCII letters: D0 98 (U+0418) becomes
    // D0 B8 (U+0438).
    EXPECT_EQ(users[1].login, "\xd0\xb8\xd0\xb2\xd0\xb0\xd0\xbd"); // "Иван" in lower case
    EXPECT_TRUE(users[1].locked);
    EXPECT_TRUE(users[1].unregistered);
    EXPECT_TRUE(VerifyPassword(users[0].passwordHash, "pw"));
    // Only the login ignores case; the password is compared exactly.
    EXPECT_FALSE(VerifyPassword(users[0].passwordHash, "PW"));
}

TEST(UsersFileTest, DecodesUtf8Strictly)
{
    // Some plain letters are written as escapes because a hex escape swallows every hex digit
    // after it: "\x81dmin" would read the d as part of the number, so d is spelled \x64. The
    // overlong pair C1 81 carries the bits 1 and 000001, which is 0x41, "A"; a lenient decoder
    // would accept it.
    const std::pair<const char *, bool> cases[] = {
        {"admin", true},
        {"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", true}, // Иван
        {"\xf0\x9f\x94\xa7", true}, // U+1F527
        {"\xc1\x81\x64min", false}, // an overlong "A"
        {"a\xc0\x80\x62", false}, // an overlong NUL
        {"\xe0\x80\xaf", false}, // an overlong "/"
        {"\xed\xa0\x80", false}, // a surrogate
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\xd0", false}, // cut short
        {"\x80", false},
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(IsValidUtf8(text), valid) << text;
    // The overlong form is no other spelling of the name: it stays as it is.
    EXPECT_EQ(LowerLogin("\xc1\x81\x44MIN"), "\xc1\x81\x64min");
    const std::string hash = HashPassword("pw", THashCost::Minimal);
    // The line is well formed apart from the login's bytes, so those alone must make the whole
    // text fail with an exception instead of being skipped.
    EXPECT_THROW(ParseUsersText("\xc1\x81\x64min " + hash + "\n", "users"), ERefServerError);
}

TEST(UsersFileTest, BadLinesNameTheLine)
{
    struct Case
    {
        std::string text;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {"# c\nmech\n", "users, line 2: the account \"mech\" has no password hash."},
        {"mech secret\n", "users, line 1: the second word is not a password hash"},
        {"mech " + HashPassword("x", THashCost::Minimal) + " admin\n",
         "users, line 1: unknown flag \"admin\"."},
    };
    for (const Case &c : cases) {
        try {
            ParseUsersText(c.text, "users");
            // Reached only when the parser accepts the bad text; without it a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << c.text;
        } catch (const ERefServerError &e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // A file that cannot be opened raises the same exception type as a bad line, so a caller needs
    // one handler for both.
    EXPECT_THROW(LoadUsersFile("/proc/nonexistent/users"), ERefServerError);
}

// GoogleTest builds a new fixture object for each test, so accounts, files, sessions and faults
// set in one test do not reach the next.
class RefServerHttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sandbox.AddUser("mech", "secret");
        sandbox.AddUser("locked", "secret", {"locked"});
        sandbox.AddUser("guest", "secret", {"unregistered"});
        sandbox.WriteFile("database.sqb", "database bytes");
        sandbox.WriteFile("images/12/a.jpg", "jpeg");
        sandbox.WriteFile("images/12/b.jpg", "jpeg2");
        sandbox.WriteFile("images/model/m.jpg", "not listed");
        // This lies beside the images folder, so a picture request can reach it only by climbing
        // out. The refusal tests need it to exist; otherwise a 404 would prove nothing.
        sandbox.WriteFile("secret.txt", "outside images");
    }

    // Asks for the index page without a session and takes the new id from the redirect. The client
    // must not follow redirects, which is the httplib default, or the 302 and its Location header
    // would be lost.
    std::string NewSession()
    {
        auto res = client.Get("/index.php?r=rovaro/rovaro/index");
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 302);
        const std::string location = res->get_header_value("Location");
        // 10 is the length of "PHPSESSID=". The id is taken up to the end of the header, so it has
        // to be the last parameter there.
        return location.substr(location.find("PHPSESSID=") + 10);
    }

    // The session id travels in the query and the credentials in the form body. A failed
    // connection returns a text that matches none of the expected answers.
    std::string Login(const std::string &sid, const std::string &user, const std::string &pw)
    {
        auto res = client.Post(
            ("/index.php?r=rovaro/rovaro/login&PHPSESSID=" + sid).c_str(),
            httplib::Params {{"LoginForm[username]", user}, {"LoginForm[password]", pw}});
        return res ? res->body : std::string("no answer");
    }

    // The query is appended as given, so callers do their own percent-encoding. A status of 0
    // means that no response came, which an empty body alone cannot show.
    std::string Get(const std::string &query, int *status = nullptr)
    {
        auto res = client.Get(("/index.php?" + query).c_str());
        if (status)
            *status = res ? res->status : 0;
        return res ? res->body : std::string();
    }

    TRefServerSandbox sandbox;
    // Must stay declared after the sandbox: members are initialised in declaration order, and this
    // initialiser asks the sandbox's server for its port.
    httplib::Client client {"127.0.0.1", sandbox.Server().Port()};
};

TEST_F(RefServerHttpTest, LoginAnswers)
{
    const std::string sid = NewSession();
    EXPECT_EQ(sid.size(), 26u);
    // The credentials are right but the session id is not known, and the session decides first.
    EXPECT_EQ(Login("unknown", "mech", "secret"), "INVALID");
    // A wrong password, an unknown login and a locked account with the right password all get the
    // same words, so the answer does not reveal which it was.
    EXPECT_EQ(Login(sid, "mech", "bad"), "ERROR:The username is incorrect or account is locked.");
    EXPECT_EQ(Login(sid, "nobody", "secret"),
              "ERROR:The username is incorrect or account is locked.");
    EXPECT_EQ(Login(sid, "locked", "secret"),
              "ERROR:The username is incorrect or account is locked.");
    EXPECT_EQ(Login(sid, "guest", "secret"), "ERROR:Register to receive updates.");
    // None of the refused attempts above may leave a login in the session.
    EXPECT_EQ(sandbox.Server().SessionLogin(sid), "");
    EXPECT_EQ(Login(sid, "MECH", "secret"), "LOGGEDIN");
    // The session keeps the login as stored, in lower case, not as it was typed.
    EXPECT_EQ(sandbox.Server().SessionLogin(sid), "mech");
    Get("r=rovaro/rovaro/logout&PHPSESSID=" + sid);
    EXPECT_EQ(sandbox.Server().SessionLogin(sid), "");
}

TEST_F(RefServerHttpTest, FilesNeedALoginAndStayInsideTheRoot)
{
    const std::string sid = NewSession();
    int status = 0;
    EXPECT_EQ(Get("r=rovaro/rovaro/getdatabaseparams&PHPSESSID=" + sid),
              "ERROR:Register to receive updates.");
    // Without a login the parameter request answers with an error text, while the file request is
    // refused by its status.
    Get("r=rovaro/rovaro/getdatabase&PHPSESSID=" + sid, &status);
    EXPECT_EQ(status, 403);
    ASSERT_EQ(Login(sid, "mech", "secret"), "LOGGEDIN");

    // 14 is the length of "database bytes"; the digest is computed here from the file on disk, so
    // the test holds no fixed hash.
    EXPECT_EQ(Get("r=rovaro/rovaro/getdatabaseparams&PHPSESSID=" + sid),
              "FILEINFO\r\nsize=14\r\nhash=" + FileMd5Hex(sandbox.Root() + "/database.sqb")
                  + "\r\n");
    EXPECT_EQ(Get("r=rovaro/rovaro/getlibsqliteparams&PHPSESSID=" + sid), "DISABLED\r\n");
    EXPECT_EQ(Get("r=rovaro/rovaro/getdatabase&PHPSESSID=" + sid), "database bytes");
    // Each line gives folder, name and size in bytes. The model folder holds a picture too, yet
    // must not be listed.
    EXPECT_EQ(Get("r=rovaro/rovaro/getimages&PHPSESSID=" + sid), "12/a.jpg 4\r\n12/b.jpg 5\r\n");
    EXPECT_EQ(Get("r=rovaro/rovaro/getimage&PHPSESSID=" + sid + "&dir=12&name=b.jpg"), "jpeg2");
    // The first three name files that exist, so their 404 comes from the refusal and not from
    // absence. The empty name would leave just the folder, and %2F turns into a slash only after
    // the query is decoded.
    for (const char *bad : {"&dir=12&name=../../secret.txt", "&dir=..&name=secret.txt",
                            "&dir=model&name=m.jpg", "&dir=12&name=", "&dir=12&name=..%2Fa.jpg"}) {
        Get("r=rovaro/rovaro/getimage&PHPSESSID=" + sid + bad, &status);
        EXPECT_EQ(status, 404) << bad;
    }
    // From here on the answer must no longer contain the true digest, so a client's check of the
    // download can be tested.
    sandbox.Server().SetFault(TRefFault::WrongDigest, "getdatabaseparams");
    EXPECT_EQ(Get("r=rovaro/rovaro/getdatabaseparams&PHPSESSID=" + sid)
                  .find(FileMd5Hex(sandbox.Root() + "/database.sqb")),
              std::string::npos);
    sandbox.RemoveFile("database.sqb");
    sandbox.RemoveFile("images/12/a.jpg");
    sandbox.RemoveFile("images/12/b.jpg");
    sandbox.RemoveFile("images/model/m.jpg");
    // With no picture left the list is an empty body, not an error text.
    EXPECT_EQ(Get("r=rovaro/rovaro/getimages&PHPSESSID=" + sid), "");
}

TEST_F(RefServerHttpTest, FeedbackAndPages)
{
    const std::string sid = NewSession();
    // The description is empty on purpose: a field must be present but may be blank.
    const httplib::Params fields {{"language", "en"}, {"vendor", "Dravok"}, {"code", "X-1"},
                                  {"name", "Joint"},  {"type", "255"},      {"desc", ""}};
    // This action takes the session id as sid, unlike the others, which use PHPSESSID.
    const std::string path = "/index.php?r=rovaro/rovaro/detfeedback&sid=" + sid;
    EXPECT_EQ(client.Post(path.c_str(), fields)->body, "ERROR:Register to receive updates.");
    ASSERT_EQ(Login(sid, "mech", "secret"), "LOGGEDIN");
    EXPECT_EQ(client.Post(path.c_str(), fields)->body, "ACCEPTED");
    EXPECT_EQ(client.Post(path.c_str(), httplib::Params {{"language", "en"}})->body,
              "ERROR:Wrong data format.");
    // Three posts were sent: one before the login, one complete, one with a single field. A count
    // of 1 shows that the refused ones were not stored.
    ASSERT_EQ(sandbox.Server().Feedbacks().size(), 1u);
    EXPECT_EQ(sandbox.Server().Feedbacks()[0].type, "255");
    // The login comes from the session, since the posted fields do not carry it.
    EXPECT_EQ(sandbox.Server().Feedbacks()[0].login, "mech");

    int status = 0;
    // These pages are requested with no session id, so they have to work before any login.
    EXPECT_NE(Get("r=site/register", &status).find("Register new user"), std::string::npos);
    EXPECT_EQ(status, 200);
    EXPECT_NE(Get("r=site/remember", &status).find("Password recovery"), std::string::npos);
    Get("r=rovaro/rovaro/nosuchaction", &status);
    EXPECT_EQ(status, 404);
}

TEST_F(RefServerHttpTest, LinksNeverLeadOutOfThePictures)
{
    namespace fs = std::filesystem;
    const fs::path root = sandbox.Root();
    fs::create_directories(root / "images" / "999");
    // The name looks like an ordinary picture in a numbered folder; only resolving the link shows
    // that it leads outside.
    fs::create_symlink(root / "secret.txt", root / "images" / "999" / "link.jpg");
    fs::create_directory_symlink("..", root / "images" / "998");
    fs::create_directory_symlink("12", root / "images" / "997"); // a folder among the pictures
    fs::create_symlink("/etc/hostname", root / "libsqlite3.so");
    const std::string sid = NewSession();
    ASSERT_EQ(Login(sid, "mech", "secret"), "LOGGEDIN");
    // A link is judged by where it ends: 997 resolves to images/12 and is listed like a real
    // folder, while 998 and 999 contribute nothing.
    EXPECT_EQ(Get("r=rovaro/rovaro/getimages&PHPSESSID=" + sid),
              "12/a.jpg 4\r\n12/b.jpg 5\r\n997/a.jpg 4\r\n997/b.jpg 5\r\n");
    int status = 0;
    for (const char *bad :
         {"&dir=999&name=link.jpg", "&dir=998&name=secret.txt", "&dir=998&name=database.sqb"}) {
        Get("r=rovaro/rovaro/getimage&PHPSESSID=" + sid + bad, &status);
        EXPECT_EQ(status, 404) << bad;
    }
    EXPECT_EQ(Get("r=rovaro/rovaro/getimage&PHPSESSID=" + sid + "&dir=997&name=a.jpg"), "jpeg");
    // A library that is a link out of the root is treated as if there were none, both in the
    // parameters and in the download.
    EXPECT_EQ(Get("r=rovaro/rovaro/getlibsqliteparams&PHPSESSID=" + sid), "DISABLED\r\n");
    Get("r=rovaro/rovaro/getlibsqlite&PHPSESSID=" + sid, &status);
    EXPECT_EQ(status, 404);
}

TEST_F(RefServerHttpTest, OverlongUtf8NamesNobody)
{
    sandbox.AddUser("admin", "secret");
    const std::string sid = NewSession();
    // Read leniently, C1 81 is "A" and the name would become "ADMIN", then "admin", an account
    // that exists. The bytes must match no account.
    EXPECT_EQ(Login(sid, "\xc1\x81\x44MIN", "secret"),
              "ERROR:The username is incorrect or account is locked.");
    EXPECT_EQ(Login(sid, "adm\xc0\x80in", "secret"),
              "ERROR:The username is incorrect or account is locked.");
    // The same session and password succeed with the plain spelling, so the two refusals above
    // were due to the bytes alone.
    EXPECT_EQ(Login(sid, "ADMIN", "secret"), "LOGGEDIN");
}

// A raw connection to the server: what a hostile or slow client sends.
class TRawClient
{
public:
    // A failed connection does not throw; it is only recorded, so tests assert connected() before
    // they use the object.
    explicit TRawClient(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    // The object owns its descriptor, and destroying it is what ends the client's side of the
    // connection.
    ~TRawClient() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    // False once the server has closed the connection.
    bool Send(const std::string &bytes)
    {
        // send may take only part of the bytes, so the loop goes on from where it stopped. Success
        // means that the system accepted them, not that the server read them.
        size_t sent = 0;
        while (sent < bytes.size()) {
            // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
            // SIGPIPE and end the whole test program.
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }
    // Everything until the server closes the connection or `ms` pass.
    std::string ReadAll(int ms)
    {
        std::string text;
        // One deadline covers all reads, so a server that trickles bytes cannot prolong the wait.
        // The steady clock is immune to changes of the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p {m_fd, POLLIN, 0};
            // Returning here leaves m_closed false, which lets a test tell a timeout from a close
            // by the server.
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return text;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // 0 is an orderly close and a negative value an error such as a reset; both count as
            // the connection being gone.
            if (n <= 0) {
                m_closed = true;
                return text;
            }
            text.append(buffer, size_t(n));
        }
    }
    // Set by ReadAll alone: a failed Send does not change it, so call ReadAll first.
    bool closed() const { return m_closed; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
};

class RefServerLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config.root = dir.path().toStdString();
        // The limits are small so that a test can exceed them with few requests, and they must be
        // set before the server is constructed from this config.
        config.maxSessions = 20;
        config.maxLoggedRequests = 30;
        config.headTimeMs = 400;
        server = std::make_unique<TRefServer>(config);
        server->Start();
    }

    // Members are destroyed in reverse order, so the server goes first, while its config and root
    // folder still exist.
    QTemporaryDir dir;
    TRefServerConfig config;
    std::unique_ptr<TRefServer> server;
};

TEST_F(RefServerLimitsTest, SessionsAndTheRequestLogStayBounded)
{
    httplib::Client client("127.0.0.1", server->Port());
    // Well above the 2048 bytes checked below, so the logged target has to be cut.
    const std::string longQuery(6000, 'x');
    std::string first;
    // 60 requests without a session id exceed both limits, 20 sessions and 30 log entries. The
    // first id is kept to check later what became of it.
    for (int i = 0; i < 60; ++i) {
        auto res = client.Get(("/index.php?r=rovaro/rovaro/index&pad=" + longQuery).c_str());
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 302);
        if (i == 0) {
            const std::string location = res->get_header_value("Location");
            first = location.substr(location.find("PHPSESSID=") + 10);
        }
    }
    // Exact counts show that the server fills up to its limit and then drops old entries, rather
    // than emptying the store or refusing new clients.
    EXPECT_EQ(server->SessionCount(), 20u);
    EXPECT_EQ(server->Requests().size(), 30u);
    EXPECT_LE(server->Requests().back().target.size(), 2048u);
    // The longest unused session went first; a session in use stays.
    auto res = client.Get("/index.php?r=rovaro/rovaro/index&PHPSESSID=" + first);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302) << "the first session is gone";
}

TEST_F(RefServerLimitsTest, EndlessHeadersAndBodiesLoseTheirConnection)
{
    // More header lines than any client sends.
    TRawClient headers(server->Port());
    ASSERT_TRUE(headers.connected());
    std::string head = "GET /index.php?r=site/register HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 1000; ++i)
        head += "X-Filler-" + std::to_string(i) + ": 1\r\n";
    // The closing blank line makes the request complete, so it can be refused only for its number
    // of header lines. The result of Send is ignored because the server may hang up midway.
    headers.Send(head + "\r\n");
    const std::string answer = headers.ReadAll(5000);
    EXPECT_EQ(answer.find("200 OK"), std::string::npos) << answer.substr(0, 200);
    EXPECT_TRUE(headers.closed());

    // A chunked body beyond the payload limit.
    TRawClient chunked(server->Port());
    ASSERT_TRUE(chunked.connected());
    // A chunked body announces no total length, so the limit can take effect only while the body
    // is being read.
    chunked.Send("POST /index.php?r=rovaro/rovaro/detfeedback&sid=x HTTP/1.1\r\nHost: 127.0.0.1"
                 "\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string chunk(size_t {64} * 1024, 'a');
    char size[16];
    // The chunk size line is hexadecimal: 65536 bytes give "10000".
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    bool open = true;
    // 64 chunks of 64 KiB make 4 MiB. The loop ends early once the server has hung up, since that
    // is an acceptable outcome.
    for (int i = 0; i < 64 && open; ++i) // 4 MiB
        open = chunked.Send(size + chunk + "\r\n");
    // The zero chunk ends the body properly, so that a server which kept the connection open has a
    // complete request to answer.
    if (open)
        chunked.Send("0\r\n\r\n");
    const std::string reply = chunked.ReadAll(5000);
    EXPECT_EQ(reply.find("200 OK"), std::string::npos) << reply.substr(0, 200);

    // The server still answers.
    httplib::Client client("127.0.0.1", server->Port());
    auto res = client.Get("/index.php?r=site/register");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(RefServerLimitsTest, SlowClientsLoseTheirConnectionAndStarveNobody)
{
    // Held by pointer so that a growing vector moves only pointers; each client stays in place and
    // closes its descriptor once.
    std::vector<std::unique_ptr<TRawClient>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<TRawClient>(server->Port()));
        ASSERT_TRUE(slow.back()->connected());
        // The blank line that ends the head is missing, so the server keeps waiting for more.
        slow.back()->Send("GET /index.php?r=site/register HTTP/1.1\r\nX-Slow: 1\r\n");
    }
    // While they all hold their connections, a normal request is answered.
    httplib::Client client("127.0.0.1", server->Port());
    auto res = client.Get("/index.php?r=site/register");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // A head that never ends loses its connection once its time is up.
    for (size_t i = 0; i < slow.size(); ++i) {
        // The wait of 5 seconds is far longer than the 400 ms allowed for a head, so a connection
        // still open afterwards means that the limit did not work.
        const std::string rest = slow[i]->ReadAll(5000);
        EXPECT_TRUE(slow[i]->closed()) << i << ": " << rest;
    }
}

TEST(RefServerCommandTest, StartsWithAUsersFileAndRefusesABadOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Test programs live in <build>/tests, the tools in <build>/bin.
    const QString program
        = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dravok-refserver");
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();

    QProcess hash;
    // The password is passed through standard input; closing the write channel signals the end of
    // input.
    hash.start(program, {"--hash-password"});
    hash.write("secret\n");
    hash.closeWriteChannel();
    ASSERT_TRUE(hash.waitForFinished(30000));
    // The output ends in a line break, which must go so that hash and login form a single users
    // line.
    const QByteArray line = "mech " + hash.readAllStandardOutput().trimmed() + "\n";
    EXPECT_TRUE(line.contains("$argon2id$"));
    EXPECT_FALSE(line.contains("secret"));

    QFile users(dir.filePath("users"));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write("# the demo account\n" + line);
    users.close();

    QProcess server;
    // Port 0 lets the system choose a free one, so parallel runs do not collide.
    server.start(program, {"--root", dir.path(), "--users", users.fileName(), "--port", "0"});
    // Waiting for the announcement also ensures that the server is up before it is told to stop.
    ASSERT_TRUE(server.waitForReadyRead(10000));
    const QByteArray announce = server.readAllStandardOutput();
    EXPECT_TRUE(announce.startsWith("dravok-refserver: listening on http://127.0.0.1:"))
        << announce.constData();
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(10000));
    // terminate sends SIGTERM on Unix; exit code 0 shows that the command treats it as a normal
    // request to stop.
    EXPECT_EQ(server.exitCode(), 0);

    ASSERT_TRUE(users.open(QIODevice::WriteOnly | QIODevice::Truncate));
    users.write("mech\n");
    users.close();
    QProcess bad;
    bad.start(program, {"--root", dir.path(), "--users", users.fileName()});
    // The command must end by itself here; if it started serving despite the bad file, this wait
    // would time out.
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_EQ(bad.exitCode(), 1);
    EXPECT_TRUE(
        bad.readAllStandardError().contains("line 1: the account \"mech\" has no password"));
}

TEST(RefServerCommandTest, VersionNamesTheBuild)
{
    const QString program
        = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dravok-refserver");
    QProcess version;
    version.start(program, {"--version"});
    ASSERT_TRUE(version.waitForFinished(10000));
    EXPECT_EQ(version.exitCode(), 0);
    // Both sides get their text from the build's own version function, so this shows only that
    // they agree; the pattern below checks its form, for example "x 1.2.3 (build 45)".
    EXPECT_EQ(QString::fromUtf8(version.readAllStandardOutput()).trimmed(),
              VersionLineQt(QStringLiteral("dravok-refserver")));
    EXPECT_TRUE(VersionLineQt(QStringLiteral("x"))
                    .contains(QRegularExpression(
                        QStringLiteral("^x \\d+\\.\\d+\\.\\d+ \\(build \\d+\\)$"))));
}

} // namespace
