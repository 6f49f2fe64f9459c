// TLoginPanel and InstallLoginPanel: filling the user list, the login on OK or Enter with the
// password kept out of the field meanwhile, and the registration and recovery links.
#include "splash/LoginPanel.h"

#include "accounts/Login.h"
#include "accounts/PasswordKeeper.h"
#include "accounts/UserDatabase.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "core/Translation.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "server/ServerRequests.h"
#include "splash/SplashForm.h"
#include "splash/SplashPanel.h"
#include "widgets/BalloonHint.h"
#include "widgets/ComboQuery.h"
#include "widgets/IdComboBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {

constexpr int kRecoveryHintMs = 7000;

} // namespace

// The splash form is the QObject parent and deletes this object with itself. The form and the
// database are held by reference, so the database must stay alive as long as the panel. Nothing is
// connected until SetUp() runs.
TLoginPanel::TLoginPanel(TSplashForm &splash, TDatabase &userDb, TLoginPanelHooks hooks)
    : QObject(&splash)
    , m_splash(splash)
    , m_userDb(userDb)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("LoginPanelBehaviour"));
}

// Returns false before a signal is connected or a control is touched, so InstallLoginPanel() can
// simply delete the object.
bool TLoginPanel::SetUp()
{
    if (!PrepareUserDatabase(m_userDb))
        return false;

    TIdComboBox *combo = m_splash.m_loginCombo;
    {
        TQuery users(&m_userDb);
        SetUserListQuery(users);
        users.open();
        // Filling and preselecting would send change signals for states the user never chose.
        const QSignalBlocker block(combo);
        FillComboFromQuery(users, combo, QStringLiteral("User_ID"), TFirstItem::Guest,
                           QStringLiteral("Login"));
        const int selected
            = ReadSettingInt(AppContext().UserSettingsKey.get(), Setting::SelectedUser);
        // User numbers start above zero. A missing or guest setting falls back to the first entry,
        // which is "Guest".
        if (selected > 0)
            combo->selectIdOrFirst(selected);
        else
            combo->setCurrentIndex(0);
    }

    connect(combo, &QComboBox::currentTextChanged, this, &TLoginPanel::userNameChanged);
    connect(m_splash.m_loginOKButton, &QPushButton::clicked, this, &TLoginPanel::LogIn);
    connect(m_splash.m_passwordEdit, &QLineEdit::returnPressed, this, &TLoginPanel::LogIn);
    // Enter in the name list logs in with the name as typed: the navigation lists' commit of a
    // typed item would turn a new name into "Guest".
    combo->setCommitOnEnter(false);
    connect(combo, &TIdComboBox::enterPressed, this, &TLoginPanel::LogIn);
    connect(m_splash.m_registrationLabel, &QLabel::linkActivated, this,
            &TLoginPanel::openRegistration);
    connect(m_splash.m_forgotLabel, &QLabel::linkActivated, this,
            &TLoginPanel::openPasswordRecovery);

    // The selection was made with signals blocked and before the connection existed, so the
    // password field has to be brought into line by hand.
    userNameChanged();
    if (m_splash.m_passwordEdit->isEnabled())
        m_splash.m_passwordEdit->setFocus();
    else
        combo->setFocus();
    return true;
}

// A password typed for one name must not be sent for another, so each change of the name empties
// the field. "Guest" is compared in its translated form, as the list shows it.
void TLoginPanel::userNameChanged()
{
    QLineEdit *password = m_splash.m_passwordEdit;
    password->clear();
    password->setEnabled(m_splash.m_loginCombo->currentText() != _("Guest"));
}

// The index can still point at an entry after the user has typed over its text, so the text is
// compared too, ignoring case. With "Guest" current, typing "mech" gives -1, while "GUEST" still
// gives the guest entry's number.
int TLoginPanel::ChosenIdentity() const
{
    const TIdComboBox *combo = m_splash.m_loginCombo;
    const int index = combo->currentIndex();
    if (index < 0)
        return -1;
    const QLocale locale;
    if (locale.toLower(combo->currentText()) != locale.toLower(combo->itemText(index)))
        return -1;
    return combo->itemId(index);
}

void TLoginPanel::setControlsEnabled(bool enabled)
{
    m_splash.m_loginCombo->setEnabled(enabled);
    m_splash.m_passwordEdit->setEnabled(enabled);
    m_splash.m_loginOKButton->setEnabled(enabled);
    m_splash.m_loginCancelButton->setEnabled(enabled);
    m_splash.m_registrationLabel->setEnabled(enabled);
    m_splash.m_forgotLabel->setEnabled(enabled);
    // "Stay logged in" is never offered; once disabled it stays so.
    if (!enabled) {
        m_splash.m_loginCheckBox->setEnabled(false);
        m_splash.m_stayLabel->setEnabled(false);
    }
}

void TLoginPanel::showRecoveryHint()
{
    m_splash.m_rememberHint->showAt(
        m_splash.m_forgotLabel, _("Forgot Your Password?"),
        _("Use password recovery option. New password will be sent on your e-mail."),
        kRecoveryHintMs);
}

// Three cases: a number above zero is a listed user, whose login name is read from the database;
// zero is the guest, who works offline without any login; -1 is a typed name, used without its
// outer blanks.
bool TLoginPanel::runLogin()
{
    const int identity = ChosenIdentity();
    if (identity > 0)
        return LoginUser(UserLoginById(m_userDb, identity), m_userDb,
                         [this] { showRecoveryHint(); });
    if (identity == 0) {
        AppContext().OfflineMode = true;
        return true;
    }
    return LoginUser(m_splash.m_loginCombo->currentText().trimmed(), m_userDb,
                     [this] { showRecoveryHint(); });
}

void TLoginPanel::LogIn()
{
    // A second click or Enter while a login runs (messages are served meanwhile) does nothing.
    if (!m_splash.m_loginOKButton->isEnabled())
        return;
    m_splash.m_rememberHint->hideHint();

    TPasswordKeeper *keeper = PasswordKeeper();
    if (!keeper)
        keeper = &CreatePasswordKeeper();
    QLineEdit *passwordEdit = m_splash.m_passwordEdit;
    // The keeper must take the password before the field is overwritten below; restore() gets it
    // back from there.
    keeper->SetPassword(passwordEdit->text());
    // The clear text leaves the field for the time of the login.
    {
        // The asterisks are as many as the password's characters, so the field looks unchanged,
        // and the blocked signals keep the swap from passing for user input.
        const QSignalBlocker block(passwordEdit);
        passwordEdit->setText(QString(keeper->PasswordLength(), QLatin1Char('*')));
    }

    // The controls are disabled before events are processed. The OK button's state is the guard
    // tested at the top, so in the other order a waiting click could start a second login.
    setControlsEnabled(false);
    QCoreApplication::processEvents();

    // Used on both ways out without a login, refusal and exception, so that the user can correct
    // the input and try again.
    auto restore = [&] {
        setControlsEnabled(true);
        QByteArray clear = keeper->GetPassword();
        passwordEdit->setText(QString::fromLocal8Bit(clear));
        clear.fill('#');
    };

    bool ok = false;
    try {
        ok = runLogin();
    } catch (...) {
        restore();
        throw;
    }
    if (!ok) {
        restore();
        return;
    }

    // Stored after a successful login alone; SetUp() reads it at the next start to preselect this
    // user.
    WriteSettingInt(AppContext().UserSettingsKey.get(), Setting::SelectedUser,
                    AppContext().CurrentUserId);
    // The hook is optional. It runs while the splash form still shows the panel, before the
    // catalogue is opened.
    if (m_hooks.updateCheck)
        m_hooks.updateCheck();
    m_splash.HideLoginPanel();
    m_splash.ContinueToCatalogue();
}

void TLoginPanel::openRegistration()
{
    // The address is taken as already encoded, so Qt does not escape it a second time.
    const QUrl url = QUrl::fromEncoded(RegisterPageUrl(AppContext().ServerUrl));
    m_hooks.openUrl ? m_hooks.openUrl(url) : QDesktopServices::openUrl(url);
}

void TLoginPanel::openPasswordRecovery()
{
    const QUrl url = QUrl::fromEncoded(RememberPageUrl(AppContext().ServerUrl));
    m_hooks.openUrl ? m_hooks.openUrl(url) : QDesktopServices::openUrl(url);
}

// On success the form owns the panel and no pointer is handed out; on failure it is deleted here,
// and false tells the caller that there is no login panel.
bool InstallLoginPanel(TSplashForm &splash, TDatabase &userDb, TLoginPanelHooks hooks)
{
    auto *panel = new TLoginPanel(splash, userDb, std::move(hooks));
    if (panel->SetUp())
        return true;
    delete panel;
    return false;
}
