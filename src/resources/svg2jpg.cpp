// Build-time tool: renders our SVG drawings into the JPEG pictures the program carries.
// Usage: dravok-svg2jpg INPUT.svg OUTPUT.jpg [QUALITY] [--size N]; an OUTPUT.png keeps the
// drawing's transparency (the application icon).
// The picture gets the drawing's own width and height; a drawing without a size is an error,
// because every resource picture must come out at the size its place in a window expects.
// --size N renders a square N × N picture instead (the desktop icons of the packages).
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the text of the drawings needs the font database

    QStringList args = app.arguments();
    int squareSize = 0;
    if (const qsizetype at = args.indexOf(QStringLiteral("--size")); at >= 0) {
        bool sizeOk = false;
        squareSize = args.value(at + 1).toInt(&sizeOk);
        if (!sizeOk || squareSize < 1 || squareSize > 4096) {
            std::fprintf(stderr, "dravok-svg2jpg: --size must be 1 to 4096\n");
            return 2;
        }
        args.remove(at, 2);
    }
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: dravok-svg2jpg INPUT.svg OUTPUT.jpg [QUALITY] [--size N]\n");
        return 2;
    }
    const QString &input = args.at(1);
    const QString &output = args.at(2);
    bool ok = true;
    const int quality = args.size() == 4 ? args.at(3).toInt(&ok) : 92;
    if (!ok || quality < 1 || quality > 100) {
        std::fprintf(stderr, "dravok-svg2jpg: quality must be 1 to 100\n");
        return 2;
    }

    QSvgRenderer renderer(input);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "dravok-svg2jpg: %s is not a drawing we can render\n",
                     qPrintable(input));
        return 1;
    }
    const QSize size = squareSize > 0 ? QSize(squareSize, squareSize) : renderer.defaultSize();
    if (size.isEmpty()) {
        std::fprintf(stderr, "dravok-svg2jpg: %s gives no width and height\n", qPrintable(input));
        return 1;
    }

    const bool png = output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
    QImage image(size, png ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // JPEG has no transparency: whatever the drawing leaves open is white.
    image.fill(png ? QColor(Qt::transparent) : QColor(Qt::white));
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }

    // Written under a temporary name and renamed, so a failed run never leaves half a picture
    // that the next build would take as up to date.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, png ? "PNG" : "JPG", quality)
        || !file.commit()) {
        std::fprintf(stderr, "dravok-svg2jpg: cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
