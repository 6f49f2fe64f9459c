// TSearchIndex, TAnywhereRow, TAnywhereResult, TMatchKind: reading a catalogue's search index,
// the look-up across every vendor and group, and the candidates of the code and name filters.
#pragma once

#include "index/IndexState.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <sqlite3.h> // types only: the library is bound at run time
#include <string>
#include <string_view>
#include <vector>

namespace lookup {
class TSqliteLibrary;
}

namespace partindex {

// What a row was found by, best first.
enum class TMatchKind { Code, Oem, Name };
const char *MatchKindName(TMatchKind kind); // "code", "oem", "name"

// How well a row matches: exact code or OEM number, code or OEM number beginning with the text,
// name words.
enum class TMatchTier { Exact = 0, Prefix = 1, Words = 2 };

struct TAnywhereRow
{
    int64_t PartID = 0;
    int64_t VendorID = 0;
    std::string Vendor;
    int64_t GroupID = 0; // the first of the part's groups by name: where a jump goes
    std::string Group;
    std::string Groups; // every group of the part whose search lists it, IDs comma-separated
    std::string Code;
    std::string Name; // in the language asked for
    TMatchTier Tier = TMatchTier::Words;
    TMatchKind Matched = TMatchKind::Name;
    std::string MatchedText; // the code, the OEM number as the catalogue writes it, or the name
};

struct TAnywhereResult
{
    std::vector<TAnywhereRow> Rows;
    int64_t Total = 0; // every part that matches, the rows beyond the limit included
};

// The rows a look-up shows at most.
inline constexpr size_t kAnywhereRowLimit = 300;

// An index opened read-only on the calling thread; use it from that thread only (Interrupt
// excepted). Query errors throw lookup::TLookupError (Database).
class TSearchIndex
{
public:
    ~TSearchIndex();
    TSearchIndex(const TSearchIndex &) = delete;
    TSearchIndex &operator=(const TSearchIndex &) = delete;

    // Opens `indexFile` for the catalogue file `catalogFile`; null with the reason in `status`
    // (Missing, Damaged, OtherVersion, OtherCatalogue, NoCatalogue) when it cannot be used.
    // `library` null: the system's SQLite.
    static std::unique_ptr<TSearchIndex> Open(std::shared_ptr<lookup::TSqliteLibrary> library,
                                              const std::string &indexFile,
                                              const std::string &catalogFile, TIndexStatus &status);

    // The look-up across every vendor and group for what was typed: the code or an OEM number
    // in any writing (blanks, dashes, dots, case, Cyrillic look-alikes do not count), or words of
    // LookupName and LookupDescription (every word of three characters or more must be found;
    // shorter ones are passed over, the trigrams cannot find them). Exact code and OEM matches
    // first, then codes and OEM numbers that begin with the text, then name matches; within each,
    // by vendor name, code and Part_ID. At most `limit` rows; Total counts them all.
    // `languagePrefix` "Eng" or "".
    TAnywhereResult FindAnywhere(std::string_view text, std::string_view languagePrefix,
                                 size_t limit = kAnywhereRowLimit);

    // The parts (Part_ID ascending) whose code passes the code filter and whose LookupName or
    // LookupDescription passes the name filter of the search, as the search statement tests them
    // (any word of a filter, LIKE ignoring the case of ASCII letters); a filter without words
    // restricts nothing. With `vendorID` above 0, only those of that vendor: the index holds the
    // Vendor cell read as an integer, which every part whose Vendor equals `vendorID` in SQL
    // reads as. None when the index cannot answer exactly: neither filter has a word, a word is
    // shorter than three characters (the statement answers those), or more than `maxParts`
    // parts of any vendor pass.
    std::optional<std::vector<int64_t>> WordFilterParts(std::string_view codeText,
                                                        std::string_view nameText,
                                                        size_t maxParts = SIZE_MAX,
                                                        int64_t vendorID = 0);

    // Stops the running query from any thread; it throws lookup::TLookupError.
    void Interrupt();

    int64_t PartCount() const { return m_parts; }

private:
    TSearchIndex() = default;
    std::shared_ptr<lookup::TSqliteLibrary> m_library;
    sqlite3 *m_db = nullptr;
    int64_t m_parts = 0;
    int64_t m_listed = 0; // positions 1 to m_listed are the listed parts
};

} // namespace partindex
