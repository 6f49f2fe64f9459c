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
    TOemHasher();
    ~TOemHasher();
    TOemHasher(const TOemHasher &) = delete;
    TOemHasher &operator=(const TOemHasher &) = delete;

    // Throws TLookupError (Hash) for an empty word or one with a character NormalizeOem never
    // produces, and when the SHA-1 provider fails.
    int32_t HashOem(std::string_view normalizedWord);

private:
    struct TContext;
    std::unique_ptr<TContext> m_context; // made at the first hash
};

// HashOem as decimal text with a leading minus sign for negative values: the form stored in
// OEM.OEM and written into the OEM condition.
std::string HashOemText(TOemHasher &hasher, std::string_view normalizedWord);

} // namespace lookup
