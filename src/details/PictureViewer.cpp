// TImageForm: the viewer's layout and its size for the picture and the screen.
#include "details/PictureViewer.h"

#include "widgets/ImageBox.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

TImageForm::TImageForm(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_image(new TImageBox(this))
{
    setObjectName(QStringLiteral("ImageForm"));
    m_image->setObjectName(QStringLiteral("ShowImage"));
    setMinimumSize(50, 50);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_image, 1);
    auto *status = new QStatusBar(this);
    status->setFixedHeight(19);
    status->setSizeGripEnabled(true);
    layout->addWidget(status);
}

QSize TImageForm::preparePicture(const QString &caption, const QString &file, QScreen *screen)
{
    setWindowTitle(caption);
    const std::optional<QSize> natural = ShowPictureInImage(m_image, file);
    const QSize size = natural.value_or(QSize());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const int w = std::min(std::max(size.width(), 600), area.width());
    const int h = std::min(std::max(size.height(), 400), area.height());
    resize(w, h);
    move(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2);
    return size;
}

void TImageForm::showPicture(const QString &caption, const QString &file, QScreen *screen)
{
    preparePicture(caption, file, screen);
    exec();
}
