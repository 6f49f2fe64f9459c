// Tests of TReplacementFile, DownloadFile, CopyWithProgress, FormatByteSize, DeleteFolderTree,
// LocalFileCheck and the work folders, against the reference server on 127.0.0.1.
#include "update/FileRoutines.h"
#include "update/FileReplace.h"
#include "update/WorkFolders.h"
#include "update/tests/UpdateFixture.h"

#include "core/Translation.h"
#include "platform/Folders.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks that the update's file work either installs a whole new file or leaves the old one, with
// no temporary file beside it. Tests on the shared fixture prepare files in a program folder, run
// one routine against the fixture's panel, connector and prompts, then compare the folder tree,
// the file's bytes and what the panel recorded. Server faults, queued answers and cancel hooks
// have to be in place before the call, because the routine meets them while it runs. The remaining
// tests cover the helpers around this: size texts, folder removal, file checks and the sweeping of
// work folders by process number.
const QString kUnknownError = QStringLiteral("An unknown error occurred while downloading file.");
// This is the expected prompt text, not a panel error: a transfer that ends with a wrong size or
// digest asks it, while a transfer that fails outright puts the shorter text above into the
// panel's error list.
const QString kRepeatQuestion
    = QStringLiteral("An unknown error occurred while downloading file. Repeat download?");

using TReplaceTest = TUpdateFixture;

TEST_F(TReplaceTest, CommitRenamesOverTheTargetAndKeepsItsPermissions)
{
    // The execute bit is set on the old file alone, so finding it after the commit shows that the
    // permissions came from the file that was replaced.
    const QString target = Program(QStringLiteral("dravokcatalog"));
    WriteAll(target, "old");
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeGroup);
    TReplacementFile file(target);
    ASSERT_TRUE(file.Open());
    // A rename can swap a file in one step only within one file system, so the temporary file has
    // to be in the target's own folder.
    EXPECT_EQ(QFileInfo(file.TempPath()).absolutePath(), QFileInfo(target).absolutePath());
    EXPECT_TRUE(IsReplacementFileName(QFileInfo(file.TempPath()).fileName()));
    file.File().write("new content");
    EXPECT_EQ(ReadAll(target), "old"); // nothing touches the target before the commit
    EXPECT_FALSE(file.Matches(11, QStringLiteral("0123456789abcdef0123456789abcdef")));
    // "new content" is 11 bytes. The digest argument is computed from the file on disk before
    // Matches is entered, so the written bytes must have reached the disk by then.
    EXPECT_TRUE(
        file.Matches(11, QString::fromStdString(FileMd5Hex(file.TempPath().toStdString()))));
    // Without a digest to compare, the size still decides: 12 expected against 11 written is a
    // mismatch.
    EXPECT_FALSE(file.Matches(12, kNoDigest));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadAll(target), "new content");
    EXPECT_TRUE(QFile::permissions(target) & QFile::ExeOwner);
    // A single entry in the tree means the temporary name went away with the rename.
    EXPECT_EQ(TreeOf(programDir.path()), QStringList {QStringLiteral("dravokcatalog")});
}

// A program folder shared by a group (set-group-id, group-writable, as the package installs it):
// whatever this user's umask, what an update makes in it stays writable by the group, and a
// replaced file keeps its group and mode.
TEST_F(TReplaceTest, WhatAnUpdateMakesInASharedFolderStaysTheGroups)
{
    const QByteArray shared = QFile::encodeName(Program(QStringLiteral("shared")));
    ASSERT_EQ(::mkdir(shared.constData(), 0700), 0);
    // The mode given to mkdir is cut by the umask, so chmod sets the exact bits. The leading 2 is
    // set-group-id, which makes new entries inherit the folder's group.
    ASSERT_EQ(::chmod(shared.constData(), 02775), 0);
    const gid_t group = 4321; // any group: the tests run as root, who may give it
    // An owner of uid_t(-1) tells chown to leave the owner alone and change the group only.
    ASSERT_EQ(::chown(shared.constData(), uid_t(-1), group), 0);
    // With mask 022 a plain create loses group write: 0777 becomes 0755 and 0666 becomes 0644. The
    // modes expected below, 02775 and 0664, therefore can't come from default creation.
    const mode_t umask = ::umask(022);
    // The umask belongs to the whole process, and a failing ASSERT returns from the test at once,
    // so a destructor puts the old mask back on every way out.
    struct TRestoreUmask
    {
        mode_t mask;
        ~TRestoreUmask() { ::umask(mask); }
    } restore {umask};

    // Neither "images" nor "12" exists yet, so one call has to make two levels, and the loop below
    // checks both; a fix-up of the last level alone would fail on "images".
    const QString folder = QFile::decodeName(shared) + QStringLiteral("/images/12");
    ASSERT_TRUE(MakeFoldersLikeParent(folder));
    // The word struct is needed here because stat is also the name of a function.
    struct stat made
    {
    };
    for (const QString &path : {QFile::decodeName(shared) + QStringLiteral("/images"), folder}) {
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &made), 0);
        // The mask 07777 keeps the set-group-id bit in the comparison. If a new folder lacked it,
        // files made inside later would fall to the user's own group.
        EXPECT_EQ(made.st_mode & 07777, mode_t(02775)) << path.toStdString();
        EXPECT_EQ(made.st_gid, group) << path.toStdString();
    }
    EXPECT_TRUE(MakeFoldersLikeParent(folder)) << "an existing folder is fine";

    // There is no old a.jpg to take a mode from, so the expected 0664 and the group have to follow
    // from the folder: writable by the group, but not executable.
    TReplacementFile added(folder + QStringLiteral("/a.jpg"));
    ASSERT_TRUE(added.Open());
    added.File().write("picture");
    ASSERT_TRUE(added.Commit());
    struct stat file
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(added.TargetPath()).constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, mode_t(0664));
    EXPECT_EQ(file.st_gid, group);

    // A replaced executable keeps its group and mode, though the new file was made with another.
    const QByteArray exe = shared + "/dravokcatalog";
    WriteAll(QFile::decodeName(exe), "old");
    ASSERT_EQ(::chmod(exe.constData(), 0775), 0);
    // Group 4322 differs from the folder's 4321. A new file in this set-group-id folder starts
    // with 4321, so finding 4322 after the commit proves that the old file's group was carried
    // over.
    ASSERT_EQ(::chown(exe.constData(), uid_t(-1), group + 1), 0);
    TReplacementFile replaced(QFile::decodeName(exe));
    ASSERT_TRUE(replaced.Open());
    replaced.File().write("new");
    ASSERT_TRUE(replaced.Commit());
    ASSERT_EQ(::stat(exe.constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, mode_t(0775));
    EXPECT_EQ(file.st_gid, group + 1);

    // A file where a folder belongs is refused.
    EXPECT_FALSE(MakeFoldersLikeParent(QFile::decodeName(exe) + QStringLiteral("/sub")));
}

// Leaving the inner block without Commit runs the destructor, which has to remove the temporary
// file. The existence check inside the block makes sure there was one to remove.
TEST_F(TReplaceTest, AReplacementNotCommittedLeavesTheTargetAndNoTemporaryFile)
{
    const QString target = Program(QStringLiteral("database.sqb"));
    WriteAll(target, "old");
    {
        TReplacementFile file(target);
        ASSERT_TRUE(file.Open());
        file.File().write("half of it");
        ASSERT_TRUE(QFile::exists(file.TempPath()));
    }
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(TreeOf(programDir.path()), QStringList {QStringLiteral("database.sqb")});
}

// The three files separate the cases: a name with the replacement prefix goes, the finished
// database stays, and ".hidden" shows that a leading dot alone does not mark a file for removal.
// The return value counts the files removed.
TEST_F(TReplaceTest, StaleReplacementsAreSweptAndNothingElse)
{
    WriteAll(Program(QStringLiteral(".dravok-new-x1-database.sqb")), "left by a kill");
    WriteAll(Program(QStringLiteral("database.sqb")), "db");
    WriteAll(Program(QStringLiteral(".hidden")), "mine");
    EXPECT_EQ(RemoveStaleReplacements(programDir.path()), 1);
    EXPECT_EQ(TreeOf(programDir.path()),
              (QStringList {QStringLiteral(".hidden"), QStringLiteral("database.sqb")}));
}

// --- DownloadFile ----------------------------------------------------------------------------

struct DownloadCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits or underscores, as GoogleTest demands.
    const char *name;
    TRefFault fault;
    bool wrongDigest; // the caller expects another digest than the file's
    // Queued in this order before the download starts. A Yes leads to another attempt, so a row
    // whose attempts keep failing the check needs a final No to end.
    std::vector<TPromptResult> answers; // to the repeat question
    bool succeeds;
    int questions;
    // The complete expected list, compared as a whole: an empty list means that no error may be
    // shown.
    QStringList errors;
};

class TDownloadTest : public TUpdateFixture, public ::testing::WithParamInterface<DownloadCase>
{
};

// Runs once for each row of the list below. The old catalogue is written first, so afterwards the
// target must hold exactly the old or exactly the new bytes; anything else means a partial file
// was installed.
TEST_P(TDownloadTest, InstalledFileIsOldOrNewAndNoTemporaryFileStays)
{
    const DownloadCase &c = GetParam();
    const QByteArray fresh = Pattern(300000, 'a');
    Serve("database.sqb", fresh);
    const QString target = Program(QStringLiteral("database.sqb"));
    WriteAll(target, "the installed catalogue");
    sandbox.Server().SetFault(c.fault, "getdatabase");
    // A stalled body sends nothing more, so the attempt ends through the read time-out. A short
    // one is set to keep the test from waiting long.
    if (c.fault == TRefFault::StallBody)
        connector.SetReadTimeout(300);
    // The answers have to be queued beforehand, since the question comes up inside DownloadFile.
    for (TPromptResult answer : c.answers)
        prompts.answerNext(answer);
    const QString digest = c.wrongDigest ? QStringLiteral("00000000000000000000000000000000")
                                         : QString::fromStdString(ServedMd5("database.sqb"));

    const bool ok = DownloadFile(
        panel, connector, QStringLiteral("Downloading file."), QStringLiteral("database.sqb"),
        RequestUrl(TServerRequest::DatabaseDownload), digest, fresh.size(), target);
    sandbox.Server().ClearFaults();

    EXPECT_EQ(ok, c.succeeds);
    EXPECT_EQ(ReadAll(target), c.succeeds ? fresh : QByteArray("the installed catalogue"));
    // Checked for success and failure alike: a temporary file left in the program folder would
    // appear here as a second entry.
    EXPECT_EQ(TreeOf(programDir.path()), QStringList {QStringLiteral("database.sqb")});
    EXPECT_EQ(prompts.count(), c.questions);
    for (const auto &shown : prompts.shown()) {
        EXPECT_EQ(shown.text, kRepeatQuestion);
        EXPECT_EQ(shown.buttons, TPromptButtons::YesNo);
    }
    EXPECT_EQ(panel.errors, c.errors);
    // Success or not, the status line keeps the caller's text, while the bar is back at 0 and the
    // connector no longer reports progress.
    EXPECT_EQ(panel.status, QStringLiteral("Downloading file."));
    EXPECT_EQ(panel.progress, 0);
    EXPECT_FALSE(connector.ProgressEnabled());
    // Whatever the server sends, a download takes in no more than a receive buffer or two past
    // the announced size.
    EXPECT_LT(connector.TransferredCount(), fresh.size() + qint64 {2} * 1024 * 1024);
}

// The rows fall into two groups. Errors raised during the transfer (server error, refusal, dropped
// connection) are shown at once without a question. A transfer that ends but fails the size or
// digest check asks whether to repeat, and the final No is shown as "Canceled.". So the number of
// questions equals the number of queued answers: Yes then No gives 2.
INSTANTIATE_TEST_SUITE_P(
    Faults, TDownloadTest,
    ::testing::Values(
        DownloadCase {"Complete", TRefFault::None, false, {}, true, 0, {}},
        DownloadCase {"WrongDigestNo",
                      TRefFault::None,
                      true,
                      {TPromptResult::No},
                      false,
                      1,
                      {QStringLiteral("Canceled.")}},
        DownloadCase {"WrongDigestYesThenNo",
                      TRefFault::None,
                      true,
                      {TPromptResult::Yes, TPromptResult::No},
                      false,
                      2,
                      {QStringLiteral("Canceled.")}},
        DownloadCase {"ServerError", TRefFault::ServerError, false, {}, false, 0, {kUnknownError}},
        DownloadCase {"Forbidden", TRefFault::NotFound, false, {}, false, 0, {kUnknownError}},
        DownloadCase {
            "DroppedMidFile", TRefFault::TruncatedBody, false, {}, false, 0, {kUnknownError}},
        // A body longer than the announced size is cut off and fails like a wrong size.
        DownloadCase {"LongerThanAnnounced",
                      TRefFault::OversizedBody,
                      false,
                      {TPromptResult::No},
                      false,
                      1,
                      {QStringLiteral("Canceled.")}},
        DownloadCase {"LongerThanAnnouncedYesThenNo",
                      TRefFault::OversizedBody,
                      false,
                      {TPromptResult::Yes, TPromptResult::No},
                      false,
                      2,
                      {QStringLiteral("Canceled.")}},
        // A read time-out is no raised error: the short file fails the size check.
        DownloadCase {"StalledMidFile",
                      TRefFault::StallBody,
                      false,
                      {TPromptResult::No},
                      false,
                      1,
                      {QStringLiteral("Canceled.")}}),
    [](const auto &info) { return std::string(info.param.name); });

// Covers a picture whose folder does not exist yet and which comes without a digest, so its size
// is the only thing that can reject it.
TEST_F(TUpdateFixture, DownloadRepeatedAfterAMismatchSucceedsWithTheWholeFile)
{
    const QByteArray fresh = Pattern(100000, 'q');
    Serve("images/12/a.jpg", fresh);
    const QString target = Program(QStringLiteral("images/12/a.jpg"));
    prompts.answerNext(TPromptResult::Yes);
    prompts.answerNext(TPromptResult::No);
    // One byte too many expected: both attempts mismatch, the file stays absent.
    EXPECT_FALSE(DownloadFile(panel, connector, QStringLiteral("Uploading of new images."),
                              QStringLiteral("12/a.jpg"), PictureDownloadUrl("12", "a.jpg"),
                              kNoDigest, fresh.size() + 1, target));
    EXPECT_EQ(prompts.count(), 2);
    EXPECT_FALSE(QFile::exists(target));
    // The folder made for the download stays after the failure, but neither the picture nor a
    // temporary file is left in it.
    EXPECT_EQ(TreeOf(programDir.path()), QStringList {QStringLiteral("images/12/")});
    // The file line showed the name with its size, then the error, then the name alone.
    EXPECT_TRUE(panel.log.contains(QStringLiteral("file 12/a.jpg (97.66 Kb)")));
    // QStringList::contains compares whole entries, so the longer line with the size can't satisfy
    // this check. The size shown there is the announced one: 100001 / 1024 = 97.66.
    EXPECT_TRUE(panel.log.contains(QStringLiteral("file 12/a.jpg")));

    // Starts the counts afresh, so the zero prompts expected below belong to the second download
    // alone.
    prompts.clear();
    panel.errors.clear();
    EXPECT_TRUE(DownloadFile(panel, connector, QStringLiteral("Uploading of new images."),
                             QStringLiteral("12/a.jpg"), PictureDownloadUrl("12", "a.jpg"),
                             kNoDigest, fresh.size(), target));
    EXPECT_EQ(ReadAll(target), fresh);
    EXPECT_EQ(prompts.count(), 0);
}

// The amount line beside the bar during a real download, in both languages: there from the
// start, whenever the bar moves, ending at the whole size, at most four texts a second, and gone
// once the download is over.
TEST_F(TUpdateFixture, DownloadShowsItsAmountBesideTheBar)
{
    // One run per language, with the first amount text in full and only the beginning of the last
    // one.
    struct Case
    {
        const char *language;
        QString first, lastPrefix;
    };
    const Case cases[] = {
        {"en", QStringLiteral("0 bytes of 3.00 Mb"), QStringLiteral("3.00 Mb of 3.00 Mb")},
        {"ru", QStringLiteral("0 байт из 3,00 Мб"), QStringLiteral("3,00 Мб из 3,00 Мб")},
    };
    // 3 * 1024 * 1024 bytes come to exactly 3.00 Mb, so the expected texts need no rounding.
    const QByteArray fresh = Pattern(3 * 1024 * 1024, 'm');
    Serve("database.sqb", fresh);
    const QString target = Program(QStringLiteral("database.sqb"));
    // A default-constructed QLocale copies the current default, which is kept here because the
    // loop changes it for the whole process.
    const QLocale savedLocale;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        UseLanguage(QString::fromLatin1(c.language));
        QLocale::setDefault(QLocale(QString::fromLatin1(c.language)));
        panel.progressTexts.clear();
        // Without this the second language would start with the file already installed by the
        // first.
        QFile::remove(target);
        int movesWithoutText = 0;
        // Counts moves of the bar above 0 while no amount text is set. Position 0 is left out
        // because the bar also returns there when the text is gone.
        panel.onProgress = [&](int position, int) {
            if (position > 0 && panel.progressText.isEmpty())
                ++movesWithoutText;
        };
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_TRUE(
            DownloadFile(panel, connector, _("Downloading file."), QStringLiteral("database.sqb"),
                         RequestUrl(TServerRequest::DatabaseDownload),
                         QString::fromStdString(ServedMd5("database.sqb")), fresh.size(), target));
        const qint64 ms = elapsed.elapsed();
        // The hook refers to a local variable of this loop pass, while the panel outlives it, so
        // the hook is taken off before that variable goes out of scope.
        panel.onProgress = {};
        EXPECT_EQ(movesWithoutText, 0);
        // At least the first text, the last amount and the closing empty text. It has to be an
        // ASSERT, because the index size() - 2 below relies on it.
        ASSERT_GE(panel.progressTexts.size(), 3);
        EXPECT_EQ(panel.progressTexts.first(), c.first);
        // The last entry is the empty text that clears the line, so the final amount is the one
        // before it.
        EXPECT_TRUE(panel.progressTexts.at(panel.progressTexts.size() - 2).startsWith(c.lastPrefix))
            << panel.progressTexts.at(panel.progressTexts.size() - 2).toStdString();
        EXPECT_EQ(panel.progressTexts.last(), QString());
        EXPECT_EQ(panel.progressText, QString());
        // The first, the last and one for every quarter second in between, and the empty one.
        EXPECT_LE(panel.progressTexts.size(), 3 + ms / 250);
    }
    UseLanguage(QStringLiteral("en"));
    QLocale::setDefault(savedLocale);
}

TEST_F(TUpdateFixture, CancelDuringADownloadStopsItWithoutAMessage)
{
    const QByteArray fresh = Pattern(4 * 1024 * 1024, 'c');
    Serve("database.sqb", fresh);
    const QString target = Program(QStringLiteral("database.sqb"));
    WriteAll(target, "old");
    // The stall keeps the body incomplete, so the cancel arrives while the download is still under
    // way and not after its end.
    sandbox.Server().SetFault(TRefFault::StallBody, "getdatabase");
    // Sets the shared cancel flag from inside the download, at the first progress above 0, as a
    // user pressing the button would.
    panel.onProgress = [](int position, int) {
        if (position > 0)
            AppContext().UpdateCancelRequested = 1;
    };
    EXPECT_FALSE(
        DownloadFile(panel, connector, QStringLiteral("Downloading file."),
                     QStringLiteral("database.sqb"), RequestUrl(TServerRequest::DatabaseDownload),
                     QString::fromStdString(ServedMd5("database.sqb")), fresh.size(), target));
    sandbox.Server().ClearFaults();
    EXPECT_TRUE(panel.errors.isEmpty());
    // The file is short at this point, yet no repeat question may come up: a cancel has to be
    // noticed before the size check asks.
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(TreeOf(programDir.path()), QStringList {QStringLiteral("database.sqb")});
}

TEST_F(TUpdateFixture, DownloadIntoAFolderThatCannotBeMadeFails)
{
    // A plain file stands where the target path needs a folder, so "plainfile/sub" can't be
    // created. This also holds for root, whom folder permissions would not stop.
    WriteAll(Program(QStringLiteral("plainfile")), "x");
    Serve("database.sqb", "abc");
    EXPECT_FALSE(DownloadFile(panel, connector, QStringLiteral("Downloading file."),
                              QStringLiteral("database.sqb"),
                              RequestUrl(TServerRequest::DatabaseDownload), kNoDigest, 3,
                              Program(QStringLiteral("plainfile/sub/database.sqb"))));
    EXPECT_EQ(panel.errors, QStringList {QStringLiteral("Temporary directory access denied.")});
}

TEST_F(TUpdateFixture, DownloadWithACancelAlreadyRequestedDoesNothing)
{
    Serve("database.sqb", "abc");
    AppContext().UpdateCancelRequested = 1;
    EXPECT_FALSE(DownloadFile(panel, connector, QStringLiteral("Downloading file."),
                              QStringLiteral("database.sqb"),
                              RequestUrl(TServerRequest::DatabaseDownload), kNoDigest, 3,
                              Program(QStringLiteral("database.sqb"))));
    // No request reached the server, yet the file line was already set with name and size: the
    // cancel is noticed after the text is shown and before the connection is used.
    EXPECT_EQ(sandbox.Server().RequestCount("getdatabase"), 0);
    EXPECT_EQ(panel.file, QStringLiteral("database.sqb (3 bytes)"));
    EXPECT_TRUE(TreeOf(programDir.path()).isEmpty());
}

// --- CopyWithProgress ------------------------------------------------------------------------

TEST_F(TUpdateFixture, CopyOfAThousandBytesTakesOneStep)
{
    const QString source = tempDir.path() + QStringLiteral("/src");
    WriteAll(source, Pattern(1000, 'k'));
    ASSERT_TRUE(CopyWithProgress(panel, source, Program(QStringLiteral("database.sqb"))));
    EXPECT_EQ(ReadAll(Program(QStringLiteral("database.sqb"))), Pattern(1000, 'k'));
    // The bar is set to 0 at the start, to 100 after the only step and back to 0 at the end.
    EXPECT_EQ(panel.progressCalls, (QList<int> {0, 100, 0}));
    EXPECT_EQ(panel.processCalls, 1);
    // The name shown is that of the destination; the source is called "src".
    EXPECT_EQ(panel.file, QStringLiteral("database.sqb"));
}

TEST_F(TUpdateFixture, CopyInStepsKeepsTheDestinationsExecuteBit)
{
    const QString source = tempDir.path() + QStringLiteral("/dravokupdate");
    // Three full steps and 5 bytes more make a fourth, short step, so the copy has to handle a
    // remainder.
    const QByteArray bytes = Pattern(int(kCopyStepBytes) * 3 + 5, 'e');
    WriteAll(source, bytes);
    const QString target = Program(QStringLiteral("dravokcatalog"));
    WriteAll(target, "old program");
    // The source file is written without this bit, so it can only come from the program being
    // replaced.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeOther);
    ASSERT_TRUE(CopyWithProgress(panel, source, target));
    EXPECT_EQ(ReadAll(target), bytes);
    EXPECT_TRUE(QFile::permissions(target) & QFile::ExeOther);
    EXPECT_EQ(panel.processCalls, 4);
    // Percentages are cut, not rounded: two of the three full steps give just under 66.7 and show
    // as 66, and the third shows 99 because 5 bytes are still to come.
    EXPECT_EQ(panel.progressCalls, (QList<int> {0, 33, 66, 99, 100, 0}));
}

TEST_F(TUpdateFixture, CancelDuringACopyLeavesTheOldFile)
{
    const QString source = tempDir.path() + QStringLiteral("/src");
    WriteAll(source, Pattern(int(kCopyStepBytes) * 4, 's'));
    const QString target = Program(QStringLiteral("libsqlite3.so"));
    WriteAll(target, "old library");
    // Four equal steps move the bar by 25 each, so the flag goes up after the second one, with
    // half of the new library written.
    panel.onProgress = [](int position, int) {
        if (position >= 50)
            AppContext().UpdateCancelRequested = 1;
    };
    EXPECT_FALSE(CopyWithProgress(panel, source, target));
    EXPECT_EQ(ReadAll(target), "old library");
    EXPECT_EQ(panel.progress, 0);
    EXPECT_TRUE(panel.errors.isEmpty());
    EXPECT_EQ(TreeOf(programDir.path()), QStringList {QStringLiteral("libsqlite3.so")});
}

// The two failures are told apart by their texts: a source that can't be opened, then a target
// whose folder is missing. Unlike DownloadFile, the copy does not make that folder.
TEST_F(TUpdateFixture, CopyFailuresNameTheirCause)
{
    EXPECT_FALSE(CopyWithProgress(panel, tempDir.path() + QStringLiteral("/none"),
                                  Program(QStringLiteral("database.sqb"))));
    WriteAll(tempDir.path() + QStringLiteral("/src"), "abc");
    EXPECT_FALSE(CopyWithProgress(panel, tempDir.path() + QStringLiteral("/src"),
                                  Program(QStringLiteral("missing/database.sqb"))));
    EXPECT_EQ(panel.errors,
              (QStringList {QStringLiteral("File access denied."),
                            QStringLiteral("Unable to create file.")}));
}

// --- FormatByteSize, DeleteFolderTree, LocalFileCheck, work folders --------------------------

TEST(FormatByteSizeTest, UnitsByTheLargestWholeQuotient)
{
    // The decimal sign follows the default locale, so it is fixed before the texts are compared.
    QLocale::setDefault(QLocale::c());
    // A unit is taken once the size reaches it in full: 1023 stays in bytes and 1024 becomes 1.00
    // Kb. Units are powers of 1024, so 1500000 / 1048576 gives 1.43 Mb.
    const std::vector<std::pair<qint64, const char *>> cases {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.00 Kb"},
        {1536, "1.50 Kb"},
        {1500000, "1.43 Mb"},
        {qint64(1) << 30, "1.00 Gb"},
        {(qint64(5) << 30) + (qint64(512) << 20), "5.50 Gb"},
        {qint64(3) << 40, "3.00 Tb"},
    };
    for (const auto &[size, text] : cases)
        EXPECT_EQ(FormatByteSize(size), QString::fromLatin1(text)) << size;
    QLocale::setDefault(QLocale(QLocale::Russian));
    // The locale changes the decimal sign alone; the unit's name follows the chosen interface
    // language.
    EXPECT_EQ(FormatByteSize(1536), QStringLiteral("1,50 Kb"));
    // The default locale is shared by the whole process, so the comma must not carry over into
    // later tests.
    QLocale::setDefault(QLocale::c());
}

TEST_F(TUpdateFixture, DeleteFolderTreeRemovesLinksButNotWhatTheyPointAt)
{
    const QString outside = tempDir.path() + QStringLiteral("/keep");
    WriteAll(outside + QStringLiteral("/precious"), "mine");
    const QString work = tempDir.path() + QStringLiteral("/Dravok_1");
    WriteAll(work + QStringLiteral("/a/b/c.bin"), "x");
    // A hidden entry has to be found as well, since a folder that still holds something can't be
    // removed.
    WriteAll(work + QStringLiteral("/.hidden"), "x");
    // Following this link while deleting would empty the folder outside the work folder.
    ASSERT_TRUE(QFile::link(outside, work + QStringLiteral("/a/link")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/precious"), work + QStringLiteral("/file-link")));
    EXPECT_TRUE(DeleteFolderTree(work));
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_EQ(ReadAll(outside + QStringLiteral("/precious")), "mine");
    EXPECT_FALSE(DeleteFolderTree(work)); // gone already
    // An empty path is refused and not taken as the current folder.
    EXPECT_FALSE(DeleteFolderTree(QString()));
    // A link to a folder is not deleted through.
    ASSERT_TRUE(QFile::link(outside, tempDir.path() + QStringLiteral("/Dravok_2")));
    EXPECT_FALSE(DeleteFolderTree(tempDir.path() + QStringLiteral("/Dravok_2")));
    EXPECT_EQ(ReadAll(outside + QStringLiteral("/precious")), "mine");
}

TEST_F(TUpdateFixture, LocalFileCheckGivesSizeAndLowerCaseDigest)
{
    const QString path = Program(QStringLiteral("database.sqb"));
    WriteAll(path, Pattern(70000, 'd'));
    const auto info = LocalFileCheck(path);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->size, 70000);
    EXPECT_EQ(info->digest.toStdString(), FileMd5Hex(path.toStdString()));
    // A missing file and a folder both give no value, so a caller can't mistake either for an
    // empty file.
    EXPECT_FALSE(LocalFileCheck(Program(QStringLiteral("none"))).has_value());
    EXPECT_FALSE(LocalFileCheck(programDir.path()).has_value());
}

TEST_F(TUpdateFixture, OnlyTheUpdatesOwnFoldersCountAsWorkFolders)
{
    const QString temp = TempFolder();
    EXPECT_EQ(DataUpdateWorkFolder(42), temp + QStringLiteral("Dravok_42/"));
    EXPECT_EQ(SelfUpdateWorkFolder(7), temp + QStringLiteral("KVOR7/"));
    // A work folder has to lie directly in the temporary folder and carry a known prefix followed
    // by a number; a closing slash is optional. Paths with ".." are refused even when they begin
    // with a valid name, as "KVOR7/../../etc" does.
    const std::vector<std::pair<QString, bool>> cases {
        {temp + QStringLiteral("Dravok_42/"), true},
        {temp + QStringLiteral("KVOR7"), true},
        {temp + QStringLiteral("KVOR"), false},
        {temp + QStringLiteral("Other_42/"), false},
        {temp + QStringLiteral("sub/KVOR7/"), false},
        {temp + QStringLiteral("KVOR7/../../etc"), false},
        {temp + QStringLiteral("../KVOR7"), false},
        {QStringLiteral("/KVOR7/"), false},
        {QString(), false},
    };
    for (const auto &[folder, expected] : cases)
        EXPECT_EQ(IsUpdateWorkFolder(folder), expected) << folder.toStdString();
}

} // namespace

namespace {

// Both kinds of work folder are swept once their process has ended; the folders of running
// processes stay, and so does a self-update folder that a running program was started from (the
// new executable in start mode 1 runs from the folder of its ended starter).
TEST_F(TUpdateFixture, OnlyWorkFoldersOfEndedProcessesAreSwept)
{
    // Returns the number of a process that has certainly ended: it is read while the process is
    // known to have started, then the wait for its end follows.
    const auto endedPid = [] {
        QProcess ended;
        ended.start(QStringLiteral("sleep"), {QStringLiteral("0.01")});
        EXPECT_TRUE(ended.waitForStarted(10000));
        const qint64 pid = ended.processId();
        EXPECT_TRUE(ended.waitForFinished(10000));
        return QString::number(pid);
    };
    const QString dead = endedPid();
    // A second ended process is needed because its folder must stay for another reason, the
    // program started from it below, while the folders of the first one go.
    const QString deadStarter = endedPid();
    const QString temp = TempFolder();
    const QString own = QString::number(QCoreApplication::applicationPid());
    // Only the two folders named after the first ended process may go. Process 1 is always
    // running, and so is this test under its own number; "abc" is no number, and a number with a
    // leading zero is not a name the update gives.
    for (const QString &name : {QStringLiteral("Dravok_") + dead, QStringLiteral("Dravok_1"),
                                QStringLiteral("Dravok_") + own, QStringLiteral("KVOR") + dead,
                                QStringLiteral("KVOR1"), QStringLiteral("KVOR") + deadStarter,
                                QStringLiteral("Dravok_abc"), QStringLiteral("KVOR0") + dead})
        WriteAll(temp + name + QStringLiteral("/.dravok-new-x-database.sqb"), "partial");
    // A program running from the ended starter's folder.
    const QString copy
        = temp + QStringLiteral("KVOR") + deadStarter + QStringLiteral("/dravokupdate");
    // A copy of the system's sleep serves as the updater, so the running process has its
    // executable inside the swept folder.
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    QProcess running;
    running.start(copy, {QStringLiteral("30")});
    // The sweep must not begin before the program runs, or nothing would hold its folder.
    ASSERT_TRUE(running.waitForStarted(10000));

    EXPECT_EQ(RemoveStaleWorkFolders(), 2);
    running.kill();
    running.waitForFinished(10000);
    // The three numbers are filled in by one arg call: %1 is this process, %2 the ended starter
    // and %3 the first ended process. Entries stand in text order, where a slash comes before
    // digits, so "Dravok_1/" precedes "Dravok_1234/".
    EXPECT_EQ(
        TreeOf(temp).join(QLatin1Char(' ')),
        QStringLiteral("Dravok_1/.dravok-new-x-database.sqb Dravok_%1/.dravok-new-x-database.sqb "
                       "Dravok_abc/.dravok-new-x-database.sqb "
                       "KVOR0%3/.dravok-new-x-database.sqb "
                       "KVOR1/.dravok-new-x-database.sqb "
                       "KVOR%2/.dravok-new-x-database.sqb KVOR%2/dravokupdate")
            .arg(own, deadStarter, dead));
    // Once nothing runs from it, that folder goes too.
    EXPECT_EQ(RemoveStaleWorkFolders(), 1);
}

} // namespace
