// TStatement, TSqliteCloser, TSqlValue: the SQLite handles and bound values of TCatalogBuilder.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sqlite3.h>
#include <type_traits>
#include <utility>
#include <variant>

// Small RAII owners of the SQLite handles the builder uses; the tool links SQLite directly.

struct TSqliteCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};

class TStatement
{
public:
    TStatement() = default;
    TStatement(sqlite3 *db, const QString &sql);
    ~TStatement() { sqlite3_finalize(m_stmt); }
    TStatement(TStatement &&other) noexcept
        : m_stmt(std::exchange(other.m_stmt, nullptr))
        , m_sql(std::move(other.m_sql))
    {
    }
    TStatement &operator=(TStatement &&other) noexcept
    {
        std::swap(m_stmt, other.m_stmt);
        std::swap(m_sql, other.m_sql);
        return *this;
    }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    const QString &sql() const { return m_sql; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

// One bound value: NULL, an integer, a real or a text.
using TSqlValue = std::variant<std::monostate, qint64, double, QString>;

template<typename T> TSqlValue SqlValue(const std::optional<T> &value)
{
    if (!value)
        return std::monostate {};
    if constexpr (std::is_integral_v<T>)
        return qint64(*value);
    else
        return *value;
}
