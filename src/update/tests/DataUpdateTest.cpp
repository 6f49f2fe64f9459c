// Tests of DataUpdate against the reference server: the two file steps, the picture step with
// its two lists, completion and "LastUpdate", bad lists and replies, and a cancel at each step.
#include "update/DataUpdate.h"
#include "update/FileReplace.h"
#include "update/FileRoutines.h"
#include "update/WorkFolders.h"
#include "update/tests/UpdateFixture.h"

#include "core/TextUtil.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "platform/SystemProbes.h"
#include "testsupport/TempSettings.h"

#include <QTimer>
#include <set>

namespace {

// The limit cases look for this text among the panel's errors. The fault cases compare the whole
// error list, where it stands twice after a server error or a dropped body, and once after
// "Canceled." when a question was shown.
const QString kUnknownError = QStringLiteral("An unknown error occurred while downloading file.");

// The hooks take the place of the real session, user database and installation copy. They record
// that they were called and do nothing else, so a test reads sessionModes and calls after Run() to
// see what DataUpdate asked for and in which order.
class TDataUpdateTest : public TUpdateFixture
{
protected:
    void SetUp() override
    {
        TUpdateFixture::SetUp();
        // The settings member is constructed before SetUp runs, so the key is opened with the
        // temporary settings already in place. LastUpdate() reads through this same key.
        AppContext().UserSettingsKey = OpenUserSettingsKey();
        // sessionOk is read when the hook is called, not when it is set up, so a test can change
        // the answer at any point before Run().
        hooks.EnsureSession = [this](uint8_t mode) {
            sessionModes.push_back(mode);
            return sessionOk;
        };
        // A test may replace these hooks before Run() to inspect the files at the moment of the
        // call. A replacement must append to calls itself if the order is to be checked.
        hooks.CloseUserDatabase = [this] { calls << QStringLiteral("close user db"); };
        hooks.OpenUserDatabase = [this] { calls << QStringLiteral("open user db"); };
        hooks.InstallationCopy = [this] { calls << QStringLiteral("installation copy"); };
        // An installed program folder: library, catalogue and pictures.
        WriteAll(Program(QStringLiteral("libsqlite3.so")), Pattern(5000, 'l'));
        // Other tests use these exact sizes and letters as the proof that an installed file was
        // left alone. Serving Pattern(9000, 'd') means "already current", while another letter or
        // size means "to be replaced". A change here has to be followed in those tests.
        WriteAll(Program(QStringLiteral("database.sqb")), Pattern(9000, 'd'));
    }

    // May be called more than once in a test. The files, the recorded calls and the server's
    // request counts carry over from one run to the next, so later expectations have to include
    // what the earlier run did.
    TDataUpdateResult Run() { return DataUpdate(panel, connector, hooks); }
    // An empty text means that no date was written. Tests of runs that stop early rely on the
    // temporary settings starting without one.
    QString LastUpdate() const
    {
        return ReadSettingText(AppContext().UserSettingsKey.get(), Setting::LastUpdate);
    }
    // Whatever ended the run: no temporary file beside an installed one, no work folder.
    void ExpectNoLeftovers()
    {
        // TreeOf gives paths relative to the folder, such as "images/12/a.jpg". The check needs
        // the bare file name, so the folders are cut off first and leftovers among the pictures
        // are found too.
        for (const QString &name : TreeOf(programDir.path()))
            EXPECT_FALSE(IsReplacementFileName(QFileInfo(name).fileName())) << name.toStdString();
        // Holds for tests that put nothing of their own in the temporary folder. One that does
        // must remove it before this check.
        EXPECT_TRUE(TreeOf(tempDir.path()).isEmpty())
            << TreeOf(tempDir.path()).join(' ').toStdString();
    }

    TTempSettings settings;
    TDataUpdateHooks hooks;
    bool sessionOk = true;
    std::vector<uint8_t> sessionModes;
    QStringList calls;
};

// Nothing is passed to Serve, so the server has nothing to offer in the three steps. Such a run
// still counts as complete and writes the date; an update count of zero is not a failure.
TEST_F(TDataUpdateTest, ServerDisabledForEverythingCompletesWithoutTouchingAFile)
{
    WriteAll(Program(QStringLiteral("images/17/a.jpg")), "picture");
    // The comparison covers names, not contents. The request counts further down complete it:
    // without a download there are no new bytes to write.
    const QStringList before = TreeOf(programDir.path());
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, TDataUpdateResult::Complete);
    EXPECT_EQ(result.filesUpdated, 0u);
    EXPECT_EQ(TreeOf(programDir.path()), before);
    // Zero files has its own wording without a number. From one file on the text is "Update
    // complete, files updated: 1."
    EXPECT_EQ(panel.status, QStringLiteral("Update complete."));
    // The panel records the countdown text with its placeholder still in it, so the expected value
    // is the format and not a number of seconds.
    EXPECT_EQ(panel.countdowns, QStringList {QStringLiteral("Complete (%u)")});
    EXPECT_FALSE(panel.visible);
    EXPECT_TRUE(panel.errors.isEmpty());
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(LastUpdate(), TodayAsYyyymmdd());
    EXPECT_EQ(sessionModes, std::vector<uint8_t> {2});
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(sandbox.Server().RequestCount("getlibsqlite"), 0);
    EXPECT_EQ(sandbox.Server().RequestCount("getdatabase"), 0);
    EXPECT_EQ(sandbox.Server().RequestCount("getimage"), 0);
    // Buttons as a running update leaves them.
    EXPECT_FALSE(panel.actionEnabled);
    EXPECT_TRUE(panel.cancelEnabled);
    EXPECT_EQ(panel.cancelDefault, 1);
    ExpectNoLeftovers();
}

TEST_F(TDataUpdateTest, UpdatesDisabledWriteNoDate)
{
    // The result is Complete here as well, so the end value alone does not tell whether
    // "LastUpdate" was written.
    hooks.UpdatesDisabled = true;
    EXPECT_EQ(Run().end, TDataUpdateResult::Complete);
    EXPECT_EQ(LastUpdate(), QString());
}

TEST_F(TDataUpdateTest, LibraryOfTheSameSizeWithAnotherDigestIsReplacedAroundTheUserDatabase)
{
    // Same length as the installed library, 5000 bytes, but other content. A comparison of sizes
    // would call it current, so the digest has to decide. The catalogue below differs in size too.
    const QByteArray library = Pattern(5000, 'L');
    Serve("libsqlite3.so", library);
    const QByteArray catalogue = Pattern(12000, 'D');
    Serve("database.sqb", catalogue);
    // Looks at the file from inside the hook: the old library must still be in place when the user
    // database is closed. Together with the next hook this pins the replacement between the two
    // calls, which the order in calls alone could not show.
    hooks.CloseUserDatabase = [&] {
        calls << QStringLiteral("close user db");
        EXPECT_EQ(ReadAll(Program(QStringLiteral("libsqlite3.so"))), Pattern(5000, 'l'));
    };
    // The new library must be complete on disk before the user database is opened again.
    hooks.OpenUserDatabase = [&] {
        calls << QStringLiteral("open user db");
        EXPECT_EQ(ReadAll(Program(QStringLiteral("libsqlite3.so"))), library);
    };
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, TDataUpdateResult::Complete);
    EXPECT_EQ(result.filesUpdated, 2u);
    EXPECT_EQ(ReadAll(Program(QStringLiteral("libsqlite3.so"))), library);
    EXPECT_EQ(ReadAll(Program(QStringLiteral("database.sqb"))), catalogue);
    // Two files were replaced, yet one close and one open are expected. A second pair for the
    // catalogue would fail here.
    EXPECT_EQ(calls,
              (QStringList {QStringLiteral("close user db"), QStringLiteral("open user db")}));
    EXPECT_EQ(panel.status, QStringLiteral("Update complete, files updated: 2."));
    // panel.status holds the last text, panel.statuses those shown on the way. Passing texts such
    // as this one can be checked only in the second.
    EXPECT_TRUE(panel.statuses.contains(QStringLiteral("Downloading file.")));
    EXPECT_TRUE(panel.statuses.contains(QStringLiteral("Copying file.")));
    ExpectNoLeftovers();
}

TEST_F(TDataUpdateTest, CurrentFilesAreNotDownloaded)
{
    Serve("libsqlite3.so", Pattern(5000, 'l'));
    Serve("database.sqb", Pattern(9000, 'd'));
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, TDataUpdateResult::Complete);
    EXPECT_EQ(result.filesUpdated, 0u);
    // The parameter request and the download are separate actions, and RequestCount matches the
    // whole name: "getlibsqliteparams" does not count as "getlibsqlite". One request for the
    // parameters is enough to find the file current.
    EXPECT_EQ(sandbox.Server().RequestCount("getlibsqliteparams"), 1);
    EXPECT_EQ(sandbox.Server().RequestCount("getlibsqlite"), 0);
    EXPECT_EQ(sandbox.Server().RequestCount("getdatabase"), 0);
}

TEST_F(TDataUpdateTest, AFolderWithoutItsOwnLibraryTakesTheServersOrStaysWithout)
{
    QFile::remove(Program(QStringLiteral("libsqlite3.so")));
    EXPECT_EQ(Run().end, TDataUpdateResult::Complete); // DISABLED: the system's library serves
    EXPECT_FALSE(QFileInfo::exists(Program(QStringLiteral("libsqlite3.so"))));
    // The same folder again, now with a library on offer. There is no local file to compare, so
    // the download follows and counts as one updated file.
    Serve("libsqlite3.so", Pattern(3000, 'n'));
    EXPECT_EQ(Run().filesUpdated, 1u);
    EXPECT_EQ(ReadAll(Program(QStringLiteral("libsqlite3.so"))), Pattern(3000, 'n'));
}

TEST_F(TDataUpdateTest, PicturesFollowTheServersCompleteList)
{
    // Local: 17/gone.jpg (not listed), 17/same.jpg (listed with another size), 1a/x.jpg (not a
    // managed folder); served: 17/same.jpg, 17/new.jpg, 20/b.jpg (a folder not there yet).
    WriteAll(Program(QStringLiteral("images/17/gone.jpg")), "old");
    WriteAll(Program(QStringLiteral("images/17/same.jpg")), "local version");
    WriteAll(Program(QStringLiteral("images/1a/x.jpg")), "not managed");
    WriteAll(Program(QStringLiteral("images/model/3.jpg")), "not managed");
    // The local file has 13 bytes and the served one 28, yet the local one stays. A listed picture
    // that is already there is matched by folder and name; a different size does not bring a new
    // download.
    Serve("images/17/same.jpg", "the server's version, longer");
    Serve("images/17/new.jpg", Pattern(20000, 'p'));
    Serve("images/20/b.jpg", Pattern(100, 'b'));
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, TDataUpdateResult::Complete);
    EXPECT_EQ(result.filesUpdated, 3u); // one deleted, two downloaded
    // "1a" and "model" keep their pictures although the server does not list them: folders whose
    // names are not all digits are outside the step, for deletion as well. Folder 20 is created on
    // the way.
    EXPECT_EQ(TreeOf(Program(QStringLiteral("images"))),
              (QStringList {QStringLiteral("17/new.jpg"), QStringLiteral("17/same.jpg"),
                            QStringLiteral("1a/x.jpg"), QStringLiteral("20/b.jpg"),
                            QStringLiteral("model/3.jpg")}));
    EXPECT_EQ(ReadAll(Program(QStringLiteral("images/17/same.jpg"))), "local version");
    EXPECT_EQ(ReadAll(Program(QStringLiteral("images/17/new.jpg"))), Pattern(20000, 'p'));
    // Log entries begin with the kind of panel call, "file " or "status ". The cancel steps
    // further down name their moment by the same texts.
    EXPECT_TRUE(panel.log.contains(QStringLiteral("file 17/gone.jpg")));
    EXPECT_TRUE(panel.statuses.contains(QStringLiteral("Removing obsolete images.")));
    EXPECT_TRUE(panel.statuses.contains(QStringLiteral("Uploading of new images.")));
    EXPECT_TRUE(panel.log.contains(QStringLiteral("file Building update files list...\"")));
    EXPECT_EQ(panel.status, QStringLiteral("Update complete, files updated: 3."));
    ExpectNoLeftovers();
}

// A digit folder that is a symbolic link is not managed: its target is neither cleaned nor
// written, also for the pictures the server lists in it.
TEST_F(TDataUpdateTest, APictureFolderThatIsALinkIsNeverWrittenThrough)
{
    // Beside the pictures, in the program folder: outside images/<digits>/ all the same.
    const QString outside = Program(QStringLiteral("outside"));
    WriteAll(outside + QStringLiteral("/old.jpg"), "not ours");
    // The images folder must exist before links can be made in it. QFile::link takes the target
    // first and the name of the link second.
    QDir().mkpath(Program(QStringLiteral("images")));
    ASSERT_TRUE(QFile::link(outside, Program(QStringLiteral("images/12"))));
    // A link without a target: QFileInfo::exists follows links and answers false for it. A check
    // by existence alone would take folder 14 for missing and try to create it, so the link itself
    // has to be recognised.
    ASSERT_TRUE(
        QFile::link(Program(QStringLiteral("nowhere")), Program(QStringLiteral("images/14"))));
    // The picture is really on offer, so its absence from the target afterwards is due to the link
    // and not to a failed download.
    Serve("images/12/a.jpg", "abc");
    Serve("images/13/b.jpg", "def");
    sandbox.Server().SetCannedReply("getimages", 200,
                                    "12/a.jpg 3\r\n12/old.jpg 8\r\n13/b.jpg 3\r\n14/c.jpg 3\r\n");
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, TDataUpdateResult::Complete);
    EXPECT_TRUE(panel.errors.isEmpty()) << panel.errors.join('|').toStdString();
    // Both directions at once: old.jpg was not deleted and a.jpg did not arrive.
    EXPECT_EQ(TreeOf(outside), QStringList {QStringLiteral("old.jpg")});
    EXPECT_FALSE(QFileInfo::exists(Program(QStringLiteral("nowhere"))));
    EXPECT_EQ(ReadAll(Program(QStringLiteral("images/13/b.jpg"))), "def");
    // The one request is for 13/b.jpg. Pictures listed in linked folders are passed over before a
    // download is asked for, and the run still ends as complete.
    EXPECT_EQ(sandbox.Server().RequestCount("getimage"), 1);
    EXPECT_EQ(result.filesUpdated, 1u);
    ExpectNoLeftovers();
}

// One canned answer to "getimages" and what the run must make of it. The expected tree is compared
// as a list, so its entries must stand in the order TreeOf returns them.
struct ListCase
{
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // but no spaces.
    const char *name;
    const char *reply;
    TDataUpdateResult::End end;
    QStringList images; // the images tree afterwards
    int downloads;
};

class TPictureListTest : public TDataUpdateTest, public ::testing::WithParamInterface<ListCase>
{
};

// The list is canned; what it names is served, so only the list's lines decide.
TEST_P(TPictureListTest, OnlyPlainNamesInDigitFoldersAreEverTouched)
{
    const ListCase &c = GetParam();
    // Already on disk, so a list that leaves it out must delete it and a list that stops the step
    // must not. That makes it the marker for whether the list was acted upon.
    WriteAll(Program(QStringLiteral("images/12/keep.jpg")), "k");
    // The file that "../x.jpg" and "12/../../x.jpg" would reach. From images/12, two steps up lead
    // to the program folder, where this file lies.
    WriteAll(Program(QStringLiteral("x.jpg")), "beside the program");
    Serve("images/12/ok.jpg", "abc");
    Serve("images/12/keep.jpg", "k");
    sandbox.Server().SetCannedReply("getimages", 200, c.reply);
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(TreeOf(Program(QStringLiteral("images"))), c.images);
    EXPECT_EQ(sandbox.Server().RequestCount("getimage"), c.downloads);
    EXPECT_EQ(ReadAll(Program(QStringLiteral("x.jpg"))), "beside the program");
    EXPECT_TRUE(panel.errors.isEmpty()) << panel.errors.join('|').toStdString();
    // The files on disk do not show a name that was sent back to the server, so the requests are
    // searched as well.
    for (const TRefRequest &request : sandbox.Server().Requests()) {
        if (request.action == "getimage") {
            EXPECT_EQ(request.target.find(".."), std::string::npos) << request.target;
        }
    }
    // Compares two truth values: the date is missing exactly when the run did not complete. For
    // "Error" both sides are true, for "OneLine" both are false.
    EXPECT_EQ(LastUpdate().isEmpty(), c.end != TDataUpdateResult::Complete);
    ExpectNoLeftovers();
}

// In "Error" the first line decides, and the valid entry after it is not used. In "OneLine" the
// entry counts without a line end; keep.jpg is not listed and is deleted, ok.jpg is fetched, so
// one download. In "HostileLines" just the first line is usable: it keeps keep.jpg, the other six
// are passed over without ending the run, and no download follows.
INSTANTIATE_TEST_SUITE_P(
    Lists, TPictureListTest,
    ::testing::Values(
        ListCase {"Error",
                  "ERROR:Register to receive updates.\r\n12/ok.jpg 3\r\n",
                  TDataUpdateResult::Stopped,
                  {QStringLiteral("12/keep.jpg")},
                  0},
        ListCase {"Disabled",
                  "DISABLED\r\n",
                  TDataUpdateResult::Complete,
                  {QStringLiteral("12/keep.jpg")},
                  0},
        ListCase {"OneLine",
                  "12/ok.jpg 3",
                  TDataUpdateResult::Complete,
                  {QStringLiteral("12/ok.jpg")},
                  1},
        ListCase {"BlankLines",
                  "\r\n   \r\n12/keep.jpg 1\r\n\r\n12/ok.jpg 3\r\n\n",
                  TDataUpdateResult::Complete,
                  {QStringLiteral("12/keep.jpg"), QStringLiteral("12/ok.jpg")},
                  1},
        ListCase {"HostileLines",
                  "12/keep.jpg 1\r\n../x.jpg 3\r\n12/../../x.jpg 3\r\n1a/ok.jpg 3\r\n"
                  "12/..\r\n/x.jpg 3\r\n12/a\\b 3\r\n",
                  TDataUpdateResult::Complete,
                  {QStringLiteral("12/keep.jpg")},
                  0},
        // An empty body is the connector's time-out reply, an "ERROR:".
        ListCase {"Empty", "", TDataUpdateResult::Stopped, {QStringLiteral("12/keep.jpg")}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TDataUpdateTest, AnUnusableParameterReplyWarnsAndEnds)
{
    // The size "12x" is not a number. The reply has the right form otherwise, with its FILEINFO
    // line, so it is the value that makes it unusable.
    sandbox.Server().SetCannedReply("getdatabaseparams", 200,
                                    "FILEINFO\r\nsize=12x\r\nhash=ab\r\n");
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, TDataUpdateResult::Stopped);
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown().at(0).kind, TPromptKind::Warning);
    EXPECT_TRUE(prompts.shown().at(0).text.startsWith(
        QStringLiteral("Unable to establish an internet connection. Theconnection")));
    EXPECT_EQ(panel.errors, QStringList {QStringLiteral("Error.")});
    EXPECT_EQ(LastUpdate(), QString());
    // The catalogue step comes before the pictures, so a run that ends there has not asked for the
    // picture list.
    EXPECT_EQ(sandbox.Server().RequestCount("getimages"), 0);
    ExpectNoLeftovers();
}

// Unlike the library, which may be absent, the catalogue must be there. The local file is looked
// at first, so the run ends before the server is asked for the parameters.
TEST_F(TDataUpdateTest, AMissingCatalogueCannotBeChecked)
{
    QFile::remove(Program(QStringLiteral("database.sqb")));
    Serve("database.sqb", "abc");
    EXPECT_EQ(Run().end, TDataUpdateResult::Stopped);
    EXPECT_EQ(panel.errors,
              QStringList {QStringLiteral("Unable to check the database file. Access denied.")});
    EXPECT_EQ(sandbox.Server().RequestCount("getdatabaseparams"), 0);
}

TEST_F(TDataUpdateTest, AnUnreadableLibraryCannotBeChecked)
{
    QFile::remove(Program(QStringLiteral("libsqlite3.so")));
    // The path exists but cannot be read as a file, which sets this case apart from an absent
    // library. It works for every user, while removed read permission would not stop root.
    QDir().mkpath(Program(QStringLiteral("libsqlite3.so"))); // a folder in its place
    EXPECT_EQ(Run().end, TDataUpdateResult::Stopped);
    EXPECT_EQ(
        panel.errors,
        QStringList {QStringLiteral("Unable to check the database library file. Access denied.")});
}

// The fault is tied to one server action, so the requests before it succeed. The errors are
// compared in order, and questions is the number of prompts shown during the run.
struct DownloadFaultCase
{
    const char *name;
    const char *action;
    TRefFault fault;
    QStringList errors;
    int questions;
};

class TDownloadFaultTest : public TDataUpdateTest,
                           public ::testing::WithParamInterface<DownloadFaultCase>
{
};

TEST_P(TDownloadFaultTest, AFailedDownloadKeepsTheInstalledFilesAndWritesNoDate)
{
    const DownloadFaultCase &c = GetParam();
    Serve("database.sqb", Pattern(200000, 'N'));
    Serve("images/12/a.jpg", Pattern(200000, 'P'));
    sandbox.Server().SetFault(c.fault, c.action);
    // The stalled body ends through the read time-out. The shorter value keeps the test from
    // waiting for the normal one.
    if (c.fault == TRefFault::StallBody)
        connector.SetReadTimeout(300);
    const TDataUpdateResult result = Run();
    sandbox.Server().ClearFaults();
    EXPECT_EQ(result.end, TDataUpdateResult::Stopped);
    EXPECT_EQ(panel.errors, c.errors);
    EXPECT_EQ(prompts.count(), c.questions);
    // rfind with position 0 tests for a prefix, so "getdatabase" and "getdatabaseparams" both
    // count as catalogue faults, where the old file must remain. With a picture fault the
    // catalogue has already been replaced and stays new: a later failure does not undo an earlier
    // step.
    EXPECT_EQ(ReadAll(Program(QStringLiteral("database.sqb"))),
              std::string(c.action).rfind("getdatabase", 0) == 0 ? Pattern(9000, 'd')
                                                                 : Pattern(200000, 'N'));
    EXPECT_FALSE(QFileInfo::exists(Program(QStringLiteral("images/12/a.jpg"))));
    EXPECT_EQ(LastUpdate(), QString());
    ExpectNoLeftovers();
}

// Two patterns run through the cases. A wrong digest, a stalled body and a body longer than
// announced show one question and then leave "Canceled." and the download error. A server error
// and a dropped body show no question and leave the download error twice. The wrong digest is set
// on the parameter request, because the digest is announced there.
INSTANTIATE_TEST_SUITE_P(
    Faults, TDownloadFaultTest,
    ::testing::Values(
        DownloadFaultCase {"DatabaseWrongDigest",
                           "getdatabaseparams",
                           TRefFault::WrongDigest,
                           {QStringLiteral("Canceled."), kUnknownError},
                           1},
        DownloadFaultCase {"Database500",
                           "getdatabase",
                           TRefFault::ServerError,
                           {kUnknownError, kUnknownError},
                           0},
        DownloadFaultCase {"DatabaseDropped",
                           "getdatabase",
                           TRefFault::TruncatedBody,
                           {kUnknownError, kUnknownError},
                           0},
        DownloadFaultCase {"DatabaseStalled",
                           "getdatabase",
                           TRefFault::StallBody,
                           {QStringLiteral("Canceled."), kUnknownError},
                           1},
        DownloadFaultCase {"DatabaseLongerThanAnnounced",
                           "getdatabase",
                           TRefFault::OversizedBody,
                           {QStringLiteral("Canceled."), kUnknownError},
                           1},
        DownloadFaultCase {"PictureLongerThanListed",
                           "getimage",
                           TRefFault::OversizedBody,
                           {QStringLiteral("Canceled."), kUnknownError},
                           1},
        DownloadFaultCase {
            "Picture500", "getimage", TRefFault::ServerError, {kUnknownError, kUnknownError}, 0},
        DownloadFaultCase {"PictureDropped",
                           "getimage",
                           TRefFault::TruncatedBody,
                           {kUnknownError, kUnknownError},
                           0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TDataUpdateTest, ARaisedErrorOutsideADownloadGoesOnAndTheWorkFolderStillGoes)
{
    Serve("database.sqb", Pattern(200, 'N'));
    sandbox.Server().SetFault(TRefFault::ServerError, "getimages");
    // A failed download ends as Stopped, but an error in the request for the picture list leaves
    // DataUpdate as an exception. Its caller has to catch it. The catalogue replaced before it
    // stays, and the clean-up has to happen while the exception passes through.
    EXPECT_THROW(Run(), EKvorInetError);
    EXPECT_EQ(ReadAll(Program(QStringLiteral("database.sqb"))), Pattern(200, 'N'));
    EXPECT_EQ(LastUpdate(), QString());
    ExpectNoLeftovers();
}

// A cancel at each step: the run stops at its next check, silently, and every installed file is
// the old or the new one.
class TCancelTest : public TDataUpdateTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(TCancelTest, StopsSilentlyLeavingOldOrNewFiles)
{
    Serve("libsqlite3.so", Pattern(300000, 'L'));
    Serve("database.sqb", Pattern(300000, 'D'));
    // Two obsolete pictures, so a cancel at the first deletion can leave the second one behind.
    // The check of the folder below therefore accepts "old" as well.
    WriteAll(Program(QStringLiteral("images/12/gone.jpg")), "old");
    WriteAll(Program(QStringLiteral("images/12/gone2.jpg")), "old");
    Serve("images/12/a.jpg", Pattern(300000, 'A'));
    Serve("images/12/b.jpg", Pattern(300000, 'B'));
    panel.CancelWhen(QString::fromLatin1(GetParam()));
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, TDataUpdateResult::Stopped);
    EXPECT_TRUE(panel.errors.isEmpty()) << panel.errors.join('|').toStdString();
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_EQ(LastUpdate(), QString());
    // Which of the two is found depends on the step of the cancel. The check excludes a third
    // state, a shortened or mixed file.
    const QByteArray library = ReadAll(Program(QStringLiteral("libsqlite3.so")));
    EXPECT_TRUE(library == Pattern(5000, 'l') || library == Pattern(300000, 'L'));
    const QByteArray catalogue = ReadAll(Program(QStringLiteral("database.sqb")));
    EXPECT_TRUE(catalogue == Pattern(9000, 'd') || catalogue == Pattern(300000, 'D'));
    // Goes through what is there, so a picture not yet downloaded is no failure, but one with part
    // of its bytes is.
    for (const QString &name : TreeOf(Program(QStringLiteral("images/12")))) {
        const QByteArray bytes = ReadAll(Program(QStringLiteral("images/12/") + name));
        EXPECT_TRUE(bytes == "old" || bytes == Pattern(300000, 'A')
                    || bytes == Pattern(300000, 'B'))
            << name.toStdString();
    }
    ExpectNoLeftovers();
    // The next run finishes the job.
    panel.CancelWhen(QString());
    // The panel's trigger and the request flag are separate. Both are cleared so that the second
    // run starts with no cancel pending.
    AppContext().UpdateCancelRequested = 0;
    EXPECT_EQ(Run().end, TDataUpdateResult::Complete);
    EXPECT_EQ(TreeOf(Program(QStringLiteral("images/12"))),
              (QStringList {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
}

// The steps stand in the order of a run: library, copying, catalogue, scan of the pictures, list,
// deletion, two downloads. There is no name function, so GoogleTest numbers the cases from 0 to 7
// and a new step in the middle shifts the later numbers.
INSTANTIATE_TEST_SUITE_P(Steps, TCancelTest,
                         ::testing::Values("file libsqlite3.so (", "status Copying file.",
                                           "file database.sqb (", "file Checking of local files.",
                                           "file Building update files list", "file 12/gone.jpg",
                                           "file 12/a.jpg (", "file 12/b.jpg ("));

TEST_F(TDataUpdateTest, NoSessionEndsSilentlyAndClearsTheOnlineSession)
{
    sessionOk = false;
    EXPECT_EQ(Run().end, TDataUpdateResult::NoSession);
    EXPECT_FALSE(AppContext().OnlineSession);
    // The session is asked for before the first request, so a refusal means that the server is not
    // contacted for the library.
    EXPECT_EQ(sandbox.Server().RequestCount("getlibsqliteparams"), 0);
    EXPECT_TRUE(panel.errors.isEmpty());
}

// Three runs share one fixture. sessionModes stays empty through the first two, which shows that
// neither start mode asks for a session.
TEST_F(TDataUpdateTest, StartModesDecideWhatRuns)
{
    AppContext().StartMode = TStartMode::NoUpdates;
    EXPECT_EQ(Run().end, TDataUpdateResult::NotRun);
    EXPECT_TRUE(sessionModes.empty());
    AppContext().StartMode = TStartMode::InstallCopy;
    EXPECT_EQ(Run().end, TDataUpdateResult::NotRun);
    // In this mode the run consists of the hook alone, and the result is still NotRun.
    EXPECT_EQ(calls, QStringList {QStringLiteral("installation copy")});
    EXPECT_TRUE(sessionModes.empty());
    // After an executable update the new executable counts as one file, and the work folder the
    // hand-over named is deleted at the end.
    AppContext().StartMode = TStartMode::AfterCopy;
    AppContext().UpdateWorkFolder = SelfUpdateWorkFolder(4242);
    // The file name is appended without a separator, so the work folder's path has to end with
    // one, as "KVOR1/" does in the next test.
    WriteAll(AppContext().UpdateWorkFolder + QStringLiteral("dravokupdate"), "new program");
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, TDataUpdateResult::Complete);
    // Nothing is served, so the one file counted is the executable that was replaced before this
    // run.
    EXPECT_EQ(result.filesUpdated, 1u);
    EXPECT_EQ(panel.status, QStringLiteral("Update complete, files updated: 1."));
    EXPECT_FALSE(QFileInfo::exists(AppContext().UpdateWorkFolder));
}

TEST_F(TDataUpdateTest, AWorkFolderOutsideTheTemporaryFolderIsNeverDeleted)
{
    // The folder is named like a work folder but lies in the program folder. The location has to
    // decide, because deleting whatever path was handed over would take the user's files with it.
    AppContext().UpdateWorkFolder = Program(QStringLiteral("KVOR1/"));
    WriteAll(Program(QStringLiteral("KVOR1/precious")), "mine");
    EXPECT_EQ(Run().end, TDataUpdateResult::Complete);
    EXPECT_EQ(ReadAll(Program(QStringLiteral("KVOR1/precious"))), "mine");
}

TEST_F(TDataUpdateTest, WhatAKilledRunLeftBehindIsSweptByTheNext)
{
    // One leftover beside the catalogue and one in a picture folder: the sweep has to cover both
    // places. Both names carry the prefix of the temporary files.
    WriteAll(Program(QStringLiteral(".dravok-new-abc-database.sqb")), "half");
    WriteAll(Program(QStringLiteral("images/12/.dravok-new-abc-a.jpg")), "half");
    Serve("images/12/a.jpg", "abc");
    EXPECT_EQ(Run().end, TDataUpdateResult::Complete);
    EXPECT_EQ(TreeOf(programDir.path()),
              (QStringList {QStringLiteral("database.sqb"), QStringLiteral("images/12/a.jpg"),
                            QStringLiteral("libsqlite3.so")}));
}

TEST(ImageSyncListTest, FindsByFolderAndNameExactly)
{
    TImageSyncList list;
    // The entries differ in a single point each: letter case of the name, or a folder that begins
    // with the same digits. A search that ignored case or compared prefixes would hit the wrong
    // one.
    list.Append({TImageSyncNode::Delete, "12", "a.jpg", 1});
    list.Append({TImageSyncNode::Delete, "12", "A.jpg", 2});
    list.Append({TImageSyncNode::Delete, "120", "a.jpg", 3});
    EXPECT_TRUE(list.SetAction("12", "A.jpg", TImageSyncNode::Keep));
    // "1" is the start of both "12" and "120" but equal to neither, so nothing may be found and
    // SetAction reports false.
    EXPECT_FALSE(list.SetAction("1", "a.jpg", TImageSyncNode::Keep));
    EXPECT_FALSE(list.SetAction("12", "a.JPG", TImageSyncNode::Keep));
    ASSERT_NE(list.Find("120", "a.jpg"), nullptr);
    EXPECT_EQ(list.Find("120", "a.jpg")->size, 3);
    // The neighbour that differs only in case keeps its action.
    EXPECT_EQ(list.Nodes().at(0).action, TImageSyncNode::Delete);
    EXPECT_EQ(list.Nodes().at(1).action, TImageSyncNode::Keep);
    list.Clear();
    EXPECT_TRUE(list.Nodes().empty());
    EXPECT_EQ(list.Find("12", "a.jpg"), nullptr);
}

} // namespace

namespace {

TEST_F(TDataUpdateTest, OneRunKeepsOneConnectionForAllItsRequests)
{
    Serve("database.sqb", Pattern(70000, 'N'));
    // Spreads the pictures over folders 10 to 15, ten in each, with sizes from 2000 to 2059 bytes.
    // For i = 7 this gives images/11/p7.jpg with 2007 bytes of pattern 'h'.
    for (int i = 0; i < 60; ++i)
        Serve("images/" + std::to_string(10 + i % 6) + "/p" + std::to_string(i) + ".jpg",
              Pattern(2000 + i, char('a' + i % 20)));
    sandbox.Server().ClearRequests();
    // The catalogue and 60 pictures.
    EXPECT_EQ(Run().filesUpdated, 61u);
    std::set<int> ports;
    int requests = 0;
    for (const TRefRequest &request : sandbox.Server().Requests()) {
        // The port is the client's end of the connection. A new connection would normally come
        // from another port, so a single value in the set stands for one connection kept open.
        ports.insert(request.remotePort);
        ++requests;
    }
    EXPECT_EQ(requests, 64); // two parameter requests, the catalogue, the list, 60 pictures
    EXPECT_EQ(ports.size(), 1u);
}

} // namespace

namespace {

// Within each pass of the picture step the bar only moves forward and stays below 100 until the
// pass ends with 100 and 0.
TEST_F(TDataUpdateTest, PictureProgressMovesForwardAndEndsEachPassAt100)
{
    for (int folder = 1; folder <= 7; ++folder)
        WriteAll(Program(QStringLiteral("images/%1/old.jpg").arg(folder)), "old");
    for (int i = 0; i < 9; ++i)
        Serve("images/3/n" + std::to_string(i) + ".jpg", "new");
    ASSERT_EQ(Run().end, TDataUpdateResult::Complete);
    // Starts with one empty pass, so last() is valid from the first value on.
    QList<QList<int>> passes {{}};
    for (int i = 0; i + 1 < panel.progressCalls.size(); ++i) {
        // A 100 followed directly by 0 closes a pass. Neither value is stored, and the extra step
        // skips the 0, which would otherwise open the next pass. The loop looks one entry ahead
        // and therefore stops before the last one.
        if (panel.progressCalls[i] == 100 && panel.progressCalls[i + 1] == 0) {
            passes.append(QList<int>());
            ++i;
        } else {
            passes.last().append(panel.progressCalls[i]);
        }
    }
    // Scan, list, deletion: three passes end with 100, 0; the downloads come after them.
    ASSERT_GE(passes.size(), 4) << ::testing::PrintToString(panel.progressCalls);
    passes[0].removeAll(0); // the bar set to 0 before the scan
    // The values are i * 100 / 7 rounded down for i = 1 to 7: 14, 28 and so on. The last would be
    // 100 and is held at 99, since 100 is kept for the end of the pass.
    EXPECT_EQ(passes[0], (QList<int> {14, 28, 42, 57, 71, 85, 99})); // 7 folders, from 1
    // These fit i * 100 / 8 for i = 1 to 8, with the last again held at 99. The line at index 0
    // leaves no entry; a 0 is not filtered out here as in the first pass and would fail the
    // comparison.
    EXPECT_EQ(passes[1], (QList<int> {12, 25, 37, 50, 62, 75, 87, 99})); // 9 lines, from 0
    // Counting from 0, the seventh deletion has index 6 and gives 600 / 7 = 85, so this pass does
    // not reach 99.
    EXPECT_EQ(passes[2], (QList<int> {14, 28, 42, 57, 71, 85})); // 7 deletions, from 0
}

} // namespace

namespace {

// Thousands of quick picture requests never reach the connector's 50 ms wait; the window must
// still get its messages, or a click on the cancel button would wait for the end of the step.
TEST_F(TDataUpdateTest, TheCancelButtonWorksDuringManyQuickPictureDownloads)
{
    for (int i = 0; i < 200; ++i)
        Serve("images/7/" + std::to_string(i) + ".jpg", "p");
    sandbox.Server().SetDelayMs(2); // at least 400 ms for all of them
    // Makes sure that one timer is started even if the status is shown again.
    bool armed = false;
    panel.onStatus = [&](const QString &status) {
        if (!armed && status == QStringLiteral("Uploading of new images.")) {
            armed = true;
            // A click, as the window delivers it: only when messages are processed.
            QTimer::singleShot(50, [] { AppContext().UpdateCancelRequested = 1; });
        }
    };
    EXPECT_EQ(Run().end, TDataUpdateResult::Stopped);
    const int downloaded = int(TreeOf(Program(QStringLiteral("images/7"))).size());
    // More than none shows that the cancel came during the downloads, fewer than 200 that it was
    // noticed before their end. If no messages were processed in between, the timer could not fire
    // and all 200 would arrive.
    EXPECT_GT(downloaded, 0);
    EXPECT_LT(downloaded, 200);
    EXPECT_TRUE(panel.errors.isEmpty());
}

} // namespace

namespace {

class TPictureNameTest : public TDataUpdateTest
{
protected:
    // DownloadLimits() hands out shared values that outlive a test. Restoring the defaults here,
    // which GoogleTest does even after a failed assertion, keeps the small limits of one test from
    // stopping the downloads of the next.
    void TearDown() override
    {
        DownloadLimits() = TDownloadLimits {};
        TDataUpdateTest::TearDown();
    }
};

// Lines the program cannot store and find again by the same name are passed over and the step
// goes on: a size that is no number (it could not limit an endless body), a name too long for
// the file system, one that is not UTF-8, one with the temporary files' prefix. A name just
// below the limit is stored. A second run finds nothing to do: nothing churns.
TEST_F(TPictureNameTest, UnstorableLinesAreSkippedAndTheStepGoesOn)
{
    // File names on the usual Linux file systems may have 255 bytes, so 244 fits and 256 does not.
    // The prefix ".dravok-new-" has 12 bytes; put before this name it would give 256, so the
    // temporary file cannot simply carry the full name.
    const QByteArray nearLimit = QByteArray(240, 'n') + ".jpg"; // 244 bytes
    const QByteArray tooLong = QByteArray(252, 'l') + ".jpg"; // 256 bytes
    WriteAll(Program(QStringLiteral("images/12/keep.jpg")), "k");
    Serve("images/12/keep.jpg", "k");
    Serve("images/12/ok.jpg", "abc");
    Serve("images/12/" + nearLimit.toStdString(), "near");
    // What a hostile server would send for the unreadable size: far more than any picture.
    Serve("images/12/endless.jpg", QByteArray(1 << 20, 'e'));
    // Seven lines: keep.jpg is already there, two are stored and four are refused. The byte E9
    // followed by a dot is not valid UTF-8, and the escape ends at the dot because that is no
    // hexadecimal digit.
    sandbox.Server().SetCannedReply(
        "getimages", 200,
        "12/keep.jpg 1\r\n12/endless.jpg abc\r\n12/" + nearLimit.toStdString() + " 4\r\n12/"
            + tooLong.toStdString()
            + " 3\r\n12/caf\xe9.jpg 3\r\n12/.dravok-new-zz 3\r\n12/ok.jpg 3\r\n");

    const TDataUpdateResult first = Run();
    EXPECT_EQ(first.end, TDataUpdateResult::Complete);
    EXPECT_TRUE(panel.errors.isEmpty()) << panel.errors.join('|').toStdString();
    // Skipped and failed together make the four refused lines. They are counted separately, and
    // neither count stops the step or holds back the date.
    EXPECT_EQ(first.picturesSkipped, 3u);
    EXPECT_EQ(first.picturesFailed, 1u);
    EXPECT_EQ(first.filesUpdated, 2u);
    EXPECT_EQ(TreeOf(Program(QStringLiteral("images"))),
              (QStringList {QStringLiteral("12/keep.jpg"),
                            QStringLiteral("12/") + QString::fromLatin1(nearLimit),
                            QStringLiteral("12/ok.jpg")}));
    EXPECT_EQ(ReadAll(Program(QStringLiteral("images/12/") + QString::fromLatin1(nearLimit))),
              "near");
    // The near-limit name and ok.jpg. None of the refused lines led to a picture request.
    EXPECT_EQ(sandbox.Server().RequestCount("getimage"), 2);
    EXPECT_FALSE(LastUpdate().isEmpty());
    ExpectNoLeftovers();

    const TDataUpdateResult second = Run();
    EXPECT_EQ(second.end, TDataUpdateResult::Complete);
    EXPECT_EQ(second.filesUpdated, 0u);
    // The count runs on from the first run, so an unchanged 2 means that the second run fetched
    // nothing.
    EXPECT_EQ(sandbox.Server().RequestCount("getimage"), 2);
}

struct LimitCase
{
    const char *name;
    // Gets the live limits by reference and lowers one of them. A plain function pointer is
    // enough, as the lambdas below capture nothing.
    void (*shrink)(TDownloadLimits &);
    bool picture; // the picture step meets the limit; otherwise the catalogue does
};

// Derives from TPictureNameTest for its TearDown, which puts the limits back.
class TDownloadLimitTest : public TPictureNameTest, public ::testing::WithParamInterface<LimitCase>
{
};

// A download beyond its hard cap, or one that would leave less than the reserve free on the
// disk, is not made: the download error, the installed file kept, no date.
TEST_P(TDownloadLimitTest, StopsWithTheDownloadErrorAndKeepsTheOldFile)
{
    const LimitCase &c = GetParam();
    c.shrink(DownloadLimits());
    WriteAll(Program(QStringLiteral("images/12/a.jpg")), "old");
    // Equal to the installed library, so no download is needed and the library step cannot be the
    // one that meets the limit.
    Serve("libsqlite3.so", Pattern(5000, 'l'));
    // For the picture case the catalogue is current and the run gets as far as the pictures.
    // Otherwise it has 9100 bytes, above the cap of 9000 in "CatalogueCap".
    if (c.picture)
        Serve("database.sqb", Pattern(9000, 'd'));
    else
        Serve("database.sqb", Pattern(9100, 'D'));
    Serve("images/12/a.jpg", "old");
    // Six bytes against the cap of five in "PictureCap". The picture beside it is already present
    // and needs no download, so the cap does not touch it.
    Serve("images/12/b.jpg", "abcdef");
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, TDataUpdateResult::Stopped);
    EXPECT_TRUE(panel.errors.contains(kUnknownError)) << panel.errors.join('|').toStdString();
    EXPECT_EQ(ReadAll(Program(QStringLiteral("database.sqb"))), Pattern(9000, 'd'));
    EXPECT_EQ(TreeOf(Program(QStringLiteral("images"))), QStringList {QStringLiteral("12/a.jpg")});
    // The size announced in the parameters or in the list decides, so the download is not even
    // requested.
    EXPECT_EQ(sandbox.Server().RequestCount(c.picture ? "getimage" : "getdatabase"), 0);
    EXPECT_TRUE(LastUpdate().isEmpty());
    ExpectNoLeftovers();
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TDownloadLimitTest,
    ::testing::Values(
        LimitCase {"PictureCap", [](TDownloadLimits &l) { l.pictureBytes = 5; }, true},
        LimitCase {"CatalogueCap", [](TDownloadLimits &l) { l.catalogueBytes = 9000; }, false},
        LimitCase {"DiskReserve",
                   [](TDownloadLimits &l) {
                       // One GiB more than is free now, so no download can leave the reserve
                       // untouched, however large the disk is. The free space is measured when the
                       // test runs, not when the cases are listed.
                       l.diskReserveBytes
                           = FreeDiskBytes(QDir::tempPath()).value_or(0) + (qint64(1) << 30);
                   },
                   false}),
    [](const auto &info) { return std::string(info.param.name); });

// An images folder that is a link leads out of the program folder: the picture step is skipped
// (nothing is listed, deleted or written through it) and the panel says why; the rest completes.
TEST_F(TDataUpdateTest, AnImagesFolderThatIsALinkSkipsThePictureStep)
{
    // The target lies in the temporary folder, outside the program folder, and holds a digit
    // folder that would be managed if the link were followed.
    const QString outside = tempDir.path() + QStringLiteral("/elsewhere");
    WriteAll(outside + QStringLiteral("/12/old.jpg"), "not ours");
    ASSERT_TRUE(QFile::link(outside, Program(QStringLiteral("images"))));
    Serve("images/12/a.jpg", "abc");
    const TDataUpdateResult result = Run();
    EXPECT_EQ(result.end, TDataUpdateResult::Complete);
    EXPECT_TRUE(panel.errors.isEmpty()) << panel.errors.join('|').toStdString();
    EXPECT_EQ(TreeOf(outside), QStringList {QStringLiteral("12/old.jpg")});
    // The link is noticed before the picture list is asked for. Leaving the step out is not an
    // error, so the run completes.
    EXPECT_EQ(sandbox.Server().RequestCount("getimages"), 0);
    EXPECT_EQ(sandbox.Server().RequestCount("getimage"), 0);
    EXPECT_EQ(panel.file,
              QStringLiteral("Pictures were not updated: the images folder is a symbolic link."));
    // The run has no business with this folder and leaves it, so the test removes it itself.
    QDir(outside).removeRecursively();
}

} // namespace
