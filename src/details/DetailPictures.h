// PictureFileName, NoPictureName, LoadPanelPicture and the picture paths: where TPartDetailPanel
// finds the pictures of a part or car model, and what it shows without one.
#pragma once

#include <QString>

class TImageBox;
class QWidget;

// Locating the pictures of a part on disk. Pictures live under the program folder:
// images/<Part_ID>/<file> for photos and schemes, images/model/<Model_ID>/<file> for car models.

// The file name a picture column holds between its first two double-quote characters; empty
// when there is none. A name that would leave its folder (a path separator, "." or "..") gives
// no name either, so a catalogue value can never point outside the picture folders.
QString PictureFileName(const QString &columnValue);

QString PartPictureFile(const QString &programFolder, int partId, const QString &columnValue);
QString ModelPictureFile(const QString &programFolder, int modelId, const QString &columnValue);

// The resource picture shown for a part without photo: "res://NO" + vendor name upper-cased +
// "IMG".
QString NoPictureName(const QString &vendorName);

// Shows the picture file in the box when it exists (a folder does not count) and returns true.
// Otherwise, with a fallback name, shows that one; returns false either way. A file that
// cannot be decoded raises EPictureError.
bool LoadPanelPicture(TImageBox *box, const QString &path, const QString &fallbackName,
                      QWidget *spacer);
