// TServerConnector against the reference server: redirects, wire, time-outs, downloads,
// errors.
#include "server/ServerConnector.h"
#include "core/AppContext.h"
#include "refserver/RefServerSandbox.h"
#include "server/FormFields.h"
#include "server/ServerReplies.h"
#include "server/ServerRequests.h"

#include <QBuffer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Short time-outs so that failures come quickly; long enough for a loaded test machine.
TServerConfig TestConfig()
{
    TServerConfig config;
    config.defaultConnectTimeoutMs = 3000;
    config.defaultReadTimeoutMs = 3000;
    return config;
}

// Byte i is the low byte of i * 7919 + i / 251. The first term alone would repeat each 256 bytes.
// The second grows by one each 251 bytes and breaks that cycle, so a lost, doubled or swapped
// block shows up in a comparison. Byte 1 is 239 and byte 251 is 86.
std::string Payload(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7919 + i / 251) & 0xFF);
    return bytes;
}

// googletest builds a new fixture for each test, so faults, users and recorded requests start
// fresh with a new sandbox. What lives outside the fixture has to be put back in TearDown().
class ConnectorTest : public ::testing::Test
{
protected:
    // The cancel flag belongs to the application context and outlives the fixture. Left set, it
    // would abort the next test's download that runs with progress on.
    void TearDown() override { AppContext().UpdateCancelRequested = 0; }

    // With an empty session the PHPSESSID parameter is left out altogether. Url("index") is
    // therefore the first contact that the server answers with a redirect to an address carrying a
    // new identifier.
    QByteArray Url(const char *action, const QByteArray &session = QByteArray()) const
    {
        QByteArray url
            = QByteArray::fromStdString(sandbox.BaseUrl()) + "?r=rovaro/rovaro/" + action;
        if (!session.isEmpty())
            url += "&PHPSESSID=" + session;
        return url;
    }

    // A logged-in session, the way the program gets one.
    QByteArray LogIn()
    {
        sandbox.AddUser("mech", "secret");
        // EXPECT is used here rather than ASSERT because googletest's fatal checks need a function
        // returning void.
        EXPECT_EQ(connector.GetText(Url("index")), "OK");
        // The identifier is not in the body, which is just "OK"; it has to be read from the query
        // of the address the redirect ended at, before another request replaces that query. A
        // missing one becomes an empty array instead of reading an empty optional.
        QByteArray id = SessionIdFromQuery(connector.FinalUrlQuery()).value_or("");
        TFormFields fields;
        AddLoginFields(fields, "mech", "secret");
        EXPECT_EQ(connector.PostForm(Url("login", id), fields), "LOGGEDIN");
        return id;
    }

    // Members are built in this order and destroyed in reverse, so the connector and its open
    // connection are gone before the server it talks to.
    TRefServerSandbox sandbox;
    TServerConnector connector {TestConfig()};
};

TEST_F(ConnectorTest, RedirectGivesLastHopBodyAndQuery)
{
    EXPECT_EQ(connector.GetText(Url("index")), "OK");
    // The query is copied here because the second GetText() below replaces what FinalUrlQuery()
    // returns.
    const QByteArray query = connector.FinalUrlQuery();
    EXPECT_TRUE(query.startsWith("r=rovaro/rovaro/index&PHPSESSID=")) << query.constData();
    const auto id = SessionIdFromQuery(query);
    // This check must be fatal, as *id is read below.
    ASSERT_TRUE(id);
    // One session after two hops: the redirected request carried the identifier and was not given
    // a second one.
    EXPECT_EQ(sandbox.Server().SessionCount(), 1u);
    // The same session is accepted without a new redirect.
    EXPECT_EQ(connector.GetText(Url("index", *id)), "OK");
    EXPECT_EQ(SessionIdFromQuery(connector.FinalUrlQuery()), id);
    EXPECT_EQ(sandbox.Server().SessionCount(), 1u);
}

TEST_F(ConnectorTest, WireCarriesTheTwoHeadersNoCookieAndTheProtocolVersions)
{
    const QByteArray id = LogIn(); // a redirect that sets a cookie, then a post
    connector.GetText(Url("getimages", id));
    const std::vector<TRefRequest> requests = sandbox.Server().Requests();
    // LogIn() makes three of the four: index, index again after the redirect, and the login post.
    // The getimages request is the fourth. The check is fatal because requests[2], the post, is
    // indexed below.
    ASSERT_EQ(requests.size(), 4u);
    for (const TRefRequest &r : requests) {
        EXPECT_EQ(r.accept, "text/plain, */*");
        EXPECT_EQ(r.userAgent, "Mozilla/3.0 (compatible; Indy Library)");
        // The redirect tried to set a cookie, yet none may be sent back; the session travels in
        // the query instead.
        EXPECT_FALSE(r.hasCookie) << r.action;
        EXPECT_FALSE(r.hasAuthorization);
        // The version depends on the method: a post goes out as HTTP/1.0, a get as HTTP/1.1.
        EXPECT_EQ(r.version, r.method == "POST" ? "HTTP/1.0" : "HTTP/1.1") << r.action;
    }
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].contentType, "application/x-www-form-urlencoded");
}

TEST_F(ConnectorTest, FormValuesSurviveTheEncoding)
{
    // The password holds the characters that have a meaning in a form body: "&" ends a field, "="
    // ends a name, "+" stands for a blank and "%" starts an escape. A blank, two non-ASCII bytes
    // and a quote follow the same path.
    const std::string password = "p&ss=w rd+%\xd0\x9a'";
    sandbox.AddUser("o'brien", password);
    connector.GetText(Url("index"));
    const QByteArray id = SessionIdFromQuery(connector.FinalUrlQuery()).value_or("");
    TFormFields fields;
    AddLoginFields(fields, "O'Brien", QByteArray::fromStdString(password));
    EXPECT_EQ(connector.PostForm(Url("login", id), fields), "LOGGEDIN");
    // The login was sent as "O'Brien" but the session holds the name as it was added, so the
    // reference server matches names without regard to case.
    EXPECT_EQ(sandbox.Server().SessionLogin(id.toStdString()), "o'brien");
}

TEST_F(ConnectorTest, EmptyBodyGivesTheTimeoutReply)
{
    sandbox.Server().SetFault(TRefFault::EmptyBody, "index");
    // An empty body never reaches the caller as an empty string here: it gets the same text as
    // after a time-out, without an exception.
    EXPECT_EQ(connector.GetText(Url("index")), TServerConnector::TimeoutReply());
}

TEST_F(ConnectorTest, RefusedConnectionGivesTheTimeoutReplyAndNoError)
{
    sandbox.Server().SetRefuseConnections(true);
    QByteArray reply;
    EXPECT_NO_THROW(reply = connector.GetText(Url("index")));
    EXPECT_EQ(reply, TServerConnector::TimeoutReply());
    // The text starts with "ERROR:", the mark by which ParsePictureList() recognises an error, so
    // a lost connection reads like an error sent by the server.
    EXPECT_TRUE(reply.startsWith("ERROR:Server response time-out period exceeded."));
    // The connector survives and the next request works.
    sandbox.Server().SetRefuseConnections(false);
    EXPECT_EQ(connector.GetText(Url("index")), "OK");
}

// The status is kept as text because it serves twice: it is searched for in the error's message
// and converted to a number for LastStatus(). With toStream the request goes through
// GetToStream(), otherwise through GetText(), since both must raise.
struct StatusCase
{
    TRefFault fault;
    const char *status;
    bool toStream;
};

// ConnectorTest already derives from ::testing::Test, so just the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ConnectorStatusTest : public ConnectorTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(ConnectorStatusTest, HttpErrorStatusIsRaisedWithTheStatusLine)
{
    const StatusCase &c = GetParam();
    // The login has to come before SetFault(), because the fault below is set without naming an
    // action.
    const QByteArray id = LogIn();
    sandbox.WriteFile("database.sqb", "data");
    sandbox.Server().SetFault(c.fault);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        if (c.toStream)
            connector.GetToStream(Url("getdatabase", id), &buffer);
        else
            connector.GetText(Url("getdatabaseparams", id));
        // ADD_FAILURE() records the failure and carries on, so the checks after the catch are
        // still made.
        ADD_FAILURE() << "no error raised";
    } catch (const EKvorInetError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String(c.status))) << e.what();
    }
    // The status can still be read after the exception, so a caller that catches the error can
    // tell 404 from 500.
    EXPECT_EQ(connector.LastStatus(), QByteArray(c.status).toInt());
    EXPECT_TRUE(buffer.data().isEmpty()); // the error page is no download
    sandbox.Server().ClearFaults();
    EXPECT_TRUE(connector.GetText(Url("getdatabaseparams", id)).startsWith("FILEINFO"));
}

INSTANTIATE_TEST_SUITE_P(Statuses, ConnectorStatusTest,
                         ::testing::Values(StatusCase {TRefFault::NotFound, "404", false},
                                           StatusCase {TRefFault::ServerError, "500", false},
                                           StatusCase {TRefFault::NotFound, "404", true},
                                           StatusCase {TRefFault::ServerError, "500", true}));

TEST_F(ConnectorTest, ReadTimeoutGivesTheTimeoutReplyAndDefaultsComeBackAfterIt)
{
    sandbox.Server().SetFault(TRefFault::NeverReply, "index");
    {
        // The pair is connect time-out first, then read time-out. The scope's end puts the
        // configured 3000 ms back, which is why the block closes before those values are checked.
        TTimeoutScope scope(connector, {1000, 200});
        EXPECT_EQ(connector.ReadTimeout(), 200);
        EXPECT_EQ(connector.GetText(Url("index")), TServerConnector::TimeoutReply());
    }
    sandbox.Server().ClearFaults();
    EXPECT_EQ(connector.ConnectTimeout(), 3000);
    EXPECT_EQ(connector.ReadTimeout(), 3000);

    // A failing request that raises restores them as well.
    sandbox.Server().SetFault(TRefFault::ServerError, "index");
    try {
        // Here the exception leaves the block, so it is the scope's destructor, run while the
        // stack unwinds, that restores the values.
        TTimeoutScope scope(connector, {700, 300});
        connector.GetText(Url("index"));
        ADD_FAILURE() << "no error raised";
    } catch (const EKvorInetError &) {
    }
    sandbox.Server().ClearFaults();
    EXPECT_EQ(connector.ReadTimeout(), 3000);

    // An answer slower than the short read time-out but within the default one arrives.
    sandbox.Server().SetDelayMs(600);
    EXPECT_EQ(connector.GetText(Url("index")), "OK");
}

TEST_F(ConnectorTest, TimeoutCapShortensEveryPair)
{
    TServerConfig config = TestConfig();
    config.timeoutCapMs = 250;
    TServerConnector capped(config);
    // Both results are expected to equal the cap, so the test has a meaning as long as neither
    // value in kLoginTimeouts is below 250. The cap works on pairs set through a scope, not just
    // on the configured defaults.
    TTimeoutScope scope(capped, kLoginTimeouts);
    EXPECT_EQ(capped.ConnectTimeout(), 250);
    EXPECT_EQ(capped.ReadTimeout(), 250);
}

TEST_F(ConnectorTest, DownloadWritesAtTheStreamPositionAndReportsProgress)
{
    const QByteArray id = LogIn();
    // The odd 17 bytes keep the size from being a multiple of a usual buffer size, so a short last
    // block is written too.
    const std::string payload = Payload(3 * 1024 * 1024 + 17);
    sandbox.WriteFile("database.sqb", payload);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // These four bytes move the stream position to 4. The download must go on from there, neither
    // rewinding nor emptying the buffer.
    buffer.write("HEAD");
    // Starting at -1 tells "never reported" from a report of zero bytes.
    qint64 lastAnnounced = -1, lastTransferred = -1;
    int reports = 0;
    // The handler holds references to locals of this test and stays set on the connector. The
    // progress scope below ends the reports while those locals still exist.
    connector.SetProgressHandler([&](qint64 announced, qint64 transferred) {
        lastAnnounced = announced;
        lastTransferred = transferred;
        ++reports;
    });
    {
        TProgressScope progress(connector);
        connector.GetToStream(Url("getdatabase", id), &buffer);
    }
    EXPECT_FALSE(connector.ProgressEnabled());
    EXPECT_EQ(buffer.data(), "HEAD" + QByteArray::fromStdString(payload));
    EXPECT_GT(reports, 0);
    // Both counts are of the body alone; the four bytes already in the buffer are not part of
    // them.
    EXPECT_EQ(lastAnnounced, qint64(payload.size()));
    EXPECT_EQ(lastTransferred, qint64(payload.size()));
}

TEST_F(ConnectorTest, CancelDuringDownloadAbortsWithAnError)
{
    const QByteArray id = LogIn();
    // The body has to be large enough for the transfer to be still running when the flag is
    // noticed; a small one could be complete before that.
    const std::string payload = Payload(size_t {32} * 1024 * 1024);
    sandbox.WriteFile("database.sqb", payload);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    connector.SetProgressHandler([](qint64, qint64 transferred) {
        // A report of zero bytes is passed over, so the cancel falls in the middle of the body and
        // not before it.
        if (transferred > 0)
            AppContext().UpdateCancelRequested = 1;
    });
    {
        TProgressScope progress(connector);
        EXPECT_THROW(connector.GetToStream(Url("getdatabase", id), &buffer), EKvorInetError);
    }
    EXPECT_LT(buffer.size(), qint64(payload.size()));
    // Without progress the flag is not looked at, and the connector is ready again.
    AppContext().UpdateCancelRequested = 0;
    EXPECT_TRUE(connector.GetText(Url("getdatabaseparams", id)).startsWith("FILEINFO"));
}

TEST_F(ConnectorTest, TruncatedBodyIsRaised)
{
    const QByteArray id = LogIn();
    sandbox.WriteFile("database.sqb", Payload(size_t {2} * 1024 * 1024));
    sandbox.Server().SetFault(TRefFault::TruncatedBody, "getdatabase");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A body that ends early is an error even though bytes arrived. What the buffer holds by then
    // is not checked, so a caller must not take it for a whole file.
    EXPECT_THROW(connector.GetToStream(Url("getdatabase", id), &buffer), EKvorInetError);
}

// A download with a size limit stops as soon as the body passes it, without a raised error, and
// leaves no more than the limit written; a body of exactly the limit is whole.
TEST_F(ConnectorTest, AStreamBodyLongerThanItsLimitIsCutOffAtOnce)
{
    const QByteArray id = LogIn();
    const std::string payload = Payload(size_t {300} * 1024);
    sandbox.WriteFile("database.sqb", payload);
    // The result tells a whole body (true) from one cut off at the limit (false). The caller
    // passes a fresh buffer, which is opened here.
    const auto download = [&](qint64 limit, QBuffer &buffer) {
        buffer.open(QIODevice::WriteOnly);
        TProgressScope progress(connector);
        return connector.GetToStream(Url("getdatabase", id), &buffer, limit);
    };
    {
        QBuffer buffer;
        // The limit is inclusive: 307200 bytes with a limit of 307200 are whole.
        EXPECT_TRUE(download(qint64(payload.size()), buffer));
        EXPECT_EQ(buffer.data().toStdString(), payload);
    }
    sandbox.Server().SetFault(TRefFault::OversizedBody, "getdatabase");
    {
        QBuffer buffer;
        EXPECT_FALSE(download(qint64(payload.size()), buffer));
        EXPECT_LE(buffer.size(), qint64(payload.size()));
        // The server offered 64 MiB more; what came in stops within a receive buffer or two.
        EXPECT_LT(connector.TransferredCount(), qint64(payload.size()) + qint64 {2} * 1024 * 1024);
    }
    {
        QBuffer buffer; // no limit: the whole body arrives
        // A limit of -1 switches the check off, and the same oversized body arrives complete:
        // 307200 + 67108864 bytes.
        EXPECT_TRUE(download(-1, buffer));
        EXPECT_EQ(buffer.size(), qint64(payload.size()) + qint64 {64} * 1024 * 1024);
    }
    sandbox.Server().ClearFaults();
    EXPECT_TRUE(connector.GetText(Url("getdatabaseparams", id)).startsWith("FILEINFO"));
}

// An update run sends thousands of requests: they share one connection, and a connection the
// server dropped is replaced by the next request without a failure of its own.
TEST_F(ConnectorTest, RequestsShareOneConnectionUntilItBreaks)
{
    const QByteArray id = LogIn();
    sandbox.WriteFile("database.sqb", Payload(size_t {300} * 1024));
    // Dropping the login's requests makes index 0 below the first getdatabaseparams request.
    sandbox.Server().ClearRequests();
    const auto download = [&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        connector.EnableProgress(true);
        connector.GetToStream(Url("getdatabase", id), &buffer);
        connector.EnableProgress(false);
        return buffer.data().size();
    };
    // Three rounds of two requests give indexes 0 to 5.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(connector.GetText(Url("getdatabaseparams", id)).startsWith("FILEINFO"));
        EXPECT_EQ(download(), 300 * 1024);
    }
    sandbox.Server().SetFault(TRefFault::TruncatedBody, "getdatabase");
    // This is request 6. It still travels on the old connection and breaks it, because the rest of
    // its body never comes.
    EXPECT_THROW(download(), EKvorInetError);
    sandbox.Server().ClearFaults();
    EXPECT_EQ(download(), 300 * 1024);
    EXPECT_EQ(download(), 300 * 1024);
    // The server goes away between two requests and comes back on the same port.
    sandbox.Server().SetRefuseConnections(true);
    sandbox.Server().SetRefuseConnections(false);
    EXPECT_EQ(download(), 300 * 1024);

    const std::vector<TRefRequest> requests = sandbox.Server().Requests();
    // Six from the loop, the broken one, two after it and one after the restart make ten. A hidden
    // repeat of a request that reached the server would raise the count.
    ASSERT_EQ(requests.size(), 10u);
    // The remote port is the connector's end as the server sees it, so an equal port means the
    // same connection. The range includes request 6, which was sent before the break.
    for (size_t i = 1; i < 7; ++i)
        EXPECT_EQ(requests[i].remotePort, requests[0].remotePort) << i;
    EXPECT_NE(requests[7].remotePort, requests[6].remotePort); // after the broken body
    EXPECT_EQ(requests[8].remotePort, requests[7].remotePort);
    EXPECT_NE(requests[9].remotePort, requests[8].remotePort); // after the server's restart
}

TEST_F(ConnectorTest, RepliesAreBytesAsReceived)
{
    // The length is given because the bytes contain zeros; without it the string would end at the
    // first one and be empty.
    const std::string binary("\0\x01\xff\r\nOK\0", 8);
    sandbox.Server().SetCannedReply("getimages", 200, binary);
    EXPECT_EQ(connector.GetText(Url("getimages")), QByteArray::fromStdString(binary));
    sandbox.Server().SetCannedReply("getimages", 200, "no line end at all");
    EXPECT_EQ(connector.GetText(Url("getimages")), "no line end at all");
}

TEST_F(ConnectorTest, HugeTextReplyIsRefused)
{
    TServerConfig config = TestConfig();
    // The limit is part of the configuration handed over at construction, hence a connector of its
    // own for this test.
    config.maxTextReplyBytes = qint64 {1024} * 1024;
    TServerConnector small(config);
    // One byte over the limit, 1048577, raises an error, while exactly 1048576 bytes pass below.
    // This differs from GetToStream(), which reports a body over its limit by returning false.
    sandbox.Server().SetCannedReply("getimages", 200, std::string(size_t {1024} * 1024 + 1, 'x'));
    EXPECT_THROW(small.GetText(Url("getimages")), EKvorInetError);
    sandbox.Server().SetCannedReply("getimages", 200, std::string(size_t {1024} * 1024, 'x'));
    EXPECT_EQ(small.GetText(Url("getimages")).size(), 1024 * 1024);
}

TEST_F(ConnectorTest, SecondRequestDuringAWaitIsRefused)
{
    sandbox.Server().SetFault(TRefFault::NeverReply, "index");
    bool refused = false;
    // The timer can fire because the connector serves events while it waits for a reply, and that
    // is also how a second request could get in between in the program.
    QTimer::singleShot(100, [&] {
        try {
            connector.GetText(Url("getimages"));
        } catch (const EKvorInetError &) {
            // The error is caught inside the handler, since an exception must not pass through
            // Qt's event loop.
            refused = true;
        }
        // Clearing the fault lets the outer request finish within its 3000 ms, which shows that
        // the refused one did not disturb it.
        sandbox.Server().ClearFaults();
    });
    EXPECT_EQ(connector.GetText(Url("index")), "OK");
    EXPECT_TRUE(refused);
}

TEST_F(ConnectorTest, OtherSchemesAreRefused)
{
    // An unsupported scheme raises an error; it does not give the time-out reply that a failed
    // connection gives.
    EXPECT_THROW(connector.GetText("ftp://127.0.0.1/file"), EKvorInetError);
    EXPECT_THROW(connector.GetText("file:///etc/passwd"), EKvorInetError);
}

TEST_F(ConnectorTest, ProcessConnectorIsCreatedOnce)
{
    // The process connector is shared by the whole test program, so this test needs that no
    // earlier one left it behind.
    ASSERT_EQ(ServerConnector(), nullptr);
    TServerConnector &first = CreateServerConnector(TestConfig());
    // Once a connector exists, a further call returns it, even when called without a
    // configuration.
    EXPECT_EQ(&CreateServerConnector(), &first);
    EXPECT_EQ(ServerConnector(), &first);
    // Releasing resets the pointer to null, which also leaves the process as the test found it.
    ReleaseServerConnector();
    EXPECT_EQ(ServerConnector(), nullptr);
}

} // namespace

namespace {

TEST(ConnectorHttpsTest, CertificatesAreVerified)
{
    TRefServerSandbox sandbox(/*https=*/true);
    const QByteArray url = QByteArray::fromStdString(sandbox.BaseUrl()) + "?r=rovaro/rovaro/index";
    ASSERT_TRUE(url.startsWith("https://127.0.0.1:"));

    // Trusting the server's certificate: the session check works as over http.
    TServerConfig trusting = TestConfig();
    // The certificate made for the sandbox signs itself, so it must be named here as an authority
    // for verification to succeed.
    trusting.caFile = QString::fromStdString(sandbox.CertFile());
    TServerConnector connector(trusting);
    EXPECT_EQ(connector.GetText(url), "OK");
    EXPECT_TRUE(SessionIdFromQuery(connector.FinalUrlQuery()));

    // Without it the self-signed certificate is refused, as an error rather than a time-out.
    TServerConnector plain(TestConfig());
    // A connector without that file must raise. A time-out reply would hide a certificate problem
    // behind what looks like a slow server.
    EXPECT_THROW(plain.GetText(url), EKvorInetError);
}

} // namespace
