// TPartPicture, TModelPicture: what DrawPartPhoto, DrawPartScheme and DrawModelPhoto need to
// draw a part or a car model.
#pragma once

#include "mkcatalog/DemoData.h"

#include <QImage>
#include <QString>
#include <vector>

// Product pictures of our own, drawn with QPainter: a photo-like view of a part on a white
// studio background, a dimension scheme of it, and a side view of a car model.

struct TPartPicture
{
    EPartKind kind;
    QString code;
    QString vendor;
    unsigned vendorColour = 0;
    QString category; // English category name
    // Scheme dimensions: letter and value text ("A", "22"), in the order of the options table.
    std::vector<std::pair<QString, QString>> dimensions;
    quint64 variation = 0; // small deterministic differences between pictures of one kind
};

struct TModelPicture
{
    EBodyStyle style;
    QString mark;
    QString model;
    unsigned colour = 0;
};

QImage DrawPartPhoto(const TPartPicture &picture);
QImage DrawPartScheme(const TPartPicture &picture);
QImage DrawModelPhoto(const TModelPicture &picture);
