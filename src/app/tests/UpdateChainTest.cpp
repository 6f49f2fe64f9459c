// The whole update chain with real processes on the offscreen platform: the old program logs in
// and finds a newer executable, the new one copies itself into place from the work folder, the
// installed copy continues the session and brings the catalogue and pictures in line.
#include "refserver/RefServerSandbox.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(DRAVOK_BIN_DIR);

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// The pictures of the numbered folders, each with its digest.
QMap<QString, QByteArray> Pictures(const QString &images)
{
    QMap<QString, QByteArray> pictures;
    QDirIterator it(images, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(images).relativeFilePath(path);
        if (relative.section(QLatin1Char('/'), 0, 0)
                .contains(QRegularExpression(QStringLiteral("^[0-9]+$"))))
            pictures[relative]
                = QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Md5).toHex();
    }
    return pictures;
}

QByteArrayList Filter(const QByteArrayList &lines, const char *part)
{
    QByteArrayList found;
    for (const QByteArray &line : lines)
        if (line.contains(part))
            found << line;
    return found;
}

bool MakeCatalogue(const QString &folder, int parts, int seed, int pictures)
{
    return QProcess::execute(kBin + QStringLiteral("/dravok-mkcatalog"),
                             {folder, QStringLiteral("--parts"), QString::number(parts),
                              QStringLiteral("--seed"), QString::number(seed),
                              QStringLiteral("--pictures"), QString::number(pictures)})
        == 0;
}

class UpdateChain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        install = root.path() + QStringLiteral("/program folder/");
        temp = root.path() + QStringLiteral("/tmp");
        report = root.path() + QStringLiteral("/report");
        QDir().mkpath(temp);

        // The installed program: the driver as dravokcatalog, an older catalogue and pictures.
        ASSERT_TRUE(MakeCatalogue(install, 30, 1, 3));
        oldPictures = Pictures(install + QStringLiteral("images"));
        oldDatabase = ReadFile(install + QStringLiteral("database.sqb"));
        driver = kBin + QStringLiteral("/dravok-chaindriver");
        installed = install + QStringLiteral("dravokcatalog");
        ASSERT_TRUE(QFile::copy(driver, installed));
        QFile::setPermissions(installed, QFile::permissions(driver));

        // The server: a newer executable (the same program with bytes appended: it runs and
        // has another digest), a newer catalogue and other pictures.
        sandbox.AddUser("mechanic", "secret");
        served = QString::fromStdString(sandbox.Root()) + QLatin1Char('/');
        ASSERT_TRUE(MakeCatalogue(root.path() + QStringLiteral("/newer"), 40, 2, 4));
        ASSERT_TRUE(QFile::rename(root.path() + QStringLiteral("/newer/database.sqb"),
                                  served + QStringLiteral("database.sqb")));
        ASSERT_TRUE(QDir().rename(root.path() + QStringLiteral("/newer/images"),
                                  served + QStringLiteral("images")));
        newExe = ReadFile(driver) + QByteArray("\n-- a newer build --\n");
        ASSERT_TRUE(WriteFile(served + QStringLiteral("dravokcatalog"), newExe));
        ASSERT_NE(oldPictures, Pictures(served + QStringLiteral("images")));

        // The machine settings as an installer writes them; the user's own folders stay
        // untouched.
        const QString machine = root.path() + QStringLiteral("/machine");
        ASSERT_TRUE(WriteMachineSettings(QFile::encodeName(install)));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), machine);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/user"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("TMPDIR"), temp);
        const QString runtime = root.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
        env.remove(QStringLiteral("LANGUAGE"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DRAVOK_CHAIN_REPORT"), report);
        env.insert(QStringLiteral("DRAVOK_CHAIN_PASSWORD"), QStringLiteral("secret"));
    }

    // The machine settings as an installer writes them; an empty `applicationPath` leaves
    // "Application.Path" out (the executable's folder is the installation then).
    bool WriteMachineSettings(const QByteArray &applicationPath)
    {
        return WriteFile(
            root.path() + QStringLiteral("/machine/Dravok/vArevera.ini"),
            "[General]\n"
                + (applicationPath.isEmpty() ? QByteArray()
                                             : "Application.Path=" + applicationPath + "\n")
                + "UserDB.Path=" + QFile::encodeName(root.path()) + "/userdb/\nApplication.URL="
                + QByteArray::fromStdString(sandbox.BaseUrl()) + "\n");
    }

    // The three processes of a complete chain, started through `installedAs` (the installed
    // executable's path as the old program was started): the new executable, catalogue and
    // pictures in place, the date written, nothing left behind.
    void ExpectCompleteChain(const QByteArrayList &lines, const QString &installedAs)
    {
        // Three processes: the old one typed the password once; the new one ran from the work
        // folder with three arguments in mode 1; the installed copy in mode 2.
        EXPECT_EQ(Filter(lines, " typed").size(), 1);
        const QByteArrayList starts = Filter(lines, " start ");
        ASSERT_EQ(starts.size(), 3);
        EXPECT_TRUE(starts[0].contains("mode=0 arguments=0 exe=" + QFile::encodeName(installedAs)));
        EXPECT_TRUE(
            starts[1].contains("mode=1 arguments=3 exe=" + QFile::encodeName(temp) + "/KVOR"));
        EXPECT_TRUE(starts[1].endsWith("/dravokupdate"));
        EXPECT_TRUE(starts[2].contains("mode=2 arguments=3 exe=" + QFile::encodeName(installedAs)));
        // The installed copy shows the vendor and group panel, logged in, without a second login.
        const QByteArrayList panels = Filter(lines, " panels ");
        ASSERT_EQ(panels.size(), 1);
        EXPECT_TRUE(panels[0].contains("login=0 update=0 group=1")) << panels[0].toStdString();
        EXPECT_TRUE(panels[0].contains("login=mechanic online=1")) << panels[0].toStdString();
        EXPECT_FALSE(panels[0].contains("vendors=0 "));
        EXPECT_TRUE(Filter(lines, " message ").isEmpty());

        // The new executable, catalogue and pictures are in place; the date is written.
        EXPECT_EQ(ReadFile(installed), newExe);
        EXPECT_TRUE(QFile::permissions(installed) & QFileDevice::ExeOwner);
        EXPECT_EQ(ReadFile(install + QStringLiteral("database.sqb")),
                  ReadFile(served + QStringLiteral("database.sqb")));
        // Pictures are matched by name: the served list's names are there, the others gone,
        // and each downloaded one is the served file.
        const QMap<QString, QByteArray> now = Pictures(install + QStringLiteral("images"));
        const QMap<QString, QByteArray> offered = Pictures(served + QStringLiteral("images"));
        EXPECT_EQ(now.keys(), offered.keys());
        int downloaded = 0;
        for (auto it = offered.cbegin(); it != offered.cend(); ++it)
            if (!oldPictures.contains(it.key())) {
                EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
                ++downloaded;
            }
        EXPECT_GT(downloaded, 0);
        QSettings user(root.path() + QStringLiteral("/user/Dravok/vArevera.ini"),
                       QSettings::IniFormat);
        EXPECT_EQ(user.value(QStringLiteral("LastUpdate")).toString(),
                  QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        // No work folder and no half-written file is left.
        EXPECT_TRUE(
            QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << QDir(temp)
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                   .join(' ')
                   .toStdString();
        EXPECT_TRUE(QDir(install)
                        .entryList({QStringLiteral(".dravok-new-*")}, QDir::Files | QDir::Hidden)
                        .isEmpty());
        // One session throughout: handed over, never a new one.
        EXPECT_EQ(sandbox.Server().SessionCount(), 1u);
        EXPECT_EQ(sandbox.Server().RequestCount("getmainexe"), 1);
        EXPECT_EQ(sandbox.Server().RequestCount("getdatabase"), 1);
    }

    // Starts the old program (through `program` and `arguments` when given) and waits until
    // the last process of the chain has reported its panels and ended; the report's lines.
    QByteArrayList RunChain(const QString &program = QString(),
                            const QStringList &arguments = QStringList())
    {
        QProcess old;
        old.setProcessEnvironment(env);
        old.setWorkingDirectory(install);
        // The later processes of the chain inherit these; what they say shows with a failure.
        old.setStandardOutputFile(root.path() + QStringLiteral("/output"));
        old.setStandardErrorFile(root.path() + QStringLiteral("/output"), QIODevice::Append);
        old.start(program.isEmpty() ? installed : program, arguments);
        EXPECT_TRUE(old.waitForFinished(60000));
        EXPECT_EQ(old.exitCode(), 0);
        QElapsedTimer timer;
        timer.start();
        QByteArrayList lines;
        while (timer.elapsed() < 30000) {
            lines = ReadFile(report).split('\n');
            if (!Filter(lines, " end").isEmpty())
                break;
            QThread::msleep(50);
        }
        return lines;
    }
    QByteArray Output() { return ReadFile(root.path() + QStringLiteral("/output")); }

    QTemporaryDir root;
    QString install, temp, report, driver, installed, served;
    QMap<QString, QByteArray> oldPictures;
    QByteArray oldDatabase, newExe;
    TRefServerSandbox sandbox;
    QProcessEnvironment env;
};

TEST_F(UpdateChain, OldProgramToNewExecutableToInstalledCopyToDataUpdate)
{
    const QByteArrayList lines = RunChain();
    SCOPED_TRACE(lines.join('\n').toStdString());
    SCOPED_TRACE(Output().toStdString());
    ExpectCompleteChain(lines, installed);
}

// Without "Application.Path" the executable's folder is the installation: the new executable,
// whose own folder is the work folder, still installs into the folder the old program ran from.
TEST_F(UpdateChain, WithoutAnApplicationPathTheChainInstallsWhereTheOldProgramRan)
{
    ASSERT_TRUE(WriteMachineSettings(QByteArray()));
    const QByteArrayList lines = RunChain();
    SCOPED_TRACE(lines.join('\n').toStdString());
    SCOPED_TRACE(Output().toStdString());
    ExpectCompleteChain(lines, installed);
}

// The program folder reached through a symbolic link, named so in "Application.Path" and
// started through it: the same installation, so the chain runs and installs as it does without
// the link.
TEST_F(UpdateChain, AnInstallationReachedThroughALinkIsUpdated)
{
    const QString link = root.path() + QStringLiteral("/linked program");
    ASSERT_TRUE(QFile::link(install, link));
    ASSERT_TRUE(WriteMachineSettings(QFile::encodeName(link + QLatin1Char('/'))));
    const QByteArrayList lines = RunChain(link + QStringLiteral("/dravokcatalog"));
    SCOPED_TRACE(lines.join('\n').toStdString());
    SCOPED_TRACE(Output().toStdString());
    ExpectCompleteChain(lines, installed);
}

// The new executable cannot copy itself into place (the program folder is read-only here): the
// installed old executable starts in mode 3 and continues the session without updates.
TEST_F(UpdateChain, FailedCopyStartsTheOldExecutableInModeThree)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "unshare is not installed";
    if (QProcess::execute(unshare, {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no mount namespaces here";
    // The whole chain runs in a mount namespace where the program folder is read-only.
    env.insert(QStringLiteral("P"), install);
    env.insert(QStringLiteral("EXE"), installed);
    const QByteArrayList lines
        = RunChain(unshare,
                   {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("set -e; mount --bind \"$P\" \"$P\"; "
                                   "mount -o remount,ro,bind \"$P\"; exec \"$EXE\"")});
    SCOPED_TRACE(lines.join('\n').toStdString());
    SCOPED_TRACE(Output().toStdString());

    EXPECT_EQ(Filter(lines, " typed").size(), 1);
    const QByteArrayList starts = Filter(lines, " start ");
    ASSERT_EQ(starts.size(), 3);
    EXPECT_TRUE(starts[1].contains("mode=1 arguments=3"));
    EXPECT_TRUE(starts[2].contains("mode=3 arguments=3 exe=" + QFile::encodeName(installed)));
    const QByteArrayList panels = Filter(lines, " panels ");
    ASSERT_EQ(panels.size(), 1);
    EXPECT_TRUE(panels[0].contains("login=0 update=0 group=1")) << panels[0].toStdString();
    EXPECT_TRUE(panels[0].contains("login=mechanic online=1")) << panels[0].toStdString();
    // The old executable and data stay, whole; no data update ran, no date is written.
    EXPECT_EQ(ReadFile(installed), ReadFile(driver));
    EXPECT_EQ(ReadFile(install + QStringLiteral("database.sqb")), oldDatabase);
    EXPECT_EQ(Pictures(install + QStringLiteral("images")), oldPictures);
    EXPECT_TRUE(QDir(install)
                    .entryList({QStringLiteral(".dravok-new-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    QSettings user(root.path() + QStringLiteral("/user/Dravok/vArevera.ini"), QSettings::IniFormat);
    EXPECT_FALSE(user.contains(QStringLiteral("LastUpdate")));
    EXPECT_EQ(sandbox.Server().RequestCount("getdatabaseparams"), 0);
    // The download that could not be installed does not stay behind.
    EXPECT_TRUE(QDir(temp).entryList({QStringLiteral("KVOR*")}, QDir::Dirs).isEmpty());
    EXPECT_EQ(sandbox.Server().SessionCount(), 1u);
}

// The picture list cannot be had (the server fails with 500): the run ends, the error is
// reported, and the program still goes on to the vendor and group panel, with the catalogue
// the run had already brought in. Once after a plain login (mode 0), once in the installed copy
// after an executable update (mode 2).
class UpdateChainServerError : public UpdateChain, public ::testing::WithParamInterface<bool>
{
};

TEST_P(UpdateChainServerError, IsReportedAndTheCatalogueStillOpens)
{
    const bool newerExecutable = GetParam();
    if (!newerExecutable)
        sandbox.RemoveFile("dravokcatalog");
    sandbox.Server().SetFault(TRefFault::ServerError, "getimages");
    const QByteArrayList lines = RunChain();
    SCOPED_TRACE(lines.join('\n').toStdString());
    SCOPED_TRACE(Output().toStdString());

    const QByteArrayList starts = Filter(lines, " start ");
    ASSERT_EQ(starts.size(), newerExecutable ? 3 : 1);
    EXPECT_TRUE(starts.last().contains(newerExecutable ? "mode=2" : "mode=0"));
    EXPECT_EQ(Filter(lines, " message ").size(), 1);
    const QByteArrayList panels = Filter(lines, " panels ");
    ASSERT_EQ(panels.size(), 1);
    EXPECT_TRUE(panels[0].contains("login=0 update=0 group=1")) << panels[0].toStdString();
    EXPECT_FALSE(panels[0].contains("vendors=0 "));
    EXPECT_EQ(ReadFile(install + QStringLiteral("database.sqb")),
              ReadFile(served + QStringLiteral("database.sqb")));
    EXPECT_EQ(Pictures(install + QStringLiteral("images")), oldPictures);
    QSettings user(root.path() + QStringLiteral("/user/Dravok/vArevera.ini"), QSettings::IniFormat);
    EXPECT_FALSE(user.contains(QStringLiteral("LastUpdate")));
    EXPECT_TRUE(
        QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, UpdateChainServerError, ::testing::Values(false, true),
                         [](const auto &info) {
                             return std::string(info.param ? "AfterTheRestart" : "AfterTheLogin");
                         });

} // namespace
