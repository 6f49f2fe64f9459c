// A 100 MiB download from the reference server on loopback: through TKvorInetConnector into a
// file (progress on, as the data update downloads) against the curl command on the same URL.
// Both run alternately, best of RUNS each. Usage: downloadbench CURL WORKDIR [RUNS] [MIB]
#include "server/FormFields.h"
#include "server/ServerConnector.h"
#include "refserver/RefServerSandbox.h"
#include "server/ServerReplies.h"
#include "server/ServerRequests.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <random>

namespace {

QByteArray FileMd5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: downloadbench CURL WORKDIR [RUNS] [MIB]\n");
        return 2;
    }
    const QString curl = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    const size_t mib = argc > 4 ? size_t(std::max(1, atoi(argv[4]))) : 100;

    TRefServerSandbox sandbox;
    {
        std::string payload(mib * 1024 * 1024, '\0');
        std::mt19937_64 random(42);
        for (size_t i = 0; i + 8 <= payload.size(); i += 8) {
            const uint64_t v = random();
            std::memcpy(&payload[i], &v, 8);
        }
        sandbox.WriteFile("database.sqb", payload);
    }
    sandbox.AddUser("bench", "bench");
    const QByteArray expected
        = QByteArray::fromStdString(FileMd5Hex(sandbox.Root() + "/database.sqb"));

    TKvorInetConnector connector;
    const QByteArray base = QByteArray::fromStdString(sandbox.BaseUrl());
    const QByteArray sessionReply
        = connector.GetText(RequestUrl(TServerRequest::SessionCheck, base, QByteArray()));
    const auto sid = SessionIdFromQuery(connector.FinalUrlQuery());
    if (!SessionCheckReplyOk(sessionReply) || !sid) {
        std::fprintf(stderr, "downloadbench: no session from the reference server\n");
        return 1;
    }
    {
        TFormFields fields;
        AddLoginFields(fields, "bench", "bench");
        if (!connector.PostForm(RequestUrl(TServerRequest::Login, base, *sid), fields)
                 .contains("LOGGEDIN")) {
            std::fprintf(stderr, "downloadbench: login refused\n");
            return 1;
        }
    }
    const QByteArray url = RequestUrl(TServerRequest::DatabaseDownload, base, *sid);
    const QString oursFile = work + QStringLiteral("/ours.bin");
    const QString curlFile = work + QStringLiteral("/curl.bin");

    qint64 progressCalls = 0;
    connector.SetProgressHandler([&](qint64, qint64) { ++progressCalls; });
    double bestOurs = 1e9, bestCurl = 1e9;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(curl,
                      {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), curlFile,
                       QString::fromLatin1(url)});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            std::fprintf(stderr, "downloadbench: curl failed\n");
            return 1;
        }
        bestCurl = std::min(bestCurl, timer.nsecsElapsed() / 1e9);

        timer.restart();
        {
            QFile file(oursFile);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                std::fprintf(stderr, "downloadbench: cannot write %s\n", qPrintable(oursFile));
                return 1;
            }
            TProgressScope progress(connector);
            connector.GetToStream(url, &file);
        }
        bestOurs = std::min(bestOurs, timer.nsecsElapsed() / 1e9);
    }
    if (FileMd5(oursFile) != expected || FileMd5(curlFile) != expected) {
        std::fprintf(stderr, "downloadbench: a downloaded file differs from the served one\n");
        return 1;
    }
    std::printf("%.4f %.4f %lld\n", bestOurs, bestCurl, progressCalls / runs);
    return 0;
}
