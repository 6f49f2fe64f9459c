// TLoginPanel: the behaviour of the splash window's login panel (remembered users, password,
// login, links); InstallLoginPanel plugs it into a TSplashForm.
#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class TDatabase;
class TSplashForm;

// What the login panel needs from outside the splash window.
struct TLoginPanelHooks
{
    // Runs after a successful login, before the catalogue opens (the program's update check).
    std::function<void()> updateCheck;
    // Opens a page in the web browser; empty: QDesktopServices::openUrl.
    std::function<bool(const QUrl &)> openUrl;
};

// The behaviour of the splash window's login panel: the list of remembered users, the change
// rule of the password field, the login on OK or Enter, the two links. It lives as a child of
// the splash window.
class TLoginPanel : public QObject
{
    Q_OBJECT
public:
    TLoginPanel(TSplashForm &splash, TDatabase &userDb, TLoginPanelHooks hooks = {});

    // Prepares the user database and fills the panel; false when accounts cannot be used.
    bool SetUp();

    // The OK button, and Enter in the name list or the password field.
    void LogIn();

    // The identity of the chosen user: the selected item's ID when the typed text equals its
    // text ignoring case, else -1 (a typed name).
    int ChosenIdentity() const;

private:
    // Whenever the text of the login list changes: the password field is for named users only.
    void userNameChanged();
    // The two links: the registration page and the password recovery page.
    void openRegistration();
    void openPasswordRecovery();
    void setControlsEnabled(bool enabled);
    void showRecoveryHint();
    bool runLogin();

    TSplashForm &m_splash;
    TDatabase &m_userDb;
    TLoginPanelHooks m_hooks;
};

// The entry point for TSplashHost::SetUpLoginPanel: builds the panel's behaviour on the splash
// window and sets it up. False (and nothing left behind) when accounts cannot be used.
bool InstallLoginPanel(TSplashForm &splash, TDatabase &userDb, TLoginPanelHooks hooks = {});
