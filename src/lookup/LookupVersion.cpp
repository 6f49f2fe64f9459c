// The date keywords and the build number; the language of the environment.
#include "lookup/LookupVersion.h"

#include "lookup/LookupText.h"

#include <cstdlib>

namespace lookup {

namespace {
// The epoch in the layout of a date keyword, and the date of the program's last change, which
// the build writes in the same layout.
const char kEpochKeyword[] = "_______2006-11-29";
#ifndef DRAVOK_LAST_CHANGE
// Used when the build defines no keyword. The seven characters before the year must stay, as
// ReadDateKeyword reads by position.
#define DRAVOK_LAST_CHANGE "$Date: 2026-12-21 00:00:00 +0000 $"
#endif
#ifndef DRAVOK_VERSION
#define DRAVOK_VERSION "0.0.0"
#endif

// Takes years as written, without a year 0, so years below 1 are moved up by one before the
// Gregorian rule is applied.
bool IsLeapYear(int year)
{
    if (year < 1)
        ++year; // 1 BC is the year before 1, and a leap year
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; ReadDateKeyword tests it first.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date with astronomical years.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // January and February count to the year before, so a leap day is the last day of the shifted
    // year and the month formula needs no special case.
    y -= m <= 2;
    // Rounds towards minus infinity for years below 0 too, so the year within the 400-year era
    // stays between 0 and 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

// `length` UTF-16 units of `text` from `from`, as QString::mid counts them.
std::string Mid(const std::u32string &text, size_t from, size_t length)
{
    std::u32string part;
    size_t unit = 0;
    for (const char32_t c : text) {
        const size_t width = c >= 0x10000 ? 2 : 1;
        // A character of two units that crosses either edge of the range is left out whole.
        if (unit >= from && unit + width <= from + length)
            part.push_back(c);
        unit += width;
    }
    return EncodeUtf8(part);
}

} // namespace

// Reads by position: year at units 7 to 10, month at 12 and 13, day at 15 and 16. What stands
// between them is not checked, and text after unit 16 is ignored.
std::optional<TCivilDate> ReadDateKeyword(std::string_view keyword)
{
    if (Utf16Length(keyword) < 17)
        return std::nullopt;
    const std::u32string chars = DecodeUtf8(keyword);
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    if (!ParseWholeNumber(Mid(chars, 7, 4), year) || !ParseWholeNumber(Mid(chars, 12, 2), month)
        || !ParseWholeNumber(Mid(chars, 15, 2), day))
        return std::nullopt;
    // The month test must come before DaysInMonth, which uses the month as an index.
    if (year == 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    return TCivilDate {year, month, day};
}

long long DaysBetween(const TCivilDate &from, const TCivilDate &to)
{
    const auto days = [](const TCivilDate &d) {
        // Years below 0 move up by one because DaysFromCivil counts a year 0, which TCivilDate
        // dates from ReadDateKeyword never have.
        return DaysFromCivil(d.year < 0 ? d.year + 1 : d.year, unsigned(d.month), unsigned(d.day));
    };
    return days(to) - days(from);
}

// The number is the count of days from the epoch to the newest readable date, so equal dates give
// "0". Unreadable keywords are passed over; without an epoch or a date, or with an epoch after the
// newest date, the result is empty.
std::string BuildNumberFromKeywords(std::string_view epochKeyword,
                                    const std::vector<std::string> &dateKeywords)
{
    std::optional<TCivilDate> newest;
    for (const std::string &keyword : dateKeywords) {
        const std::optional<TCivilDate> date = ReadDateKeyword(keyword);
        if (date && (!newest || *date > *newest))
            newest = date;
    }
    const std::optional<TCivilDate> epoch = ReadDateKeyword(epochKeyword);
    if (!epoch || !newest || *epoch > *newest)
        return std::string();
    return std::to_string(DaysBetween(*epoch, *newest));
}

std::string ProgramBuildNumber()
{
    return BuildNumberFromKeywords(kEpochKeyword, {DRAVOK_LAST_CHANGE});
}

std::string ProgramVersion()
{
    return DRAVOK_VERSION;
}

std::string VersionLine(std::string_view command)
{
    const std::string build = ProgramBuildNumber();
    return std::string(command) + " " + ProgramVersion() + " (build "
        + (build.empty() ? "n/a" : build) + ")";
}

std::string LanguageFromEnvironment()
{
    // The first variable with a usable value wins, so the order of this list is the precedence.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *raw = std::getenv(name);
        std::string value = raw ? ValidUtf8(raw) : std::string();
        // LANGUAGE may hold a list of languages, of which only the first counts: "de:en" gives
        // "de".
        if (std::string_view(name) == "LANGUAGE")
            value = value.substr(0, value.find(':'));
        // The first '.' or '@' ends the language.
        value = value.substr(0, value.find_first_of(".@"));
        value = TrimWhiteSpace(value);
        // Tested after the cutting, so a value such as ".UTF-8" counts as unset and the next
        // variable is tried.
        if (!value.empty())
            return value;
    }
    return "C";
}

TLanguageChoice ChooseLanguage(std::string_view translationLayerCode)
{
    TLanguageChoice choice;
    // Only the part before the underscore counts: "ru_RU" gives "ru". Without an underscore the
    // whole code is taken.
    choice.code = std::string(translationLayerCode.substr(0, translationLayerCode.find('_')));
    if (choice.code == "en") {
        choice.index = 0;
    } else if (choice.code == "ru") {
        choice.index = 1;
    } else {
        // Any other code, the empty one included, falls back to English, and the flag tells the
        // caller that the choice was replaced. The comparison is case-sensitive, so "EN" ends here
        // too.
        choice.code = "en";
        choice.index = 0;
        choice.switchToEnglish = true;
    }
    return choice;
}

} // namespace lookup
