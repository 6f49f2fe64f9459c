// ReadDateKeyword, BuildNumberFromKeywords and ProgramBuildNumber: reading date keywords and
// counting the days from the epoch to the last change.
#include "core/BuildNumber.h"

namespace {
// The epoch in the layout of a date keyword, and the date of the program's last change, which
// the build writes in the same layout.
const char kEpochKeyword[] = "_______2006-11-29";
#ifndef DRAVOK_LAST_CHANGE
#define DRAVOK_LAST_CHANGE "$Date: 2026-12-21 00:00:00 +0000 $"
#endif
#ifndef DRAVOK_VERSION
#define DRAVOK_VERSION "0.0.0"
#endif
} // namespace

QDate ReadDateKeyword(const QString &keyword)
{
    if (keyword.size() < 17)
        return QDate();
    bool okYear = false, okMonth = false, okDay = false;
    const int year = keyword.mid(7, 4).toInt(&okYear, 10);
    const int month = keyword.mid(12, 2).toInt(&okMonth, 10);
    const int day = keyword.mid(15, 2).toInt(&okDay, 10);
    if (!okYear || !okMonth || !okDay)
        return QDate();
    return QDate(year, month, day); // invalid when the numbers form no date
}

QString BuildNumberFromKeywords(const QString &epochKeyword, const QStringList &dateKeywords)
{
    QDate newest;
    for (const QString &keyword : dateKeywords) {
        const QDate date = ReadDateKeyword(keyword);
        if (date.isValid() && (!newest.isValid() || date > newest))
            newest = date;
    }
    const QDate epoch = ReadDateKeyword(epochKeyword);
    if (!epoch.isValid() || !newest.isValid() || epoch > newest)
        return QString();
    return QString::number(epoch.daysTo(newest));
}

QString ProgramBuildNumber()
{
    return BuildNumberFromKeywords(QString::fromLatin1(kEpochKeyword),
                                   {QString::fromLatin1(DRAVOK_LAST_CHANGE)});
}

QString ProgramVersion()
{
    return QStringLiteral(DRAVOK_VERSION);
}

QString VersionLine(const QString &command)
{
    const QString build = ProgramBuildNumber();
    return QStringLiteral("%1 %2 (build %3)")
        .arg(command, ProgramVersion(), build.isEmpty() ? QStringLiteral("n/a") : build);
}
