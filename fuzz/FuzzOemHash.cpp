// Fuzz target of NormalizeOemQt and the OEM search hash.
#include "fuzz/FuzzTarget.h"

#include "core/OemHasher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static lookup::TOemHasher hasher;
    // OEM numbers are short; long inputs only make each run slower (1002 digests per word).
    if (size > 512)
        return 0;
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString word = NormalizeOemQt(typed);
    DRAVOK_FUZZ_CHECK(NormalizeOemQt(word) == word);
    // Digits, Latin capitals but O (it reads as zero) and the Cyrillic capitals without a
    // Latin look-alike.
    for (const QChar c : word)
        DRAVOK_FUZZ_CHECK(
            (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z' && c != u'O')
            || (c >= u'\u0410' && c <= u'\u042F' && c != u'\u0410' && c != u'\u041E'));
    if (word.isEmpty())
        return 0;
    // Every normalised word has a hash, the same each time.
    const QString hash = HashOemTextQt(hasher, word);
    bool ok = false;
    hash.toInt(&ok);
    DRAVOK_FUZZ_CHECK(ok);
    DRAVOK_FUZZ_CHECK(HashOemTextQt(hasher, word) == hash);
    return 0;
}
