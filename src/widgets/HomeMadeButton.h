// THomeMadeButton: the self-drawn button of the splash window's update panel, with its own
// enabled state and default mark.
#pragma once

#include <QColor>
#include <QWidget>

// The home-made button of the update panel: an outer rounded rectangle (pen width 3), an inner
// rounded rectangle and a centred caption. It carries a default mark (0 or 1) and has its own
// enabled state; its pens follow the look table:
//   disabled                 inner grey, outer silver
//   enabled, default mark 1  inner navy, outer sky blue
//   enabled, default mark 0  inner navy, outer light orange, not drawn
//   enabled, mouse over it   inner navy, outer light orange
// While the mouse button is held down on it the caption moves one pixel right and down.
class THomeMadeButton : public QWidget
{
    Q_OBJECT
public:
    enum class Look { Disabled, Default, Plain, Hot };

    explicit THomeMadeButton(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    int defaultMark() const { return m_defaultMark; }
    void setDefaultMark(int mark); // SetButtonDefault

    bool isButtonEnabled() const { return m_enabled; }
    void enableButton(); // EnableButton
    void disableButton(); // DisableButton

    bool isHot() const { return m_hot; }
    bool isPressed() const { return m_pressed; }

    Look look() const;
    QColor innerPenColor() const;
    QColor outerPenColor() const;
    bool outerPenVisible() const;
    // Where the caption is drawn (moved by one pixel while pressed).
    QPoint captionOffset() const { return m_pressed ? QPoint(1, 1) : QPoint(0, 0); }

    QSize sizeHint() const override { return {90, 20}; }

    static const QColor kSkyBlue;
    static const QColor kLightOrange;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    int m_defaultMark = 0;
    bool m_enabled = true;
    bool m_hot = false;
    bool m_pressed = false;
};
