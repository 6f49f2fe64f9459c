// ReadStartupSettings tests: no machine key, the machine key's values, and LastUpdate today.
#include "app/StartupSettings.h"
#include "platform/Settings.h"
#include "testsupport/TempSettings.h"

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
