// ParsePictureName, LoadResourcePicture, LoadPictureFile and LoadNamedPicture: how a picture
// name turns into an image, with EPictureError for a file that will not decode.
#pragma once

#include "core/Exceptions.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Picture names and the loaders behind every picture the program shows. This part needs only
// QtGui, so logic below the windows (and tests) can load pictures without a widget; the image
// box and ShowPictureInImage (ImageBox.h) build on it.

// A picture file that cannot be opened or decoded.
DRAVOK_DECLARE_EXCEPTION(EPictureError, EComCodeException)

// What a picture name designates. "res://NAME" (prefix in any letter case) names a resource
// picture; anything else is a file whose extension (in any letter case) picks the decoder.
enum class TPictureKind { Resource, Jpeg, Bitmap, Png, Unsupported };

struct TPictureName
{
    TPictureKind kind = TPictureKind::Unsupported;
    QString resource; // the resource name, in its own case (Resource only)
    QString path; // the file path (every other kind)
};

TPictureName ParsePictureName(const QString &name);

// The prefix of resource picture names.
inline const QString kResourcePicturePrefix = QStringLiteral("res://");

// Where the build puts a resource picture among the embedded resources.
QString ResourcePicturePath(const QString &resourceName);
bool HasResourcePicture(const QString &resourceName);

// Loads the resource picture `resourceName` (found in any letter case) into `picture`. A missing
// resource turns the picture white (keeping its size; an empty picture stays empty) and reports
// nothing. Our resources are JPEG; one that does not decode as JPEG raises EPictureError.
void LoadResourcePicture(const QString &resourceName, QImage &picture);

// Decodes a picture file with the decoder of `kind` (never guessed from the content).
// Raises EPictureError when the file cannot be opened or decoded.
QImage LoadPictureFile(const QString &path, TPictureKind kind);

// Loads the named picture into `picture` and returns its natural size. A name with an
// unsupported extension loads nothing, leaves `picture` as it was and returns no size.
std::optional<QSize> LoadNamedPicture(const QString &name, QImage &picture);
