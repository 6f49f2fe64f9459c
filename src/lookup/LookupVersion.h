// ReadDateKeyword, BuildNumberFromKeywords, ProgramBuildNumber, VersionLine;
// LanguageFromEnvironment, ChooseLanguage: the version line of the commands and the language the
// environment asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lookup {

// A calendar date (proleptic Gregorian, no year 0, as QDate counts).
struct TCivilDate
{
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator>(const TCivilDate &other) const
    {
        return std::tie(year, month, day) > std::tie(other.year, other.month, other.day);
    }
};

// Reads a revision-control date keyword ("$Date: 2013-05-07 14:50:09 +0400 ... $"): year from
// characters 8 to 11, month 13 and 14, day 16 and 17. None when they form no date.
std::optional<TCivilDate> ReadDateKeyword(std::string_view keyword);
// Days from `from` to `to`.
long long DaysBetween(const TCivilDate &from, const TCivilDate &to);

// Days from the epoch keyword to the newest of the date keywords, or an empty text when there
// is no newest date or the epoch is later (the caller shows "n/a").
std::string BuildNumberFromKeywords(std::string_view epochKeyword,
                                    const std::vector<std::string> &dateKeywords);
// The program's own build number, counted from 29 November 2006 to its last change.
std::string ProgramBuildNumber();
std::string ProgramVersion();
// "<command> <version> (build <number>)", "n/a" without a build number.
std::string VersionLine(std::string_view command);

// The language code gettext would choose from the environment: the first non-empty of
// LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and LANG, without codeset or modifier
// ("ru_RU.UTF-8" gives "ru_RU"); "C" when none is set.
std::string LanguageFromEnvironment();

// The interface language settled from a translation layer's code: the part before the first
// "_", then "en" (index 0) or "ru" (index 1); anything else falls back to English and asks the
// translation layer to switch.
struct TLanguageChoice
{
    std::string code;
    int index = 0;
    bool switchToEnglish = false;
};
TLanguageChoice ChooseLanguage(std::string_view translationLayerCode);

} // namespace lookup
