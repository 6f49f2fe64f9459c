// lookup::TSqliteLibrary, TCatalog, TStatementHandle and the catalogue reads before a search:
// schema check, tolerances, the group panel's decision, category kinds.
#pragma once

#include "lookup/LookupCriteria.h"

#include <memory>
#include <optional>
#include <sqlite3.h> // types and constants only: the library itself is bound at run time
#include <string>
#include <string_view>
#include <vector>

namespace lookup {

// The SQLite library, bound at run time: `file` when it exists (a program folder's own copy),
// else the system's. Releasing the last reference unloads it.
class TSqliteLibrary
{
public:
    virtual ~TSqliteLibrary();
    TSqliteLibrary(const TSqliteLibrary &) = delete;
    TSqliteLibrary &operator=(const TSqliteLibrary &) = delete;

    // Null, with the reason in `error`, when it cannot be loaded or lacks a needed symbol.
    static std::shared_ptr<TSqliteLibrary> Load(const std::string &file,
                                                std::string *error = nullptr);

    const std::string &loadedFromPath() const { return m_loadedFrom; }

    // The entry points we use, named as in sqlite3.h.
    decltype(&::sqlite3_libversion) libversion = nullptr;
    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_close_v2) close_v2 = nullptr;
    decltype(&::sqlite3_db_config) db_config = nullptr;
    decltype(&::sqlite3_extended_result_codes) extended_result_codes = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_errcode) errcode = nullptr;
    decltype(&::sqlite3_errstr) errstr = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
    decltype(&::sqlite3_bind_parameter_count) bind_parameter_count = nullptr;
    decltype(&::sqlite3_bind_parameter_name) bind_parameter_name = nullptr;
    decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&::sqlite3_bind_double) bind_double = nullptr;
    decltype(&::sqlite3_bind_text) bind_text = nullptr;
    decltype(&::sqlite3_bind_blob) bind_blob = nullptr;
    decltype(&::sqlite3_bind_null) bind_null = nullptr;
    decltype(&::sqlite3_column_count) column_count = nullptr;
    decltype(&::sqlite3_column_name) column_name = nullptr;
    decltype(&::sqlite3_column_type) column_type = nullptr;
    decltype(&::sqlite3_column_int64) column_int64 = nullptr;
    decltype(&::sqlite3_column_double) column_double = nullptr;
    decltype(&::sqlite3_column_text) column_text = nullptr;
    decltype(&::sqlite3_column_blob) column_blob = nullptr;
    decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&::sqlite3_changes) changes = nullptr;
    decltype(&::sqlite3_last_insert_rowid) last_insert_rowid = nullptr;
    decltype(&::sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&::sqlite3_interrupt) interrupt = nullptr;
    decltype(&::sqlite3_progress_handler) progress_handler = nullptr;
    // Null when the library was built without column metadata.
    decltype(&::sqlite3_table_column_metadata) table_column_metadata = nullptr;

protected:
    TSqliteLibrary() = default;
    // Loads the library into this instance; false with the reason in `error`.
    bool Bind(const std::string &file, std::string *error);

private:
    void *m_handle = nullptr;
    std::string m_loadedFrom;
};

// The library file name a program folder may carry, and the system library used without one.
inline constexpr const char *kSqliteLibraryFileName = "libsqlite3.so";
inline constexpr const char *kSystemSqliteLibraryName = "libsqlite3.so.0";

// Some SQLite builds turn double-quoted string literals off; the statement texts of the
// catalogue rely on them. Whether they work once switched on where the library allows it.
bool AcceptsDoubleQuotedStrings(const TSqliteLibrary &api);

// The settings of every connection (double-quoted strings in statements and schema) and of one
// to a catalogue from the network (`defensive`: no writes to the schema, no functions with side
// effects from it, no triggers).
void ApplyConnectionSettings(const TSqliteLibrary &api, sqlite3 *db, bool defensive);

// A statement's text as an error message shows it: at most 4000 characters.
std::string StatementForMessage(const std::string &sql);

// One prepared statement (RAII). Errors throw TLookupError (Database) with SQLite's text, two
// line breaks and the statement.
class TStatementHandle
{
public:
    TStatementHandle(const TSqliteLibrary &api, sqlite3 *db, std::string sql);
    ~TStatementHandle();
    TStatementHandle(const TStatementHandle &) = delete;
    TStatementHandle &operator=(const TStatementHandle &) = delete;

    // Binds by name (":Type"); names the statement lacks are ignored.
    void BindText(const std::string &name, const std::string &value);
    void BindInteger(const std::string &name, int64_t value);
    // Binds by position (1 for the first parameter), for statements run once per row.
    void BindAt(int index, std::string_view text);
    void BindAt(int index, int64_t value);
    void BindBlobAt(int index, std::string_view bytes);
    // True for a row, false when done.
    bool Step();
    // Ready to run again; the bound values stay.
    void Reset();
    [[noreturn]] void Fail(const std::string &message) const;

    int ColumnCount() const;
    std::string_view ColumnName(int column) const;
    int Type(int column) const;
    int64_t Integer(int column) const; // as the window's result rows read a cell as an integer
    std::string Text(int column) const; // as they read a cell as text (reals to 15 digits)
    std::string_view Bytes(int column) const;
    std::string_view Blob(int column) const;
    double Real(int column) const;
    const TSqliteLibrary &api() const { return m_api; }

private:
    int Index(const std::string &name) const;

    const TSqliteLibrary &m_api;
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    std::string m_sql;
};

// Result codes of TCatalog::Open, those of the window's OpenDatabaseFile.
enum class TOpenResult { Opened, NothingToOpen, FileNotFound, CannotOpen, LibraryError };

// A catalogue opened as the window opens it: read-only, defensive, must exist, under the read
// guard while it is opened, checked for tables and truncation, temporary tables in the cache.
class TCatalog
{
public:
    ~TCatalog();
    TCatalog(const TCatalog &) = delete;
    TCatalog &operator=(const TCatalog &) = delete;

    // Opens folder + fileName with the SQLite library `libraryFile` (the system's when empty or
    // missing). Null with the reason in `result` when it cannot be opened.
    static std::unique_ptr<TCatalog> Open(const std::string &folder, const std::string &fileName,
                                          const std::string &libraryFile, TOpenResult &result);

    const TSqliteLibrary &api() const { return *m_library; }
    sqlite3 *handle() const { return m_db; }

private:
    TCatalog() = default;
    void OpenPath(const std::string &path);

    std::shared_ptr<TSqliteLibrary> m_library;
    sqlite3 *m_db = nullptr;
};

// The first table or column that the program reads and the catalogue lacks ("Part: no such
// column: LookupName"), or SQLite's text when the schema itself cannot be read; empty when
// everything is there.
std::string CatalogSchemaProblem(const TSqliteLibrary &api, sqlite3 *db);

// Number of dimensions (A, B, ...) of a kind: 3, 4, 4, 5, 3.
int DimensionCount(TPropertyKind kind);
// The type values of a kind's type list; empty for the two kinds without one.
std::vector<int32_t> PropertyTypeValues(TPropertyKind kind);
// The statement that reads a kind's tolerances (":Type" for the kinds with a type list).
const char *AccuracyStatementSql(TPropertyKind kind);

// Loads the plus and minus tolerances of `filter.Type` (of the kind's single row for the two
// kinds without types) into `filter`, each column read as text with "." as decimal separator.
// A missing row or a column that is no such number throws TLookupError (Convert); the
// tolerances read before the failing column are kept.
void LoadTolerances(const TSqliteLibrary &api, sqlite3 *db, TPropertyKind kind,
                    PropertyFilter &filter);

// The group panel's list of groups of a vendor (all groups, in car mode, when no vendor is
// chosen): Group_ID, Name, Special, CompatType.
std::string GroupPanelQuery(int32_t vendorId);

// `path` made absolute against the current folder, "." and ".." resolved by name (no symbolic
// link is followed).
std::string AbsolutePath(const std::string &path);

struct TGroupRow
{
    int32_t GroupID = 0;
    int64_t Special = 0; // NULL reads as 0
    int64_t CompatType = 0; // greater than 0: car tables
};

// What the choice of a group settles. Group 0 (or less) is "All": every group of the vendor,
// searched through text links, with every kind of those groups offered. A group missing from
// the list falls back to group 0 in car mode (`Found` false).
struct TGroupDecision
{
    int32_t GroupID = 0;
    bool TrueModelMode = false;
    TKindSet GroupSpecialKinds;
    bool Found = true;
};

TGroupDecision DecideGroup(const std::vector<TGroupRow> &groups, int32_t groupId);
std::vector<TGroupRow> LoadGroupRows(const TSqliteLibrary &api, sqlite3 *db, int32_t vendorId);

// Property kinds of a category: the group's kinds for "All" (0 or less), else the category's
// own `Special` as a one-kind set, or none when it has no kind.
TKindSet CategoryPropertyKinds(int32_t subGroupId, int64_t categorySpecial,
                               const TKindSet &groupSpecialKinds);

// The `Special` of a category (0 for NULL); none when the catalogue has no such category.
std::optional<int64_t> LoadCategorySpecial(const TSqliteLibrary &api, sqlite3 *db,
                                           int32_t subGroupId);

// Whether the catalogue has the vendor.
bool VendorExists(const TSqliteLibrary &api, sqlite3 *db, int32_t vendorId);

} // namespace lookup
