// TPictureViewer: the picture viewer window a click on a picture of the detail panel opens.
#pragma once

#include <QDialog>
#include <QList>
#include <QSize>
#include <utility>

class TImageBox;
class QLabel;
class QScreen;
class QScrollArea;

// The picture viewer: a resizable window with only a close button, the picture scaled to fit
// above a status bar. The wheel and Ctrl+plus/minus zoom, Ctrl+1 shows the picture 1:1 and
// Ctrl+0 fits it again; Left and Right go through the part's other pictures; Esc closes.
class TPictureViewer : public QDialog
{
    Q_OBJECT
public:
    explicit TPictureViewer(QWidget *parent = nullptr);

    // Loads the picture file, titles the window and sizes it for the screen: at least
    // 600 x 400, at most the screen, centred on it. Returns the picture's natural size.
    QSize preparePicture(const QString &caption, const QString &file, QScreen *screen);
    // preparePicture, then shown modally until the user closes it.
    void showPicture(const QString &caption, const QString &file, QScreen *screen);

    // The part's pictures (caption, file) that Left and Right go through.
    void setPictureList(const QList<std::pair<QString, QString>> &pictures);
    // Shows the next (+1) or previous (-1) picture of the list, keeping the window's size;
    // false when there is none that way.
    bool stepPicture(int direction);
    QString currentFile() const { return m_file; }

    // Zoom: the scale of the picture to its natural size; 0 while it is fitted to the window.
    double zoom() const { return m_zoom; }
    void setZoom(double scale);
    void zoomBy(double factor);
    void fitToWindow();
    void showActualSize() { setZoom(1.0); }
    // The scale at which the picture fits the window.
    double fitScale() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize loadPicture(const QString &caption, const QString &file);
    void zoomAround(const QPointF &at, double factor);

    TImageBox *m_image;
    QScrollArea *m_scroll;
    QLabel *m_zoomLabel;
    QSize m_natural;
    double m_zoom = 0;
    QString m_file;
    QList<std::pair<QString, QString>> m_pictures;
};
