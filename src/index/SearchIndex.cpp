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

namespace partindex {

using lookup::TStatementHandle;

// Opens a finished index read-only and answers two kinds of question from it. Open hands out an
// object only after the file, its tables, its format and its catalogue have been checked.
// FindAnywhere then ranks parts by code, OEM number or name and returns rows ready to show, while
// WordFilterParts returns bare part ids for another statement to use. Both go through catalogue
// positions, which the full-text tables share with the part table, and both use the one connection
// the object owns. Errors thrown by their statements are not caught here.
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
    // The library is held by a shared pointer that is released only after this body, so close_v2
    // is still loaded when it is called.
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
        // The index is never written in place (a new one is renamed over it), so the connection
        // takes its shared lock once and keeps it: otherwise every statement of a look-up (some
        // hundreds of row reads) locks and unlocks the file and looks for a journal again.
        TStatementHandle(api, index->m_db, "PRAGMA locking_mode = EXCLUSIVE").Step();
        TStatementHandle read(api, index->m_db, "SELECT key, value FROM meta");
        while (read.Step())
            meta[read.Text(0)] = read.Text(1);
        // The tables the queries read, with their full-text module.
        const char *const partProbe = "SELECT pos, part_id, listed, vendor_id, vendor, group_id, "
                                      "group_name, groups, code, name, eng_name FROM part LIMIT 0";
        for (const char *probe : {partProbe, "SELECT key, pos FROM code_key LIMIT 0",
                                  "SELECT key, pos, written FROM oem_key LIMIT 0",
                                  "SELECT rowid FROM code_words WHERE code_words MATCH 'ABC'",
                                  "SELECT rowid FROM name_words WHERE name_words MATCH 'ABC'",
                                  "SELECT id, token, postings FROM name_token LIMIT 0",
                                  "SELECT rowid FROM token_words WHERE token_words MATCH 'ABC'"})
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

// Meant for a thread other than the one running a query, which SQLite allows for this call as long
// as the connection stays open: the index must not be destroyed meanwhile.
void TSearchIndex::Interrupt()
{
    if (m_db)
        m_library->interrupt(m_db);
}

namespace {

// A set of the positions 1 to a last one, a bit each: the look-up's matches are counted, merged
// and walked in rising positions (the order of its rows) without sorting or hashing them.
class TPositionSet
{
public:
    explicit TPositionSet(int64_t last)
        : m_last(last)
        , m_bits(size_t(std::max<int64_t>(last, 0) / 64 + 1), 0)
    {
    }

    // False when the position was there already; positions outside the set are passed over
    // (an index is read as it is, a damaged one too).
    bool Insert(int64_t pos)
    {
        if (pos < 1 || pos > m_last)
            return false;
        uint64_t &word = m_bits[size_t(pos) >> 6];
        const uint64_t bit = uint64_t(1) << (pos & 63);
        const bool added = (word & bit) == 0;
        word |= bit;
        return added;
    }

    bool Contains(int64_t pos) const
    {
        return pos >= 1 && pos <= m_last && (m_bits[size_t(pos) >> 6] >> (pos & 63) & 1) != 0;
    }

    void Keep(const TPositionSet &other)
    {
        for (size_t i = 0; i < m_bits.size(); ++i)
            m_bits[i] &= other.m_bits[i];
    }

    // The positions of this set that are in neither `a` nor `b` (either may be null), rising,
    // to `take` until it returns false.
    template<typename F> void Walk(const TPositionSet *a, const TPositionSet *b, F &&take) const
    {
        for (size_t i = 0; i < m_bits.size(); ++i) {
            uint64_t word = m_bits[i];
            if (a)
                word &= ~a->m_bits[i];
            if (b)
                word &= ~b->m_bits[i];
            while (word != 0) {
                const int bit = __builtin_ctzll(word);
                word &= word - 1;
                if (!take(int64_t(i) * 64 + bit))
                    return;
            }
        }
    }

    // How many positions are in any of the three sets.
    static int64_t CountAny(const TPositionSet &a, const TPositionSet &b, const TPositionSet &c)
    {
        int64_t count = 0;
        for (size_t i = 0; i < a.m_bits.size(); ++i)
            count += __builtin_popcountll(a.m_bits[i] | b.m_bits[i] | c.m_bits[i]);
        return count;
    }

private:
    int64_t m_last;
    std::vector<uint64_t> m_bits;
};

// The smallest text above every text that begins with `key`: its last byte raised by one (keys
// are digits, capitals and Cyrillic capitals in UTF-8, none ending in 0xFF).
std::string KeyPrefixEnd(std::string key)
{
    // The key must not be empty, which FindAnywhere checks first. For 12A the end is 12B, and 12A9
    // sorts between them. The result need not be valid UTF-8, because keys are compared byte by
    // byte.
    key.back() = char(static_cast<unsigned char>(key.back()) + 1);
    return key;
}

// The positions whose text in `table` passes the full-text `query`, rising.
std::vector<int64_t> Matches(const lookup::TSqliteLibrary &api, sqlite3 *db, const char *table,
                             const std::string &query, int64_t lastPosition)
{
    // A table name cannot be bound as a parameter, so it is pasted in and must come from a
    // literal, never from user text. The rising order is needed by the intersection in
    // WordFilterParts.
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

// Adds the positions up to `lastPosition` whose name text holds `word` (three characters or
// more). A word without a blank is in a text exactly where it is in one of its tokens: the
// tokens that hold it are found by their trigrams, and their postings are the positions. The
// folding of search words keeps no blank or control character in them, not even in quotes; a
// word that held one would reach across tokens, and the phrase of its trigrams over every text
// would find it.
void AddNameWordPositions(const lookup::TSqliteLibrary &api, sqlite3 *db, const std::string &word,
                          int64_t lastPosition, TPositionSet &into)
{
    const std::string phrase = TrigramQuery({word}, true);
    if (HasTokenSeparator(word)) {
        for (const int64_t pos : Matches(api, db, "name_words", phrase, lastPosition))
            into.Insert(pos);
        return;
    }
    TStatementHandle tokens(api, db,
                            "SELECT postings FROM name_token WHERE id IN (SELECT rowid FROM "
                            "token_words WHERE token_words MATCH ?1)");
    tokens.BindAt(1, phrase);
    while (tokens.Step()) {
        if (!ForEachPosting(tokens.Blob(0), lastPosition, [&](int64_t pos) { into.Insert(pos); }))
            throw lookup::TLookupError(lookup::TLookupErrorKind::Database,
                                       "the search index is damaged: a token's postings cannot "
                                       "be read");
    }
}

// The OEM number as written of the rows a prefix match shows, kept only for the lowest
// positions: a few hundred at most are shown, of perhaps a hundred thousand matches.
class TLowestPositions
{
public:
    explicit TLowestPositions(size_t keep)
        : m_keep(keep)
    {
    }

    void Offer(int64_t pos, std::string_view written)
    {
        if (m_keep == 0 || (m_heap.size() == m_keep && pos > m_heap.front().first))
            return;
        m_heap.emplace_back(pos, std::string(written));
        std::push_heap(m_heap.begin(), m_heap.end(), Lower);
        if (m_heap.size() > m_keep) {
            std::pop_heap(m_heap.begin(), m_heap.end(), Lower);
            m_heap.pop_back();
        }
    }

    std::map<int64_t, std::string> Take() { return {m_heap.begin(), m_heap.end()}; }

private:
    static bool Lower(const std::pair<int64_t, std::string> &a,
                      const std::pair<int64_t, std::string> &b)
    {
        return a.first < b.first;
    }
    size_t m_keep;
    std::vector<std::pair<int64_t, std::string>> m_heap; // a max-heap on the position
};

} // namespace

TAnywhereResult TSearchIndex::FindAnywhere(std::string_view text, std::string_view languagePrefix,
                                           size_t limit)
{
    const lookup::TSqliteLibrary &api = *m_library;
    TAnywhereResult result;
    const std::string key = lookup::NormalizeOem(text);
    std::vector<std::string> words;
    lookup::SplitSearchWords(text, false, words);

    // The rows of each tier; a part is in the best tier it reaches, and within a tier it is
    // found by its code before its OEM numbers.
    TPositionSet exact(m_listed);
    TPositionSet prefix(m_listed);
    TPositionSet named(m_listed);
    std::map<int64_t, std::string> exactOem; // position -> the OEM number as written
    TPositionSet prefixCode(m_listed);
    std::map<int64_t, std::string> prefixOem;
    if (!key.empty()) {
        {
            TStatementHandle codes(api, m_db, "SELECT pos FROM code_key WHERE key = ?1");
            codes.BindAt(1, key);
            while (codes.Step())
                exact.Insert(codes.Integer(0));
            TStatementHandle oems(api, m_db, "SELECT pos, written FROM oem_key WHERE key = ?1");
            oems.BindAt(1, key);
            while (oems.Step()) {
                if (exact.Insert(oems.Integer(0)))
                    exactOem.emplace(oems.Integer(0), oems.Text(1));
            }
        }
        const std::string end = KeyPrefixEnd(key);
        TStatementHandle codes(api, m_db, "SELECT pos FROM code_key WHERE key > ?1 AND key < ?2");
        codes.BindAt(1, key);
        codes.BindAt(2, end);
        while (codes.Step()) {
            const int64_t pos = codes.Integer(0);
            if (!exact.Contains(pos) && prefix.Insert(pos))
                prefixCode.Insert(pos);
        }
        // Only the first rows of the tier are shown: the OEM numbers of the others are not kept.
        TLowestPositions shown(limit);
        TStatementHandle oems(api, m_db,
                              "SELECT pos, written FROM oem_key WHERE key > ?1 AND key < ?2");
        oems.BindAt(1, key);
        oems.BindAt(2, end);
        while (oems.Step()) {
            const int64_t pos = oems.Integer(0);
            if (!exact.Contains(pos) && prefix.Insert(pos))
                shown.Offer(pos, oems.Bytes(1));
        }
        prefixOem = shown.Take();
    }
    bool anyWord = false;
    for (const std::string &word : words) {
        if (CharacterCount(word) < 3)
            continue;
        TPositionSet holding(m_listed);
        AddNameWordPositions(api, m_db, word, m_listed, holding);
        if (anyWord)
            named.Keep(holding);
        else
            named = std::move(holding);
        anyWord = true;
    }
    result.Total = TPositionSet::CountAny(exact, prefix, named);

    struct TShown
    {
        int64_t Pos;
        TMatchTier Tier;
        TMatchKind Kind;
        std::string Written;
    };
    std::vector<TShown> shown;
    const auto room = [&] { return shown.size() < limit; };
    exact.Walk(nullptr, nullptr, [&](int64_t pos) {
        const auto oem = exactOem.find(pos);
        if (oem == exactOem.end())
            shown.push_back({pos, TMatchTier::Exact, TMatchKind::Code, std::string()});
        else
            shown.push_back({pos, TMatchTier::Exact, TMatchKind::Oem, oem->second});
        return room();
    });
    if (room()) {
        prefix.Walk(nullptr, nullptr, [&](int64_t pos) {
            if (prefixCode.Contains(pos))
                shown.push_back({pos, TMatchTier::Prefix, TMatchKind::Code, std::string()});
            else
                shown.push_back({pos, TMatchTier::Prefix, TMatchKind::Oem, prefixOem[pos]});
            return room();
        });
    }
    if (room()) {
        named.Walk(&exact, &prefix, [&](int64_t pos) {
            shown.push_back({pos, TMatchTier::Words, TMatchKind::Name, std::string()});
            return room();
        });
    }
    if (shown.size() > limit)
        shown.resize(limit);

    const bool english = languagePrefix == "Eng";
    TStatementHandle row(api, m_db,
                         "SELECT part_id, vendor_id, vendor, group_id, group_name, groups, code, "
                         "name, eng_name FROM part WHERE pos = ?1");
    for (const TShown &m : shown) {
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
