// The two installations from outside: the Debian package read back with dpkg-deb and the
// desktop validators, unpacked into a temporary root and updated there; the per-user install
// into a temporary home, started, updated and removed again. The program in both is driven by
// the update chain's stand-in for the user (dravok-chaindriver), put in place of the installed
// executable: it logs in, reports the panels it sees and cancels.
#include "refserver/RefServerSandbox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kBin = QStringLiteral(DRAVOK_BIN_DIR);
const QString kSource = QStringLiteral(DRAVOK_SOURCE_DIR);
const QString kBuild = QStringLiteral(DRAVOK_BUILD_DIR);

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

struct TRun
{
    int exitCode = -1;
    QByteArray output; // standard output and error together
};

TRun RunProgram(const QString &program, const QStringList &arguments,
                const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    TRun run;
    if (!process.waitForFinished(240000)) { // the package's build, compression included
        process.kill();
        process.waitForFinished();
        run.output = "timed out: " + program.toUtf8();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAll();
    return run;
}

// The digests of the pictures in the numbered folders under images/, by their relative names.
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

// After a picture update: the served names are there and no other, and every picture that was
// not there before is the served file (pictures are matched by name).
void ExpectPicturesInLine(const QMap<QString, QByteArray> &before, const QString &images,
                          const QString &servedImages)
{
    const QMap<QString, QByteArray> now = Pictures(images);
    const QMap<QString, QByteArray> offered = Pictures(servedImages);
    EXPECT_EQ(now.keys(), offered.keys());
    int downloaded = 0;
    for (auto it = offered.cbegin(); it != offered.cend(); ++it)
        if (!before.contains(it.key())) {
            EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
            ++downloaded;
        }
    EXPECT_GT(downloaded, 0);
}

QByteArrayList Filter(const QByteArrayList &lines, const char *part)
{
    QByteArrayList found;
    for (const QByteArray &line : lines)
        if (line.contains(part))
            found << line;
    return found;
}

// Everything under a folder, relative, sorted (folders end with "/").
QStringList Tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries << QDir(root).relativeFilePath(path) + (it.fileInfo().isDir() ? "/" : "");
    }
    entries.sort();
    return entries;
}

// A newer program, catalogue and pictures on a reference server with the account the chain
// driver logs in with.
class TServedUpdate
{
public:
    TServedUpdate(const QString &work)
    {
        sandbox.AddUser("mechanic", "secret");
        served = QString::fromStdString(sandbox.Root()) + QLatin1Char('/');
        const QString newer = work + QStringLiteral("/newer");
        // More parts with pictures than the installed catalogue has, so some are new.
        ok = RunProgram(kBin + QStringLiteral("/dravok-mkcatalog"),
                        {newer, QStringLiteral("--parts"), QStringLiteral("1100"),
                         QStringLiteral("--seed"), QStringLiteral("2"),
                         QStringLiteral("--pictures"), QStringLiteral("420")})
                    .exitCode
                == 0
            && QFile::rename(newer + QStringLiteral("/database.sqb"),
                             served + QStringLiteral("database.sqb"))
            && QDir().rename(newer + QStringLiteral("/images"), served + QStringLiteral("images"));
        newExe = ReadFile(kBin + QStringLiteral("/dravok-chaindriver"))
            + QByteArray("\n-- a newer build --\n");
        ok = ok && WriteFile(served + QStringLiteral("dravokcatalog"), newExe);
    }
    QByteArray Url() const { return QByteArray::fromStdString(sandbox.BaseUrl()); }

    TRefServerSandbox sandbox;
    QString served;
    QByteArray newExe;
    bool ok = false;
};

// The environment of a user's session: its own temporary, runtime and configuration folders,
// the Russian interface (the one that goes online), the offscreen platform and the driver's
// report.
QProcessEnvironment SessionEnvironment(const QString &work, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    for (const char *name : {"XDG_CONFIG_DIRS", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_CACHE_HOME", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    const QString temp = work + QStringLiteral("/tmp");
    const QString runtime = work + QStringLiteral("/runtime");
    QDir().mkpath(temp);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DRAVOK_CHAIN_REPORT"), work + QStringLiteral("/report"));
    env.insert(QStringLiteral("DRAVOK_CHAIN_PASSWORD"), QStringLiteral("secret"));
    return env;
}

// Starts the program and waits until the last process of its chain has ended; the report.
QByteArrayList RunChain(const QString &program, const QString &work, const QProcessEnvironment &env)
{
    const QString report = work + QStringLiteral("/report");
    const QString output = work + QStringLiteral("/output");
    QFile::remove(report);
    // The later processes of the chain inherit the output: a file, which outlives the first.
    QProcess first;
    first.setProcessEnvironment(env);
    first.setStandardOutputFile(output);
    first.setStandardErrorFile(output, QIODevice::Append);
    first.start(program, {});
    EXPECT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << ReadFile(output).toStdString();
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

// Puts the chain driver where the installed program is, keeping the installed file's mode.
bool PutDriver(const QString &installed)
{
    const QFileDevice::Permissions permissions = QFile::permissions(installed);
    return QFile::remove(installed)
        && QFile::copy(kBin + QStringLiteral("/dravok-chaindriver"), installed)
        && QFile::setPermissions(installed, permissions);
}

class Package : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool :
             {"dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate", "appstreamcli"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(work.isValid());
        const TRun made = RunProgram(kSource + QStringLiteral("/scripts/make-package"),
                                     {kBuild, work.path() + QStringLiteral("/out")});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        deb = QString::fromUtf8(made.output.trimmed().split('\n').last());
        ASSERT_TRUE(QFile::exists(deb)) << made.output.toStdString();
    }

    QByteArray Field(const char *name)
    {
        return RunProgram(QStringLiteral("dpkg-deb"),
                          {QStringLiteral("--field"), deb, QString::fromLatin1(name)})
            .output.trimmed();
    }

    QTemporaryDir work;
    QString deb;
};

TEST_F(Package, HoldsTheInstallationWithItsDependenciesAndConffile)
{
    // Name, version from the commands' version and build number, this machine's architecture.
    EXPECT_EQ(Field("Package"), "dravok-catalog");
    const QByteArray version
        = RunProgram(kBin + QStringLiteral("/dravok-find"), {"--version"}).output;
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("([0-9.]+) \\(build ([0-9]+)\\)"))
              .match(QString::fromUtf8(version));
    ASSERT_TRUE(m.hasMatch()) << version.toStdString();
    EXPECT_EQ(Field("Version"), (m.captured(1) + '.' + m.captured(2)).toUtf8());
    EXPECT_EQ(Field("Architecture"),
              RunProgram(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")})
                  .output.trimmed());
    // Linked libraries found by dpkg-shlibdeps, and what the program loads at run time.
    const QByteArray depends = Field("Depends");
    for (const char *package : {"libc6 (", "libqt6widgets6 (", "libcurl4 (", "libsodium23 (",
                                "libsqlite3-0", "libssl3", "qt6-qpa-plugins"})
        EXPECT_TRUE(depends.contains(package)) << package << " in " << depends.toStdString();
    EXPECT_EQ(depends.count("libsqlite3-0"), 1) << depends.toStdString();

    const QByteArray contents
        = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb}).output;
    for (const char *path :
         {"./opt/dravok-catalog/dravokcatalog", "./usr/bin/dravok-find",
          "./usr/bin/dravok-mkcatalog", "./usr/bin/dravok-refserver",
          "./etc/xdg/Dravok/vArevera.ini", "./usr/share/dravok-catalog/seed/database.sqb",
          "./usr/share/applications/com.dravok.Catalog.desktop",
          "./usr/share/icons/hicolor/48x48/apps/com.dravok.Catalog.png",
          "./usr/share/icons/hicolor/256x256/apps/com.dravok.Catalog.png",
          "./usr/share/icons/hicolor/scalable/apps/com.dravok.Catalog.svg",
          "./usr/share/metainfo/com.dravok.Catalog.metainfo.xml",
          "./usr/share/man/man1/dravok-find.1.gz", "./usr/share/doc/dravok-catalog/copyright",
          "./usr/share/doc/dravok-catalog/changelog.gz"})
        EXPECT_TRUE(contents.contains(QByteArray(path) + '\n')) << path;
    // Everything belongs to root, whoever built it; the catalogue is not the package's file in
    // the program folder (the installation copies it there), so an upgrade never rolls back an
    // updated catalogue.
    EXPECT_FALSE(contents.contains("./opt/dravok-catalog/database.sqb"));
    for (const QByteArray &line : contents.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.contains(" root/root ")) << line.toStdString();
        }
    }

    const QString control = work.path() + QStringLiteral("/control");
    ASSERT_EQ(RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--control"), deb, control})
                  .exitCode,
              0);
    EXPECT_EQ(ReadFile(control + QStringLiteral("/conffiles")), "/etc/xdg/Dravok/vArevera.ini\n");
    EXPECT_TRUE(QFileInfo(control + QStringLiteral("/postinst")).isExecutable());
    EXPECT_TRUE(ReadFile(control + QStringLiteral("/postinst")).contains("addgroup --system"));

    // The desktop entry, the metainfo (its release the package's version) and the settings.
    const QString root = work.path() + QStringLiteral("/root");
    ASSERT_EQ(RunProgram(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb, root}).exitCode, 0);
    const TRun desktop
        = RunProgram(QStringLiteral("desktop-file-validate"),
                     {root + QStringLiteral("/usr/share/applications/com.dravok.Catalog.desktop")});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.toStdString();
    EXPECT_TRUE(desktop.output.isEmpty()) << desktop.output.toStdString();
    const QString metainfo
        = root + QStringLiteral("/usr/share/metainfo/com.dravok.Catalog.metainfo.xml");
    const TRun appstream
        = RunProgram(QStringLiteral("appstreamcli"),
                     {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(appstream.exitCode, 0) << appstream.output.toStdString();
    EXPECT_TRUE(ReadFile(metainfo).contains("<release version=\"" + Field("Version") + "\""));
    const QByteArray settings = ReadFile(root + QStringLiteral("/etc/xdg/Dravok/vArevera.ini"));
    for (const char *name : {"\nApplication.Path=/opt/dravok-catalog/\n", "\n;UserDB.Path=",
                             "\nApplication.URL=\n", "\nDisableUpdates=0\n", "\nKeepExe=0\n"})
        EXPECT_TRUE(settings.contains(name)) << name;
}

// The unpacked package, laid out as its installation does it (the catalogue copied from the
// seed, the program folder group-writable with set-group-id folders), opens its catalogue and
// takes a whole update chain: new program, catalogue and pictures in place.
TEST_F(Package, UnpackedProgramOpensItsCatalogueAndUpdatesItself)
{
    const QString root = work.path() + QStringLiteral("/root");
    ASSERT_EQ(RunProgram(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb, root}).exitCode, 0);
    const QString program = root + QStringLiteral("/opt/dravok-catalog/");
    const QString seed = root + QStringLiteral("/usr/share/dravok-catalog/seed/");
    ASSERT_EQ(RunProgram(QStringLiteral("cp"),
                         {QStringLiteral("-pR"), seed + QStringLiteral("database.sqb"),
                          seed + QStringLiteral("images"), program})
                  .exitCode,
              0);
    ASSERT_EQ(RunProgram(QStringLiteral("sh"),
                         {QStringLiteral("-c"),
                          QStringLiteral("find \"$0\" -type d -exec chmod 2775 {} + "
                                         "&& find \"$0\" -type f -exec chmod g+w {} +"),
                          program})
                  .exitCode,
              0);
    const QString installed = program + QStringLiteral("dravokcatalog");
    ASSERT_TRUE(PutDriver(installed));
    const QByteArray oldDatabase = ReadFile(program + QStringLiteral("database.sqb"));
    const QMap<QString, QByteArray> oldPictures = Pictures(program + QStringLiteral("images"));

    // The package's machine settings with this root's program folder and the test's server.
    TServedUpdate update(work.path());
    ASSERT_TRUE(update.ok);
    const QString machine = root + QStringLiteral("/etc/xdg");
    QByteArray settings = ReadFile(machine + QStringLiteral("/Dravok/vArevera.ini"));
    settings.replace("Application.Path=/opt/dravok-catalog/",
                     "Application.Path=" + QFile::encodeName(program));
    QProcessEnvironment env
        = SessionEnvironment(work.path(), work.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), machine);

    // Offline first (no server named): the catalogue opens and its vendors are listed.
    ASSERT_TRUE(WriteFile(machine + QStringLiteral("/Dravok/vArevera.ini"), settings));
    QByteArrayList lines = RunChain(installed, work.path(), env);
    QByteArrayList panels = Filter(lines, " panels ");
    ASSERT_EQ(panels.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(panels[0].contains(" group=1 ")) << panels[0].toStdString();
    EXPECT_FALSE(panels[0].contains(" vendors=0 ")) << panels[0].toStdString();
    EXPECT_TRUE(panels[0].contains(" online=0")) << panels[0].toStdString();

    // With the server: the whole chain, and the installed files are the served ones.
    settings.replace("Application.URL=\n", "Application.URL=" + update.Url() + "\n");
    ASSERT_TRUE(WriteFile(machine + QStringLiteral("/Dravok/vArevera.ini"), settings));
    lines = RunChain(installed, work.path(), env);
    SCOPED_TRACE(lines.join('\n').toStdString());
    EXPECT_EQ(Filter(lines, " start ").size(), 3);
    panels = Filter(lines, " panels ");
    ASSERT_FALSE(panels.isEmpty());
    EXPECT_TRUE(panels.last().contains("login=mechanic online=1")) << panels.last().toStdString();
    EXPECT_EQ(ReadFile(installed), update.newExe);
    EXPECT_NE(ReadFile(program + QStringLiteral("database.sqb")), oldDatabase);
    EXPECT_EQ(ReadFile(program + QStringLiteral("database.sqb")),
              ReadFile(update.served + QStringLiteral("database.sqb")));
    ExpectPicturesInLine(oldPictures, program + QStringLiteral("images"),
                         update.served + QStringLiteral("images"));
}

// install-user into an empty home: the program starts from the launcher with the installation's
// own machine settings, updates itself there, and --uninstall leaves nothing of the installation
// (only what the program keeps for its user: settings and user database).
TEST(InstallUser, InstallsStartsUpdatesAndRemovesExactlyWhatItMade)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    TServedUpdate update(work.path());
    ASSERT_TRUE(update.ok);
    const QString home = work.path() + QStringLiteral("/home of the user");
    ASSERT_TRUE(QDir().mkpath(home));
    QProcessEnvironment env = SessionEnvironment(work.path(), home);

    const QString script = kSource + QStringLiteral("/scripts/install-user");
    const TRun installed = RunProgram(script,
                                      {QStringLiteral("--build"), kBuild, QStringLiteral("--url"),
                                       QString::fromUtf8(update.Url())},
                                      env);
    ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();
    const QString program = home + QStringLiteral("/.local/opt/dravok-catalog/");
    const QString launcher = home + QStringLiteral("/.local/bin/dravokcatalog");
    EXPECT_TRUE(QFileInfo(launcher).isExecutable());
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/.local/bin/dravok-find")).isExecutable());
    const QString desktop
        = home + QStringLiteral("/.local/share/applications/com.dravok.Catalog.desktop");
    EXPECT_TRUE(ReadFile(desktop).contains("\nExec=" + QFile::encodeName(launcher) + "\n"));
    EXPECT_TRUE(ReadFile(program + QStringLiteral("xdg/Dravok/vArevera.ini"))
                    .contains("\nApplication.Path=" + QFile::encodeName(program) + "\n"));
    EXPECT_NE(ReadFile(program + QStringLiteral("database.sqb")), "<missing>");
    const QMap<QString, QByteArray> oldPictures = Pictures(program + QStringLiteral("images"));

    ASSERT_TRUE(PutDriver(program + QStringLiteral("dravokcatalog")));
    const QByteArrayList lines = RunChain(launcher, work.path(), env);
    SCOPED_TRACE(lines.join('\n').toStdString());
    EXPECT_EQ(Filter(lines, " start ").size(), 3);
    const QByteArrayList panels = Filter(lines, " panels ");
    ASSERT_FALSE(panels.isEmpty());
    EXPECT_TRUE(panels.last().contains("login=mechanic online=1")) << panels.last().toStdString();
    EXPECT_EQ(ReadFile(program + QStringLiteral("dravokcatalog")), update.newExe);
    EXPECT_EQ(ReadFile(program + QStringLiteral("database.sqb")),
              ReadFile(update.served + QStringLiteral("database.sqb")));
    ExpectPicturesInLine(oldPictures, program + QStringLiteral("images"),
                         update.served + QStringLiteral("images"));

    const TRun removed = RunProgram(script, {QStringLiteral("--uninstall")}, env);
    ASSERT_EQ(removed.exitCode, 0) << removed.output.toStdString();
    // What is left is the program's own, for its user: settings, user database, customer lists
    // and the search index cache.
    for (const QString &entry : Tree(home)) {
        const bool programData = entry == QLatin1String(".local/")
            || entry == QLatin1String(".local/share/")
            || entry.startsWith(QLatin1String(".config/"))
            || entry.startsWith(QLatin1String(".cache/"))
            || entry.startsWith(QLatin1String(".local/share/DravokCD"))
            || entry.startsWith(QLatin1String(".local/share/Dravok/"));
        EXPECT_TRUE(programData) << entry.toStdString();
    }
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/.local/share/dravok-catalog")));
    EXPECT_FALSE(QFile::exists(program));
    EXPECT_FALSE(QFile::exists(launcher));
    EXPECT_FALSE(QFile::exists(desktop));
}

} // namespace
