// MD5Stream over one file as a whole command, like md5sum: md5bench FILE prints the digest in
// md5sum's form ("<lower-case hex>  FILE"), so bench/run-md5 can time both the same way.
#include "core/Md5.h"

#include "core/Exceptions.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: md5bench FILE\n");
        return 2;
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "md5bench: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    try {
        const TMD5Digest digest = MD5Stream(file);
        std::printf("%s  %s\n", qPrintable(DigestToHex(digest).toLower()), argv[1]);
    } catch (const EComCodeException &e) {
        std::fprintf(stderr, "md5bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
