// A 100 MiB download from the reference server on loopback: through TServerConnector into a
// file (progress on, as the data update downloads) against the curl command on the same URL,
// each side a whole process (ours is this program started again with --child), turn about
// (A B A B ...), median of the paired ratios over PAIRS pairs; both files are checked against the
// served one. Usage: downloadbench CURL WORKDIR [PAIRS] [MIB]
// Prints the median times of both sides, the median ratio and ours' progress reports.
#include "bench/BenchPairs.h"
#include "refserver/RefServerSandbox.h"
#include "server/FormFields.h"
#include "server/ServerConnector.h"
#include "server/ServerReplies.h"
#include "server/ServerRequests.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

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

// Ours: one download into FILE, progress on; prints the number of progress reports.
int ChildDownload(const QByteArray &url, const QString &path)
{
    TServerConnector connector;
    qint64 progressCalls = 0;
    connector.SetProgressHandler([&](qint64, qint64) { ++progressCalls; });
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "downloadbench: cannot write %s\n", qPrintable(path));
        return 1;
    }
    {
        TProgressScope progress(connector);
        connector.GetToStream(url, &file);
    }
    if (!file.flush())
        return 1;
    std::printf("%lld\n", progressCalls);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        try {
            return ChildDownload(QByteArray(argv[2]), QString::fromLocal8Bit(argv[3]));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "downloadbench: %s\n", e.what());
            return 1;
        }
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: downloadbench CURL WORKDIR [PAIRS] [MIB]\n");
        return 2;
    }
    const QString curl = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int pairs = std::max(7, argc > 3 ? atoi(argv[3]) : 7);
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

    TServerConnector connector;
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
    const QString self = QCoreApplication::applicationFilePath();
    const QString oursFile = work + QStringLiteral("/ours.bin");
    const QString curlFile = work + QStringLiteral("/curl.bin");

    std::vector<double> ours, theirs, ratios;
    QByteArray progressCalls;
    for (int pair = 0; pair < pairs; ++pair) {
        const auto runOurs = [&] {
            return RunProcess(self, {QStringLiteral("--child"), QString::fromLatin1(url), oursFile},
                              &progressCalls);
        };
        const auto runCurl = [&] {
            return RunProcess(curl,
                              {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"),
                               curlFile, QString::fromLatin1(url)});
        };
        double a, b;
        if (pair % 2 == 0) {
            a = runOurs();
            b = runCurl();
        } else {
            b = runCurl();
            a = runOurs();
        }
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(a / b);
        if (FileMd5(oursFile) != expected || FileMd5(curlFile) != expected) {
            std::fprintf(stderr, "downloadbench: a downloaded file differs from the served one\n");
            return 1;
        }
    }
    std::printf("%.4f %.4f %.3f %lld\n", Median(ours), Median(theirs), Median(ratios),
                progressCalls.trimmed().toLongLong());
    return 0;
}
