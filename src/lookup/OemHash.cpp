// lookup::TOemHasher: SHA-1 rounds over the OEM word's bytes, then CRC-32 of the last digest.
#include "lookup/OemHash.h"

#include "lookup/LookupCrypto.h"
#include "lookup/LookupError.h"
#include "lookup/LookupText.h"

#include <cstring>

namespace lookup {

namespace {

constexpr int kSha1DigestSize = 20;

// The one byte a character of a normalised word counts as: ASCII, or Windows-1251 for the
// Cyrillic capitals (А..Я = 192..223, Ё = 168). 0 for anything else.
uint8_t OemByte(char32_t c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
        return uint8_t(c);
    if (c >= 0x0410 && c <= 0x042F)
        return uint8_t(192 + (c - 0x0410));
    if (c == 0x0401)
        return 168;
    return 0;
}

[[noreturn]] void Fail(const char *what, const std::string &why)
{
    throw TLookupError(TLookupErrorKind::Hash, std::string(what) + why);
}

} // namespace

struct TOemHasher::TContext
{
    explicit TContext(TRoute route)
    {
        if (route == TRoute::Fastest) {
            if (const TSha1Routines *linked = LinkedSha1()) {
                sha1 = *linked; // nothing to load
                return;
            }
        }
        const TCrypto &c = Crypto();
        if (!c.init_crypto)
            Fail("CryptoAPI initialization failed: ", c.error);
        if (route == TRoute::Fastest && c.sha1.init) {
            sha1 = c.sha1; // the plain routines need no context of the library's own
            return;
        }
        std::string error;
        md = SharedSha1(error);
        if (!md)
            Fail("CryptoAPI initialization failed: ", error);
        context = c.ctx_new();
        if (!context)
            Fail("CryptoAPI: Unable to create hash object: ", OpenSslErrorText());
    }
    ~TContext()
    {
        if (context)
            Crypto().ctx_free(context);
    }
    TContext(const TContext &) = delete;
    TContext &operator=(const TContext &) = delete;

    void Digest(const void *data, size_t size, unsigned char *out)
    {
        if (sha1.init) {
            // These report failure only for null arguments; checked all the same.
            if (sha1.init(&plain) != 1 || sha1.update(&plain, data, size) != 1
                || sha1.final(out, &plain) != 1)
                Fail("CryptoAPI: Unable to hash data: ", "SHA-1 refused its arguments");
            return;
        }
        const TCrypto &c = Crypto();
        if (c.digest_init(context, md, nullptr) != 1)
            Fail("CryptoAPI: Unable to create hash object: ", OpenSslErrorText());
        if (size > 0 && c.digest_update(context, data, size) != 1)
            Fail("CryptoAPI: Unable to hash data: ", OpenSslErrorText());
        unsigned int length = 0;
        if (c.digest_final(context, out, &length) != 1 || length != kSha1DigestSize)
            Fail("CryptoAPI: Unable to get hash value: ", OpenSslErrorText());
    }

    const EVP_MD *md = nullptr;
    EVP_MD_CTX *context = nullptr; // null when the plain routines serve
    TSha1Routines sha1; // the plain routines, when they serve
    SHA_CTX plain {};
};

// The SHA-1 context is made at the first hash: a search without OEM words never loads libcrypto.
TOemHasher::TOemHasher(TRoute route)
    : m_route(route)
{
}
TOemHasher::~TOemHasher() = default;

int32_t TOemHasher::HashOem(std::string_view normalizedWord)
{
    const std::u32string chars = DecodeUtf8(normalizedWord);
    const size_t n = chars.size();
    if (n == 0)
        throw TLookupError(TLookupErrorKind::Hash, "An empty OEM number has no search hash.");
    std::string word(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = OemByte(chars[i]);
        if (b == 0)
            throw TLookupError(
                TLookupErrorKind::Hash,
                FormatMessage("\"%1\" is not a normalised OEM number.", {normalizedWord}));
        word[i] = char(b);
    }

    if (!m_context)
        m_context = std::make_unique<TContext>(m_route);
    unsigned char digest[kSha1DigestSize];
    m_context->Digest(word.data(), word.size(), digest);

    // Hex digits interleaved with the word's bytes, the word repeated as often as needed.
    static const char kHex[] = "0123456789abcdef";
    char text[80];
    for (size_t i = 0; i < 40; ++i) {
        const unsigned char byte = digest[i / 2];
        text[2 * i] = kHex[(i % 2 == 0) ? (byte >> 4) : (byte & 0x0F)];
        text[2 * i + 1] = word[i % n];
    }

    m_context->Digest(text, sizeof text, digest);
    for (int round = 0; round < 1000; ++round) {
        unsigned char next[kSha1DigestSize];
        m_context->Digest(digest, sizeof digest, next);
        std::memcpy(digest, next, sizeof digest);
    }

    // The CRC register starts at 0, not FFFFFFFF; the stored hashes were made so.
    return int32_t(~Crc32Update(0, digest, sizeof digest));
}

std::string HashOemText(TOemHasher &hasher, std::string_view normalizedWord)
{
    return std::to_string(hasher.HashOem(normalizedWord));
}

} // namespace lookup
