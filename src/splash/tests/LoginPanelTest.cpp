// TLoginPanel tests against the reference server: user list, password rule, guest, server and
// local logins, the recovery hint, links and failures.
#include "splash/LoginPanel.h"
#include "accounts/PasswordKeeper.h"
#include "accounts/UserDatabase.h"
#include "core/Translation.h"
#include "refserver/RefServerSandbox.h"
#include "server/ServerConnector.h"
#include "splash/tests/SplashFixture.h"
#include "testsupport/OnlineContext.h"
#include "testsupport/PromptRecorder.h"
#include "widgets/BalloonHint.h"
#include "widgets/IdComboBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The host as the main window plugs the login panel in.
class TLoginHost : public TTestHost
{
public:
    // The connection the login panel works on. Tests close it from outside, before or after the
    // window is built, to stage a failing user database.
    TDatabase userDb;
    // Counts runs of the update hook: a login that gets in adds one, a refused one adds nothing.
    int updateChecks = 0;
    // Addresses the panel asked to open, in order, recorded instead of starting a browser.
    QList<QUrl> opened;

    // Installs the real login panel with recording hooks. The result goes back to the window,
    // which skips the login when it is false. The hooks capture this host, so it must outlive the
    // window.
    bool SetUpLoginPanel(TSplashForm &splash) override
    {
        calls << QStringLiteral("SetUpLoginPanel");
        TLoginPanelHooks hooks;
        hooks.updateCheck = [this] {
            ++updateChecks;
            // Logged in the same list as OpenCatalog, so a test can check that the update check
            // comes before the catalogue is opened.
            calls << QStringLiteral("UpdateCheck");
        };
        hooks.openUrl = [this](const QUrl &url) {
            opened << url;
            return true;
        };
        return InstallLoginPanel(splash, userDb, std::move(hooks));
    }
};

// Online context with the reference server (account mech/secret), a user database remembering
// "anna" and "mech", and the process keeper.
class LoginPanelTest : public SplashFixture
{
protected:
    // The order matters: the base fixture supplies the folders used below, the user database must
    // be open before users are remembered in it, and the base host's catalogue has to exist before
    // a window is created.
    void SetUp() override
    {
        SplashFixture::SetUp();
        MakeCatalogue();
        // This host is separate from the fixture's own, so it is pointed at the folder where
        // MakeCatalogue has just put the catalogue.
        login.folder = host.folder;
        ConfigureCatalogDB(login.db);
        // The server knows mech but not anna, who exists only in the local user database; the
        // refusal test relies on that difference.
        sandbox.AddUser("mech", "secret");
        PrepareOnlineContext(QByteArray::fromStdString(sandbox.BaseUrl()),
                             dir.path() + QStringLiteral("/profile/"));
        TAppContext &ctx = AppContext();
        CreatePasswordKeeper();
        OpenUserDatabase(login.userDb);
        ASSERT_TRUE(login.userDb.isOpen());
        TPasswordKeeper keeper;
        keeper.SetPassword(QByteArrayView("secret"));
        RememberUser(login.userDb, QStringLiteral("mech"), keeper.Digest());
        // RememberUser leaves the user's ID in CurrentUserId, so it has to be picked up before the
        // next call overwrites it.
        mechId = ctx.CurrentUserId;
        RememberUser(login.userDb, QStringLiteral("anna"), keeper.Digest());
        annaId = ctx.CurrentUserId;
        // Remembering the users left anna as the current one; zero makes each test start with
        // nobody logged in.
        ctx.CurrentUserId = 0;
    }
    // The application context outlives a single test, so the session, user and mode are put back
    // here. The base fixture is torn down last, after both databases are closed.
    void TearDown() override
    {
        login.db.close();
        login.userDb.close();
        ReleaseServerConnector();
        ReleasePasswordKeeper();
        TAppContext &ctx = AppContext();
        ctx.OfflineMode = true;
        ctx.OnlineSession = false;
        ctx.SessionId.clear();
        ctx.CurrentUserId = 0;
        ctx.UserDataFolder.clear();
        SplashFixture::TearDown();
    }

    // Shows the window as well, because isVisible and the focus checks mean little on a window
    // that was never shown.
    std::unique_ptr<TSplashForm> Open()
    {
        auto splash = TSplashForm::Create(login);
        splash->show();
        return splash;
    }
    // Returns -1 when nothing is saved, which keeps that apart from a saved Guest, whose ID is 0.
    int SavedUser() const
    {
        return ReadSettingInt(AppContext().UserSettingsKey.get(),
                              Setting::Name(Setting::SelectedUser), -1);
    }
    void TypeAndLogin(TSplashForm &splash, const QString &name, const QString &password)
    {
        // A null name leaves the list as it stands, which tests the preselected user. The name has
        // to go in before the password, because changing the name clears the password field.
        if (!name.isNull())
            Child<TIdComboBox>(splash, "LoginComboBox")->setEditText(name);
        Child<QLineEdit>(splash, "PasswordEdit")->setText(password);
        // The login runs inside this key press, so when the call returns its outcome can be
        // checked at once.
        QTest::keyClick(Child<QLineEdit>(splash, "PasswordEdit"), Qt::Key_Return);
    }
    // True only when all six controls are enabled, so a single one left disabled after a login
    // fails the check. LoginCheckBox is left out because it stays disabled.
    bool PanelEnabled(TSplashForm &splash) const
    {
        return Child<TIdComboBox>(splash, "LoginComboBox")->isEnabled()
            && Child<QLineEdit>(splash, "PasswordEdit")->isEnabled()
            && Child<QPushButton>(splash, "LoginOKButton")->isEnabled()
            && Child<QPushButton>(splash, "LoginCancelButton")->isEnabled()
            && Child<QLabel>(splash, "LoginRegistrationLabel")->isEnabled()
            && Child<QLabel>(splash, "LoginForgotPasswordLabel")->isEnabled();
    }

    // Declared before the host and the prompt recorder, so the server is destroyed after them.
    TRefServerSandbox sandbox;
    TLoginHost login;
    TPromptRecorder prompts;
    int32_t mechId = 0;
    int32_t annaId = 0;
};

TEST_F(LoginPanelTest, SetUpListsGuestAndRememberedUsersAndPreselectsTheLastOne)
{
    struct Case
    {
        const char *name;
        int saved; // -1: nothing saved
        QString expected;
    };
    // The cases run in this order on the same settings, so the one with nothing saved has to come
    // first.
    const std::vector<Case> cases = {
        {"nothing saved", -1, QStringLiteral("Guest")},
        {"mech", -2, QStringLiteral("mech")}, // -2: mech's ID
        {"unknown user", 9999, QStringLiteral("Guest")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.saved != -1)
            Save(Setting::SelectedUser, c.saved == -2 ? mechId : c.saved);
        AppContext().OfflineMode = false;
        auto splash = Open();
        TIdComboBox *combo = Child<TIdComboBox>(*splash, "LoginComboBox");
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("Guest"));
        EXPECT_EQ(combo->itemId(0), 0);
        // Remembered users are listed by name after Guest, not in the order they were stored: mech
        // was remembered before anna.
        EXPECT_EQ(combo->itemText(1), QStringLiteral("anna"));
        EXPECT_EQ(combo->itemId(1), annaId);
        EXPECT_EQ(combo->itemText(2), QStringLiteral("mech"));
        EXPECT_EQ(combo->currentText(), c.expected);
        EXPECT_TRUE(Child<TSplashPanel>(*splash, "LoginPanel")->isVisible());
        // Guest needs no password, so the focus belongs in the name list; for a remembered user
        // the password is the next thing to type.
        const bool guest = c.expected == QStringLiteral("Guest");
        EXPECT_EQ(Child<QLineEdit>(*splash, "PasswordEdit")->isEnabled(), !guest);
        QWidget *focus
            = guest ? static_cast<QWidget *>(combo) : Child<QLineEdit>(*splash, "PasswordEdit");
        QWidget *focused = splash->focusWidget();
        // An editable list may pass the focus to its inner line edit, so a focused descendant
        // counts too.
        EXPECT_TRUE(focused == focus || focus->isAncestorOf(focused));
        // With the login panel showing, the catalogue must wait until somebody has logged in.
        EXPECT_TRUE(login.calls.isEmpty() || !login.calls.contains(QStringLiteral("OpenCatalog")));
        login.calls.clear();
    }
}

TEST_F(LoginPanelTest, ChangeRuleClearsThePasswordAndDisablesItForGuestOnly)
{
    auto splash = Open();
    QLineEdit *password = Child<QLineEdit>(*splash, "PasswordEdit");
    // The rule compares the exact text: "Guest" disables the password, while "guest" counts as an
    // ordinary name. Neighbouring entries differ, so each step really changes the text.
    for (const QString &text : {QStringLiteral("mech"), QStringLiteral("Guest"),
                                QStringLiteral("guest"), QStringLiteral("someone")}) {
        SCOPED_TRACE(text.toStdString());
        // Filled anew each round, so that an empty field afterwards proves the change of name
        // cleared it.
        password->setText(QStringLiteral("typed"));
        Child<TIdComboBox>(*splash, "LoginComboBox")->setEditText(text);
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(password->isEnabled(), text != QStringLiteral("Guest"));
    }
}

TEST_F(LoginPanelTest, GuestContinuesOfflineWithoutARequest)
{
    auto splash = Open();
    ASSERT_EQ(Child<TIdComboBox>(*splash, "LoginComboBox")->currentText(), QStringLiteral("Guest"));
    QTest::mouseClick(Child<QPushButton>(*splash, "LoginOKButton"), Qt::LeftButton);
    // The reference server is running and reachable here, so an empty request list shows that
    // Guest never asks it.
    EXPECT_TRUE(sandbox.Server().Requests().empty());
    EXPECT_TRUE(AppContext().OfflineMode);
    EXPECT_EQ(SavedUser(), 0);
    EXPECT_FALSE(Child<TSplashPanel>(*splash, "LoginPanel")->isVisible());
    // Comparing the whole list fixes the order: panel set up, update check, then the catalogue,
    // each once.
    EXPECT_EQ(login.calls,
              QStringList({QStringLiteral("SetUpLoginPanel"), QStringLiteral("UpdateCheck"),
                           QStringLiteral("OpenCatalog")}));
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(LoginPanelTest, ServerLoginOfATypedNameStoresTheUserAndIsPreselectedNextTime)
{
    TPasswordKeeper check;
    check.SetPassword(QByteArrayView("old password"));
    // Gives mech an outdated digest first, so the local check of "secret" further down can pass
    // only if the server login has stored the new one.
    RememberUser(login.userDb, QStringLiteral("mech"), check.Digest()); // replaced by the login
    check.SetPassword(QByteArrayView("secret"));
    AppContext().CurrentUserId = 0;
    // Preselects anna, so the test also proves that a typed name wins over the selected item.
    Save(Setting::SelectedUser, annaId); // typed over a remembered user
    {
        auto splash = Open();
        ASSERT_EQ(Child<TIdComboBox>(*splash, "LoginComboBox")->currentText(),
                  QStringLiteral("anna"));
        // Outer spaces are dropped but the typed case is kept: "  Mech " gives CurrentLogin
        // "Mech". It still maps to the existing user mech, whose ID is reused instead of a second
        // user being added.
        TypeAndLogin(*splash, QStringLiteral("  Mech "), QStringLiteral("secret"));
        EXPECT_EQ(prompts.count(), 0) << prompts.lastText().toStdString();
        EXPECT_TRUE(AppContext().OnlineSession);
        EXPECT_EQ(AppContext().CurrentLogin, QStringLiteral("Mech"));
        const int32_t id = AppContext().CurrentUserId;
        EXPECT_EQ(id, mechId);
        EXPECT_EQ(LocalLoginCheck(login.userDb, QStringLiteral("mech"), check.Digest()), id);
        EXPECT_EQ(SavedUser(), id);
        EXPECT_EQ(sandbox.Server().SessionLogin(AppContext().SessionId.toStdString()), "mech");
        EXPECT_FALSE(Child<TSplashPanel>(*splash, "LoginPanel")->isVisible());
        EXPECT_EQ(login.updateChecks, 1);
        EXPECT_TRUE(login.calls.contains(QStringLiteral("OpenCatalog")));
    }
    auto next = Open();
    // The new window shows the stored spelling "mech", not the "Mech" typed last time.
    EXPECT_EQ(Child<TIdComboBox>(*next, "LoginComboBox")->currentText(), QStringLiteral("mech"));
    EXPECT_EQ(Child<TIdComboBox>(*next, "LoginComboBox")->currentId(), SavedUser());
}

TEST_F(LoginPanelTest, EnterInTheNameListLogsInWithTheTypedName)
{
    auto splash = Open();
    TIdComboBox *combo = Child<TIdComboBox>(*splash, "LoginComboBox");
    combo->lineEdit()->setFocus();
    // The list starts on Guest; emptying it first makes the keystrokes form the whole name.
    combo->setEditText(QString());
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Mech"));
    ASSERT_TRUE(Child<QLineEdit>(*splash, "PasswordEdit")->isEnabled());
    Child<QLineEdit>(*splash, "PasswordEdit")->setText(QStringLiteral("secret"));
    // Enter is pressed in the name list this time, not in the password field, and must start the
    // login just the same.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(prompts.count(), 0) << prompts.lastText().toStdString();
    EXPECT_NE(combo->currentText(), _("Guest")) << "the typed name is not replaced by Guest";
    EXPECT_FALSE(AppContext().OfflineMode);
    EXPECT_TRUE(AppContext().OnlineSession);
    EXPECT_EQ(AppContext().CurrentLogin, QStringLiteral("Mech"));
    EXPECT_EQ(AppContext().CurrentUserId, mechId);
    EXPECT_EQ(login.updateChecks, 1);
}

TEST_F(LoginPanelTest, EnterAfterANewNameTriesThatNameNotGuest)
{
    auto splash = Open();
    TIdComboBox *combo = Child<TIdComboBox>(*splash, "LoginComboBox");
    combo->lineEdit()->setFocus();
    combo->setEditText(QString());
    // This name is neither remembered locally nor known to the server, so the login must fail
    // without falling back to another entry.
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("petr"));
    Child<QLineEdit>(*splash, "PasswordEdit")->setText(QStringLiteral("secret"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(AppContext().OfflineMode) << "not the Guest's offline start";
    EXPECT_EQ(sandbox.Server().RequestCount("login"), 1) << "the server was asked about petr";
    EXPECT_EQ(combo->currentText(), QStringLiteral("petr"));
    EXPECT_TRUE(Child<QLineEdit>(*splash, "PasswordEdit")->isEnabled());
    // A refused login must stop before the update check.
    EXPECT_EQ(login.updateChecks, 0);
}

TEST_F(LoginPanelTest, SelectedUserTypedInOtherCaseLogsInWithTheStoredLogin)
{
    auto splash = Open();
    TIdComboBox *combo = Child<TIdComboBox>(*splash, "LoginComboBox");
    combo->setCurrentIndex(combo->findId(mechId));
    combo->setEditText(QStringLiteral("MECH"));
    // Text that differs only in case leaves mech selected, and that is why the stored login is
    // used below.
    EXPECT_EQ(combo->currentIndex(), combo->findId(mechId));
    TypeAndLogin(*splash, QString(), QStringLiteral("secret"));
    // The selected user's stored "mech" is sent, not the typed "MECH". Compare the name typed over
    // anna, where no matching item was selected and the typed spelling stayed.
    EXPECT_EQ(AppContext().CurrentLogin, QStringLiteral("mech"));
    EXPECT_EQ(AppContext().CurrentUserId, mechId);
    EXPECT_TRUE(AppContext().OnlineSession);
}

TEST_F(LoginPanelTest, WrongLocalPasswordRestoresThePanelWithTheTypedPassword)
{
    AppContext().ServerUrl = "http://127.0.0.1:1/index.php"; // nothing listens there
    Save(Setting::SelectedUser, mechId);
    auto splash = Open();
    // The answer is queued beforehand, because the question comes up inside the login call. Yes
    // accepts the local profile in place of the unreachable server.
    prompts.answerNext(TPromptResult::Yes);
    // Differs from the right password only in the case of one letter, so the local check must be
    // case-sensitive.
    TypeAndLogin(*splash, QString(), QStringLiteral("Secret"));
    // First the question about the local profile, then the message that the local check failed.
    ASSERT_EQ(prompts.count(), 2);
    EXPECT_EQ(prompts.shown()[0].kind, TPromptKind::Confirmation);
    EXPECT_EQ(prompts.lastText(), QStringLiteral("The username or password is incorrect."));
    EXPECT_TRUE(PanelEnabled(*splash));
    EXPECT_FALSE(Child<QCheckBox>(*splash, "LoginCheckBox")->isEnabled());
    // The field shows a row of asterisks while a login runs, so the typed password has to be put
    // back after a failure.
    EXPECT_EQ(Child<QLineEdit>(*splash, "PasswordEdit")->text(), QStringLiteral("Secret"));
    EXPECT_TRUE(Child<TSplashPanel>(*splash, "LoginPanel")->isVisible());
    EXPECT_FALSE(login.calls.contains(QStringLiteral("OpenCatalog")));
    EXPECT_EQ(SavedUser(), mechId);

    // The right password with the local profile gets in, offline from the server.
    prompts.clear();
    prompts.answerNext(TPromptResult::Yes);
    TypeAndLogin(*splash, QString(), QStringLiteral("secret"));
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_EQ(AppContext().CurrentUserId, mechId);
    // A local login is a state of its own: there is no server session, yet the offline mode used
    // for Guest is not set either.
    EXPECT_FALSE(AppContext().OnlineSession);
    EXPECT_FALSE(AppContext().OfflineMode);
    EXPECT_TRUE(login.calls.contains(QStringLiteral("OpenCatalog")));
}

TEST_F(LoginPanelTest, RefusalShowsTheRecoveryHintAndTheServerText)
{
    Save(Setting::SelectedUser, annaId); // remembered here, unknown to the server
    auto splash = Open();
    TypeAndLogin(*splash, QString(), QStringLiteral("secret"));
    // The server answered, so there is just its refusal and no offer of the local profile as with
    // an unreachable server.
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.lastText(),
              QStringLiteral("Wrong login or password, or the account is locked."));
    TBalloonHint *hint = Child<TBalloonHint>(*splash, "RememberHint");
    EXPECT_TRUE(hint->isVisible());
    // The hint points at the link that helps with a forgotten password.
    EXPECT_EQ(hint->anchor(), Child<QLabel>(*splash, "LoginForgotPasswordLabel"));
    EXPECT_EQ(hint->title(), QStringLiteral("Forgot Your Password?"));
    EXPECT_TRUE(PanelEnabled(*splash));
    EXPECT_EQ(Child<QLineEdit>(*splash, "PasswordEdit")->text(), QStringLiteral("secret"));

    // The next attempt hides the hint first.
    sandbox.Server().SetDelayMs(200);
    bool seenDuringLogin = false;
    // Must be started before the login, which returns only when finished. It fires after 50 ms
    // while the server holds its answer for 200 ms, so it sees the panel in the middle of the
    // login; that works because the login keeps processing events.
    QTimer::singleShot(50, [&] {
        seenDuringLogin = true;
        EXPECT_FALSE(hint->isVisible());
        EXPECT_FALSE(Child<QPushButton>(*splash, "LoginOKButton")->isEnabled());
        EXPECT_EQ(Child<QLineEdit>(*splash, "PasswordEdit")->text(), QStringLiteral("******"));
    });
    TypeAndLogin(*splash, QString(), QStringLiteral("secret"));
    // Without this flag a timer that never fired would skip the checks inside it unnoticed.
    EXPECT_TRUE(seenDuringLogin);
}

TEST_F(LoginPanelTest, LinksOpenTheServerPages)
{
    auto splash = Open();
    // Emitting the signal stands in for a click. The link text "x" must not matter, since the
    // address is built from the server's base address.
    emit Child<QLabel>(*splash, "LoginRegistrationLabel")->linkActivated(QStringLiteral("x"));
    emit Child<QLabel>(*splash, "LoginForgotPasswordLabel")->linkActivated(QStringLiteral("x"));
    const QString base = QString::fromStdString(sandbox.BaseUrl());
    ASSERT_EQ(login.opened.size(), 2);
    EXPECT_EQ(login.opened[0].toString(QUrl::FullyEncoded),
              base + QStringLiteral("?r=site/register"));
    EXPECT_EQ(login.opened[1].toString(QUrl::FullyEncoded),
              base + QStringLiteral("?r=site/remember"));
}

TEST_F(LoginPanelTest, UnusableUserDatabaseGoesStraightToTheCatalogue)
{
    // Closed before the window is built, so the panel cannot be installed and the host reports
    // false.
    login.userDb.close();
    auto splash = Open();
    EXPECT_FALSE(Child<TSplashPanel>(*splash, "LoginPanel")->isVisible());
    EXPECT_TRUE(AppContext().OfflineMode);
    EXPECT_TRUE(login.calls.contains(QStringLiteral("OpenCatalog")));
    // The failed set-up must not leave a login panel object behind in the window.
    EXPECT_EQ(splash->findChild<TLoginPanel *>(), nullptr);
}

} // namespace

namespace {

TEST_F(LoginPanelTest, AnErrorDuringTheLoginRestoresThePanelAndGoesOn)
{
    AppContext().ServerUrl = "http://127.0.0.1:1/index.php";
    Save(Setting::SelectedUser, mechId);
    auto splash = Open();
    // Closed only after the window is built: the panel was installed with a working database, and
    // the error now strikes in the middle of a login.
    login.userDb.close(); // the local check cannot run
    prompts.answerNext(TPromptResult::Yes);
    Child<QLineEdit>(*splash, "PasswordEdit")->setText(QStringLiteral("secret"));
    TLoginPanel *panel = splash->findChild<TLoginPanel *>();
    ASSERT_NE(panel, nullptr);
    // Calls LogIn directly instead of pressing Enter, so the exception reaches the test without
    // passing through Qt's event handling, which does not support that.
    EXPECT_THROW(panel->LogIn(), EComCodeException);
    // The panel must come back on the way out of an exception too, or the user would be left with
    // disabled controls and no way to try again.
    EXPECT_TRUE(PanelEnabled(*splash));
    EXPECT_EQ(Child<QLineEdit>(*splash, "PasswordEdit")->text(), QStringLiteral("secret"));
    EXPECT_FALSE(login.calls.contains(QStringLiteral("OpenCatalog")));
}

} // namespace
