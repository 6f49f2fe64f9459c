// NormalizeOemQt, HashOemQt, HashOemTextQt: the look-up layer's OEM rules for QString callers.
#include "core/OemHasher.h"

#include "lookup/LookupError.h"
#include "lookup/LookupText.h"

// Carries the look-up layer's OEM functions over to QString: words go in as UTF-8 std::string, and
// hashes come back as numbers or decimal text.
QString NormalizeOemQt(const QString &word)
{
    return QString::fromStdString(lookup::NormalizeOem(word.toStdString()));
}

qint32 HashOemQt(lookup::TOemHasher &hasher, const QString &normalizedWord)
{
    try {
        // Only TLookupError is turned into EHashException; another exception type passes through
        // unchanged.
        return hasher.HashOem(normalizedWord.toStdString());
    } catch (const lookup::TLookupError &e) {
        throw EHashException(QString::fromStdString(e.what()));
    }
}

QString HashOemTextQt(lookup::TOemHasher &hasher, const QString &normalizedWord)
{
    return QString::number(HashOemQt(hasher, normalizedWord));
}

QString HashOemTextQt(const QString &normalizedWord)
{
    lookup::TOemHasher hasher;
    return HashOemTextQt(hasher, normalizedWord);
}
