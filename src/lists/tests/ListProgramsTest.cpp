// Two programs on one lists file: writing at once (real child processes), and a program killed
// in the middle of a write; the file stays consistent and every committed line is there.
#include "lists/ListStore.h"

#include "core/AppContext.h"
#include "lists/tests/ListTestParts.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace {

const QString kWriter = QStringLiteral(DRAVOK_LISTS_WRITER);

QString IntegrityCheck(const QString &path)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path, QStringLiteral("PRAGMA integrity_check;")});
    EXPECT_TRUE(sqlite.waitForFinished(30000));
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

// A writer process, started.
std::unique_ptr<QProcess> StartWriter(const QString &path, const QString &list, int first,
                                      int count, int batch, int hold = 0)
{
    auto process = std::make_unique<QProcess>();
    QStringList args {path, list, QString::number(first), QString::number(count),
                      QString::number(batch)};
    if (hold)
        args.append(QString::number(hold));
    process->start(kWriter, args);
    EXPECT_TRUE(process->waitForStarted(10000)) << process->errorString().toStdString();
    return process;
}

void ExpectFinishedWell(QProcess &process)
{
    if (process.state() != QProcess::NotRunning) {
        EXPECT_TRUE(process.waitForFinished(120000));
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

class ListProgramsTest : public ::testing::Test
{
protected:
    void SetUp() override { AppContext().ProgramFolder.clear(); }
    TListFile file;
};

} // namespace

TEST_F(ListProgramsTest, TwoProgramsWritingAtOnceLoseNothing)
{
    TListStore store;
    file.openStore(store);
    const qint64 list = store.createList(QStringLiteral("Shared"), QDate(2024, 6, 1));
    // One commit per part; parts 101–200 are added by both, so each of them must end at 2.
    auto a = StartWriter(file.path(), QString::number(list), 1, 200, 1);
    auto b = StartWriter(file.path(), QString::number(list), 101, 200, 1);
    // This program reads meanwhile, as the panel would, and notices the others' commits.
    bool noticed = false;
    while (a->state() != QProcess::NotRunning || b->state() != QProcess::NotRunning) {
        noticed = store.checkForOutsideChanges() || noticed;
        EXPECT_NO_THROW(store.lines(list));
        QProcess *running = a->state() != QProcess::NotRunning ? a.get() : b.get();
        running->waitForFinished(20);
    }
    ExpectFinishedWell(*a);
    ExpectFinishedWell(*b);

    EXPECT_TRUE(store.checkForOutsideChanges() || noticed);
    const QList<TListLine> lines = store.lines(list);
    ASSERT_EQ(lines.size(), 300);
    QSet<qint64> parts;
    qint64 total = 0;
    for (const TListLine &line : lines) {
        parts.insert(line.Part.PartId);
        total += line.Quantity;
        EXPECT_EQ(line.Quantity, line.Part.PartId > 100 && line.Part.PartId <= 200 ? 2 : 1)
            << line.Part.PartId;
    }
    EXPECT_EQ(parts.size(), 300);
    EXPECT_EQ(total, 400);
    EXPECT_EQ(store.list(list)->TotalQuantity, 400);
    EXPECT_EQ(IntegrityCheck(file.path()), QStringLiteral("ok"));
}

TEST_F(ListProgramsTest, TwoProgramsStartingANewFileAtOnce)
{
    // Neither file nor folder exists: both create it and migrate it at the same moment.
    auto a = StartWriter(file.path(), QStringLiteral("new:A"), 1, 60, 1);
    auto b = StartWriter(file.path(), QStringLiteral("new:B"), 1, 60, 3);
    ExpectFinishedWell(*a);
    ExpectFinishedWell(*b);
    TListStore store;
    file.openStore(store);
    const QList<TListInfo> lists = store.lists();
    ASSERT_EQ(lists.size(), 2);
    for (const TListInfo &info : lists) {
        EXPECT_EQ(info.LineCount, 60) << info.Name.toStdString();
        EXPECT_EQ(info.TotalQuantity, 60);
    }
    EXPECT_EQ(IntegrityCheck(file.path()), QStringLiteral("ok"));
}

namespace {

struct TKillCase
{
    const char *name;
    int batch;
    int hold; // kill inside this transaction (0: when `killAfter` commits were reported)
    int killAfter;
};

class ListKillTest : public ::testing::TestWithParam<TKillCase>
{
protected:
    void SetUp() override { AppContext().ProgramFolder.clear(); }
    TListFile file;
};

} // namespace

TEST_P(ListKillTest, EveryCommittedLineSurvivesAKillMidWrite)
{
    const TKillCase c = GetParam();
    qint64 list = 0;
    {
        TListStore store;
        file.openStore(store);
        list = store.createList(QStringLiteral("Killed"), QDate(2024, 6, 1));
    }
    auto writer = StartWriter(file.path(), QString::number(list), 1, 1000000, c.batch, c.hold);
    qint64 lastCommitted = 0;
    int commits = 0;
    bool holding = false;
    while (!holding && (c.hold || commits < c.killAfter)) {
        if (!writer->canReadLine() && !writer->waitForReadyRead(30000))
            break;
        while (writer->canReadLine()) {
            const QString line = QString::fromUtf8(writer->readLine()).trimmed();
            if (line == QStringLiteral("holding"))
                holding = true;
            else if (line.startsWith(QStringLiteral("committed "))) {
                lastCommitted = line.mid(10).toLongLong();
                ++commits;
            }
        }
    }
    ASSERT_TRUE(c.hold ? holding : commits >= c.killAfter) << writer->readAllStandardError().data();
    writer->kill(); // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(writer->waitForFinished(10000));
    EXPECT_EQ(writer->exitStatus(), QProcess::CrashExit);
    // A report may have been written between the last read and the kill.
    while (writer->canReadLine()) {
        const QString line = QString::fromUtf8(writer->readLine()).trimmed();
        if (line.startsWith(QStringLiteral("committed ")))
            lastCommitted = line.mid(10).toLongLong();
    }

    TListStore store;
    file.openStore(store); // neither damaged nor moved aside
    const QList<TListLine> lines = store.lines(list);
    if (c.hold) {
        EXPECT_EQ(lines.size(), (c.hold - 1) * c.batch) << "the held transaction left nothing";
    }
    // Whole transactions only, every reported one among them.
    EXPECT_EQ(lines.size() % c.batch, 0);
    EXPECT_GE(lines.size(), lastCommitted);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].Part.PartId, i + 1);
        EXPECT_EQ(lines[i].Quantity, 1);
    }
    store.close();
    EXPECT_EQ(IntegrityCheck(file.path()), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Kills, ListKillTest,
                         ::testing::Values(TKillCase {"InsideAHeldTransaction", 40, 4, 0},
                                           TKillCase {"WhileWritingBatches", 25, 0, 6}),
                         [](const ::testing::TestParamInfo<TKillCase> &info) {
                             return std::string(info.param.name);
                         });
