// TQuery: fetch-all statement over the run-time SQLite binding; named text parameters,
// navigation, locate.
#include "catalog/Query.h"

#include "catalog/Database.h"
#include "lookup/LookupCatalog.h"

#include <limits>

namespace {

// Parameter names are stored and looked up without a leading colon, so ":Part" and "Part" reach
// the same entry. Only one colon is taken off, and names that begin with "@" or "$" keep that
// sign. Case counts, since the result is used as a hash key.
QString ParamKey(const QString &name)
{
    return name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
}

// One prepared statement for the length of an opening.
class TStatement
{
public:
    // Takes ownership of the prepared statement and finalizes it when the scope ends, so each
    // throw in fetchAll after this point releases it too. The library is held by reference and has
    // to stay loaded for as long as this object lives.
    TStatement(const lookup::TSqliteLibrary &api, sqlite3_stmt *stmt)
        : m_api(api)
        , m_stmt(stmt)
    {
    }
    ~TStatement()
    {
        if (m_stmt)
            m_api.finalize(m_stmt);
    }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;
    sqlite3_stmt *get() const { return m_stmt; }

private:
    const lookup::TSqliteLibrary &m_api;
    sqlite3_stmt *m_stmt;
};

} // namespace

// m_db starts as null, so setDatabase attaches the query to a given database and returns at once
// for a null one.
TQuery::TQuery(TDatabase *db, const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
    setDatabase(db);
}

TQuery::~TQuery()
{
    // No handlers from a query being destroyed.
    blockSignals(true);
    close();
    // The database keeps plain pointers to its queries; without the detach it would still hold
    // this one after its destruction.
    if (m_db)
        m_db->detach(this);
}

// The query closes while it still belongs to the old database, so handlers of the closing see the
// old connection from database(). Text, parameters and given fields are kept.
void TQuery::setDatabase(TDatabase *db)
{
    if (db == m_db)
        return;
    close();
    if (m_db)
        m_db->detach(this);
    m_db = db;
    if (m_db)
        m_db->attach(this);
}

// Parameters and given fields survive a change of text, so a query can be reopened with another
// statement and the same values.
void TQuery::setSQL(const QString &sql)
{
    close();
    m_sql = sql;
}

// Stored as qlonglong, which fetchAll recognises as neither text nor double and therefore binds as
// a 64-bit integer. A new value does not touch rows already fetched; it counts from the next
// open().
void TQuery::setParam(const QString &name, qint64 value)
{
    m_params.insert(ParamKey(name), QVariant::fromValue<qlonglong>(value));
}

// An empty string is bound as empty text and not as NULL, because a QVariant that holds a QString
// is not null in Qt 6. setParamNull is the way to bind NULL.
void TQuery::setParamText(const QString &name, const QString &value)
{
    m_params.insert(ParamKey(name), QVariant(value));
}

void TQuery::setParamReal(const QString &name, double value)
{
    m_params.insert(ParamKey(name), QVariant(value));
}

void TQuery::setParamNull(const QString &name)
{
    m_params.insert(ParamKey(name), QVariant());
}

void TQuery::clearParams()
{
    m_params.clear();
}

QVariant TQuery::param(const QString &name) const
{
    return m_params.value(ParamKey(name));
}

// The returned index counts the given fields, not the columns of the open query. With two
// statement columns and one calculated field that is not among them, this returns 0 while
// fieldIndex later gives 2. A name already given returns its index before the kind is looked at,
// and the query then stays open.
int TQuery::addField(const QString &name, bool calculated, int size, TFieldKind kind)
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    if (kind == TFieldKind::Unknown)
        throw EDatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(name));
    close();
    Column column;
    column.name = name;
    column.calculated = calculated;
    column.size = size;
    column.kind = kind;
    m_fields.push_back(column);
    return int(m_fields.size() - 1);
}

QString TQuery::errorText(const QString &message) const
{
    return message + QStringLiteral("\n\n") + StatementForMessageQt(m_sql);
}

// m_active is set only after fetchAll has succeeded, so a statement that fails leaves the query
// closed and runs no handlers. It is set before the signals, so their handlers can already
// navigate.
void TQuery::open()
{
    if (m_active)
        return;
    if (!m_db || !m_db->isOpen())
        throw EDatabaseError(errorText(QStringLiteral("Database is not open.")));
    fetchAll();
    m_active = true;
    setPosition(m_store.rowCount() ? 0 : -1, false);
    emit afterOpen();
    emit afterScroll();
}

// Runs the statement from start to end: prepare, bind, build the column list, step through the
// rows into m_store, then fill the calculated fields. The caller must have checked that the
// connection is open, since the library and the handle are used without a further test.
void TQuery::fetchAll()
{
    resetData();
    const lookup::TSqliteLibrary &api = m_db->api();
    sqlite3 *db = m_db->handle();
    const QByteArray utf8 = m_sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (api.prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK)
        throw EDatabaseError(errorText(QString::fromUtf8(api.errmsg(db))));
    // SQLite reports success but returns no statement when the text holds only blanks or comments.
    if (!raw)
        throw EDatabaseError(errorText(QStringLiteral("The statement is empty.")));
    TStatement stmt(api, raw);

    const int parameters = api.bind_parameter_count(raw);
    // SQLite numbers parameters from 1. A name used several times in the text has one number and
    // is bound once; a nameless "?" is skipped and stays NULL.
    for (int i = 1; i <= parameters; ++i) {
        const char *paramName = api.bind_parameter_name(raw, i);
        if (!paramName)
            continue;
        const QVariant value = m_params.value(ParamKey(QString::fromUtf8(paramName)));
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = api.bind_null(raw, i);
        } else if (value.typeId() == QMetaType::QString) {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The copy is needed
            // because `text` is gone at the end of this branch, before the first step.
            rc = api.bind_text(raw, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::Double) {
            rc = api.bind_double(raw, i, value.toDouble());
        } else {
            rc = api.bind_int64(raw, i, value.toLongLong());
        }
        if (rc != SQLITE_OK)
            throw EDatabaseError(errorText(QString::fromUtf8(api.errmsg(db))));
    }

    // Columns: the statement's, then the calculated fields; plain given fields must exist.
    const int statementColumns = api.column_count(raw);
    for (int c = 0; c < statementColumns; ++c) {
        Column column;
        column.name = QString::fromUtf8(api.column_name(raw, c));
        column.source = c;
        m_columns.push_back(column);
    }
    for (const Column &field : m_fields) {
        const int existing = fieldIndex(field.name);
        if (field.calculated) {
            // A calculated field with the name of a statement column takes that column's place:
            // source -1 keeps the fetched value out of the store, and the column keeps its
            // position. Other calculated fields go to the end, so statement columns keep their
            // numbers.
            if (existing >= 0) {
                Column &column = m_columns[size_t(existing)];
                column.calculated = true;
                column.source = -1;
                column.size = field.size;
                column.kind = field.kind;
            } else {
                Column column = field;
                column.source = -1;
                m_columns.push_back(column);
            }
        } else if (existing < 0) {
            m_columns.clear();
            throw EDatabaseError(errorText(QStringLiteral("Field '%1' not found").arg(field.name)));
        }
    }

    const int width = int(m_columns.size());
    QStringList names;
    for (const Column &column : m_columns)
        names.append(column.name);
    m_store.reset(width, names);
    // Calculated values are filled in only after the last row has been fetched, when blocks handed
    // over earlier would already be gone without them.
    if (m_handOver && onCalcFields)
        throw EDatabaseError(errorText(QStringLiteral("Calculated fields cannot be handed over.")));
    using TClock = std::chrono::steady_clock;
    TClock::time_point lastHandOver = TClock::now();
    bool handedOver = false;
    // Decides whether the rows collected so far go out as a block. The first block depends on the
    // row count alone, so that it comes early; later ones depend on time, looked at when the store
    // holds 64, 128, 192 rows and so on. With 40 rows waiting nothing is sent, however long ago
    // the last block went.
    const auto handOverDue = [&] {
        const size_t rows = m_store.rowCount();
        if (!handedOver)
            return rows >= m_handOverFirst;
        // The clock is read every few rows only.
        return rows % 64 == 0 && TClock::now() - lastHandOver >= m_handOverEvery;
    };
    int rc;
    try {
        while ((rc = api.step(raw)) == SQLITE_ROW) {
            // The test comes before the fetched row is added, so that row opens the next block.
            // With firstRows at 100, the first block leaves when row 101 arrives; a result of
            // exactly 100 rows is never handed over and stays in the query.
            if (m_handOver && !m_store.empty() && handOverDue()) {
                // The store is replaced and given its columns again before the callback runs, so
                // every block carries the same width and names, and row numbers start again at 0.
                TResultStore block = std::move(m_store);
                m_store = TResultStore();
                m_store.reset(width, names);
                m_handOver(std::move(block));
                handedOver = true;
                lastHandOver = TClock::now();
            }
            const size_t row = m_store.addRow();
            for (int c = 0; c < width; ++c) {
                const int source = m_columns[size_t(c)].source;
                if (source < 0)
                    continue;
                switch (api.column_type(raw, source)) {
                case SQLITE_INTEGER:
                    m_store.setInteger(row, c, api.column_int64(raw, source));
                    break;
                case SQLITE_FLOAT:
                    m_store.setFloat(row, c, api.column_double(raw, source));
                    break;
                case SQLITE_NULL:
                    break;
                default: { // text and blobs are kept as their bytes
                    // The order of these two calls matters: column_text may convert the value to
                    // UTF-8, and column_bytes then gives the length of that form. The explicit
                    // length also keeps bytes after an embedded zero.
                    const auto *text = reinterpret_cast<const char *>(api.column_text(raw, source));
                    const int bytes = api.column_bytes(raw, source);
                    m_store.setText(row, c, text, size_t(std::max(bytes, 0)));
                    break;
                }
                }
            }
        }
    } catch (const std::length_error &) {
        resetData();
        throw EDatabaseError(errorText(QStringLiteral("The result is too large.")));
    } catch (const std::bad_alloc &) {
        resetData();
        throw EDatabaseError(errorText(QStringLiteral("Out of memory for the result.")));
    }
    // Any end other than SQLITE_DONE is a failure, including SQLITE_INTERRUPT after
    // TDatabase::interrupt(). The rows still held are dropped, but blocks already handed over stay
    // with their receiver.
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(api.errmsg(db));
        resetData();
        throw EDatabaseError(errorText(message));
    }
    // The handler reads the row through the field methods and writes through setCalcValue, both of
    // which use m_row. The query is not active yet, so first(), next() and moveTo() do nothing if
    // the handler calls them and cannot disturb the loop.
    if (onCalcFields) {
        m_inCalc = true;
        try {
            for (size_t r = 0; r < m_store.rowCount(); ++r) {
                m_row = int(r);
                onCalcFields(*this);
            }
        } catch (...) {
            m_inCalc = false;
            resetData();
            throw;
        }
        m_inCalc = false;
    }
    m_store.finish();
}

// A minimum of 1 is kept for the first block, so firstRows 0 acts like 1.
void TQuery::setHandOver(THandOver handOver, size_t firstRows, std::chrono::milliseconds every)
{
    m_handOver = std::move(handOver);
    m_handOverFirst = std::max<size_t>(firstRows, 1);
    m_handOverEvery = every;
}

// Only the number of columns is compared, not their names. An empty block returns before that test
// and emits nothing.
void TQuery::appendRows(TResultStore &&rows)
{
    if (!m_active)
        throw EDatabaseError(errorText(QStringLiteral("The query is not open.")));
    if (rows.empty())
        return;
    if (rows.columnCount() != int(m_columns.size()))
        throw EDatabaseError(errorText(QStringLiteral("The appended rows have other columns.")));
    // Both ends are row numbers after the append and inclusive: 100 rows present and 50 arriving
    // give beforeAppend(100, 149).
    const int first = recordCount();
    emit beforeAppend(first, first + int(rows.rowCount()) - 1);
    try {
        m_store.append(std::move(rows));
    } catch (const std::bad_alloc &) {
        // afterAppend follows beforeAppend on this path too, so a listener that began an insertion
        // can end it.
        emit afterAppend();
        throw EDatabaseError(errorText(QStringLiteral("Out of memory for the result.")));
    }
    emit afterAppend();
    // Only a query that had no row yet is moved; otherwise the current row stays where the user of
    // the query left it.
    if (m_row < 0) {
        m_eof = false;
        m_bof = true;
        setPosition(0, true);
    }
}

void TQuery::finishRows()
{
    if (!m_active || m_complete)
        return;
    m_complete = true;
    m_store.finish();
    emit rowsComplete();
}

// Needs no database, because no statement is run. The given fields are checked before the rows are
// moved, so after a throw the caller still has them, though the text is already the new one.
void TQuery::adopt(const QString &sql, TResultStore &&rows, bool complete)
{
    setSQL(sql); // closes first
    resetData();
    for (int c = 0; c < rows.columnCount(); ++c) {
        Column column;
        column.name = rows.columnNames().value(c);
        column.source = c;
        m_columns.push_back(column);
    }
    for (const Column &field : m_fields) {
        if (field.calculated || fieldIndex(field.name) < 0) {
            const QString message = field.calculated
                ? QStringLiteral("Field '%1' is calculated; fetched rows have none")
                : QStringLiteral("Field '%1' not found");
            m_columns.clear();
            throw EDatabaseError(errorText(message.arg(field.name)));
        }
    }
    m_store = std::move(rows);
    m_complete = complete;
    m_active = true;
    setPosition(m_store.rowCount() ? 0 : -1, false);
    emit afterOpen();
    emit afterScroll();
}

// The rows are moved out first because close() empties the store. Handlers of beforeClose
// therefore already see a record count of 0.
TResultStore TQuery::takeRows()
{
    TResultStore rows = std::move(m_store);
    m_store = TResultStore();
    close();
    return rows;
}

void TQuery::resetData()
{
    m_columns.clear();
    m_store.reset(0);
    m_complete = true;
    m_row = -1;
    m_eof = true;
    m_bof = true;
}

// Handlers of beforeClose can still read the rows; those of afterClose find the query closed and
// empty.
void TQuery::close()
{
    if (!m_active)
        return;
    emit beforeClose();
    m_active = false;
    resetData();
    emit afterClose();
}

// Does no range check: callers pass a valid row or -1. They set m_bof and m_eof beforehand,
// because afterScroll handlers run inside this call and may read them.
void TQuery::setPosition(int row, bool scrolled)
{
    m_row = row;
    if (scrolled)
        emit afterScroll();
}

void TQuery::first()
{
    if (!m_active)
        return;
    m_bof = true;
    m_eof = m_store.rowCount() == 0;
    setPosition(m_store.rowCount() ? 0 : -1, true);
}

// On the last row only m_eof changes: the position stays and afterScroll is not emitted. With
// three rows, next() on row 2 leaves recNo() at 2 and makes eof() true. prior() mirrors this at
// row 0 with m_bof.
void TQuery::next()
{
    if (!m_active)
        return;
    if (m_row + 1 < recordCount()) {
        m_bof = false;
        m_eof = false;
        setPosition(m_row + 1, true);
    } else {
        m_eof = true;
    }
}

void TQuery::prior()
{
    if (!m_active)
        return;
    if (m_row > 0) {
        m_eof = false;
        m_bof = false;
        setPosition(m_row - 1, true);
    } else {
        m_bof = true;
    }
}

void TQuery::last()
{
    if (!m_active)
        return;
    m_eof = true;
    m_bof = m_store.rowCount() == 0;
    setPosition(m_store.rowCount() ? recordCount() - 1 : -1, true);
}

// Clears both end flags even when the target is the first or last row, or the current one;
// afterScroll is emitted only when the row changes.
bool TQuery::moveTo(int row)
{
    if (!m_active || row < 0 || row >= recordCount())
        return false;
    m_bof = false;
    m_eof = false;
    if (row != m_row)
        setPosition(row, true);
    return true;
}

bool TQuery::locate(const QString &field, const QVariant &value)
{
    const int column = fieldIndex(field);
    if (!m_active || column < 0)
        return false;
    const bool asNumber = value.typeId() != QMetaType::QString;
    for (int r = 0; r < recordCount(); ++r) {
        // integer() returns 0 for NULL, so without the null test a search for 0 would stop at a
        // NULL cell.
        const bool match = asNumber
            ? (!isNull(r, column) && integer(r, column) == value.toLongLong())
            : text(r, column) == value.toString();
        if (match)
            return moveTo(r);
    }
    return false;
}

QString TQuery::fieldName(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[size_t(column)].name
                                                         : QString();
}

// When a join yields two columns of the same name, the first one is found; the other can be
// reached only by its number.
int TQuery::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TQuery::requireField(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw EDatabaseError(errorText(QStringLiteral("Field '%1' not found").arg(name)));
    return index;
}

// Accepts -1 for row or column and answers false. The field methods rely on this: they pass m_row
// and the result of fieldIndex on unchecked, so a missing field or row reads as null, empty or 0.
bool TQuery::validCell(int row, int column) const
{
    return row >= 0 && row < recordCount() && column >= 0 && column < int(m_columns.size());
}

namespace {

QString Utf8(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

QVariant TQuery::value(int row, int column) const
{
    if (!validCell(row, column))
        return QVariant();
    switch (m_store.type(size_t(row), column)) {
    case TResultStore::CellInteger:
        return QVariant::fromValue<qlonglong>(m_store.integer(size_t(row), column));
    case TResultStore::CellFloat:
        return QVariant(m_store.real(size_t(row), column));
    case TResultStore::CellText:
        return QVariant(Utf8(m_store.text(size_t(row), column)));
    default:
        return QVariant();
    }
}

bool TQuery::isNull(int row, int column) const
{
    return !validCell(row, column) || m_store.type(size_t(row), column) == TResultStore::CellNull;
}

QString TQuery::text(int row, int column) const
{
    if (!validCell(row, column))
        return QString();
    switch (m_store.type(size_t(row), column)) {
    case TResultStore::CellInteger:
        return QString::number(m_store.integer(size_t(row), column));
    case TResultStore::CellFloat:
        // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 shows as 0.3.
        // Very large values take exponent form, such as 1e+20.
        return QString::number(m_store.real(size_t(row), column), 'g', 15);
    case TResultStore::CellText:
        return Utf8(m_store.text(size_t(row), column));
    default:
        return QString();
    }
}

// Floats lose their fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. Text must be a whole
// number once blanks are trimmed: " 42 " gives 42, but "4.5" gives 0.
qint64 TQuery::integer(int row, int column) const
{
    if (!validCell(row, column))
        return 0;
    switch (m_store.type(size_t(row), column)) {
    case TResultStore::CellInteger:
        return m_store.integer(size_t(row), column);
    case TResultStore::CellFloat:
        return qint64(m_store.real(size_t(row), column));
    case TResultStore::CellText: {
        const std::string_view bytes = m_store.text(size_t(row), column);
        bool ok = false;
        const qint64 v
            = QByteArray(bytes.data(), qsizetype(bytes.size())).trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    default:
        return 0;
    }
}

QVariant TQuery::fieldValue(const QString &name) const
{
    return value(m_row, fieldIndex(name));
}

QString TQuery::fieldText(const QString &name) const
{
    return text(m_row, fieldIndex(name));
}

qint64 TQuery::fieldInt(const QString &name) const
{
    return integer(m_row, fieldIndex(name));
}

// Unlike integer(), text with a fraction is understood here: "4.5" gives 4.5. Text that is no
// number gives 0.
double TQuery::fieldReal(const QString &name) const
{
    const int column = fieldIndex(name);
    if (!validCell(m_row, column))
        return 0.0;
    switch (m_store.type(size_t(m_row), column)) {
    case TResultStore::CellInteger:
        return double(m_store.integer(size_t(m_row), column));
    case TResultStore::CellFloat:
        return m_store.real(size_t(m_row), column);
    case TResultStore::CellText: {
        const std::string_view bytes = m_store.text(size_t(m_row), column);
        return QByteArray(bytes.data(), qsizetype(bytes.size())).trimmed().toDouble();
    }
    default:
        return 0.0;
    }
}

bool TQuery::fieldIsNull(const QString &name) const
{
    return isNull(m_row, fieldIndex(name));
}

// Works only while onCalcFields runs, and only on calculated fields; any other call is ignored
// without an error, a misspelt name included.
void TQuery::setCalcValue(const QString &name, const QVariant &value)
{
    const int column = fieldIndex(name);
    if (!m_inCalc || column < 0 || !m_columns[size_t(column)].calculated || m_row < 0)
        return;
    const auto row = size_t(m_row);
    if (value.isNull()) {
        m_store.setNull(row, column);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        m_store.setInteger(row, column, value.toLongLong());
        break;
    case QMetaType::Double:
        m_store.setFloat(row, column, value.toDouble());
        break;
    default: {
        QByteArray bytes = value.toString().toUtf8();
        const int limit = m_columns[size_t(column)].size;
        // The cut is made on the QString before conversion, so `size` counts characters and not
        // UTF-8 bytes: with size 3, "Größe" becomes "Grö", which takes 4 bytes. Size 0 means no
        // limit.
        if (limit > 0 && m_columns[size_t(column)].kind == TFieldKind::String)
            bytes = value.toString().left(limit).toUtf8();
        m_store.setText(row, column, bytes.constData(), size_t(bytes.size()));
        break;
    }
    }
}
