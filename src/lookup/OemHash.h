// lookup::TOemHasher, HashOemText: the catalogue's 32-bit search hash of a normalised OEM word.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lookup {

// The catalogue's 32-bit search hash of a normalised OEM word (NormalizeOem, lookup/LookupText.h):
// 1002 SHA-1 digests and one CRC-32. Not re-entrant: one digest context serves every call.
// libcrypto is loaded at the first hash.
class TOemHasher
{
public:
    // Where the digests come from: libcrypto's plain SHA-1 routines, linked into the program
    // (SetLinkedSha1) or else from the shared library when it has them, so that a look-up never
    // starts OpenSSL's provider machinery; failing both, the provider's SHA-1. Provider asks for
    // the provider's always. All give the same digests.
    enum class TRoute { Fastest, Provider };

    explicit TOemHasher(TRoute route = TRoute::Fastest);
    ~TOemHasher();
    TOemHasher(const TOemHasher &) = delete;
    TOemHasher &operator=(const TOemHasher &) = delete;

    // Throws TLookupError (Hash) for an empty word or one with a character NormalizeOem never
    // produces, and when the SHA-1 provider fails.
    int32_t HashOem(std::string_view normalizedWord);

private:
    struct TContext;
    TRoute m_route;
    std::unique_ptr<TContext> m_context; // made at the first hash
};

// HashOem as decimal text with a leading minus sign for negative values: the form stored in
// OEM.OEM and written into the OEM condition.
std::string HashOemText(TOemHasher &hasher, std::string_view normalizedWord);

} // namespace lookup
