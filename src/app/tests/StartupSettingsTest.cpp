// ReadStartupSettings tests: no machine key, the machine key's values, and LastUpdate today.
#include "app/StartupSettings.h"
#include "core/AppContext.h"
#include "platform/Settings.h"
#include "testsupport/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QString kExe = QStringLiteral("/opt/dravok/");
const QString kData = QStringLiteral("/home/user/.local/share/");
const QString kToday = QStringLiteral("20261221");
} // namespace

TEST(StartupSettings, NoMachineKeyMeansOfflineFromTheExecutableFolder)
{
    TTempSettings temp;
    const TStartupSettings s = ReadStartupSettings(kExe, kData, nullptr, kToday);
    EXPECT_FALSE(s.MachineKeyOpened);
    EXPECT_TRUE(s.OfflineMode);
    EXPECT_EQ(s.InstallFolder, kExe);
    EXPECT_EQ(s.ProgramFolder, kExe);
    EXPECT_TRUE(s.UserDataFolder.isEmpty());
    EXPECT_TRUE(s.ServerUrl.isEmpty());
    EXPECT_FALSE(s.NoUpdatesThisRun);
}

TEST(StartupSettings, MachineKeyValues)
{
    struct Case
    {
        QList<QPair<QString, QString>> values;
        QString install;
        QString userData;
        bool offline;
        bool noUpdates;
        bool keepExe;
    };
    const QString url = QStringLiteral("http://127.0.0.1:8080/");
    const Case cases[] = {
        // Present but empty: defaults, and no server means offline.
        {{}, kExe, kData + QStringLiteral("DravokCD/"), true, false, false},
        {{{QStringLiteral("Application.URL"), url}},
         kExe,
         kData + QStringLiteral("DravokCD/"),
         false,
         false,
         false},
        // Folders get their trailing delimiter.
        {{{QStringLiteral("Application.Path"), QStringLiteral("/srv/catalog")},
          {QStringLiteral("UserDB.Path"), QStringLiteral("/srv/users")},
          {QStringLiteral("Application.URL"), url}},
         QStringLiteral("/srv/catalog/"),
         QStringLiteral("/srv/users/"),
         false,
         false,
         false},
        {{{QStringLiteral("Application.URL"), url},
          {QStringLiteral("DisableUpdates"), QStringLiteral("1")},
          {QStringLiteral("KeepExe"), QStringLiteral("2")}},
         kExe,
         kData + QStringLiteral("DravokCD/"),
         false,
         true,
         true},
        {{{QStringLiteral("DisableUpdates"), QStringLiteral("0")},
          {QStringLiteral("KeepExe"), QStringLiteral("x")}},
         kExe,
         kData + QStringLiteral("DravokCD/"),
         true,
         false,
         false},
    };
    for (const Case &c : cases) {
        TTempSettings temp;
        temp.writeMachineValue(QStringLiteral("Unrelated"), QStringLiteral("1"));
        for (const auto &[name, value] : c.values)
            temp.writeMachineValue(name, value);
        const TStartupSettings s = ReadStartupSettings(kExe, kData, nullptr, kToday);
        EXPECT_TRUE(s.MachineKeyOpened);
        EXPECT_EQ(s.InstallFolder, c.install);
        EXPECT_EQ(s.ProgramFolder, c.install);
        EXPECT_EQ(s.UserDataFolder, c.userData);
        EXPECT_EQ(s.OfflineMode, c.offline);
        EXPECT_EQ(s.NoUpdatesThisRun, c.noUpdates);
        EXPECT_EQ(s.UpdatesDisabled, c.noUpdates);
        EXPECT_EQ(s.KeepExeFlag, c.keepExe);
    }
}

TEST(StartupSettings, LastUpdateTodayMeansNoUpdateThisRun)
{
    struct Case
    {
        const char *lastUpdate;
        bool noUpdates;
    };
    for (const Case c : {Case {"20261221", true}, Case {"20261220", false}, Case {"", false},
                         Case {"2026-12-21", false}}) {
        TTempSettings temp;
        auto user = OpenUserSettingsKey();
        ASSERT_NE(user, nullptr);
        WriteSettingText(user.get(), QStringLiteral("LastUpdate"),
                         QString::fromLatin1(c.lastUpdate));
        const TStartupSettings s = ReadStartupSettings(kExe, kData, user.get(), kToday);
        EXPECT_EQ(s.NoUpdatesThisRun, c.noUpdates) << c.lastUpdate;
        EXPECT_FALSE(s.UpdatesDisabled) << "only the machine setting disables updates";
    }
}

// The installation folder against the executable's: the same folder reached through a link is
// the same folder; another folder takes the program offline, and the reason is given once, only
// when this check is what took it offline.
TEST(StartupSettings, InstallationFolderIsComparedResolved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.path() + QStringLiteral("/program/");
    const QString link = dir.path() + QStringLiteral("/link/");
    const QString other = dir.path() + QStringLiteral("/other/");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::link(real, dir.path() + QStringLiteral("/link")));
    TakeStartupNotice();

    TAppContext app;
    app.InstallFolder = app.ProgramFolder = link;
    CheckInstallationFolder(app, real);
    EXPECT_FALSE(app.OfflineMode);
    EXPECT_EQ(app.InstallFolder, link);
    EXPECT_TRUE(TakeStartupNotice().isEmpty());

    app.InstallFolder = app.ProgramFolder = other;
    CheckInstallationFolder(app, real);
    EXPECT_TRUE(app.OfflineMode);
    EXPECT_EQ(app.InstallFolder, real);
    EXPECT_EQ(app.ProgramFolder, real);
    EXPECT_EQ(TakeStartupNotice(),
              QStringLiteral("The program works offline: it was not started from the "
                             "installation folder named in its settings."));
    EXPECT_TRUE(TakeStartupNotice().isEmpty());

    // Offline already (no server address): the folder check did not decide it, no notice.
    app.InstallFolder = other;
    CheckInstallationFolder(app, real);
    EXPECT_TRUE(TakeStartupNotice().isEmpty());
}

// A user who may not write the program folder (a system installation's folder belongs to the
// group that updates it) is told once why nothing is updated, at an online start and at the start
// after a copy that failed; the start mode stays. A folder he may write, an offline start and the
// other processes of an update chain say nothing.
TEST(StartupSettings, AProgramFolderThisUserMayNotWriteIsNamedOnce)
{
    struct TCase
    {
        const char *name;
        bool offline;
        TStartMode mode;
        bool writable;
        bool told;
    };
    const TCase cases[] = {
        {"may not write", false, TStartMode::Normal, false, true},
        {"after a failed copy", false, TStartMode::AfterFailedCopy, false, true},
        {"may write", false, TStartMode::Normal, true, false},
        {"offline", true, TStartMode::Normal, false, false},
        {"after a copy", false, TStartMode::AfterCopy, false, false},
        {"no updates this run", false, TStartMode::NoUpdates, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TakeStartupNotice();
        TAppContext app;
        app.OfflineMode = c.offline;
        app.StartMode = c.mode;
        app.ProgramFolder = QStringLiteral("/opt/dravok-catalog/");
        static bool s_writable = false;
        s_writable = c.writable;
        CheckProgramFolderWritable(app, [](const QString &) { return s_writable; });
        EXPECT_EQ(app.StartMode, c.mode);
        const QString notice = TakeStartupNotice();
        EXPECT_EQ(!notice.isEmpty(), c.told) << notice.toStdString();
        if (c.told) {
            EXPECT_TRUE(notice.contains(QStringLiteral("/opt/dravok-catalog/")));
            EXPECT_TRUE(TakeStartupNotice().isEmpty()) << "told once";
        }
    }
    // The real probe: this test's own temporary folder is writable.
    EXPECT_TRUE(FolderWritable(QDir::tempPath()));
    EXPECT_FALSE(FolderWritable(QStringLiteral("/proc/self/no such folder")));
}
