// ReadDateKeyword, BuildNumberFromKeywords and ProgramBuildNumber: the look-up layer's date
// keywords and build number for QString callers.
#include "core/BuildNumber.h"

#include "lookup/LookupVersion.h"

QDate ReadDateKeyword(const QString &keyword)
{
    const std::optional<lookup::TCivilDate> date = lookup::ReadDateKeyword(keyword.toStdString());
    return date ? QDate(date->year, date->month, date->day) : QDate();
}

QString BuildNumberFromKeywords(const QString &epochKeyword, const QStringList &dateKeywords)
{
    std::vector<std::string> keywords;
    for (const QString &keyword : dateKeywords)
        keywords.push_back(keyword.toStdString());
    return QString::fromStdString(
        lookup::BuildNumberFromKeywords(epochKeyword.toStdString(), keywords));
}

QString ProgramBuildNumber()
{
    return QString::fromStdString(lookup::ProgramBuildNumber());
}

QString ProgramVersion()
{
    return QString::fromStdString(lookup::ProgramVersion());
}

QString VersionLine(const QString &command)
{
    return QString::fromStdString(lookup::VersionLine(command.toStdString()));
}
