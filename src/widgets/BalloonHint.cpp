// TBalloonHint: building, placing and painting the balloon (its outline also cuts the window).
#include "widgets/BalloonHint.h"

#include "core/Translation.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

namespace {
// Lays out an icon, a title, a text and a close button in a frameless tool-tip window shaped like
// a speech balloon. showAt fills the labels, sizes the window, places it by its anchor within the
// screen, and starts or stops the timer. The timer and the close button both end in hideHint.
// shape() supplies the one outline that resizeEvent cuts the window to and paintEvent draws, so
// the mask and the painting agree.
const QColor kFill(0xff, 0xff, 0xe6);
const QColor kBorder(0x76, 0x76, 0x76);
constexpr int kRadius = 8;
constexpr int kTailX = 18; // the pointer's tip, from the balloon's left edge
} // namespace

TBalloonHint::TBalloonHint(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    , m_iconLabel(new QLabel(this))
    , m_title(new QLabel(this))
    , m_text(new QLabel(this))
    , m_close(new QToolButton(this))
{
    // Keeps the keyboard focus in the window the user is working in when the hint appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // Plain text makes any markup in the title or the text show literally instead of being
    // interpreted.
    m_title->setTextFormat(Qt::PlainText);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setMaximumWidth(300);
    QPalette palette = this->palette();
    // The balloon's fill is a fixed pale colour, so the text colour is fixed too; a dark theme's
    // light text would be hard to read on it.
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    m_close->setObjectName(QStringLiteral("balloonCloseButton"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    m_close->setIconSize(QSize(10, 10));
    m_close->setFixedSize(16, 16);
    m_close->setToolTip(_("Close"));
    connect(m_close, &QToolButton::clicked, this, &TBalloonHint::hideHint);

    auto *layout = new QGridLayout(this);
    // The pointer takes up the top kTail pixels of the window, so the contents start below it, at
    // 12 + 8 = 20.
    layout->setContentsMargins(10, kTail + 8, 6, 10);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(4);
    layout->addWidget(m_iconLabel, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(m_title, 0, 1);
    layout->addWidget(m_close, 0, 2, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(m_text, 1, 1, 1, 2);

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TBalloonHint::hideHint);
    // The member's initial value alone shows nothing; this call loads its pixmap into the label.
    setIcon(m_icon);
}

void TBalloonHint::setIcon(Icon icon)
{
    m_icon = icon;
    QStyle::StandardPixmap which = QStyle::SP_MessageBoxWarning;
    switch (icon) {
    case Icon::None:
        m_iconLabel->clear();
        m_iconLabel->hide();
        return;
    case Icon::Information:
        which = QStyle::SP_MessageBoxInformation;
        break;
    case Icon::Warning:
        which = QStyle::SP_MessageBoxWarning;
        break;
    case Icon::Error:
        which = QStyle::SP_MessageBoxCritical;
        break;
    }
    m_iconLabel->setPixmap(style()->standardIcon(which, nullptr, this).pixmap(24, 24));
    m_iconLabel->show();
}

QString TBalloonHint::title() const
{
    return m_title->text();
}

QString TBalloonHint::text() const
{
    return m_text->text();
}

void TBalloonHint::showAt(QWidget *anchor, const QString &title, const QString &text, int timeoutMs)
{
    m_anchor = anchor;
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_text->setText(text);
    // Must come before the placement, which uses width() and height() to keep the balloon on the
    // screen.
    adjustSize();

    // The pointer's tip sits on the middle of the control; the balloon opens right and down,
    // and is moved back inside the screen when it would leave it.
    QPoint tip = anchor ? anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()))
                        : QPoint(0, 0);
    // shape() draws the tip at the same kTailX, so this shift puts the drawn tip on the control.
    QPoint topLeft = tip - QPoint(kTailX, 0);
    if (QScreen *screen = anchor ? anchor->screen() : this->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one when the balloon is
        // wider than the screen, which std::clamp does not allow. With an area from 0 to 1919 and
        // a width of 300, a left edge of 1882 becomes 1619.
        topLeft.setX(
            std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
        topLeft.setY(
            std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(topLeft);
    show();
    raise();
    // start() also restarts a timer still running from an earlier hint; stop() cancels it, so that
    // it cannot close a hint meant to stay open.
    if (timeoutMs > 0)
        m_timer.start(timeoutMs);
    else
        m_timer.stop();
}

void TBalloonHint::hideHint()
{
    m_timer.stop();
    // A hint that is already hidden emits no second closed().
    if (!isVisible())
        return;
    hide();
    emit closed();
}

QPainterPath TBalloonHint::shape() const
{
    // The half-pixel inset centres the one-pixel pen on whole pixels, so the border is not cut off
    // at the window's edge.
    const QRectF body(0.5, kTail + 0.5, width() - 1.0, height() - kTail - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, kRadius, kRadius);
    QPainterPath tail;
    tail.moveTo(kTailX, 0.5);
    // The pointer's base lies one pixel inside the body, whose top is at kTail + 0.5. The overlap
    // lets united() merge both into one outline with no line across the base.
    tail.lineTo(kTailX + 16, kTail + 1.5);
    tail.lineTo(kTailX - 2, kTail + 1.5);
    tail.closeSubpath();
    return path.united(tail);
}

void TBalloonHint::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a compositor a window cannot be see-through: cut it to the balloon's outline.
    setMask(QRegion(shape().toFillPolygon().toPolygon()));
}

void TBalloonHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kBorder, 1));
    painter.setBrush(kFill);
    painter.drawPath(shape());
}
