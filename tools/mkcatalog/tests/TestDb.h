// TTestDb: the tests' read-only view of a catalogue file, rows as QVariant.
#pragma once

#include <QFile>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

// Reads a catalogue file in the tests, straight through SQLite: the oracle is independent of
// the builder's own statements.
class TTestDb
{
public:
    explicit TTestDb(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        // Opening read-only makes a missing file an error instead of creating an empty database. A
        // failure is recorded, not thrown, and the test goes on.
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
    }
    // Closing succeeds because rows() finalizes its statement before it returns.
    ~TTestDb() { sqlite3_close(m_db); }
    // A copy would close the same handle a second time.
    TTestDb(const TTestDb &) = delete;
    TTestDb &operator=(const TTestDb &) = delete;

    // All rows; NULL reads as a null QVariant, integers as qint64, reals as double.
    std::vector<std::vector<QVariant>> rows(const QString &sql, const QVariantList &params = {})
    {
        std::vector<std::vector<QVariant>> result;
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        // On an error SQLite leaves stmt null, so there is nothing to finalize before returning.
        if (sqlite3_prepare_v2(m_db, text.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db) << "\n" << sql.toStdString();
            return result;
        }
        std::vector<QByteArray> keep;
        for (int i = 0; i < params.size(); ++i) {
            // Placeholders count from 1, the list from 0. Pass only strings and integers: any
            // other value goes through toLongLong, so a null QVariant is bound as 0, not as NULL.
            if (params[i].typeId() == QMetaType::QString) {
                keep.push_back(params[i].toString().toUtf8());
                sqlite3_bind_text(stmt, i + 1, keep.back().constData(), int(keep.back().size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt, i + 1, params[i].toLongLong());
            }
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<QVariant> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Asked for each value, because SQLite stores a type with the value and one column
                // may mix them.
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL:
                    row.emplace_back();
                    break;
                case SQLITE_INTEGER:
                    row.emplace_back(qint64(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(stmt, c));
                    break;
                // Text lands here, and a blob would be read as UTF-8 text too.
                default:
                    row.emplace_back(QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))));
                }
            }
            result.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return result;
    }

    // First column of the first row. No row and a stored NULL both give a null QVariant, which
    // toLongLong() turns into 0.
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        const auto all = rows(sql, params);
        return all.empty() || all.front().empty() ? QVariant() : all.front().front();
    }

private:
    // Owned by this object from the constructor to the destructor.
    sqlite3 *m_db = nullptr;
};
