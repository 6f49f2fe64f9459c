// TTestHost and SplashFixture: a stand-in TSplashHost with a temporary catalogue and settings
// for the TSplashForm tests.
#pragma once

#include "catalog/Database.h"
#include "core/AppContext.h"
#include "mkcatalog/CatalogBuilder.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "splash/SplashForm.h"
#include "splash/SplashPanel.h"
#include "testsupport/TempSettings.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The splash window's control of that type and object name; null when there is none.
template<class Control> Control *Child(const QObject &window, const char *objectName)
{
    return window.findChild<Control *>(QString::fromLatin1(objectName));
}

// A main window stand-in: the choice, the catalogue connection and counters for the plugs.
class TTestHost : public TSplashHost
{
public:
    TGroupChoice choice;
    TDatabase db;
    QString folder;
    bool changingGroup = false;
    bool loginPossible = false;
    bool sessionOk = false;
    QStringList calls; // the plugs in the order they ran

    TGroupChoice &GroupChoice() override { return choice; }
    TDatabase &CatalogConnection() override { return db; }
    bool OpenCatalog() override
    {
        calls << QStringLiteral("OpenCatalog");
        return ::OpenCatalog(db, folder, [this] { calls << QStringLiteral("CatalogFailed"); });
    }
    bool ChangingGroup() const override { return changingGroup; }
    void SetChangingGroup(bool changing) override { changingGroup = changing; }
    void TerminateApplication() override { calls << QStringLiteral("Terminate"); }
    bool SetUpLoginPanel(TSplashForm &) override
    {
        calls << QStringLiteral("SetUpLoginPanel");
        return loginPossible;
    }
    void RunDataUpdate(TUpdatePanel &panel) override
    {
        calls << (panel.PanelVisible() ? QStringLiteral("RunDataUpdate(panel shown)")
                                       : QStringLiteral("RunDataUpdate"));
    }
    bool EnsureSession(int mode) override
    {
        calls << QStringLiteral("EnsureSession(%1)").arg(mode);
        return sessionOk;
    }
    void RememberUser() override { calls << QStringLiteral("RememberUser"); }
};

// A temporary program folder with a small catalogue, temporary settings and an offline,
// first-start context.
class SplashFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TAppContext &context = AppContext();
        context.StartMode = TStartMode::Normal;
        context.OfflineMode = true;
        context.UpdateActionRequested = 0;
        context.UpdateCancelRequested = 0;
        context.UserSettingsKey = OpenUserSettingsKey();
        ASSERT_TRUE(context.UserSettingsKey);
        TSplashForm::ResetStartModeHandled();
        host.folder = dir.path() + QLatin1Char('/');
        ConfigureCatalogDB(host.db);
    }
    void TearDown() override
    {
        host.db.close();
        AppContext().UserSettingsKey.reset();
    }

    // Vendors 7 (ACME: groups 11, 12, 13, 14), 8 (Bare: no groups) and 9 (Dravok: group 11
    // told by text links); groups of kinds 1, NULL, 3 and one out of range.
    void MakeCatalogue(bool withVendors = true)
    {
        TCatalogBuilder(dir.filePath(QStringLiteral("database.sqb"))).finish(); // the tables
        TDatabase writer;
        ConfigureUserDB(writer);
        writer.database = dir.filePath(QStringLiteral("database.sqb"));
        writer.open();
        writer.execSQL(QStringLiteral(
            "INSERT INTO [Group] VALUES (11, 'CV joints', 1), (12, 'Filters', NULL),"
            " (13, 'Bearings', 3), (14, 'Odd kind', 300);"
            "INSERT INTO VG VALUES (7, 11, 1), (7, 12, 0), (7, 13, 2), (7, 14, 1), (9, 11, 0);"));
        if (withVendors)
            writer.execSQL(QStringLiteral(
                "INSERT INTO Vendor VALUES (7, 'ACME'), (8, 'Bare'), (9, 'Dravok');"));
        writer.close();
    }
    void Save(const Setting::Def &def, int value)
    {
        WriteSettingInt(AppContext().UserSettingsKey.get(), Setting::Name(def), value);
    }

    TTempSettings settings;
    QTemporaryDir dir;
    TTestHost host;
};
