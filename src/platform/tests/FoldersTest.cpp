// Folder routines: every folder ends with the delimiter; UserAppDataFolder is created.
#include "platform/Folders.h"
#include "testsupport/TempSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

// Checks the folder routines against a TTempSettings that each test creates first. One test
// compares the executable's path with Qt's own answer and looks for the closing slash on every
// folder. The other asks for the user data folder after deleting it.
TEST(Folders, EveryFolderEndsWithTheDelimiter)
{
    TTempSettings temp;
    const QString exe = ExecutableFileName();
    EXPECT_TRUE(QFileInfo(exe).isFile());
    // Canonical paths on both sides, so that a symbolic link in either spelling makes no
    // difference.
    EXPECT_EQ(QFileInfo(exe).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    for (const QString &folder : {ExecutableFolder(), TempFolder(), UserAppDataFolder()}) {
        EXPECT_TRUE(folder.endsWith(QLatin1Char('/'))) << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }
    EXPECT_TRUE(ExecutableFileName().startsWith(ExecutableFolder()));
    const QString system = SystemFolder();
    EXPECT_TRUE(system.isEmpty() || system.endsWith(QLatin1Char('/')));
}

TEST(Folders, UserAppDataFolderIsCreatedOnRequest)
{
    TTempSettings temp;
    const QString expected = temp.root() + QStringLiteral("/data/");
    // Removed first, so that only the call below can have made it.
    QDir(expected).removeRecursively();
    EXPECT_EQ(UserAppDataFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}
