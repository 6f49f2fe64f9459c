#include "HashClasses.h"

#include <QFile>
#include <QIODevice>
#include <QSysInfo>
#include <QtEndian>
#include <array>
#include <cstring>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

namespace {

// The most recent OpenSSL error as text; the queue is emptied so that a later message does not
// pick up a stale entry.
QString OpenSslErrorText()
{
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("no error reported by OpenSSL");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

QString InterruptedText()
{
    return QStringLiteral("an earlier error interrupted this digest; reset it first");
}

[[noreturn]] void RaiseProviderError(const char *what)
{
    throw EHashException(QLatin1StringView(what) + OpenSslErrorText());
}

// OpenSSL initialises itself on first use; asking once up front turns a broken installation into
// the family's initialisation error instead of a failure deep inside a digest.
void EnsureProviderReady()
{
    static const bool ready = OPENSSL_init_crypto(0, nullptr) == 1;
    if (!ready)
        RaiseProviderError("CryptoAPI initialization failed: ");
}

constexpr std::array<quint32, 256> MakeCrc32Table()
{
    std::array<quint32, 256> table {};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> Crc32Table = MakeCrc32Table();

} // namespace

// TAbstractHash

TAbstractHash::TAbstractHash(int digestSize)
    : m_digestSize(digestSize)
{
    if (digestSize <= 0)
        throw EHashException(QStringLiteral("Hash lenght is undefined."));
    m_digest = QByteArray(digestSize, '\0');
}

void TAbstractHash::Update(const void *, qsizetype)
{
    if (m_finished)
        Reset();
}

void TAbstractHash::Finish()
{
    m_finished = true;
}

const QByteArray &TAbstractHash::Digest()
{
    if (!m_finished)
        Finish();
    return m_digest;
}

QString TAbstractHash::DigestHex()
{
    return QString::fromLatin1(Digest().toHex());
}

void TAbstractHash::Reset()
{
    m_finished = false;
    m_digest.fill('\0');
}

void TAbstractHash::UpdateString(QByteArrayView bytes)
{
    Update(bytes.data(), bytes.size());
}

void TAbstractHash::UpdateWideString(QStringView text)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        Update(text.utf16(), text.size() * qsizetype(sizeof(char16_t)));
    } else {
        QByteArray bytes(text.size() * qsizetype(sizeof(char16_t)), Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
        Update(bytes.constData(), bytes.size());
    }
}

void TAbstractHash::UpdateStream(QIODevice &stream)
{
    if (!stream.isReadable())
        throw EHashException(
            QStringLiteral("Unable to read the stream: it is not open for reading."));
    const auto buffer = std::make_unique<char[]>(StreamBlockSize);
    for (;;) {
        const qint64 count = stream.read(buffer.get(), StreamBlockSize);
        if (count < 0)
            throw EHashException(
                QStringLiteral("Unable to read the stream: %1").arg(stream.errorString()));
        if (count == 0)
            break;
        Update(buffer.get(), count);
    }
}

void TAbstractHash::UpdateFile(const QString &fileName)
{
    // Others may not write while we read is a Windows share mode; Linux has no mandatory
    // counterpart, so the file is simply opened for reading.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EHashException(
            QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    UpdateStream(file);
}

// TAbstract32BitHash

TAbstract32BitHash::TAbstract32BitHash()
    : TAbstractHash(4)
{
}

quint32 TAbstract32BitHash::Value32()
{
    return qFromLittleEndian<quint32>(Digest().constData());
}

QString TAbstract32BitHash::DigestHex()
{
    return QStringLiteral("%1").arg(Value32(), 8, 16, QLatin1Char('0'));
}

quint32 TAbstract32BitHash::Register() const
{
    return qFromLittleEndian<quint32>(DigestBuffer());
}

void TAbstract32BitHash::SetRegister(quint32 value)
{
    qToLittleEndian(value, DigestBuffer());
}

// TBaseCrc32Hash

TBaseCrc32Hash::TBaseCrc32Hash()
{
    // The root's construction sequence: Reset, then InitHash (register FFFFFFFF).
    TBaseCrc32Hash::Reset();
    TBaseCrc32Hash::InitHash();
}

void TBaseCrc32Hash::InitHash()
{
    SetRegister(0xFFFFFFFFu);
}

void TBaseCrc32Hash::DoneHash() { }

void TBaseCrc32Hash::Finish()
{
    if (Finished())
        return;
    TAbstract32BitHash::Finish();
    SetRegister(~Register());
}

void TBaseCrc32Hash::Reset()
{
    DoneHash();
    InitHash();
    TAbstract32BitHash::Reset();
}

// TCustomCrc32Hash

void TCustomCrc32Hash::Update(const void *data, qsizetype size)
{
    TBaseCrc32Hash::Update(data, size);
    const auto *bytes = static_cast<const quint8 *>(data);
    quint32 crc = Register();
    for (qsizetype i = 0; i < size; ++i)
        crc = Crc32Table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    SetRegister(crc);
}

// TBaseCryptoApiHash

TBaseCryptoApiHash::TBaseCryptoApiHash(const EVP_MD *algorithm, int digestSize)
    : TAbstractHash(digestSize)
    , m_algorithm(algorithm)
{
    EnsureProviderReady();
    if (!m_algorithm)
        RaiseProviderError("CryptoAPI initialization failed: ");
    TBaseCryptoApiHash::Reset();
    TBaseCryptoApiHash::InitHash();
}

TBaseCryptoApiHash::~TBaseCryptoApiHash()
{
    EVP_MD_CTX_free(m_handle);
}

void TBaseCryptoApiHash::InitHash()
{
    if (m_handle)
        return;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (!context || EVP_DigestInit_ex(context, m_algorithm, nullptr) != 1
        || EVP_MD_CTX_get_size(context) != DigestSize()) {
        EVP_MD_CTX_free(context);
        RaiseProviderError("CryptoAPI: Unable to create hash object: ");
    }
    m_handle = context;
}

void TBaseCryptoApiHash::DoneHash()
{
    EVP_MD_CTX_free(m_handle);
    m_handle = nullptr;
}

void TBaseCryptoApiHash::Update(const void *data, qsizetype size)
{
    TAbstractHash::Update(data, size);
    if (m_failed)
        throw EHashException(QStringLiteral("CryptoAPI: Unable to hash data: ")
                             + InterruptedText());
    // A handle lost to a failed Reset is made again rather than used as null.
    InitHash();
    if (size > 0 && EVP_DigestUpdate(m_handle, data, size_t(size)) != 1) {
        Fail();
        RaiseProviderError("CryptoAPI: Unable to hash data: ");
    }
}

void TBaseCryptoApiHash::Finish()
{
    if (Finished())
        return;
    // A digest that lost data to a failure never yields a value; and the value is read before
    // the digest counts as finished, so a failure is raised again by the next Digest instead of
    // leaving a zero digest behind as if it were the result.
    if (m_failed)
        throw EHashException(QStringLiteral("CryptoAPI: Unable to get hash value: ")
                             + InterruptedText());
    InitHash();
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_handle, DigestBuffer(), &length) != 1 || int(length) != DigestSize()) {
        Fail();
        RaiseProviderError("CryptoAPI: Unable to get hash value: ");
    }
    TAbstractHash::Finish();
}

void TBaseCryptoApiHash::Fail()
{
    DoneHash();
    m_failed = true;
}

void TBaseCryptoApiHash::Reset()
{
    TAbstractHash::Reset();
    m_failed = false;
    if (HasHandle())
        DoneHash();
    InitHash();
}

// TCustomSha1Hash

TCustomSha1Hash::TCustomSha1Hash()
    : TBaseCryptoApiHash(EVP_sha1(), 20)
{
}
