// dravok-lists-writer: a second program writing to a lists file, for the tests of two programs
// at once and of a kill in the middle of a write.
//   dravok-lists-writer FILE LIST FIRST COUNT BATCH [HOLD]
// LIST is a list ID, or "new:NAME" for a list of its own. Adds parts FIRST .. FIRST+COUNT-1,
// BATCH parts per transaction, and prints "committed N" (N: the last part of the batch) after
// each commit. With HOLD it prints "holding" inside the HOLD-th transaction, just before its
// commit, and waits there to be killed.
#include "lists/ListStore.h"
#include "lists/tests/ListTestParts.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fputs("usage: dravok-lists-writer FILE LIST FIRST COUNT BATCH [HOLD]\n", stderr);
        return 2;
    }
    const qint64 first = args[3].toLongLong();
    const qint64 count = args[4].toLongLong();
    const qint64 batch = std::max<qint64>(1, args[5].toLongLong());
    const qint64 hold = args.size() > 6 ? args[6].toLongLong() : 0;
    try {
        TListStore store;
        const TListOpenResult opened = store.open(args[1]);
        if (!opened.Opened) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.Notice));
            return 1;
        }
        const qint64 list = args[2].startsWith(QStringLiteral("new:"))
            ? store.createList(args[2].mid(4), QDate(2024, 6, 1))
            : args[2].toLongLong();
        qint64 batchNumber = 0;
        for (qint64 start = first; start < first + count; start += batch) {
            if (++batchNumber == hold)
                store.beforeCommit = [] {
                    std::fputs("holding\n", stdout);
                    std::fflush(stdout);
                    for (;;)
                        ::pause();
                };
            QList<TListPart> parts;
            for (qint64 id = start; id < std::min(start + batch, first + count); ++id)
                parts.append(ListPart(id));
            store.addParts(list, parts);
            std::printf("committed %lld\n", static_cast<long long>(parts.last().PartId));
            std::fflush(stdout);
        }
    } catch (const EComCodeException &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
