// TFeedbackDialog tests against the reference server: the fields sent, the type numbers, the
// server's verdicts, the comment's length and the dialog without an online session.
#include "dialogs/FeedbackDialog.h"

#include "accounts/PasswordKeeper.h"
#include "accounts/Session.h"
#include "core/AppContext.h"
#include "core/Translation.h"
#include "refserver/RefServerSandbox.h"
#include "server/FormFields.h"
#include "server/ServerConnector.h"
#include "server/ServerRequests.h"
#include "testsupport/PromptRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The dialog's controls, by their object names.
QLabel *Label(const TFeedbackDialog &dialog, const char *objectName)
{
    // findChild() searches the whole tree below the dialog and gives null when no label has that
    // name.
    return dialog.findChild<QLabel *>(QString::fromLatin1(objectName));
}
QPlainTextEdit *Comment(const TFeedbackDialog &dialog)
{
    return dialog.findChild<QPlainTextEdit *>(QStringLiteral("FBMemo"));
}
// The type items in their order in the dialog.
QAbstractButton *TypeItem(const TFeedbackDialog &dialog, int index)
{
    // The buttons come in the order of the group box's child list, so an index of 0 to 4 stands
    // for the type numbers 1, 2, 3, 4 and 255 that the tests expect.
    return dialog.findChild<QGroupBox *>(QStringLiteral("FBType"))
        ->findChildren<QRadioButton *>()
        .at(index);
}

// Logs a user in at a sandboxed reference server before each test, so that a dialog sends over a
// real connector. What leaves the dialog is recorded in `posted` and `postedUrl`, what arrives is
// read from the sandbox, and the messages shown are counted by `prompts`.
class FeedbackDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sandbox.AddUser("mech", "secret");
        // The context is global to the process; clearing it first keeps values of an earlier test
        // out of this one.
        AppContext().Reset();
        TAppContext &ctx = AppContext();
        ctx.OfflineMode = false;
        ctx.LanguageCode = QStringLiteral("ru");
        ctx.ServerUrl = QByteArray::fromStdString(sandbox.BaseUrl());
        ctx.CurrentLogin = QStringLiteral("mech");
        ctx.OnlineSession = true;
        // Connector and password have to be in place before EnsureSession(), which logs in with
        // them.
        CreateServerConnector(TServerConfig {3000, 3000, 0, qint64(64) << 20, QString()});
        CreatePasswordKeeper().SetPassword(QByteArrayView("secret"));
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without a session.
        ASSERT_TRUE(EnsureSession(kSessionAlwaysRelogin)) << "logged in at the server";
    }
    void TearDown() override
    {
        // The globals made in SetUp() are given up here, so that the next test starts with its
        // own.
        ReleaseServerConnector();
        ReleasePasswordKeeper();
        AppContext().Reset();
    }

    // A dialog over a loaded part; the lines it posts are kept in `posted`.
    std::unique_ptr<TFeedbackDialog> MakeDialog()
    {
        // The callbacks that capture `this` read the fixture when they are called, not when the
        // dialog is made. The fixture must therefore outlive the dialog, which holds as each test
        // keeps its dialog in a local variable.
        TFeedbackSource source;
        source.Loaded = [this] { return loaded; };
        source.Code = [] { return QStringLiteral("DR-1024"); };
        source.Name = [] { return QStringLiteral("Шрус наружный"); };
        source.VendorName = [] { return QStringLiteral("Dravok"); };
        source.PostForm = [this](const QByteArray &url, const TFormFields &fields) {
            // Emptied at each send, so `posted` holds the lines of the latest form and not a sum
            // of several.
            posted.clear();
            for (const std::string &line : fields.Lines())
                posted << QString::fromUtf8(line.c_str());
            postedUrl = url;
            // The form still goes to the server after it is recorded, so a test can compare what
            // was sent with what was received.
            return ServerConnector()->PostForm(url, fields);
        };
        auto dialog = std::make_unique<TFeedbackDialog>(std::move(source));
        dialog->show();
        return dialog;
    }

    TRefServerSandbox sandbox;
    TPromptRecorder prompts;
    bool loaded = true;
    QStringList posted;
    QByteArray postedUrl;
};

} // namespace

TEST_F(FeedbackDialog, SendsTheSixFieldsInOrderAndClosesOnAcceptance)
{
    auto dialog = MakeDialog();
    EXPECT_EQ(Label(*dialog, "CodeLabel")->text(), QStringLiteral("DR-1024"));
    EXPECT_EQ(Label(*dialog, "NameLabel")->text(), QStringLiteral("Шрус наружный"));
    EXPECT_EQ(dialog->SelectedType(), 255) << "\"Other\" is selected when the dialog shows";
    dialog->Send();

    EXPECT_EQ(posted,
              QStringList({QStringLiteral("language=ru"), QStringLiteral("vendor=Dravok"),
                           QStringLiteral("code=DR-1024"), QStringLiteral("name=Шрус наружный"),
                           QStringLiteral("type=255"), QStringLiteral("desc=")}));
    // The session ID in the address comes from the login in SetUp().
    EXPECT_EQ(postedUrl,
              AppContext().ServerUrl
                  + "?r=rovaro/rovaro/detfeedback&sid=" + AppContext().SessionId);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(prompts.count(), 0) << "an accepted report says nothing";
    const auto received = sandbox.Server().Feedbacks();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].login, "mech");
    EXPECT_EQ(received[0].type, "255");
    EXPECT_EQ(received[0].desc, "");
    EXPECT_EQ(received[0].name, "Шрус наружный");
}

TEST_F(FeedbackDialog, EachItemSendsItsTypeNumberWithTheComment)
{
    // Listed in the order of the radio buttons, since the loop uses one index for both.
    const int numbers[] = {1, 2, 3, 4, 255};
    for (int i = 0; i < 5; ++i) {
        // An accepted report closes its dialog, so each type gets a new one.
        auto dialog = MakeDialog();
        TypeItem(*dialog, i)->setChecked(true);
        // `&` and `=` separate fields in an encoded form; a comment that holds both shows that
        // they are escaped on the way out and restored at the server.
        QTest::keyClicks(Comment(*dialog), QStringLiteral("wrong & odd=1"));
        dialog->Send();
        ASSERT_EQ(posted.size(), 6);
        EXPECT_EQ(posted[4], QStringLiteral("type=%1").arg(numbers[i]));
        EXPECT_EQ(posted[5], QStringLiteral("desc=wrong & odd=1"));
    }
    const auto received = sandbox.Server().Feedbacks();
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received[0].type, "1");
    EXPECT_EQ(received[3].type, "4");
    EXPECT_EQ(received[4].desc, "wrong & odd=1") << "the comment reaches the server whole";
}

TEST_F(FeedbackDialog, ServerVerdicts)
{
    UseLanguage(QStringLiteral("ru"));
    struct Case
    {
        const char *body;
        QString shown;
        QDialog::DialogCode result;
    };
    // Each case pairs a server reply with the message and the result expected from it. From the
    // first reply the text between "ERROR:" and the line break is shown; the second has no known
    // form and gets the general message; the third counts as acceptance and shows nothing.
    const Case cases[] = {
        // Shown as received: the catalogue's translation of this text is not used.
        {"ERROR:Wrong data format.\r\nsecond line", QStringLiteral("Wrong data format."),
         QDialog::Rejected},
        {"NOTHING",
         _("An unknown error occurred while processing the request on server. May be "
           "it's temporary problem with web server."),
         QDialog::Rejected},
        {"ok ACCEPTED", QString(), QDialog::Accepted},
    };
    for (const Case &c : cases) {
        sandbox.Server().SetCannedReply("detfeedback", 200, c.body);
        prompts.clear();
        auto dialog = MakeDialog();
        // -1 is neither Accepted (1) nor Rejected (0), so a Rejected found afterwards must have
        // been set by Send() and is not just the starting value.
        dialog->setResult(-1);
        dialog->Send();
        EXPECT_EQ(dialog->result(), c.result) << c.body;
        if (c.shown.isEmpty()) {
            EXPECT_EQ(prompts.count(), 0) << c.body;
        } else {
            ASSERT_EQ(prompts.count(), 1) << c.body;
            EXPECT_EQ(prompts.shown()[0].kind, TPromptKind::Warning);
            EXPECT_EQ(prompts.lastText(), c.shown);
        }
    }
    // Other tests here compare prompts with English texts, so the language must not stay Russian.
    UseLanguage(QStringLiteral("en"));
}

TEST_F(FeedbackDialog, BrokenConnectionWarnsAndKeepsTheDialogOpenForAnotherTry)
{
    auto dialog = MakeDialog();
    dialog->setResult(-1);
    // The fault is limited to the feedback request; the login has already gone through in SetUp().
    sandbox.Server().SetFault(TRefFault::ServerError, "detfeedback");
    dialog->Send();
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_TRUE(prompts.lastText().startsWith(
        QStringLiteral("Unable to establish an internet connection. The connection is broken")));
    EXPECT_EQ(dialog->result(), -1) << "the dialog stays open";
    sandbox.Server().ClearFaults();
    dialog->Send();
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << "the second try goes through";
}

TEST_F(FeedbackDialog, CommentCannotGrowPastItsLimit)
{
    auto dialog = MakeDialog();
    Comment(*dialog)->setFocus();
    // Three characters short of the limit, so of the five typed ones b, c and d fit while e and f
    // are dropped, which leaves the text ending in "abcd".
    Comment(*dialog)->setPlainText(QString(kFeedbackMaxComment - 3, QLatin1Char('a')));
    Comment(*dialog)->moveCursor(QTextCursor::End);
    QTest::keyClicks(Comment(*dialog), QStringLiteral("bcdef"));
    EXPECT_EQ(Comment(*dialog)->toPlainText().size(), kFeedbackMaxComment);
    EXPECT_TRUE(Comment(*dialog)->toPlainText().endsWith(QStringLiteral("abcd")));
    // A paste in the middle keeps the text before and after it.
    Comment(*dialog)->setPlainText(QStringLiteral("startend"));
    QTextCursor cursor = Comment(*dialog)->textCursor();
    // Position 5 lies between "start" and "end". Those eight characters must survive, so of the
    // inserted x's only the limit less eight can stay.
    cursor.setPosition(5);
    Comment(*dialog)->setTextCursor(cursor);
    Comment(*dialog)->insertPlainText(QString(kFeedbackMaxComment, QLatin1Char('x')));
    const QString text = Comment(*dialog)->toPlainText();
    EXPECT_EQ(text.size(), kFeedbackMaxComment);
    EXPECT_TRUE(text.startsWith(QStringLiteral("startx")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("xend")));
}

TEST_F(FeedbackDialog, WithoutOnlineSessionNothingIsSent)
{
    struct Case
    {
        bool offline;
        bool online;
    };
    // Either condition alone must stop the sending: offline mode although a session exists, and a
    // missing session although offline mode is off.
    for (const Case c : {Case {true, true}, Case {false, false}}) {
        AppContext().OfflineMode = c.offline;
        AppContext().OnlineSession = c.online;
        // The login in SetUp() has left requests in the server's list; without clearing them the
        // check for an empty list would fail.
        sandbox.Server().ClearRequests();
        prompts.clear();
        auto dialog = MakeDialog();
        dialog->setResult(-1);
        dialog->Send();
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.lastText(), QStringLiteral("Not released yet."));
        EXPECT_EQ(dialog->result(), -1) << "the dialog stays open";
        EXPECT_TRUE(posted.isEmpty());
        EXPECT_TRUE(sandbox.Server().Requests().empty()) << "not even a session check";
    }
}

TEST_F(FeedbackDialog, NothingHappensWithoutALoadedPart)
{
    // Set before the dialog is made, because the code label is checked too: it must stay empty
    // although the Code callback would return a number.
    loaded = false;
    auto dialog = MakeDialog();
    dialog->setResult(-1);
    EXPECT_EQ(Label(*dialog, "CodeLabel")->text(), QString());
    dialog->Send();
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(dialog->result(), -1);
}
