// lookup::TStatement, BuildSearchStatement, BuildOemLookupStatement, CheckSearchLimits: the
// parts search statement, the OEM look-up over all brands, and what one search takes.
#pragma once

#include "lookup/LookupCriteria.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lookup {

// "WHERE (" for the first condition of a statement (setting `conditionWritten`), "AND (" after.
const char *NextConditionPrefix(bool &conditionWritten);

// A text value bound to a named parameter of the statement.
struct TParam
{
    std::string Name; // with its colon, as in the statement (":Code1")
    std::string Value;
    bool operator==(const TParam &) const = default;
};

// A statement: its lines (joined by line breaks) and the text values bound to it. Nothing typed
// by the user is ever part of the text itself.
struct TStatement
{
    std::vector<std::string> Lines;
    std::vector<TParam> Params;

    std::string Text() const;
};

// The search hash of a normalised OEM word as decimal text (HashOemText); its errors end the
// build.
using THashText = std::function<std::string(const std::string &normalizedWord)>;

// The largest dimension value the panels and dravok-find take (millimetres, or teeth). Parts
// are far smaller; the limit keeps every bound a plain number, whole bounds in range.
inline constexpr double kMaxDimensionValue = 9999;

// The longest filter text (code, name, OEM) a search takes, in UTF-16 units (the characters of
// the filter field). SQLite refuses an expression more than 1000 levels deep (each word adds
// one) and LIKE patterns over 50,000 bytes; a text of this length holds at most 500 words, each
// far below that pattern length.
inline constexpr size_t kMaxFilterTextLength = 1000;

// Whether a set dimension value (above 0) lies within the limit; values of 0 or less are unset
// and always fine.
inline bool DimensionWithinLimit(double value)
{
    return !(value > 0) || value <= kMaxDimensionValue;
}

// Throws TLookupError (Limit) for the first dimension or filter text of `criteria` beyond the
// limits above.
void CheckSearchLimits(const SearchCriteria &criteria);

// How the parts that pass the code and name filters (from the search index) enter the search
// statement.
enum class TWordFilterUse {
    // One test of the Part_ID, kept out of the planner's choice of index, replaces the words'
    // LIKE tests: the parts are visited as without it (the parts must be exactly those the LIKE
    // tests pass).
    Replace,
    // The LIKE tests stay, and the parts' codes are a condition of their own, so that a plan
    // reaching the parts through an index on (Vendor, Code) visits only those codes, in the
    // order its scan of the whole vendor would visit them (the parts need only include every
    // part the LIKE tests pass).
    SeekCodes,
};

// Builds the search statement for `criteria`. `languagePrefix` picks the name column ("Eng"
// or empty). `words` is the scratch list the filter texts are split into (the OEM words when
// done); `hash` computes the OEM hashes.
// `wordFilterParts`, when given, are the parts that pass the code and name filters, used as
// `use` says; whether the rows and their order stay those of the statement without them depends
// on the plan SQLite gives the statement (see partindex::BuildIndexedSearchStatement).
TStatement BuildSearchStatement(const SearchCriteria &criteria, std::string_view languagePrefix,
                                const THashText &hash, std::vector<std::string> &words,
                                const std::vector<int64_t> *wordFilterParts = nullptr,
                                TWordFilterUse use = TWordFilterUse::Replace);

// The OEM numbers of a look-up text: numbers are separated by commas, semicolons or line breaks
// (as the catalogue's OEM lists write them), so a number may hold blanks ("8200 349 375"); each
// is normalised as the OEM filter normalises its words; empty and repeated ones are dropped.
std::vector<std::string> OemLookupWords(std::string_view oemText);

// The look-up statement: the numbers of `oemText`, hashed and matched exactly as the OEM filter
// of the search matches its words, over every part of every vendor, one row per part and group
// of its vendor in which the group's own search lists it. No lines for a text without OEM word.
TStatement BuildOemLookupStatement(std::string_view oemText, std::string_view languagePrefix,
                                   const THashText &hash);

} // namespace lookup
