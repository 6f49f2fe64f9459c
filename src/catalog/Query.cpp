// TQuery: fetch-all statement over the run-time SQLite binding; named text parameters,
// navigation, locate.
#include "catalog/Query.h"

#include "catalog/Database.h"
#include "catalog/SqliteLibrary.h"

#include <limits>

namespace {

QString ParamKey(const QString &name)
{
    return name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
}

// One prepared statement for the length of an opening.
class TStatement
{
public:
    TStatement(const TSqliteLibrary &api, sqlite3_stmt *stmt)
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
    const TSqliteLibrary &m_api;
    sqlite3_stmt *m_stmt;
};

} // namespace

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
    if (m_db)
        m_db->detach(this);
}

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

void TQuery::setSQL(const QString &sql)
{
    close();
    m_sql = sql;
}

void TQuery::setParam(const QString &name, qint64 value)
{
    m_params.insert(ParamKey(name), QVariant::fromValue<qlonglong>(value));
}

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
    return message + QStringLiteral("\n\n") + StatementForMessage(m_sql);
}

void TQuery::open()
{
    if (m_active)
        return;
    if (!m_db || !m_db->isOpen())
        throw EDatabaseError(errorText(QStringLiteral("Database is not open.")));
    fetchAll();
    m_active = true;
    setPosition(m_rowCount ? 0 : -1, false);
    emit afterOpen();
    emit afterScroll();
}

void TQuery::fetchAll()
{
    resetData();
    const TSqliteLibrary &api = m_db->api();
    sqlite3 *db = m_db->handle();
    const QByteArray utf8 = m_sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (api.prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK)
        throw EDatabaseError(errorText(QString::fromUtf8(api.errmsg(db))));
    if (!raw)
        throw EDatabaseError(errorText(QStringLiteral("The statement is empty.")));
    TStatement stmt(api, raw);

    const int parameters = api.bind_parameter_count(raw);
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

    const size_t width = m_columns.size();
    int rc;
    while ((rc = api.step(raw)) == SQLITE_ROW) {
        const size_t base = m_cells.size();
        m_cells.resize(base + width);
        for (size_t c = 0; c < width; ++c) {
            const int source = m_columns[c].source;
            if (source < 0)
                continue;
            Cell &cell = m_cells[base + c];
            switch (api.column_type(raw, source)) {
            case SQLITE_INTEGER:
                cell.type = CellInteger;
                cell.i = api.column_int64(raw, source);
                break;
            case SQLITE_FLOAT:
                cell.type = CellFloat;
                cell.d = api.column_double(raw, source);
                break;
            case SQLITE_NULL:
                break;
            default: { // text and blobs are kept as their bytes
                const auto *text = reinterpret_cast<const char *>(api.column_text(raw, source));
                const int bytes = api.column_bytes(raw, source);
                if (m_text.size() + size_t(bytes) > std::numeric_limits<uint32_t>::max())
                    throw EDatabaseError(errorText(QStringLiteral("The result is too large.")));
                cell.type = CellText;
                cell.t.offset = uint32_t(m_text.size());
                cell.t.length = uint32_t(bytes);
                if (bytes > 0)
                    m_text.append(text, size_t(bytes));
                break;
            }
            }
        }
        ++m_rowCount;
    }
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(api.errmsg(db));
        resetData();
        throw EDatabaseError(errorText(message));
    }

    if (onCalcFields) {
        m_inCalc = true;
        try {
            for (size_t r = 0; r < m_rowCount; ++r) {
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
}

void TQuery::resetData()
{
    m_columns.clear();
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_text.clear();
    m_text.shrink_to_fit();
    m_rowCount = 0;
    m_row = -1;
    m_eof = true;
    m_bof = true;
}

void TQuery::close()
{
    if (!m_active)
        return;
    emit beforeClose();
    m_active = false;
    resetData();
    emit afterClose();
}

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
    m_eof = m_rowCount == 0;
    setPosition(m_rowCount ? 0 : -1, true);
}

void TQuery::next()
{
    if (!m_active)
        return;
    if (m_row + 1 < int(m_rowCount)) {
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
    m_bof = m_rowCount == 0;
    setPosition(m_rowCount ? int(m_rowCount) - 1 : -1, true);
}

bool TQuery::moveTo(int row)
{
    if (!m_active || row < 0 || row >= int(m_rowCount))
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
    for (int r = 0; r < int(m_rowCount); ++r) {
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

const TQuery::Cell &TQuery::cell(int row, int column) const
{
    static const Cell empty;
    if (row < 0 || row >= int(m_rowCount) || column < 0 || column >= int(m_columns.size()))
        return empty;
    return m_cells[size_t(row) * m_columns.size() + size_t(column)];
}

TQuery::Cell &TQuery::cellRef(int row, int column)
{
    return m_cells[size_t(row) * m_columns.size() + size_t(column)];
}

QVariant TQuery::value(int row, int column) const
{
    const Cell &c = cell(row, column);
    switch (c.type) {
    case CellInteger:
        return QVariant::fromValue<qlonglong>(c.i);
    case CellFloat:
        return QVariant(c.d);
    case CellText:
        return QVariant(QString::fromUtf8(m_text.data() + c.t.offset, qsizetype(c.t.length)));
    default:
        return QVariant();
    }
}

bool TQuery::isNull(int row, int column) const
{
    return cell(row, column).type == CellNull;
}

QString TQuery::text(int row, int column) const
{
    const Cell &c = cell(row, column);
    switch (c.type) {
    case CellInteger:
        return QString::number(c.i);
    case CellFloat:
        return QString::number(c.d, 'g', 15);
    case CellText:
        return QString::fromUtf8(m_text.data() + c.t.offset, qsizetype(c.t.length));
    default:
        return QString();
    }
}

qint64 TQuery::integer(int row, int column) const
{
    const Cell &c = cell(row, column);
    switch (c.type) {
    case CellInteger:
        return c.i;
    case CellFloat:
        return qint64(c.d);
    case CellText: {
        bool ok = false;
        const qint64 v = QByteArray(m_text.data() + c.t.offset, qsizetype(c.t.length))
                             .trimmed()
                             .toLongLong(&ok);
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

double TQuery::fieldReal(const QString &name) const
{
    const Cell &c = cell(m_row, fieldIndex(name));
    switch (c.type) {
    case CellInteger:
        return double(c.i);
    case CellFloat:
        return c.d;
    case CellText:
        return QByteArray(m_text.data() + c.t.offset, qsizetype(c.t.length)).trimmed().toDouble();
    default:
        return 0.0;
    }
}

bool TQuery::fieldIsNull(const QString &name) const
{
    return isNull(m_row, fieldIndex(name));
}

void TQuery::setCalcValue(const QString &name, const QVariant &value)
{
    const int column = fieldIndex(name);
    if (!m_inCalc || column < 0 || !m_columns[size_t(column)].calculated || m_row < 0)
        return;
    Cell &c = cellRef(m_row, column);
    c = Cell();
    if (value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        c.type = CellInteger;
        c.i = value.toLongLong();
        break;
    case QMetaType::Double:
        c.type = CellFloat;
        c.d = value.toDouble();
        break;
    default: {
        QByteArray bytes = value.toString().toUtf8();
        const int limit = m_columns[size_t(column)].size;
        if (limit > 0 && m_columns[size_t(column)].kind == TFieldKind::String) {
            const QString cut = value.toString().left(limit);
            bytes = cut.toUtf8();
        }
        c.type = CellText;
        c.t.offset = uint32_t(m_text.size());
        c.t.length = uint32_t(bytes.size());
        m_text.append(bytes.constData(), size_t(bytes.size()));
        break;
    }
    }
}
