// TQuery: read-only fetch-all query on a TDatabase; named text parameters, navigation, locate.
#pragma once

#include "catalog/Database.h"
#include "catalog/ResultStore.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Kinds of the fields a query can be given before it opens (AddQueryField).
enum class TFieldKind { Unknown, String, Integer, Float };

// A read-only query on a TDatabase. Opening runs the statement and fetches every row, so the
// query can move freely (first/next/prior/last, locate) and report its record count.
// Rules: setting the text closes the query first; opening an open query or closing a closed one
// does nothing and runs no handler. Parameters are named (":Part"); text is only ever bound.
class TQuery : public QObject
{
    Q_OBJECT
public:
    explicit TQuery(TDatabase *db = nullptr, const QString &name = QString(),
                    QObject *parent = nullptr);
    ~TQuery() override;

    QString name() const { return m_name; }
    TDatabase *database() const { return m_db; }
    void setDatabase(TDatabase *db);

    QString sql() const { return m_sql; }
    void setSQL(const QString &sql);

    // Parameters by name, with or without the leading colon. Unset parameters bind NULL.
    void setParam(const QString &name, qint64 value);
    void setParamText(const QString &name, const QString &value);
    void setParamReal(const QString &name, double value);
    void setParamNull(const QString &name);
    void clearParams();
    QVariant param(const QString &name) const;

    // Fields given before opening: calculated fields are filled per row by `onCalcFields`;
    // plain ones name statement columns that must be there. Returns the existing field's index
    // when the name is taken. Throws EDatabaseError for TFieldKind::Unknown.
    int addField(const QString &name, bool calculated, int size, TFieldKind kind);

    void open();
    void close();
    bool active() const { return m_active; }

    // Opens the query on rows fetched elsewhere (another connection, another thread) in one
    // step: the text becomes `sql`, the rows are taken over as they are, and the query moves
    // to the first row with the handlers of an opening. Fields given before must be plain ones
    // that the rows have; throws EDatabaseError otherwise and stays closed.
    // With `complete` false the rows are the first of more to come: appendRows adds them as
    // they arrive and finishRows says there are no more.
    void adopt(const QString &sql, TResultStore &&rows, bool complete = true);
    // Adds rows of the same columns at the end of an open query (beforeAppend and afterAppend
    // around it), taking them over as they are; a query still without a current row moves to
    // the first.
    void appendRows(TResultStore &&rows);
    // The last rows have arrived: the store gives back what it holds in spare (rowsComplete).
    void finishRows();
    // False while an adopted result still waits for rows; true when closed or complete.
    bool complete() const { return m_complete; }

    // Rows handed over in blocks while the statement runs, as they come (any thread, the one
    // that opens the query): the first block once it holds `firstRows` rows, then whatever has
    // come when `every` has passed since the last block. The rows left when the statement ends
    // stay in the query. Only for queries without calculated fields.
    using THandOver = std::function<void(TResultStore &&rows)>;
    void setHandOver(THandOver handOver, size_t firstRows, std::chrono::milliseconds every);
    // Hands the rows of an open query over, with its column names, and closes it.
    TResultStore takeRows();
    const TResultStore &rows() const { return m_store; }

    // Navigation over the fetched rows.
    int recordCount() const { return int(m_store.rowCount()); }
    int recNo() const { return m_row; } // 0-based; -1 when empty or closed
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_store.rowCount() == 0; }
    void first();
    void next();
    void prior();
    void last();
    bool moveTo(int row); // false when out of range
    // Moves to the first row whose field equals `value` (integer or text comparison).
    bool locate(const QString &field, const QVariant &value);

    // Fields of the current row (or of any row).
    int fieldCount() const { return int(m_columns.size()); }
    QString fieldName(int column) const;
    int fieldIndex(const QString &name) const; // -1 when missing (case-insensitive, as SQLite)
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    QVariant value(int row, int column) const; // null QVariant for NULL
    bool isNull(int row, int column) const;
    QString text(int row, int column) const; // NULL as empty text
    qint64 integer(int row, int column) const; // NULL or non-number as 0

    QVariant fieldValue(const QString &name) const;
    QString fieldText(const QString &name) const;
    qint64 fieldInt(const QString &name) const;
    double fieldReal(const QString &name) const;
    bool fieldIsNull(const QString &name) const;
    // Throws EDatabaseError when the field does not exist.
    int requireField(const QString &name) const;

    // Filled while the rows are fetched: called once per row, positioned on it.
    std::function<void(TQuery &)> onCalcFields;
    void setCalcValue(const QString &name, const QVariant &value);

signals:
    void afterOpen();
    void beforeClose();
    void afterClose();
    void afterScroll();
    // Rows `first` to `last` are about to be appended; afterAppend once they are.
    void beforeAppend(int first, int last);
    void afterAppend();
    void rowsComplete();

private:
    friend class TDatabase;
    struct Column
    {
        QString name;
        bool calculated = false;
        int size = 0;
        TFieldKind kind = TFieldKind::String;
        int source = -1; // statement column, -1 for calculated fields
    };

    bool validCell(int row, int column) const;
    void setPosition(int row, bool scrolled);
    void fetchAll();
    void resetData();
    QString errorText(const QString &message) const;

    TDatabase *m_db = nullptr;
    QString m_name;
    QString m_sql;
    QHash<QString, QVariant> m_params; // key: name without colon
    std::vector<Column> m_fields; // fields given before opening
    std::vector<Column> m_columns; // fields of the open query
    TResultStore m_store; // the rows; texts as UTF-8
    int m_row = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_active = false;
    bool m_inCalc = false;
    bool m_complete = true;
    THandOver m_handOver;
    size_t m_handOverFirst = 0;
    std::chrono::milliseconds m_handOverEvery {0};
};
