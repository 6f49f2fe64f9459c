// Times MD5Stream over one file: md5bench FILE [RUNS]. Prints the best time in seconds and the
// digest in md5sum's lower case, so bench/run-md5 can set it against md5sum on the same file.
#include "core/Md5.h"

#include "core/Exceptions.h"

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = true;
    const int runs = args.size() > 2 ? args.at(2).toInt(&ok) : 3;
    if (args.size() < 2 || args.size() > 3 || !ok || runs < 1) {
        std::fprintf(stderr, "usage: md5bench FILE [RUNS]\n");
        return 2;
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "md5bench: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    try {
        double best = 0;
        QString hex;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const TMD5Digest digest = MD5Stream(file);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (run == 0 || took.count() < best)
                best = took.count();
            hex = DigestToHex(digest).toLower();
        }
        std::printf("%.4f %s\n", best, qPrintable(hex));
    } catch (const EComCodeException &e) {
        std::fprintf(stderr, "md5bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
