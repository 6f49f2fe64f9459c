// TFindCommand behind RunFindCommand: dravok-find's options, criteria, TSV/JSON output, on the
// look-up layer alone.
#include "search/find/FindCommand.h"

#include "search/find/FindAnywhere.h"
#include "search/find/FindOutput.h"

#include "lookup/LookupCatalog.h"
#include "lookup/LookupError.h"
#include "lookup/LookupStatement.h"
#include "lookup/LookupText.h"
#include "lookup/LookupVersion.h"
#include "lookup/OemHash.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using lookup::TLookupError;
using lookup::TLookupErrorKind;
using lookup::TPropertyKind;

// Bad arguments or a catalogue that cannot be used: exit code 2.
struct TUsageError
{
    // Complete text for the user, without program name or line break: RunFindCommand puts
    // "dravok-find: " before it and a pointer to --help after it.
    std::string message;
};

// Plain text that repeats what the code enforces, such as the default limit of 300, the years and
// dimensions up to 9999 and the sort default of 1. Nothing ties the two together, so a changed
// option, default or range has to be changed here as well.
const char *const kHelpText
    = R"(Searches a Dravok catalogue as the program's windows do and prints the result.

Usage: dravok-find --catalog PATH [criteria] [--format tsv|json] [--print-sql]
       dravok-find --catalog PATH --oem TEXT [--lang en|ru] [--format tsv|json] [--print-sql]
       dravok-find --catalog PATH --anywhere TEXT [--index FILE] [--no-build] [--limit N]
                   [--lang en|ru] [--json]
       dravok-find --oem-hash WORD

PATH is a catalogue folder or its database.sqb.

Criteria (IDs of 0 or less restrict nothing):
  --lang en|ru              language of the part names (default: from the environment)
  --vendor N, --group N     vendor and product group (group 0: all groups of the vendor)
  --compat car|text         compatibility by car tables or by text links
                            (default: as the group panel decides it for vendor and group)
  --category N              category
  --mark N, --model N, --body N, --engine N, --transmission N
                            car choices (car tables only)
  --period BEGIN-END        release period in years; END may be left out or 0, else it is
                            not before BEGIN
  --text-link TEXT          text link, as stored in the catalogue (text links only)
  --sort N                  0 Name, 1 Code (default), 2 Mark\Model (Model with text links),
                            3 Mark\Body, 4 Mark\Engine, 5 Mark\Transmission, 6 Category
  --code TEXT, --name TEXT, --oem TEXT
                            filter words, as typed in the filter fields
  --cvjoint TYPE[:A,B,C]    CV joint type 0-4; A and C whole numbers
  --armbush TYPE[:A,B,C,D]  arm bush type 245-252
  --bearing TYPE[:A,B,C,D]  bearing type 222 or 223 (D only for 222)
  --piston A,B,C,D,E        cylinder piston dimensions
  --brakepad A,B,C          brake pad dimensions
  --kinds LIST              active property kinds, comma-separated; empty: none
                            (default: the category's kind, else the kinds of the groups)
  Dimensions are numbers with "." as decimal separator, at most 9999; an empty or 0 value
  is not set. A filter text (--code, --name, --oem) takes at most 1000 characters.
  Tolerances are those the catalogue holds for the chosen type.

Output:
  --format tsv|json         tsv (default): a header line and one line per row, NULL empty,
                            tab, line break and backslash written as \t, \n, \r and \\;
                            json: an array of objects keyed by the column names
  --json                    the same as --format json
  --print-sql               print the statement and its bound values instead of running it
  --oem-hash WORD           print the normalised OEM word and its search hash
  --version                 print the version and the build number

--oem without --vendor and without any other criterion looks the OEM number up in every
brand and group, as the program's "Find OEM in all brands" does: TEXT holds numbers separated
by commas (blanks inside a number do not count); one row per part and group (Part_ID,
Vendor_ID, Vendor, Group_ID, GroupName, Code, Name, OEMList).

--anywhere looks TEXT up in every brand and group through the catalogue's search index: a
code, an OEM number in any writing (blanks, dashes, dots, case and Cyrillic look-alikes do not
count) or words of the part names. Exact code and OEM matches first, then codes and OEM numbers
that begin with TEXT, then name matches; one row per part (Part_ID, Vendor_ID, Vendor, Group_ID,
GroupName, Code, Name, Matched, MatchedText), at most --limit rows (default 300); the JSON
object also holds the total. The index lives in $XDG_CACHE_HOME/Dravok (default ~/.cache/Dravok),
as the program keeps it, or in --index FILE; one that is missing or unusable is built first
(said on stderr), or refused with exit code 2 under --no-build.

Exit codes: 0 done (with rows or none), 1 the search failed, 2 bad arguments or a catalogue
that does not open.
)";

// Writes by length and not up to a terminator, so a NUL byte inside a value does not cut the
// output short.
void Write(FILE *file, std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), file);
}

// For messages only: quotes inside the text are not escaped, so this is no way to write a JSON or
// SQL string.
std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Takes the option name without its dashes, since the message adds them. White space around the
// number is accepted. A zero or negative number passes, so callers that need a range check it
// themselves.
int32_t ParseInt(const std::string &text, const std::string &option)
{
    int32_t value = 0;
    if (!lookup::ParseWholeNumber(lookup::TrimWhiteSpace(text), value))
        throw TUsageError {"--" + option + " expects a whole number, not " + Quoted(text)};
    return value;
}

// Gives 0 for an empty text, and 0 is also what counts as not set. That lets a list leave out a
// value in the middle: ",,30" sets only the third dimension.
double ParseDimension(const std::string &text, const std::string &option)
{
    const std::string trimmed = lookup::TrimWhiteSpace(text);
    if (trimmed.empty())
        return 0;
    double value = 0;
    if (!lookup::TryParseSqlReal(text, value))
        throw TUsageError {"--" + option + ": " + Quoted(text)
                           + " is no number (use \".\" as decimal separator)"};
    if (value < 0)
        throw TUsageError {"--" + option
                           + ": dimensions cannot be negative (leave one empty or 0 to leave it "
                             "unset)"};
    // The sign is checked before this, so a negative number gets the message about leaving the
    // value unset and not the one about size.
    if (!lookup::DimensionWithinLimit(value))
        throw TUsageError {"--" + option + ": " + Quoted(trimmed)
                           + " is larger than any part (at most "
                           + std::to_string(int(lookup::kMaxDimensionValue)) + ")"};
    return value;
}

// Keeps empty items and gives at least one: "1,,3" becomes "1", "" and "3", and an empty text
// becomes one empty item. ParseDimensions relies on this, because the position of an item decides
// which dimension it sets.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> items;
    size_t from = 0;
    for (;;) {
        const size_t cut = text.find(separator, from);
        // The last item has no separator behind it, so it takes the whole rest of the text; cut -
        // from would be meaningless when cut is npos.
        items.emplace_back(text.substr(from, cut == std::string_view::npos ? cut : cut - from));
        if (cut == std::string_view::npos)
            return items;
        from = cut + 1;
    }
}

// "A,B,C" into the dimensions of a filter; fewer values leave the rest unset.
void ParseDimensions(const std::string &text, int count, const std::string &option,
                     lookup::PropertyFilter &f)
{
    const std::vector<std::string> items = Split(text, ',');
    // Checked before the loop, so that the index never passes the dimensions the kind has. A
    // trailing comma counts as one more empty item: "1,2,3," is four items and is refused where
    // three are allowed.
    if (items.size() > size_t(count))
        throw TUsageError {"--" + option + " takes at most " + std::to_string(count)
                           + " dimensions, not " + std::to_string(items.size())};
    for (size_t i = 0; i < items.size(); ++i)
        f.Value[i] = ParseDimension(items[i], option);
}

// Dimension letters by index into a filter's values: 0 is A, 2 is C. Used to name the wrong
// dimension in a message.
const char kLetters[] = "ABCDE";

// The options as the program's command lines have always read them: "--name value",
// "--name=value", one dash as good as two ("-vendor 1"), "--" ends the options; the last value
// of an option given twice counts.
class TOptions
{
public:
    TOptions()
    {
        // The flag says whether the option takes a value. An option missing from both lists is
        // reported as unknown, so a new one has to be entered here before IsSet or Value can find
        // it.
        for (const char *name :
             {"catalog",  "lang",     "compat",  "period",   "text-link", "code",         "name",
              "oem",      "cvjoint",  "armbush", "bearing",  "piston",    "brakepad",     "kinds",
              "format",   "oem-hash", "vendor",  "anywhere", "index",     "limit",        "group",
              "category", "mark",     "model",   "body",     "engine",    "transmission", "sort"})
            m_withValue.emplace(name, true);
        for (const char *name : {"print-sql", "version", "h", "help", "json", "no-build"})
            m_withValue.emplace(name, false);
    }

    // False with the message in `error` for an unknown option or a missing or unexpected value.
    bool Parse(const std::vector<std::string> &arguments, std::string &error)
    {
        bool failed = false;
        bool positionalOnly = false;
        std::vector<std::string> unknown;
        for (size_t i = 0; i < arguments.size(); ++i) {
            const std::string &argument = arguments[i];
            // An empty argument and a lone "-" are too short to be options and count as
            // positional, as does everything after "--". Run refuses positional arguments, so they
            // end in an error message there.
            if (positionalOnly || argument.size() < 2 || argument[0] != '-') {
                m_positional.push_back(argument);
                continue;
            }
            if (argument == "--") {
                positionalOnly = true;
                continue;
            }
            const size_t nameStart = argument.compare(0, 2, "--") == 0 ? 2 : 1;
            const size_t assign = argument.find('=');
            // Cuts at the first "=" only, so "--text-link=a=b" is the option text-link with the
            // value "a=b".
            const std::string name = argument.substr(
                nameStart, assign == std::string::npos ? std::string::npos : assign - nameStart);
            const auto known = m_withValue.find(name);
            if (known == m_withValue.end()) {
                // Unknown names are collected and the loop goes on, so that one message can list
                // them all. The value typed after an unknown option lands among the positional
                // arguments, which does no harm as the parse has failed already.
                unknown.push_back(name);
                failed = true;
                continue;
            }
            // Recorded apart from the values, so that an option given with an empty value, such as
            // "--kinds=", still counts as set. Criteria needs that difference.
            m_found.push_back(name);
            if (known->second) {
                if (assign != std::string::npos) {
                    m_values[Canonical(name)] = argument.substr(assign + 1);
                } else if (i + 1 < arguments.size()) {
                    // The next argument is taken whatever it looks like, which is how "--vendor
                    // -1" gets its negative number. It also means that "--code --json" searches
                    // for the code "--json" and does not switch the format.
                    m_values[Canonical(name)] = arguments[++i];
                } else {
                    error = "Missing value after '" + argument + "'.";
                    failed = true;
                }
            } else if (assign != std::string::npos) {
                error = "Unexpected value after '" + argument.substr(0, assign) + "'.";
                failed = true;
            }
        }
        // A message about a missing or unexpected value takes precedence; unknown options are
        // named only when no such message was set.
        if (failed && error.empty()) {
            if (unknown.size() == 1) {
                error = "Unknown option '" + unknown.front() + "'.";
            } else {
                error = "Unknown options: ";
                for (size_t i = 0; i < unknown.size(); ++i)
                    error += (i > 0 ? ", " : "") + unknown[i];
                error += ".";
            }
        }
        return !failed;
    }

    // True also for an option with an empty value or a value of 0. Code that wants to know whether
    // an ID restricts anything has to look at the number instead.
    bool IsSet(const std::string &name) const
    {
        const std::string canonical = Canonical(name);
        return std::any_of(m_found.begin(), m_found.end(),
                           [&](const std::string &found) { return Canonical(found) == canonical; });
    }
    // An option that was not given and one given with an empty value both yield an empty string;
    // IsSet tells them apart.
    std::string Value(const std::string &name) const
    {
        const auto value = m_values.find(Canonical(name));
        return value == m_values.end() ? std::string() : value->second;
    }
    const std::vector<std::string> &Positional() const { return m_positional; }

private:
    // Makes -h and --help one option. Both the lookups and the stored values go through it, so
    // that either spelling finds the other.
    static std::string Canonical(const std::string &name) { return name == "h" ? "help" : name; }

    std::map<std::string, bool> m_withValue;
    std::vector<std::string> m_found;
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_positional;
};

// The output of one look-up, kept until the statement has run to its end: a failure never
// leaves half a result behind.
class TOutput
{
public:
    void Append(std::string_view bytes) { m_bytes.append(bytes); }
    void Append(char c) { m_bytes.push_back(c); }
    std::string &Bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

// Carries one command line from parsing to output. Run parses the options, opens the catalogue and
// then hands over to the index look-up, the OEM look-up or the ordinary search. Refusals travel as
// TUsageError up to RunFindCommand. An object serves one Run, since the parsed options pile up in
// m_options and are not reset.
class TFindCommand
{
public:
    TFindCommand(FILE *out, FILE *err)
        : m_out(out)
        , m_err(err)
    {
    }
    int Run(const std::vector<std::string> &arguments);

private:
    std::string Value(const char *name) const { return m_options.Value(name); }
    bool IsSet(const char *name) const { return m_options.IsSet(name); }
    // An option that was not given yields 0, the same as one that restricts nothing. Where 0 has a
    // meaning of its own, as with --sort, the caller has to ask IsSet first.
    int32_t Id(const char *name) const { return IsSet(name) ? ParseInt(Value(name), name) : 0; }
    // Notes go to the error stream, so that the TSV or JSON on the output stream stays readable
    // for another program.
    void Note(const std::string &text) { Write(m_err, "dravok-find: note: " + text + '\n'); }
    std::string CannotRead(const TLookupError &e) const
    {
        return Quoted(m_catalogPath) + " cannot be read as a catalogue: " + e.what();
    }

    int HashWord();
    int Anywhere(const std::string &prefix, bool json);
    bool IsOemLookup() const;
    int OemLookup(const std::string &prefix, bool json);
    void OpenCatalogue();
    lookup::SearchCriteria Criteria();
    void TypedFilter(const char *option, TPropertyKind kind, lookup::PropertyFilter &filter);
    void PlainFilter(const char *option, TPropertyKind kind, lookup::PropertyFilter &filter);
    void LoadTolerances(const std::string &name, TPropertyKind kind,
                        lookup::PropertyFilter &filter);
    void NoteIneffective(const lookup::SearchCriteria &c);
    void PrintStatement(const lookup::TStatement &statement);
    void PrintRows(const lookup::TStatement &statement, bool json);
    // The returned function captures this and uses m_hasher, so it must not outlive the command
    // object. Both statement builders get their hashing from here, which keeps it the same as what
    // --oem-hash prints.
    lookup::THashText HashText()
    {
        return [this](const std::string &word) { return lookup::HashOemText(m_hasher, word); };
    }

    FILE *m_out;
    FILE *m_err;
    TOptions m_options;
    // Null until OpenCatalogue has succeeded; Criteria, LoadTolerances and PrintRows use it
    // without a check, so they may run only after that.
    std::unique_ptr<lookup::TCatalog> m_catalog;
    lookup::TOemHasher m_hasher;
    // Holds the path as typed at first; OpenCatalogue replaces it with the absolute path of the
    // database file, which later messages and the index look-up then use.
    std::string m_catalogPath;
};

// Steps that need no catalogue come first, and format and language are checked before it is
// opened. So --help, --version and --oem-hash work without --catalog, and a wrong --format is
// reported even when the path is wrong too.
int TFindCommand::Run(const std::vector<std::string> &arguments)
{
    std::string parseError;
    if (!m_options.Parse(arguments, parseError))
        throw TUsageError {parseError};
    // Comes after the parse but before the check for stray arguments: "--help foo" prints the
    // help, while "--help --foo" is refused as an unknown option.
    if (IsSet("help")) {
        Write(m_out, kHelpText);
        return 0;
    }
    if (IsSet("version")) {
        Write(m_out, lookup::VersionLine("dravok-find") + '\n');
        return 0;
    }
    if (!m_options.Positional().empty())
        throw TUsageError {"unexpected argument " + Quoted(m_options.Positional().front())};
    if (IsSet("oem-hash"))
        return HashWord();
    if (!IsSet("catalog"))
        throw TUsageError {"--catalog PATH is required"};

    // --json wins over --format, whose value is then not even looked at: "--json --format xml"
    // prints JSON.
    const std::string format = IsSet("json") ? "json" : IsSet("format") ? Value("format") : "tsv";
    if (format != "tsv" && format != "json")
        throw TUsageError {"--format is tsv or json, not " + Quoted(format)};
    std::string prefix;
    {
        // A code taken from the environment goes through the same check as a typed one. For "ru"
        // the prefix stays empty, for "en" it is "Eng".
        const std::string lang = IsSet("lang")
            ? Value("lang")
            : lookup::ChooseLanguage(lookup::LanguageFromEnvironment()).code;
        if (lang == "en")
            prefix = "Eng";
        else if (lang != "ru")
            throw TUsageError {"--lang is en or ru, not " + Quoted(lang)};
    }

    OpenCatalogue();
    if (IsSet("anywhere"))
        return Anywhere(prefix, format == "json");
    // Has to be asked before Criteria is built, as the OEM look-up uses a statement of its own and
    // no group decision.
    if (IsOemLookup())
        return OemLookup(prefix, format == "json");
    lookup::SearchCriteria criteria;
    try {
        criteria = Criteria();
    } catch (const TLookupError &e) {
        // While the criteria are read, a Database failure means that the file does not serve as a
        // catalogue, so it becomes a usage error with exit code 2. Errors of other kinds are
        // passed on unchanged.
        if (e.kind() != TLookupErrorKind::Database)
            throw;
        throw TUsageError {CannotRead(e)};
    }
    // Comes before the limits are checked, so the notes appear even when the search is then
    // refused.
    NoteIneffective(criteria);
    try {
        lookup::CheckSearchLimits(criteria);
    } catch (const TLookupError &e) {
        throw TUsageError {e.what()};
    }

    std::vector<std::string> words;
    const lookup::TStatement statement
        = lookup::BuildSearchStatement(criteria, prefix, HashText(), words);
    // The statement is complete by now, with its words normalised and hashed, so what is printed
    // is what PrintRows would run.
    if (IsSet("print-sql")) {
        PrintStatement(statement);
        return 0;
    }
    // No conversion to a usage error here: a failure from the search itself goes up to
    // RunFindCommand as it is, not as a catalogue that cannot be read.
    PrintRows(statement, format == "json");
    return 0;
}

int TFindCommand::HashWord()
{
    // Hashes the normalised word and prints both, separated by a tab, so that the user sees which
    // characters counted. A text of which nothing remains is refused, as there would be no word to
    // hash.
    const std::string word = lookup::NormalizeOem(Value("oem-hash"));
    if (word.empty())
        throw TUsageError {Quoted(Value("oem-hash")) + " holds no character of an OEM number"};
    Write(m_out, word + '\t' + lookup::HashOemText(m_hasher, word) + '\n');
    return 0;
}

int TFindCommand::Anywhere(const std::string &prefix, bool json)
{
    // Criteria are refused and not ignored, since the result would otherwise look narrower than it
    // is. Being given is enough: "--vendor 0" is refused too, although it would restrict nothing
    // in an ordinary search.
    for (const char *option :
         {"vendor", "group",    "compat",       "category", "mark",      "model",
          "body",   "engine",   "transmission", "period",   "text-link", "sort",
          "code",   "name",     "oem",          "cvjoint",  "armbush",   "bearing",
          "piston", "brakepad", "kinds",        "print-sql"}) {
        if (IsSet(option))
            throw TUsageError {std::string("--anywhere takes no --") + option};
    }
    TAnywhereArguments anywhere;
    anywhere.CatalogFile = m_catalogPath;
    anywhere.Text = Value("anywhere");
    anywhere.LanguagePrefix = prefix;
    anywhere.IndexFile = Value("index");
    // An empty IndexFile stands for the index in the cache folder, so an empty --index has to be
    // refused here; it would otherwise quietly select that default.
    if (IsSet("index") && lookup::TrimWhiteSpace(anywhere.IndexFile).empty())
        throw TUsageError {"--index expects a file"};
    anywhere.Json = json;
    anywhere.Build = !IsSet("no-build");
    const int32_t limit = IsSet("limit") ? ParseInt(Value("limit"), "limit") : 300;
    // Must come before the conversion to size_t, where a limit of -1 would turn into a huge
    // number.
    if (limit < 1 || limit > 100000)
        throw TUsageError {"--limit is 1 to 100000, not " + std::to_string(limit)};
    anywhere.Limit = size_t(limit);
    // The length is counted in UTF-16 units and not in bytes: a Cyrillic letter counts as one,
    // though it takes two bytes in UTF-8.
    if (lookup::Utf16Length(anywhere.Text) > lookup::kMaxFilterTextLength)
        throw TUsageError {"--anywhere takes at most "
                           + std::to_string(lookup::kMaxFilterTextLength) + " characters"};
    return RunFindAnywhere(anywhere, m_out, m_err);
}

// The look-up over all brands: an OEM text and no criterion that would narrow it.
bool TFindCommand::IsOemLookup() const
{
    // A vendor of 0 or less restricts nothing and does not stand in the way. For the options in
    // the list below, being given is enough, so "--oem X --vendor 0" is a look-up over all brands
    // and "--oem X --group 0" is an ordinary search.
    if (!IsSet("oem") || Id("vendor") > 0)
        return false;
    for (const char *option : {"group", "compat", "category", "mark", "model", "body", "engine",
                               "transmission", "period", "text-link", "sort", "code", "name",
                               "cvjoint", "armbush", "bearing", "piston", "brakepad", "kinds"}) {
        if (IsSet(option))
            return false;
    }
    return true;
}

int TFindCommand::OemLookup(const std::string &prefix, bool json)
{
    // Filled with the OEM text alone, just to put it through the same limits as an ordinary
    // search; the statement is built from the text directly.
    lookup::SearchCriteria criteria;
    criteria.OemText = Value("oem");
    try {
        lookup::CheckSearchLimits(criteria);
    } catch (const TLookupError &e) {
        throw TUsageError {e.what()};
    }
    const lookup::TStatement statement
        = lookup::BuildOemLookupStatement(Value("oem"), prefix, HashText());
    // No lines means that nothing in the text could be searched for. This has to be caught before
    // PrintStatement or PrintRows gets an empty statement.
    if (statement.Lines.empty())
        throw TUsageError {"--oem: " + Quoted(Value("oem"))
                           + " holds no character of an OEM number"};
    if (IsSet("print-sql")) {
        PrintStatement(statement);
        return 0;
    }
    try {
        PrintRows(statement, json);
    } catch (const TLookupError &e) {
        // On this path Criteria has not read from the catalogue beforehand, so a Database failure
        // gets the same message and exit code 2 here as Run gives it there.
        if (e.kind() != TLookupErrorKind::Database)
            throw;
        throw TUsageError {CannotRead(e)};
    }
    return 0;
}

// Turns the typed path into a folder and a file name, opens the database and checks its tables. On
// return m_catalog is open and m_catalogPath absolute; every other outcome throws a TUsageError.
void TFindCommand::OpenCatalogue()
{
    m_catalogPath = Value("catalog");
    struct stat info
    {
    };
    // The test for blanks also guarantees that the path has a first character, which
    // absolute.front() below needs.
    if (lookup::TrimWhiteSpace(m_catalogPath).empty() || ::stat(m_catalogPath.c_str(), &info) != 0)
        throw TUsageError {"there is no catalogue at " + Quoted(m_catalogPath)};
    // The folder as an absolute path, "." and ".." resolved by name; the file in it.
    std::string absolute = m_catalogPath;
    if (absolute.front() != '/') {
        char cwd[PATH_MAX + 1];
        absolute = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + absolute;
    }
    std::vector<std::string> parts;
    // Split yields empty items for the leading and for doubled slashes, which are dropped like
    // ".". For example "/data//cat/../db" leaves "data" and "db". A ".." at the root has nothing
    // to remove and is ignored. As this goes by name, a symbolic link before ".." is not followed.
    for (const std::string &part : Split(absolute, '/')) {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    std::string file = "database.sqb";
    // A path that is no folder names the database itself: "/data/my.sqb" becomes the folder
    // "/data" and the file "my.sqb". For a folder the default name stays, and whether that file
    // exists shows only when it is opened.
    if (!S_ISDIR(info.st_mode) && !parts.empty()) {
        file = parts.back();
        parts.pop_back();
    }
    std::string folder;
    for (const std::string &part : parts)
        folder += "/" + part;
    // No parts are left for the root itself or for a file directly in it. The folder is then "/",
    // and the next line adds no second slash to it.
    if (folder.empty())
        folder = "/";
    m_catalogPath = (folder == "/" ? folder : folder + "/") + file;

    lookup::TOpenResult result = lookup::TOpenResult::LibraryError;
    // The system's SQLite: a command has no program folder with a copy of its own.
    m_catalog = lookup::TCatalog::Open(folder, file, std::string(), result);
    switch (result) {
    case lookup::TOpenResult::Opened: {
        // Opening proves only that the file can be used as a database. One that holds other tables
        // is told apart here, before any search statement runs into them.
        const std::string problem
            = lookup::CatalogSchemaProblem(m_catalog->api(), m_catalog->handle());
        if (problem.empty())
            return;
        throw TUsageError {Quoted(m_catalogPath) + " is no catalogue database: " + problem};
    }
    case lookup::TOpenResult::FileNotFound:
        throw TUsageError {"the catalogue file " + Quoted(m_catalogPath) + " does not exist"};
    case lookup::TOpenResult::LibraryError:
        throw TUsageError {"the SQLite library cannot be loaded"};
    default:
        throw TUsageError {Quoted(m_catalogPath)
                           + " is missing, unreadable or no catalogue database"};
    }
}

// Turns the options into search criteria and checks them against the catalogue on the way. The
// order matters: the vendor decides which groups are offered, the group decides the compatibility
// mode and its property kinds, and the category can then change the kinds. The dimension filters
// come last and load their tolerances from the database.
lookup::SearchCriteria TFindCommand::Criteria()
{
    const lookup::TSqliteLibrary &api = m_catalog->api();
    sqlite3 *db = m_catalog->handle();
    lookup::SearchCriteria c;
    c.VendorID = Id("vendor");
    // Checked before the groups, so that an unknown vendor is named as such and not reported as
    // one that lacks the group.
    if (c.VendorID > 0 && !lookup::VendorExists(api, db, c.VendorID))
        throw TUsageError {"the catalogue has no vendor " + std::to_string(c.VendorID)};

    // The group panel's decision, as the windows make it.
    const int32_t group = Id("group");
    const lookup::TGroupDecision choice
        = lookup::DecideGroup(lookup::LoadGroupRows(api, db, c.VendorID), group);
    // Only a group the user asked for has to be found; with 0 the decision stands for all groups
    // of the vendor.
    if (group > 0 && !choice.Found) {
        if (c.VendorID > 0)
            throw TUsageError {"vendor " + std::to_string(c.VendorID) + " offers no group "
                               + std::to_string(group)};
        throw TUsageError {"the catalogue has no group " + std::to_string(group)};
    }
    c.GroupID = choice.GroupID;
    c.TrueModelMode = choice.TrueModelMode;
    // Overrides what the group decided for the compatibility mode only; its property kinds, used
    // further down, stay as they were.
    if (IsSet("compat")) {
        const std::string compat = Value("compat");
        if (compat != "car" && compat != "text")
            throw TUsageError {"--compat is car or text, not " + Quoted(compat)};
        c.TrueModelMode = compat == "car";
    }

    c.SubGroupID = Id("category");
    if (IsSet("kinds")) {
        const std::string list = lookup::TrimWhiteSpace(Value("kinds"));
        // An empty list is valid and leaves no kind active. It must not reach Split, which would
        // give one empty item for ParseInt to read as a number.
        if (!list.empty()) {
            for (const std::string &item : Split(list, ',')) {
                const int32_t kind = ParseInt(item, "kinds");
                // Guards the index for set: a negative kind would become a huge one when converted
                // to size_t.
                if (kind < 0 || kind > 255)
                    throw TUsageError {"--kinds: " + std::to_string(kind)
                                       + " is no kind (0 to 255)"};
                c.PropertyKinds.set(size_t(kind));
            }
        }
    } else {
        int64_t special = 0;
        if (c.SubGroupID > 0) {
            const std::optional<int64_t> found = lookup::LoadCategorySpecial(api, db, c.SubGroupID);
            if (!found)
                throw TUsageError {"the catalogue has no category " + std::to_string(c.SubGroupID)};
            special = *found;
        }
        // Without --kinds the active kinds follow from the category and its special value, or from
        // the kinds the group decision collected.
        c.PropertyKinds
            = lookup::CategoryPropertyKinds(c.SubGroupID, special, choice.GroupSpecialKinds);
    }

    c.MarkID = Id("mark");
    c.ModelID = Id("model");
    c.BodyID = Id("body");
    c.EngineID = Id("engine");
    c.TransmissionID = Id("transmission");
    if (IsSet("period")) {
        const std::string text = lookup::TrimWhiteSpace(Value("period"));
        const size_t dash = text.find('-');
        // "2005-2010" gives 2005 and 2010. "2005" and "2005-" both leave the end empty, so it
        // stays 0, an open end.
        const std::string begin = dash == std::string::npos ? text : text.substr(0, dash);
        const std::string end = dash == std::string::npos ? std::string() : text.substr(dash + 1);
        int32_t b = 0;
        int32_t e = 0;
        const bool okBegin = lookup::ParseWholeNumber(begin, b);
        const bool okEnd = end.empty() || lookup::ParseWholeNumber(end, e);
        if (!okBegin || !okEnd || b < 0 || b > 9999 || e < 0 || e > 9999)
            throw TUsageError {"--period expects BEGIN-END in years, not " + Quoted(text)};
        // No release period of the lists ends before it begins.
        if (e > 0 && e < b)
            throw TUsageError {"--period ends in " + std::to_string(e) + ", before it begins in "
                               + std::to_string(b)};
        // The years pass through the encoded form and back, so the criteria hold what decoding
        // yields and not the typed numbers directly.
        const lookup::TReleasePeriod period
            = lookup::DecodeReleasePeriod(lookup::EncodeReleasePeriod(b, e));
        c.PeriodBegin = period.Begin;
        c.PeriodEnd = period.End;
    }
    if (IsSet("text-link"))
        c.TextLink = Value("text-link");
    // The default has to be spelled out, because Id gives 0 for an option that was not given, and
    // 0 is the order by name.
    c.SortOrder = IsSet("sort") ? Id("sort") : 1;
    c.CodeText = Value("code");
    c.NameText = Value("name");
    c.OemText = Value("oem");

    // Each call leaves its filter untouched when the option is absent, so the calls do not depend
    // on one another.
    TypedFilter("cvjoint", TPropertyKind::CvJoint, c.CvJoint);
    TypedFilter("armbush", TPropertyKind::ArmBush, c.ArmBush);
    TypedFilter("bearing", TPropertyKind::Bearing, c.Bearing);
    PlainFilter("piston", TPropertyKind::CylinderPiston, c.CylinderPiston);
    PlainFilter("brakepad", TPropertyKind::BrakePad, c.BrakePad);
    return c;
}

void TFindCommand::LoadTolerances(const std::string &name, TPropertyKind kind,
                                  lookup::PropertyFilter &filter)
{
    // A value that cannot be converted is reported under the option that needed it. Other errors
    // go on to Run, which turns a Database failure into its message about the catalogue.
    try {
        lookup::LoadTolerances(m_catalog->api(), m_catalog->handle(), kind, filter);
    } catch (const TLookupError &e) {
        if (e.kind() != TLookupErrorKind::Convert)
            throw;
        throw TUsageError {"--" + name + ": " + e.what()};
    }
}

// Reads "TYPE" or "TYPE:A,B,...". For example "--cvjoint 1:25,56.5,30" sets type 1 with A 25, B
// 56.5 and C 30. The type is checked first, as the rules for the dimensions and the tolerances
// depend on it.
void TFindCommand::TypedFilter(const char *option, TPropertyKind kind,
                               lookup::PropertyFilter &filter)
{
    if (!IsSet(option))
        return;
    const std::string name = option;
    const std::string text = Value(option);
    const size_t colon = text.find(':');
    filter.Type = ParseInt(colon == std::string::npos ? text : text.substr(0, colon), name);
    // The list of allowed types comes from the look-up layer and is also what the message prints,
    // so the two cannot differ.
    const std::vector<int32_t> types = lookup::PropertyTypeValues(kind);
    if (std::find(types.begin(), types.end(), filter.Type) == types.end()) {
        std::string known;
        for (const int32_t t : types)
            known += (known.empty() ? "" : ", ") + std::to_string(t);
        throw TUsageError {"--" + name + ": " + std::to_string(filter.Type)
                           + " is no type of the list (" + known + ")"};
    }
    if (colon != std::string::npos)
        ParseDimensions(text.substr(colon + 1), lookup::DimensionCount(kind), name, filter);

    // What the panels allow: CV joint teeth are whole numbers, and some types have no B or D.
    if (kind == TPropertyKind::CvJoint) {
        // Indexes 0 and 2 are A and C, the tooth counts; B is a measure and may have a fraction.
        // An unset value is 0 and passes.
        for (const int i : {0, 2}) {
            if (filter.Value[size_t(i)] != std::trunc(filter.Value[size_t(i)]))
                throw TUsageError {std::string("--cvjoint: ") + kLetters[i]
                                   + " counts teeth and is a whole number"};
        }
        // Only a B that is set is refused, so "2:25,,30" is fine: the empty place keeps C in its
        // position.
        if (filter.Type >= 2 && filter.IsSet(1))
            throw TUsageError {"--cvjoint: type " + std::to_string(filter.Type)
                               + " has no dimension B"};
    }
    if (kind == TPropertyKind::Bearing && filter.Type != 222 && filter.IsSet(3))
        throw TUsageError {"--bearing: only type 222 has a dimension D"};
    // Last, because the filter has to hold its checked type and dimensions by now.
    LoadTolerances(name, kind, filter);
}

// For kinds without a type: the whole value is the list of dimensions, and a colon in it makes the
// number invalid.
void TFindCommand::PlainFilter(const char *option, TPropertyKind kind,
                               lookup::PropertyFilter &filter)
{
    if (!IsSet(option))
        return;
    ParseDimensions(Value(option), lookup::DimensionCount(kind), option, filter);
    LoadTolerances(option, kind, filter);
}

// The windows never offer a choice that the search then ignores; here it can be typed, so say so.
void TFindCommand::NoteIneffective(const lookup::SearchCriteria &c)
{
    // The two modes read different options, so only those the chosen mode leaves out are noted.
    // The search runs all the same.
    if (c.TrueModelMode) {
        if (IsSet("text-link"))
            Note("--text-link has no effect with car tables (--compat car)");
    } else {
        for (const char *option : {"mark", "model", "body", "period", "engine", "transmission"}) {
            if (IsSet(option))
                Note(std::string("--") + option + " has no effect with text links (--compat text)");
        }
    }
    // Pairs each option with the kind that must be active for it to count. Pistons and brake pads
    // share one kind, so activating it enables both.
    const struct
    {
        const char *option;
        int kind;
    } filters[] = {{"cvjoint", lookup::kKindCvJoint},
                   {"armbush", lookup::kKindArmBush},
                   {"bearing", lookup::kKindBearing},
                   {"piston", lookup::kKindPistonAndBrakePad},
                   {"brakepad", lookup::kKindPistonAndBrakePad}};
    for (const auto &f : filters) {
        if (!IsSet(f.option))
            continue;
        // At most one note per filter: an inactive kind is the first obstacle, and the mode is
        // mentioned only once the kind is active. The CV joint filter is the one that also works
        // with car tables.
        if (!c.PropertyKinds.test(size_t(f.kind)))
            Note(std::string("--") + f.option + " has no effect: kind " + std::to_string(f.kind)
                 + " is not active (see --kinds)");
        else if (c.TrueModelMode && f.kind != lookup::kKindCvJoint)
            Note(std::string("--") + f.option + " has no effect with car tables (--compat car)");
    }
}

void TFindCommand::PrintStatement(const lookup::TStatement &statement)
{
    std::string text = statement.Text() + '\n';
    if (!statement.Params.empty()) {
        text += '\n';
        for (const lookup::TParam &param : statement.Params) {
            std::string value;
            // Doubles single quotes as SQL does, so that O'Ring is printed as 'O''Ring' and can be
            // pasted as a literal.
            for (const char ch : param.Value)
                value += ch == '\'' ? std::string("''") : std::string(1, ch);
            text += param.Name + " = '" + value + "'\n";
        }
    }
    Write(m_out, text);
}

// Runs the statement and collects the whole output in memory before writing it, so the memory
// needed grows with the result. An exception from Step leaves the output stream untouched.
void TFindCommand::PrintRows(const lookup::TStatement &statement, bool json)
{
    lookup::TStatementHandle query(m_catalog->api(), m_catalog->handle(), statement.Text());
    // The typed words reach SQLite as bound text and not as part of the statement, so quotes in
    // them need no treatment here.
    for (const lookup::TParam &param : statement.Params)
        query.BindText(param.Name, param.Value);
    const int columns = query.ColumnCount();
    std::vector<std::string> names;
    names.reserve(size_t(std::max(columns, 0)));
    // Names are made valid UTF-8 once, as JSON repeats them in every row.
    for (int col = 0; col < columns; ++col)
        names.push_back(lookup::ValidUtf8(query.ColumnName(col)));
    std::string chunk;
    if (json) {
        chunk += '[';
        bool firstRow = true;
        while (query.Step()) {
            // The separator goes before each row but the first, so no comma is left behind the
            // last one.
            chunk += firstRow ? "\n{" : ",\n{";
            firstRow = false;
            for (int col = 0; col < columns; ++col) {
                if (col > 0)
                    chunk += ", ";
                AppendJsonString(chunk, names[size_t(col)]);
                chunk += ": ";
                switch (query.Type(col)) {
                case SQLITE_INTEGER:
                    AppendInteger(chunk, query.Integer(col));
                    break;
                case SQLITE_FLOAT: {
                    const double d = query.Real(col);
                    // JSON has no notation for infinity or NaN, so such a value becomes null.
                    chunk += std::isfinite(d) ? lookup::FormatShortestReal(d) : "null";
                    break;
                }
                case SQLITE_NULL:
                    chunk += "null";
                    break;
                // Texts and blobs alike. Bytes that are not valid UTF-8 are repaired first, since
                // a JSON document has to be valid UTF-8.
                default:
                    AppendJsonString(chunk, lookup::ValidUtf8(query.Bytes(col)));
                    break;
                }
            }
            chunk += '}';
        }
        // Without rows this closes the bracket at once and gives "[]"; otherwise the bracket
        // stands on a line of its own.
        chunk += firstRow ? "]\n" : "\n]\n";
    } else {
        for (int col = 0; col < columns; ++col)
            chunk += (col > 0 ? "\t" : "") + names[size_t(col)];
        chunk += '\n';
        // Integers and texts go out as their bytes, reals in their shortest form.
        while (query.Step()) {
            for (int col = 0; col < columns; ++col) {
                if (col > 0)
                    chunk += '\t';
                switch (query.Type(col)) {
                case SQLITE_INTEGER:
                    AppendInteger(chunk, query.Integer(col));
                    break;
                case SQLITE_FLOAT:
                    chunk += lookup::FormatShortestReal(query.Real(col));
                    break;
                // Nothing is written between the tabs, so in TSV a NULL looks the same as an empty
                // text; only JSON keeps them apart.
                case SQLITE_NULL:
                    break;
                default:
                    AppendTsvText(chunk, query.Bytes(col));
                    break;
                }
            }
            chunk += '\n';
        }
    }
    // Written once the statement has run to its end: a failure leaves no half result.
    Write(m_out, chunk);
    std::fflush(m_out);
}

} // namespace

// Turns every outcome into an exit code. A new command object is made for each call, so no options
// or open catalogue carry over from one to the next.
int RunFindCommand(const std::vector<std::string> &arguments, FILE *out, FILE *err)
{
    try {
        // TUsageError has no base class, so the handler for std::exception would not catch it; it
        // needs its own, which gives exit code 2.
        return TFindCommand(out, err).Run(arguments);
    } catch (const TUsageError &e) {
        Write(err, "dravok-find: " + e.message + "\nTry \"dravok-find --help\".\n");
        return 2;
    } catch (const std::exception &e) {
        Write(err, std::string("dravok-find: the search failed: ") + e.what() + '\n');
        return 1;
    }
}
