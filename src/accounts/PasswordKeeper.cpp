// TPasswordKeeper: buffer sizing, password and digest, and the one keeper of the process.
#include "accounts/PasswordKeeper.h"

#include "core/Md5.h"
#include "platform/SecureMemory.h"

#include <cerrno>
#include <cstring>
#include <new>

TPasswordKeeper::TPasswordKeeper()
{
    SetPassword(QByteArrayView());
}

TPasswordKeeper::~TPasswordKeeper()
{
    m_buffer.reset(); // wipes the block before freeing it
    m_capacity = 0;
    m_length = 0;
    WipeDigest();
}

void TPasswordKeeper::WipeDigest()
{
    if (!m_digest.isEmpty())
        SecureZero(m_digest.data(), size_t(m_digest.size()));
    m_digest.clear();
}

namespace {
QString SystemMessage(int code)
{
    return QStringLiteral("(%1) %2").arg(code).arg(QString::fromLocal8Bit(std::strerror(code)));
}
} // namespace

void TPasswordKeeper::FailProtection(int code) const
{
    // No clear text may stay readable: the block goes (wiped as it is freed), the keeper is empty.
    m_buffer.reset();
    m_capacity = 0;
    m_length = 0;
    const_cast<TPasswordKeeper *>(this)->WipeDigest();
    throw EPasswordKeeperError(SystemMessage(code ? code : EFAULT));
}

unsigned char *TPasswordKeeper::OpenBuffer() const
{
    unsigned char *data = m_buffer->unlock();
    if (!data)
        FailProtection(errno);
    return data;
}

void TPasswordKeeper::CloseBuffer() const
{
    if (!m_buffer->lock()) {
        const int code = errno;
        // Still readable: wipe what it holds before it goes.
        if (unsigned char *data = m_buffer->unlock())
            std::memset(data, 0, m_capacity);
        FailProtection(code);
    }
}

void TPasswordKeeper::SetPassword(QByteArrayView password)
{
    const auto n = uint32_t(password.size());
    const uint32_t needed = NeededSize(n);
    if (m_capacity < needed) {
        // The old block is wiped as it goes; a larger one takes its place (never a smaller one).
        m_buffer.reset();
        m_capacity = 0;
        try {
            m_buffer = std::make_unique<TSecureBuffer>(needed);
        } catch (const std::bad_alloc &) {
            m_length = 0;
            WipeDigest();
            throw EPasswordKeeperError(SystemMessage(ENOMEM));
        }
        m_capacity = needed;
        m_method = m_buffer->isProtected() ? kSodium : kNoProtection;
    }
    m_length = n;
    {
        unsigned char *data = OpenBuffer();
        // The password, then zeros up to the capacity (over what a longer one left behind).
        std::memset(data, 0, m_capacity);
        if (n > 0)
            std::memcpy(data, password.data(), n);
        CloseBuffer();
    }
    WipeDigest();
    m_digest = DigestToHex(MD5String(password)).toLatin1();
}

void TPasswordKeeper::SetPassword(const QString &password)
{
    QByteArray bytes = password.toLocal8Bit();
    SetPassword(QByteArrayView(bytes));
    SecureZero(bytes.data(), size_t(bytes.size()));
}

QByteArray TPasswordKeeper::GetPassword() const
{
    QByteArray result(qsizetype(m_length), Qt::Uninitialized);
    if (m_length > 0) {
        const unsigned char *data = OpenBuffer();
        std::memcpy(result.data(), data, m_length);
        try {
            CloseBuffer();
        } catch (...) {
            SecureZero(result.data(), size_t(result.size()));
            throw;
        }
    }
    return result;
}

namespace {
std::unique_ptr<TPasswordKeeper> &KeeperSlot()
{
    static std::unique_ptr<TPasswordKeeper> keeper;
    return keeper;
}
} // namespace

TPasswordKeeper *PasswordKeeper()
{
    return KeeperSlot().get();
}

TPasswordKeeper &CreatePasswordKeeper()
{
    auto &slot = KeeperSlot();
    if (!slot)
        slot = std::make_unique<TPasswordKeeper>();
    return *slot;
}

void ReleasePasswordKeeper()
{
    KeeperSlot().reset();
}
