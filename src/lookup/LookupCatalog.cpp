// TSqliteLibrary (dlopen and dlsym), TStatementHandle, TCatalog (the catalogue's opening), the
// schema check, tolerances, group and category reads.
#include "lookup/LookupCatalog.h"

#include "lookup/LookupError.h"
#include "lookup/LookupText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace lookup {

namespace {

// Follows symbolic links, since stat does. A folder or a device gives false, and size is written
// only when the answer is true.
bool IsFile(const std::string &path, off_t *size = nullptr)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (size)
        *size = info.st_size;
    return true;
}

// Anything at the path counts, a folder too. Open uses this to tell a missing file from one that
// is there but fails IsFile, which then ends as CannotOpen.
bool Exists(const std::string &path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0;
}

// A shared advisory lock on the catalogue file while it is being opened, so that a writer that
// asks for an exclusive lock (the data update) waits; best effort, a failure is silent.
class TReadGuard
{
public:
    explicit TReadGuard(const std::string &path)
    {
        // The lock belongs to this descriptor. O_CLOEXEC keeps a program started meanwhile from
        // inheriting it and holding the lock longer than intended.
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB makes this return at once when a writer holds the exclusive lock. The opening
        // then goes on without a lock instead of hanging.
        if (m_fd >= 0 && ::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~TReadGuard() { Release(); }
    // A copy would share the descriptor number, and the second destructor would close a descriptor
    // that may by then belong to something else.
    TReadGuard(const TReadGuard &) = delete;
    TReadGuard &operator=(const TReadGuard &) = delete;
    // May be called more than once: m_fd of -1 marks that nothing is held. OpenPath releases
    // early, and the destructor then finds nothing to do.
    void Release()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

// Thrown by OpenPath and caught in TCatalog::Open. The flag decides whether a second attempt by
// another path makes sense: with a library fault it does not.
struct TOpenFailure
{
    bool library = false; // the library, not the file
};

} // namespace

// `path` made absolute against the current folder, "." and ".." resolved by name.
std::string AbsolutePath(const std::string &path)
{
    // Symbolic links are not followed, as ".." just drops the part before it. With the current
    // folder /home/u, "../lib/./x.so" becomes "/home/lib/x.so". A ".." at the root is dropped, and
    // an empty path gives the current folder itself.
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char cwd[PATH_MAX + 1];
        full = (::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string()) + "/" + path;
    }
    std::vector<std::string> parts;
    size_t from = 0;
    // The bound includes full.size() so that the last part goes through the same code as the
    // others. For "/a/b" the last cut is 4, from becomes 5 and the loop ends. Doubled slashes
    // yield empty parts, which are skipped.
    while (from <= full.size()) {
        size_t cut = full.find('/', from);
        if (cut == std::string::npos)
            cut = full.size();
        const std::string part = full.substr(from, cut - from);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = cut + 1;
    }
    std::string result;
    for (const std::string &part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

// TSqliteLibrary

TSqliteLibrary::~TSqliteLibrary()
{
    if (m_handle)
        ::dlclose(m_handle);
}

// Gives null when the library cannot be loaded or lacks a needed function; error, if given, then
// holds the reason. A half-bound object is destroyed here, and its destructor closes the handle
// that Bind had stored.
std::shared_ptr<TSqliteLibrary> TSqliteLibrary::Load(const std::string &file, std::string *error)
{
    std::shared_ptr<TSqliteLibrary> lib(new TSqliteLibrary());
    if (!lib->Bind(file, error))
        return nullptr;
    return lib;
}

// The system library is used when file is empty or does not exist. A file that exists but fails to
// load is an error, with no fall back to the system's copy.
bool TSqliteLibrary::Bind(const std::string &file, std::string *error)
{
    const bool own = !file.empty() && Exists(file);
    // An absolute path contains a slash, so dlopen loads exactly that file. A bare file name would
    // be looked up in the system's library folders instead.
    const std::string target = own ? AbsolutePath(file) : std::string(kSystemSqliteLibraryName);
    // RTLD_LOCAL keeps a program-folder copy from being mixed with another SQLite in the process.
    void *handle = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            // dlerror clears its message once read, so the pointer is fetched a single time and
            // kept.
            const char *why = ::dlerror();
            *error = why ? ValidUtf8(why) : target;
        }
        return false;
    }
    // Stored before the functions are looked up, so that the destructor closes the library when
    // one of them is missing.
    m_handle = handle;
    m_loadedFrom = target;

    bool complete = true;
    std::string missing;
    // Casts the address to the slot's own function pointer type, so each member's declaration
    // fixes the signature used. The look-up goes on after a miss, but the first missing name is
    // the one reported.
    auto bind = [&](auto &slot, const char *symbol) {
        void *address = ::dlsym(handle, symbol);
        if (!address) {
            complete = false;
            if (missing.empty())
                missing = symbol;
        }
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
    };
    bind(libversion, "sqlite3_libversion");
    bind(open_v2, "sqlite3_open_v2");
    bind(close_v2, "sqlite3_close_v2");
    bind(db_config, "sqlite3_db_config");
    bind(extended_result_codes, "sqlite3_extended_result_codes");
    bind(busy_timeout, "sqlite3_busy_timeout");
    bind(errmsg, "sqlite3_errmsg");
    bind(errcode, "sqlite3_errcode");
    bind(errstr, "sqlite3_errstr");
    bind(prepare_v2, "sqlite3_prepare_v2");
    bind(finalize, "sqlite3_finalize");
    bind(reset, "sqlite3_reset");
    bind(step, "sqlite3_step");
    bind(bind_parameter_count, "sqlite3_bind_parameter_count");
    bind(bind_parameter_name, "sqlite3_bind_parameter_name");
    bind(bind_int64, "sqlite3_bind_int64");
    bind(bind_double, "sqlite3_bind_double");
    bind(bind_text, "sqlite3_bind_text");
    bind(bind_blob, "sqlite3_bind_blob");
    bind(bind_null, "sqlite3_bind_null");
    bind(column_count, "sqlite3_column_count");
    bind(column_name, "sqlite3_column_name");
    bind(column_type, "sqlite3_column_type");
    bind(column_int64, "sqlite3_column_int64");
    bind(column_double, "sqlite3_column_double");
    bind(column_text, "sqlite3_column_text");
    bind(column_blob, "sqlite3_column_blob");
    bind(column_bytes, "sqlite3_column_bytes");
    bind(changes, "sqlite3_changes");
    bind(last_insert_rowid, "sqlite3_last_insert_rowid");
    bind(get_autocommit, "sqlite3_get_autocommit");
    bind(interrupt, "sqlite3_interrupt");
    bind(progress_handler, "sqlite3_progress_handler");
    if (!complete) {
        if (error)
            *error = target + " lacks " + missing;
        return false;
    }
    // Optional: only builds with column metadata have it.
    table_column_metadata = reinterpret_cast<decltype(table_column_metadata)>(
        ::dlsym(handle, "sqlite3_table_column_metadata"));
    return true;
}

// Tries the library on a database in memory: no column is called "dqs", so the statement can only
// be prepared if the library takes a double-quoted name as a string. TCatalog::Open drops a
// library that refuses and reports LibraryError.
bool AcceptsDoubleQuotedStrings(const TSqliteLibrary &api)
{
    sqlite3 *probe = nullptr;
    if (api.open_v2(":memory:", &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr)
            != SQLITE_OK
        || !probe) {
        // SQLite can hand out a connection even when opening fails, and it must be closed all the
        // same.
        if (probe)
            api.close_v2(probe);
        return false;
    }
    // The return code is not looked at, because a library that does not know this option may still
    // accept such strings. The statement below gives the answer.
    api.db_config(probe, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const bool ok = api.prepare_v2(probe, "SELECT \"dqs\"", -1, &stmt, nullptr) == SQLITE_OK && stmt
        && api.step(stmt) == SQLITE_ROW;
    if (stmt)
        api.finalize(stmt);
    api.close_v2(probe);
    return ok;
}

// These settings belong to one connection, so what the probe above switched on does not carry over
// and each new connection needs this call. TCatalog passes defensive as true.
void ApplyConnectionSettings(const TSqliteLibrary &api, sqlite3 *db, bool defensive)
{
    api.extended_result_codes(db, 1);
    api.db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    api.db_config(db, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
    if (defensive) {
        // The catalogue comes from the network: no writes to the schema and no functions
        // with side effects from its schema.
        api.db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        api.db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        api.db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    }
}

// Shortens a long statement for an error text. Lengths are in UTF-16 units, so a character from
// U+10000 up counts as two and is not split. A statement of 4500 plain letters shows the first
// 4000 and "... (500 more characters)". With 3999 units used and a two-unit character next, the
// cut falls at 3999.
std::string StatementForMessage(const std::string &sql)
{
    constexpr size_t kShown = 4000;
    const std::u32string chars = DecodeUtf8(sql);
    size_t units = 0;
    size_t cut = 0;
    for (; cut < chars.size(); ++cut) {
        const size_t width = chars[cut] >= 0x10000 ? 2 : 1;
        if (units + width > kShown)
            break;
        units += width;
    }
    if (cut == chars.size())
        return sql;
    const size_t total = Utf16Length(sql);
    return EncodeUtf8(std::u32string_view(chars).substr(0, cut)) + "\n... ("
        + std::to_string(total - units) + " more characters)";
}

// TStatementHandle

TStatementHandle::TStatementHandle(const TSqliteLibrary &api, sqlite3 *db, std::string sql)
    : m_api(api)
    , m_db(db)
    , m_sql(std::move(sql))
{
    // A throw from here on means the destructor does not run, so m_stmt must hold nothing that
    // needs finalizing when Fail is called. SQLite leaves no statement behind when preparing
    // fails.
    if (!m_db)
        Fail("Database is not open.");
    // With no tail pointer asked for, text after the first statement is ignored. Text that holds
    // just white space or a comment prepares without error but yields no statement, which the
    // check below catches.
    if (m_api.prepare_v2(m_db, m_sql.data(), int(m_sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        m_stmt = nullptr;
        Fail(m_api.errmsg(m_db));
    }
    if (!m_stmt)
        Fail("The statement is empty.");
}

TStatementHandle::~TStatementHandle()
{
    if (m_stmt)
        m_api.finalize(m_stmt);
}

// Does not return, so callers need no exit path after it. The blank line between SQLite's text and
// the statement is also what ProbeProblem cuts at, so the two must change together.
void TStatementHandle::Fail(const std::string &message) const
{
    throw TLookupError(TLookupErrorKind::Database,
                       ValidUtf8(message) + "\n\n" + StatementForMessage(m_sql));
}

// SQLite numbers parameters from 1, which leaves 0 free to mean not found. The name includes its
// prefix, as in ":Type"; a nameless parameter has a null name and is passed over.
int TStatementHandle::Index(const std::string &name) const
{
    const int count = m_api.bind_parameter_count(m_stmt);
    for (int i = 1; i <= count; ++i) {
        const char *parameter = m_api.bind_parameter_name(m_stmt, i);
        if (parameter && name == parameter)
            return i;
    }
    return 0;
}

// A name the statement does not have is ignored without an error. SQLITE_TRANSIENT makes SQLite
// copy the text, so value may go away before Step. An empty std::string still has a non-null
// pointer and is bound as text, not as NULL.
void TStatementHandle::BindText(const std::string &name, const std::string &value)
{
    const int count = m_api.bind_parameter_count(m_stmt);
    for (int i = 1; i <= count; ++i) {
        const char *parameter = m_api.bind_parameter_name(m_stmt, i);
        if (parameter && name == parameter
            && m_api.bind_text(m_stmt, i, value.data(), int(value.size()), SQLITE_TRANSIENT)
                != SQLITE_OK)
            Fail(m_api.errmsg(m_db));
    }
}

// As in BindText, a name the statement lacks is ignored. LoadTolerances still binds only for kinds
// whose statement has the parameter.
void TStatementHandle::BindInteger(const std::string &name, int64_t value)
{
    const int i = Index(name);
    if (i > 0 && m_api.bind_int64(m_stmt, i, value) != SQLITE_OK)
        Fail(m_api.errmsg(m_db));
}

// Takes SQLite's position, counted from 1. Unlike the calls by name, a position the statement does
// not have is an error and throws.
void TStatementHandle::BindAt(int index, std::string_view text)
{
    // A null pointer would bind NULL: an empty text stays a text.
    if (m_api.bind_text(m_stmt, index, text.empty() ? "" : text.data(), int(text.size()),
                        SQLITE_TRANSIENT)
        != SQLITE_OK)
        Fail(m_api.errmsg(m_db));
}

void TStatementHandle::BindBlobAt(int index, std::string_view bytes)
{
    // As with texts, a null pointer would bind NULL: an empty blob stays a blob.
    static const char kNoBytes = 0;
    if (m_api.bind_blob(m_stmt, index, bytes.empty() ? &kNoBytes : bytes.data(), int(bytes.size()),
                        SQLITE_TRANSIENT)
        != SQLITE_OK)
        Fail(m_api.errmsg(m_db));
}

void TStatementHandle::BindAt(int index, int64_t value)
{
    if (m_api.bind_int64(m_stmt, index, value) != SQLITE_OK)
        Fail(m_api.errmsg(m_db));
}

// Lets the statement run again with its bound values kept. The code returned is dropped because it
// repeats the error of the last step, for which Step has already thrown.
void TStatementHandle::Reset()
{
    m_api.reset(m_stmt);
}

// True means a row is ready, false that the statement has run to its end. Anything else throws, a
// locked or interrupted database included. Views taken from the previous row are no longer valid
// after this call.
bool TStatementHandle::Step()
{
    const int rc = m_api.step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        Fail(m_api.errmsg(m_db));
    return false;
}

int TStatementHandle::ColumnCount() const
{
    return m_api.column_count(m_stmt);
}

std::string_view TStatementHandle::ColumnName(int column) const
{
    const char *name = m_api.column_name(m_stmt, column);
    return name ? std::string_view(name) : std::string_view();
}

// Must be asked before the value is read in another form, since a conversion leaves SQLite's
// answer undefined. Integer and Text therefore look at the type first.
int TStatementHandle::Type(int column) const
{
    return m_api.column_type(m_stmt, column);
}

// The text is fetched before its size, because fetching may convert the value to UTF-8 and change
// its length. The view points into SQLite's memory and lasts until the next Step, Reset or
// conversion of this column. NULL and an empty text both give an empty view.
std::string_view TStatementHandle::Bytes(int column) const
{
    const auto *text = reinterpret_cast<const char *>(m_api.column_text(m_stmt, column));
    const int bytes = m_api.column_bytes(m_stmt, column);
    return text ? std::string_view(text, size_t(std::max(bytes, 0))) : std::string_view();
}

// Takes the bytes without a text conversion. SQLite gives a null pointer for an empty blob as well
// as for NULL, so the two cannot be told apart here.
std::string_view TStatementHandle::Blob(int column) const
{
    const auto *bytes = static_cast<const char *>(m_api.column_blob(m_stmt, column));
    const int size = m_api.column_bytes(m_stmt, column);
    return bytes ? std::string_view(bytes, size_t(std::max(size, 0))) : std::string_view();
}

double TStatementHandle::Real(int column) const
{
    return m_api.column_double(m_stmt, column);
}

int64_t TStatementHandle::Integer(int column) const
{
    switch (Type(column)) {
    case SQLITE_INTEGER:
        return m_api.column_int64(m_stmt, column);
    case SQLITE_FLOAT: {
        const double value = Real(column);
        // Beyond the range the conversion has no value; the window's rows read such a cell
        // through the same truncation.
        if (!(value > -9.3e18 && value < 9.3e18))
            return value > 0 ? INT64_MAX : (value < 0 ? INT64_MIN : 0);
        // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
        return int64_t(value);
    }
    case SQLITE_NULL:
        return 0;
    default: {
        // ASCII white space around a decimal number with an optional sign, else 0.
        std::string_view bytes = Bytes(column);
        const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!bytes.empty() && blank(bytes.front()))
            bytes.remove_prefix(1);
        while (!bytes.empty() && blank(bytes.back()))
            bytes.remove_suffix(1);
        // from_chars takes a minus but no plus, so one leading plus is removed. In "+-5" it stays,
        // or the rest would be read as -5; the result is 0.
        if (!bytes.empty() && bytes.front() == '+' && !(bytes.size() > 1 && bytes[1] == '-'))
            bytes.remove_prefix(1);
        int64_t value = 0;
        const auto result = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
        // The whole text must be a number within 64 bits. "12abc", "1.5", an empty text and an
        // overflowing number all give 0.
        return (result.ec == std::errc() && result.ptr == bytes.data() + bytes.size()) ? value : 0;
    }
    }
}

// NULL becomes an empty string, so callers cannot tell it from an empty text. Reals are written
// with the precision 15, and texts pass through ValidUtf8.
std::string TStatementHandle::Text(int column) const
{
    switch (Type(column)) {
    case SQLITE_INTEGER:
        return std::to_string(m_api.column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return FormatRealG(Real(column), 15);
    case SQLITE_NULL:
        return std::string();
    default:
        return ValidUtf8(Bytes(column));
    }
}

// TCatalog

TCatalog::~TCatalog()
{
    // Runs before the members are destroyed, so the library is still loaded while the connection
    // closes.
    if (m_db && m_library)
        m_library->close_v2(m_db);
}

// Opens and checks one path. Problems with the file or the library leave as TOpenFailure, database
// errors included, and after any failure m_db is null again, so Open can call this a second time
// on the same object.
void TCatalog::OpenPath(const std::string &path)
{
    if (!IsFile(path))
        throw TOpenFailure {};
    // Checked after the file, so a path that is no regular file counts as the file's fault even
    // when no library was loaded.
    if (!m_library)
        throw TOpenFailure {true};
    TReadGuard guard(path);
    sqlite3 *db = nullptr;
    // A connection is only ever used by the thread that opened it.
    const int rc = m_library->open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                      nullptr);
    // SQLite gives no connection at all just when it cannot allocate one. On other errors db is
    // set, so rc is checked inside the try block, where the connection gets closed.
    if (!db)
        throw TOpenFailure {true};
    m_db = db;
    try {
        if (rc != SQLITE_OK)
            throw TOpenFailure {};
        ApplyConnectionSettings(*m_library, db, true);
        // With no waiting time, a locked file makes the statements below fail at once, and the
        // opening ends as a file failure.
        m_library->busy_timeout(db, 0);
        {
            TStatementHandle vacuum(*m_library, db, "PRAGMA auto_vacuum = 0;");
            while (vacuum.Step()) { }
        }
        // An empty or cut-off file opens as a database; it is no catalogue all the same.
        TStatementHandle check(*m_library, db,
                               "SELECT (SELECT count(*) FROM sqlite_master) AS Tables, "
                               "(SELECT page_count FROM pragma_page_count()) AS Pages, "
                               "(SELECT page_size FROM pragma_page_size()) AS PageSize;");
        if (!check.Step())
            throw TOpenFailure {};
        const int64_t tables = check.Integer(0);
        // Page count times page size is the length the database claims. With 1000 pages of 4096
        // bytes, 4096000 bytes are expected, and a file of 4000000 bytes is refused as cut off; a
        // longer one passes. An empty file has no tables and fails on that.
        const int64_t expected = check.Integer(1) * check.Integer(2);
        off_t size = 0;
        if (tables == 0 || !IsFile(path, &size) || size < expected)
            throw TOpenFailure {};
        // The lock covers the opening and the checks, not the catalogue's whole lifetime, so a
        // waiting writer can go on from here.
        guard.Release();
        // The temporary tables of DISTINCT and ORDER BY stay in SQLite's page cache and spill to
        // a file only beyond it.
        for (const char *pragma : {"pragma default_temp_store=FILE", "pragma temp_store=FILE"}) {
            TStatementHandle statement(*m_library, db, pragma);
            while (statement.Step()) { }
        }
    } catch (const TLookupError &) {
        // The statements of the try block are already finalized when this runs. The error's text
        // is dropped: a file that SQLite cannot read counts as one that cannot be opened.
        m_library->close_v2(m_db);
        m_db = nullptr;
        throw TOpenFailure {};
    } catch (...) {
        // Takes the TOpenFailure thrown above, among others, and passes it on unchanged after
        // closing the connection.
        m_library->close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

// Gives a catalogue exactly when result is Opened, and null otherwise. The full path is tried
// first; a file failure leads to a second attempt from inside the folder, while a library failure
// ends the matter.
std::unique_ptr<TCatalog> TCatalog::Open(const std::string &folder, const std::string &fileName,
                                         const std::string &libraryFile, TOpenResult &result)
{
    const std::string name = TrimWhiteSpace(fileName);
    if (name.empty()) {
        result = TOpenResult::NothingToOpen;
        return nullptr;
    }
    // An empty folder stays empty, so the name is then taken relative to the current directory and
    // not to the root.
    const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (!Exists(dir + name)) {
        result = TOpenResult::FileNotFound;
        return nullptr;
    }
    std::unique_ptr<TCatalog> catalog(new TCatalog());
    // A library that fails to load is not reported here. The null pointer makes OpenPath throw,
    // which becomes LibraryError, and the same goes for one dropped by the check below.
    catalog->m_library = TSqliteLibrary::Load(libraryFile);
    if (catalog->m_library && !AcceptsDoubleQuotedStrings(*catalog->m_library))
        catalog->m_library.reset();
    // A name without a suffix is given the catalogue's.
    const auto withExtension = [](const std::string &path) {
        // The dot must come after the last slash and have something behind it. "data.v1/cat"
        // becomes "data.v1/cat.sqb", as the folder's dot does not count, while "cat.db" stays as
        // it is.
        const size_t slash = path.rfind('/');
        const size_t dot = path.rfind('.');
        const bool suffix = dot != std::string::npos && (slash == std::string::npos || dot > slash)
            && dot + 1 < path.size();
        return suffix ? path : path + ".sqb";
    };
    try {
        catalog->OpenPath(withExtension(dir + name));
        result = TOpenResult::Opened;
        return catalog;
    } catch (const TOpenFailure &failure) {
        if (failure.library) {
            result = TOpenResult::LibraryError;
            return nullptr;
        }
    }
    // Second attempt by a path relative to the folder, for folder names the full-path opening
    // cannot handle; the current directory is restored whatever happens.
    char cwd[PATH_MAX + 1];
    // Set ahead of the directory change, so that the early return below already carries the right
    // answer.
    result = TOpenResult::CannotOpen;
    if (!::getcwd(cwd, sizeof cwd) || ::chdir(dir.c_str()) != 0)
        return nullptr;
    try {
        catalog->OpenPath(withExtension("./" + name));
        result = TOpenResult::Opened;
    } catch (const TOpenFailure &failure) {
        result = failure.library ? TOpenResult::LibraryError : TOpenResult::CannotOpen;
    }
    [[maybe_unused]] const int rc = ::chdir(cwd);
    // The conditional expression builds a new pointer, so the move has to be written out. After a
    // failure catalog is destroyed here, with no connection left in it.
    return result == TOpenResult::Opened ? std::move(catalog) : nullptr;
}

// The schema check

namespace {

// The columns string is used in two ways: pasted into SELECT statements and split by
// AllColumnsKnown. Names must therefore be separated by exactly a comma and one space. Brackets
// allow names that are SQL keywords, such as Group, and unlike double quotes they do not turn an
// unknown name into a string.
struct TTableColumns
{
    const char *table;
    const char *columns;
};

// What the program's statements name, table by table.
const TTableColumns kCatalogColumns[] = {
    {"Vendor", "Vendor_ID, Name"},
    {"Group", "Group_ID, Name, Special"},
    {"VG", "Vendor, [Group], CompatType"},
    {"SubGroup", "SubGroup_ID, Name, EngName, Special"},
    {"Mark", "Mark_ID, Name, BodyBased, Producer"},
    {"Model", "Model_ID, Name, Mark, Photo"},
    {"Body", "Body_ID, Name, Mark"},
    {"ModelBody", "Model, [Body]"},
    {"Engine", "Engine_ID, Name, Mark"},
    {"EngineModelBody", "Engine, Model, Body"},
    {"Transmission", "Transmission_ID, Name, Mark"},
    {"Part",
     "Part_ID, Code, Name, EngName, Description, EngDescription, LookupName, LookupDescription, "
     "Photo, Scheme, Vendor"},
    {"OEMRelated", "[Part], OEMList"},
    {"OemPart", "[Part], [OEM]"},
    {"OEM", "[OEM], Tail"},
    {"PartRelation", "[Part], RelPart"},
    {"PartCompat",
     "Part, [Group], SubGroup, Mark, Model, [Body], [Engine], Transmission, [Begin], [End]"},
    {"TextCompat", "[Part], Vendor, [Group], SubGroup, TextLink, Model"},
    {"OptionsJoint", "[Part], [Type], A, B, C"},
    {"OptionsArmBush", "[Part], [Type], A, B, C, D"},
    {"OptionsBearing", "[Part], [Type], A, B, C, D"},
    {"OptionsPistonCylinder", "[Part], A, B, C, D, E"},
    {"OptionsBrakePad", "[Part], A, B, C"},
    {"JointAccuracy", "[Type], Aplus, Aminus, Bplus, Bminus, Cplus, Cminus"},
    {"ArmBushAccuracy", "[Type], Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus"},
    {"BearingAccuracy", "[Type], Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus"},
    {"PistonCylinderAccuracy",
     "Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus, Eplus, Eminus"},
    {"BrakePadAccuracy", "Aplus, Aminus, Bplus, Bminus, Cplus, Cminus"},
};

// Every column of every table found in SQLite's column metadata: a look-up in the schema SQLite
// has read anyway, far cheaper than preparing statements. False when any is not found (or the
// library has no column metadata); the statements below then give the verdict.
bool AllColumnsKnown(const TSqliteLibrary &api, sqlite3 *db)
{
    // False here means not known, not that the schema is wrong; the caller goes on to the probes.
    if (!db || !api.table_column_metadata)
        return false;
    for (const TTableColumns &t : kCatalogColumns) {
        const std::string_view columns(t.columns);
        size_t from = 0;
        // For "Vendor, [Group], CompatType" the first cut is 6 and from moves to 8, the next cut
        // is 15 and from moves to 17. The last cut is the string's end, and adding 2 passes it and
        // ends the loop.
        while (from < columns.size()) {
            size_t cut = columns.find(", ", from);
            if (cut == std::string_view::npos)
                cut = columns.size();
            std::string column(columns.substr(from, cut - from));
            // The metadata call wants the bare name, so "[Group]" becomes "Group".
            if (!column.empty() && column.front() == '[')
                column = column.substr(1, column.size() - 2);
            if (api.table_column_metadata(db, "main", t.table, column.c_str(), nullptr, nullptr,
                                          nullptr, nullptr, nullptr)
                != SQLITE_OK)
                return false;
            from = cut + 2;
        }
    }
    return true;
}

// Prepares and runs one probe; none when it runs, else SQLite's text.
std::optional<std::string> ProbeProblem(const TSqliteLibrary &api, sqlite3 *db,
                                        const std::string &sql)
{
    try {
        TStatementHandle probe(api, db, sql);
        // The probes have LIMIT 0 and give no rows. A missing table or column already shows when
        // the statement is prepared; stepping brings out errors that appear when it runs.
        while (probe.Step()) { }
        return std::nullopt;
    } catch (const TLookupError &e) {
        const std::string message = e.what();
        // Keeps SQLite's text and drops the statement that Fail put after the blank line. Without
        // a blank line the whole message is kept.
        return message.substr(0, message.find("\n\n"));
    }
}

} // namespace

// An empty string means the schema has what is needed; otherwise the text names the first table at
// fault and SQLite's reason. The checks go from the cheapest to the dearest, and each later one
// runs only if the one before did not settle it.
std::string CatalogSchemaProblem(const TSqliteLibrary &api, sqlite3 *db)
{
    if (AllColumnsKnown(api, db))
        return std::string();
    // A sound catalogue costs one statement: every table's probe in one compound, prepared
    // once. Only when it fails are the tables probed one by one, to name the one at fault.
    std::string all;
    for (const TTableColumns &t : kCatalogColumns) {
        if (!all.empty())
            all += " UNION ALL ";
        // The outer SELECT NULL gives each part one column, because the parts of a UNION ALL must
        // have equal column counts and the tables do not. The LIMIT sits in the inner SELECT since
        // SQLite allows none on a single part of a compound.
        all += std::string("SELECT NULL FROM (SELECT ") + t.columns + " FROM [" + t.table
            + "] LIMIT 0)";
    }
    if (!ProbeProblem(api, db, all + ';'))
        return std::string();
    for (const TTableColumns &t : kCatalogColumns) {
        const std::optional<std::string> problem = ProbeProblem(
            api, db, std::string("SELECT ") + t.columns + " FROM [" + t.table + "] LIMIT 0;");
        if (problem)
            return std::string(t.table) + ": " + *problem;
    }
    return std::string();
}

// Tolerances

int DimensionCount(TPropertyKind kind)
{
    // Must match AccuracyStatementSql, which has to select two columns per dimension: 5 for
    // CylinderPiston means 10 columns, A plus to E minus.
    switch (kind) {
    case TPropertyKind::CvJoint:
    case TPropertyKind::BrakePad:
        return 3;
    case TPropertyKind::ArmBush:
    case TPropertyKind::Bearing:
        return 4;
    case TPropertyKind::CylinderPiston:
        return 5;
    }
    return 0;
}

// An empty list also says that the kind's tolerance table has no Type column. LoadTolerances
// relies on that to decide whether to bind :Type and which message to give.
std::vector<int32_t> PropertyTypeValues(TPropertyKind kind)
{
    switch (kind) {
    case TPropertyKind::CvJoint:
        return {0, 1, 2, 3, 4};
    case TPropertyKind::ArmBush:
        return {245, 246, 247, 248, 249, 250, 251, 252};
    case TPropertyKind::Bearing:
        return {222, 223};
    default:
        return {};
    }
}

// Each plus comes right before its minus, in the order of the dimensions, as LoadTolerances reads
// by position. The :Type parameter appears for just those kinds that have values in
// PropertyTypeValues.
const char *AccuracyStatementSql(TPropertyKind kind)
{
    switch (kind) {
    case TPropertyKind::CvJoint:
        return "SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus FROM JointAccuracy "
               "WHERE [Type] = :Type";
    case TPropertyKind::ArmBush:
        return "SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus "
               "FROM ArmBushAccuracy WHERE [Type] = :Type";
    case TPropertyKind::Bearing:
        return "SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus "
               "FROM BearingAccuracy WHERE [Type] = :Type";
    case TPropertyKind::CylinderPiston:
        return "SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus, "
               "Eplus, Eminus FROM PistonCylinderAccuracy;";
    case TPropertyKind::BrakePad:
        return "SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus FROM BrakePadAccuracy;";
    }
    // Reached for a value outside the enumeration. Preparing this empty text makes
    // TStatementHandle throw.
    return "";
}

void LoadTolerances(const TSqliteLibrary &api, sqlite3 *db, TPropertyKind kind,
                    PropertyFilter &filter)
{
    TStatementHandle query(api, db, AccuracyStatementSql(kind));
    if (!PropertyTypeValues(kind).empty())
        query.BindInteger(":Type", filter.Type);
    if (!query.Step()) {
        if (PropertyTypeValues(kind).empty())
            throw TLookupError(TLookupErrorKind::Convert,
                               Tr("The catalogue holds no search tolerances for this part kind."));
        throw TLookupError(
            TLookupErrorKind::Convert,
            FormatMessage(Tr("The catalogue holds no search tolerances for the type %1."),
                          {std::to_string(filter.Type)}));
    }
    // The columns come in the statement's order: A plus, A minus, B plus, ...
    for (int i = 0; i < DimensionCount(kind); ++i) {
        // Dimension i takes columns 2i and 2i + 1, so B, with i = 1, reads columns 2 and 3.
        filter.Plus[size_t(i)] = ParseSqlReal(query.Text(2 * i));
        filter.Minus[size_t(i)] = ParseSqlReal(query.Text(2 * i + 1));
    }
}

// The group panel and the categories

std::string GroupPanelQuery(int32_t vendorId)
{
    // Without a vendor all groups are listed, with the constant 1 as CompatType, so DecideGroup
    // sets TrueModelMode for any group chosen from them. With a vendor the join keeps just its own
    // groups, with the CompatType stored for the pair. Both forms return the same four columns in
    // the same order, which LoadGroupRows depends on.
    if (vendorId <= 0)
        return "SELECT g.Group_ID, g.Name, g.Special, 1 AS CompatType FROM [Group] g "
               "ORDER BY g.Name ASC;";
    return "SELECT g.Group_ID, g.Name, g.Special, vg.CompatType FROM [Group] g "
           "INNER JOIN VG vg ON (g.Group_ID = vg.[Group]) WHERE vg.Vendor = "
        + std::to_string(vendorId) + " ORDER BY g.Name ASC;";
}

TGroupDecision DecideGroup(const std::vector<TGroupRow> &groups, int32_t groupId)
{
    TGroupDecision choice;
    // No group chosen: the property kinds of all listed groups are gathered, and the other fields
    // keep their defaults.
    if (groupId < 1) {
        for (const TGroupRow &row : groups)
            AddPropertyKind(choice.GroupSpecialKinds, row.Special);
        return choice;
    }
    for (const TGroupRow &row : groups) {
        if (row.GroupID == groupId) {
            choice.GroupID = groupId;
            choice.TrueModelMode = row.CompatType > 0;
            AddPropertyKind(choice.GroupSpecialKinds, row.Special);
            return choice;
        }
    }
    // The group is not in the list, for instance because the chosen vendor does not have it.
    // GroupID keeps its default and no property kinds are added; Found tells the caller.
    choice.TrueModelMode = true;
    choice.Found = false;
    return choice;
}

std::vector<TGroupRow> LoadGroupRows(const TSqliteLibrary &api, sqlite3 *db, int32_t vendorId)
{
    TStatementHandle query(api, db, GroupPanelQuery(vendorId));
    std::vector<TGroupRow> rows;
    // Column 1, the name, is not kept; the rows still arrive sorted by it.
    while (query.Step())
        rows.push_back({int32_t(query.Integer(0)), query.Integer(2), query.Integer(3)});
    return rows;
}

// A chosen category replaces the group's property kinds and does not add to them, so one without a
// special kind can leave the set empty although the group has some.
TKindSet CategoryPropertyKinds(int32_t subGroupId, int64_t categorySpecial,
                               const TKindSet &groupSpecialKinds)
{
    if (subGroupId <= 0)
        return groupSpecialKinds;
    TKindSet kinds;
    AddPropertyKind(kinds, categorySpecial);
    return kinds;
}

// No value means there is no such category. A category whose Special is NULL gives 0, through
// TStatementHandle::Integer.
std::optional<int64_t> LoadCategorySpecial(const TSqliteLibrary &api, sqlite3 *db,
                                           int32_t subGroupId)
{
    TStatementHandle query(api, db, "SELECT Special FROM SubGroup WHERE SubGroup_ID = :SubGroup;");
    query.BindInteger(":SubGroup", subGroupId);
    if (!query.Step())
        return std::nullopt;
    return query.Integer(0);
}

bool VendorExists(const TSqliteLibrary &api, sqlite3 *db, int32_t vendorId)
{
    TStatementHandle query(api, db, "SELECT Vendor_ID FROM Vendor WHERE Vendor_ID = :Vendor;");
    query.BindInteger(":Vendor", vendorId);
    // The presence of a row is the answer, so the column's value is not read.
    return query.Step();
}

} // namespace lookup
