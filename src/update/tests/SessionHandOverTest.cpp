// Session hand-over tests with real processes: this test program is started again as the
// starting process and as the receiving one (HandOverChild), which writes what it received into
// a report file.
#include "update/SessionHandOver.h"
#include "accounts/PasswordKeeper.h"
#include "core/AppContext.h"
#include "platform/HandOverPrimitives.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

constexpr const char *kRoleVar = "DRAVOK_HANDOVER_ROLE";
constexpr const char *kReportVar = "DRAVOK_HANDOVER_REPORT";

QByteArray Env(const char *name)
{
    return qgetenv(name);
}

QByteArray Hex(const QByteArray &bytes)
{
    return bytes.toHex();
}

// What the receiver saw, as key=value lines.
using TReport = std::map<QByteArray, QByteArray>;

TReport ReadReport(const QString &path)
{
    TReport report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return report;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            report[line.left(eq)] = line.mid(eq + 1);
    }
    return report;
}

// The descriptors this process has open, each as "number:what it names".
QByteArrayList OpenDescriptors()
{
    QByteArrayList list;
    const QStringList names = QDir(QStringLiteral("/proc/self/fd"))
                                  .entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        char target[4096];
        const QByteArray path = "/proc/self/fd/" + name.toLatin1();
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        if (n > 0)
            list << name.toLatin1() + ':' + QByteArray(target, n);
    }
    return list;
}

// The receiving process: takes the hand-over from its command line, reports, ends.
void RunReceiver()
{
    const QStringList args = QCoreApplication::arguments();
    TAppContext &app = AppContext();
    app.Reset();
    CreatePasswordKeeper();
    const QByteArrayList before = OpenDescriptors();
    ReadHandOver(args.mid(1));
    const bool starterEnded = QFile::exists(QString::fromLocal8Bit(Env("DRAVOK_HANDOVER_MARKER")));
    const QByteArrayList after = OpenDescriptors();

    QSaveFile out(QString::fromLocal8Bit(Env(kReportVar)));
    if (!out.open(QIODevice::WriteOnly))
        ::_exit(3);
    auto put = [&](const char *key, const QByteArray &value) {
        out.write(QByteArray(key) + '=' + value + '\n');
    };
    put("arguments", QByteArray::number(args.size() - 1));
    put("program", Hex(QFile::encodeName(args.value(0))));
    put("mode", QByteArray::number(int(app.StartMode)));
    put("online", app.OnlineSession ? "1" : "0");
    put("login", Hex(app.CurrentLogin.toUtf8()));
    QByteArray password = PasswordKeeper()->GetPassword();
    put("password", Hex(password));
    put("session", Hex(app.SessionId));
    put("folder", Hex(QFile::encodeName(app.UpdateWorkFolder)));
    put("starterEnded", starterEnded ? "1" : "0");
    put("before", Hex(before.join('\n')));
    put("after", Hex(after.join('\n')));
    out.commit();
    ::_exit(0);
}

// The starting process: the session from the environment, then the hand-over to the target.
void RunStarter()
{
    TAppContext &app = AppContext();
    app.Reset();
    app.CurrentLogin = QString::fromUtf8(QByteArray::fromHex(Env("DRAVOK_HANDOVER_LOGIN")));
    app.SessionId = Env("DRAVOK_HANDOVER_SESSION");
    CreatePasswordKeeper().SetPassword(
        QByteArrayView(QByteArray::fromHex(Env("DRAVOK_HANDOVER_PASSWORD"))));
    // A descriptor left inheritable by accident must not reach the started program.
    const int stray = ::open(Env("DRAVOK_HANDOVER_STRAY").constData(), O_RDONLY);
    (void)stray;
    const QString target = QString::fromLocal8Bit(Env("DRAVOK_HANDOVER_TARGET"));
    const int mode = Env("DRAVOK_HANDOVER_MODE").toInt();
    // The started program inherits the environment: it is the receiver.
    qputenv(kRoleVar, "receive");
    bool ok;
    if (!Env("DRAVOK_HANDOVER_DIE_AFTER_MODE").isEmpty()) {
        const int fd = LaunchHandOver(target);
        ok = fd >= 0 && WritePipeInt(fd, mode);
        ::_exit(ok ? 0 : 4); // dies with the rest unwritten
    }
    ok = StartHandOver(target, TStartMode(mode));
    // The receiver must wait for this process's end: it ends a little later, and marks it.
    QThread::msleep(300);
    QFile marker(QString::fromLocal8Bit(Env("DRAVOK_HANDOVER_MARKER")));
    marker.open(QIODevice::WriteOnly);
    marker.close();
    ::_exit(ok ? 0 : 5);
}

QString ThisProgram()
{
    return QCoreApplication::applicationFilePath();
}

// Waits for the report of a receiver that is no child of this process.
TReport WaitForReport(const QString &path, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path) && timer.elapsed() < ms)
        QThread::msleep(20);
    return ReadReport(path);
}

class SessionHandOver : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A copy of this program at `relative` under the test folder (the program finds its folder
    // through /proc/self/exe, so a copy, not a link).
    QString CopyProgram(const QString &relative)
    {
        QString path = dir.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::copy(ThisProgram(), path);
        QFile::setPermissions(path, QFile::permissions(ThisProgram()));
        return path;
    }

    QProcessEnvironment Environment(const QString &role)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kRoleVar), role);
        env.insert(QStringLiteral("GTEST_FILTER"), QStringLiteral("HandOverChild.Run"));
        env.insert(QString::fromLatin1(kReportVar), report());
        env.insert(QStringLiteral("DRAVOK_HANDOVER_MARKER"), dir.path() + QStringLiteral("/ended"));
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        return env;
    }

    QString report() const { return dir.path() + QStringLiteral("/report"); }

    // Runs the starter from `starter` handing over to `target`; the report of the receiver.
    TReport HandOver(const QString &starter, const QString &target, int mode,
                     const QByteArray &login, const QByteArray &password, const QByteArray &session,
                     bool dieAfterMode = false)
    {
        QProcessEnvironment env = Environment(QStringLiteral("start"));
        env.insert(QStringLiteral("DRAVOK_HANDOVER_TARGET"), target);
        env.insert(QStringLiteral("DRAVOK_HANDOVER_MODE"), QString::number(mode));
        env.insert(QStringLiteral("DRAVOK_HANDOVER_LOGIN"), QString::fromLatin1(login.toHex()));
        env.insert(QStringLiteral("DRAVOK_HANDOVER_PASSWORD"),
                   QString::fromLatin1(password.toHex()));
        env.insert(QStringLiteral("DRAVOK_HANDOVER_SESSION"), QString::fromLatin1(session));
        env.insert(QStringLiteral("DRAVOK_HANDOVER_STRAY"), ThisProgram());
        if (dieAfterMode)
            env.insert(QStringLiteral("DRAVOK_HANDOVER_DIE_AFTER_MODE"), QStringLiteral("1"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProgram(starter);
        process.start();
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return WaitForReport(report());
    }

    QTemporaryDir dir;
};

const QByteArray kSession = "abcdefghijklmnopqrstuvwxyz";

struct THandOverCase
{
    const char *name;
    QByteArray login; // UTF-8
    QByteArray password;
    int mode;
};

class SessionHandOverCases : public SessionHandOver,
                             public ::testing::WithParamInterface<THandOverCase>
{
};

// The whole session arrives byte for byte, after the starter has ended; the started program
// sees exactly three arguments although its path has blanks, and inherits nothing else.
TEST_P(SessionHandOverCases, ArrivesWholeAfterTheStarterEnded)
{
    const THandOverCase &c = GetParam();
    const QString starter = CopyProgram(QStringLiteral("KVOR4242/hand over"));
    const QString target = CopyProgram(QStringLiteral("folder with blanks/new program"));
    const TReport r = HandOver(starter, target, c.mode, c.login, c.password, kSession);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.at("arguments"), "3");
    EXPECT_EQ(QByteArray::fromHex(r.at("program")), QFile::encodeName(target));
    EXPECT_EQ(r.at("mode"), QByteArray::number(c.mode));
    EXPECT_EQ(r.at("online"), "1");
    EXPECT_EQ(QByteArray::fromHex(r.at("login")), c.login);
    EXPECT_EQ(QByteArray::fromHex(r.at("password")), c.password);
    EXPECT_EQ(QByteArray::fromHex(r.at("session")), kSession);
    // The starter's folder is a work folder in the temporary folder: kept.
    EXPECT_EQ(QFile::decodeName(QByteArray::fromHex(r.at("folder"))),
              dir.path() + QStringLiteral("/KVOR4242/"));
    EXPECT_EQ(r.at("starterEnded"), "1");
    // Nothing but the three hand-over descriptors came along (not the stray one the starter
    // left inheritable), and those three are closed once the session is taken.
    const QByteArray before = QByteArray::fromHex(r.at("before"));
    const QByteArray after = QByteArray::fromHex(r.at("after"));
    EXPECT_FALSE(before.contains(QFile::encodeName(ThisProgram()))) << before.toStdString();
    EXPECT_TRUE(before.contains("pidfd")) << before.toStdString();
    EXPECT_TRUE(before.contains("eventfd")) << before.toStdString();
    EXPECT_FALSE(after.contains("pidfd")) << after.toStdString();
    EXPECT_EQ(before.count('\n'), after.count('\n') + 3) << before.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionHandOverCases,
                         ::testing::Values(THandOverCase {"Plain", "mechanic", "s3cret pass", 1},
                                           THandOverCase {"EmptyPassword", "mechanic", "", 2},
                                           THandOverCase {"NonLatinLogin", "Механик Иван",
                                                          "пароль\x01", 3}),
                         [](const auto &info) { return std::string(info.param.name); });

// A folder that is not a work folder in the temporary folder is not taken as the work folder:
// an update deletes its work folder at the end.
TEST_F(SessionHandOver, FolderOutsideTheTemporaryFolderIsNotKept)
{
    const QString target = CopyProgram(QStringLiteral("new program"));
    const TReport r = HandOver(ThisProgram(), target, 2, "mechanic", "pw", kSession);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.at("mode"), "2");
    EXPECT_EQ(QByteArray::fromHex(r.at("session")), kSession);
    EXPECT_EQ(r.at("folder"), "");
}

// A starter that dies after the start mode: the receiver goes on in that mode, without a session.
TEST_F(SessionHandOver, DeadStarterAfterTheModeLeavesTheModeWithoutSession)
{
    const QString target = CopyProgram(QStringLiteral("new program"));
    const TReport r = HandOver(ThisProgram(), target, 2, "mechanic", "pw", kSession, true);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.at("mode"), "2");
    EXPECT_EQ(r.at("online"), "0");
    EXPECT_EQ(r.at("login"), "");
    EXPECT_EQ(r.at("session"), "");
    EXPECT_EQ(r.at("password"), "");
}

// Three numbers that are no descriptors, or descriptors of the wrong kinds: a normal start, and
// a foreign descriptor is neither written to nor closed.
TEST_F(SessionHandOver, NumbersThatAreNoHandOverDescriptorsStartNormally)
{
    const QString file = dir.path() + QStringLiteral("/plain file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("unchanged");
    }
    TFileDescriptor plain(::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(plain.valid());
    TFileDescriptor process = OpenOwnProcess();
    TPipeEnds pipe = CreateHandOverPipe();
    ASSERT_TRUE(process.valid() && pipe.readEnd.valid());
    const QString p = QString::number(plain.get());
    const QString pid = QString::number(process.get());
    const QString rd = QString::number(pipe.readEnd.get());

    struct Case
    {
        QStringList arguments;
        bool pidfdClosed; // the receiver closes a taken pidfd when a later one is wrong
    };
    const std::vector<Case> cases {
        {{QStringLiteral("900"), QStringLiteral("901"), QStringLiteral("902")}, false},
        {{QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("2")}, false},
        {{p, p, p}, false},
        {{pid, p, rd}, true},
        {{pid, rd, p}, true},
    };
    for (const Case &c : cases) {
        QFile::remove(report());
        QStringList arguments {ThisProgram()};
        arguments << c.arguments;
        // Started with the three inherited, as a starter would, through the same primitive.
        qputenv(kRoleVar, "receive");
        qputenv("GTEST_FILTER", "HandOverChild.Run");
        qputenv(kReportVar, QFile::encodeName(report()));
        const bool started = StartProgram(ThisProgram(), arguments,
                                          {plain.get(), process.get(), pipe.readEnd.get()});
        qunsetenv(kRoleVar);
        qunsetenv("GTEST_FILTER");
        qunsetenv(kReportVar);
        ASSERT_TRUE(started);
        const TReport r = WaitForReport(report());
        ASSERT_FALSE(r.empty()) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(r.at("mode"), "0") << c.arguments.join(' ').toStdString();
        EXPECT_EQ(r.at("online"), "0");
        const QByteArray after = QByteArray::fromHex(r.at("after"));
        EXPECT_TRUE(after.contains(QFile::encodeName(file))) << after.toStdString();
        EXPECT_EQ(after.contains("pidfd"), !c.pidfdClosed) << c.arguments.join(' ').toStdString();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "unchanged");
}

// A started program that never signals ready: the starter gives up after its time limit and
// holds no hand-over descriptor afterwards.
TEST_F(SessionHandOver, ChildThatNeverSignalsReadyFails)
{
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(LaunchHandOver(QStringLiteral("/bin/true")), -1);
    EXPECT_GE(timer.elapsed(), kHandOverTimeoutMs - 100);
    EXPECT_FALSE(OpenDescriptors().join('\n').contains("pidfd"));
    // A program that does not exist fails at once.
    timer.restart();
    EXPECT_FALSE(
        StartHandOver(dir.path() + QStringLiteral("/missing program"), TStartMode::InstallCopy));
    EXPECT_LT(timer.elapsed(), kHandOverTimeoutMs);
}

// The wire format: little-endian counts, strings cut at their first zero byte, a read that
// finds nothing gives up within the time limit, and an absurd count is refused.
TEST(HandOverWire, IntegersStringsAndLimits)
{
    TPipeEnds pipe = CreateHandOverPipe();
    ASSERT_TRUE(pipe.readEnd.valid());
    ASSERT_TRUE(WritePipeInt(pipe.writeEnd.get(), 0x01020304));
    unsigned char raw[4];
    ASSERT_TRUE(ReadAllBounded(pipe.readEnd.get(), raw, 4, 100));
    EXPECT_EQ(raw[0], 4);
    EXPECT_EQ(raw[3], 1);

    ASSERT_TRUE(WritePipeString(pipe.writeEnd.get(), QByteArray("ab\0cd", 5)));
    ASSERT_TRUE(WritePipeString(pipe.writeEnd.get(), QByteArray()));
    QByteArray s;
    ASSERT_TRUE(ReadPipeString(pipe.readEnd.get(), s));
    EXPECT_EQ(s, "ab");
    ASSERT_TRUE(ReadPipeString(pipe.readEnd.get(), s));
    EXPECT_TRUE(s.isEmpty());

    ASSERT_TRUE(WritePipeInt(pipe.writeEnd.get(), int32_t(kHandOverMaxString + 1)));
    EXPECT_FALSE(ReadPipeString(pipe.readEnd.get(), s));

    QElapsedTimer timer;
    timer.start();
    int32_t value = 0;
    EXPECT_FALSE(ReadPipeInt(pipe.readEnd.get(), value));
    EXPECT_GE(timer.elapsed(), kHandOverTimeoutMs - 100);

    // A writer whose reader takes nothing gives up too, once the pipe is full.
    const QByteArray big(qsizetype {1024} * 1024, 'x');
    timer.restart();
    EXPECT_FALSE(WriteAllBounded(pipe.writeEnd.get(), big.constData(), size_t(big.size()), 200));
    EXPECT_GE(timer.elapsed(), 150);
    EXPECT_LT(timer.elapsed(), kHandOverTimeoutMs);
}

// Not a test of its own: the role of a started copy of this program.
TEST(HandOverChild, Run)
{
    const QByteArray role = Env(kRoleVar);
    if (role == "receive")
        RunReceiver();
    else if (role == "start")
        RunStarter();
    GTEST_SKIP() << "only for the processes the hand-over tests start";
}

} // namespace
