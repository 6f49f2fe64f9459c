// TServerConnector against an HTTP server that is not ours: Python's http.server on 127.0.0.1.
#include "server/ServerConnector.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the connector against an independent HTTP implementation, started as a child process for
// each test. SetUp fills a temporary folder, starts the server on it and waits until the port can
// be read from its output; Url then builds addresses from that port. The tests compare what the
// connector returns with the files written, and TearDown ends the process if it is still running.
class RealServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            GTEST_SKIP() << "python3 is not installed; the real-server tests need it";
        ASSERT_TRUE(dir.isValid());
        Write("hello.txt", "Hello, catalogue.\n");
        Write("empty.txt", "");
        Write("sub/index.html", "<p>index of sub</p>");
        // 1048579 bytes, in which the values run 0, 131, 6 and so on. As 131 is odd, all 256 byte
        // values occur, including NUL, CR and LF, so a transfer that treated the data as text
        // would show.
        binary.resize(1024 * 1024 + 3);
        for (qsizetype i = 0; i < binary.size(); ++i)
            binary[i] = char((i * 131) & 0xFF);
        Write("blob.bin", binary);

        server.setProgram(python);
        // "-u" stops Python from holding back the port announcement in its output buffer, and port
        // "0" lets the system pick a free one.
        server.setArguments(
            {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir.path()});
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start();
        ASSERT_TRUE(server.waitForStarted(10000));
        // It announces its port: "Serving HTTP on 127.0.0.1 port 41234 (...)".
        const QRegularExpression announce(QStringLiteral("port (\\d+)"));
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (port == 0 && timer.elapsed() < 15000) {
            server.waitForReadyRead(200);
            // Output is collected across rounds because the announcement may arrive in pieces.
            output += server.readAll();
            const auto match = announce.match(QString::fromUtf8(output));
            if (match.hasMatch())
                port = match.captured(1).toInt();
        }
        ASSERT_GT(port, 0) << output.constData();
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when the process may never have
        // started.
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    void Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        // Creates the parent folder first, which "sub/index.html" needs.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray Url(const char *path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(port) + path;
    }

    // Declared before the process, so it is destroyed after it and the folder outlives the server
    // that reads from it.
    QTemporaryDir dir;
    QProcess server;
    // Stays 0 until the announcement has been read; the loop in SetUp relies on that.
    int port = 0;
    QByteArray binary;
    TServerConnector connector {TServerConfig {3000, 3000, 0, qint64(64) << 20, QString()}};
};

TEST_F(RealServerTest, PlainGetReturnsTheBody)
{
    EXPECT_EQ(connector.GetText(Url("/hello.txt")), "Hello, catalogue.\n");
    EXPECT_EQ(connector.FinalUrlQuery(), "");
}

TEST_F(RealServerTest, RedirectEndsAtTheLastHop)
{
    // A folder without its slash is redirected (301) to the folder with it, query kept.
    EXPECT_EQ(connector.GetText(Url("/sub?PHPSESSID=abc&x=1")), "<p>index of sub</p>");
    // The original URL had the same query, so this shows that it survives the redirect, as the
    // session check needs.
    EXPECT_EQ(connector.FinalUrlQuery(), "PHPSESSID=abc&x=1");
    EXPECT_EQ(connector.LastStatus(), 200);
}

TEST_F(RealServerTest, EmptyBodyGivesTheTimeoutReply)
{
    // A successful reply without a body is reported just like a server that does not answer.
    EXPECT_EQ(connector.GetText(Url("/empty.txt")), TServerConnector::TimeoutReply());
}

TEST_F(RealServerTest, MissingFileRaisesTheStatus)
{
    try {
        connector.GetText(Url("/missing.txt"));
        // Reached only if GetText returns normally, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no error raised";
    } catch (const EKvorInetError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("404"))) << e.what();
    }
}

TEST_F(RealServerTest, DownloadIntoAStreamIsExact)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    connector.GetToStream(Url("/blob.bin"), &buffer);
    EXPECT_EQ(buffer.data(), binary);
}

TEST_F(RealServerTest, StoppedServerGivesTheTimeoutReply)
{
    const QByteArray url = Url("/hello.txt");
    server.kill();
    server.waitForFinished(5000);
    // A refused connection comes back as a reply text, whereas the 404 above is raised as an
    // error.
    EXPECT_EQ(connector.GetText(url), TServerConnector::TimeoutReply());
}

} // namespace
