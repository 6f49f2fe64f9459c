// TImageForm: the picture viewer window a click on a picture of the detail panel opens.
#pragma once

#include <QDialog>
#include <QSize>

class TImageBox;
class QScreen;

// The picture viewer: a resizable window with only a close button, the picture scaled to fit
// above an empty status bar.
class TImageForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImageForm(QWidget *parent = nullptr);

    TImageBox *showImage() const { return m_image; }

    // Loads the picture file, titles the window and sizes it for the screen: at least
    // 600 x 400, at most the screen, centred on it. Returns the picture's natural size.
    QSize preparePicture(const QString &caption, const QString &file, QScreen *screen);
    // preparePicture, then shown modally until the user closes it.
    void showPicture(const QString &caption, const QString &file, QScreen *screen);

private:
    TImageBox *m_image;
};
