// TAbstractHash family: the digest life cycle, CRC-32 and SHA-1 over OpenSSL's EVP (both from
// the look-up layer, which binds libcrypto at the first digest).
#include "core/HashClasses.h"

#include "lookup/LookupCrypto.h"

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
#include <openssl/opensslv.h>

namespace {

using lookup::Crypto;
using lookup::TCrypto;

// The library, or EHashException with `what` and the reason it cannot be used.
const TCrypto &LoadedCrypto(const char *what)
{
    const TCrypto &c = Crypto();
    if (!c.init_crypto)
        throw EHashException(QLatin1StringView(what) + QString::fromStdString(c.error));
    return c;
}

QString OpenSslErrorText()
{
    return QString::fromStdString(lookup::OpenSslErrorText());
}

QString InterruptedText()
{
    return QStringLiteral("an earlier error interrupted this digest; reset it first");
}

[[noreturn]] void RaiseProviderError(const char *what)
{
    throw EHashException(QLatin1StringView(what) + OpenSslErrorText());
}

const EVP_MD *SharedSha1()
{
    std::string error;
    const EVP_MD *md = lookup::SharedSha1(error);
    if (!md)
        throw EHashException(QStringLiteral("CryptoAPI initialization failed: ")
                             + QString::fromStdString(error));
    return md;
}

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
    // Keeping other writers out while we read is a Windows share mode with no mandatory
    // counterpart here, so the file is simply opened for reading.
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
    SetRegister(lookup::Crc32Update(Register(), data, size_t(size)));
}

// TBaseCryptoApiHash

TBaseCryptoApiHash::TBaseCryptoApiHash(const EVP_MD *algorithm, int digestSize)
    : TAbstractHash(digestSize)
    , m_algorithm(algorithm)
{
    if (!m_algorithm)
        throw EHashException(QStringLiteral("CryptoAPI initialization failed: no algorithm"));
    TBaseCryptoApiHash::Reset();
    TBaseCryptoApiHash::InitHash();
}

void TBaseCryptoApiHash::TContextFree::operator()(EVP_MD_CTX *context) const
{
    Crypto().ctx_free(context);
}

void TBaseCryptoApiHash::InitHash()
{
    if (m_active)
        return;
    const TCrypto &c = LoadedCrypto("CryptoAPI: Unable to create hash object: ");
    if (!m_context) {
        m_context.reset(c.ctx_new());
        if (!m_context)
            RaiseProviderError("CryptoAPI: Unable to create hash object: ");
    }
    if (c.digest_init(m_context.get(), m_algorithm, nullptr) != 1
        || c.md_get_size(c.ctx_get0_md(m_context.get())) != DigestSize())
        RaiseProviderError("CryptoAPI: Unable to create hash object: ");
    m_active = true;
}

void TBaseCryptoApiHash::DoneHash()
{
    // The context's memory is kept for the next InitHash, which starts it afresh.
    m_active = false;
}

void TBaseCryptoApiHash::Update(const void *data, qsizetype size)
{
    TAbstractHash::Update(data, size);
    if (m_failed)
        throw EHashException(QStringLiteral("CryptoAPI: Unable to hash data: ")
                             + InterruptedText());
    // A handle lost to a failed Reset is made again rather than used as null.
    InitHash();
    if (size > 0 && Crypto().digest_update(m_context.get(), data, size_t(size)) != 1) {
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
    if (Crypto().digest_final(m_context.get(), DigestBuffer(), &length) != 1
        || int(length) != DigestSize()) {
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
    : TBaseCryptoApiHash(SharedSha1(), 20)
{
}

QString OpenSslVersion()
{
    const TCrypto &c = Crypto();
    return c.version ? QString::fromLatin1(c.version(OPENSSL_VERSION_STRING)) : QString();
}
