// ProgramBuildNumberQt, VersionLineQt: the look-up layer's build number for QString callers.
#include "core/BuildNumber.h"

#include "lookup/LookupVersion.h"

QString ProgramBuildNumberQt()
{
    return QString::fromStdString(lookup::ProgramBuildNumber());
}

QString VersionLineQt(const QString &command)
{
    return QString::fromStdString(lookup::VersionLine(command.toStdString()));
}
