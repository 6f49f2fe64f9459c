// THomeMadeButton tests: every look of its table, the pressed caption, clicks only when enabled.
#include "widgets/HomeMadeButton.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Brings a button into each state by its public calls and by mouse events, then reads back its
// look, pen colours and caption offset instead of comparing pixels. The look follows from three
// inputs: enabled, default mark and mouse over. The table fixes which one wins: disabled goes
// before hot, hot before default, and default before plain.
struct LookCase
{
    const char *what;
    bool enabled;
    int mark;
    bool hot;
    THomeMadeButton::Look look;
    QColor inner;
    QColor outer;
    bool outerVisible;
};

// Sends the event straight to the button, so the real mouse pointer plays no part. sendEvent
// returns after delivery, so the look can be read at once.
void Hover(THomeMadeButton &button, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
    }
}

TEST(HomeMadeButton, EveryLookOfTheTable)
{
    const QColor navy(0, 0, 128), grey(128, 128, 128), silver(192, 192, 192);
    const QColor sky(166, 202, 240), orange(252, 210, 121);
    // The plain look still has an orange outer pen that is not visible, so colour and visibility
    // are checked apart.
    const std::vector<LookCase> table = {
        {"disabled", false, 1, false, THomeMadeButton::Look::Disabled, grey, silver, true},
        {"disabled, mouse over it", false, 0, true, THomeMadeButton::Look::Disabled, grey, silver,
         true},
        {"default", true, 1, false, THomeMadeButton::Look::Default, navy, sky, true},
        {"plain", true, 0, false, THomeMadeButton::Look::Plain, navy, orange, false},
        {"hot", true, 0, true, THomeMadeButton::Look::Hot, navy, orange, true},
        {"hot default", true, 1, true, THomeMadeButton::Look::Hot, navy, orange, true},
    };
    for (const LookCase &c : table) {
        SCOPED_TRACE(c.what);
        THomeMadeButton button;
        button.resize(90, 20);
        button.setDefaultMark(c.mark);
        if (c.enabled)
            button.enableButton();
        else
            button.disableButton();
        Hover(button, c.hot);
        EXPECT_EQ(button.look(), c.look);
        EXPECT_EQ(button.innerPenColor(), c.inner);
        EXPECT_EQ(button.outerPenColor(), c.outer);
        EXPECT_EQ(button.outerPenVisible(), c.outerVisible);
        // Leaving restores the look of the mark.
        Hover(button, false);
        // The enabled and marked state was not touched, so only the hot look has to disappear.
        EXPECT_NE(button.look(), THomeMadeButton::Look::Hot);
    }
}

TEST(HomeMadeButton, PressMovesCaptionAndClickNeedsEnabled)
{
    THomeMadeButton button;
    button.resize(90, 20);
    button.show();
    QSignalSpy clicks(&button, &THomeMadeButton::clicked);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(45, 10));
    // Read between press and release, the only time the caption is shifted.
    EXPECT_EQ(button.captionOffset(), QPoint(1, 1));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(45, 10));
    EXPECT_EQ(button.captionOffset(), QPoint(0, 0));
    EXPECT_EQ(clicks.count(), 1);

    // Released outside: no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(45, 10));
    // The button is 90 wide, so x = 200 lies outside it and the press is given up.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(clicks.count(), 1);

    button.disableButton();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(45, 10));
    EXPECT_EQ(button.captionOffset(), QPoint(0, 0));
    // Still the one click from the first press.
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace
