#pragma once

#include <QString>

// The path delimiter of this platform, as the folder values end with it.
inline constexpr QChar PathDelimiter = QLatin1Char('/');

// Appends the path delimiter unless the text already ends with it (an empty text stays empty).
QString IncludeTrailingPathDelimiter(const QString &path);

// Today's local date as "yyyymmdd", the form of the "LastUpdate" setting.
QString TodayAsYyyymmdd();
