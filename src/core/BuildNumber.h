// ProgramBuildNumberQt, VersionLineQt: the look-up layer's build number and version line
// (lookup/LookupVersion.h) for QString callers: the About window and the tools' --version.
#pragma once

#include <QString>

// lookup::ProgramBuildNumber: days from 29 November 2006 to the program's last change; empty
// when there is no such count (the caller shows "n/a").
QString ProgramBuildNumberQt();

// lookup::VersionLine: what --version prints, the command's name, the version and the build
// number.
QString VersionLineQt(const QString &command);
