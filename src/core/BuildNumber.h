// ReadDateKeyword, BuildNumberFromKeywords and ProgramBuildNumber: the build number of the About
// window and the tools' --version, counted in days from the program's epoch; VersionLine.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Reads a revision-control date keyword ("$Date: 2013-05-07 14:50:09 +0400 ... $"): year from
// characters 8 to 11, month 13 and 14, day 16 and 17. An invalid date when they form none.
QDate ReadDateKeyword(const QString &keyword);

// Days from the epoch keyword to the newest of the date keywords, or an empty text when there
// is no newest date or the epoch is later (the caller shows "n/a").
QString BuildNumberFromKeywords(const QString &epochKeyword, const QStringList &dateKeywords);

// The program's own build number, counted from 29 November 2006 to its last change.
QString ProgramBuildNumber();

// The program's version ("1.0.0").
QString ProgramVersion();
// What --version prints: the command's name, the version and the build number.
QString VersionLine(const QString &command);
