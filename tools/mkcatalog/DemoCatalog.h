// generateCatalog: writes a demo catalogue folder; TDemoOptions says how big and which seed,
// TDemoStats counts what was written.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

struct TDemoOptions
{
    qint64 parts = 1000;
    quint64 seed = 1;
    // Photo and scheme files are drawn for parts among the first pictureParts IDs only, so a
    // large catalogue takes no longer to draw than a small one; 0 draws none.
    int pictureParts = 400;
    bool modelPictures = true;
    // Receives one line per finished stage ("parts: 1000 in 0.4 s").
    std::function<void(const QString &)> progress;
};

struct TDemoStats
{
    qint64 parts = 0;
    qint64 partCompat = 0;
    qint64 textCompat = 0;
    qint64 oemNumbers = 0; // distinct OEM keys
    qint64 oemParts = 0;
    qint64 pictures = 0; // picture files written
};

// Writes a demo catalogue into dir: database.sqb and images/. The same seed and options give
// the same catalogue. Both are built inside a temporary folder in dir and moved into place at
// the end, the database last; dir must not hold a database.sqb or an images folder yet.
// Drawing pictures needs a QGuiApplication. Throws ECatalogBuildException on failure, leaving
// dir as it was.
TDemoStats generateCatalog(const QString &dir, qint64 parts, quint64 seed);
TDemoStats generateCatalog(const QString &dir, const TDemoOptions &options);
