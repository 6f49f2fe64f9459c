// TNumberEdit, TToolPanel and TBalloonHint tests: typing rules and values, the caption and
// close button, and where the balloon opens and when it closes.
#include "testsupport/Waits.h"
#include "widgets/BalloonHint.h"
#include "widgets/NumberEdit.h"
#include "widgets/ToolPanel.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives three widgets through their public calls and simulated keys and clicks, and checks the
// state that a user would see. The number tests change the default locale, which the whole process
// shares, and put the C locale back at their end. They therefore use EXPECT checks, which carry on
// after a failure, where an ASSERT would return before the reset. The panel and balloon tests need
// their widgets shown, because isVisible() is true only for a widget that is really on screen with
// its parents.
struct TypingCase
{
    int decimals;
    bool negative;
    const char *typed;
    bool accepted;
};

TEST(NumberEdit, AcceptsOnlyNumbersOfItsKind)
{
    // An empty text and a lone minus are accepted because they are steps on the way to a number;
    // "1.255" fails for having three decimals where two are allowed.
    const std::vector<TypingCase> table = {
        {0, true, "12", true},   {0, true, "-3", true},     {0, false, "-3", false},
        {0, true, "1.5", false}, {2, true, "1.25", true},   {2, true, "1.255", false},
        {2, true, "1,5", true},  {2, true, "1.2.3", false}, {2, false, "", true},
        {2, true, "12a", false}, {2, true, "-", true},      {2, true, "+1", false},
    };
    QLocale::setDefault(QLocale(QLocale::German)); // a comma as the user's separator
    for (const TypingCase &c : table) {
        TNumberEdit edit;
        edit.setDecimals(c.decimals);
        edit.setAllowNegative(c.negative);
        // Under the German locale both "1,5" and "1.25" pass, so the point is taken next to the
        // user's own separator.
        EXPECT_EQ(edit.acceptsText(QString::fromLatin1(c.typed)), c.accepted)
            << c.typed << " decimals " << c.decimals;
    }
    QLocale::setDefault(QLocale::c());
}

TEST(NumberEdit, RefusesValuesBeyondItsMaximum)
{
    QLocale::setDefault(QLocale(QLocale::German));
    TNumberEdit edit;
    edit.setDecimals(2);
    edit.setMaximum(9999);
    // The limit holds for the size of the number on both sides of zero: -9999 passes and -10000
    // does not. It goes by value and not by length, so "0009999" passes.
    for (const auto &[typed, accepted] :
         std::vector<std::pair<const char *, bool>> {{"9999", true},
                                                     {"9999,00", true},
                                                     {"9999,01", false},
                                                     {"10000", false},
                                                     {"-9999", true},
                                                     {"-10000", false},
                                                     {"0009999", true},
                                                     {"", true},
                                                     {",", true}})
        EXPECT_EQ(edit.acceptsText(QString::fromLatin1(typed)), accepted) << typed;
    // Typing goes through the same rule: the digit that would pass the maximum is refused.
    edit.show();
    // After "1234" the key 5 would make 12345, above 9999, and so would the 6 that follows, so
    // both are dropped.
    QTest::keyClicks(&edit, QStringLiteral("123456"));
    EXPECT_EQ(edit.text(), QStringLiteral("1234"));
    EXPECT_DOUBLE_EQ(edit.value(), 1234);
    QLocale::setDefault(QLocale::c());
}

TEST(NumberEdit, TypedCommaOrPointIsTheDecimalSeparatorInAnyLocale)
{
    // "55,7" typed under a point locale once lost its comma and read 557.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::Russian)}) {
        QLocale::setDefault(locale);
        for (const char *typed : {"55,7", "55.7"}) {
            TNumberEdit edit;
            edit.setDecimals(2);
            edit.setAllowNegative(false);
            QTest::keyClicks(&edit, QString::fromLatin1(typed));
            EXPECT_EQ(edit.text(), QString::fromLatin1(typed)) << "nothing typed is dropped";
            EXPECT_DOUBLE_EQ(edit.value(), 55.7) << typed << " " << locale.name().toStdString();
            // The comma is refused but the digit after it is taken: "55,7" becomes "55,71".
            QTest::keyClicks(&edit, QStringLiteral(",1"));
            EXPECT_EQ(edit.text(), QString::fromLatin1(typed) + QLatin1Char('1'))
                << "a second separator is refused, the value is not changed behind the user";
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST(NumberEdit, ZeroShowsEmptyAndEmptyCountsAsZero)
{
    QLocale::setDefault(QLocale(QLocale::German));
    TNumberEdit edit;
    edit.setDecimals(2);
    QSignalSpy changes(&edit, &TNumberEdit::valueChanged);
    edit.setValue(1.5);
    EXPECT_EQ(edit.text(), QStringLiteral("1,5"));
    EXPECT_DOUBLE_EQ(edit.value(), 1.5);
    edit.setText(QStringLiteral("2.25")); // the point works whatever the locale
    EXPECT_DOUBLE_EQ(edit.value(), 2.25);
    edit.setValue(0);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_DOUBLE_EQ(edit.value(), 0.0);
    // One report for each change: to 1.5, to 2.25 through setText, and to 0.
    EXPECT_EQ(changes.count(), 3);

    TNumberEdit teeth; // whole numbers, not below 0
    teeth.setAllowNegative(false);
    // With negatives not allowed, -4 ends up as zero, which is shown as an empty text.
    teeth.setValue(-4);
    EXPECT_TRUE(teeth.text().isEmpty());
    // Each key is judged by itself: the minus and the x are refused, 2 and 7 remain and read as
    // 27.
    QTest::keyClicks(&teeth, QStringLiteral("-2x7"));
    EXPECT_EQ(teeth.intValue(), 27);
    QLocale::setDefault(QLocale::c());
}

TEST(ToolPanel, CaptionAndCloseButton)
{
    TToolPanel panel(QStringLiteral("Filter"));
    panel.resize(250, 120);
    panel.show();
    QSignalSpy closes(&panel, &TToolPanel::closeClicked);
    // Found by its object name, so renaming the button breaks this test.
    auto *close = panel.findChild<QToolButton *>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    close->click();
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(panel.caption(), QStringLiteral("Filter"));
    // The body must start below the 22-pixel caption strip and not under it.
    EXPECT_GE(panel.body()->y(), TToolPanel::kCaptionHeight);

    panel.setCloseButtonVisible(false); // the information area has none
    EXPECT_FALSE(close->isVisible());
}

TEST(BalloonHint, OpensRightAndDownOfItsControlAndClosesByItself)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto *link = new QWidget(&window);
    link->setGeometry(40, 60, 120, 16);
    window.show();

    TBalloonHint hint;
    QSignalSpy closed(&hint, &TBalloonHint::closed);
    hint.showAt(link, QStringLiteral("Forgot Your Password?"),
                QStringLiteral("Use password recovery option."), 50);
    ASSERT_TRUE(hint.isVisible());
    // The middle of the link's lower edge, local point (60, 16), in screen coordinates. The
    // balloon has to start at that height, with its left edge no further right and its right edge
    // at least 100 pixels beyond.
    const QPoint tip = link->mapToGlobal(QPoint(link->width() / 2, link->height()));
    EXPECT_LE(hint.x(), tip.x());
    EXPECT_GE(hint.geometry().right(), tip.x() + 100);
    EXPECT_EQ(hint.y(), tip.y());
    // The balloon was opened with a time of 50, so it has to go without any click.
    DRAVOK_TRY_TRUE(!hint.isVisible(), 2000);
    EXPECT_EQ(closed.count(), 1);

    hint.showAt(link, QString(), QStringLiteral("text"), 0); // stays until closed
    // Waiting 80 outlasts the 50 of the first call, so neither a time of 0 nor a timer left over
    // from before may close the balloon.
    QTest::qWait(80);
    EXPECT_TRUE(hint.isVisible());
    hint.findChild<QToolButton *>(QStringLiteral("balloonCloseButton"))->click();
    EXPECT_FALSE(hint.isVisible());
    // The spy has counted since the first balloon: one close by time and one by the button.
    EXPECT_EQ(closed.count(), 2);
}

} // namespace
