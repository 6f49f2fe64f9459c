// TPasswordKeeper: buffer sizing, password and digest, and the one keeper of the process.
#include "accounts/PasswordKeeper.h"

#include "platform/SecureMemory.h"
#include "core/Md5.h"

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
            throw EPasswordKeeperError(QStringLiteral("(%1) %2").arg(ENOMEM).arg(
                QString::fromLocal8Bit(std::strerror(ENOMEM))));
        }
        m_capacity = needed;
        m_method = m_buffer->isProtected() ? kSodium : kNoProtection;
    }
    m_length = n;
    {
        TSecureAccess access(*m_buffer);
        // The password, then zeros up to the capacity (over what a longer one left behind).
        std::memset(access.data(), 0, m_capacity);
        if (n > 0)
            std::memcpy(access.data(), password.data(), n);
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
        TSecureAccess access(*m_buffer);
        std::memcpy(result.data(), access.data(), m_length);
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
