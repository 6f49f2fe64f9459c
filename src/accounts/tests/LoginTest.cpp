// LoginUser and LogoutUser against the reference server and a fresh user database.
#include "accounts/Login.h"
#include "accounts/PasswordKeeper.h"
#include "accounts/UserDatabase.h"
#include "catalog/Database.h"
#include "core/AppContext.h"
#include "refserver/RefServerSandbox.h"
#include "server/ServerConnector.h"
#include "testsupport/PromptRecorder.h"

#include <QTemporaryDir>

#include "testsupport/OnlineContext.h"

#include <gtest/gtest.h>

namespace {

const QString kIncorrect = QStringLiteral("The username or password is incorrect.");

// A reference server with the account mech/secret, a fresh user database and a keeper.
class LoginUnitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: OpenUserDatabase reads UserDataFolder and OfflineMode from the
        // context, so the context is prepared first. It reports a failure only through OfflineMode
        // and a closed connection, which is why isOpen is asserted afterwards.
        ASSERT_TRUE(dir.isValid());
        sandbox.AddUser("mech", "secret");
        PrepareOnlineContext(QByteArray::fromStdString(sandbox.BaseUrl()),
                             dir.path() + QStringLiteral("/profile/"));
        OpenUserDatabase(db);
        ASSERT_TRUE(db.isOpen());
    }
    void TearDown() override
    {
        // The context is shared by the whole process, so what a login left there is cleared for
        // the next test. The database is closed while its temporary folder still exists.
        db.close();
        TAppContext &ctx = AppContext();
        ctx.OnlineSession = false;
        ctx.SessionId.clear();
        ctx.CurrentLogin.clear();
        ctx.CurrentUserId = 0;
        ctx.UserDataFolder.clear();
    }

    bool Login(const QString &login, const QByteArray &password)
    {
        // LoginUser takes the password from the keeper, not as an argument, so it has to be set
        // first. The callback counts how often the recovery hint is asked for.
        keeper.SetPassword(QByteArrayView(password));
        return LoginUser(login, db, &connector, keeper, [this] { ++hints; });
    }
    int32_t RememberLocally(const QString &login, const QByteArray &password)
    {
        // A keeper of its own computes the digest, leaving the fixture's keeper untouched.
        // CurrentUserId goes back to 0 after the row is stored, so that a later value can come
        // only from the login under test.
        TPasswordKeeper other;
        other.SetPassword(QByteArrayView(password));
        RememberUser(db, login, other.Digest());
        const int32_t id = AppContext().CurrentUserId;
        AppContext().CurrentUserId = 0;
        return id;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the database
    // connection that has a file in it.
    QTemporaryDir dir;
    TRefServerSandbox sandbox;
    // The first two numbers are the connect and read time-outs, which the tests expect to find
    // unchanged after a login or logout.
    TServerConnector connector {TServerConfig {5000, 30000, 0, qint64(64) << 20, QString()}};
    TPasswordKeeper keeper;
    TDatabase db;
    TPromptRecorder prompts;
    int hints = 0;
};

TEST_F(LoginUnitTest, ServerLoginRemembersTheUserAndKeepsTheSession)
{
    ASSERT_TRUE(Login(QStringLiteral("Mech"), "secret"));
    const TAppContext &ctx = AppContext();
    EXPECT_TRUE(ctx.OnlineSession);
    // CurrentLogin keeps the case as typed, while the row in the database holds "mech".
    EXPECT_EQ(ctx.CurrentLogin, QStringLiteral("Mech"));
    EXPECT_GT(ctx.CurrentUserId, 0);
    EXPECT_EQ(UserLoginById(db, ctx.CurrentUserId), QStringLiteral("mech"));
    // Finding the same id by login and digest proves that the digest of the accepted password was
    // stored.
    EXPECT_EQ(LocalLoginCheck(db, QStringLiteral("mech"), keeper.Digest()), ctx.CurrentUserId);
    EXPECT_EQ(ctx.SessionId.size(), 26);
    EXPECT_EQ(sandbox.Server().SessionLogin(ctx.SessionId.toStdString()), "mech");
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(hints, 0);
    // The login's own time-outs are given back.
    EXPECT_EQ(connector.ConnectTimeout(), 5000);
    EXPECT_EQ(connector.ReadTimeout(), 30000);
}

TEST_F(LoginUnitTest, RefusalShowsTheServerTextAndOffersNoLocalProfile)
{
    // The wrong password is remembered locally on purpose: a local login with it would succeed.
    // The single prompt below therefore shows that a refusal by the server ends the matter without
    // the question being asked.
    const int32_t id = RememberLocally(QStringLiteral("mech"), "wrong");
    ASSERT_GT(id, 0);
    EXPECT_FALSE(Login(QStringLiteral("mech"), "wrong"));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown()[0].kind, TPromptKind::Warning);
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("The username is incorrect or account is locked."));
    // A refusal brings up the recovery hint exactly once; replies without a verdict, in the next
    // test, do not bring it up at all.
    EXPECT_EQ(hints, 1);
    EXPECT_FALSE(AppContext().OnlineSession);
    EXPECT_EQ(AppContext().CurrentUserId, 0);
}

// Replies without a verdict: the local profile is offered, after the connection warning unless
// the reply said "INVALID" (or there was no session at all).
TEST_F(LoginUnitTest, NoVerdictOffersTheLocalProfile)
{
    struct Case
    {
        const char *name;
        const char *cannedLogin; // null: the server refuses connections
        bool warning;
    };
    const std::vector<Case> cases = {
        {"INVALID", "INVALID", false},
        {"unreachable", nullptr, false},
        {"other text", "<html>Service unavailable</html>", true},
    };
    const int32_t id = RememberLocally(QStringLiteral("mech"), "secret");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        // Each case starts with no session, no recorded prompts and no leftover faults, so nothing
        // carries over from the case before.
        AppContext().SessionId.clear();
        sandbox.Server().ClearFaults();
        sandbox.Server().SetRefuseConnections(c.cannedLogin == nullptr);
        if (c.cannedLogin)
            sandbox.Server().SetCannedReply("login", 200, c.cannedLogin);

        // Unanswered, the recorder says OK to the warning and No to the question.
        EXPECT_FALSE(Login(QStringLiteral("mech"), "secret"));
        // With a warning there are two prompts, the warning and then the question; without one
        // there is only the question. The question is thus the last prompt in every case.
        ASSERT_EQ(prompts.count(), c.warning ? 2 : 1);
        if (c.warning) {
            EXPECT_TRUE(prompts.shown()[0].text.startsWith(
                QStringLiteral("Unable to establish an internet connection. The connection")));
        }
        const auto &question = prompts.shown().last();
        EXPECT_EQ(question.kind, TPromptKind::Confirmation);
        EXPECT_EQ(question.buttons, TPromptButtons::YesNo);
        EXPECT_TRUE(question.text.contains(QStringLiteral(
            "\n\r\n\rYou can log in now by using the local profile. However some functions will "
            "be unavailable.\n\rLog in now by using local profile?")));
        // The stored row matches login and password, so it is the answer No alone that leaves
        // nobody logged in.
        EXPECT_EQ(AppContext().CurrentUserId, 0);
        EXPECT_EQ(hints, 0);
    }
    sandbox.Server().SetRefuseConnections(false);
    EXPECT_GT(id, 0);
}

TEST_F(LoginUnitTest, LocalProfileLogsInOnlyWithTheStoredDigest)
{
    const int32_t id = RememberLocally(QStringLiteral("mech"), "secret");
    sandbox.Server().SetRefuseConnections(true);

    prompts.answerNext(TPromptResult::Yes);
    // "MECH" finds the row stored as "mech", since the look-up lowers the login, yet CurrentLogin
    // again keeps the typed form. OnlineSession staying false marks the login as a local one.
    ASSERT_TRUE(Login(QStringLiteral("MECH"), "secret"));
    EXPECT_EQ(AppContext().CurrentUserId, id);
    EXPECT_EQ(AppContext().CurrentLogin, QStringLiteral("MECH"));
    EXPECT_FALSE(AppContext().OnlineSession);
    EXPECT_EQ(prompts.count(), 1);

    prompts.clear();
    prompts.answerNext(TPromptResult::Yes);
    // "Secret" differs from the stored password only in its capital letter, which gives another
    // digest and so no matching row. The two prompts are the question, answered Yes, and the
    // warning.
    EXPECT_FALSE(Login(QStringLiteral("mech"), "Secret"));
    ASSERT_EQ(prompts.count(), 2);
    EXPECT_EQ(prompts.lastText(), kIncorrect);
    EXPECT_EQ(prompts.shown().last().kind, TPromptKind::Warning);
    // The successful login before left the id here, so 0 shows that a failed attempt does not
    // leave the previous user current.
    EXPECT_EQ(AppContext().CurrentUserId, 0);

    // A login that is not remembered at all has no local profile either.
    prompts.clear();
    prompts.answerNext(TPromptResult::Yes);
    // The text is the same as for a wrong password, so the user is not told which of the two was
    // at fault.
    EXPECT_FALSE(Login(QStringLiteral("stranger"), "secret"));
    EXPECT_EQ(prompts.lastText(), kIncorrect);
    sandbox.Server().SetRefuseConnections(false);
}

TEST_F(LoginUnitTest, LogoutIsSentOnlyForALiveSession)
{
    struct Case
    {
        const char *name;
        QByteArray session;
        bool online;
        bool offline;
        bool sent;
    };
    const QByteArray id26(26, 'a');
    // Starting from the live session, every further case spoils one condition: the length (25 or 0
    // instead of 26), OnlineSession, or OfflineMode. Each condition is thus shown to be enough to
    // hold the request back.
    const std::vector<Case> cases = {
        {"live session", id26, true, false, true},
        {"25 characters", QByteArray(25, 'a'), true, false, false},
        {"no session", QByteArray(), true, false, false},
        {"local profile", id26, false, false, false},
        {"offline", id26, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The request log is emptied so that the count below belongs to this case alone.
        sandbox.Server().ClearRequests();
        TAppContext &ctx = AppContext();
        ctx.SessionId = c.session;
        ctx.OnlineSession = c.online;
        ctx.OfflineMode = c.offline;
        // Any id other than 0 would do; it makes the reset visible.
        ctx.CurrentUserId = 5;
        LogoutUser(&connector);
        EXPECT_EQ(sandbox.Server().RequestCount("logout"), c.sent ? 1 : 0);
        if (c.sent) {
            EXPECT_EQ(sandbox.Server().Requests().back().target,
                      "/index.php?r=rovaro/rovaro/logout&PHPSESSID=" + id26.toStdString());
        }
        // Checked for every case: session and user are forgotten whether or not a request was
        // sent.
        EXPECT_TRUE(ctx.SessionId.isEmpty());
        EXPECT_EQ(ctx.CurrentUserId, 0);
        // TearDown does not reset OfflineMode, and the last case sets it, so it is put back here
        // for the part below and for later tests.
        ctx.OfflineMode = false;
    }
    // An unreachable server changes nothing of the outcome (port 1: nothing listens there).
    AppContext().ServerUrl = "http://127.0.0.1:1/index.php";
    // The same state as the live session above, so that a request is really attempted and fails.
    AppContext().SessionId = id26;
    AppContext().OnlineSession = true;
    AppContext().CurrentUserId = 5;
    LogoutUser(&connector);
    EXPECT_TRUE(AppContext().SessionId.isEmpty());
    EXPECT_EQ(AppContext().CurrentUserId, 0);
    // The connector's time-outs must be the configured ones again even though the request failed.
    EXPECT_EQ(connector.ConnectTimeout(), 5000);
    EXPECT_EQ(connector.ReadTimeout(), 30000);
}

} // namespace
