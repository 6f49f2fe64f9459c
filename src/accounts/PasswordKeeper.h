// TPasswordKeeper: the current user's password in guarded memory, with its MD5 digest.
#pragma once

#include "core/Exceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>

class TSecureBuffer;

DRAVOK_DECLARE_EXCEPTION(EPasswordKeeperError, EComCodeException)

// Holds the current user's password for the life of the process. The clear text lives only in a
// guarded buffer (libsodium: locked in memory, inaccessible while not in use, wiped when freed);
// beside it the keeper holds the password's MD5 digest in upper-case hexadecimal, which the user
// database stores and compares.
class TPasswordKeeper
{
public:
    // How the buffer is protected: 0 not at all (ordinary memory, still wiped), 3 libsodium's
    // guarded memory. (1 and 2 are the two Windows services.)
    enum Method : uint8_t { kNoProtection = 0, kAdvapi = 1, kCrypt32 = 2, kSodium = 3 };
    static constexpr uint32_t kBlockSize = 16;

    TPasswordKeeper();
    ~TPasswordKeeper();
    TPasswordKeeper(const TPasswordKeeper &) = delete;
    TPasswordKeeper &operator=(const TPasswordKeeper &) = delete;

    // The password bytes (the user's code page: UTF-8 here). Replaces the kept one and its digest.
    void SetPassword(QByteArrayView password);
    // The typed text; converted to the local 8-bit encoding first.
    void SetPassword(const QString &password);
    // A copy of the clear text; the caller wipes it when done (WipeBytes).
    QByteArray GetPassword() const;
    int32_t PasswordLength() const { return int32_t(m_length); }
    // 32 upper-case hexadecimal digits; the digest of no bytes for an empty password.
    QString Digest() const { return QString::fromLatin1(m_digest); }

    uint8_t ProtectionMethod() const { return m_method; }
    uint32_t Capacity() const { return m_capacity; }
    // A multiple of the block size, always larger than the length: 0 needs 16, 16 needs 32.
    static uint32_t NeededSize(uint32_t length) { return kBlockSize * (length / kBlockSize + 1); }

private:
    void WipeDigest();
    // Access to the guarded block; a failed protection call empties the keeper and raises
    // "(code) message".
    unsigned char *OpenBuffer() const;
    void CloseBuffer() const;
    [[noreturn]] void FailProtection(int code) const;

    uint8_t m_method = kNoProtection;
    mutable std::unique_ptr<TSecureBuffer> m_buffer;
    mutable uint32_t m_capacity = 0;
    mutable uint32_t m_length = 0;
    QByteArray m_digest;
};

// The one keeper of the process, created at start-up and released at shutdown.
TPasswordKeeper *PasswordKeeper();
TPasswordKeeper &CreatePasswordKeeper();
void ReleasePasswordKeeper();
