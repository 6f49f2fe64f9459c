// TSplashPanel: a rounded panel of the splash window that lets the splash picture show through.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class TImageBox;

// A panel of the splash window: a rounded outline, optionally filled, over the splash picture.
// With the transparent look it paints the part of the picture that lies under it as its
// background, so it looks see-through and still covers the panels stacked beneath it.
class TSplashPanel : public QWidget
{
    Q_OBJECT
public:
    TSplashPanel(TImageBox *backdrop, QWidget *parent);

    // The fill inside the outline; an invalid colour leaves the picture showing.
    void setBrush(const QColor &brush);
    QColor brush() const { return m_brush; }
    void setPen(const QColor &pen);
    void setTransparentLook(bool transparent);
    bool transparentLook() const { return m_transparent; }

    static constexpr int kRadius = 12;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<TImageBox> m_backdrop;
    QColor m_brush;
    QColor m_pen {192, 192, 192};
    bool m_transparent = true;
};
