// ParsePictureName and the picture loaders: resource pictures found in any letter case, files
// decoded strictly by their extension.
#include "widgets/PictureLoader.h"

#include "core/Translation.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

QByteArray FormatOf(TPictureKind kind)
{
    switch (kind) {
    case TPictureKind::Jpeg:
        return QByteArrayLiteral("jpeg");
    case TPictureKind::Bitmap:
        return QByteArrayLiteral("bmp");
    case TPictureKind::Png:
        return QByteArrayLiteral("png");
    default:
        return {};
    }
}

// Decodes with exactly the given format: Qt would otherwise fall back to sniffing the content.
QImage Decode(QIODevice *device, const QByteArray &format, QString *error)
{
    QImageReader reader(device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

} // namespace

TPictureName ParsePictureName(const QString &name)
{
    TPictureName result;
    if (name.startsWith(kResourcePicturePrefix, Qt::CaseInsensitive)) {
        result.kind = TPictureKind::Resource;
        result.resource = name.mid(kResourcePicturePrefix.size());
        return result;
    }
    result.path = name;
    // The extension is what follows the last dot of the file name part ("a.b/c" has none).
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        result.kind = TPictureKind::Jpeg;
    else if (suffix == QLatin1String("bmp"))
        result.kind = TPictureKind::Bitmap;
    else if (suffix == QLatin1String("png"))
        result.kind = TPictureKind::Png;
    return result;
}

QString ResourcePicturePath(const QString &resourceName)
{
    return QStringLiteral(":/pictures/") + resourceName + QStringLiteral(".jpg");
}

namespace {

// The embedded file of a resource name, or empty. Resource names are found regardless of
// letter case, as the program's resources always were; ours are stored in capitals.
QString FindResourcePicture(const QString &resourceName)
{
    // A name is one resource, never a path into the other embedded files.
    if (resourceName.isEmpty() || resourceName.contains(QLatin1Char('/'))
        || resourceName.contains(QLatin1Char('\\')))
        return {};
    for (const QString &candidate : {resourceName, resourceName.toUpper()}) {
        QString path = ResourcePicturePath(candidate);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

} // namespace

bool HasResourcePicture(const QString &resourceName)
{
    return !FindResourcePicture(resourceName).isEmpty();
}

void LoadResourcePicture(const QString &resourceName, QImage &picture)
{
    const QString path = FindResourcePicture(resourceName);
    if (path.isEmpty()) {
        if (!picture.isNull()) {
            if (picture.format() != QImage::Format_RGB32)
                picture = picture.convertToFormat(QImage::Format_RGB32);
            picture.fill(Qt::white);
        }
        return;
    }
    QFile file(path);
    QString error;
    QImage image;
    if (file.open(QIODevice::ReadOnly))
        image = Decode(&file, "jpeg", &error);
    if (image.isNull())
        throw EPictureError(_("The picture \"%1\" cannot be read: %2").arg(resourceName, error));
    picture = std::move(image);
}

QImage LoadPictureFile(const QString &path, TPictureKind kind)
{
    const QByteArray format = FormatOf(kind);
    if (format.isEmpty())
        throw EPictureError(
            _("The picture file \"%1\" has a format that cannot be shown.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EPictureError(
            _("The picture file \"%1\" cannot be opened: %2").arg(path, file.errorString()));
    QString error;
    QImage image = Decode(&file, format, &error);
    if (image.isNull())
        throw EPictureError(_("The picture file \"%1\" cannot be read: %2").arg(path, error));
    return image;
}

std::optional<QSize> LoadNamedPicture(const QString &name, QImage &picture)
{
    const TPictureName parsed = ParsePictureName(name);
    switch (parsed.kind) {
    case TPictureKind::Resource:
        LoadResourcePicture(parsed.resource, picture);
        return picture.size();
    case TPictureKind::Jpeg:
        // A JPEG is shown as a plain bitmap copy; no need to keep the decoder's own format.
        picture = LoadPictureFile(parsed.path, parsed.kind).convertToFormat(QImage::Format_RGB32);
        return picture.size();
    case TPictureKind::Bitmap:
    case TPictureKind::Png:
        picture = LoadPictureFile(parsed.path, parsed.kind);
        return picture.size();
    case TPictureKind::Unsupported:
        break;
    }
    return std::nullopt;
}
