// Self-update tests: UpdateCheck against the reference server (current, disabled, kept, newer,
// the folder and name checks, unusable replies, a failed download or hand-over, a cancel), and
// the installation copy, also killed in the middle (this program started again as the copier).
#include "update/SelfUpdate.h"
#include "update/tests/UpdateFixture.h"

#include "platform/Folders.h"
#include "update/FileReplace.h"
#include "update/WorkFolders.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kRoleVar = "DRAVOK_SELFUPDATE_ROLE";

// A panel whose countdown the user answers with a click on the cancel button.
class TCancellingPanel : public TRecordingPanel
{
public:
    void Countdown(TUpdateButton caption, const QString &format, unsigned n) override
    {
        TRecordingPanel::Countdown(caption, format, n);
        if (format.startsWith(QStringLiteral("Continue")))
            AppContext().UpdateCancelRequested = 1;
    }
};

class SelfUpdate : public TUpdateFixture
{
protected:
    void SetUp() override
    {
        TUpdateFixture::SetUp();
        installed = Program(QStringLiteral("dravokcatalog"));
        WriteAll(installed, kOld);
        QFile::setPermissions(installed, QFile::permissions(installed) | QFileDevice::ExeOwner);
        hooks.executableFile = installed;
        hooks.DataUpdate = [this] { ++dataUpdates; };
        hooks.EndProcess = [this] { ++ends; };
        hooks.StartHandOver = [this](const QString &exe, TStartMode mode) {
            handOvers << QStringLiteral("%1 %2").arg(exe).arg(int(mode));
            startedBytes = ReadAll(exe);
            startedPermissions = QFile::permissions(exe);
            return handOverWorks;
        };
    }

    TUpdateCheckEnd Check(TUpdatePanel &p) { return UpdateCheck(p, connector, hooks); }
    QString WorkFolder() const { return SelfUpdateWorkFolder(QCoreApplication::applicationPid()); }

    const QByteArray kOld = Pattern(70000, 'o');
    const QByteArray kNew = Pattern(130000, 'n');
    QString installed;
    TSelfUpdateHooks hooks;
    int dataUpdates = 0;
    int ends = 0;
    bool handOverWorks = true;
    QStringList handOvers;
    QByteArray startedBytes;
    QFileDevice::Permissions startedPermissions;
};

// The executable is current, offered as "DISABLED", or kept by the machine setting: the data
// update runs, nothing is downloaded or started.
TEST_F(SelfUpdate, CurrentDisabledOrKeptExecutableGoesOnToTheDataUpdate)
{
    struct Case
    {
        const char *name;
        bool served;
        bool keep;
        int paramRequests;
    };
    for (const Case &c : {Case {"current", true, false, 1}, Case {"disabled", false, false, 1},
                          Case {"kept", true, true, 0}}) {
        SCOPED_TRACE(c.name);
        if (c.served)
            Serve("dravokcatalog", kOld);
        else
            sandbox.RemoveFile("dravokcatalog");
        hooks.KeepExeFlag = c.keep;
        dataUpdates = 0;
        sandbox.Server().ClearRequests();
        EXPECT_EQ(Check(panel), TUpdateCheckEnd::DataUpdated);
        EXPECT_EQ(dataUpdates, 1);
        EXPECT_TRUE(handOvers.isEmpty());
        EXPECT_EQ(sandbox.Server().RequestCount("getmainexeparams"), c.paramRequests);
        EXPECT_EQ(sandbox.Server().RequestCount("getmainexe"), 0);
        EXPECT_FALSE(panel.visible);
        EXPECT_TRUE(panel.errors.isEmpty());
        EXPECT_EQ(panel.countdowns.value(0), QStringLiteral("Continue (%u)"));
        EXPECT_EQ(panel.ButtonCaption(TUpdateButton::Action), QStringLiteral("Continue"));
        EXPECT_FALSE(panel.actionEnabled);
        EXPECT_EQ(panel.cancelDefault, 1);
    }
}

// A newer executable is downloaded into the work folder as dravokupdate, runnable, and started
// in start mode 1; the process then ends, without a data update.
TEST_F(SelfUpdate, NewerExecutableIsDownloadedAndStartedInModeOne)
{
    Serve("dravokcatalog", kNew);
    EXPECT_EQ(Check(panel), TUpdateCheckEnd::HandedOver);
    const QString downloaded = WorkFolder() + QStringLiteral("dravokupdate");
    EXPECT_EQ(handOvers, QStringList {downloaded + QStringLiteral(" 1")});
    EXPECT_EQ(startedBytes, kNew);
    EXPECT_TRUE(startedPermissions & QFileDevice::ExeOwner);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(dataUpdates, 0);
    EXPECT_EQ(ReadAll(installed), kOld); // the copy into place is the new program's work
    EXPECT_EQ(AppContext().UpdateWorkFolder, WorkFolder());
    EXPECT_TRUE(panel.statuses.contains(QStringLiteral("Downloading file.")));
}

// Every way the check stops with a message: nothing is started, no data update runs, the work
// folder is gone and the panel hidden.
TEST_F(SelfUpdate, FailuresStopWithTheirMessage)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString error; // the update error shown, or empty
        bool connectionWarning;
    };
    const QString otherFolder = tempDir.path() + QStringLiteral("/elsewhere/dravokcatalog");
    const std::vector<Case> cases {
        {"OtherFolder",
         [&] {
             WriteAll(otherFolder, kOld);
             hooks.executableFile = otherFolder;
         },
         QStringLiteral("Current directory is not the installation directory."), false},
        {"VersionInTheName",
         [&] {
             const QString named = Program(QStringLiteral("dravokcatalog-2.1"));
             WriteAll(named, kOld);
             hooks.executableFile = named;
         },
         QStringLiteral("Wrong name of executable file."), false},
        {"InstalledUnreadable", [&] { QFile::remove(installed); },
         QStringLiteral("Unable to check the executable file. Access denied."), false},
        {"ParamsRefused",
         [&] { sandbox.Server().SetCannedReply("getmainexeparams", 200, "ERROR:no"); }, QString(),
         true},
        {"ParamsBadSize",
         [&] {
             sandbox.Server().SetCannedReply("getmainexeparams", 200,
                                             "FILEINFO\nsize=12a\nhash=" + ServedMd5("x"));
         },
         QString(), true},
        {"ServerError",
         [&] { sandbox.Server().SetFault(TRefFault::ServerError, "getmainexeparams"); }, QString(),
         true},
        {"WrongDigestNotRepeated",
         [&] {
             Serve("dravokcatalog", kNew);
             sandbox.Server().SetFault(TRefFault::WrongDigest, "getmainexeparams");
             prompts.answerNext(TPromptResult::No);
         },
         QStringLiteral("Canceled."), false},
        {"HandOverFails",
         [&] {
             Serve("dravokcatalog", kNew);
             handOverWorks = false;
         },
         QStringLiteral("Unable to check the executable file. Access denied."), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.Server().ClearFaults();
        WriteAll(installed, kOld);
        hooks.executableFile = installed;
        handOverWorks = true;
        handOvers.clear();
        prompts.clear();
        TRecordingPanel p;
        c.arrange();
        EXPECT_EQ(Check(p), TUpdateCheckEnd::Failed);
        EXPECT_EQ(dataUpdates, 0);
        EXPECT_EQ(ends, 0);
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(p.errors.contains(c.error)) << p.errors.join('|').toStdString();
        }
        if (c.connectionWarning) {
            EXPECT_EQ(p.file, QStringLiteral("Error."));
            ASSERT_EQ(prompts.count(), 1);
            EXPECT_EQ(prompts.shown().first().kind, TPromptKind::Warning);
            EXPECT_TRUE(prompts.lastText().startsWith(
                QStringLiteral("Unable to establish an internet connection.")));
        }
        EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
        EXPECT_FALSE(p.visible);
        EXPECT_NE(ReadAll(installed), kNew);
    }
}

// A click on the cancel button during the countdown: no request, no update at all.
TEST_F(SelfUpdate, CancelDuringTheCountdownUpdatesNothing)
{
    Serve("dravokcatalog", kNew);
    sandbox.Server().ClearRequests();
    TCancellingPanel p;
    EXPECT_EQ(Check(p), TUpdateCheckEnd::Cancelled);
    EXPECT_EQ(sandbox.Server().Requests().size(), 0u);
    EXPECT_EQ(dataUpdates, 0);
    EXPECT_TRUE(handOvers.isEmpty());
    EXPECT_FALSE(p.visible);
}

// Without a live session (or in start mode 4) the check does nothing, not even show the panel.
TEST_F(SelfUpdate, NoSessionNoCheck)
{
    for (const auto &arrange : std::vector<std::function<void()>> {
             [] { AppContext().SessionId.clear(); }, [] { AppContext().OnlineSession = false; },
             [] { AppContext().StartMode = TStartMode::NoUpdates; },
             [] { AppContext().OfflineMode = true; }}) {
        LogIn();
        AppContext().OnlineSession = true;
        AppContext().StartMode = TStartMode::Normal;
        AppContext().OfflineMode = false;
        arrange();
        TRecordingPanel p;
        p.visible = false;
        EXPECT_EQ(Check(p), TUpdateCheckEnd::NotRun);
        EXPECT_TRUE(p.log.isEmpty());
        EXPECT_EQ(dataUpdates, 0);
    }
}

// The installation copy puts the running executable in place, runnable, and starts the
// installed copy in mode 2; a failed copy leaves the old one and starts it in mode 3.
TEST_F(SelfUpdate, InstallationCopyStartsTheInstalledCopy)
{
    const QString running = WorkFolder() + QStringLiteral("dravokupdate");
    WriteAll(running, kNew);
    QFile::setPermissions(running,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(installed,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
    hooks.executableFile = running;
    // A replacement a killed copy left behind goes with the next copy.
    WriteAll(Program(QStringLiteral(".dravok-new-stale")), "half");
    EXPECT_TRUE(InstallationCopy(panel, hooks));
    EXPECT_EQ(handOvers, QStringList {installed + QStringLiteral(" 2")});
    EXPECT_EQ(startedBytes, kNew);
    EXPECT_TRUE(startedPermissions & QFileDevice::ExeOwner);
    EXPECT_TRUE(startedPermissions & QFileDevice::ExeOther); // readable by others: runnable too
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(TreeOf(programDir.path()), QStringList {QStringLiteral("dravokcatalog")});
    EXPECT_EQ(panel.status, QStringLiteral("Copying file."));
    EXPECT_TRUE(panel.log.contains(QStringLiteral("hide login")));

    handOvers.clear();
    hooks.executableFile = tempDir.path() + QStringLiteral("/missing");
    EXPECT_FALSE(InstallationCopy(panel, hooks));
    EXPECT_EQ(handOvers, QStringList {installed + QStringLiteral(" 3")});
    EXPECT_EQ(ReadAll(installed), kNew);
}

// Start mode 1 with no known installation, or with the work folder it runs from as the
// installation (what its own settings give without "Application.Path"): nothing is copied into
// a work folder and nothing is started.
TEST_F(SelfUpdate, InstallationCopyNeverInstallsIntoAWorkFolder)
{
    const QString running = WorkFolder() + QStringLiteral("dravokupdate");
    WriteAll(running, kNew);
    hooks.executableFile = running;
    for (const QString &folder : {WorkFolder(), QString()}) {
        SCOPED_TRACE(folder.toStdString());
        AppContext().InstallFolder = folder;
        handOvers.clear();
        ends = 0;
        panel.errors.clear();
        EXPECT_FALSE(InstallationCopy(panel, hooks));
        EXPECT_TRUE(handOvers.isEmpty()) << handOvers.join('|').toStdString();
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(
            panel.errors,
            QStringList {QStringLiteral("Current directory is not the installation directory.")});
        EXPECT_EQ(TreeOf(WorkFolder()), QStringList {QStringLiteral("dravokupdate")});
    }
    EXPECT_EQ(ReadAll(installed), kOld);
}

// The copier of the test below: copies this program's "new executable" over the installed one
// slowly, reporting its progress on standard output, until it is killed.
void RunSlowCopier()
{
    TAppContext &app = AppContext();
    app.Reset();
    app.InstallFolder = QString::fromLocal8Bit(qgetenv("DRAVOK_SELFUPDATE_INSTALL"));
    struct TSlowPanel : TRecordingPanel
    {
        void ProcessMessages() override { QThread::usleep(5000); }
    } panel;
    panel.onProgress = [](int position, int) {
        std::printf("%d\n", position);
        std::fflush(stdout);
    };
    TSelfUpdateHooks hooks;
    hooks.executableFile = QString::fromLocal8Bit(qgetenv("DRAVOK_SELFUPDATE_SOURCE"));
    hooks.StartHandOver = [](const QString &, TStartMode) { return true; };
    InstallationCopy(panel, hooks);
    ::_exit(0);
}

// Killed (SIGKILL) at different moments of the copy, the installed executable is byte for byte
// the old one or the new one, and runnable; the next copy leaves no temporary file behind.
TEST_F(SelfUpdate, KilledCopyLeavesOldOrNewExecutable)
{
    const QString source = WorkFolder() + QStringLiteral("dravokupdate");
    const QByteArray big = Pattern(6 * 1024 * 1024, 'b');
    WriteAll(source, big);
    int sawOld = 0;
    for (int killAt : {5, 50, 95}) {
        SCOPED_TRACE(killAt);
        WriteAll(installed, kOld);
        QProcess copier;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kRoleVar), QStringLiteral("copy"));
        env.insert(QStringLiteral("GTEST_FILTER"), QStringLiteral("SelfUpdateChild.Run"));
        env.insert(QStringLiteral("DRAVOK_SELFUPDATE_INSTALL"),
                   programDir.path() + QLatin1Char('/'));
        env.insert(QStringLiteral("DRAVOK_SELFUPDATE_SOURCE"), source);
        copier.setProcessEnvironment(env);
        copier.start(QCoreApplication::applicationFilePath(), QStringList());
        ASSERT_TRUE(copier.waitForStarted());
        int seen = -1;
        QElapsedTimer timer;
        timer.start();
        while (seen < killAt && timer.elapsed() < 20000 && copier.state() == QProcess::Running) {
            copier.waitForReadyRead(100);
            while (copier.canReadLine())
                seen = std::max(seen, copier.readLine().trimmed().toInt());
        }
        ::kill(pid_t(copier.processId()), SIGKILL);
        copier.waitForFinished(5000);
        const QByteArray now = ReadAll(installed);
        EXPECT_TRUE(now == kOld || now == big) << "size " << now.size();
        if (now == kOld)
            ++sawOld;
        EXPECT_TRUE(QFile::permissions(installed) & QFileDevice::ExeOwner);
    }
    EXPECT_GT(sawOld, 0); // the kills did land in the middle of a copy
    // The next copy finishes the job and clears what the killed ones left.
    hooks.executableFile = source;
    EXPECT_TRUE(InstallationCopy(panel, hooks));
    EXPECT_EQ(ReadAll(installed), big);
    EXPECT_EQ(TreeOf(programDir.path()), QStringList {QStringLiteral("dravokcatalog")});
}

TEST(SelfUpdateChild, Run)
{
    if (qgetenv(kRoleVar) == "copy")
        RunSlowCopier();
    GTEST_SKIP() << "only for the processes the self-update tests start";
}

} // namespace
