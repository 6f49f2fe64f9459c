// The query layer in-process against a plain SQLite loop: for each search statement, the
// worker's fetch as the window runs it (a fresh catalogue connection configured like the
// window's, FetchSearchRows into a TResultStore) against sqlite3_open_v2, prepare, bind, a step
// loop that reads every cell, finalize and close, on the same file, statement and bound values.
// Both start from a fresh connection over a file in the page cache (both warm). The two sides take
// turns (A B A B ...); the figure is the median of the paired ratios. Once per case, before the
// timed pairs, both sides' rows are checked equal: row count and a digest of every cell.
//
// Usage: pairbench CATALOG_FOLDER PAIRS NAME STATEMENT_FILE [NAME STATEMENT_FILE ...]
// A statement file is what `dravok-find --print-sql` prints: the statement, a blank line, and
// one `:Name = 'value'` line per bound value.

#include "bench/BenchPairs.h"
#include "catalog/Database.h"
#include "search/SearchRun.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace {

struct TDigest
{
    uint64_t hash = 1469598103934665603ull; // FNV-1a, 64 bits
    size_t rows = 0;

    void add(const void *data, size_t size)
    {
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    }
    void addInteger(qint64 v) { add("i", 1), add(&v, sizeof v); }
    void addReal(double v) { add("f", 1), add(&v, sizeof v); }
    void addText(const char *bytes, size_t size)
    {
        add("t", 1), add(&size, sizeof size), add(bytes, size);
    }
    void addNull() { add("n", 1); }
    bool operator==(const TDigest &o) const { return hash == o.hash && rows == o.rows; }
};

TSearchStatement ReadStatement(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pairbench: cannot read %s\n", qPrintable(file));
        std::exit(2);
    }
    const QString all = QString::fromUtf8(f.readAll());
    const qsizetype gap = all.indexOf(QStringLiteral("\n\n"));
    TSearchStatement statement;
    statement.Lines = (gap < 0 ? all : all.left(gap)).trimmed().split(u'\n');
    if (gap >= 0) {
        for (const QString &line : all.mid(gap + 2).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype eq = line.indexOf(QStringLiteral(" = '"));
            if (eq < 0 || !line.endsWith(u'\'')) {
                std::fprintf(stderr, "pairbench: bad parameter line \"%s\"\n", qPrintable(line));
                std::exit(2);
            }
            QString value = line.mid(eq + 4, line.size() - eq - 5);
            value.replace(QStringLiteral("''"), QStringLiteral("'"));
            statement.Params.push_back({line.left(eq), value});
        }
    }
    return statement;
}

// Ours: what the search worker does for one statement.
TResultStore Ours(const QString &folder, const TSearchStatement &statement)
{
    TDatabase db(QStringLiteral("SearchDB"));
    ConfigureCatalogDB(db);
    db.database = folder + QStringLiteral("/") + kCatalogFileName;
    db.open();
    return FetchSearchRows(db, statement);
}

TDigest DigestOf(const TResultStore &rows)
{
    TDigest d;
    d.rows = rows.rowCount();
    for (size_t r = 0; r < rows.rowCount(); ++r) {
        for (int c = 0; c < rows.columnCount(); ++c) {
            switch (rows.type(r, c)) {
            case TResultStore::CellInteger:
                d.addInteger(rows.integer(r, c));
                break;
            case TResultStore::CellFloat:
                d.addReal(rows.real(r, c));
                break;
            case TResultStore::CellText: {
                const std::string_view t = rows.text(r, c);
                d.addText(t.data(), t.size());
                break;
            }
            default:
                d.addNull();
            }
        }
    }
    return d;
}

[[noreturn]] void Fail(sqlite3 *db, const char *what)
{
    std::fprintf(stderr, "pairbench: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no connection");
    std::exit(1);
}

// The anchor: a plain loop on a fresh connection; every cell is read (into the digest when one
// is given, else only its bytes are counted).
size_t Plain(const QByteArray &file, const QByteArray &sql,
             const std::vector<std::pair<QByteArray, QByteArray>> &params, TDigest *digest)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        Fail(db, "open");
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        Fail(db, "prepare");
    for (const auto &[name, value] : params) {
        const int at = sqlite3_bind_parameter_index(stmt, name.constData());
        if (at > 0
            && sqlite3_bind_text(stmt, at, value.constData(), int(value.size()), SQLITE_STATIC)
                != SQLITE_OK)
            Fail(db, "bind");
    }
    const int columns = sqlite3_column_count(stmt);
    size_t rows = 0;
    size_t bytes = 0;
    int rc = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: {
                const qint64 v = sqlite3_column_int64(stmt, c);
                bytes += sizeof v;
                if (digest)
                    digest->addInteger(v);
                break;
            }
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(stmt, c);
                bytes += sizeof v;
                if (digest)
                    digest->addReal(v);
                break;
            }
            case SQLITE_NULL:
                if (digest)
                    digest->addNull();
                break;
            default: {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                const size_t n = size_t(sqlite3_column_bytes(stmt, c));
                bytes += n;
                if (digest)
                    digest->addText(t, n);
            }
            }
        }
    }
    if (rc != SQLITE_DONE)
        Fail(db, "step");
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    if (digest)
        digest->rows = rows;
    return bytes;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5 || (argc - 3) % 2 != 0) {
        std::fprintf(stderr,
                     "usage: pairbench CATALOG_FOLDER PAIRS NAME STATEMENT_FILE [NAME FILE ...]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int pairs = std::max(7, std::atoi(argv[2]));
    const QByteArray file = (folder + QStringLiteral("/") + kCatalogFileName).toUtf8();
    std::printf("%s: %d pairs A B A B (ours = fresh connection + FetchSearchRows; plain = "
                "sqlite3_open_v2 + prepare/step loop), median of the paired ratios\n",
                file.constData(), pairs);
    std::printf("%8s %9s %9s %7s  %s\n", "rows", "ours ms", "plain ms", "ratio", "search");
    int status = 0;
    for (int i = 3; i + 1 < argc; i += 2) {
        const char *name = argv[i];
        const TSearchStatement statement = ReadStatement(QString::fromLocal8Bit(argv[i + 1]));
        const QByteArray sql = statement.Text().toUtf8();
        std::vector<std::pair<QByteArray, QByteArray>> params;
        for (const TSearchParam &p : statement.Params)
            params.emplace_back(p.Name.toUtf8(), p.Value.toUtf8());

        TDigest plainDigest;
        Plain(file, sql, params, &plainDigest);
        TDigest ourDigest;
        try {
            ourDigest = DigestOf(Ours(folder, statement));
        } catch (const EComCodeException &e) {
            std::fprintf(stderr, "pairbench: %s: %s\n", name, qPrintable(e.message()));
            return 1;
        }
        if (!(ourDigest == plainDigest)) {
            std::fprintf(stderr, "pairbench: %s: the rows differ (%zu against %zu)\n", name,
                         ourDigest.rows, plainDigest.rows);
            status = 1;
        }
        if (plainDigest.rows == 0) {
            std::fprintf(stderr, "pairbench: %s: no rows\n", name);
            status = 1;
        }

        std::vector<double> ours, plain, ratios;
        volatile size_t sink = 0;
        for (int p = 0; p < pairs; ++p) {
            auto start = std::chrono::steady_clock::now();
            sink = sink + Ours(folder, statement).rowCount();
            const double a = Seconds(start);
            start = std::chrono::steady_clock::now();
            sink = sink + Plain(file, sql, params, nullptr);
            const double b = Seconds(start);
            ours.push_back(a);
            plain.push_back(b);
            ratios.push_back(a / b);
        }
        std::printf("%8zu %9.2f %9.2f %7.2f  %s\n", plainDigest.rows, Median(ours) * 1e3,
                    Median(plain) * 1e3, Median(ratios), name);
        std::fflush(stdout);
    }
    return status;
}
