// TResultStore: cells across its blocks, texts of every length, trimming, hand-over to a query.
#include "catalog/ResultStore.h"
#include "catalog/Query.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Row r: an integer, a text whose length cycles through the edges of the length prefix, a
// float every third row (NULL otherwise).
std::string TextOf(size_t row)
{
    static const size_t lengths[] = {0, 1, 127, 128, 300, 16383, 16384};
    return std::string(lengths[row % 7], char('a' + row % 26));
}

void Fill(TResultStore &store, size_t rows)
{
    store.reset(3, {QStringLiteral("Id"), QStringLiteral("Text"), QStringLiteral("Real")});
    for (size_t r = 0; r < rows; ++r) {
        const size_t row = store.addRow();
        store.setInteger(row, 0, -qint64(r) * 1000003);
        const std::string text = TextOf(r);
        store.setText(row, 1, text.data(), text.size());
        if (r % 3 == 0)
            store.setFloat(row, 2, double(r) / 8);
    }
    store.finish();
}

} // namespace

TEST(ResultStore, CellsSurviveEveryBlockAndChunkBoundary)
{
    TResultStore store;
    const size_t rows = 40000; // past the growing blocks into the fixed ones
    Fill(store, rows);
    ASSERT_EQ(store.rowCount(), rows);
    for (size_t r = 0; r < rows; ++r) {
        ASSERT_EQ(store.type(r, 0), TResultStore::CellInteger) << r;
        ASSERT_EQ(store.integer(r, 0), -qint64(r) * 1000003) << r;
        ASSERT_EQ(store.text(r, 1), TextOf(r)) << r;
        if (r % 3 == 0) {
            ASSERT_EQ(store.type(r, 2), TResultStore::CellFloat) << r;
            ASSERT_EQ(store.real(r, 2), double(r) / 8) << r;
        } else {
            ASSERT_EQ(store.type(r, 2), TResultStore::CellNull) << r;
        }
    }
    EXPECT_EQ(store.type(rows, 0), TResultStore::CellNull) << "past the last row";
    EXPECT_EQ(store.type(0, 3), TResultStore::CellNull) << "past the last column";
}

TEST(ResultStore, HoldsLittleMoreThanItsCellsAndTexts)
{
    for (const size_t rows : {size_t(1), size_t(33), size_t(5000), size_t(40000)}) {
        TResultStore store;
        Fill(store, rows);
        size_t texts = 0;
        for (size_t r = 0; r < rows; ++r)
            texts += TextOf(r).size() + (TextOf(r).size() < 128 ? 1 : 2);
        const size_t cells = rows * 3 * 9; // a type byte and an 8-byte value each
        EXPECT_GE(store.memoryBytes(), cells + texts) << rows;
        // Texts of up to 16 KB leave chunk ends unused; real results have short ones.
        EXPECT_LE(store.memoryBytes(), cells + texts + texts / 10 + 1024)
            << rows << " rows: trimmed at the end";
    }
}

TEST(ResultStore, QueryAdoptsTheRowsInOneStep)
{
    TResultStore store;
    Fill(store, 100);
    TQuery query;
    int opened = 0;
    QObject::connect(&query, &TQuery::afterOpen, [&] { ++opened; });
    query.adopt(QStringLiteral("SELECT 1"), std::move(store));
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(query.active());
    EXPECT_EQ(query.recordCount(), 100);
    EXPECT_EQ(query.recNo(), 0);
    EXPECT_EQ(query.sql(), QStringLiteral("SELECT 1"));
    EXPECT_EQ(query.fieldName(1), QStringLiteral("Text"));
    ASSERT_TRUE(query.moveTo(4));
    EXPECT_EQ(query.fieldText(QStringLiteral("Text")).size(), 300);
    EXPECT_TRUE(query.fieldIsNull(QStringLiteral("Real")));

    const TResultStore back = query.takeRows();
    EXPECT_FALSE(query.active());
    EXPECT_EQ(back.rowCount(), 100u);

    // A query that needs a calculated field cannot take rows fetched without it.
    TQuery calculated;
    calculated.addField(QStringLiteral("Extra"), true, 0, TFieldKind::String);
    TResultStore other;
    Fill(other, 2);
    EXPECT_THROW(calculated.adopt(QStringLiteral("SELECT 1"), std::move(other)), EDatabaseError);
    EXPECT_FALSE(calculated.active());
}

TEST(ResultStore, AppendedBlocksReadAsOneStoreAlsoAfterTrimming)
{
    // Blocks of uneven sizes, each trimmed as a query trims its rows, appended one by one, as
    // copies and taken over: the rows read back as if filled in one go, across the block
    // boundaries of the target and the chunks of the blocks.
    TResultStore whole;
    Fill(whole, 20000);
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "taken over" : "copied");
        TResultStore streamed;
        size_t at = 0;
        for (const size_t size :
             {size_t(1), size_t(100), size_t(31), size_t(4000), size_t(15868)}) {
            TResultStore block;
            block.reset(3, whole.columnNames());
            for (size_t r = at; r < at + size; ++r) {
                const size_t row = block.addRow();
                block.setInteger(row, 0, whole.integer(r, 0));
                const std::string_view text = whole.text(r, 1);
                block.setText(row, 1, text.data(), text.size());
                if (whole.type(r, 2) == TResultStore::CellFloat)
                    block.setFloat(row, 2, whole.real(r, 2));
            }
            block.finish();
            if (taken) {
                streamed.append(std::move(block));
                // The block taken over is left empty, ready for the next one.
                EXPECT_TRUE(block.empty()); // NOLINT(bugprone-use-after-move)
            } else {
                streamed.append(block);
            }
            streamed.finish(); // trimmed between blocks: the next append grows it again
            at += size;
        }
        ASSERT_EQ(at, whole.rowCount());
        ASSERT_EQ(streamed.rowCount(), whole.rowCount());
        EXPECT_EQ(streamed.columnNames(), whole.columnNames());
        for (size_t r = 0; r < whole.rowCount(); ++r) {
            ASSERT_EQ(streamed.integer(r, 0), whole.integer(r, 0)) << r;
            ASSERT_EQ(streamed.text(r, 1), whole.text(r, 1)) << r;
            ASSERT_EQ(streamed.type(r, 2), whole.type(r, 2)) << r;
            ASSERT_EQ(streamed.real(r, 2), whole.real(r, 2)) << r;
        }
        TResultStore narrow;
        narrow.reset(2);
        EXPECT_THROW(streamed.append(narrow), std::invalid_argument);
        EXPECT_THROW(streamed.append(std::move(narrow)), std::invalid_argument);
        EXPECT_EQ(streamed.rowCount(), whole.rowCount());
    }
}

TEST(ResultStore, BlocksTakenOverKeepNoSpareTextRoom)
{
    // Many small blocks of short texts, as a slow statement hands them over, each with a
    // chunk far larger than its texts: taken over, the store holds about what copies hold.
    const auto stream = [](bool taken, size_t blocks) {
        TResultStore streamed;
        for (size_t b = 0; b < blocks; ++b) {
            TResultStore block;
            block.reset(2);
            for (size_t r = 0; r < 10; ++r) {
                const size_t row = block.addRow();
                block.setInteger(row, 0, qint64(b) * 10 + qint64(r));
                const std::string text = "code-" + std::to_string(b * 10 + r);
                block.setText(row, 1, text.data(), text.size());
            }
            if (taken)
                streamed.append(std::move(block));
            else
                streamed.append(block);
        }
        streamed.finish();
        return streamed;
    };
    const TResultStore copied = stream(false, 200);
    const TResultStore taken = stream(true, 200);
    ASSERT_EQ(taken.rowCount(), 2000u);
    for (size_t r = 0; r < taken.rowCount(); ++r) {
        ASSERT_EQ(taken.integer(r, 0), qint64(r));
        ASSERT_EQ(taken.text(r, 1), "code-" + std::to_string(r));
    }
    // Untrimmed, each block would keep a chunk of at least 1 KB for about 100 bytes of texts.
    EXPECT_LT(taken.memoryBytes(), copied.memoryBytes() * 3 / 2);
}
