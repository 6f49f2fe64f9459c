// TListStore: opening lists.sqb (moving a damaged or foreign file aside, migrations), the lists,
// their lines, the undo of removals, the catalogue check and the watch for other programs.
#include "lists/ListStore.h"

#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "lists/ListSchema.h"
#include "lookup/LookupCatalog.h"
#include "platform/Folders.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// Another program may hold the write lock for a moment: wait this long before giving up.
constexpr int kBusyTimeoutMs = 5000;

// The row of State that setCurrentList() writes, as decimal text, and openFile() reads back.
const QString kCurrentListKey = QStringLiteral("CurrentList");

using TBinding = std::pair<const char *, QVariant>;

// Names are given without the colon of the SQL. A string is bound as text and everything else as a
// 64-bit integer, so callers turn dates into text with DateText() and flags into 1 or 0 first.
void Bind(TQuery &query, std::initializer_list<TBinding> params)
{
    for (const auto &[name, value] : params) {
        const QString key = QString::fromLatin1(name);
        if (value.typeId() == QMetaType::QString)
            query.setParamText(key, value.toString());
        else
            query.setParam(key, value.toLongLong());
    }
}

// Runs a statement with bound values; the rows (if any) stay in `query`.
void Run(TQuery &query, const QString &sql, std::initializer_list<TBinding> params = {})
{
    query.setSQL(sql);
    Bind(query, params);
    query.open();
}

// Rows hit by the latest INSERT, UPDATE or DELETE on this connection, so it must be asked before
// touch() runs its own UPDATE. SQLite counts a matched row even when its values stay the same:
// renaming a list to its present name gives 1, and 0 means there is no such list.
qint64 Changes(TDatabase &db)
{
    return db.api().changes(db.handle());
}

// ISO form, such as 2024-03-09; lists() parses it back with the same format, so the two must
// change together.
QString DateText(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

QString SavingFailed(const EComCodeException &e)
{
    return FormatText(_("The customer lists could not be saved: %s"), {e.message()});
}

QString ReadingFailed(const EComCodeException &e)
{
    return FormatText(_("The customer lists could not be read: %s"), {e.message()});
}

// Callers run this before write(), so a bad name costs no transaction. "  Garage " is stored as
// "Garage"; a name of blanks only is refused.
QString CheckedName(const QString &name)
{
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw EListError(_("A list needs a name (the customer or the job)."));
    return trimmed;
}

QString ListGoneText()
{
    return _("The list no longer exists.");
}

// The query must stand on a row and have selected kLineColumns, since the fields are fetched by
// those names.
TListLine LineFromRow(const TQuery &q)
{
    TListLine line;
    line.Id = q.fieldInt(QStringLiteral("Line_ID"));
    line.ListId = q.fieldInt(QStringLiteral("List_ID"));
    line.Position = q.fieldInt(QStringLiteral("Position"));
    line.Part.PartId = q.fieldInt(QStringLiteral("Part_ID"));
    line.Part.VendorId = q.fieldInt(QStringLiteral("Vendor_ID"));
    line.Part.GroupId = q.fieldInt(QStringLiteral("Group_ID"));
    line.Part.VendorName = q.fieldText(QStringLiteral("VendorName"));
    line.Part.Code = q.fieldText(QStringLiteral("Code"));
    line.Part.Name = q.fieldText(QStringLiteral("Name"));
    line.Part.OemNumbers = q.fieldText(QStringLiteral("OemNumbers"));
    line.Quantity = int(q.fieldInt(QStringLiteral("Quantity")));
    line.Note = q.fieldText(QStringLiteral("Note"));
    line.Missing = q.fieldInt(QStringLiteral("Missing")) != 0;
    return line;
}

// Shared by lines(), line() and removeLines(). A column added here must also be read in
// LineFromRow() and written by the INSERT in undoStep(), or a removed line would come back without
// it.
const QString kLineColumns = QStringLiteral(
    "Line_ID, List_ID, Position, Part_ID, Vendor_ID, Group_ID, VendorName, Code, Name, "
    "OemNumbers, Quantity, Note, Missing");

// What the first look at an existing file found.
enum class TFileVerdict { Ours, Empty, Foreign, Damaged, Newer, Unusable };

// SQLite's verdict on the file in an error: not a database, or a malformed one. The message
// carries it too, for an error code that a later call (a rollback) has replaced.
bool IsDamage(TDatabase &d, const EDatabaseError &e)
{
    // The low byte is the primary code. An extended code such as 267, a form of SQLITE_CORRUPT,
    // becomes 11 and is recognised as well.
    const int code = d.api().errcode(d.handle()) & 0xff;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
        return true;
    for (const int damage : {SQLITE_NOTADB, SQLITE_CORRUPT})
        if (e.message().startsWith(QString::fromUtf8(d.api().errstr(damage))))
            return true;
    return false;
}

// The name a damaged file is kept under: "<file>.damaged-YYYYMMDD-HHMMSS", numbered when taken.
QString AsideName(const QString &path)
{
    const QString base = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    // Tries the base name, then base-2, base-3 and so on. A leftover "-wal" makes a name taken
    // too, as SQLite would pair it with the file moved there.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal"));
         ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

// Anything that does not start as a SQLite file is never handed to SQLite, whose first write
// would turn it into a database. An empty file is a new one.
TFileVerdict CheckFileStart(const QString &path, QString *problem)
{
    const QFileInfo info(path);
    // Ours means here only that SQLite may open the path; InspectOpenFile() decides about the
    // content. A missing file passes, because opening is what creates it.
    if (!info.exists() || info.size() == 0)
        return TFileVerdict::Ours;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = file.errorString();
        return TFileVerdict::Unusable;
    }
    // The header is 15 characters and a zero byte, hence the explicit length: without it the array
    // would end before the zero. A file shorter than 16 bytes cannot match and counts as damaged.
    return file.read(16) == QByteArray("SQLite format 3\0", 16) ? TFileVerdict::Ours
                                                                : TFileVerdict::Damaged;
}

bool HasSchemaTables(TDatabase &d)
{
    TQuery q(&d);
    Run(q, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table';"));
    QStringList tables;
    for (q.first(); !q.eof(); q.next())
        tables.append(q.fieldText(QStringLiteral("name")));
    // Compared without case, as SQLite treats table names. Further tables are allowed, and columns
    // are not looked at.
    for (const QString &table : ListSchemaTables())
        if (!tables.contains(table, Qt::CaseInsensitive))
            return false;
    return true;
}

// Reads only: whose file this is, at which version, and whether SQLite finds it sound.
TFileVerdict InspectOpenFile(TDatabase &d, const QString &path, QString *problem)
{
    try {
        TQuery q(&d);
        Run(q,
            QStringLiteral("SELECT (SELECT application_id FROM pragma_application_id()) AS App, "
                           "(SELECT user_version FROM pragma_user_version()) AS Version, "
                           "(SELECT count(*) FROM sqlite_master) AS Objects, "
                           "(SELECT page_count FROM pragma_page_count()) AS Pages, "
                           "(SELECT page_size FROM pragma_page_size()) AS PageSize;"));
        const qint64 app = q.fieldInt(QStringLiteral("App"));
        const qint64 version = q.fieldInt(QStringLiteral("Version"));
        const qint64 objects = q.fieldInt(QStringLiteral("Objects"));
        // The size the header promises: 12 pages of 4096 bytes make 49152, so a file of 40960
        // bytes has been cut short.
        const qint64 bytes
            = q.fieldInt(QStringLiteral("Pages")) * q.fieldInt(QStringLiteral("PageSize"));
        q.close();
        // Must come before the test of the application ID, which is 0 in a new file too. An ID of
        // 0 with tables present is somebody else's database and falls through to Foreign.
        if (objects == 0 && app == 0 && version == 0)
            return TFileVerdict::Empty;
        if (app != kListApplicationId)
            return TFileVerdict::Foreign;
        // Tested before the soundness checks, so that a newer program's file is never judged
        // damaged and moved aside.
        if (version > kListSchemaVersion)
            return TFileVerdict::Newer;
        // Cut short; with a WAL beside it the newest pages may still be there only.
        if (!QFileInfo::exists(path + QStringLiteral("-wal")) && QFileInfo(path).size() < bytes)
            return TFileVerdict::Damaged;
        // Answers with one row "ok" for a sound file, otherwise with rows describing what is
        // wrong, so the first row is enough.
        Run(q, QStringLiteral("PRAGMA quick_check;"));
        if (q.isEmpty() || q.text(0, 0) != QStringLiteral("ok"))
            return TFileVerdict::Damaged;
        // Ours by its mark and version but without its tables: damaged as well. Checked before
        // anything is written, so that the file is kept aside as it was.
        if (version == kListSchemaVersion && !HasSchemaTables(d))
            return TFileVerdict::Damaged;
        return TFileVerdict::Ours;
    } catch (const EDatabaseError &e) {
        if (IsDamage(d, e))
            return TFileVerdict::Damaged;
        *problem = e.message().section(u'\n', 0, 0);
        return TFileVerdict::Unusable;
    }
}

// WAL and full syncs, then every migration step the file lacks, each in a transaction of its
// own; finally the tables must be there (ours by its mark but without them: damaged).
TFileVerdict PrepareSchema(TDatabase &d, QString *problem)
{
    try {
        // WAL: a reader never waits for the other program's writer, and a commit is an append.
        // FULL: a commit is on the disk when it returns.
        TQuery q(&d);
        Run(q, QStringLiteral("PRAGMA journal_mode = WAL;"));
        q.close();
        d.execSQL(QStringLiteral("PRAGMA synchronous = FULL;"));
        // Closes the query before returning, so that no read is left open when the transaction
        // below starts or commits.
        const auto fileVersion = [&] {
            Run(q, QStringLiteral("PRAGMA user_version;"));
            const qint64 version = q.integer(0, 0);
            q.close();
            return version;
        };
        for (const TListMigrationStep &step : ListMigrationSteps()) {
            if (fileVersion() > step.fromVersion)
                continue; // no write lock needed for a step that is done
            d.startTransaction();
            try {
                // Read inside the transaction: the other program may have done the step first.
                if (fileVersion() == step.fromVersion) {
                    // The statements and the new version number are committed together. A new file
                    // at 0 runs the step from 0 and is then at 1; opened again, 1 > 0 skips that
                    // step. If the other program got there first, an empty transaction is
                    // committed.
                    for (const QString &statement : step.statements)
                        d.execSQL(statement);
                    d.execSQL(
                        QStringLiteral("PRAGMA user_version = %1;").arg(step.fromVersion + 1));
                }
                d.commit();
            } catch (const EDatabaseError &) {
                try {
                    // A failure here is swallowed so that the first error, the one that explains
                    // what happened, is the one passed on.
                    d.rollback();
                } catch (const EDatabaseError &) {
                }
                throw;
            }
        }
        return HasSchemaTables(d) ? TFileVerdict::Ours : TFileVerdict::Damaged;
    } catch (const EDatabaseError &e) {
        if (IsDamage(d, e))
            return TFileVerdict::Damaged;
        *problem = e.message().section(u'\n', 0, 0);
        return TFileVerdict::Unusable;
    }
}

} // namespace

std::optional<int> ParseListQuantity(const QString &text, QString *error)
{
    const QString trimmed = text.trimmed();
    // Plain digits 0 to 9 only: "+5", "-3", "1.5" and digits of other scripts are refused, and so
    // is blank text.
    bool ok = !trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    // More than six characters are not converted but give 0, which is below the minimum. So "0012"
    // is 12, "123456" is converted and then refused as too large, and "0000012" is refused for its
    // length.
    const qint64 value = ok && trimmed.size() <= 6 ? trimmed.toLongLong(&ok) : 0;
    if (ok && value >= kMinListQuantity && value <= kMaxListQuantity)
        return int(value);
    if (error)
        *error = ListQuantityError();
    return std::nullopt;
}

QString ListQuantityError()
{
    return FormatText(_("The quantity must be a whole number from %u to %u."),
                      {QString::number(kMinListQuantity), QString::number(kMaxListQuantity)});
}

TListStore::TListStore(QObject *parent)
    : QObject(parent)
{
}

TListStore::~TListStore()
{
    close();
}

QString TListStore::DefaultFilePath()
{
    // The user's data folder is $XDG_DATA_HOME (~/.local/share by default).
    return UserAppDataFolder() + QStringLiteral("Dravok/") + kListFileName;
}

bool TListStore::isOpen() const
{
    return m_db && m_db->isOpen();
}

// May be called with nothing open, as open() and the destructor do. The undo steps hold line and
// list IDs of this file and would hit unrelated rows in another, so they go with it. The watch
// timer keeps running and finds the store closed.
void TListStore::close()
{
    if (m_db)
        m_db->close();
    m_db.reset();
    m_undo.clear();
    m_currentListId = 0;
}

TDatabase &TListStore::db() const
{
    requireOpen();
    return *m_db;
}

void TListStore::requireOpen() const
{
    if (!m_db || !m_db->isOpen())
        throw EListError(_("The customer lists are not available."));
}

TListOpenResult TListStore::open(const QString &filePath, const QString &programFolder)
{
    // The former file is given up first, so a failed open leaves the store closed rather than on
    // the old lists.
    close();
    m_path = QFileInfo(filePath).absoluteFilePath();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return {false,
                FormatText(_("The folder \"%s\" for the customer lists cannot be created."),
                           {QDir::toNativeSeparators(folder)}),
                {}};
    // Another program creating the file, or turning it to WAL, holds locks that SQLite's busy
    // handler does not wait for everywhere: such an open is tried again for the busy time-out.
    QElapsedTimer waited;
    waited.start();
    // At least one try is made, and only a busy file leads to another; each starts again from the
    // first look at the file. The time is checked between tries, and a try may itself wait for a
    // lock, so the call can last longer than kBusyTimeoutMs. The calling thread is blocked
    // meanwhile.
    for (;;) {
        TListOpenResult result = openFile(programFolder, false);
        if (result.Opened || !m_openFoundBusy || waited.elapsed() >= kBusyTimeoutMs)
            return result;
        QThread::msleep(20);
    }
}

// Makes one attempt. The verdict is refined in three stages: the first bytes, a look through
// SQLite that only reads, then the migrations. The switch turns it into a result.
// `afterMovingAside` is true only in the call this method makes to itself, which limits that to
// one repeat.
TListOpenResult TListStore::openFile(const QString &programFolder, bool afterMovingAside)
{
    const QFileInfo info(m_path);
    const QString shownPath = QDir::toNativeSeparators(m_path);
    QString problem;
    m_openFoundBusy = false;
    TFileVerdict verdict = CheckFileStart(m_path, &problem);
    if (verdict == TFileVerdict::Ours) {
        m_db = std::make_unique<TDatabase>(QStringLiteral("ListsDB"));
        TDatabase &d = *m_db;
        ConfigureUserDB(d);
        d.busyTimeout = kBusyTimeoutMs;
        // A write transaction takes the write lock at its start: a reader that later writes
        // would fail at once instead of waiting for the other program.
        d.transactionType = TTransactionType::Immediate;
        d.pragmas.append(QStringLiteral("PRAGMA foreign_keys = ON;"));
        const uint8_t rc = OpenDatabaseFile(
            info.absolutePath(), info.fileName(), &d,
            [](TDatabase &) { return uint8_t(kDbOpened); }, programFolder);
        // The library failed, which says nothing about the file: it is not moved aside, and
        // m_openFoundBusy stays false, so open() does not try again.
        if (rc == kDbLibraryError) {
            close();
            return {false, _("Error while loading db library."), {}};
        }
        if (rc != kDbOpened) {
            verdict = TFileVerdict::Unusable;
            problem = d.lastErrorText();
        } else {
            verdict = InspectOpenFile(d, m_path, &problem);
            // The first writes happen in PrepareSchema(), so a foreign, newer or damaged file has
            // not been written to when its verdict is known.
            if (verdict == TFileVerdict::Ours || verdict == TFileVerdict::Empty)
                verdict = PrepareSchema(d, &problem);
        }
    }

    switch (verdict) {
    case TFileVerdict::Ours:
    case TFileVerdict::Empty:
        try {
            // The starting point for checkForOutsideChanges(): only commits made by others after
            // this are reported.
            m_dataVersion = readDataVersion();
            TQuery q(m_db.get());
            Run(q, QStringLiteral("SELECT Value FROM State WHERE Key = :Key;"),
                {{"Key", kCurrentListKey}});
            // No saved choice gives 0, and so does text that is not a number; currentListId() then
            // falls back to the first list.
            m_currentListId = q.isEmpty() ? 0 : q.text(0, 0).toLongLong();
        } catch (const EDatabaseError &e) {
            close();
            return {false,
                    FormatText(_("The customer lists file \"%s\" cannot be opened: %s"),
                               {shownPath, e.message().section(u'\n', 0, 0)}),
                    {}};
        }
        return {true, {}, {}};
    case TFileVerdict::Unusable:
        // There is no database object when the file could not even be read by CheckFileStart().
        if (m_db) {
            const lookup::TSqliteLibrary &api = m_db->api();
            // Read before close(), which takes the handle away. The message is compared as well
            // below, since a later call may have replaced the code.
            const int code = m_db->handle() ? api.errcode(m_db->handle()) & 0xff : SQLITE_OK;
            m_openFoundBusy = code == SQLITE_BUSY || code == SQLITE_LOCKED
                || problem.startsWith(QString::fromUtf8(api.errstr(SQLITE_BUSY)))
                || problem.startsWith(QString::fromUtf8(api.errstr(SQLITE_LOCKED)));
        }
        close();
        return {false,
                FormatText(_("The customer lists file \"%s\" cannot be opened: %s"),
                           {shownPath, problem}),
                {}};
    case TFileVerdict::Newer:
        close();
        return {false,
                FormatText(_("The customer lists file \"%s\" was written by a newer version of "
                             "the program. It has been left as it is, and the lists cannot be "
                             "used in this version."),
                           {shownPath}),
                {}};
    case TFileVerdict::Foreign:
    case TFileVerdict::Damaged:
        break;
    }

    // The connection must be gone before the rename: an open one would stay with the moved file,
    // and some systems refuse to rename an open file.
    close();
    if (afterMovingAside) // the new file is no better: give up rather than go round
        return {false,
                FormatText(_("The customer lists file \"%s\" cannot be opened: %s"),
                           {shownPath,
                            problem.isEmpty() ? _("the new file is damaged as well") : problem}),
                {}};
    const QString aside = AsideName(m_path);
    if (!QFile::rename(m_path, aside))
        return {false,
                FormatText(_("The customer lists file \"%s\" is damaged and cannot be moved "
                             "aside; it has been left as it is."),
                           {shownPath}),
                {}};
    // The companions go with it: the WAL may hold the last changes of the damaged file.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        // The suffix is added to the new name as well, so that SQLite finds the companions when
        // the kept file is opened. Left behind, an old WAL would lie beside the new lists file.
        const QString companion = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, aside + QLatin1String(suffix));
    }
    // The path is now free, so this call creates a new file. KeptAsidePath is set whether or not
    // that works, so that the caller can tell where the old file went.
    TListOpenResult result = openFile(programFolder, true);
    result.KeptAsidePath = aside;
    const QString notice = FormatText(
        _("The customer lists file \"%s\" was damaged or not a lists file. It has been kept as "
          "\"%s\", and a new, empty lists file has been started."),
        {shownPath, QDir::toNativeSeparators(aside)});
    result.Notice
        = result.Notice.isEmpty() ? notice : notice + QStringLiteral("\n\n") + result.Notice;
    return result;
}

// SQLite changes this number for a connection when another one commits, not for its own commits,
// so the store's own writes do not look like outside changes.
qint64 TListStore::readDataVersion()
{
    TQuery q(m_db.get());
    Run(q, QStringLiteral("PRAGMA data_version;"));
    return q.integer(0, 0);
}

bool TListStore::checkForOutsideChanges()
{
    if (!isOpen())
        return false;
    qint64 version = 0;
    try {
        version = readDataVersion();
    } catch (const EDatabaseError &) {
        return false; // busy for a moment: the next look will tell
    }
    if (version == m_dataVersion)
        return false;
    // Stored before the signal, so that a slot that looks again finds nothing new. Several outside
    // commits between two looks give one signal.
    m_dataVersion = version;
    emit changed();
    return true;
}

void TListStore::watchOutsideChanges(int milliseconds)
{
    // Zero or less stops the watch. Calling again with another interval restarts the same timer,
    // so the connection below is made once per timer.
    if (milliseconds <= 0) {
        delete m_watch;
        m_watch = nullptr;
        return;
    }
    if (!m_watch) {
        m_watch = new QTimer(this);
        connect(m_watch, &QTimer::timeout, this, [this] { checkForOutsideChanges(); });
    }
    m_watch->start(milliseconds);
}

// One write transaction around `work`: committed whole, or rolled back with the error as an
// EListError; changed() follows a commit.
template<typename F> auto TListStore::write(F &&work)
{
    // Throws when the store is closed, before a transaction exists.
    TDatabase &d = db();
    try {
        // Outside the try block below: when the start itself fails, there is nothing to roll back.
        d.startTransaction();
    } catch (const EDatabaseError &e) {
        throw EListError(SavingFailed(e));
    }
    const auto rollBack = [&d] {
        try {
            d.rollback();
        } catch (const EDatabaseError &) {
        }
    };
    try {
        // A void result cannot be held in a variable, hence two branches with the same steps.
        // beforeCommit runs while the transaction is open, so an EListError or EDatabaseError
        // thrown from it undoes the work too.
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            if (beforeCommit)
                beforeCommit();
            d.commit();
            emit changed();
        } else {
            auto result = work();
            if (beforeCommit)
                beforeCommit();
            d.commit();
            // Sent after the commit, so slots read the new state, and before the return, so
            // directly connected ones have run when the caller goes on. TListLineModel::addParts()
            // depends on that.
            emit changed();
            return result;
        }
    } catch (const EListError &) {
        // A refusal thrown by the work keeps its own message; only database errors are wrapped in
        // the text about saving.
        rollBack();
        throw;
    } catch (const EDatabaseError &e) {
        rollBack();
        throw EListError(SavingFailed(e));
    }
}

// Reads with a database error as an EListError.
template<typename F> static auto Reading(F &&work)
{
    try {
        return work();
    } catch (const EDatabaseError &e) {
        throw EListError(ReadingFailed(e));
    }
}

// Moves the list to the top of the order in lists(). With 3, 7 and 5 stored it gets 8, and the
// very first list gets 1. It is called inside write(), so the new order is committed or undone
// together with the change that caused it.
void TListStore::touch(qint64 listId)
{
    TQuery q(m_db.get());
    Run(q,
        QStringLiteral("UPDATE Lists SET Touched = (SELECT coalesce(max(Touched), 0) + 1 FROM "
                       "Lists) WHERE List_ID = :List;"),
        {{"List", listId}});
}

bool TListStore::listExists(qint64 listId)
{
    TQuery q(m_db.get());
    Run(q, QStringLiteral("SELECT 1 FROM Lists WHERE List_ID = :List;"), {{"List", listId}});
    return !q.isEmpty();
}

qint64 TListStore::createList(const QString &name, const QDate &date)
{
    const QString checked = CheckedName(name);
    if (!date.isValid())
        throw EListError(_("A list needs a valid date."));
    return write([&] {
        TQuery q(m_db.get());
        Run(q, QStringLiteral("INSERT INTO Lists (Name, ListDate) VALUES (:Name, :Date);"),
            {{"Name", checked}, {"Date", DateText(date)}});
        const qint64 id = m_db->lastInsertRowId();
        // The row starts with Touched at 0, the default, which would place the new list last.
        touch(id);
        return id;
    });
}

void TListStore::renameList(qint64 listId, const QString &name)
{
    const QString checked = CheckedName(name);
    write([&] {
        TQuery q(m_db.get());
        Run(q, QStringLiteral("UPDATE Lists SET Name = :Name WHERE List_ID = :List;"),
            {{"Name", checked}, {"List", listId}});
        // Must stand before touch(), whose own UPDATE would replace the count.
        if (Changes(*m_db) == 0)
            throw EListError(ListGoneText());
        touch(listId);
    });
}

void TListStore::setListDate(qint64 listId, const QDate &date)
{
    if (!date.isValid())
        throw EListError(_("A list needs a valid date."));
    write([&] {
        TQuery q(m_db.get());
        Run(q, QStringLiteral("UPDATE Lists SET ListDate = :Date WHERE List_ID = :List;"),
            {{"Date", DateText(date)}, {"List", listId}});
        if (Changes(*m_db) == 0)
            throw EListError(ListGoneText());
        touch(listId);
    });
}

void TListStore::deleteList(qint64 listId)
{
    write([&] {
        TQuery q(m_db.get());
        // The lines go through ON DELETE CASCADE, which SQLite obeys only because openFile() turns
        // foreign_keys on. A list that is already gone is not an error.
        Run(q, QStringLiteral("DELETE FROM Lists WHERE List_ID = :List;"), {{"List", listId}});
    });
    // Reached only after the commit: if the deletion fails, its removals can still be undone.
    std::erase_if(m_undo, [listId](const TUndoStep &step) { return step.ListId == listId; });
}

QList<TListInfo> TListStore::lists()
{
    requireOpen();
    return Reading([&] {
        TQuery q(m_db.get());
        // LEFT JOIN keeps lists without lines. For those, counting n.Line_ID gives 0, where
        // count(*) would give 1, and the sum is NULL, which coalesce turns into 0.
        Run(q,
            QStringLiteral("SELECT l.List_ID, l.Name, l.ListDate, count(n.Line_ID) AS Lines, "
                           "coalesce(sum(n.Quantity), 0) AS Total FROM Lists l "
                           "LEFT JOIN Lines n ON n.List_ID = l.List_ID GROUP BY l.List_ID "
                           "ORDER BY l.Touched DESC, l.List_ID DESC;"));
        QList<TListInfo> result;
        for (q.first(); !q.eof(); q.next())
            result.append(
                {q.fieldInt(QStringLiteral("List_ID")), q.fieldText(QStringLiteral("Name")),
                 QDate::fromString(q.fieldText(QStringLiteral("ListDate")), Qt::ISODate),
                 int(q.fieldInt(QStringLiteral("Lines"))), q.fieldInt(QStringLiteral("Total"))});
        return result;
    });
}

std::optional<TListInfo> TListStore::list(qint64 listId)
{
    // Goes through the query for all lists, so the totals are worked out in one place, at the cost
    // of reading every list.
    for (const TListInfo &info : lists())
        if (info.Id == listId)
            return info;
    return std::nullopt;
}

qint64 TListStore::currentListId()
{
    // The remembered list may have been deleted, here or by the other program, so it is checked
    // each time. The fallback is the list used last, and 0 when there is none; it is not stored as
    // the choice.
    const QList<TListInfo> all = lists();
    for (const TListInfo &info : all)
        if (info.Id == m_currentListId)
            return m_currentListId;
    return all.isEmpty() ? 0 : all.first().Id;
}

void TListStore::setCurrentList(qint64 listId)
{
    write([&] {
        // Checked inside the transaction, whose write lock keeps the other program from deleting
        // the list before the choice is saved.
        if (!listExists(listId))
            throw EListError(ListGoneText());
        TQuery q(m_db.get());
        Run(q, QStringLiteral("INSERT OR REPLACE INTO State (Key, Value) VALUES (:Key, :Value);"),
            {{"Key", kCurrentListKey}, {"Value", QString::number(listId)}});
        touch(listId);
    });
    // Set after the commit, so a failed write leaves the earlier choice in force.
    m_currentListId = listId;
}

// Works inside the caller's transaction and leaves touch() to the caller, so addParts() calls that
// once for the whole batch.
TListAddResult TListStore::addOne(qint64 listId, const TListPart &part, int quantity)
{
    if (quantity < kMinListQuantity || quantity > kMaxListQuantity)
        throw EListError(ListQuantityError());
    if (!listExists(listId))
        throw EListError(ListGoneText());
    TQuery q(m_db.get());
    Run(q,
        QStringLiteral("SELECT Line_ID, Quantity FROM Lines WHERE List_ID = :List AND Part_ID = "
                       ":Part;"),
        {{"List", listId}, {"Part", part.PartId}});
    // UNIQUE (List_ID, Part_ID) allows one such line at most, so a part already listed is raised
    // rather than added. Its note, place and saved description stay as they are.
    if (!q.isEmpty()) {
        const qint64 lineId = q.fieldInt(QStringLiteral("Line_ID"));
        // 9998 and 1 give 9999 and pass; 9999 and 1 are refused. Within addParts() that refusal
        // rolls back the parts added before it too.
        const qint64 sum = q.fieldInt(QStringLiteral("Quantity")) + quantity;
        if (sum > kMaxListQuantity)
            throw EListError(FormatText(_("The quantity of %s cannot pass %u."),
                                        {part.Code, QString::number(kMaxListQuantity)}));
        // Added again, so it is in the catalogue (again).
        Run(q,
            QStringLiteral("UPDATE Lines SET Quantity = :Quantity, Missing = 0 WHERE Line_ID = "
                           ":Line;"),
            {{"Quantity", sum}, {"Line", lineId}});
        return {lineId, true, int(sum)};
    }
    // The line goes to the end: after positions 1, 2 and 5 it gets 6, as gaps left by removals are
    // not filled. Note and Missing take their defaults.
    Run(q,
        QStringLiteral(
            "INSERT INTO Lines (List_ID, Position, Part_ID, Vendor_ID, Group_ID, VendorName, Code, "
            "Name, OemNumbers, Quantity) VALUES (:List, (SELECT coalesce(max(Position), 0) + 1 "
            "FROM Lines WHERE List_ID = :List), :Part, :Vendor, :Group, :VendorName, :Code, "
            ":Name, :Oem, :Quantity);"),
        {{"List", listId},
         {"Part", part.PartId},
         {"Vendor", part.VendorId},
         {"Group", part.GroupId},
         {"VendorName", part.VendorName},
         {"Code", part.Code},
         {"Name", part.Name},
         {"Oem", part.OemNumbers},
         {"Quantity", quantity}});
    return {m_db->lastInsertRowId(), false, quantity};
}

TListAddResult TListStore::addPart(qint64 listId, const TListPart &part, int quantity)
{
    return write([&] {
        const TListAddResult result = addOne(listId, part, quantity);
        touch(listId);
        return result;
    });
}

QList<TListAddResult> TListStore::addParts(qint64 listId, const QList<TListPart> &parts)
{
    return write([&] {
        QList<TListAddResult> results;
        // A part given twice is inserted with quantity 1 and then raised to 2, and the results
        // hold two entries with the same line ID.
        for (const TListPart &part : parts)
            results.append(addOne(listId, part, 1));
        touch(listId);
        return results;
    });
}

QList<TListLine> TListStore::lines(qint64 listId)
{
    requireOpen();
    return Reading([&] {
        TQuery q(m_db.get());
        // Line_ID settles equal positions, which an undo can produce. If the last line, at
        // position 5, is removed, the next one added takes 5; once the first is back, the older ID
        // comes first.
        Run(q,
            QStringLiteral("SELECT %1 FROM Lines WHERE List_ID = :List ORDER BY Position, Line_ID;")
                .arg(kLineColumns),
            {{"List", listId}});
        QList<TListLine> result;
        result.reserve(q.recordCount());
        for (q.first(); !q.eof(); q.next())
            result.append(LineFromRow(q));
        return result;
    });
}

std::optional<TListLine> TListStore::line(qint64 lineId)
{
    requireOpen();
    // The return type is spelled out because the two returns, std::nullopt and a TListLine, would
    // not agree on one.
    return Reading([&]() -> std::optional<TListLine> {
        TQuery q(m_db.get());
        Run(q, QStringLiteral("SELECT %1 FROM Lines WHERE Line_ID = :Line;").arg(kLineColumns),
            {{"Line", lineId}});
        if (q.isEmpty())
            return std::nullopt;
        return LineFromRow(q);
    });
}

void TListStore::setQuantity(qint64 lineId, int quantity)
{
    // Checked before the write, so that the user gets the message about the range and not the
    // database's text about its CHECK.
    if (quantity < kMinListQuantity || quantity > kMaxListQuantity)
        throw EListError(ListQuantityError());
    write([&] {
        TQuery q(m_db.get());
        Run(q, QStringLiteral("SELECT List_ID FROM Lines WHERE Line_ID = :Line;"),
            {{"Line", lineId}});
        // This query serves twice: it shows that the line still exists and finds the list to
        // touch.
        if (q.isEmpty())
            throw EListError(_("The line is no longer on the list."));
        const qint64 listId = q.fieldInt(QStringLiteral("List_ID"));
        Run(q, QStringLiteral("UPDATE Lines SET Quantity = :Quantity WHERE Line_ID = :Line;"),
            {{"Quantity", quantity}, {"Line", lineId}});
        touch(listId);
    });
}

void TListStore::setNote(qint64 lineId, const QString &note)
{
    write([&] {
        TQuery q(m_db.get());
        Run(q, QStringLiteral("SELECT List_ID FROM Lines WHERE Line_ID = :Line;"),
            {{"Line", lineId}});
        if (q.isEmpty())
            throw EListError(_("The line is no longer on the list."));
        const qint64 listId = q.fieldInt(QStringLiteral("List_ID"));
        Run(q, QStringLiteral("UPDATE Lines SET Note = :Note WHERE Line_ID = :Line;"),
            {{"Note", note}, {"Line", lineId}});
        touch(listId);
    });
}

void TListStore::removeLines(const QList<qint64> &lineIds)
{
    // The steps are collected within the transaction but reach m_undo only after the commit, so a
    // failed removal leaves nothing to undo.
    std::vector<TUndoStep> steps = write([&] {
        std::vector<TUndoStep> removed;
        TQuery q(m_db.get());
        for (const qint64 lineId : lineIds) {
            Run(q, QStringLiteral("SELECT %1 FROM Lines WHERE Line_ID = :Line;").arg(kLineColumns),
                {{"Line", lineId}});
            if (q.isEmpty())
                continue; // removed already (twice in the selection, or by the other program)
            // Read in full before the DELETE, since this copy is all that an undo has to restore
            // the line from.
            const TListLine line = LineFromRow(q);
            Run(q, QStringLiteral("DELETE FROM Lines WHERE Line_ID = :Line;"), {{"Line", lineId}});
            auto step = std::find_if(removed.begin(), removed.end(),
                                     [&](const TUndoStep &s) { return s.ListId == line.ListId; });
            if (step == removed.end())
                removed.push_back({line.ListId, {line}});
            else
                step->Lines.append(line);
        }
        for (const TUndoStep &step : removed)
            touch(step.ListId);
        return removed;
    });
    for (TUndoStep &step : steps)
        m_undo.push_back(std::move(step));
    // New steps go to the back, so the oldest are dropped from the front. The limit is shared by
    // all lists, and a removal across several lists uses several places.
    if (m_undo.size() > size_t(kListUndoDepth))
        m_undo.erase(m_undo.begin(), m_undo.end() - kListUndoDepth);
}

bool TListStore::canUndoRemoval(qint64 listId) const
{
    return std::any_of(m_undo.begin(), m_undo.end(),
                       [listId](const TUndoStep &step) { return step.ListId == listId; });
}

bool TListStore::undoRemoval(qint64 listId)
{
    requireOpen();
    // Searched from the back, so the latest removal of this list is undone first, whatever was
    // removed from other lists since.
    const auto found = std::find_if(m_undo.rbegin(), m_undo.rend(),
                                    [listId](const TUndoStep &s) { return s.ListId == listId; });
    if (found == m_undo.rend())
        return false;
    // A copy, because the erase below ends the life of the element found.
    const TUndoStep step = *found;
    // A reverse iterator's base lies one place after its element, hence std::next. For the element
    // at index 2, found.base() is at 3 and std::next(found).base() is at 2.
    const auto at = std::next(found).base() - m_undo.begin();
    m_undo.erase(m_undo.begin() + at);
    // A failed write keeps the step for another try; a list that is gone takes it with it.
    const auto keepStep = [&] {
        // Put back at its old place to keep the order of the steps; the minimum covers an m_undo
        // that has become shorter meanwhile.
        m_undo.insert(m_undo.begin() + std::min<qsizetype>(at, qsizetype(m_undo.size())), step);
    };
    try {
        return undoStep(step);
    } catch (const EListError &) {
        keepStep();
        throw;
    }
}

bool TListStore::undoStep(const TUndoStep &step)
{
    const qint64 listId = step.ListId;
    return write([&] {
        // Returns false without an exception, so undoRemoval() does not put the step back.
        if (!listExists(listId))
            return false;
        TQuery q(m_db.get());
        for (const TListLine &line : step.Lines) {
            Run(q,
                QStringLiteral("SELECT Line_ID, Quantity, Note FROM Lines WHERE List_ID = :List "
                               "AND Part_ID = :Part;"),
                {{"List", listId}, {"Part", line.Part.PartId}});
            if (!q.isEmpty()) {
                // Added again since: one line at the old place with both quantities and notes.
                const qint64 existing = q.fieldInt(QStringLiteral("Line_ID"));
                // Capped instead of refused: 9990 on the list and 20 removed give 9999, so that
                // the rest of the undo still goes through.
                const qint64 sum = std::min<qint64>(
                    kMaxListQuantity, q.fieldInt(QStringLiteral("Quantity")) + line.Quantity);
                const QString newer = q.fieldText(QStringLiteral("Note"));
                // Equal notes are kept once, and an empty one gives way to the other. Otherwise
                // the older comes first: "red" removed and "left" entered since become two lines,
                // "red" and then "left".
                const QString note = newer.isEmpty() || newer == line.Note ? line.Note
                    : line.Note.isEmpty()                                  ? newer
                                          : line.Note + u'\n' + newer;
                // The line added since keeps its ID, so a window showing it still finds it; the
                // removed line's ID does not come back.
                Run(q,
                    QStringLiteral("UPDATE Lines SET Position = :Position, Quantity = :Quantity, "
                                   "Note = :Note WHERE Line_ID = :Line;"),
                    {{"Position", line.Position},
                     {"Quantity", sum},
                     {"Note", note},
                     {"Line", existing}});
                continue;
            }
            // Its old ID is free (IDs are never reused), so a window can find it again.
            Run(q,
                QStringLiteral("INSERT INTO Lines (Line_ID, List_ID, Position, Part_ID, Vendor_ID, "
                               "Group_ID, VendorName, Code, Name, OemNumbers, Quantity, Note, "
                               "Missing) VALUES (:Line, :List, :Position, :Part, :Vendor, :Group, "
                               ":VendorName, :Code, :Name, :Oem, :Quantity, :Note, :Missing);"),
                {{"Line", line.Id},
                 {"List", listId},
                 {"Position", line.Position},
                 {"Part", line.Part.PartId},
                 {"Vendor", line.Part.VendorId},
                 {"Group", line.Part.GroupId},
                 {"VendorName", line.Part.VendorName},
                 {"Code", line.Part.Code},
                 {"Name", line.Part.Name},
                 {"Oem", line.Part.OemNumbers},
                 {"Quantity", line.Quantity},
                 {"Note", line.Note},
                 {"Missing", line.Missing ? 1 : 0}});
        }
        touch(listId);
        return true;
    });
}

int TListStore::markMissing(const std::function<bool(qint64 partId, qint64 vendorId)> &exists)
{
    requireOpen();
    struct TPartKey
    {
        qint64 part, vendor;
        bool missing;
    };
    // Each pair of part and vendor is taken once, however many lists hold it, so the catalogue is
    // asked once per pair.
    QList<TPartKey> keys = Reading([&] {
        TQuery q(m_db.get());
        Run(q, QStringLiteral("SELECT DISTINCT Part_ID, Vendor_ID FROM Lines;"));
        QList<TPartKey> result;
        for (q.first(); !q.eof(); q.next())
            result.append({q.fieldInt(QStringLiteral("Part_ID")),
                           q.fieldInt(QStringLiteral("Vendor_ID")), false});
        return result;
    });
    // Done between the read and the write, so the write lock is not held during the catalogue
    // lookups. An exception from `exists` leaves before any mark has changed.
    for (TPartKey &key : keys)
        key.missing = !exists(key.part, key.vendor);
    return write([&] {
        TQuery q(m_db.get());
        // Works both ways: a part that is back in the catalogue loses its mark. Rows already
        // marked rightly are left alone by the last condition. touch() is not called, so the check
        // does not reorder the lists.
        for (const TPartKey &key : keys)
            Run(q,
                QStringLiteral("UPDATE Lines SET Missing = :Missing WHERE Part_ID = :Part AND "
                               "Vendor_ID = :Vendor AND Missing <> :Missing;"),
                {{"Missing", key.missing ? 1 : 0}, {"Part", key.part}, {"Vendor", key.vendor}});
        // Counts all marked lines on all lists, not just those marked in this call.
        Run(q, QStringLiteral("SELECT count(*) FROM Lines WHERE Missing <> 0;"));
        return int(q.integer(0, 0));
    });
}

int TListStore::markMissingParts(const QSet<qint64> &existingPartIds)
{
    // The vendor is not looked at here: a part counts as present by its ID alone.
    return markMissing([&](qint64 partId, qint64) { return existingPartIds.contains(partId); });
}

int TListStore::markMissingParts(TDatabase &catalog)
{
    if (!catalog.isOpen())
        throw EListError(_("The catalogue is not open."));
    // One query for all lookups: the SQL is set once, and each call closes it, binds the next part
    // and opens it again.
    TQuery q(&catalog);
    q.setSQL(QStringLiteral("SELECT Vendor FROM Part WHERE Part_ID = :Part;"));
    return markMissing([&](qint64 partId, qint64 vendorId) {
        try {
            q.close();
            q.setParam(QStringLiteral("Part"), partId);
            q.open();
            // The vendor must agree as well: a line saved with part 12 of vendor 3 is marked
            // missing when part 12 now belongs to vendor 5.
            return !q.isEmpty() && q.integer(0, 0) == vendorId;
        } catch (const EDatabaseError &e) {
            // Turned into the store's error type, which markMissing() lets through; as its write
            // has not begun, the earlier marks stay.
            throw EListError(ReadingFailed(e));
        }
    });
}
