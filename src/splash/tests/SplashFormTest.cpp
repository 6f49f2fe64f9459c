// TSplashForm tests: update countdowns and button captions, creation and start modes, panels
// over the picture and a missing picture.
#include "splash/tests/SplashFixture.h"

#include "splash/SplashPanel.h"
#include "widgets/HomeMadeButton.h"
#include "widgets/ImageBox.h"
#include "widgets/PictureLoader.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace {

// A fake clock behind the countdown's sleeps; `at` runs once when the clock reaches its time.
struct FakeClock
{
    // Milliseconds added up from the sleeps the form asks for; no real time passes, so a countdown
    // of seconds runs at once.
    int now = 0;
    // Negative means no callback is due, whatever `at` holds.
    int clickAt = -1;
    std::function<void()> at;
    // The sleep keeps a pointer to this clock, so the clock must outlive every form created with
    // the returned timing and must stay at its address.
    TSplashTiming timing()
    {
        TSplashTiming t;
        t.sleep = [this](int ms) {
            now += ms;
            if (clickAt >= 0 && now >= clickAt && at) {
                // Moved out and cleared before the call, so the callback may set `at` and
                // `clickAt` again for a later time; clearing afterwards would wipe what it had
                // just set.
                auto f = std::move(at);
                at = nullptr;
                f();
            }
        };
        return t;
    }
};

// A user's click as the window system would deliver it: queued, handled by the next slice.
void PostClick(QWidget *widget)
{
    // The press and release need both the widget's own coordinates and the screen's; the centre is
    // inside the button whatever its width.
    const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(pos);
    // Qt's event queue takes ownership of both events. They wait there until the countdown
    // processes events, so the caller returns before the button has reacted.
    QCoreApplication::postEvent(
        widget,
        new QMouseEvent(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, {}));
    QCoreApplication::postEvent(
        widget,
        new QMouseEvent(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, {}));
}

class SplashForm : public SplashFixture
{
protected:
    void SetUp() override
    {
        SplashFixture::SetUp();
        // Needs the folder that the base SetUp has checked, and must come before a test creates
        // the form, which may open the catalogue.
        MakeCatalogue();
    }
    FakeClock clock;
};

TEST_F(SplashForm, CountdownTakesOneSecondPerCountAndKeepsTheLastCaption)
{
    auto splash = TSplashForm::Create(host, clock.timing());
    splash->EnableButton(TUpdateButton::Action);
    QStringList captions;
    // Makes the very first sleep run the recorder, however short that slice is.
    clock.clickAt = 0;
    std::function<void()> record;
    // Puts itself back for one second later. With slices of 100 ms it runs at 100, 1100 and 2100,
    // once within each count; the next run, due at 3100, lies past the end at 3000. It captures
    // itself by reference, so `record` has to live until Countdown returns.
    record = [&] {
        captions << splash->ButtonCaption(TUpdateButton::Action);
        clock.clickAt = clock.now + 1000;
        clock.at = record;
    };
    clock.at = record;
    splash->Countdown(TUpdateButton::Action, QStringLiteral("Continue (%u)"), 3);
    EXPECT_EQ(clock.now, 3000);
    EXPECT_EQ(captions, (QStringList {"Continue (3)", "Continue (2)", "Continue (1)"}));
    EXPECT_EQ(splash->ButtonCaption(TUpdateButton::Action), QStringLiteral("Continue (1)"));
    // Running out is not a press: neither request may be set by the countdown itself.
    EXPECT_FALSE(TUpdatePanel::ActionRequested());
    EXPECT_FALSE(TUpdatePanel::CancelRequested());
}

TEST_F(SplashForm, AClickEndsTheCountdownWithinOneSlice)
{
    struct Case
    {
        TUpdateButton clicked;
        bool action;
    };
    for (const Case c : {Case {TUpdateButton::Action, true}, Case {TUpdateButton::Cancel, false}}) {
        // Assigned in place: the clock keeps its address while its time goes back to 0 for the
        // next case. Nothing here clears the action request left by the first case, so the second
        // passes only if the form resets it.
        clock = FakeClock();
        auto splash = TSplashForm::Create(host, clock.timing());
        splash->ShowPanel();
        splash->show();
        splash->EnableButton(TUpdateButton::Action);
        splash->EnableButton(TUpdateButton::Cancel);
        THomeMadeButton *target = c.clicked == TUpdateButton::Action
            ? Child<THomeMadeButton>(*splash, "ActionFakeButton")
            : Child<THomeMadeButton>(*splash, "CancelFakeButton");
        // Count 3 covers 0 to 1000 ms and count 2 covers 1000 to 2000 ms, so a click at 1250 ms
        // must leave the caption at "Continue (2)".
        clock.clickAt = 1250;
        clock.at = [target] { PostClick(target); };
        splash->Countdown(TUpdateButton::Action, QStringLiteral("Continue (%u)"), 3);
        // The clock stands still once Countdown returns, so this is the delay after the click.
        // Waiting for the end of the current count would give 750, and running to the end 1750.
        EXPECT_LE(clock.now - 1250, 100);
        EXPECT_EQ(TUpdatePanel::ActionRequested(), c.action);
        // Either button ends the countdown, but only the pressed one may leave its request.
        EXPECT_EQ(TUpdatePanel::CancelRequested(), !c.action);
        EXPECT_EQ(splash->ButtonCaption(TUpdateButton::Action), QStringLiteral("Continue (2)"));
    }
}

TEST_F(SplashForm, LongCaptionsWidenTheButtonPairStillCentred)
{
    auto splash = TSplashForm::Create(host);
    THomeMadeButton *action = Child<THomeMadeButton>(*splash, "ActionFakeButton");
    THomeMadeButton *cancel = Child<THomeMadeButton>(*splash, "CancelFakeButton");
    // Starting layout: 144 + 90 = 234, then a gap of 8 up to 242. The pair is centred near x =
    // 238, the value checked again after widening.
    EXPECT_EQ(action->geometry(), QRect(144, 75, 90, 20));
    EXPECT_EQ(cancel->geometry(), QRect(242, 75, 90, 20));
    const QString longCaption = QStringLiteral("Продолжить загрузку (%u)");
    splash->SetButtonCaption(TUpdateButton::Action, QString(longCaption).replace("%u", "28"));
    const QRect widened = action->geometry();
    EXPECT_GE(widened.width(), action->fontMetrics().horizontalAdvance(action->caption()) + 8);
    // QRect::right() is left + width - 1, so the starting layout gives 233 + 8 = 241 against 242;
    // the gap of 8 has to survive the widening.
    EXPECT_LE(widened.right() + 8, cancel->geometry().left());
    EXPECT_NEAR((widened.left() + cancel->geometry().right()) / 2.0, 238, 2);
    // One digit needs less room than the two of "28", so fitting the button afresh would shrink
    // it; the geometry has to stay exactly the same.
    splash->SetButtonCaption(TUpdateButton::Action, QString(longCaption).replace("%u", "9"));
    EXPECT_EQ(action->geometry(), widened) << "no jitter while a count ticks down";
}

TEST_F(SplashForm, UpdateErrorClearsAPendingCancelAndCountsDownFinish)
{
    auto splash = TSplashForm::Create(host, clock.timing());
    splash->EnableButton(TUpdateButton::Cancel);
    // If this request survived, the countdown would end early and the clock would stop short of
    // 5000.
    AppContext().UpdateCancelRequested = 1; // pressed before the error came
    splash->ShowUpdateError(QStringLiteral("File access denied."));
    // Five counts of one second, with no click set on the clock.
    EXPECT_EQ(clock.now, 5000);
    EXPECT_EQ(splash->FileText(), QStringLiteral("File access denied."));
    EXPECT_EQ(Child<THomeMadeButton>(*splash, "CancelFakeButton")->defaultMark(), 1);
    EXPECT_EQ(splash->ButtonCaption(TUpdateButton::Cancel), QStringLiteral("Finish (1)"));
    EXPECT_FALSE(TUpdatePanel::CancelRequested());
}

TEST_F(SplashForm, CreationHidesUpdatePanelAndFallsBackWithoutLogin)
{
    struct Case
    {
        const char *what;
        bool offline;
        bool loginPossible;
        QStringList calls;
        bool loginShown;
    };
    const std::vector<Case> table = {
        {"offline", true, false, {"OpenCatalog"}, false},
        {"online, accounts unusable", false, false, {"SetUpLoginPanel", "OpenCatalog"}, false},
        {"online, login panel ready", false, true, {"SetUpLoginPanel"}, true},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        host.calls.clear();
        // The connection is shared by the cases; closing it keeps one case's open catalogue from
        // serving the next.
        host.db.close();
        AppContext().OfflineMode = c.offline;
        host.loginPossible = c.loginPossible;
        auto splash = TSplashForm::Create(host);
        // Qt's isVisible() is true only when the window itself is shown, so the panel checks below
        // depend on this call.
        splash->show();
        // A catalogue that failed to open would add "CatalogFailed" to the list, so equality also
        // shows that it opened. With the login panel ready, the catalogue is not opened yet.
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_FALSE(Child<TSplashPanel>(*splash, "UpdatePanel")->isVisible());
        EXPECT_EQ(Child<TSplashPanel>(*splash, "LoginPanel")->isVisible(), c.loginShown);
        // Holds even while the login panel covers it: isVisible() does not consider widgets lying
        // on top.
        EXPECT_TRUE(Child<TSplashPanel>(*splash, "GroupSelectPanel")->isVisible());
        EXPECT_EQ(splash->windowTitle(), QStringLiteral("SplashScreen"));
        EXPECT_EQ(splash->size(), QSize(600, 439));
        // The three panels lie at one place, the update panel on top.
        EXPECT_EQ(Child<TSplashPanel>(*splash, "LoginPanel")->geometry(), QRect(63, 272, 475, 99));
        EXPECT_EQ(Child<TSplashPanel>(*splash, "UpdatePanel")->geometry(), QRect(63, 272, 475, 99));
        EXPECT_EQ(Child<TSplashPanel>(*splash, "GroupSelectPanel")->geometry(),
                  QRect(63, 272, 475, 99));
        EXPECT_TRUE(Child<QPushButton>(*splash, "LoginCancelButton") != nullptr);
        // click() works on an enabled button even when its panel is hidden, so the same check
        // serves the cases without login.
        Child<QPushButton>(*splash, "LoginCancelButton")->click();
        EXPECT_EQ(splash->SplashChoice(), kSplashCancel);
    }
}

struct ModeCase
{
    const char *what;
    // Cast to TStartMode by the test; kept as a number so that it can go into the test's name.
    uint8_t mode;
    bool session;
    QStringList calls;
    bool loginShown;
    // Failure messages show the label instead of the raw bytes of the struct.
    friend void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.what; }
};

class StartMode : public SplashForm, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(StartMode, RunsTheUpdatePlugsOncePerProcess)
{
    const ModeCase c = GetParam();
    // Online with a usable login panel, so that the panel is up before HandleStartMode and
    // `loginShown` tells whether the mode took it away.
    AppContext().OfflineMode = false;
    host.loginPossible = true;
    host.sessionOk = c.session;
    AppContext().StartMode = TStartMode(c.mode);
    auto splash = TSplashForm::Create(host);
    splash->show();
    // Creation has already logged its own plugs; only those of HandleStartMode are to be compared.
    host.calls.clear();
    splash->HandleStartMode();
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(Child<TSplashPanel>(*splash, "LoginPanel")->isVisible(), c.loginShown);
    EXPECT_FALSE(Child<TSplashPanel>(*splash, "UpdatePanel")->isVisible());
    host.calls.clear();
    // The fixture resets the handled mark before each test, so the first call ran; this second one
    // must do nothing.
    splash->HandleStartMode();
    EXPECT_TRUE(host.calls.isEmpty());
}

// For mode 2, a kept session leads to the remembered user and the data update, while a lost one
// skips both and leaves the login panel up. Mode 3 opens the catalogue without a data update, and
// mode 1 ends the program without opening it.
INSTANTIATE_TEST_SUITE_P(
    Table, StartMode,
    ::testing::Values(
        ModeCase {"normal start", 0, true, {}, true},
        ModeCase {"new executable copies itself", 1, true, {"RunDataUpdate", "Terminate"}, false},
        ModeCase {"after a successful copy, session kept",
                  2,
                  true,
                  {"EnsureSession(1)", "RememberUser", "RunDataUpdate(panel shown)", "OpenCatalog"},
                  false},
        ModeCase {"after a successful copy, session lost",
                  2,
                  false,
                  {"EnsureSession(1)", "OpenCatalog"},
                  true},
        ModeCase {"after a failed copy",
                  3,
                  true,
                  {"EnsureSession(1)", "RememberUser", "OpenCatalog"},
                  false}),
    [](const ::testing::TestParamInfo<ModeCase> &info) {
        // GoogleTest needs unique names of letters, digits and underscores. Mode 2 occurs twice,
        // giving "mode2" and "mode2_no_session".
        return "mode" + std::to_string(info.param.mode) + (info.param.session ? "" : "_no_session");
    });

TEST_F(SplashForm, PanelsShowThePictureBehindThemAndCoverThePanelsBeneath)
{
    AppContext().OfflineMode = false;
    host.loginPossible = true; // login panel over the filled group panel
    auto splash = TSplashForm::Create(host);
    splash->show();
    ASSERT_TRUE(Child<TSplashPanel>(*splash, "LoginPanel")->transparentLook());
    // Both images get the same opaque format, so equal colours compare as equal pixel values.
    const QImage shot = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage picture;
    LoadResourcePicture(QStringLiteral("SPLASHIMG"), picture);
    picture = picture.convertToFormat(QImage::Format_RGB32);
    // The same coordinates index both images, so the comparison makes sense only at equal sizes.
    ASSERT_EQ(shot.size(), picture.size());

    // Inside the login panel, away from its controls, the picture shows.
    for (const QPoint p : {QPoint(63 + 20, 272 + 50), QPoint(63 + 300, 272 + 90)})
        EXPECT_EQ(shot.pixel(p), picture.pixel(p)) << p.x() << "," << p.y();
    // Where the group panel's vendor list lies beneath, the login panel's own list is drawn:
    // the lists do not show through each other, and nothing of the group panel leaks out.
    const QPoint vendorListBeneath(63 + 221, 272 + 36); // between the user list and the password
    EXPECT_EQ(shot.pixel(vendorListBeneath), picture.pixel(vendorListBeneath));

    // Hiding the login panel uncovers the group panel.
    splash->HideLoginPanel();
    const QImage uncovered = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The same point now differs from the picture, which proves that the group panel really draws
    // there and that the equality above was no accident of the chosen point.
    EXPECT_NE(uncovered.pixel(vendorListBeneath), picture.pixel(vendorListBeneath));
}

TEST_F(SplashForm, MissingSplashPictureLeavesAWhiteWindow)
{
    // The resource is there in every build; a white start picture is what a missing one gives.
    QImage white(TSplashForm::kWidth, TSplashForm::kHeight, QImage::Format_RGB32);
    // Red first, so that white can come only from the failed load and not from the image's earlier
    // content.
    white.fill(Qt::red);
    LoadResourcePicture(QStringLiteral("NOSPLASH"), white);
    EXPECT_EQ(white.pixel(300, 200), qRgb(255, 255, 255));
    auto splash = TSplashForm::Create(host);
    EXPECT_EQ(Child<TImageBox>(*splash, "SplashImage")->picture().size(), QSize(600, 439));
}

} // namespace
