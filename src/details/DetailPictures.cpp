// PictureFileName, NoPictureName, LoadPanelPicture and the picture paths of parts and car
// models, for TPartDetailPanel's picture boxes.
#include "details/DetailPictures.h"

#include "widgets/ImageBox.h"

#include <QFileInfo>
#include <QLocale>

QString PictureFileName(const QString &columnValue)
{
    const qsizetype open = columnValue.indexOf(QLatin1Char('"'));
    if (open < 0)
        return QString();
    const qsizetype close = columnValue.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0)
        return QString();
    // For a column holding 12;"a.jpg";"b.jpg" the quotes stand at 3 and 9, so the five characters
    // from position 4 give a.jpg; the second name is not looked at.
    QString name = columnValue.mid(open + 1, close - open - 1);
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return QString();
    return name;
}

namespace {
QString WithDelimiter(const QString &folder)
{
    // An empty folder stays empty, so the paths built on it are relative (images/...) instead of
    // starting at the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}
} // namespace

QString PartPictureFile(const QString &programFolder, int partId, const QString &columnValue)
{
    // Without a usable name the path ends in the slash after the ID and names the folder itself;
    // LoadPanelPicture does not accept folders, so the fallback is used.
    return WithDelimiter(programFolder) + QStringLiteral("images/") + QString::number(partId)
        + QLatin1Char('/') + PictureFileName(columnValue);
}

QString ModelPictureFile(const QString &programFolder, int modelId, const QString &columnValue)
{
    return WithDelimiter(programFolder) + QStringLiteral("images/model/") + QString::number(modelId)
        + QLatin1Char('/') + PictureFileName(columnValue);
}

QString NoPictureName(const QString &vendorName)
{
    return QStringLiteral("res://NO") + QLocale().toUpper(vendorName) + QStringLiteral("IMG");
}

bool LoadPanelPicture(TImageBox *box, const QString &path, const QString &fallbackName,
                      QWidget *spacer)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        ShowPictureInImage(box, path, spacer);
        return true;
    }
    // An empty fallback leaves the box untouched; whether the box is then visible is up to the
    // caller.
    if (!fallbackName.isEmpty())
        ShowPictureInImage(box, fallbackName, spacer);
    return false;
}
