// TPictureViewer: the viewer's layout, its size for the picture and the screen, zoom and the
// stepping through the part's pictures.
#include "details/PictureViewer.h"

#include "widgets/ImageBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
// Steps in and out cancel each other: 1.25 times 1 / 1.25 is 1, unless setZoom limits one of them.
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 8.0;
constexpr double kMaxZoomedPixels = 40e6; // the scaled picture is cached; keep it bounded
} // namespace

// The viewer has two modes, told apart by m_zoom: at 0 the scroll area stretches the picture box
// to its viewport, above 0 the box has a fixed size and can be scrolled. The box is made without a
// parent because setWidget below hands it to the scroll area.
TPictureViewer::TPictureViewer(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_image(new TImageBox)
    , m_scroll(new QScrollArea(this))
    , m_zoomLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("ImageForm"));
    m_image->setObjectName(QStringLiteral("ShowImage"));
    setMinimumSize(50, 50);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll->setObjectName(QStringLiteral("ImageScrollBox"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidgetResizable(true); // fitted: the picture box fills the window
    m_scroll->setWidget(m_image);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The wheel has to be caught here, before the scroll area turns it into scrolling; see
    // eventFilter.
    m_scroll->viewport()->installEventFilter(this);
    // The arrow keys go through the pictures, not to the scroll bars.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_image->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll, 1);
    auto *status = new QStatusBar(this);
    status->setFixedHeight(19);
    status->setSizeGripEnabled(true);
    m_zoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
    status->addPermanentWidget(m_zoomLabel); // empty while the picture is fitted
    layout->addWidget(status);
}

QSize TPictureViewer::loadPicture(const QString &caption, const QString &file)
{
    setWindowTitle(caption);
    // Kept even when no picture comes of the file, since stepPicture finds its place in the list
    // by this name.
    m_file = file;
    const std::optional<QSize> natural = ShowPictureInImage(m_image, file);
    // An empty size marks "no picture": setZoom then does nothing and fitScale returns 1.
    m_natural = natural.value_or(QSize());
    fitToWindow();
    return m_natural;
}

QSize TPictureViewer::preparePicture(const QString &caption, const QString &file, QScreen *screen)
{
    const QSize size = loadPicture(caption, file);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    // The screen limit is applied last, so it wins over the 600 x 400 minimum. A 100 x 80 picture
    // gives a 600 x 400 window.
    const int w = std::min(std::max(size.width(), 600), area.width());
    const int h = std::min(std::max(size.height(), 400), area.height());
    resize(w, h);
    // The screen's own origin is added because a second screen need not start at 0, 0.
    move(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2);
    return size;
}

void TPictureViewer::showPicture(const QString &caption, const QString &file, QScreen *screen)
{
    preparePicture(caption, file, screen);
    exec();
}

void TPictureViewer::setPictureList(const QList<std::pair<QString, QString>> &pictures)
{
    m_pictures = pictures;
}

bool TPictureViewer::stepPicture(int direction)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_pictures.size(); ++i) {
        // When a file is listed twice, its last entry counts as the current one.
        if (m_pictures.at(i).second == m_file)
            at = i;
    }
    const qsizetype next = at + direction;
    // An unknown file needs its own check: at -1, a step of +1 would give 0 and pass as a valid
    // index.
    if (at < 0 || next < 0 || next >= m_pictures.size())
        return false;
    loadPicture(m_pictures.at(next).first, m_pictures.at(next).second);
    return true;
}

double TPictureViewer::fitScale() const
{
    if (m_natural.isEmpty())
        return 1.0;
    const QSize area = m_scroll->viewport()->size();
    // The tighter side decides: a 1000 x 500 picture in an 800 x 600 viewport gives min(0.8, 1.2)
    // = 0.8. Small pictures give more than 1.
    return std::min(double(area.width()) / m_natural.width(),
                    double(area.height()) / m_natural.height());
}

void TPictureViewer::fitToWindow()
{
    m_zoom = 0;
    m_scroll->setWidgetResizable(true);
    m_zoomLabel->clear();
}

void TPictureViewer::setZoom(double scale)
{
    if (m_natural.isEmpty())
        return;
    const double pixels = double(m_natural.width()) * m_natural.height();
    // For 10000 x 8000 pixels the limit is sqrt(40e6 / 80e6), about 0.71, so even showActualSize
    // stops at 71%.
    const double most = std::min(kMaxZoom, std::sqrt(kMaxZoomedPixels / pixels));
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    m_zoom = std::clamp(scale, kMinZoom, std::max(kMinZoom, most));
    // Must precede the resize: a resizable scroll area would set the box back to the viewport's
    // size.
    m_scroll->setWidgetResizable(false);
    m_image->resize(std::max(1, int(std::lround(m_natural.width() * m_zoom))),
                    std::max(1, int(std::lround(m_natural.height() * m_zoom))));
    m_zoomLabel->setText(QString::number(qRound(m_zoom * 100)) + QLatin1Char('%'));
}

void TPictureViewer::zoomBy(double factor)
{
    zoomAround(QRectF(m_scroll->viewport()->rect()).center(), factor);
}

void TPictureViewer::zoomAround(const QPointF &at, double factor)
{
    // The point of the picture under `at` (viewport coordinates) stays where it is.
    const double before = m_zoom > 0 ? m_zoom : fitScale();
    const QPointF picturePoint
        = (at - QPointF(m_image->pos()) - QPointF(m_image->pictureRect().topLeft())) / before;
    setZoom(before * factor);
    // With picture point (400, 300) under (200, 100), zooming from 1 to 1.25 scrolls to (500 -
    // 200, 375 - 100) = (300, 275). The scroll bars limit this to their range, which follows the
    // box resized by setZoom, so near an edge the point can still shift.
    const QPointF target = picturePoint * m_zoom - at;
    m_scroll->horizontalScrollBar()->setValue(int(target.x()));
    m_scroll->verticalScrollBar()->setValue(int(target.y()));
}

void TPictureViewer::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Plus:
    // The equals key counts as plus, so zooming in needs no Shift where both share a key. Ctrl is
    // not required here, unlike for 0 and 1.
    case Qt::Key_Equal:
        zoomBy(kZoomStep);
        return;
    case Qt::Key_Minus:
        zoomBy(1 / kZoomStep);
        return;
    case Qt::Key_0:
        if (ctrl) {
            fitToWindow();
            return;
        }
        break;
    case Qt::Key_1:
        if (ctrl) {
            showActualSize();
            return;
        }
        break;
    case Qt::Key_Left:
        // The result is ignored, so at the end of the list the key is used up without effect.
        stepPicture(-1);
        return;
    case Qt::Key_Right:
        stepPicture(+1);
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event); // Esc closes
}

bool TPictureViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int steps = wheel->angleDelta().y();
        // A purely sideways wheel movement has no vertical part and is left to the scroll area.
        if (steps == 0)
            return false;
        // Only the direction counts, so one wheel event is one zoom step however large its delta.
        zoomAround(wheel->position(), steps > 0 ? kZoomStep : 1 / kZoomStep);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
