// NormalizeOem and lookup::TOemHasher: normalised words, known search hashes, refused words.
#include "core/OemHasher.h"

#include "lookup/LookupCrypto.h"

#include <gtest/gtest.h>

TEST(NormalizeOem, Examples)
{
    struct Case
    {
        const char *typed; // UTF-8
        const char *normalized;
    };
    const Case cases[] = {
        {"oc-123/45", "0C12345"},
        {"ос12", "0C12"}, // Cyrillic о and с
        {"OC12", "0C12"},
        {"-", ""},
        {"", ""},
        {"oc 123", "0C123"},
        {"ёлка", "EЛKA"}, // lower-case ё becomes E
        {"2108-2215012", "21082215012"},
        {"1K0 407 271 AK", "1K0407271AK"},
        // The look-alike table, typed in upper and in lower case.
        {"УКЁЕНЗХВАРОСМТO", "YKEEH3XBAP0CMT0"},
        {"укёензхваросмтo", "YKEEH3XBAP0CMT0"},
        // Cyrillic capitals without a look-alike stay; lower case is raised.
        {"БГДЖИЙЛПФЦЧШЩЪЫЬЭЮЯ", "БГДЖИЙЛПФЦЧШЩЪЫЬЭЮЯ"},
        {"бгджийлпфцчшщъыьэюя", "БГДЖИЙЛПФЦЧШЩЪЫЬЭЮЯ"},
        // Other letters, symbols and non-ASCII digits are dropped; ß is not widened to SS.
        {"a\u00DF\u00C4\u0456\uFF11\u00B2_#b", "AB"},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(NormalizeOemQt(typed), QString::fromUtf8(c.normalized)) << c.typed;
    }
}

TEST(OemHasher, SearchHashes)
{
    // "ABC" is the published example; the others were computed with Python's hashlib and zlib
    // from the same recipe (bytes of the word in Windows-1251 for the Cyrillic letters).
    struct Case
    {
        const char *word; // UTF-8, normalised
        const char *hash;
    };
    const Case cases[] = {
        {"ABC", "-1029588107"},
        {"0C12345", "43910026"},
        {"0C12БЯ", "1220094185"},
        {"7", "1712019350"}, // one character fills every odd position
    };
    lookup::TOemHasher hasher;
    for (int pass = 0; pass < 2; ++pass) { // no state carries from one hash to the next
        for (const Case &c : cases)
            EXPECT_EQ(HashOemTextQt(hasher, QString::fromUtf8(c.word)).toStdString(), c.hash)
                << c.word;
    }
    // Both sources of the digests, libcrypto's plain routines (which Debian's library has, so
    // the fast road is really taken here) and its provider, give the same hashes.
    ASSERT_NE(lookup::Crypto().sha1.init, nullptr);
    for (const auto route :
         {lookup::TOemHasher::TRoute::Fastest, lookup::TOemHasher::TRoute::Provider}) {
        lookup::TOemHasher byRoute(route);
        for (const Case &c : cases)
            EXPECT_EQ(lookup::HashOemText(byRoute, c.word), c.hash) << c.word << int(route);
    }
    // Routines linked into the program are preferred to the shared library's (counted here).
    static int finals = 0;
    lookup::TSha1Routines counted = lookup::Crypto().sha1;
    counted.final = [](unsigned char *md, SHA_CTX *context) {
        ++finals;
        return lookup::Crypto().sha1.final(md, context);
    };
    lookup::SetLinkedSha1(counted);
    lookup::TOemHasher linked;
    const std::string linkedHash = lookup::HashOemText(linked, "ABC");
    lookup::SetLinkedSha1({});
    EXPECT_EQ(linkedHash, "-1029588107");
    EXPECT_EQ(finals, 1002);
    EXPECT_EQ(lookup::LinkedSha1(), nullptr);
    EXPECT_EQ(HashOemQt(hasher, QStringLiteral("ABC")), -1029588107);
    EXPECT_EQ(HashOemTextQt(NormalizeOemQt(QStringLiteral("abc"))), QStringLiteral("-1029588107"));
}

TEST(OemHasher, RefusesWordsItCannotHash)
{
    lookup::TOemHasher hasher;
    for (const char *word : {"", "abc", "A-B", "AÄ"})
        EXPECT_THROW(HashOemQt(hasher, QString::fromUtf8(word)), EHashException) << word;
    EXPECT_EQ(HashOemTextQt(hasher, QStringLiteral("ABC")), QStringLiteral("-1029588107"));
}
