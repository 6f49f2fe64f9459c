// Tests of ParseUsersText and LoadUsersFile, of TRefServer over http through TRefServerSandbox
// (logins, files, feedback), and of the dravok-refserver command.
#include "refserver/RefServerSandbox.h"
#include "refserver/UsersFile.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QFileInfo>
#include "core/BuildNumber.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(UsersFileTest, LinesCommentsAndFlags)
{
    const std::string hash = HashPassword("pw", THashCost::Minimal);
    const std::string text = "# accounts\r\n\r\n  Mech  " + hash + "\r\n"
        + "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\t" + hash + "\tlocked unregistered\n";
    const std::vector<TRefUser> users = ParseUsersText(text, "users");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].login, "mech");
    EXPECT_FALSE(users[0].locked);
    EXPECT_EQ(users[1].login, "\xd0\xb8\xd0\xb2\xd0\xb0\xd0\xbd"); // "Иван" in lower case
    EXPECT_TRUE(users[1].locked);
    EXPECT_TRUE(users[1].unregistered);
    EXPECT_TRUE(VerifyPassword(users[0].passwordHash, "pw"));
    EXPECT_FALSE(VerifyPassword(users[0].passwordHash, "PW"));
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
            ADD_FAILURE() << c.text;
        } catch (const ERefServerError &e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(LoadUsersFile("/proc/nonexistent/users"), ERefServerError);
}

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
        sandbox.WriteFile("secret.txt", "outside images");
    }

    std::string NewSession()
    {
        auto res = client.Get("/index.php?r=rovaro/rovaro/index");
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 302);
        const std::string location = res->get_header_value("Location");
        return location.substr(location.find("PHPSESSID=") + 10);
    }

    std::string Login(const std::string &sid, const std::string &user, const std::string &pw)
    {
        auto res = client.Post(
            ("/index.php?r=rovaro/rovaro/login&PHPSESSID=" + sid).c_str(),
            httplib::Params {{"LoginForm[username]", user}, {"LoginForm[password]", pw}});
        return res ? res->body : std::string("no answer");
    }

    std::string Get(const std::string &query, int *status = nullptr)
    {
        auto res = client.Get(("/index.php?" + query).c_str());
        if (status)
            *status = res ? res->status : 0;
        return res ? res->body : std::string();
    }

    TRefServerSandbox sandbox;
    httplib::Client client {"127.0.0.1", sandbox.Server().Port()};
};

TEST_F(RefServerHttpTest, LoginAnswers)
{
    const std::string sid = NewSession();
    EXPECT_EQ(sid.size(), 26u);
    EXPECT_EQ(Login("unknown", "mech", "secret"), "INVALID");
    EXPECT_EQ(Login(sid, "mech", "bad"), "ERROR:The username is incorrect or account is locked.");
    EXPECT_EQ(Login(sid, "nobody", "secret"),
              "ERROR:The username is incorrect or account is locked.");
    EXPECT_EQ(Login(sid, "locked", "secret"),
              "ERROR:The username is incorrect or account is locked.");
    EXPECT_EQ(Login(sid, "guest", "secret"), "ERROR:Register to receive updates.");
    EXPECT_EQ(sandbox.Server().SessionLogin(sid), "");
    EXPECT_EQ(Login(sid, "MECH", "secret"), "LOGGEDIN");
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
    Get("r=rovaro/rovaro/getdatabase&PHPSESSID=" + sid, &status);
    EXPECT_EQ(status, 403);
    ASSERT_EQ(Login(sid, "mech", "secret"), "LOGGEDIN");

    EXPECT_EQ(Get("r=rovaro/rovaro/getdatabaseparams&PHPSESSID=" + sid),
              "FILEINFO\r\nsize=14\r\nhash=" + FileMd5Hex(sandbox.Root() + "/database.sqb")
                  + "\r\n");
    EXPECT_EQ(Get("r=rovaro/rovaro/getlibsqliteparams&PHPSESSID=" + sid), "DISABLED\r\n");
    EXPECT_EQ(Get("r=rovaro/rovaro/getdatabase&PHPSESSID=" + sid), "database bytes");
    EXPECT_EQ(Get("r=rovaro/rovaro/getimages&PHPSESSID=" + sid), "12/a.jpg 4\r\n12/b.jpg 5\r\n");
    EXPECT_EQ(Get("r=rovaro/rovaro/getimage&PHPSESSID=" + sid + "&dir=12&name=b.jpg"), "jpeg2");
    for (const char *bad : {"&dir=12&name=../../secret.txt", "&dir=..&name=secret.txt",
                            "&dir=model&name=m.jpg", "&dir=12&name=", "&dir=12&name=..%2Fa.jpg"}) {
        Get("r=rovaro/rovaro/getimage&PHPSESSID=" + sid + bad, &status);
        EXPECT_EQ(status, 404) << bad;
    }
    sandbox.Server().SetFault(TRefFault::WrongDigest, "getdatabaseparams");
    EXPECT_EQ(Get("r=rovaro/rovaro/getdatabaseparams&PHPSESSID=" + sid)
                  .find(FileMd5Hex(sandbox.Root() + "/database.sqb")),
              std::string::npos);
    sandbox.RemoveFile("database.sqb");
    sandbox.RemoveFile("images/12/a.jpg");
    sandbox.RemoveFile("images/12/b.jpg");
    sandbox.RemoveFile("images/model/m.jpg");
    EXPECT_EQ(Get("r=rovaro/rovaro/getimages&PHPSESSID=" + sid), "");
}

TEST_F(RefServerHttpTest, FeedbackAndPages)
{
    const std::string sid = NewSession();
    const httplib::Params fields {{"language", "en"}, {"vendor", "Dravok"}, {"code", "X-1"},
                                  {"name", "Joint"},  {"type", "255"},      {"desc", ""}};
    const std::string path = "/index.php?r=rovaro/rovaro/detfeedback&sid=" + sid;
    EXPECT_EQ(client.Post(path.c_str(), fields)->body, "ERROR:Register to receive updates.");
    ASSERT_EQ(Login(sid, "mech", "secret"), "LOGGEDIN");
    EXPECT_EQ(client.Post(path.c_str(), fields)->body, "ACCEPTED");
    EXPECT_EQ(client.Post(path.c_str(), httplib::Params {{"language", "en"}})->body,
              "ERROR:Wrong data format.");
    ASSERT_EQ(sandbox.Server().Feedbacks().size(), 1u);
    EXPECT_EQ(sandbox.Server().Feedbacks()[0].type, "255");
    EXPECT_EQ(sandbox.Server().Feedbacks()[0].login, "mech");

    int status = 0;
    EXPECT_NE(Get("r=site/register", &status).find("Register new user"), std::string::npos);
    EXPECT_EQ(status, 200);
    EXPECT_NE(Get("r=site/remember", &status).find("Password recovery"), std::string::npos);
    Get("r=rovaro/rovaro/nosuchaction", &status);
    EXPECT_EQ(status, 404);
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
    hash.start(program, {"--hash-password"});
    hash.write("secret\n");
    hash.closeWriteChannel();
    ASSERT_TRUE(hash.waitForFinished(30000));
    const QByteArray line = "mech " + hash.readAllStandardOutput().trimmed() + "\n";
    EXPECT_TRUE(line.contains("$argon2id$"));
    EXPECT_FALSE(line.contains("secret"));

    QFile users(dir.filePath("users"));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write("# the demo account\n" + line);
    users.close();

    QProcess server;
    server.start(program, {"--root", dir.path(), "--users", users.fileName(), "--port", "0"});
    ASSERT_TRUE(server.waitForReadyRead(10000));
    const QByteArray announce = server.readAllStandardOutput();
    EXPECT_TRUE(announce.startsWith("dravok-refserver: listening on http://127.0.0.1:"))
        << announce.constData();
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 0);

    ASSERT_TRUE(users.open(QIODevice::WriteOnly | QIODevice::Truncate));
    users.write("mech\n");
    users.close();
    QProcess bad;
    bad.start(program, {"--root", dir.path(), "--users", users.fileName()});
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
    EXPECT_EQ(QString::fromUtf8(version.readAllStandardOutput()).trimmed(),
              VersionLine(QStringLiteral("dravok-refserver")));
    EXPECT_TRUE(VersionLine(QStringLiteral("x"))
                    .contains(QRegularExpression(
                        QStringLiteral("^x \\d+\\.\\d+\\.\\d+ \\(build \\d+\\)$"))));
}

} // namespace
