// TImageBox and ShowPictureInImage: fitting, cached scaling, clicks, and loading into a box.
#include "widgets/ImageBox.h"

#include "widgets/PictureLoader.h"

#include <QMouseEvent>
#include <QPainter>

TImageBox::TImageBox(QWidget *parent)
    : QWidget(parent)
{
    // Qt must keep painting what lies behind the box first, since the picture may cover only part
    // of it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TImageBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    // paintPicture compares only sizes, so without this a new picture with the same fitted size
    // would be drawn from the old cached pixmap.
    m_scaled = QPixmap();
    updateGeometry();
    update();
}

void TImageBox::clear()
{
    setPicture(QImage());
}

QRect TImageBox::pictureRect() const
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return {};
    // A 200x100 picture in a 100x100 box fits as 100x50 and, centred, starts at (0, 25).
    const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TImageBox::paintPicture(QPainter &painter) const
{
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    // A picture that already fits exactly is drawn as it is and never enters the cache.
    if (target.size() == m_picture.size()) {
        painter.drawImage(target.topLeft(), m_picture);
        return;
    }
    // Smooth scaling is costly; keep the result until the size or the picture changes.
    if (m_scaled.size() != target.size())
        m_scaled = QPixmap::fromImage(
            m_picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.drawPixmap(target.topLeft(), m_scaled);
}

QSize TImageBox::sizeHint() const
{
    return m_picture.isNull() ? QSize(50, 50) : m_picture.size();
}

void TImageBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPicture(painter);
}

void TImageBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void TImageBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The release counts only if the left button also went down on this box and the pointer is
    // still inside it, so dragging off cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    // Emitted last, when the pressed state is already reset and nothing here touches the box
    // again.
    if (click)
        emit clicked();
}

std::optional<QSize> ShowPictureInImage(TImageBox *box, const QString &name, QWidget *spacer)
{
    // Work on a copy of the current picture: a missing resource whitens it at its present size,
    // and an error thrown while loading leaves the box unchanged.
    QImage picture = box->picture();
    const std::optional<QSize> natural = LoadNamedPicture(name, picture);
    if (!natural)
        return natural;
    box->setPicture(picture);
    box->show();
    if (spacer)
        spacer->show();
    if (QWidget *panel = box->parentWidget(); panel && !panel->isWindow())
        panel->show();
    return natural;
}
