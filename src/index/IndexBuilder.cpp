// BuildSearchIndex: the catalogue read part by part (every table in Part_ID order, merged) into
// a temporary index file that is renamed into place when complete; PrepareSearchIndex.
#include "index/IndexBuilder.h"

#include "index/IndexLocation.h"
#include "index/IndexSchema.h"
#include "index/IndexText.h"
#include "index/SearchIndex.h"

#include "lookup/LookupCatalog.h"
#include "lookup/LookupError.h"
#include "lookup/LookupText.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace partindex {

namespace {

using lookup::TStatementHandle;

// The build stopped because it was asked to.
struct TCancelled
{
};

// A failure of the build with its message.
struct TBuildFailure
{
    // The thrower picks the state: NoCatalogue when the catalogue is at fault, Failed when writing
    // the index is. BuildSearchIndex passes both members on unchanged as the outcome's status.
    TIndexState State;
    std::string Message;
};

// The folder part of a path: "/home/x/a.db" gives "/home/x", "/a.db" gives "/", and a bare "a.db"
// gives ".", so the result can be opened as a directory in each case.
std::string FolderOf(const std::string &file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// The counterpart of FolderOf: "/home/x/a.db" gives "a.db", and a name without a slash is returned
// whole.
std::string NameOf(const std::string &file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

void Run(const lookup::TSqliteLibrary &api, sqlite3 *db, const std::string &sql)
{
    TStatementHandle statement(api, db, sql);
    while (statement.Step()) { }
}

// Temporary files of builds whose process has gone (killed mid-build) are removed, so that they
// do not pile up in the cache; a build still running keeps its own.
void RemoveStaleTemporaries(const std::string &indexFile)
{
    const std::string folder = FolderOf(indexFile);
    // TTemporaryIndex puts the process ID right after this prefix. Stage files extend the name of
    // the index's temporary file, so they match the prefix too and are cleared in the same sweep.
    const std::string prefix = NameOf(indexFile) + ".tmp-";
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Reading stops at the dash after the ID: "x.tmp-4711-0-1700000000" gives 4711. A name
        // with no digits there gives 0 and is left alone.
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 delivers nothing and just tests whether the process exists. ESRCH alone means
        // it is gone; a process of another user answers EPERM and its file stays. The test for a
        // positive ID matters because kill takes 0 and negative numbers as process groups. Files
        // of this process are kept, as another of its threads may be building.
        if (pid > 0 && pid != long(::getpid()) && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            std::string stale = folder;
            stale += '/';
            stale += name;
            ::unlink(stale.c_str());
        }
    }
    ::closedir(dir);
}

// The temporary file of one build: removed unless it was renamed into place.
class TTemporaryIndex
{
public:
    // Only the name is made here; SQLite creates the file when it is opened. The file lies beside
    // the index, hence on the same file system, which the rename in Commit needs.
    explicit TTemporaryIndex(const std::string &indexFile)
    {
        // The process ID lets RemoveStaleTemporaries judge the file, the counter separates builds
        // of one process even on several threads, and the time separates this file from one left
        // by an earlier process with the same ID.
        static std::atomic<unsigned> counter {0};
        m_path = indexFile + ".tmp-" + std::to_string(::getpid()) + "-"
            + std::to_string(counter.fetch_add(1)) + "-" + std::to_string(std::time(nullptr));
        ::unlink(m_path.c_str());
    }
    ~TTemporaryIndex()
    {
        // This runs on every way out of a build, including a cancel or an exception. Objects that
        // have the file open must therefore be declared after this one, so that they are destroyed
        // first.
        if (!m_kept) {
            ::unlink(m_path.c_str());
            ::unlink((m_path + "-journal").c_str());
        }
    }
    TTemporaryIndex(const TTemporaryIndex &) = delete;
    TTemporaryIndex &operator=(const TTemporaryIndex &) = delete;
    const std::string &path() const { return m_path; }

    // Flushes the complete file and renames it over `target`.
    void Commit(const std::string &target)
    {
        // The connection ran with synchronous off, so the data may still be only in the system's
        // cache. Without this fsync a power cut after the rename could leave the final name on an
        // incomplete file.
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            // errno is saved first because close may overwrite it before the message is made.
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            throw TBuildFailure {TIndexState::Failed, m_path + ": " + std::strerror(error)};
        }
        ::close(fd);
        // The rename replaces an older index in one step: whoever opens the name gets the old file
        // or the new one, and a process that has the old one open goes on reading it. If it fails,
        // m_kept is still false and the destructor removes the temporary file.
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            throw TBuildFailure {TIndexState::Failed, target + ": " + std::strerror(errno)};
        m_kept = true;
        // Flushing the folder makes the new name itself survive a crash. The index is already in
        // place by now, so a folder that cannot be opened or flushed is not treated as an error.
        const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    std::string m_path;
    bool m_kept = false;
};

// A connection of the builder's own to the new index file.
class TIndexConnection
{
public:
    TIndexConnection(const lookup::TSqliteLibrary &api, const std::string &path)
        : m_api(api)
    {
        // NOMUTEX leaves out SQLite's own locking of the connection, so it must not be used by two
        // threads at once.
        const int rc = api.open_v2(path.c_str(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
        if (rc != SQLITE_OK) {
            // The message belongs to the handle and is copied before the handle is closed. When
            // there is no handle at all, the text for the return code has to do.
            const std::string why = m_db ? api.errmsg(m_db) : api.errstr(rc);
            // A failed open still hands out a handle, and no destructor runs for this object.
            if (m_db)
                api.close_v2(m_db);
            m_db = nullptr;
            throw TBuildFailure {TIndexState::Failed, path + ": " + why};
        }
        lookup::ApplyConnectionSettings(api, m_db, false);
    }
    ~TIndexConnection()
    {
        if (m_db)
            m_api.close_v2(m_db);
    }
    TIndexConnection(const TIndexConnection &) = delete;
    TIndexConnection &operator=(const TIndexConnection &) = delete;
    sqlite3 *handle() const { return m_db; }
    void Close()
    {
        // The handle is forgotten only after a successful close, so the destructor neither closes
        // it twice nor leaves it open. close_v2 also succeeds while statements remain, but then
        // the real closing waits for them; the builder's statements must have gone out of scope
        // before this call.
        if (m_db && m_api.close_v2(m_db) == SQLITE_OK)
            m_db = nullptr;
    }

private:
    const lookup::TSqliteLibrary &m_api;
    sqlite3 *m_db = nullptr;
};

// Serves both as SQLite's progress handler, where a result other than 0 interrupts the running
// statement, and as the test behind CheckCancel. A null flag means that the build cannot be
// cancelled. Relaxed order is enough because the flag announces no other data.
int CancelRequested(void *flag)
{
    const auto *cancel = static_cast<const std::atomic<bool> *>(flag);
    return cancel && cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

// One table read in Part_ID order, a row ahead.
class TPartStream
{
public:
    TPartStream(const lookup::TSqliteLibrary &api, sqlite3 *db, const std::string &sql)
        : m_statement(api, db, sql)
    {
        // The first row is fetched at once, so At and More can look at it before any call of Next.
        m_more = m_statement.Step();
    }
    // Whether the current row belongs to `part`; rows of parts below it are passed over.
    bool At(int64_t part)
    {
        // Needs the rows sorted by their first column and calls with rising part numbers, since
        // the stream cannot go back. With rows 3, 3, 5, 7 and parts 3 and 7, the caller takes both
        // rows of 3 through Next; the call for 7 then skips 5, a row without a part, and stops at
        // 7.
        while (m_more && m_statement.Integer(0) < part)
            m_more = m_statement.Step();
        return m_more && m_statement.Integer(0) == part;
    }
    bool More() const { return m_more; }
    TStatementHandle &row() { return m_statement; }
    void Next() { m_more = m_statement.Step(); }

private:
    TStatementHandle m_statement;
    bool m_more = false;
};

struct TGroupInfo
{
    std::string Name;
    bool JointKind = false; // Special 1: listed only with joint options
};

struct TOrderKey
{
    // The sort key of one part. Only these keys are held in memory for the whole catalogue; the
    // texts of the parts wait in the stage file.
    int64_t PartID;
    bool Listed;
    int32_t VendorRank;
    std::string Code;
};

// The OEM numbers of a part as its OEM list writes them, separated by commas, semicolons or line
// breaks, with their normalised forms; empty and repeated ones dropped.
void AddOemNumbers(std::string_view list, std::vector<std::pair<std::string, std::string>> &out)
{
    // The list "oc-123/45; -, OC12" gives the pairs 0C12345 with "oc-123/45" and 0C12 with "OC12";
    // the lone dash normalises to nothing and is dropped.
    size_t from = 0;
    for (;;) {
        const size_t cut = list.find_first_of(",;\n", from);
        const std::string written = lookup::TrimWhiteSpace(lookup::ValidUtf8(list.substr(
            from, cut == std::string_view::npos ? std::string_view::npos : cut - from)));
        const std::string key = lookup::NormalizeOem(written);
        if (!key.empty()) {
            const std::pair<std::string, std::string> number {key, written};
            // Both halves are compared, so one number written in two ways, such as "OC12" and
            // "oc12", stays as two entries with the same key. Across several lists of one part the
            // caller passes the same vector, which drops repeats there too.
            if (std::find(out.begin(), out.end(), number) == out.end())
                out.push_back(number);
        }
        if (cut == std::string_view::npos)
            return;
        from = cut + 1;
    }
}

// The name tokens of every part with their postings, gathered in rising positions and written
// once all parts are in.
class TNameTokens
{
public:
    void Add(std::string_view text, int64_t position)
    {
        ForEachToken(text, [&](std::string_view token) {
            auto found = m_ids.find(token);
            if (found == m_ids.end()) {
                // The new token's index is the present size of m_tokens, so the entry appended
                // next must follow directly to keep the map and the vector in step.
                found = m_ids.emplace(std::string(token), m_tokens.size()).first;
                m_tokens.emplace_back();
            }
            TToken &t = m_tokens[found->second];
            // Positions start at 1 while Last starts at 0, so the first text holding the token is
            // taken as new. The comparison with just the last position works because the caller
            // adds the parts in rising positions.
            if (t.Last != position) // a token twice in one text is one posting
                AppendPosting(t.Postings, t.Last, position);
        });
    }

    // Ids from 1 in the order the tokens were met.
    template<typename F> void Write(const lookup::TSqliteLibrary &api, sqlite3 *db, F &&check)
    {
        // The map is turned round to find each token's text by its index. The views point into the
        // map's keys, so nothing may be added to the map while they are in use.
        std::vector<std::string_view> texts(m_tokens.size());
        for (const auto &[text, id] : m_ids)
            texts[id] = text;
        TStatementHandle insertToken(
            api, db, "INSERT INTO name_token (id, token, postings) VALUES (?1, ?2, ?3)");
        TStatementHandle insertTrigrams(api, db,
                                        "INSERT INTO token_words (rowid, token_u) VALUES (?1, ?2)");
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            const auto id = int64_t(i) + 1;
            // SQLite refuses to bind to a statement that has been stepped until it is reset. A
            // reset keeps the old bindings, so each round must bind every parameter again or it
            // would write values of the previous row.
            insertToken.Reset();
            insertToken.BindAt(1, id);
            insertToken.BindAt(2, texts[i]);
            insertToken.BindBlobAt(3, m_tokens[i].Postings);
            insertToken.Step();
            insertTrigrams.Reset();
            // The same number goes into name_token and token_words, so a match in the full-text
            // table leads straight to the row with the postings.
            insertTrigrams.BindAt(1, id);
            insertTrigrams.BindAt(2, texts[i]);
            insertTrigrams.Step();
            if (i % 1024 == 0)
                check();
        }
    }

private:
    struct TToken
    {
        std::string Postings;
        int64_t Last = 0;
    };
    // Looked up by the piece of text itself, with no string made for a token already met.
    struct THash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>()(text);
        }
    };
    // The value is the token's index in m_tokens; the number stored in the index file is one
    // higher.
    std::unordered_map<std::string, size_t, THash, std::equal_to<>> m_ids;
    std::vector<TToken> m_tokens;
};

class TBuilder
{
public:
    explicit TBuilder(const TIndexBuildRequest &request)
        : m_request(request)
    {
    }
    int64_t Build();

private:
    void CheckCancel() const
    {
        // The cast only fits the flag to the void pointer of a progress handler; CancelRequested
        // just reads it. The exception unwinds Build, which closes the connections and removes the
        // temporary files.
        if (CancelRequested(const_cast<std::atomic<bool> *>(m_request.Cancel)))
            throw TCancelled {};
    }
    void Progress(int64_t done, int64_t total) const
    {
        if (m_request.Progress)
            m_request.Progress(done, total);
    }
    void ReadLists(const lookup::TSqliteLibrary &api, sqlite3 *db);
    std::vector<int64_t> ListOrder(std::vector<TOrderKey> keys) const;

    const TIndexBuildRequest &m_request;
    std::map<int64_t, std::string> m_vendors;
    std::map<int64_t, TGroupInfo> m_groups;
    std::map<std::pair<int64_t, int64_t>, int64_t> m_compatTypes; // (vendor, group) of VG
};

void TBuilder::ReadLists(const lookup::TSqliteLibrary &api, sqlite3 *db)
{
    TStatementHandle vendors(api, db, "SELECT Vendor_ID, Name FROM Vendor");
    while (vendors.Step())
        m_vendors[vendors.Integer(0)] = vendors.Text(1);
    // A NULL in Special is told apart by its type before the value is compared, so such a group is
    // an ordinary one.
    TStatementHandle groups(api, db, "SELECT Group_ID, Name, Special FROM [Group]");
    while (groups.Step())
        m_groups[groups.Integer(0)]
            = {groups.Text(1), groups.Type(2) != SQLITE_NULL && groups.Integer(2) == 1};
    TStatementHandle vg(api, db, "SELECT Vendor, [Group], CompatType FROM VG");
    while (vg.Step())
        m_compatTypes[{vg.Integer(0), vg.Integer(1)}] = vg.Integer(2);
}

// The parts in the order of the index's positions: the listed ones first, each kind by vendor
// name, code and Part_ID.
std::vector<int64_t> TBuilder::ListOrder(std::vector<TOrderKey> keys) const
{
    std::sort(keys.begin(), keys.end(), [](const TOrderKey &a, const TOrderKey &b) {
        // Listed parts take the positions from 1 up without a gap, followed by the unlisted ones.
        // With 3 listed parts out of 5, positions 1 to 3 are listed and 4 and 5 are not.
        if (a.Listed != b.Listed)
            return a.Listed;
        if (a.VendorRank != b.VendorRank)
            return a.VendorRank < b.VendorRank;
        if (const int c = a.Code.compare(b.Code); c != 0)
            return c < 0;
        // Part_ID settles ties, so equal vendor and code still give the same order on each build
        // although std::sort does not keep equal elements in place.
        return a.PartID < b.PartID;
    });
    std::vector<int64_t> parts;
    parts.reserve(keys.size());
    for (const TOrderKey &key : keys)
        parts.push_back(key.PartID);
    return parts;
}

int64_t TBuilder::Build()
{
    const std::string catalogFile = lookup::AbsolutePath(m_request.CatalogFile);
    // Taken before the first read and compared again after the last one, so a change of the
    // catalogue during the build is noticed. The index records this first identity.
    const std::optional<TCatalogIdentity> identity = ReadCatalogIdentity(catalogFile);
    if (!identity)
        throw TBuildFailure {TIndexState::NoCatalogue, catalogFile + " cannot be read"};
    lookup::TOpenResult opened = lookup::TOpenResult::LibraryError;
    const std::unique_ptr<lookup::TCatalog> catalog = lookup::TCatalog::Open(
        FolderOf(catalogFile), NameOf(catalogFile), m_request.SqliteLibraryFile, opened);
    if (!catalog)
        throw TBuildFailure {TIndexState::NoCatalogue,
                             opened == lookup::TOpenResult::LibraryError
                                 ? std::string("the SQLite library cannot be loaded")
                                 : catalogFile + " is missing, unreadable or no catalogue"};
    const lookup::TSqliteLibrary &api = catalog->api();
    sqlite3 *source = catalog->handle();
    // The tables are checked before any temporary file is made, so an unsuitable catalogue leaves
    // an existing index as it was.
    if (const std::string problem = lookup::CatalogSchemaProblem(api, source); !problem.empty())
        throw TBuildFailure {TIndexState::NoCatalogue, catalogFile + ": " + problem};
    auto *cancel = const_cast<std::atomic<bool> *>(m_request.Cancel);
    // Long statements (the sorts of the streams) stop as soon as the build is cancelled.
    api.progress_handler(source, 20000, &CancelRequested, cancel);

    ReadLists(api, source);
    int64_t total = 0;
    {
        TStatementHandle count(api, source, "SELECT count(*) FROM [Part]");
        if (count.Step())
            total = count.Integer(0);
    }
    // Two steps per part: read from the catalogue, written in list order.
    const int64_t steps = 2 * total;
    // With 1000 parts there are 2000 steps and a report every 20 parts, which is one percent. With
    // 20 parts the division gives 0 and the lower bound makes it 1, which also keeps the modulo
    // tests below from dividing by zero; with a million parts the upper bound of 8192 applies.
    Progress(0, steps);
    // About every percent, at most every 8192 parts.
    const int64_t every = std::clamp<int64_t>(total / 50, 1, 8192);

    RemoveStaleTemporaries(m_request.IndexFile);
    // The order of these three declarations matters: the connection is destroyed first and lets go
    // of both files before their names are removed. The stage file is not committed anywhere, so
    // it goes away after a successful build as well.
    TTemporaryIndex temporary(m_request.IndexFile);
    TTemporaryIndex stageFile(temporary.path() + "-stage");
    TIndexConnection index(api, temporary.path());
    sqlite3 *db = index.handle();
    api.progress_handler(db, 20000, &CancelRequested, cancel);
    // Nothing of a half-written file is ever used: it gets its name only when complete. The
    // parts wait in a stage file of their own until their order is known, so that the index
    // file holds no freed pages.
    {
        TStatementHandle attach(api, db, "ATTACH ?1 AS stage");
        attach.BindAt(1, stageFile.path());
        attach.Step();
    }
    // These must run after the ATTACH, which makes the name stage known, and before BEGIN, as
    // SQLite does not change these journal and synchronous settings inside a transaction. Without
    // a journal there is no rollback: a failed build can only be thrown away. The negative cache
    // size counts KiB, so 65536 is 64 MiB.
    for (const char *pragma : {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF",
                               "PRAGMA stage.journal_mode = OFF", "PRAGMA stage.synchronous = OFF",
                               "PRAGMA locking_mode = EXCLUSIVE", "PRAGMA cache_size = -65536",
                               "PRAGMA temp_store = FILE"})
        Run(api, db, pragma);
    // One transaction spans both passes. Otherwise every insert would be a transaction of its own,
    // which is far slower.
    Run(api, db, "BEGIN");
    for (const char *table : kIndexSchema)
        Run(api, db, table);
    Run(api, db,
        "CREATE TABLE stage.part (part_id INTEGER PRIMARY KEY, listed INTEGER, vendor_id INTEGER, "
        "vendor TEXT, group_id INTEGER, group_name TEXT, groups TEXT, code TEXT, name TEXT, "
        "eng_name TEXT, code_u TEXT, words_u TEXT, oem TEXT)");

    // Pass 1: every table of the catalogue in Part_ID order, merged part by part.
    std::vector<std::string> names;
    for (const auto &[id, name] : m_vendors)
        names.push_back(name);
    // Equal names of different vendors remain as repeats. They do no harm, since the rank is the
    // place of the first one: in A, B, B, C both vendors named B have rank 1 and C has rank 3.
    std::sort(names.begin(), names.end());
    std::vector<TOrderKey> keys;
    keys.reserve(size_t(std::max<int64_t>(total, 0)));
    {
        TStatementHandle insertStage(api, db,
                                     "INSERT INTO stage.part VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                                     "?8, ?9, ?10, ?11, ?12, ?13)");
        TPartStream parts(api, source,
                          "SELECT p.Part_ID, p.Vendor, p.Code, p.Name, p.EngName, p.LookupName, "
                          "p.LookupDescription FROM [Part] p ORDER BY p.Part_ID");
        TPartStream oemLists(api, source,
                             "SELECT ol.[Part], ol.OEMList FROM OEMRelated ol ORDER BY ol.[Part]");
        TPartStream carGroups(api, source,
                              "SELECT DISTINCT pc.Part, pc.[Group] FROM PartCompat pc ORDER BY "
                              "pc.Part, pc.[Group]");
        TPartStream textGroups(api, source,
                               "SELECT DISTINCT tc.[Part], tc.[Group] FROM TextCompat tc ORDER BY "
                               "tc.[Part], tc.[Group]");
        TPartStream joints(api, source,
                           "SELECT DISTINCT oj.[Part] FROM OptionsJoint oj ORDER BY oj.[Part]");
        std::vector<std::pair<std::string, std::string>> oemNumbers;
        std::vector<std::pair<const TGroupInfo *, int64_t>> groups;
        // All five streams move forward together, so each table is passed once and no query is
        // made per part. A part without rows in another stream simply finds At false there.
        for (; parts.More(); parts.Next()) {
            TStatementHandle &p = parts.row();
            const int64_t id = p.Integer(0);
            const int64_t vendorId = p.Integer(1);
            const auto vendor = m_vendors.find(vendorId);

            bool hasOemList = false;
            oemNumbers.clear();
            for (; oemLists.At(id); oemLists.Next()) {
                // A row in OEMRelated counts even when its text yields no number; such a part can
                // be listed but gets no entry in oem_key.
                hasOemList = true;
                AddOemNumbers(oemLists.row().Bytes(1), oemNumbers);
            }
            // Must be known before addGroup runs for this part. The row is not stepped over here;
            // the call for the next part does that.
            const bool joint = joints.At(id);
            // The groups whose own search lists the part: car rows where the vendor's group uses
            // car tables, text links where it does not, and joint options in a CV joint group.
            groups.clear();
            const auto addGroup = [&](int64_t group, bool carRows) {
                const auto type = m_compatTypes.find({vendorId, group});
                const auto info = m_groups.find(group);
                // A car row counts where CompatType is above 0, a text link where it is 0 or less.
                // A vendor's group with CompatType 1 therefore takes the part from PartCompat and
                // ignores its TextCompat rows. A pair missing from VG or an unknown group gives
                // nothing.
                if (type == m_compatTypes.end() || info == m_groups.end()
                    || (type->second > 0) != carRows || (info->second.JointKind && !joint))
                    return;
                if (std::none_of(groups.begin(), groups.end(),
                                 [&](const auto &g) { return g.second == group; }))
                    groups.emplace_back(&info->second, group);
            };
            for (; carGroups.At(id); carGroups.Next())
                addGroup(carGroups.row().Integer(1), true);
            for (; textGroups.At(id); textGroups.Next())
                addGroup(textGroups.row().Integer(1), false);
            // The first group after this sort becomes the part's group_id and group_name. Groups
            // Alpha with ID 7 and Beta with ID 3 give group 7 and the list "7,3". The ID decides
            // between equal names, which keeps the result the same on each build.
            std::sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
                if (a.first->Name != b.first->Name)
                    return a.first->Name < b.first->Name;
                return a.second < b.second;
            });
            std::string groupList;
            for (const auto &g : groups)
                groupList += (groupList.empty() ? "" : ",") + std::to_string(g.second);
            // All three conditions are needed for a place among the listed parts. A part that
            // fails one is still stored and keeps its full-text rows, but pass 2 leaves it out of
            // the key tables.
            const bool listed = hasOemList && vendor != m_vendors.end() && !groups.empty();
            std::string oem;
            // Packs the pairs into one cell as key, tab, written form, line break. The split at
            // line breaks in AddOemNumbers keeps them out of the written form, so pass 2 can use
            // one as the end mark.
            for (const auto &[key, written] : oemNumbers) {
                oem += key;
                oem += '\t';
                oem += written;
                oem += '\n';
            }
            // The texts as LIKE reads them: the bytes of the cell, ASCII letters in upper case;
            // no word holds a line break, so none is found across the two texts.
            std::string words = AsciiUpper(p.Bytes(5));
            words += '\n';
            words += AsciiUpper(p.Bytes(6));

            insertStage.Reset();
            insertStage.BindAt(1, id);
            insertStage.BindAt(2, int64_t(listed ? 1 : 0));
            insertStage.BindAt(3, vendorId);
            insertStage.BindAt(4, vendor == m_vendors.end() ? std::string() : vendor->second);
            insertStage.BindAt(5, groups.empty() ? int64_t(0) : groups.front().second);
            insertStage.BindAt(6, groups.empty() ? std::string() : groups.front().first->Name);
            insertStage.BindAt(7, groupList);
            const std::string code = p.Text(2);
            insertStage.BindAt(8, code);
            insertStage.BindAt(9, p.Text(3));
            insertStage.BindAt(10, p.Text(4));
            insertStage.BindAt(11, AsciiUpper(p.Bytes(2)));
            insertStage.BindAt(12, words);
            insertStage.BindAt(13, oem);
            insertStage.Step();

            // An unknown vendor ranks before all others at -1. Such a part is not listed, so this
            // affects just the order at the unlisted end.
            const int32_t rank = vendor == m_vendors.end()
                ? -1
                : int32_t(std::lower_bound(names.begin(), names.end(), vendor->second)
                          - names.begin());
            keys.push_back({id, listed, rank, code});
            if (keys.size() % 256 == 0)
                CheckCancel();
            // The count was taken by a separate statement, so the value is capped at total to stay
            // within the first half of the steps.
            if (int64_t(keys.size()) % every == 0)
                Progress(std::min<int64_t>(int64_t(keys.size()), total), steps);
        }
    }
    // The number of rows really read, not the earlier count; it is the base of the progress in
    // pass 2, the figure in meta and the result of the build.
    const int64_t parts = int64_t(keys.size());
    // The keys are moved into the sort and freed when it returns, before pass 2 gathers the tokens
    // in memory. Only the part numbers remain.
    const std::vector<int64_t> order = ListOrder(std::move(keys));
    CheckCancel();

    // Pass 2: the parts in list order, so that every table, the full-text ones above all, takes
    // its rows in rising positions.
    int64_t listedParts = 0;
    TNameTokens tokens;
    {
        TStatementHandle readStage(
            api, db,
            "SELECT listed, vendor_id, vendor, group_id, group_name, groups, "
            "code, name, eng_name, code_u, words_u, oem FROM stage.part WHERE "
            "part_id = ?1");
        TStatementHandle insertPart(
            api, db,
            "INSERT INTO part (pos, part_id, listed, vendor_id, vendor, "
            "group_id, group_name, groups, code, name, eng_name) VALUES (?1, "
            "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        TStatementHandle insertCode(api, db,
                                    "INSERT INTO code_words (rowid, code_u) VALUES (?1, ?2)");
        TStatementHandle insertWords(api, db,
                                     "INSERT INTO name_words (rowid, words_u) VALUES (?1, ?2)");
        TStatementHandle insertCodeKey(api, db,
                                       "INSERT OR IGNORE INTO code_key (key, pos) VALUES (?1, ?2)");
        TStatementHandle insertOemKey(
            api, db, "INSERT OR IGNORE INTO oem_key (key, pos, written) VALUES (?1, ?2, ?3)");
        for (size_t i = 0; i < order.size(); ++i) {
            // Positions start at 1 and are the row numbers of part, code_words and name_words
            // alike, so a match in a full-text table names its part directly.
            const int64_t pos = int64_t(i) + 1;
            readStage.Reset();
            readStage.BindAt(1, order[i]);
            if (!readStage.Step())
                throw TBuildFailure {TIndexState::Failed,
                                     "a part went missing from the stage file"};
            const bool listed = readStage.Integer(0) != 0;
            listedParts += listed ? 1 : 0;
            insertPart.Reset();
            insertPart.BindAt(1, pos);
            insertPart.BindAt(2, order[i]);
            // Columns 0 to 8 of the stage row go to parameters 3 to 11, as the first two hold the
            // position and the part number. Both column lists must keep the same order. Integers
            // are bound as integers so that they are not stored as text.
            for (int column = 0; column < 9; ++column) {
                if (readStage.Type(column) == SQLITE_INTEGER)
                    insertPart.BindAt(column + 3, readStage.Integer(column));
                else
                    insertPart.BindAt(column + 3, readStage.Bytes(column));
            }
            insertPart.Step();
            insertCode.Reset();
            insertCode.BindAt(1, pos);
            insertCode.BindAt(2, readStage.Bytes(9));
            insertCode.Step();
            insertWords.Reset();
            insertWords.BindAt(1, pos);
            insertWords.BindAt(2, readStage.Bytes(10));
            insertWords.Step();
            // Uses the very text put into name_words, so the token postings and the full-text rows
            // speak of the same words at the same position.
            tokens.Add(readStage.Bytes(10), pos);
            if (listed) {
                // The column is the part's own code as the catalogue writes it. It is normalised
                // like the OEM numbers, so a typed number can be compared with both kinds of key;
                // a code with nothing left after that gets no row.
                if (const std::string key = lookup::NormalizeOem(readStage.Bytes(6));
                    !key.empty()) {
                    insertCodeKey.Reset();
                    insertCodeKey.BindAt(1, key);
                    insertCodeKey.BindAt(2, pos);
                    insertCodeKey.Step();
                }
                // The view points into the current stage row and holds until readStage is stepped
                // or reset, which happens only in the next round.
                std::string_view oem = readStage.Bytes(11);
                while (!oem.empty()) {
                    const size_t tab = oem.find('\t');
                    const size_t end = oem.find('\n');
                    insertOemKey.Reset();
                    // For "0C12345", tab, "oc-123/45", line break, tab is 7 and end is 17: the key
                    // is the first 7 bytes, the written form the 9 bytes from 8 on, and 18 bytes
                    // are removed. The first tab is the right one because a normalised key holds
                    // none.
                    insertOemKey.BindAt(1, oem.substr(0, tab));
                    insertOemKey.BindAt(2, pos);
                    insertOemKey.BindAt(3, oem.substr(tab + 1, end - tab - 1));
                    insertOemKey.Step();
                    oem.remove_prefix(end + 1);
                }
            }
            if (pos % 256 == 0)
                CheckCancel();
            if (pos % every == 0)
                Progress(parts + pos, steps);
        }
    }

    tokens.Write(api, db, [this] { CheckCancel(); });

    // One segment per full-text table: the fewest pages a query reads.
    Run(api, db, "INSERT INTO code_words (code_words) VALUES ('optimize')");
    CheckCancel();
    Run(api, db, "INSERT INTO name_words (name_words) VALUES ('optimize')");
    CheckCancel();
    Run(api, db, "INSERT INTO token_words (token_words) VALUES ('optimize')");
    CheckCancel();
    {
        // Written last and in the same transaction as the tables, so the row "complete" cannot be
        // in a committed file without the data it vouches for.
        TStatementHandle meta(api, db, "INSERT INTO meta (key, value) VALUES (?1, ?2)");
        const std::pair<const char *, std::string> values[] = {
            {"format", std::to_string(kIndexFormatVersion)},
            {"catalogue", identity->Text()},
            {"catalogue_file", catalogFile},
            {"parts", std::to_string(parts)},
            {"listed", std::to_string(listedParts)},
            {"built", std::to_string(std::time(nullptr))},
            {"complete", "1"},
        };
        for (const auto &[key, value] : values) {
            meta.Reset();
            meta.BindAt(1, std::string_view(key));
            meta.BindAt(2, value);
            meta.Step();
        }
    }
    Run(api, db, "COMMIT");
    // All statements on this connection have ended with their blocks, so the file is really closed
    // here, before Commit flushes and renames it.
    index.Close();
    // A catalogue replaced while it was read gets an index of its own next time.
    if (ReadCatalogIdentity(catalogFile) != identity)
        throw TBuildFailure {TIndexState::Failed, "the catalogue changed while it was read"};
    // An existing index stays in use up to this point; a failure or cancel earlier in the build
    // leaves it untouched.
    temporary.Commit(m_request.IndexFile);
    // Reports the full count once more, since the last regular report may fall short of it when
    // the number of parts is no multiple of the interval.
    Progress(steps, steps);
    return parts;
}

} // namespace

TIndexBuildOutcome BuildSearchIndex(const TIndexBuildRequest &request)
{
    TIndexBuildOutcome outcome;
    // Turns each way a build can end into a status, so callers need not catch these exceptions.
    // TCancelled and TBuildFailure do not derive from std::exception and need handlers of their
    // own.
    try {
        outcome.Parts = TBuilder(request).Build();
        outcome.Status = {TIndexState::Ready, std::string()};
    } catch (const TCancelled &) {
        outcome.Status = {TIndexState::Cancelled, "the search index was not built: cancelled"};
    } catch (const TBuildFailure &e) {
        outcome.Status = {e.State, e.Message};
    } catch (const lookup::TLookupError &e) {
        // An interrupted statement is the cancel's doing.
        if (request.Cancel && request.Cancel->load())
            outcome.Status = {TIndexState::Cancelled, "the search index was not built: cancelled"};
        else
            outcome.Status = {TIndexState::Failed, e.what()};
    } catch (const std::exception &e) {
        outcome.Status = {TIndexState::Failed, e.what()};
    }
    return outcome;
}

TIndexStatus PrepareSearchIndex(const TIndexBuildRequest &request, bool build)
{
    try {
        std::string error;
        // The folder comes first, as the index file can neither be opened nor built without it,
        // and its failure has a state of its own.
        if (!MakeCacheFolder(FolderOf(lookup::AbsolutePath(request.IndexFile)), error))
            return {TIndexState::NoCacheFolder, "no search index: " + error};
        const std::shared_ptr<lookup::TSqliteLibrary> library
            = lookup::TSqliteLibrary::Load(request.SqliteLibraryFile, &error);
        if (!library)
            return {TIndexState::Failed, "the SQLite library cannot be loaded: " + error};
        TIndexStatus status;
        // Only the status is wanted here; the opened index is let go again at once, before any
        // build replaces the file.
        TSearchIndex::Open(library, request.IndexFile, request.CatalogFile, status);
        // With build false the state is just reported. A build is started only for states that a
        // new index can cure, as IndexNeedsBuild decides.
        if (status.State == TIndexState::Ready || !build || !IndexNeedsBuild(status.State))
            return status;
        return BuildSearchIndex(request).Status;
    } catch (const std::exception &e) {
        return {TIndexState::Failed, e.what()};
    }
}

std::string IndexStateText(TIndexState state)
{
    switch (state) {
    case TIndexState::Ready:
        return "the search index is ready";
    case TIndexState::Missing:
        return "there is no search index yet";
    case TIndexState::Damaged:
        return "the search index is damaged";
    case TIndexState::OtherVersion:
        return "the search index was written by another version";
    case TIndexState::OtherCatalogue:
        return "the search index belongs to another catalogue";
    case TIndexState::NoCacheFolder:
        return "the cache folder cannot be written: no search index";
    case TIndexState::NoCatalogue:
        return "the catalogue cannot be read";
    case TIndexState::Cancelled:
        return "the search index was not built: cancelled";
    case TIndexState::Failed:
        return "the search index could not be built";
    }
    // Reached only for a value that is none of the enumerators above.
    return std::string();
}

} // namespace partindex
