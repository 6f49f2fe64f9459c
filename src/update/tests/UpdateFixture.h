// TUpdateFixture: a reference server with a logged-in session, a program folder and a work
// folder in temporary folders, and the process context pointing at them.
#pragma once

#include "core/AppContext.h"
#include "refserver/RefServerSandbox.h"
#include "server/FormFields.h"
#include "server/ServerConnector.h"
#include "server/ServerReplies.h"
#include "server/ServerRequests.h"
#include "testsupport/PromptRecorder.h"
#include "update/tests/RecordingPanel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Gives update tests real files and a live server session to work against. SetUp points the
// process-wide context at the sandbox server and a temporary program folder, then LogIn opens a
// session with the same connector that the tests use. Tests publish files with Serve, take their
// digests with ServedMd5, and check the program folder with Program, ReadAll and TreeOf. The
// context and TMPDIR belong to the whole process, so TearDown clears both for the next test.
inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void WriteAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An ASSERT returns from this helper only: the failure is recorded, but the calling test runs
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The names in a folder and below it, "a/b" for b in a; hidden files included.
inline QStringList TreeOf(const QString &folder)
{
    QStringList names;
    QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        // A link to a folder is listed by name and not entered, so a link cycle cannot recurse
        // endlessly.
        if (info.isDir() && !info.isSymLink()) {
            const QStringList inner = TreeOf(info.filePath());
            if (inner.isEmpty())
                names << info.fileName() + QStringLiteral("/");
            for (const QString &name : inner)
                names << info.fileName() + QStringLiteral("/") + name;
        } else {
            names << info.fileName();
        }
    }
    return names;
}

inline QByteArray Pattern(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 7 alone would repeat every 256 bytes once cut to a char; i / 251 breaks that period.
    // With seed 0, byte 0 is 0 but byte 256 is 1792 + 1, cut to 1.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7 + i / 251);
    return bytes;
}

class TUpdateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(tempDir.isValid());
        // On Unix, QDir::tempPath() follows TMPDIR, so temporary files made through it land in
        // tempDir and go away with the fixture.
        qputenv("TMPDIR", tempDir.path().toLocal8Bit());
        sandbox.AddUser("mechanic", "secret");
        TAppContext &app = AppContext();
        app.Reset();
        app.ServerUrl = QByteArray::fromStdString(sandbox.BaseUrl());
        app.InstallFolder = app.ProgramFolder = programDir.path() + QStringLiteral("/");
        app.OnlineSession = true;
        app.CurrentLogin = QStringLiteral("mechanic");
        // Comes last because LogIn builds its first request from ServerUrl. A failed ASSERT inside
        // it still keeps the test body from running, as GoogleTest checks for fatal failures after
        // SetUp.
        LogIn();
    }
    void TearDown() override
    {
        AppContext().Reset();
        qunsetenv("TMPDIR");
    }

    // A session of our own at the server, as EnsureSession leaves it.
    void LogIn()
    {
        TAppContext &app = AppContext();
        connector.GetText(RequestUrl(TServerRequest::SessionCheck, app.ServerUrl, QByteArray()));
        const auto sid = SessionIdFromQuery(connector.FinalUrlQuery());
        ASSERT_TRUE(sid.has_value());
        app.SessionId = *sid;
        TFormFields fields;
        AddLoginFields(fields, "mechanic", "secret");
        ASSERT_TRUE(
            connector.PostForm(RequestUrl(TServerRequest::Login), fields).contains("LOGGEDIN"));
    }

    QString Program(const QString &relative) const
    {
        return programDir.path() + QLatin1Char('/') + relative;
    }
    void Serve(const std::string &relative, const QByteArray &bytes)
    {
        sandbox.WriteFile(relative, bytes.toStdString());
    }
    std::string ServedMd5(const std::string &relative)
    {
        return FileMd5Hex(sandbox.Root() + "/" + relative);
    }

    QTemporaryDir programDir;
    QTemporaryDir tempDir;
    TRefServerSandbox sandbox;
    TServerConnector connector {TServerConfig {5000, 3000}};
    TRecordingPanel panel;
    TPromptRecorder prompts;
};
