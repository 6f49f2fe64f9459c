// Fuzz target of the search's text helpers: SplitSearchWords (code and name, and OEM),
// FoldSearchText, ParseSqlReal and FormatSqlReal.
#include "fuzz/FuzzTarget.h"

#include "search/SearchText.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool oem : {false, true}) {
        const QStringList words = SplitSearchWords(text, oem);
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString &word = words.at(i);
            DRAVOK_FUZZ_CHECK(!word.isEmpty());
            // The only wildcards of a pattern are the two the builder adds.
            DRAVOK_FUZZ_CHECK(!word.contains(u'%') && !word.contains(u'_'));
            if (!oem)
                DRAVOK_FUZZ_CHECK(FoldSearchText(word) == word);
            for (qsizetype j = 0; j < i; ++j)
                DRAVOK_FUZZ_CHECK(words.at(j).compare(word, Qt::CaseInsensitive) != 0);
        }
    }
    try {
        const double value = ParseSqlReal(text);
        DRAVOK_FUZZ_CHECK(std::isfinite(value));
        // What the statement is given reads back as a number.
        ParseSqlReal(FormatSqlReal(value));
    } catch (const EConvertError &) {
    }
    return 0;
}
