// TOemHasher, NormalizeOem, HashOemText: the normalised OEM word and its 32-bit search hash.
#pragma once

#include "core/HashClasses.h"
#include "lookup/OemHash.h"

#include <QByteArray>
#include <QString>

// The normalised form of one typed OEM word: upper case; digits and Latin letters kept, Cyrillic
// look-alikes and the Latin O replaced (O and Cyrillic О become the digit 0, Cyrillic З the
// digit 3), other Cyrillic capitals kept, everything else dropped. May be empty.
QString NormalizeOem(const QString &word);

// The catalogue's 32-bit search hash of a normalised OEM word: 1002 SHA-1 digests and one
// CRC-32. Not re-entrant: one SHA-1 object and one buffer serve every call.
class TOemHasher
{
public:
    TOemHasher();
    virtual ~TOemHasher();
    TOemHasher(const TOemHasher &) = delete;
    TOemHasher &operator=(const TOemHasher &) = delete;

    // Throws EHashException for an empty word or one with a character NormalizeOem never
    // produces, and when the SHA-1 provider fails.
    virtual qint32 HashOem(const QString &normalizedWord);

private:
    lookup::TOemHasher m_hasher; // the look-up layer's, so every caller hashes alike
};

// HashOem as decimal text with a leading minus sign for negative values: the form stored in
// OEM.OEM and written into the OEM condition.
QString HashOemText(TOemHasher &hasher, const QString &normalizedWord);

// The same with a hasher of its own, for callers that hash now and then (tools, tests).
QString HashOemText(const QString &normalizedWord);
