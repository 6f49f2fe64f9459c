// TToolPanel and its TToolPanelStrip: the caption strip with its gradient, the close button and
// the panel's frame.
#include "widgets/ToolPanel.h"

#include "core/Translation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kBorder(0xa3, 0xb1, 0xc4);
const QColor kCaptionText(0x1d, 0x2b, 0x3e);
} // namespace

// The caption strip paints its own gradient so the panel looks the same under every style.
class TToolPanelStrip : public QWidget
{
public:
    // Keeps a pointer to the panel because the gradient colours live there and are read afresh at
    // each paint.
    explicit TToolPanelStrip(TToolPanel *panel)
        : QWidget(panel)
        , m_panel(panel)
    {
        setFixedHeight(TToolPanel::kCaptionHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Both ends have x = 0, so the colour changes only from top to bottom.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_panel->m_top);
        gradient.setColorAt(1, m_panel->m_bottom);
        painter.fillRect(rect(), gradient);
        painter.setPen(kBorder);
        // The separator takes the strip's last pixel row, which the bottom margin of the strip's
        // layout keeps free of the caption and the button.
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }

private:
    TToolPanel *m_panel;
};

// The strip is the parent of the caption and the button, so it must be initialised before them;
// member declaration order decides that.
TToolPanel::TToolPanel(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_strip(new TToolPanelStrip(this))
    , m_caption(new QLabel(caption, m_strip))
    , m_close(new QToolButton(m_strip))
    , m_body(new QWidget(this))
{
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, kCaptionText);
    m_caption->setPalette(palette);
    // Plain text makes a caption containing markup characters appear literally.
    m_caption->setTextFormat(Qt::PlainText);

    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setAutoRaise(true);
    // Clicking the button leaves the keyboard focus where it was.
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    m_close->setIconSize(QSize(12, 12));
    m_close->setFixedSize(18, 18);
    m_close->setToolTip(_("Close"));
    connect(m_close, &QToolButton::clicked, this, &TToolPanel::closeClicked);

    auto *stripLayout = new QHBoxLayout(m_strip);
    stripLayout->setContentsMargins(6, 0, 2, 1);
    stripLayout->setSpacing(2);
    // The stretch gives the caption all spare width, which keeps the button at the right edge.
    stripLayout->addWidget(m_caption, 1);
    stripLayout->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    // One pixel is left free on each side because children paint over their parent and would
    // otherwise hide the frame drawn in paintEvent.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_strip);
    layout->addWidget(m_body, 1);
}

QString TToolPanel::caption() const
{
    return m_caption->text();
}

void TToolPanel::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}

void TToolPanel::setCloseButtonVisible(bool visible)
{
    // The wish is stored separately, as a child's isVisible() is also false whenever the panel
    // itself is hidden.
    m_closeVisible = visible;
    m_close->setVisible(visible);
}

const QColor TToolPanel::kDefaultTop {0xf3, 0xf6, 0xfa};
const QColor TToolPanel::kDefaultBottom {0xc9, 0xd4, 0xe3};

void TToolPanel::resetGradient()
{
    setGradient(kDefaultTop, kDefaultBottom);
}

void TToolPanel::setGradient(const QColor &top, const QColor &bottom)
{
    m_top = top;
    m_bottom = bottom;
    // Only the strip uses these colours, so the body need not be repainted.
    m_strip->update();
}

void TToolPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(kBorder);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height: for a 100x50
    // panel, a 99x49 rectangle covers columns 0 to 99 and rows 0 to 49, while the full size would
    // lose its right and bottom edges.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
