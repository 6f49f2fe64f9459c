// NormalizeOem and TOemHasher: look-alike folding of OEM words, the SHA-1/CRC-32 search hash.
#include "core/OemHasher.h"

#include <cstring>

namespace {

constexpr char16_t CyrillicA = u'\u0410';
constexpr char16_t CyrillicYa = u'\u042F';
constexpr char16_t CyrillicYo = u'\u0401';

struct TLookAlike
{
    char16_t typed;
    char16_t becomes;
};

// Upper-case letters that are typed for the Latin letters or digits they look like.
constexpr TLookAlike LookAlikes[] = {
    {u'\u0423', u'Y'}, // У
    {u'\u041A', u'K'}, // К
    {u'\u0401', u'E'}, // Ё
    {u'\u0415', u'E'}, // Е
    {u'\u041D', u'H'}, // Н
    {u'\u0417', u'3'}, // З
    {u'\u0425', u'X'}, // Х
    {u'\u0412', u'B'}, // В
    {u'\u0410', u'A'}, // А
    {u'\u0420', u'P'}, // Р
    {u'\u041E', u'0'}, // О
    {u'\u0421', u'C'}, // С
    {u'\u041C', u'M'}, // М
    {u'\u0422', u'T'}, // Т
    {u'O', u'0'},
};

char16_t LookAlikeOf(char16_t c)
{
    for (const TLookAlike &entry : LookAlikes) {
        if (entry.typed == c)
            return entry.becomes;
    }
    return c;
}

bool IsCyrillicCapital(char16_t c)
{
    return (c >= CyrillicA && c <= CyrillicYa) || c == CyrillicYo;
}

// The one byte a character of a normalised word counts as: ASCII, or Windows-1251 for the
// Cyrillic capitals (А..Я = 192..223, Ё = 168). 0 for anything else.
quint8 OemByte(char16_t c)
{
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
        return quint8(c);
    if (c >= CyrillicA && c <= CyrillicYa)
        return quint8(192 + (c - CyrillicA));
    if (c == CyrillicYo)
        return 168;
    return 0;
}

} // namespace

QString NormalizeOem(const QString &word)
{
    QString result;
    result.reserve(word.size());
    for (const QChar ch : word) {
        // Simple case mapping, one character for one: full mappings such as ß to SS would put
        // letters into the number that were never typed.
        const char16_t c = ch.toUpper().unicode();
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z' && c != u'O'))
            result.append(QChar(c));
        else if (c == u'O' || IsCyrillicCapital(c))
            result.append(QChar(LookAlikeOf(c)));
    }
    return result;
}

// The SHA-1 digest is made at the first hash: a search without OEM words never loads libcrypto.
TOemHasher::TOemHasher()
    : m_digest(kSha1DigestSize, '\0')
{
    CreateChecksum();
}

TOemHasher::~TOemHasher() = default;

void TOemHasher::CreateChecksum()
{
    m_crc32 = std::make_unique<TCrc32Hash>();
}

qint32 TOemHasher::HashOem(const QString &normalizedWord)
{
    const qsizetype n = normalizedWord.size();
    if (n == 0)
        throw EHashException(QStringLiteral("An empty OEM number has no search hash."));
    QByteArray word(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = OemByte(normalizedWord.at(i).unicode());
        if (b == 0)
            throw EHashException(
                QStringLiteral("\"%1\" is not a normalised OEM number.").arg(normalizedWord));
        word[i] = char(b);
    }

    if (!m_sha1)
        m_sha1 = std::make_unique<TSha1Hash>();
    m_sha1->Reset();
    m_sha1->UpdateString(word);
    const QByteArray hex = m_sha1->Digest().toHex();

    // Hex digits interleaved with the word's bytes, the word repeated as often as needed.
    char text[80];
    for (qsizetype i = 0; i < 40; ++i) {
        text[2 * i] = hex[i];
        text[2 * i + 1] = word[i % n];
    }

    const int size = m_digest.size();
    m_sha1->Reset();
    m_sha1->Update(text, sizeof text);
    std::memcpy(m_digest.data(), m_sha1->Digest().constData(), size);
    for (int round = 0; round < 1000; ++round) {
        m_sha1->Reset();
        m_sha1->Update(m_digest.constData(), size);
        std::memcpy(m_digest.data(), m_sha1->Digest().constData(), size);
    }

    // After Reset the CRC register starts at 0, not FFFFFFFF; the stored hashes were made so.
    m_crc32->Reset();
    m_crc32->Update(m_digest.constData(), size);
    return qint32(m_crc32->Value32());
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
