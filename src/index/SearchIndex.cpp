// TSearchIndex: opening and checking an index, the look-up across vendors and groups, and the
// candidates of the search's code and name filters.
#include "index/SearchIndex.h"

#include "index/IndexLocation.h"
#include "index/IndexSchema.h"
#include "index/IndexText.h"

#include "lookup/LookupCatalog.h"
#include "lookup/LookupError.h"
#include "lookup/LookupText.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <unordered_set>

namespace partindex {

using lookup::TStatementHandle;

const char *MatchKindName(TMatchKind kind)
{
    switch (kind) {
    case TMatchKind::Code:
        return "code";
    case TMatchKind::Oem:
        return "oem";
    case TMatchKind::Name:
        return "name";
    }
    return "";
}

TSearchIndex::~TSearchIndex()
{
    if (m_db && m_library)
        m_library->close_v2(m_db);
}

std::unique_ptr<TSearchIndex> TSearchIndex::Open(std::shared_ptr<lookup::TSqliteLibrary> library,
                                                 const std::string &indexFile,
                                                 const std::string &catalogFile,
                                                 TIndexStatus &status)
{
    struct stat info
    {
    };
    if (::stat(indexFile.c_str(), &info) != 0) {
        status = {TIndexState::Missing, IndexStateText(TIndexState::Missing)};
        return nullptr;
    }
    const std::optional<TCatalogIdentity> identity = ReadCatalogIdentity(catalogFile);
    if (!identity) {
        status = {TIndexState::NoCatalogue, catalogFile + " cannot be read"};
        return nullptr;
    }
    if (!library)
        library = lookup::TSqliteLibrary::Load(std::string());
    if (!library) {
        status = {TIndexState::Failed, "the SQLite library cannot be loaded"};
        return nullptr;
    }
    std::unique_ptr<TSearchIndex> index(new TSearchIndex());
    index->m_library = std::move(library);
    const lookup::TSqliteLibrary &api = *index->m_library;
    const auto damaged = [&](const std::string &why) {
        status = {TIndexState::Damaged, IndexStateText(TIndexState::Damaged) + ": " + why};
        return nullptr;
    };
    const int rc = api.open_v2(indexFile.c_str(), &index->m_db,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return damaged(index->m_db ? api.errmsg(index->m_db) : api.errstr(rc));
    lookup::ApplyConnectionSettings(api, index->m_db, true);
    std::map<std::string, std::string> meta;
    try {
        TStatementHandle read(api, index->m_db, "SELECT key, value FROM meta");
        while (read.Step())
            meta[read.Text(0)] = read.Text(1);
        // The tables the queries read, with their full-text module.
        const char *const partProbe = "SELECT pos, part_id, listed, vendor_id, vendor, group_id, "
                                      "group_name, groups, code, name, eng_name FROM part LIMIT 0";
        for (const char *probe : {partProbe, "SELECT key, pos FROM code_key LIMIT 0",
                                  "SELECT key, pos, written FROM oem_key LIMIT 0",
                                  "SELECT rowid FROM code_words WHERE code_words MATCH 'ABC'",
                                  "SELECT rowid FROM name_words WHERE name_words MATCH 'ABC'"})
            TStatementHandle(api, index->m_db, probe).Step();
    } catch (const lookup::TLookupError &e) {
        return damaged(e.what());
    }
    if (meta["format"] != std::to_string(kIndexFormatVersion)) {
        status = {TIndexState::OtherVersion, IndexStateText(TIndexState::OtherVersion)};
        return nullptr;
    }
    if (meta["complete"] != "1")
        return damaged("it is incomplete");
    if (meta["catalogue"] != identity->Text()) {
        status = {TIndexState::OtherCatalogue, IndexStateText(TIndexState::OtherCatalogue)};
        return nullptr;
    }
    index->m_parts = std::atoll(meta["parts"].c_str());
    index->m_listed = std::atoll(meta["listed"].c_str());
    status = {TIndexState::Ready, IndexStateText(TIndexState::Ready)};
    return index;
}

void TSearchIndex::Interrupt()
{
    if (m_db)
        m_library->interrupt(m_db);
}

namespace {

struct TMatch
{
    int64_t Pos = 0;
    TMatchTier Tier = TMatchTier::Words;
    TMatchKind Kind = TMatchKind::Name;
    std::string Written; // the OEM number as written
};

// The smallest text above every text that begins with `key`: its last byte raised by one (keys
// are digits, capitals and Cyrillic capitals in UTF-8, none ending in 0xFF).
std::string KeyPrefixEnd(std::string key)
{
    key.back() = char(static_cast<unsigned char>(key.back()) + 1);
    return key;
}

// The positions whose text in `table` passes the full-text `query`, rising.
std::vector<int64_t> Matches(const lookup::TSqliteLibrary &api, sqlite3 *db, const char *table,
                             const std::string &query, int64_t lastPosition)
{
    TStatementHandle statement(api, db,
                               std::string("SELECT rowid FROM ") + table + " WHERE " + table
                                   + " MATCH ?1 AND rowid <= ?2 ORDER BY rowid");
    statement.BindAt(1, query);
    statement.BindAt(2, lastPosition);
    std::vector<int64_t> positions;
    while (statement.Step())
        positions.push_back(statement.Integer(0));
    return positions;
}

} // namespace

TAnywhereResult TSearchIndex::FindAnywhere(std::string_view text, std::string_view languagePrefix,
                                           size_t limit)
{
    const lookup::TSqliteLibrary &api = *m_library;
    TAnywhereResult result;
    const std::string key = lookup::NormalizeOem(text);
    std::vector<std::string> words;
    lookup::SplitSearchWords(text, false, words);

    std::vector<TMatch> matches;
    std::unordered_set<int64_t> seen;
    const auto add = [&](int64_t pos, TMatchTier tier, TMatchKind kind, std::string written) {
        if (seen.insert(pos).second)
            matches.push_back({pos, tier, kind, std::move(written)});
    };
    if (!key.empty()) {
        const std::string end = KeyPrefixEnd(key);
        const struct
        {
            const char *sql;
            TMatchTier tier;
            TMatchKind kind;
        } keyQueries[] = {
            {"SELECT pos FROM code_key WHERE key = ?1", TMatchTier::Exact, TMatchKind::Code},
            {"SELECT pos, written FROM oem_key WHERE key = ?1", TMatchTier::Exact, TMatchKind::Oem},
            {"SELECT pos FROM code_key WHERE key > ?1 AND key < ?2", TMatchTier::Prefix,
             TMatchKind::Code},
            {"SELECT pos, written FROM oem_key WHERE key > ?1 AND key < ?2", TMatchTier::Prefix,
             TMatchKind::Oem},
        };
        for (const auto &q : keyQueries) {
            TStatementHandle query(api, m_db, q.sql);
            query.BindAt(1, key);
            if (q.tier == TMatchTier::Prefix)
                query.BindAt(2, end);
            while (query.Step())
                add(query.Integer(0), q.tier, q.kind,
                    q.kind == TMatchKind::Oem ? query.Text(1) : std::string());
        }
    }
    if (const std::string query = TrigramQuery(words, true); !query.empty()) {
        for (const int64_t pos : Matches(api, m_db, "name_words", query, m_listed))
            add(pos, TMatchTier::Words, TMatchKind::Name, std::string());
    }
    result.Total = int64_t(matches.size());
    std::sort(matches.begin(), matches.end(), [](const TMatch &a, const TMatch &b) {
        return a.Tier != b.Tier ? a.Tier < b.Tier : a.Pos < b.Pos;
    });
    if (matches.size() > limit)
        matches.resize(limit);

    const bool english = languagePrefix == "Eng";
    TStatementHandle row(api, m_db,
                         "SELECT part_id, vendor_id, vendor, group_id, group_name, groups, code, "
                         "name, eng_name FROM part WHERE pos = ?1");
    for (const TMatch &m : matches) {
        row.Reset();
        row.BindAt(1, m.Pos);
        if (!row.Step())
            continue;
        TAnywhereRow r;
        r.PartID = row.Integer(0);
        r.VendorID = row.Integer(1);
        r.Vendor = row.Text(2);
        r.GroupID = row.Integer(3);
        r.Group = row.Text(4);
        r.Groups = row.Text(5);
        r.Code = row.Text(6);
        r.Name = row.Text(english ? 8 : 7);
        r.Tier = m.Tier;
        r.Matched = m.Kind;
        r.MatchedText = m.Kind == TMatchKind::Code
            ? r.Code
            : (m.Kind == TMatchKind::Oem ? m.Written : r.Name);
        result.Rows.push_back(std::move(r));
    }
    return result;
}

std::optional<std::vector<int64_t>> TSearchIndex::WordFilterParts(std::string_view codeText,
                                                                  std::string_view nameText,
                                                                  size_t maxParts, int64_t vendorID)
{
    std::vector<std::string> codeWords;
    std::vector<std::string> nameWords;
    lookup::SplitSearchWords(codeText, false, codeWords);
    lookup::SplitSearchWords(nameText, false, nameWords);
    if (codeWords.empty() && nameWords.empty())
        return std::nullopt;
    for (const auto *words : {&codeWords, &nameWords}) {
        for (const std::string &word : *words) {
            if (CharacterCount(word) < 3)
                return std::nullopt;
        }
    }
    // Any word of a filter, as its OR of LIKE tests; every part, listed or not. One statement
    // reads the parts of the positions in rising order: a look-up per position, each a read
    // transaction of its own, takes several times as long.
    std::string positions;
    if (!codeWords.empty())
        positions = "SELECT rowid FROM code_words WHERE code_words MATCH ?1";
    if (!nameWords.empty()) {
        if (!positions.empty())
            positions += " INTERSECT ";
        positions += "SELECT rowid FROM name_words WHERE name_words MATCH ?2";
    }
    TStatementHandle part(*m_library, m_db,
                          "SELECT part_id, vendor_id FROM part WHERE pos IN (" + positions
                              + " LIMIT ?3)");
    if (!codeWords.empty())
        part.BindAt(1, TrigramQuery(codeWords, false));
    if (!nameWords.empty())
        part.BindAt(2, TrigramQuery(nameWords, false));
    // One more than the limit tells that there are too many; a negative limit is none.
    part.BindAt(3, maxParts < size_t(INT64_MAX) ? int64_t(maxParts) + 1 : int64_t(-1));
    std::vector<int64_t> parts;
    size_t passing = 0;
    while (part.Step()) {
        if (++passing > maxParts)
            return std::nullopt;
        if (vendorID <= 0 || part.Integer(1) == vendorID)
            parts.push_back(part.Integer(0));
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

} // namespace partindex
