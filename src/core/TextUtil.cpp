#include "TextUtil.h"

#include <QDate>

QString IncludeTrailingPathDelimiter(const QString &path)
{
    if (path.isEmpty() || path.endsWith(PathDelimiter))
        return path;
    return path + PathDelimiter;
}

QString TodayAsYyyymmdd()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}
