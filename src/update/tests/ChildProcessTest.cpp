// The safe replacement under a real kill and on real file systems that are full or read-only:
// a child process (update-child) is killed with SIGKILL in the middle of each replacement, or
// runs the data update in a mount namespace of its own on a small or read-only tmpfs.
#include "update/DataUpdate.h"
#include "update/FileReplace.h"
#include "update/tests/UpdateFixture.h"

#include "core/Md5.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace {

// Runs the update code in a separate process, so that it can be killed or given a file system of
// its own, and then checks from outside what is left on disk. The child reports through lines on
// its standard output: "paused" at a requested point, "done", "failed" and "error ...". The kill
// tests wait for such a line or for a short delay, send SIGKILL, compare the installed file and
// let a data update in the test process sweep up. The volume tests have a shell script mount a
// tmpfs, run the child there and print checksums, which are compared with the files put in.
const QString kChild = QStringLiteral(UPDATE_CHILD);
const QString kUnknownError = QStringLiteral("An unknown error occurred while downloading file.");

// Starts the child and waits until it says `until` (or ends); the lines it printed so far.
QStringList RunChildUntil(QProcess &child, const QStringList &args, const QString &until)
{
    // The child's error output goes straight to the test's own, so it cannot mix with the lines
    // being parsed.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(kChild, args);
    EXPECT_TRUE(child.waitForStarted(10000));
    QStringList lines;
    while (true) {
        while (!child.canReadLine()) {
            if (child.state() == QProcess::NotRunning || !child.waitForReadyRead(20000)) {
                // A last line without a newline never satisfies canReadLine, so whatever is still
                // buffered is collected here.
                const QString rest = QString::fromLocal8Bit(child.readAll());
                if (!rest.isEmpty())
                    lines += rest.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                return lines;
            }
        }
        const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
        lines << line;
        if (line == until)
            return lines;
    }
}

// For a child known to be still running. A failed ASSERT leaves only this function, not the
// calling test.
void Kill(QProcess &child)
{
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(10000));
    // CrashExit shows that the signal ended the child; one that had finished by itself would
    // report NormalExit.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

QStringList ReplacementFilesIn(const QString &folder)
{
    QStringList found;
    // Only the last path component is judged, so a folder's name cannot make a file match.
    for (const QString &name : TreeOf(folder))
        if (IsReplacementFileName(QFileInfo(name).fileName()))
            found << name;
    return found;
}

// One replacement to interrupt. With `download` set, `installed` must have the form
// images/<folder>/<name>, because Args builds the picture's address from its second and third
// parts.
struct KillCase
{
    const char *name;
    const char *installed; // the file replaced, relative to the program folder
    bool download; // DownloadFile from the server, else CopyWithProgress from a work copy
};

class TKillTest : public TUpdateFixture, public ::testing::WithParamInterface<KillCase>
{
protected:
    void SetUp() override
    {
        TUpdateFixture::SetUp();
        const KillCase &c = GetParam();
        target = Program(QString::fromLatin1(c.installed));
        WriteAll(target, oldBytes);
        // The execute bit is set on the old file only, so ExpectOldOrNew can tell whether a
        // replacement carries the old file's permissions over to the new one.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
        WriteAll(Program(QStringLiteral("database.sqb")), oldBytes);
        WriteAll(Program(QStringLiteral("libsqlite3.so")), oldBytes);
        Serve(c.installed, newBytes);
        source = tempDir.path() + QStringLiteral("/work-copy");
        WriteAll(source, newBytes);
    }

    // Builds the child's command line, with the option ahead of the command. A negative `pauseAt`
    // leaves the option out, and the child then runs through without stopping.
    QStringList Args(int pauseAt) const
    {
        const KillCase &c = GetParam();
        QStringList args;
        if (pauseAt >= 0)
            args << QStringLiteral("--pause-at") << QString::number(pauseAt);
        if (c.download) {
            const QByteArray path = QByteArray(c.installed);
            // "images/12/a.jpg" splits into "images", "12" and "a.jpg"; parts 1 and 2 go into the
            // address.
            const QList<QByteArray> parts = path.split('/'); // images/<folder>/<name>
            args << QStringLiteral("download")
                 << QString::fromUtf8(PictureDownloadUrl(parts.at(1), parts.at(2))) << kNoDigest
                 << QString::number(newBytes.size()) << target;
        } else {
            args << QStringLiteral("copy") << source << target;
        }
        return args;
    }

    // A truncated or mixed file equals neither content and fails. The message gives only the size,
    // as the contents run to megabytes.
    void ExpectOldOrNew(const char *when)
    {
        const QByteArray now = ReadAll(target);
        EXPECT_TRUE(now == oldBytes || now == newBytes)
            << when << ": " << now.size() << " bytes, neither the old file nor the new one";
        EXPECT_TRUE(QFile::permissions(target) & QFile::ExeOwner) << when;
    }

    // The two contents differ in size (1048576 and 6291456 bytes) as well as in pattern, so a
    // partly written file cannot pass for either.
    const QByteArray oldBytes = Pattern(1 << 20, 'o');
    const QByteArray newBytes = Pattern(6 << 20, 'n');
    QString target, source;
};

TEST_P(TKillTest, AKilledReplacementLeavesTheOldOrTheNewFileAndTheNextRunSweeps)
{
    // Killed at fixed points of the transfer, then at moments left to chance.
    for (int pauseAt : {1, 50, 100}) {
        QProcess child;
        const QStringList lines = RunChildUntil(child, Args(pauseAt), QStringLiteral("paused"));
        ASSERT_TRUE(lines.contains(QStringLiteral("paused"))) << lines.join('|').toStdString();
        Kill(child);
        // Strictly the old file, even at 100: all bytes have then been transferred, but the target
        // must not have been exchanged yet.
        EXPECT_EQ(ReadAll(target), oldBytes) << "killed at " << pauseAt << "%";
    }
    // With 0 ms the child may not have begun its work, and with 40 ms it may already be finished,
    // so either whole file is accepted. For the same reason the signal is sent directly: Kill
    // would fail on a child that ended by itself.
    for (int delayMs : {0, 2, 5, 10, 20, 40}) {
        QProcess child;
        child.start(kChild, Args(-1));
        ASSERT_TRUE(child.waitForStarted(10000));
        QThread::msleep(delayMs);
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        ExpectOldOrNew("killed at a moment left to chance");
        WriteAll(target, oldBytes); // the next round replaces the old file again
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
    }
    // Finished without a kill, the file is the new one.
    {
        // The unpaused run also proves that these arguments really replace the file; otherwise the
        // old contents found after the kills would show nothing.
        QProcess child;
        const QStringList lines = RunChildUntil(child, Args(-1), QStringLiteral("done"));
        EXPECT_TRUE(lines.contains(QStringLiteral("done"))) << lines.join('|').toStdString();
        // "done" is only a printed line; the child is given time to exit before its result is
        // read.
        child.waitForFinished(10000);
        EXPECT_EQ(ReadAll(target), newBytes);
        ExpectOldOrNew("after a whole run");
        WriteAll(target, oldBytes);
    }
    // Temporary files of the killed runs may be left; the next data update removes them all.
    WriteAll(Program(QStringLiteral("images/12/keep.jpg")), "k");
    Serve("images/12/keep.jpg", "k");
    EXPECT_EQ(DataUpdate(panel, connector, TDataUpdateHooks {[](uint8_t) { return true; }}).end,
              TDataUpdateResult::Complete);
    EXPECT_TRUE(ReplacementFilesIn(programDir.path()).isEmpty())
        << ReplacementFilesIn(programDir.path()).join(' ').toStdString();
}

// Three local copies and one download. The lambda's result becomes part of the test's name, where
// googletest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Replacements, TKillTest,
                         ::testing::Values(KillCase {"Library", "libsqlite3.so", false},
                                           KillCase {"Catalogue", "database.sqb", false},
                                           KillCase {"Executable", "dravokcatalog", false},
                                           KillCase {"Picture", "images/12/a.jpg", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A whole data update killed in the middle of the catalogue's download leaves its work folder;
// the next run removes it with everything else the killed one left.
TEST_F(TUpdateFixture, AKilledDataUpdateLeavesNothingAfterTheNextRun)
{
    const QByteArray fresh = Pattern(6 << 20, 'N');
    Serve("database.sqb", fresh);
    WriteAll(Program(QStringLiteral("database.sqb")), "old");
    QProcess child;
    const QStringList lines = RunChildUntil(
        child,
        {QStringLiteral("--pause-at"), QStringLiteral("50"), QStringLiteral("dataupdate"),
         QString::fromUtf8(AppContext().ServerUrl), QString::fromUtf8(AppContext().SessionId),
         programDir.path() + QLatin1Char('/')},
        QStringLiteral("paused"));
    ASSERT_TRUE(lines.contains(QStringLiteral("paused"))) << lines.join('|').toStdString();
    // Taken before the kill, because processId() returns 0 once the child has finished. A child
    // with pid 4321 works in "Dravok_4321".
    const QString workFolder = QStringLiteral("Dravok_") + QString::number(child.processId());
    Kill(child);
    EXPECT_EQ(ReadAll(Program(QStringLiteral("database.sqb"))), "old");
    // Without this the check for an empty temporary folder at the end would pass even if the
    // killed run had left nothing to remove.
    ASSERT_FALSE(TreeOf(tempDir.path() + QLatin1Char('/') + workFolder).isEmpty());

    // Runs in the test process, whose pid differs from the one in the leftover folder's name, and
    // after Kill has waited for the child: RemoveStaleWorkFolders keeps the folders of its own
    // process and of processes not known to have ended.
    EXPECT_EQ(DataUpdate(panel, connector, TDataUpdateHooks {[](uint8_t) { return true; }}).end,
              TDataUpdateResult::Complete);
    EXPECT_EQ(ReadAll(Program(QStringLiteral("database.sqb"))), fresh);
    EXPECT_TRUE(TreeOf(tempDir.path()).isEmpty()) << TreeOf(tempDir.path()).join(' ').toStdString();
    EXPECT_TRUE(ReplacementFilesIn(programDir.path()).isEmpty());
}

// --- Full and read-only program folders, in a mount namespace of the child's own -------------

struct VolumeCase
{
    const char *name;
    // Passed as it is to mount's size option, so "1m" allows 1048576 bytes.
    const char *tmpfsSize;
    bool readOnly;
    bool workFolderOnTmpfs; // TMPDIR on the small file system too
    std::vector<std::pair<std::string, int>> served; // file, size
    // The files installed before the run; the same files must be there unchanged after it.
    std::vector<std::pair<std::string, int>> local;
    // The texts of the child's "error " lines, in order and with repeats.
    QStringList errors;
};

class TVolumeTest : public TUpdateFixture, public ::testing::WithParamInterface<VolumeCase>
{
};

// Installs the old files on a tmpfs that is too small or read-only, lets the child attempt the
// update there, and expects it to fail with the listed messages and leave each file as it was.
TEST_P(TVolumeTest, TheOldFilesStayAndTheStepsMessageAppears)
{
    const VolumeCase &c = GetParam();
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "unshare is not installed";
    {
        QProcess probe;
        // An installed unshare may still lack the right to create a mount namespace, so a trivial
        // command is tried first and the test is skipped if that fails.
        probe.start(unshare, {QStringLiteral("-m"), QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            GTEST_SKIP() << "no mount namespaces here";
    }
    // Lies beside the program folder, not in it: the tmpfs hides what is beneath its mount point,
    // and the script copies the old files from here after mounting.
    QTemporaryDir stage(programDir.path() + QStringLiteral("-stage-XXXXXX"));
    ASSERT_TRUE(stage.isValid());
    QMap<QString, QByteArray> before;
    for (const auto &[file, size] : c.local) {
        const QString name = QString::fromStdString(file);
        before[name] = Pattern(size, 'o');
        WriteAll(stage.path() + QLatin1Char('/') + name, before[name]);
    }
    // Same names as installed files, where they overlap, but another pattern, so a replaced file
    // shows up in its checksum.
    for (const auto &[file, size] : c.served)
        Serve(file, Pattern(size, 'n'));

    // The mount point: the program folder of the fixture, empty, covered by the tmpfs.
    const QString script
        = QStringLiteral("set -e\n"
                         "mount -t tmpfs -o size=\"$SIZE\" tmpfs \"$P\"\n"
                         "cp -a \"$STAGE\"/. \"$P\"/\n"
                         "mkdir -p \"$P/tmp\"\n"
                         "[ \"$RO\" = 1 ] && mount -o remount,ro \"$P\"\n"
                         "TMPDIR=\"$T\" \"$CHILD\" dataupdate \"$URL\" \"$SID\" \"$P/\" || true\n"
                         "cd \"$P\" && find . -type f -exec md5sum {} + | sed 's/^/file /'\n"
                         "echo end\n");
    QProcess child;
    // The script receives its values as quoted environment variables, so a path containing spaces
    // stays whole and is not read as shell code.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SIZE"), QString::fromLatin1(c.tmpfsSize));
    env.insert(QStringLiteral("P"), programDir.path());
    env.insert(QStringLiteral("STAGE"), stage.path());
    // The remount follows the copying, since a read-only volume could not take the old files. With
    // "0" the failed test in the && list does not trigger set -e, and the script goes on.
    env.insert(QStringLiteral("RO"), c.readOnly ? QStringLiteral("1") : QStringLiteral("0"));
    // Decides which step meets the small volume. With the work folder on the tmpfs, the download
    // into it already runs out of space; otherwise only writes to the program folder are affected.
    env.insert(QStringLiteral("T"),
               c.workFolderOnTmpfs ? programDir.path() + QStringLiteral("/tmp") : tempDir.path());
    env.insert(QStringLiteral("CHILD"), kChild);
    env.insert(QStringLiteral("URL"), QString::fromUtf8(AppContext().ServerUrl));
    env.insert(QStringLiteral("SID"), QString::fromUtf8(AppContext().SessionId));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The mount exists only in the namespace of this shell and goes when it ends. The test never
    // sees those files itself, which is why the script has to print their checksums.
    child.start(unshare,
                {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QStringList lines
        = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Under set -e a failed mount or copy stops the script before "end". A failing update does
    // not, because of the "|| true" behind it.
    ASSERT_TRUE(lines.contains(QStringLiteral("end"))) << lines.join('|').toStdString();

    QStringList errors;
    QMap<QString, QString> after; // name -> md5
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("error ")))
            errors << line.mid(6);
        if (line.startsWith(QStringLiteral("file "))) {
            // A line reads "file ", 32 hex digits, two spaces and "./images/12/gone.jpg". The
            // digest starts at 5 and the name after position 37; without the "./" it matches the
            // keys of `before`.
            const QString md5 = line.mid(5, 32);
            QString name = line.mid(5 + 32).trimmed();
            if (name.startsWith(QStringLiteral("./")))
                name = name.mid(2);
            after[name] = md5;
        }
    }
    // The lists are compared whole, so a missing, additional or reordered message fails too.
    EXPECT_EQ(errors, c.errors) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("failed")));
    // Every installed file is the old one, and nothing else is left on the file system: no
    // temporary file and no work folder content.
    QMap<QString, QString> expected;
    // Lower case, as md5sum prints its digests.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        expected[it.key()] = DigestToHex(MD5Buffer(it->constData(), size_t(it->size()))).toLower();
    // Comparing the whole maps also catches additional files. The script lists regular files only,
    // so the empty tmp folder it created does not count.
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(TreeOf(tempDir.path()).isEmpty()) << TreeOf(tempDir.path()).join(' ').toStdString();
}

// The read-only volumes have 4 MB for some 40000 bytes, so space is not what stops them. The full
// ones have 1 MB for a served file of 3000000 bytes. FullDiskCatalogueDownload and FullDiskCopy
// serve the same catalogue and differ in where the work folder lies: on the tmpfs the download
// itself fails, while outside it the download has room and the copy into the program folder fails,
// hence the different messages.
INSTANTIATE_TEST_SUITE_P(
    Volumes, TVolumeTest,
    ::testing::Values(
        VolumeCase {"ReadOnlyNewLibrary",
                    "4m",
                    true,
                    false,
                    {{"libsqlite3.so", 30000}},
                    {{"libsqlite3.so", 20000}, {"database.sqb", 20000}},
                    {QStringLiteral("Unable to create file."), QStringLiteral("Error.")}},
        VolumeCase {"ReadOnlyObsoletePicture",
                    "4m",
                    true,
                    false,
                    {{"images/12/other.jpg", 10}},
                    {{"libsqlite3.so", 20000}, {"database.sqb", 20000}, {"images/12/gone.jpg", 10}},
                    {QStringLiteral("File access denied.")}},
        VolumeCase {"ReadOnlyNewPicture",
                    "4m",
                    true,
                    false,
                    {{"images/12/keep.jpg", 10}, {"images/12/new.jpg", 10}},
                    {{"libsqlite3.so", 20000}, {"database.sqb", 20000}, {"images/12/keep.jpg", 10}},
                    {QStringLiteral("File access denied."), kUnknownError}},
        VolumeCase {"FullDiskCatalogueDownload",
                    "1m",
                    false,
                    true,
                    {{"database.sqb", 3000000}},
                    {{"libsqlite3.so", 20000}, {"database.sqb", 200000}},
                    {kUnknownError, kUnknownError}},
        VolumeCase {"FullDiskPictureDownload",
                    "1m",
                    false,
                    false,
                    {{"images/12/big.jpg", 3000000}},
                    {{"libsqlite3.so", 20000}, {"database.sqb", 20000}},
                    {kUnknownError, kUnknownError}},
        VolumeCase {"FullDiskCopy",
                    "1m",
                    false,
                    false,
                    {{"database.sqb", 3000000}},
                    {{"libsqlite3.so", 20000}, {"database.sqb", 200000}},
                    {QStringLiteral("Unable to create file."), QStringLiteral("Error.")}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
