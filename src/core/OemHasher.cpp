// NormalizeOem and TOemHasher: the look-up layer's OEM rules for QString callers.
#include "core/OemHasher.h"

#include "lookup/LookupError.h"
#include "lookup/LookupText.h"

QString NormalizeOem(const QString &word)
{
    return QString::fromStdString(lookup::NormalizeOem(word.toStdString()));
}

TOemHasher::TOemHasher() = default;

TOemHasher::~TOemHasher() = default;

qint32 TOemHasher::HashOem(const QString &normalizedWord)
{
    try {
        return m_hasher.HashOem(normalizedWord.toStdString());
    } catch (const lookup::TLookupError &e) {
        throw EHashException(QString::fromStdString(e.what()));
    }
}

QString HashOemText(TOemHasher &hasher, const QString &normalizedWord)
{
    return QString::number(hasher.HashOem(normalizedWord));
}

QString HashOemText(const QString &normalizedWord)
{
    TOemHasher hasher;
    return HashOemText(hasher, normalizedWord);
}
