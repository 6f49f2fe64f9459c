// TResultStore: row blocks, the text arena, trimming.
#include "catalog/ResultStore.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Holds a query result as row blocks of cells, with the texts kept apart in a chunked byte arena.
// A cell is a type byte and a 64-bit value: the integer, the bits of the double, or a reference to
// a text. addRow() must come first and makes a row of NULLs, which the setters then fill. Growth
// adds blocks and chunks and leaves full ones where they are. finish() trims the last block and
// chunk, and rows may still follow it.
constexpr size_t kFirstBlockRows = 32; // small results stay small
constexpr size_t kMaxBlockRows = 16384;
constexpr size_t kFixedFrom = kMaxBlockRows; // first row of the blocks of fixed size
// Follows from the sizes above: blocks 0 to 9 hold 32, 32, 64 and so on up to 8192 rows, together
// 16384. Change one of these constants and this index must be worked out again.
constexpr size_t kFixedBlock = 10; // index of the first block of fixed size
constexpr size_t kMinChunk = 1024;
constexpr size_t kMaxChunk = size_t(1) << 20;

// Texts are stored as their length (7 bits a byte) followed by their bytes.
size_t LengthPrefix(size_t length)
{
    size_t bytes = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++bytes;
    }
    return bytes;
}

} // namespace

// Finds a row by arithmetic alone. Row 100: 100 / 32 is 3, its bit width 2, so block 2, which
// starts at row 64, index 36. Row 40000 lies 23616 past the fixed start, so block 11, index 7232.
void TResultStore::Locate(size_t row, size_t &block, size_t &index)
{
    if (row < kFirstBlockRows) {
        block = 0;
        index = row;
    } else if (row < kFixedFrom) {
        block = size_t(std::bit_width(row / kFirstBlockRows));
        index = row - (kFirstBlockRows << (block - 1));
    } else {
        block = kFixedBlock + (row - kFixedFrom) / kMaxBlockRows;
        index = (row - kFixedFrom) % kMaxBlockRows;
    }
}

// Must agree with Locate(). From block 1 to 9 a block holds as many rows as come before it: block
// 2 starts at row 64 and holds 64.
size_t TResultStore::BlockCapacity(size_t block)
{
    if (block == 0)
        return kFirstBlockRows;
    if (block >= kFixedBlock)
        return kMaxBlockRows;
    return kFirstBlockRows << (block - 1);
}

void TResultStore::reset(int columns, QStringList names)
{
    m_columns = std::max(0, columns);
    m_names = std::move(names);
    m_rows = 0;
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_textBytes = 0;
}

void TResultStore::GrowBlock(size_t block)
{
    const size_t capacity = BlockCapacity(block);
    const size_t cells = capacity * size_t(m_columns);
    if (block >= m_blocks.size()) {
        Block b;
        b.capacity = capacity;
        b.values = std::make_unique_for_overwrite<uint64_t[]>(cells);
        b.types = std::make_unique_for_overwrite<uint8_t[]>(cells); // set as rows are added
        m_blocks.push_back(std::move(b));
        return;
    }
    Block &b = m_blocks[block];
    if (b.capacity >= capacity)
        return;
    // The block was trimmed by finish(): rows added afterwards get its full size back.
    const size_t held = b.capacity * size_t(m_columns);
    auto values = std::make_unique_for_overwrite<uint64_t[]>(cells);
    auto types = std::make_unique_for_overwrite<uint8_t[]>(cells);
    if (held) {
        std::memcpy(values.get(), b.values.get(), held * sizeof(uint64_t));
        std::memcpy(types.get(), b.types.get(), held);
    }
    b.values = std::move(values);
    b.types = std::move(types);
    b.capacity = capacity;
}

size_t TResultStore::addRow()
{
    size_t block = 0;
    size_t index = 0;
    Locate(m_rows, block, index);
    GrowBlock(block);
    std::memset(m_blocks[block].types.get() + index * size_t(m_columns), CellNull,
                size_t(m_columns));
    return m_rows++;
}

// Does no range check: the row must have been added and the column must exist. The readers make
// sure of this through type().
size_t TResultStore::Slot(size_t row, int column, const Block *&block) const
{
    size_t b = 0;
    size_t index = 0;
    Locate(row, b, index);
    block = &m_blocks[b];
    return index * size_t(m_columns) + size_t(column);
}

void TResultStore::setNull(size_t row, int column)
{
    const Block *block = nullptr;
    const size_t slot = Slot(row, column, block);
    // Slot() is const because the readers share it; the setters are not const, so the cast is
    // sound. The old value stays behind, since the type byte decides what a cell is.
    const_cast<Block *>(block)->types[slot] = CellNull;
}

void TResultStore::setInteger(size_t row, int column, qint64 value)
{
    const Block *block = nullptr;
    const size_t slot = Slot(row, column, block);
    auto *b = const_cast<Block *>(block);
    b->types[slot] = CellInteger;
    b->values[slot] = uint64_t(value);
}

void TResultStore::setFloat(size_t row, int column, double value)
{
    const Block *block = nullptr;
    const size_t slot = Slot(row, column, block);
    auto *b = const_cast<Block *>(block);
    b->types[slot] = CellFloat;
    b->values[slot] = std::bit_cast<uint64_t>(value);
}

TResultStore::Chunk &TResultStore::ChunkFor(size_t bytes)
{
    if (!m_chunks.empty()) {
        Chunk &last = m_chunks.back();
        if (last.capacity - last.used >= bytes)
            return last;
        // The chunk index has to fit the upper 32 bits of a text reference.
        if (m_chunks.size() >= std::numeric_limits<uint32_t>::max())
            throw std::length_error("result texts");
    }
    // The next chunk holds about the texts of the rows still to come in this block, judged by
    // the rows read so far.
    size_t block = 0;
    size_t index = 0;
    Locate(m_rows ? m_rows - 1 : 0, block, index);
    // With 101 rows and 5050 text bytes this gives 51 a row; in block 2, with 64 rows, the chunk
    // gets 3264 bytes.
    const size_t perRow = m_rows ? m_textBytes / m_rows + 1 : 16;
    size_t capacity = std::clamp(perRow * BlockCapacity(block), kMinChunk, kMaxChunk);
    // A text is never split across chunks, so one longer than kMaxChunk gets a chunk of its own
    // size.
    capacity = std::max(capacity, bytes);
    Chunk chunk;
    chunk.bytes = std::make_unique_for_overwrite<char[]>(capacity);
    chunk.capacity = capacity;
    m_chunks.push_back(std::move(chunk));
    return m_chunks.back();
}

// Appends the text to the arena and points the cell at it. Setting a cell again leaves its earlier
// bytes in the arena. An empty text still stores a length byte of 0, which keeps it distinct from
// NULL.
void TResultStore::setText(size_t row, int column, const char *bytes, size_t length)
{
    const size_t prefix = LengthPrefix(length);
    Chunk &chunk = ChunkFor(prefix + length);
    if (chunk.used > std::numeric_limits<uint32_t>::max())
        throw std::length_error("result texts");
    // Chunk 2 at offset 100 becomes (2 << 32) | 100. An index and offset stay valid when the
    // chunk's buffer is replaced, as finish() does; a pointer would not.
    const uint64_t ref = (uint64_t(m_chunks.size() - 1) << 32) | uint64_t(chunk.used);
    char *at = chunk.bytes.get() + chunk.used;
    size_t rest = length;
    // Low bits go first, with the high bit set while more follow: 300 is written as 0xAC 0x02.
    while (rest >= 0x80) {
        *at++ = char(0x80 | (rest & 0x7F));
        rest >>= 7;
    }
    *at++ = char(rest);
    if (length)
        std::memcpy(at, bytes, length);
    chunk.used += prefix + length;
    m_textBytes += length;

    const Block *block = nullptr;
    const size_t slot = Slot(row, column, block);
    auto *b = const_cast<Block *>(block);
    b->types[slot] = CellText;
    b->values[slot] = ref;
}

void TResultStore::finish()
{
    if (!m_blocks.empty() && m_rows) {
        size_t block = 0;
        size_t index = 0;
        Locate(m_rows - 1, block, index);
        Block &last = m_blocks[block];
        const size_t rows = index + 1;
        if (rows < last.capacity) {
            const size_t cells = rows * size_t(m_columns);
            auto values = std::make_unique_for_overwrite<uint64_t[]>(cells);
            auto types = std::make_unique_for_overwrite<uint8_t[]>(cells);
            std::memcpy(values.get(), last.values.get(), cells * sizeof(uint64_t));
            std::memcpy(types.get(), last.types.get(), cells);
            last.values = std::move(values);
            last.types = std::move(types);
            last.capacity = rows;
        }
        m_blocks.resize(block + 1);
    }
    if (!m_chunks.empty()) {
        Chunk &last = m_chunks.back();
        if (last.used < last.capacity) {
            auto bytes = std::make_unique_for_overwrite<char[]>(std::max<size_t>(last.used, 1));
            std::memcpy(bytes.get(), last.bytes.get(), last.used);
            last.bytes = std::move(bytes);
            // With no room left, a text added later opens a new chunk.
            last.capacity = last.used;
        }
    }
    m_blocks.shrink_to_fit();
    m_chunks.shrink_to_fit();
}

void TResultStore::append(const TResultStore &other)
{
    // A store without a shape yet takes over the columns and names of the other. Otherwise just
    // the column count is compared, not the names.
    if (m_rows == 0 && m_columns == 0 && m_names.isEmpty())
        reset(other.m_columns, other.m_names);
    if (other.m_columns != m_columns)
        throw std::invalid_argument("result columns differ");
    for (size_t r = 0; r < other.m_rows; ++r) {
        const size_t row = addRow();
        for (int c = 0; c < m_columns; ++c) {
            switch (other.type(r, c)) {
            case CellInteger:
                setInteger(row, c, other.integer(r, c));
                break;
            case CellFloat:
                setFloat(row, c, other.real(r, c));
                break;
            case CellText: {
                // Texts are copied, since a reference counts within the other store's own chunks.
                const std::string_view bytes = other.text(r, c);
                setText(row, c, bytes.data(), bytes.size());
                break;
            }
            // addRow() has already made the cell NULL.
            case CellNull:
                break;
            }
        }
    }
}

void TResultStore::append(TResultStore &&other)
{
    if (m_rows == 0 && m_columns == 0 && m_names.isEmpty())
        reset(other.m_columns, other.m_names);
    if (other.m_columns != m_columns)
        throw std::invalid_argument("result columns differ");
    if (other.m_rows == 0)
        return;
    if (m_chunks.size() + other.m_chunks.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("result texts");
    const size_t columns = size_t(m_columns);
    // Everything that allocates comes first: room for the rows, for the chunks, and the last
    // chunk of `other` cut to its texts (it would keep up to a chunk's size unused).
    for (size_t row = m_rows; row < m_rows + other.m_rows;) {
        size_t block = 0;
        size_t index = 0;
        Locate(row, block, index);
        GrowBlock(block);
        row += BlockCapacity(block) - index;
    }
    if (const size_t chunks = m_chunks.size() + other.m_chunks.size(); chunks > m_chunks.capacity())
        m_chunks.reserve(std::max(chunks, 2 * m_chunks.capacity())); // grows as push_back would
    if (!other.m_chunks.empty()) {
        Chunk &last = other.m_chunks.back();
        if (last.used < last.capacity) {
            auto bytes = std::make_unique_for_overwrite<char[]>(std::max<size_t>(last.used, 1));
            std::memcpy(bytes.get(), last.bytes.get(), last.used);
            last.bytes = std::move(bytes);
            last.capacity = last.used;
        }
    }

    // A text cell names its chunk: those of `other` now come after these.
    const uint64_t chunkShift = uint64_t(m_chunks.size()) << 32;
    for (Chunk &chunk : other.m_chunks)
        m_chunks.push_back(std::move(chunk));
    for (size_t from = 0; from < other.m_rows;) {
        size_t toBlock = 0;
        size_t toIndex = 0;
        Locate(m_rows, toBlock, toIndex);
        size_t fromBlock = 0;
        size_t fromIndex = 0;
        Locate(from, fromBlock, fromIndex);
        const Block &source = other.m_blocks[fromBlock];
        Block &target = m_blocks[toBlock];
        const size_t run = std::min(
            {target.capacity - toIndex, source.capacity - fromIndex, other.m_rows - from});
        const size_t cells = run * columns;
        uint8_t *types = target.types.get() + toIndex * columns;
        uint64_t *values = target.values.get() + toIndex * columns;
        std::memcpy(types, source.types.get() + fromIndex * columns, cells);
        std::memcpy(values, source.values.get() + fromIndex * columns, cells * sizeof(uint64_t));
        if (chunkShift) {
            for (size_t c = 0; c < cells; ++c)
                if (types[c] == CellText)
                    values[c] += chunkShift;
        }
        m_rows += run;
        from += run;
    }
    m_textBytes += other.m_textBytes;
    other.reset(other.m_columns, std::move(other.m_names));
}

TResultStore::CellType TResultStore::type(size_t row, int column) const
{
    // A position out of range reads as NULL, so the readers below return 0 or an empty view for
    // it. They convert nothing either: integer() on a float cell gives 0.
    if (row >= m_rows || column < 0 || column >= m_columns)
        return CellNull;
    const Block *block = nullptr;
    const size_t slot = Slot(row, column, block);
    return CellType(block->types[slot]);
}

qint64 TResultStore::integer(size_t row, int column) const
{
    if (type(row, column) != CellInteger)
        return 0;
    const Block *block = nullptr;
    const size_t slot = Slot(row, column, block);
    return qint64(block->values[slot]);
}

double TResultStore::real(size_t row, int column) const
{
    if (type(row, column) != CellFloat)
        return 0;
    const Block *block = nullptr;
    const size_t slot = Slot(row, column, block);
    return std::bit_cast<double>(block->values[slot]);
}

// The view points into the arena. Adding rows leaves it valid, but reset() ends it, and finish()
// may when the text lies in the last chunk.
std::string_view TResultStore::text(size_t row, int column) const
{
    if (type(row, column) != CellText)
        return {};
    const Block *block = nullptr;
    const size_t slot = Slot(row, column, block);
    const uint64_t ref = block->values[slot];
    const Chunk &chunk = m_chunks[size_t(ref >> 32)];
    const auto *at
        = reinterpret_cast<const unsigned char *>(chunk.bytes.get() + (ref & 0xFFFFFFFF));
    size_t length = 0;
    int shift = 0;
    // Undoes the prefix of setText(): 0xAC 0x02 gives 44 + (2 << 7) = 300.
    while (*at & 0x80) {
        length |= size_t(*at++ & 0x7F) << shift;
        shift += 7;
    }
    length |= size_t(*at++) << shift;
    return {reinterpret_cast<const char *>(at), length};
}

// Counts capacity, not use, at 9 bytes a cell: a first block of 4 columns takes 32 * 4 * 9 = 1152
// bytes. The column names are left out.
size_t TResultStore::memoryBytes() const
{
    size_t bytes = m_blocks.capacity() * sizeof(Block) + m_chunks.capacity() * sizeof(Chunk);
    for (const Block &b : m_blocks)
        bytes += b.capacity * size_t(m_columns) * (sizeof(uint64_t) + 1);
    for (const Chunk &c : m_chunks)
        bytes += c.capacity;
    return bytes;
}
