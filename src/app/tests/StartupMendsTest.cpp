// The entry point's guard against every kind of error, and the application's icon on the windows.
#include "app/DravokApplication.h"
#include "app/MainWindow.h"
#include "core/Exceptions.h"
#include "dialogs/AboutWindow.h"

#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

TEST(StartupGuard, EveryErrorReachesTheErrorBox)
{
    struct Case
    {
        const char *name;
        // The bodies below name their return type because a lambda that only throws would return
        // void, which does not fit a function returning int.
        std::function<int()> body;
        QString shown;
    };
    const Case cases[] = {
        {"ours", []() -> int { throw EComCodeException(QStringLiteral("Catalogue broken.")); },
         QStringLiteral("Catalogue broken.")},
        {"bad_alloc", []() -> int { throw std::bad_alloc(); }, QStringLiteral("Out of memory.")},
        {"standard", []() -> int { throw std::runtime_error("disk on fire"); },
         QStringLiteral("disk on fire")},
        {"anything", []() -> int { throw 42; }, QStringLiteral("Unknown error.")},
    };
    for (const Case &c : cases) {
        QString shown;
        // Set before the guarded call, which comes back only after the error box is closed. The
        // timer fires inside the box's own event loop, reads the text and closes it; without
        // accept() the test would hang.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << c.name;
            shown = box->text();
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            box->accept();
        });
        EXPECT_EQ(RunGuarded(c.body), 1) << c.name;
        EXPECT_EQ(shown, c.shown) << c.name;
    }
    EXPECT_EQ(RunGuarded([] { return 0; }), 0) << "a normal end passes its code on";
}

TEST(ApplicationIcon, WindowsAndTheAboutWindowShowIt)
{
    InstallApplicationIcon();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    ASSERT_FALSE(icon.availableSizes().isEmpty()) << "the icon comes from the resources";
    TMainWindow form;
    // Copies of one icon share their cache key, so equal keys show that the window has the
    // application's icon and not merely a similar one.
    EXPECT_EQ(form.windowIcon().cacheKey(), icon.cacheKey());
    TAboutWindow about(QStringLiteral("Dravok Catalog"), QString());
    auto *image = about.findChild<QLabel *>(QStringLiteral("IconImage"));
    ASSERT_NE(image, nullptr);
    const QImage shown = image->pixmap().toImage();
    EXPECT_EQ(shown, icon.pixmap(32, 32).toImage()) << "the application's own icon";
    EXPECT_TRUE(shown.hasAlphaChannel()) << "on a transparent background";
    // The icon belongs to the whole application, so it is cleared for the tests that follow.
    QApplication::setWindowIcon(QIcon());
}
