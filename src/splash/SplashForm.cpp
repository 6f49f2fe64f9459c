// TSplashForm: building its three panels, the start modes, the vendor and group choice and the
// update panel with its countdowns; also VisualThemeActive.
#include "splash/SplashForm.h"

#include "search/PanelQueries.h"
#include "search/SearchChoices.h"

#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/AppContext.h"
#include "core/Translation.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"
#include "splash/SplashPanel.h"
#include "widgets/BalloonHint.h"
#include "widgets/ComboQuery.h"
#include "widgets/HomeMadeButton.h"
#include "widgets/IdComboBox.h"
#include "widgets/ImageBox.h"
#include "widgets/PictureLoader.h"
#include "widgets/ViewHelpers.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#ifdef Q_OS_WIN
#include <QLibrary>
#include <QOperatingSystemVersion>
#endif

namespace {

// The three panels share one size and one place on the picture; only their contents differ.
constexpr QRect kGroupPanelRect(63, 272, 475, 99);
// The tops of this and the next rectangle hold just until the end of the constructor, which moves
// both panels down to the group panel's top, from 174 and 76 to 272.
constexpr QRect kLoginPanelRect(63, 174, 475, 99);
constexpr QRect kUpdatePanelRect(63, 76, 475, 99);
const QColor kUpdatePanelBrush(236, 231, 225);

// Texts on the picture are white; the picture is dark where the panels lie.
void MakeWhite(QWidget *widget)
{
    // Setting WindowText without a colour group changes the disabled colour too, so the dimmer
    // disabled shade has to be set after it or white would overwrite it.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xb8, 0xc2, 0xd0));
    palette.setColor(QPalette::Link, QColor(0xcf, 0xe2, 0xff));
    widget->setPalette(palette);
}

// Plain text keeps a translation with markup characters from being read as HTML. The label is
// sized at once, because callers place their next widget by its width. The parent owns it.
QLabel *Label(const QString &text, QWidget *parent, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// One flag for the whole process, not for a window: a second splash window does not repeat the
// start-up work unless ResetStartModeHandled is called first.
bool s_startModeHandled = false;

} // namespace

bool VisualThemeActive()
{
#ifdef Q_OS_WIN
    // Visual themes exist from Windows XP (NT 5.1) on; the library is released after the call.
    if (QOperatingSystemVersion::current()
        < QOperatingSystemVersion(QOperatingSystemVersion::Windows, 5, 1))
        return false;
    QLibrary uxtheme(QStringLiteral("uxtheme"));
    using IsThemeActiveFn = int(__stdcall *)();
    auto isThemeActive = reinterpret_cast<IsThemeActiveFn>(uxtheme.resolve("IsThemeActive"));
    // A failed lookup gives a null pointer and the && then skips the call, so a missing library or
    // function counts as no active theme.
    const bool active = isThemeActive && isThemeActive() != 0;
    uxtheme.unload();
    return active;
#else
    return false;
#endif
}

// Works in two stages because runCreationSteps hands the window to the host, which may look up its
// child widgets; they all exist once the constructor has returned.
std::unique_ptr<TSplashForm> TSplashForm::Create(TSplashHost &host, const TSplashTiming &timing)
{
    auto form = std::make_unique<TSplashForm>(host, timing);
    form->runCreationSteps();
    return form;
}

// Both queries hold a pointer to the host's connection and are children of the window, so the host
// and its connection must outlive it. The constructor opens no query; that waits for
// fillGroupPanel.
TSplashForm::TSplashForm(TSplashHost &host, const TSplashTiming &timing, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_host(host)
    , m_timing(timing)
    , m_vendorQuery(new TQuery(&host.CatalogConnection(), QStringLiteral("VendorQuery"), this))
    , m_groupQuery(new TQuery(&host.CatalogConnection(), QStringLiteral("GroupQuery"), this))
{
    setObjectName(QStringLiteral("SplashForm"));
    m_vendorQuery->setObjectName(m_vendorQuery->name());
    m_groupQuery->setObjectName(m_groupQuery->name());
    setWindowTitle(_("SplashScreen"));
    setFixedSize(kWidth, kHeight);
    QFont font(QStringLiteral("Tahoma"));
    // A size in pixels keeps the text in proportion to the widgets, whose positions are fixed in
    // pixels; a point size would vary with the screen's resolution.
    font.setPixelSize(11);
    setFont(font);

    m_splashImage = new TImageBox(this);
    m_splashImage->setObjectName(QStringLiteral("SplashImage"));
    m_splashImage->setGeometry(0, 0, kWidth, kHeight);
    // White until the picture is loaded, and white if it is missing.
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill must come before the load.
    picture.fill(Qt::white);
    LoadResourcePicture(QStringLiteral("SPLASHIMG"), picture);
    m_splashImage->setPicture(picture);

    const bool transparent = !VisualThemeActive();
    m_groupPanel = new TSplashPanel(m_splashImage, this);
    m_groupPanel->setObjectName(QStringLiteral("GroupSelectPanel"));
    m_groupPanel->setGeometry(kGroupPanelRect);
    m_loginPanel = new TSplashPanel(m_splashImage, this);
    m_loginPanel->setObjectName(QStringLiteral("LoginPanel"));
    m_loginPanel->setGeometry(kLoginPanelRect);
    m_updatePanel = new TSplashPanel(m_splashImage, this);
    m_updatePanel->setObjectName(QStringLiteral("UpdatePanel"));
    m_updatePanel->setGeometry(kUpdatePanelRect);
    m_updatePanel->setBrush(kUpdatePanelBrush);
    // Hidden explicitly, because showing the window would otherwise show this child as well and
    // cover the login and group panels.
    m_updatePanel->hide();
    for (TSplashPanel *panel : {m_groupPanel, m_loginPanel, m_updatePanel})
        panel->setTransparentLook(transparent);

    buildGroupPanel();
    buildLoginPanel();
    buildUpdatePanel();

    // The update and login panels move onto the group panel's place; the stacking order makes
    // hiding an upper panel uncover the next.
    m_loginPanel->move(m_loginPanel->x(), m_groupPanel->y());
    m_updatePanel->move(m_updatePanel->x(), m_groupPanel->y());
    m_groupPanel->raise();
    m_loginPanel->raise();
    m_updatePanel->raise();

    // Without a primary screen the position is left to the window system. The available area
    // excludes task bars, so the window is centred in the space that is really free.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Both lists and OK start disabled with a placeholder item, and stay so until fillGroupPanel has
// read the catalogue. If the catalogue does not open, Cancel is the one control that still works.
void TSplashForm::buildGroupPanel()
{
    QWidget *p = m_groupPanel;
    MakeWhite(Label(_("Vendor:"), p, 46, 11));
    m_vendorCombo = new TIdComboBox(p);
    m_vendorCombo->setObjectName(QStringLiteral("VendorComboBox"));
    MakeWhite(Label(_("Group:"), p, 46, 54));
    m_groupCombo = new TIdComboBox(p);
    m_groupCombo->setObjectName(QStringLiteral("GroupComboBox"));
    for (auto [combo, y] : {std::pair {m_vendorCombo, 26}, std::pair {m_groupCombo, 69}}) {
        combo->setTypeable(true);
        combo->setGeometry(46, y - 1, 297, 23);
        combo->setMaxVisibleItems(16);
        combo->setSingleItem(_("Initialization..."));
        combo->setEnabled(false);
    }
    // These signals cover picks made in the lists. Code that changes a selection calls
    // vendorChosen or groupChosen itself afterwards, as ChooseVendor and ChooseGroup do.
    connect(m_vendorCombo, &TIdComboBox::itemSelected, this, &TSplashForm::vendorChosen);
    connect(m_groupCombo, &TIdComboBox::itemSelected, this, &TSplashForm::groupChosen);

    m_okButton = new QPushButton(_("OK"), p);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(361, 22, 75, 25);
    m_okButton->setEnabled(false);
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(_("Cancel"), p);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(361, 65, 75, 25);
    connect(m_okButton, &QPushButton::clicked, this, &TSplashForm::Accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &TSplashForm::Cancel);
    // Enter on a list that already shows the typed item confirms the choice.
    InstallEnterConfirms(m_vendorCombo, m_okButton);
    InstallEnterConfirms(m_groupCombo, m_okButton);
}

// Connects just the Cancel button, which reports the same choice as Cancel on the group panel. OK,
// the name list and the links get no action here; that belongs to the code behind the host's
// SetUpLoginPanel.
void TSplashForm::buildLoginPanel()
{
    QWidget *p = m_loginPanel;
    MakeWhite(Label(_("Username:"), p, 46, 11));
    m_loginCombo = new TIdComboBox(p);
    m_loginCombo->setObjectName(QStringLiteral("LoginComboBox"));
    m_loginCombo->setTypeable(true);
    m_loginCombo->setGeometry(46, 25, 170, 23);
    MakeWhite(Label(_("Password:"), p, 226, 11));
    m_passwordEdit = new QLineEdit(p);
    m_passwordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setGeometry(226, 25, 117, 23);

    m_loginOKButton = new QPushButton(_("OK"), p);
    m_loginOKButton->setObjectName(QStringLiteral("LoginOKButton"));
    m_loginOKButton->setGeometry(361, 22, 75, 25);
    m_loginCancelButton = new QPushButton(_("Cancel"), p);
    m_loginCancelButton->setObjectName(QStringLiteral("LoginCancelButton"));
    m_loginCancelButton->setGeometry(361, 65, 75, 25);
    connect(m_loginCancelButton, &QPushButton::clicked, this,
            [this] { SetSplashChoice(kSplashCancel); });

    // Links: their targets are opened by the accounts code through linkActivated.
    auto link = [&](const QString &name, const QString &text, int x, int y) {
        auto *label = new QLabel(p);
        label->setObjectName(name);
        label->setTextFormat(Qt::RichText);
        // The link target is the label's object name, such as LoginRegistrationLabel, not an
        // address, so a receiver of linkActivated gets that name. The text is escaped because the
        // label reads HTML, and both values go into one arg call so that a % mark in the text is
        // not taken for a placeholder.
        label->setText(QStringLiteral("<a href=\"%1\" style=\"color:#cfe2ff\">%2</a>")
                           .arg(name, text.toHtmlEscaped()));
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        label->setCursor(Qt::PointingHandCursor);
        label->move(x, y);
        label->adjustSize();
        label->installEventFilter(this);
        MakeWhite(label);
        return label;
    };
    m_registrationLabel
        = link(QStringLiteral("LoginRegistrationLabel"), _("Register new user"), 46, 57);
    m_forgotLabel
        = link(QStringLiteral("LoginForgotPasswordLabel"), _("I forgot my password"), 46, 75);

    m_loginCheckBox = new QCheckBox(p);
    m_loginCheckBox->setObjectName(QStringLiteral("LoginCheckBox"));
    // On the line of the short recovery link: the registration link is long in Russian.
    m_loginCheckBox->move(226, 76);
    // Must come before the caption is placed, which uses the box's width: a box 16 pixels wide
    // puts it at 226 + 16 + 2 = 244. The box has no text of its own, so box and caption have to be
    // enabled together.
    m_loginCheckBox->adjustSize();
    m_loginCheckBox->setEnabled(false);
    m_stayLabel = Label(_("Stay logged in"), p, 226 + m_loginCheckBox->width() + 2, 77);
    m_stayLabel->setObjectName(QStringLiteral("Label5"));
    m_stayLabel->setEnabled(false);
    MakeWhite(m_stayLabel);

    m_rememberHint = new TBalloonHint(this);
    m_rememberHint->setObjectName(QStringLiteral("RememberHint"));
    m_rememberHint->setIcon(TBalloonHint::Icon::Warning);
}

void TSplashForm::buildUpdatePanel()
{
    QWidget *p = m_updatePanel;
    // Created first so that it lies beneath the labels that follow, since later siblings are
    // stacked on top. The labels over it keep their normal colour, because white text would vanish
    // on its white ground.
    auto *frame = new QLabel(p);
    frame->setObjectName(QStringLiteral("UpdateInfoShape"));
    frame->setGeometry(9, 9, 457, 43);
    frame->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid grey; }"));

    m_statusCaption = Label(_("Current task:"), p, 16, 15);
    m_statusCaption->setObjectName(QStringLiteral("UpdateStatusLabel"));
    m_fileCaption = Label(_("Current file:"), p, 16, 32);
    m_fileCaption->setObjectName(QStringLiteral("UpdateFileLabel"));
    // The texts start at 110, or further right when a translated caption needs the room.
    const int textLeft = std::max(
        {110, m_statusCaption->geometry().right() + 6, m_fileCaption->geometry().right() + 6});
    // The frame ends at 9 + 457 = 466 and 4 pixels stay free. Texts starting at 110 get 352
    // pixels; a caption 100 pixels wide at 16 ends at 115, moves the start to 121 and leaves 341.
    const int textWidth = 9 + 457 - 4 - textLeft;
    m_statusLabel = Label(QString(), p, textLeft, 15);
    m_statusLabel->setObjectName(QStringLiteral("UpdateStatusText"));
    // The label is created empty, so its own size would be next to nothing. showElided cuts texts
    // to the label's width and needs this fixed one.
    m_statusLabel->setFixedSize(textWidth, m_statusCaption->height());
    m_fileLabel = Label(QString(), p, textLeft, 32);
    m_fileLabel->setObjectName(QStringLiteral("UpdateFileText"));
    m_fileLabel->setFixedSize(textWidth, m_fileCaption->height());

    m_progress = new QProgressBar(p);
    m_progress->setObjectName(QStringLiteral("UpdateProgressBar"));
    m_progress->setGeometry(9, 56, 457, 15);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    m_actionButton = new THomeMadeButton(p);
    m_actionButton->setObjectName(QStringLiteral("ActionFakeButton"));
    m_actionButton->setGeometry(144, 75, 90, 20);
    m_actionButton->setCaption(_("Continue"));
    m_cancelFakeButton = new THomeMadeButton(p);
    m_cancelFakeButton->setObjectName(QStringLiteral("CancelFakeButton"));
    m_cancelFakeButton->setGeometry(242, 75, 90, 20);
    m_cancelFakeButton->setCaption(_("Cancel"));
    m_actionButton->disableButton();
    m_cancelFakeButton->disableButton();
    // A click merely sets a flag in the application context. The update runs in loops that handle
    // events themselves, as Countdown does, so the loop sees the flag at its next check and ends
    // in its own order.
    connect(m_actionButton, &THomeMadeButton::clicked, this,
            [] { AppContext().UpdateActionRequested = 1; });
    connect(m_cancelFakeButton, &THomeMadeButton::clicked, this,
            [] { AppContext().UpdateCancelRequested = 1; });
}

// Resets state that outlives the window: a later splash window in this process starts without
// update work, and the group change that kept the login panel away counts as finished. The host
// must still exist here.
TSplashForm::~TSplashForm()
{
    AppContext().StartMode = TStartMode::NoUpdates;
    m_host.SetChangingGroup(false);
}

void TSplashForm::runCreationSteps()
{
    const TAppContext &context = AppContext();
    // SetUpLoginPanel stands last because it changes the window, and && reaches it just when the
    // other conditions allow a login. If it succeeds, the catalogue stays closed until
    // ContinueToCatalogue is called later, for instance after the login.
    const bool loginPossible = !context.OfflineMode && context.StartMode != TStartMode::InstallCopy
        && !m_host.ChangingGroup() && m_host.SetUpLoginPanel(*this);
    if (!loginPossible) {
        m_loginPanel->hide();
        ContinueToCatalogue();
    }
}

// --- the choice ---------------------------------------------------------------------------------

void TSplashForm::SetSplashChoice(int choice)
{
    // Stored before the signal goes out, so a slot that asks the window for the choice gets the
    // new value.
    m_splashChoice = choice;
    emit splashChoiceChanged(choice);
}

QString TSplashForm::SelectedVendorText() const
{
    // The list accepts typing, so it can show text that belongs to no item; the index is then
    // negative and the result is empty instead of the half-typed name.
    return m_vendorCombo->currentIndex() >= 0 ? m_vendorCombo->currentText() : QString();
}

void TSplashForm::DisableGroupPanel()
{
    for (QWidget *w :
         std::initializer_list<QWidget *> {m_vendorCombo, m_groupCombo, m_okButton, m_cancelButton})
        w->setEnabled(false);
    // Paints at once instead of waiting for the event loop, so the disabled look appears even if
    // the caller goes straight into long work.
    repaint();
}

// Makes no check of its own: vendorChosen and groupChosen keep the OK button disabled while there
// is nothing valid to confirm.
void TSplashForm::Accept()
{
    SetSplashChoice(kSplashOK);
}

void TSplashForm::Cancel()
{
    SetSplashChoice(kSplashCancel);
}

// --- start-up flow
// --------------------------------------------------------------------------------

void TSplashForm::ContinueToCatalogue()
{
    // A process that merely installs the new executable needs no catalogue. In the other modes a
    // failed opening leaves the group panel disabled with its placeholder texts.
    if (AppContext().StartMode == TStartMode::InstallCopy)
        return;
    if (m_host.OpenCatalog())
        fillGroupPanel();
}

void TSplashForm::ResetStartModeHandled()
{
    s_startModeHandled = false;
}

void TSplashForm::HandleStartMode()
{
    if (s_startModeHandled)
        return;
    // Set before the work starts, so a second call that arrives while a case is still running
    // returns at once.
    s_startModeHandled = true;
    switch (AppContext().StartMode) {
    case TStartMode::InstallCopy:
        // The new executable copies itself into place, starts the copy and ends; should the
        // update come back, this process has nothing left to do.
        SetStatusText(QString());
        m_host.RunDataUpdate(*this);
        m_host.TerminateApplication();
        break;
    // The update panel covers the login panel while the session is checked. Without a session the
    // update is skipped and the login panel stays, so hiding the update panel uncovers it again;
    // the catalogue is opened underneath either way.
    case TStartMode::AfterCopy:
        SetButtonCaption(TUpdateButton::Action, _("Continue"));
        SetButtonCaption(TUpdateButton::Cancel, _("Cancel"));
        ShowPanel();
        if (m_host.EnsureSession(1)) {
            HideLoginPanel();
            m_host.RememberUser();
            m_host.RunDataUpdate(*this);
        }
        HidePanel();
        ContinueToCatalogue();
        break;
    // Runs no update after the failed copy. Unlike the case above, the login panel goes away even
    // without a session, so the user lands on the vendor and group panel.
    case TStartMode::AfterFailedCopy:
        if (m_host.EnsureSession(1))
            m_host.RememberUser();
        HidePanel();
        HideLoginPanel();
        ContinueToCatalogue();
        break;
    default:
        break;
    }
}

// --- vendor and group panel ---------------------------------------------------------------------

void TSplashForm::fillGroupPanel()
{
    // A reference into the host, not a copy: vendorChosen and groupChosen write to the same
    // object, and the code below reads what they left there.
    TGroupChoice &choice = m_host.GroupChoice();
    TSettingsKey *settings = AppContext().UserSettingsKey.get();

    m_vendorQuery->setSQL(VendorListStatement());
    m_vendorQuery->open();
    FillComboFromQuery(*m_vendorQuery, m_vendorCombo, QStringLiteral("Vendor_ID"),
                       TFirstItem::Select, QStringLiteral("Name"));
    // The fallback is the ID of the item now shown, raised to 0 if there is none. A stored vendor
    // that has left the catalogue does no harm: the list falls back to its first item and
    // vendorChosen then takes the ID from the list.
    choice.SelectedVendorID = ReadSettingInt(settings, Setting::SelectedVendor,
                                             std::max(0, m_vendorCombo->currentId()));
    m_vendorCombo->selectIdOrFirst(choice.SelectedVendorID);
    m_vendorCombo->setEnabled(true);
    vendorChosen();

    // Has to follow vendorChosen, which fills the group list that the fallback is taken from and
    // ends by writing SelectedGroupID itself. The stored group is then selected over that result,
    // and groupChosen runs a second time to take it over.
    if (choice.SelectedVendorID > 0)
        choice.SelectedGroupID = ReadSettingInt(settings, Setting::SelectedGroup,
                                                std::max(0, m_groupCombo->currentId()));
    m_groupCombo->selectIdOrFirst(choice.SelectedGroupID);
    groupChosen();
    // Typing goes to the vendor list, unless the login panel above has taken the focus.
    if (!m_loginPanel->isVisibleTo(this) || !focusWidget())
        m_vendorCombo->setFocus();
}

// Does what a pick in the list does. An unknown ID selects the first item, and vendorChosen reads
// the ID back from the list, so the stored choice matches what the user sees.
void TSplashForm::ChooseVendor(int vendorId)
{
    m_vendorCombo->selectIdOrFirst(vendorId);
    vendorChosen();
}

void TSplashForm::ChooseGroup(int groupId)
{
    m_groupCombo->selectIdOrFirst(groupId);
    groupChosen();
}

void TSplashForm::vendorChosen()
{
    TGroupChoice &choice = m_host.GroupChoice();
    SyncQueryToCombo(m_vendorCombo, *m_vendorQuery, QStringLiteral("Vendor_ID"));
    choice.SelectedVendorID = m_vendorCombo->currentId();

    // Everything that depends on the vendor is switched off first, so the early return below
    // leaves a panel that cannot be confirmed and a closed group query.
    m_okButton->setEnabled(false);
    m_groupCombo->setEnabled(false);
    m_groupQuery->close();

    if (choice.SelectedVendorID < 1) {
        m_groupCombo->setSingleItem(_("Select..."));
        m_groupCombo->setSyncedIndex(-1);
        return;
    }
    // The one statement dravok-find uses as well.
    m_groupQuery->setSQL(GroupPanelQueryQt(choice.SelectedVendorID));
    m_groupQuery->open();
    FillComboFromQuery(*m_groupQuery, m_groupCombo, QStringLiteral("Group_ID"), TFirstItem::All,
                       QStringLiteral("Name"));
    // A group chosen earlier survives a change of vendor if the new one offers it too. With group
    // 2 chosen, a vendor with groups 2 and 3 keeps it, while one with just group 5 falls back to
    // the first item, and the ID is cleared to 0.
    if (m_groupCombo->selectIdOrFirst(choice.SelectedGroupID) == 0)
        choice.SelectedGroupID = 0;
    m_groupCombo->setEnabled(true);
    m_okButton->setEnabled(true);
    groupChosen();
}

void TSplashForm::groupChosen()
{
    TGroupChoice &choice = m_host.GroupChoice();
    SyncQueryToCombo(m_groupCombo, *m_groupQuery, QStringLiteral("Group_ID"));
    const int32_t picked = m_groupCombo->currentId();
    // vendorChosen leaves the query closed when no vendor is chosen, yet fillGroupPanel still
    // calls this method afterwards. The query is opened here so that the decision below has rows
    // to read, even if there are none for that vendor.
    if (picked < 1 && !m_groupQuery->active()) {
        m_groupQuery->setSQL(GroupPanelQueryQt(choice.SelectedVendorID));
        m_groupQuery->open();
    }
    // The rule is the search library's, so dravok-find decides the same way.
    const lookup::TGroupDecision decision = lookup::DecideGroup(GroupRowsOf(*m_groupQuery), picked);
    // All three fields come from the same decision, so they must be stored together; keeping an
    // old mode or set of kinds beside a new group would describe a choice that was not made.
    choice.SelectedGroupID = decision.GroupID;
    choice.TrueModelMode = decision.TrueModelMode;
    choice.GroupSpecialKinds = decision.GroupSpecialKinds;
    // Puts the query on the row of the decided group for code that reads its current row. Without
    // a single group there is no row to look for.
    if (decision.GroupID > 0)
        m_groupQuery->locate(QStringLiteral("Group_ID"), decision.GroupID);
    // "All" can be confirmed only for a vendor; a single group always.
    m_okButton->setEnabled(picked < 1 ? choice.SelectedVendorID > 0 : true);
}

// --- update panel
// ---------------------------------------------------------------------------------

void TSplashForm::ShowPanel()
{
    m_updatePanel->show();
    m_updatePanel->raise();
}

void TSplashForm::HidePanel()
{
    m_updatePanel->hide();
}

// Asks whether the panel would show within the window. isVisible would answer false as long as the
// window itself is hidden, even after ShowPanel.
bool TSplashForm::PanelVisible() const
{
    return m_updatePanel->isVisibleTo(const_cast<TSplashForm *>(this));
}

void TSplashForm::HideLoginPanel()
{
    m_loginPanel->hide();
}

void TSplashForm::showElided(QLabel *label, const QString &text, Qt::TextElideMode mode)
{
    const QString shown = label->fontMetrics().elidedText(text, mode, label->width());
    label->setText(shown);
    // The full text goes into the tooltip when it was cut; a text that fits clears the tooltip
    // left by a longer one before it.
    label->setToolTip(shown == text ? QString() : text);
}

void TSplashForm::SetStatusText(const QString &text)
{
    // Keeps the full text, because the label may hold a shortened one.
    m_statusText = text;
    showElided(m_statusLabel, text, Qt::ElideRight);
}

void TSplashForm::SetFileText(const QString &text)
{
    m_fileText = text;
    // File paths keep their start and their name.
    showElided(m_fileLabel, text, Qt::ElideMiddle);
}

void TSplashForm::SetProgress(int position, int maximum)
{
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // The range is set first and the position clamped to it, since QProgressBar ignores values
    // outside: 120 of 100 shows as full.
    m_progress->setRange(0, std::max(1, maximum));
    m_progress->setValue(std::clamp(position, 0, std::max(1, maximum)));
}

int TSplashForm::Progress() const
{
    return m_progress->value();
}

THomeMadeButton *TSplashForm::button(TUpdateButton which) const
{
    return which == TUpdateButton::Action ? m_actionButton : m_cancelFakeButton;
}

void TSplashForm::SetButtonCaption(TUpdateButton which, const QString &caption)
{
    button(which)->setCaption(caption);
    fitFakeButtons();
}

void TSplashForm::fitFakeButtons()
{
    // The buttons keep their 90 pixels unless a caption (a translation, a count) needs more;
    // then the pair grows, still centred, and never shrinks back while the counts tick.
    auto needed = [](const THomeMadeButton *b) {
        // Digits are measured as zeros so that the width depends on how many there are, not which:
        // "Continue (30)" and "Continue (29)" both count as "Continue (00)".
        QString text = b->caption();
        for (QChar &c : text)
            if (c.isDigit())
                c = QLatin1Char('0');
        return b->fontMetrics().horizontalAdvance(text) + 16;
    };
    const int action = std::max(m_actionButton->width(), needed(m_actionButton));
    const int cancel = std::max(m_cancelFakeButton->width(), needed(m_cancelFakeButton));
    // Countdown changes the caption at every count, so the usual case is that nothing grew and the
    // layout is left alone.
    if (action == m_actionButton->width() && cancel == m_cancelFakeButton->width())
        return;
    constexpr int kCentre = (144 + 242 + 90) / 2;
    constexpr int kGap = 8;
    // The centre is 238. Two buttons of 90 with the gap take 188 and start at 144, as built; if
    // the first grows to 120, the pair takes 218, starts at 129 and the second begins at 257. The
    // lower limit of 4 keeps a very wide pair from running off the left edge.
    const int left = std::max(4, kCentre - (action + kGap + cancel) / 2);
    m_actionButton->setGeometry(left, 75, action, 20);
    m_cancelFakeButton->setGeometry(left + action + kGap, 75, cancel, 20);
}

QString TSplashForm::ButtonCaption(TUpdateButton which) const
{
    return button(which)->caption();
}

void TSplashForm::SetButtonDefault(TUpdateButton which, int mark)
{
    button(which)->setDefaultMark(mark);
}

void TSplashForm::EnableButton(TUpdateButton which)
{
    button(which)->enableButton();
}

void TSplashForm::DisableButton(TUpdateButton which)
{
    button(which)->disableButton();
}

void TSplashForm::ProcessMessages()
{
    // Handlers of clicks, timers and other events run inside this call, so a caller must expect
    // the window's state to have changed when it returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TSplashForm::sleepSlice()
{
    // A sleep function in the timing replaces the real pause, so the counts can run without
    // waiting. For the real one, a negative length is raised to 0 first, because the cast to
    // unsigned would make it an enormous wait.
    if (m_timing.sleep)
        m_timing.sleep(m_timing.sliceMs);
    else
        QThread::msleep(ulong(std::max(0, m_timing.sliceMs)));
}

// Blocks until the count runs out or a button is clicked, and the caller tells the two apart by
// the request flags. Flags from earlier clicks are cleared first, or they would end it at once.
// With n = 5 it shows 5 down to 1; with 0 it returns without touching the caption.
void TSplashForm::Countdown(TUpdateButton caption, const QString &format, unsigned n)
{
    ClearRequests();
    for (unsigned count = n; count >= 1 && !ActionRequested() && !CancelRequested(); --count) {
        // The mark is replaced as plain text, not through a printf call, so a translation without
        // %u just shows no number. The copy is needed because replace changes the string it works
        // on.
        SetButtonCaption(caption,
                         QString(format).replace(QLatin1String("%u"), QString::number(count)));
        // Each count is split into short slices so that clicks and painting are handled between
        // the pauses. Ten slices of 100 ms would make one second per count, with a click noticed
        // after about 100 ms.
        for (int slice = 0; slice < m_timing.slicesPerCount; ++slice) {
            ProcessMessages();
            if (ActionRequested() || CancelRequested())
                return;
            sleepSlice();
        }
    }
}

// Returns after the countdown, at most five counts later, so the caller can close the panel
// straight away. A long message is cut in the middle, with the full text in the tooltip.
void TSplashForm::ShowUpdateError(const QString &text)
{
    SetFileText(text);
    SetButtonDefault(TUpdateButton::Cancel, 1);
    Countdown(TUpdateButton::Cancel, _("Finish (%u)"), 5);
}

void TSplashForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A borderless window gets no focus from a click on its frame: take it when shown.
    raise();
    activateWindow();
}

bool TSplashForm::eventFilter(QObject *watched, QEvent *event)
{
    // A link turns bold while the mouse is over it, if it is enabled.
    if (auto *label = qobject_cast<QLabel *>(watched);
        label && (label == m_registrationLabel || label == m_forgotLabel)) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            QFont font = label->font();
            // Leaving clears the bold face even if the link was disabled while the mouse was over
            // it.
            font.setBold(event->type() == QEvent::Enter && label->isEnabled());
            label->setFont(font);
            // Bold text is wider, and the label was sized for the normal face, so without a new
            // size its end would be cut off.
            label->adjustSize();
        }
    }
    // The event is passed on, not consumed, so the label still handles it itself.
    return QWidget::eventFilter(watched, event);
}
