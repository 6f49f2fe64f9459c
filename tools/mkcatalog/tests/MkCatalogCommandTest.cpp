// Tests of the dravok-mkcatalog command: exit status 2 on bad arguments, no catalogue ever
// overwritten, and a complete catalogue folder written.
#include "mkcatalog/tests/TestDb.h"

#include "core/BuildNumber.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the built command as a separate process and checks what its caller can observe: exit
// status, standard output, standard error and the content of the target folder. RunMkCatalog turns
// an argument list into a TRun, and the tests compare that with the expected status and messages,
// using Entries to see what was written. TTestDb opens the finished database where its rows
// matter.
struct TRun
{
    // Stays apart from the statuses 0 and 2 that the tests expect, so a crash cannot be taken for
    // either.
    int exitCode = -1;
    QString out;
    QString err;
};

TRun RunMkCatalog(const QStringList &arguments)
{
    QProcess process;
    // DRAVOK_MKCATALOG must be defined as a string literal when the tests are compiled; it names
    // the program to start.
    process.start(QStringLiteral(DRAVOK_MKCATALOG), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    // The exit code has a meaning only after a normal exit, so a crashed run reports -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Sorted by name, which lets the tests compare with a fixed list. Hidden entries are included to
// reveal temporary leftovers.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(MkCatalogCommand, BadArgumentsExitWithTwoAndWriteNothing)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // An ordinary file, used below as the output folder of the last case.
    const QString file = dir.filePath(QStringLiteral("plain-file"));
    {
        QFile plain(file);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    // In order: no folder, two folders, a missing value, four unusable part counts, a repeated
    // option, bad seeds, a negative picture count, an unknown option and a file as the folder.
    // 99999999999 fits in 64 bits, so it has to be refused for its size.
    const std::vector<QStringList> cases = {
        {},
        {out, dir.filePath(QStringLiteral("second"))},
        {out, "--parts"},
        {out, "--parts", "abc"},
        {out, "--parts", "-5"},
        {out, "--parts", "1e3"},
        {out, "--parts", "99999999999"},
        {out, "--parts", "10", "--parts", "20"},
        {out, "--seed", "x"},
        {out, "--seed", "-1"},
        {out, "--pictures", "-1"},
        {out, "--colour", "red"},
        {file},
    };
    for (const QStringList &arguments : cases) {
        const TRun run = RunMkCatalog(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("dravok-mkcatalog:"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage:"))) << run.err.toStdString();
    }
    // Checked once after all the cases: neither out nor second may have been created.
    EXPECT_EQ(Entries(dir.path()), QStringList {QStringLiteral("plain-file")});
}

// Either entry alone must be enough for a refusal, so the two are tried in separate folders.
TEST(MkCatalogCommand, NeverOverwritesACatalogue)
{
    for (const QString &existing : {QStringLiteral("database.sqb"), QStringLiteral("images")}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(existing);
        if (existing == QStringLiteral("images")) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("the user's catalogue");
        }
        const TRun run = RunMkCatalog({dir.path(), QStringLiteral("--parts"), QStringLiteral("5")});
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        // The message has to name the entry that stands in the way.
        EXPECT_TRUE(run.err.contains(existing)) << run.err.toStdString();
        EXPECT_EQ(Entries(dir.path()), QStringList {existing});
        if (existing == QStringLiteral("database.sqb")) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("the user's catalogue"));
        }
    }
}

TEST(MkCatalogCommand, WritesTheCatalogueFolder)
{
    QTemporaryDir dir;
    // The parent folder new does not exist yet, so the command has to create the whole path.
    const QString out = dir.filePath(QStringLiteral("new/demo"));
    // The seed is 2 to the power of 64 minus 1, the largest quint64; it must be accepted although
    // -1 is refused.
    const TRun run = RunMkCatalog({out, QStringLiteral("--parts"), QStringLiteral("40"),
                                   QStringLiteral("--seed"), QStringLiteral("18446744073709551615"),
                                   QStringLiteral("--pictures"), QStringLiteral("3")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Entries(out),
              (QStringList {QStringLiteral("database.sqb"), QStringLiteral("images")}));
    TTestDb db(out + QStringLiteral("/database.sqb"));
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM [Part]")), qint64(40));
    const qint64 lastPictured = db.value(QStringLiteral("SELECT max(Part_ID) FROM [Part] WHERE "
                                                        "Photo IS NOT NULL OR Scheme IS NOT NULL"))
                                    .toLongLong();
    // Without any picture max() is NULL, which reads as 0 and fails here. The upper bound is the 3
    // given to --pictures.
    EXPECT_GE(lastPictured, 1);
    EXPECT_LE(lastPictured, 3);

    const TRun help = RunMkCatalog({QStringLiteral("--help")});
    // Help that was asked for is a success and goes to standard output, unlike the usage text
    // after a bad argument.
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("Usage: dravok-mkcatalog OUTDIR")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("--pictures")));
}

TEST(MkCatalogCommand, VersionNamesTheBuild)
{
    const TRun run = RunMkCatalog({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    // trimmed() drops the line end. The expected line is made inside the test program, so both
    // programs must come from the same build.
    EXPECT_EQ(run.out.trimmed(), VersionLineQt(QStringLiteral("dravok-mkcatalog")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("(build ")));
}
