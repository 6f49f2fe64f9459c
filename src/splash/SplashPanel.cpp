// TSplashPanel: painting the picture beneath it as its background, then its outline.
#include "splash/SplashPanel.h"

#include "widgets/ImageBox.h"

#include <QPainter>

TSplashPanel::TSplashPanel(TImageBox *backdrop, QWidget *parent)
    : QWidget(parent)
    , m_backdrop(backdrop)
{
}

void TSplashPanel::setBrush(const QColor &brush)
{
    m_brush = brush;
    update();
}

void TSplashPanel::setPen(const QColor &pen)
{
    m_pen = pen;
    update();
}

void TSplashPanel::setTransparentLook(bool transparent)
{
    m_transparent = transparent;
    update();
}

void TSplashPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_transparent && m_backdrop) {
        painter.save();
        // The picture as the backdrop shows it, moved into this panel's coordinates.
        painter.translate(m_backdrop->mapTo(window(), QPoint()) - mapTo(window(), QPoint()));
        m_backdrop->paintPicture(painter);
        painter.restore();
    } else {
        painter.fillRect(rect(), palette().window());
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_pen, 1));
    painter.setBrush(m_brush.isValid() ? QBrush(m_brush) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
