// TPictureViewer: zoom by keys and wheel, 1:1 and fit, Left and Right through the pictures, Esc.
#include "details/PictureViewer.h"
#include "widgets/ImageBox.h"

#include <QImage>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {
// Writes a one-colour PNG of w x h pixels into the directory and returns its full path.
// QImage::save picks the format from the file suffix. A failed save marks the test as failed but
// does not stop it, and the path is returned all the same.
QString Picture(const QTemporaryDir &dir, const char *name, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QString file = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(file));
    return file;
}
} // namespace

TEST(ImageForm, ZoomsStepsThroughThePicturesAndCloses)
{
    // Declared before the form, so it is destroyed after it and the picture files outlive the
    // window that shows them.
    QTemporaryDir dir;
    const QString photo = Picture(dir, "photo.png", 400, 300);
    const QString scheme = Picture(dir, "scheme.png", 200, 100);
    TPictureViewer form;
    form.setPictureList({{QStringLiteral("Photo"), photo}, {QStringLiteral("Scheme"), scheme}});
    form.preparePicture(QStringLiteral("Photo"), photo, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.zoom(), 0) << "opens fitted";
    // While fitted, zoom() gives 0 rather than a factor, so the real scale is kept here as the
    // base for the steps checked below.
    const double fit = form.fitScale();
    EXPECT_GT(fit, 1.0) << "a small picture in a 600 x 400 window is scaled up";

    // The first step starts from the fitted scale, not from the 0 that zoom() reported. One step
    // up and two down end one step below it, at fit / 1.25.
    QTest::keyClick(&form, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(form.zoom(), fit * 1.25);
    QTest::keyClick(&form, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(form.zoom(), fit / 1.25);
    QTest::keyClick(&form, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(form.zoom(), 1.0);
    EXPECT_EQ(form.findChild<TImageBox *>(QStringLiteral("ShowImage"))->size(), QSize(400, 300))
        << "1:1";
    // Back to fitted, so that the wheel steps start from the same base as the key steps did.
    QTest::keyClick(&form, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(form.zoom(), 0);

    // The wheel zooms in and out.
    auto *viewport = form.findChild<QScrollArea *>(QStringLiteral("ImageScrollBox"))->viewport();
    const auto wheel = [&](int delta) {
        // An angle delta of 120 is one notch of a common wheel. sendEvent delivers at once and
        // takes no ownership, so the event can live on the stack.
        QWheelEvent event(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    };
    wheel(120);
    EXPECT_DOUBLE_EQ(form.zoom(), fit * 1.25);
    wheel(-120);
    wheel(-120);
    EXPECT_DOUBLE_EQ(form.zoom(), fit / 1.25);
    // Without a bound, 60 steps of 1.25 would enlarge the picture about 650,000 times.
    for (int i = 0; i < 60; ++i)
        wheel(120);
    EXPECT_LE(form.zoom(), 8.0) << "zoom is bounded";

    // Right goes to the scheme, fitted again, in the same window; Left back; no wrap-around.
    const QSize size = form.size();
    // The zoom is far from fitted at this point, so the 0 expected below shows that changing the
    // picture resets it.
    QTest::keyClick(&form, Qt::Key_Right);
    EXPECT_EQ(form.currentFile(), scheme);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Scheme"));
    EXPECT_EQ(form.zoom(), 0);
    EXPECT_EQ(form.size(), size);
    // The scheme is the last of the two pictures, so a second Right must leave it in place.
    QTest::keyClick(&form, Qt::Key_Right);
    EXPECT_EQ(form.currentFile(), scheme);
    QTest::keyClick(&form, Qt::Key_Left);
    EXPECT_EQ(form.currentFile(), photo);

    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}
