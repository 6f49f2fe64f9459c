// TToolPanel: the captioned panel the navigation area stacks, one per group of navigation
// controls.
#pragma once

#include <QColor>
#include <QWidget>

class QToolButton;
class QLabel;

// A navigation-pane tool panel: a caption strip with a gradient, a bold caption and an optional
// close button, over a body that holds the panel's controls (give `body()` a layout).
class TToolPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TToolPanel(const QString &caption = QString(), QWidget *parent = nullptr);

    QString caption() const;
    void setCaption(const QString &caption);

    bool closeButtonVisible() const { return m_closeVisible; }
    void setCloseButtonVisible(bool visible);

    QWidget *body() const { return m_body; }

    // The caption strip's gradient, top to bottom; resetGradient gives back the shared look.
    void setGradient(const QColor &top, const QColor &bottom);
    void resetGradient();
    QColor gradientTop() const { return m_top; }
    QColor gradientBottom() const { return m_bottom; }
    static const QColor kDefaultTop;
    static const QColor kDefaultBottom;

    static constexpr int kCaptionHeight = 22;

signals:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_strip;
    QLabel *m_caption;
    QToolButton *m_close;
    QWidget *m_body;
    QColor m_top = kDefaultTop;
    QColor m_bottom = kDefaultBottom;
    bool m_closeVisible = true;
    friend class TToolPanelStrip;
};
