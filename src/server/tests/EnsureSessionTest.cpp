// EnsureSession against the reference server: each mode, refused logins, bad session checks.
#include "core/AppContext.h"
#include "refserver/RefServerSandbox.h"
#include "server/ServerConnector.h"
#include "server/ServerRequests.h"

#include <gtest/gtest.h>

namespace {

// Runs EnsureSession against a sandboxed server and judges it by three things: the return value,
// the identifier left in the process-wide context, and what the server recorded. SetUp adds one
// user and puts the context online with no identifier, so the first successful check in a test
// finds a changed one. TearDown resets the session, the online flag and the login, because the
// context outlives the fixture.
class EnsureSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sandbox.AddUser("mech", "secret");
        TAppContext &ctx = AppContext();
        ctx.ServerUrl = QByteArray::fromStdString(sandbox.BaseUrl());
        ctx.SessionId.clear();
        ctx.OnlineSession = true;
        // Differs in case from the user "mech" added above; the tests expect the login to work and
        // the server to report "mech".
        ctx.CurrentLogin = QStringLiteral("Mech");
    }
    void TearDown() override
    {
        TAppContext &ctx = AppContext();
        ctx.SessionId.clear();
        ctx.OnlineSession = false;
        ctx.CurrentLogin.clear();
    }

    bool Ensure(uint8_t mode)
    {
        // The lambda reads the member when it is called, so a test can change password between two
        // calls, and passwordReads shows how often EnsureSession asked for it.
        return EnsureSession(mode, connector, [this] {
            ++passwordReads;
            return password;
        });
    }

    TRefServerSandbox sandbox;
    TServerConnector connector {TServerConfig {3000, 3000, 0, qint64(64) << 20, QString()}};
    QByteArray password = "secret";
    int passwordReads = 0;
};

TEST_F(EnsureSessionTest, WithoutOnlineSessionNothingIsSent)
{
    AppContext().OnlineSession = false;
    for (uint8_t mode : {0, 1, 2})
        EXPECT_FALSE(Ensure(mode));
    EXPECT_TRUE(sandbox.Server().Requests().empty());
}

TEST_F(EnsureSessionTest, CheckOnlyStoresANewIdentifierWithoutLogin)
{
    EXPECT_TRUE(Ensure(kSessionCheckOnly));
    const QByteArray id = AppContext().SessionId;
    EXPECT_EQ(id.size(), 26);
    EXPECT_EQ(sandbox.Server().RequestCount("login"), 0);
    EXPECT_EQ(passwordReads, 0);
    // The second check carries the identifier and keeps it.
    EXPECT_TRUE(Ensure(kSessionCheckOnly));
    EXPECT_EQ(AppContext().SessionId, id);
    const auto requests = sandbox.Server().Requests();
    // The first check had no identifier to send; this last target shows that the stored one is now
    // appended.
    EXPECT_EQ(requests.back().target,
              "/index.php?r=rovaro/rovaro/index&PHPSESSID=" + id.toStdString());
}

// The first call only obtains an identifier. The second finds it unchanged and sends no login;
// after ForgetSessions the server issues another one, which makes the same mode log in once.
TEST_F(EnsureSessionTest, ReloginIfChangedLogsInOnlyAfterTheServerForgotTheSession)
{
    ASSERT_TRUE(Ensure(kSessionCheckOnly));
    const QByteArray first = AppContext().SessionId;
    EXPECT_TRUE(Ensure(kSessionReloginIfChanged));
    EXPECT_EQ(sandbox.Server().RequestCount("login"), 0);

    sandbox.Server().ForgetSessions();
    EXPECT_TRUE(Ensure(kSessionReloginIfChanged));
    const QByteArray second = AppContext().SessionId;
    EXPECT_NE(second, first);
    EXPECT_EQ(sandbox.Server().RequestCount("login"), 1);
    EXPECT_EQ(sandbox.Server().SessionLogin(second.toStdString()), "mech");
}

// The second call gets the identifier it already has, so a count of two logins shows that mode 2
// ignores the comparison.
TEST_F(EnsureSessionTest, AlwaysReloginLogsInEveryTime)
{
    EXPECT_TRUE(Ensure(kSessionAlwaysRelogin));
    EXPECT_TRUE(Ensure(kSessionAlwaysRelogin));
    EXPECT_EQ(sandbox.Server().RequestCount("login"), 2);
    EXPECT_EQ(passwordReads, 2);
    EXPECT_EQ(sandbox.Server().SessionLogin(AppContext().SessionId.toStdString()), "mech");
}

TEST_F(EnsureSessionTest, RefusedOrFailedLoginFails)
{
    password = "wrong";
    EXPECT_FALSE(Ensure(kSessionAlwaysRelogin)); // "ERROR:..." has no "LOGGEDIN"
    EXPECT_EQ(AppContext().SessionId.size(), 26); // the identifier is stored all the same

    password = "secret";
    sandbox.Server().SetFault(TRefFault::ServerError, "login"); // raised: counts as "INVALID"
    EXPECT_FALSE(Ensure(kSessionAlwaysRelogin));
}

// The login reply is searched for its word anywhere, unlike the check reply, where a single blank
// before "OK" already fails.
TEST_F(EnsureSessionTest, LoginAcceptedWithTextBeforeLoggedIn)
{
    sandbox.Server().SetCannedReply("login", 200, "Welcome back. LOGGEDIN");
    EXPECT_TRUE(Ensure(kSessionAlwaysRelogin));
}

TEST_F(EnsureSessionTest, BadSessionChecksFailAndKeepTheIdentifier)
{
    struct Case
    {
        const char *name;
        TRefFault fault;
        const char *canned;
    };
    // An entry has either a fault or a canned reply. The canned ones use status 200, so that only
    // the text of the reply can make the check fail.
    const std::vector<Case> cases = {
        {"OK without PHPSESSID", TRefFault::RedirectWithoutSession, nullptr},
        {"25-character identifier", TRefFault::ShortSessionId, nullptr},
        {"empty body", TRefFault::EmptyBody, nullptr},
        {"404", TRefFault::NotFound, nullptr},
        {"no answer", TRefFault::NeverReply, nullptr},
        {"character before OK", TRefFault::None, " OK"},
        {"lower case", TRefFault::None, "ok"},
    };
    for (const Case &c : cases) {
        sandbox.Server().ClearFaults();
        // Starting from an empty identifier lets the isEmpty test below prove that a failed check
        // stored nothing.
        AppContext().SessionId.clear();
        if (c.fault != TRefFault::None)
            sandbox.Server().SetFault(c.fault, "index");
        if (c.canned)
            sandbox.Server().SetCannedReply("index", 200, c.canned);
        // Lower limits than the connector's 3000 keep the case without an answer short; the scope
        // ends with each round.
        TTimeoutScope scope(connector, {1000, 300});
        // Mode 2 would log in after any check that passed, so the login count of 0 at the end
        // covers every case.
        EXPECT_FALSE(Ensure(kSessionAlwaysRelogin)) << c.name;
        EXPECT_TRUE(AppContext().SessionId.isEmpty()) << c.name;
    }
    sandbox.Server().ClearFaults();
    EXPECT_EQ(sandbox.Server().RequestCount("login"), 0);
}

} // namespace
