// TResultStore: the rows of one query result in compact form, filled on any thread and handed
// over whole.
#pragma once

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// The rows of a result: a fixed number of columns, cells of one type byte and one 8-byte value,
// texts in one arena. Rows live in blocks that grow geometrically up to a fixed size and are
// never moved, so growing never holds two copies of the rows; texts go into arena chunks sized
// from the rows seen so far. `finish()` trims the last block and chunk to what they hold.
// Not thread-safe; one thread fills it, then it may be moved to another.
class TResultStore
{
public:
    enum CellType : uint8_t { CellNull = 0, CellInteger, CellFloat, CellText };

    TResultStore() = default;
    TResultStore(TResultStore &&) noexcept = default;
    TResultStore &operator=(TResultStore &&) noexcept = default;
    TResultStore(const TResultStore &) = delete;
    TResultStore &operator=(const TResultStore &) = delete;

    // Empties the store and gives it `columns` columns (their names may stay empty).
    void reset(int columns, QStringList names = {});
    int columnCount() const { return m_columns; }
    const QStringList &columnNames() const { return m_names; }
    size_t rowCount() const { return m_rows; }
    bool empty() const { return m_rows == 0; }

    // Adds a row of NULL cells and returns its index.
    size_t addRow();
    void setNull(size_t row, int column);
    void setInteger(size_t row, int column, qint64 value);
    void setFloat(size_t row, int column, double value);
    void setText(size_t row, int column, const char *bytes, size_t length);
    // Gives back what the last block and chunk hold beyond their rows and texts.
    void finish();
    // Adds copies of the rows of `other`, whose columns must be as many as these; an empty
    // store takes the column count and names of `other`. Rows stream in this way in blocks.
    void append(const TResultStore &other);
    // The same, taking the texts of `other` over as they are (its arena chunks join these) and
    // its cells in whole runs, which leaves `other` empty. Out of memory, the rows stay as
    // they were.
    void append(TResultStore &&other);

    CellType type(size_t row, int column) const;
    qint64 integer(size_t row, int column) const; // the raw value of an integer cell
    double real(size_t row, int column) const; // the raw value of a float cell
    std::string_view text(size_t row, int column) const; // the bytes of a text cell

    // Bytes this store holds on the heap for its rows and texts.
    size_t memoryBytes() const;

private:
    struct Block
    {
        std::unique_ptr<uint64_t[]> values;
        std::unique_ptr<uint8_t[]> types;
        size_t capacity = 0; // rows
    };
    struct Chunk
    {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        size_t used = 0;
    };
    // Where a row lives: its block and its index inside it.
    static void Locate(size_t row, size_t &block, size_t &index);
    static size_t BlockCapacity(size_t block);
    // Gives block `block` (an existing one or the next) room for its full number of rows.
    void GrowBlock(size_t block);
    size_t Slot(size_t row, int column, const Block *&block) const;
    Chunk &ChunkFor(size_t bytes);

    int m_columns = 0;
    QStringList m_names;
    size_t m_rows = 0;
    std::vector<Block> m_blocks;
    std::vector<Chunk> m_chunks;
    size_t m_textBytes = 0; // texts written so far, for the size of the next chunk
};
