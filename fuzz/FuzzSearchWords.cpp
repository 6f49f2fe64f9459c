// Fuzz target of the search's text rules: lookup::SplitSearchWords (code and name, and OEM),
// FoldSearchText, ParseSqlReal and FormatSqlReal.
#include "fuzz/FuzzTarget.h"

#include "lookup/LookupError.h"
#include "lookup/LookupText.h"

#include <QString>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As the filter fields hand it over: valid UTF-8.
    const std::string text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).toStdString();
    for (const bool oem : {false, true}) {
        std::vector<std::string> words;
        lookup::SplitSearchWords(text, oem, words);
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string &word = words.at(i);
            DRAVOK_FUZZ_CHECK(!word.empty());
            // The only wildcards of a pattern are the two the builder adds.
            DRAVOK_FUZZ_CHECK(word.find_first_of("%_") == std::string::npos);
            if (!oem)
                DRAVOK_FUZZ_CHECK(lookup::FoldSearchText(word) == word);
            for (size_t j = 0; j < i; ++j)
                DRAVOK_FUZZ_CHECK(QString::fromStdString(words.at(j))
                                      .compare(QString::fromStdString(word), Qt::CaseInsensitive)
                                  != 0);
        }
    }
    try {
        const double value = lookup::ParseSqlReal(text);
        DRAVOK_FUZZ_CHECK(std::isfinite(value));
        // What the statement is given reads back as a number.
        lookup::ParseSqlReal(lookup::FormatSqlReal(value));
    } catch (const lookup::TLookupError &e) {
        DRAVOK_FUZZ_CHECK(e.kind() == lookup::TLookupErrorKind::Convert);
    }
    return 0;
}
