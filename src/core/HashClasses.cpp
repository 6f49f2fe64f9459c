// TAbstractHash family: the digest life cycle, table-driven CRC-32, SHA-1 over OpenSSL's EVP.
#include "core/HashClasses.h"

#include <QFile>
#include <QIODevice>
#include <QSysInfo>
#include <QtEndian>
#include <array>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <type_traits>

namespace {

// libcrypto is bound at the first digest, not at start-up: loading and relocating it costs a
// short-lived process (dravok-find) more than its whole look-up, and most runs hash nothing.
struct TCrypto
{
    decltype(&::OPENSSL_init_crypto) init_crypto = nullptr;
    decltype(&::OpenSSL_version) version = nullptr;
    decltype(&::ERR_peek_last_error) peek_last_error = nullptr;
    decltype(&::ERR_clear_error) clear_error = nullptr;
    decltype(&::ERR_error_string_n) error_string_n = nullptr;
    decltype(&::EVP_MD_fetch) md_fetch = nullptr;
    decltype(&::EVP_MD_free) md_free = nullptr;
    decltype(&::EVP_MD_get_size) md_get_size = nullptr;
    decltype(&::EVP_MD_CTX_new) ctx_new = nullptr;
    decltype(&::EVP_MD_CTX_free) ctx_free = nullptr;
    decltype(&::EVP_MD_CTX_get0_md) ctx_get0_md = nullptr;
    decltype(&::EVP_DigestInit_ex) digest_init = nullptr;
    decltype(&::EVP_DigestUpdate) digest_update = nullptr;
    decltype(&::EVP_DigestFinal_ex) digest_final = nullptr;
    QString error; // why the library is not there; empty when it is
};

uint64_t g_cryptoInitOptions = 0;
bool g_cryptoInitOptionsSet = false;

const TCrypto &Crypto()
{
    static const TCrypto crypto = [] {
        TCrypto c;
        // The library of the version we were built against; it stays loaded for the process.
        const QByteArray file = "libcrypto.so." + QByteArray::number(OPENSSL_VERSION_MAJOR);
        void *handle = dlopen(file.constData(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            const char *why = dlerror();
            c.error = why ? QString::fromLocal8Bit(why) : QString::fromLatin1(file);
            return c;
        }
        bool complete = true;
        const auto bind = [&](auto &slot, const char *name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
            if (!slot) {
                complete = false;
                c.error = QString::fromLatin1(file) + QStringLiteral(" lacks ")
                    + QString::fromLatin1(name);
            }
        };
        bind(c.init_crypto, "OPENSSL_init_crypto");
        bind(c.version, "OpenSSL_version");
        bind(c.peek_last_error, "ERR_peek_last_error");
        bind(c.clear_error, "ERR_clear_error");
        bind(c.error_string_n, "ERR_error_string_n");
        bind(c.md_fetch, "EVP_MD_fetch");
        bind(c.md_free, "EVP_MD_free");
        bind(c.md_get_size, "EVP_MD_get_size");
        bind(c.ctx_new, "EVP_MD_CTX_new");
        bind(c.ctx_free, "EVP_MD_CTX_free");
        bind(c.ctx_get0_md, "EVP_MD_CTX_get0_md");
        bind(c.digest_init, "EVP_DigestInit_ex");
        bind(c.digest_update, "EVP_DigestUpdate");
        bind(c.digest_final, "EVP_DigestFinal_ex");
        if (!complete) {
            const QString error = c.error;
            c = TCrypto();
            c.error = error;
            return c;
        }
        if (g_cryptoInitOptionsSet)
            c.init_crypto(g_cryptoInitOptions, nullptr);
        return c;
    }();
    return crypto;
}

// The library, or EHashException with `what` and the reason it cannot be used.
const TCrypto &LoadedCrypto(const char *what)
{
    const TCrypto &c = Crypto();
    if (!c.init_crypto)
        throw EHashException(QLatin1StringView(what) + c.error);
    return c;
}

// The most recent OpenSSL error as text; the queue is emptied so that a later message does not
// pick up a stale entry.
QString OpenSslErrorText()
{
    const TCrypto &c = Crypto();
    if (!c.init_crypto)
        return c.error;
    const unsigned long code = c.peek_last_error();
    c.clear_error();
    if (code == 0)
        return QStringLiteral("no error reported by OpenSSL");
    char text[256];
    c.error_string_n(code, text, sizeof text);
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

// The provider's SHA-1, fetched once and shared by every instance. An explicitly fetched
// algorithm spares each digest OpenSSL's implicit look-up, which costs three times the digest of
// a short text; the OEM hash runs a thousand of those.
const EVP_MD *SharedSha1()
{
    struct TFetched
    {
        TFetched()
        {
            const TCrypto &c = Crypto();
            if (c.init_crypto && c.init_crypto(0, nullptr) == 1)
                md = c.md_fetch(nullptr, "SHA1", nullptr);
            if (!md)
                error = OpenSslErrorText();
        }
        ~TFetched()
        {
            if (md)
                Crypto().md_free(md);
        }
        EVP_MD *md = nullptr;
        QString error;
    };
    static const TFetched fetched;
    if (!fetched.md)
        throw EHashException(QStringLiteral("CryptoAPI initialization failed: ") + fetched.error);
    return fetched.md;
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

void SetOpenSslInitOptions(uint64_t options)
{
    g_cryptoInitOptions = options;
    g_cryptoInitOptionsSet = true;
}
