// TSplashForm: the borderless start window where the user logs in, watches updates and picks
// vendor and group; also its countdown timing (TSplashTiming) and choice values.
#pragma once

#include "splash/SplashHost.h"
#include "update/UpdatePanel.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TBalloonHint;
class THomeMadeButton;
class TIdComboBox;
class TImageBox;
class TQuery;
class TSplashPanel;

// How long the countdowns wait: `slices` slices of `sliceMs` per count, each slice processing
// window messages and then sleeping. Tests put a fake clock behind `sleep`.
struct TSplashTiming
{
    int sliceMs = 100;
    int slicesPerCount = 10;
    std::function<void(int ms)> sleep; // empty: really sleep
};

// The splash window's choice, read by the start-up sequence.
enum : int { kSplashNoChoice = 0, kSplashOK = 1, kSplashCancel = 2 };

// Whether the desktop's visual theme is on; the panels then paint normally instead of over the
// picture. Only Windows has such themes.
bool VisualThemeActive();

// The borderless start window: the splash picture with three panels stacked at one place, the
// update panel above the login panel above the vendor and group panel. It runs the login, the
// updates and the vendor and group choice; the start-up sequence waits for SplashChoice.
class TSplashForm : public QWidget, public TUpdatePanel
{
    Q_OBJECT
public:
    // Builds the window and runs its creation steps (login panel or straight on to the
    // catalogue). Errors of those steps (a broken catalogue) reach the caller.
    static std::unique_ptr<TSplashForm> Create(TSplashHost &host, const TSplashTiming &timing = {});

    // Builds the window only; Create also runs the creation steps.
    explicit TSplashForm(TSplashHost &host, const TSplashTiming &timing = {},
                         QWidget *parent = nullptr);
    // Sets the start mode to 4 (no further updates in this process) and ends a change of group.
    ~TSplashForm() override;

    // --- the choice -------------------------------------------------------------------------
    int SplashChoice() const { return m_splashChoice; }
    void SetSplashChoice(int choice);
    // The text of the selected vendor item.
    QString SelectedVendorText() const;
    // Disables the vendor and group lists and both buttons and repaints (the choice is made).
    void DisableGroupPanel();

    // --- start-up flow ------------------------------------------------------------------------
    // Unless in start mode 1: opens the catalogue and fills the vendor and group panel.
    void ContinueToCatalogue();
    // Runs once per process, right after the window is first shown, for start modes 1 to 3.
    void HandleStartMode();
    // Lets a new process run HandleStartMode again (tests run many windows in one process).
    static void ResetStartModeHandled();

    // --- vendor and group panel ----------------------------------------------------------------
    // Selects the vendor (the first item when the list has no such vendor) and fills the group
    // list for it, as picking it in the list does.
    void ChooseVendor(int vendorId);
    // Selects the group (the first item when none has the ID) and settles what it means.
    void ChooseGroup(int groupId);
    // The OK and Cancel buttons: the choice is made, or the start abandoned.
    void Accept();
    void Cancel();

    // --- TUpdatePanel -------------------------------------------------------------------------
    void ShowPanel() override;
    void HidePanel() override;
    bool PanelVisible() const override;
    void HideLoginPanel() override;
    void SetStatusText(const QString &text) override;
    void SetFileText(const QString &text) override;
    QString StatusText() const override { return m_statusText; }
    QString FileText() const override { return m_fileText; }
    void SetProgress(int position, int maximum = 100) override;
    int Progress() const override;
    void SetButtonCaption(TUpdateButton button, const QString &caption) override;
    QString ButtonCaption(TUpdateButton button) const override;
    void SetButtonDefault(TUpdateButton button, int mark) override;
    void EnableButton(TUpdateButton button) override;
    void DisableButton(TUpdateButton button) override;
    void ProcessMessages() override;
    void Countdown(TUpdateButton caption, const QString &format, unsigned n) override;
    void ShowUpdateError(const QString &text) override;

    static constexpr int kWidth = 600;
    static constexpr int kHeight = 439;

signals:
    void splashChoiceChanged(int choice);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The login panel's behaviour works on the login controls.
    friend class TLoginPanel;

    void runCreationSteps();
    void fillGroupPanel();
    void vendorChosen();
    void groupChosen();
    void buildGroupPanel();
    void buildLoginPanel();
    void buildUpdatePanel();
    THomeMadeButton *button(TUpdateButton which) const;
    void fitFakeButtons();
    void showElided(QLabel *label, const QString &text, Qt::TextElideMode mode);
    void sleepSlice();

    TSplashHost &m_host;
    TSplashTiming m_timing;
    int m_splashChoice = kSplashNoChoice;
    QString m_statusText;
    QString m_fileText;

    TImageBox *m_splashImage = nullptr;
    TSplashPanel *m_groupPanel = nullptr;
    TSplashPanel *m_loginPanel = nullptr;
    TSplashPanel *m_updatePanel = nullptr;

    TIdComboBox *m_vendorCombo = nullptr;
    TIdComboBox *m_groupCombo = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    TQuery *m_vendorQuery = nullptr; // children of the window
    TQuery *m_groupQuery = nullptr;

    TIdComboBox *m_loginCombo = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QPushButton *m_loginOKButton = nullptr;
    QPushButton *m_loginCancelButton = nullptr;
    QLabel *m_registrationLabel = nullptr;
    QLabel *m_forgotLabel = nullptr;
    QCheckBox *m_loginCheckBox = nullptr;
    QLabel *m_stayLabel = nullptr;
    TBalloonHint *m_rememberHint = nullptr;

    QLabel *m_statusCaption = nullptr;
    QLabel *m_fileCaption = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_fileLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    THomeMadeButton *m_actionButton = nullptr;
    THomeMadeButton *m_cancelFakeButton = nullptr;
};
