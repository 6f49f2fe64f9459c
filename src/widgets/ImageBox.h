// TImageBox: the picture area of the windows, scaling its picture to fit; ShowPictureInImage
// loads a named picture into one and shows it.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>
#include <optional>

// A picture area: shows its picture scaled to fit, up or down, with its proportions kept,
// centred. The area itself is transparent, so whatever lies behind it shows around the picture.
class TImageBox : public QWidget
{
    Q_OBJECT
public:
    explicit TImageBox(QWidget *parent = nullptr);

    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    void clear();

    // Where the picture is drawn inside the box (empty without a picture).
    QRect pictureRect() const;
    // Paints the picture as the box shows it, into a painter set up in the box's coordinates;
    // lets a widget lying over the box draw the part of the picture under it.
    void paintPicture(QPainter &painter) const;

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    mutable QPixmap m_scaled; // cache of the picture at the size last painted
    bool m_pressed = false;
};

// Loads the named picture (see PictureLoader.h) into the box and shows the box; with a spacer,
// shows the spacer too, and shows the panel the box sits in (its parent, unless that is a
// window). Returns the picture's natural size. A name with an unsupported extension loads and
// shows nothing and returns no size. A file that cannot be decoded raises EPictureError.
std::optional<QSize> ShowPictureInImage(TImageBox *box, const QString &name,
                                        QWidget *spacer = nullptr);
