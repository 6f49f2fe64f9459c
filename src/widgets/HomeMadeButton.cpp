// THomeMadeButton: its looks, hover and press handling, and the painting of its two outlines.
#include "widgets/HomeMadeButton.h"

#include <QMouseEvent>
#include <QPainter>

// Paints a push button by hand and reports a press and release inside it through clicked(). The
// event handlers and setters only change the state flags and ask for a repaint. paintEvent then
// derives the outlines from those flags through look(), so no colour is stored that could fall out
// of step with the state.
const QColor THomeMadeButton::kSkyBlue(166, 202, 240);
const QColor THomeMadeButton::kLightOrange(252, 210, 121);

namespace {
const QColor kNavy(0, 0, 128);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
} // namespace

THomeMadeButton::THomeMadeButton(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void THomeMadeButton::setCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    update();
}

void THomeMadeButton::setDefaultMark(int mark)
{
    m_defaultMark = mark ? 1 : 0;
    update();
}

void THomeMadeButton::enableButton()
{
    m_enabled = true;
    // The pointer may already be over the button, in which case no enter event would follow to set
    // this.
    m_hot = underMouse();
    update();
}

void THomeMadeButton::disableButton()
{
    m_enabled = false;
    m_hot = false;
    // Forgets a press begun before the button was disabled, so its release does not click even if
    // the button is enabled again in between.
    m_pressed = false;
    update();
}

THomeMadeButton::Look THomeMadeButton::look() const
{
    // The order of the tests is the precedence: disabled hides hover, and hover hides the default
    // mark.
    if (!m_enabled)
        return Look::Disabled;
    if (m_hot)
        return Look::Hot;
    return m_defaultMark ? Look::Default : Look::Plain;
}

QColor THomeMadeButton::innerPenColor() const
{
    return m_enabled ? kNavy : kGrey;
}

QColor THomeMadeButton::outerPenColor() const
{
    switch (look()) {
    case Look::Disabled:
        return kSilver;
    case Look::Default:
        return kSkyBlue;
    case Look::Plain:
    case Look::Hot:
        break;
    }
    // Plain gets this colour too, but its outer outline is not drawn, as outerPenVisible() is
    // false for it.
    return kLightOrange;
}

bool THomeMadeButton::outerPenVisible() const
{
    return look() != Look::Plain;
}

void THomeMadeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1.5 is half the 3-pixel pen, so the outer stroke fills pixels 0 to 3 from the
    // edge. The inner line, inset by 3.5, follows right after it, from 3 to 4.
    const QRectF outer = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setBrush(Qt::white);
    painter.setPen(outerPenVisible() ? QPen(outerPenColor(), 3) : QPen(Qt::NoPen));
    painter.drawRoundedRect(outer, 6, 6);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(innerPenColor(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5), 4, 4);

    painter.setPen(m_enabled ? palette().color(QPalette::Active, QPalette::ButtonText)
                             : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(QRectF(rect()).translated(captionOffset()), Qt::AlignCenter, m_caption);
}

void THomeMadeButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_enabled) {
        m_hot = true;
        update();
    }
}

void THomeMadeButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_hot || m_pressed) {
        m_hot = false;
        // Leaving also drops the press, so a release after that emits nothing.
        m_pressed = false;
        update();
    }
}

void THomeMadeButton::mousePressEvent(QMouseEvent *event)
{
    if (m_enabled && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    // Accepted even when the button is disabled, so the press does not pass on to the parent
    // widget.
    event->accept();
}

void THomeMadeButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Kept before the flag is cleared below, because the decision to emit needs the state from
    // before the release.
    const bool wasPressed = m_pressed;
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        update();
    }
    event->accept();
    if (wasPressed && m_enabled && rect().contains(event->position().toPoint()))
        emit clicked();
}
