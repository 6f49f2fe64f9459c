// TSecureBuffer, TSecureAccess, SecureZero: guarded memory for secrets and scoped access to it.
#pragma once

#include <cstddef>

// A block of memory for secrets: allocated with libsodium's guarded allocator (locked in memory,
// guard pages around it), kept inaccessible while not in use and wiped when freed. When libsodium
// cannot allocate, it falls back to ordinary memory that is still wiped (isProtected() false).
class TSecureBuffer
{
public:
    explicit TSecureBuffer(std::size_t size);
    ~TSecureBuffer();
    TSecureBuffer(const TSecureBuffer &) = delete;
    TSecureBuffer &operator=(const TSecureBuffer &) = delete;

    std::size_t size() const { return m_size; }
    bool isProtected() const { return m_protected; }

    // Makes the block readable and writable until the matching lock(); calls may nest. Null
    // when the protection call failed (errno tells why); the block is then not accessible.
    unsigned char *unlock();
    // False when the block could not be made inaccessible again (errno tells why); it is then
    // still readable, so the caller must wipe it.
    bool lock();

private:
    unsigned char *m_data = nullptr;
    std::size_t m_size = 0;
    bool m_protected = false;
    int m_unlocked = 0;
};

// Scoped access to a secure buffer.
class TSecureAccess
{
public:
    explicit TSecureAccess(TSecureBuffer &buffer)
        : m_buffer(buffer)
        , m_data(buffer.unlock())
    {
    }
    ~TSecureAccess() { m_buffer.lock(); }
    TSecureAccess(const TSecureAccess &) = delete;
    TSecureAccess &operator=(const TSecureAccess &) = delete;
    unsigned char *data() const { return m_data; }

private:
    TSecureBuffer &m_buffer;
    unsigned char *m_data;
};

// The call that switches a guarded block between no access and read-write (0 on success, -1 with
// errno on failure). Tests replace it to see failures handled; returns the call it replaces.
using TProtectCall = int (*)(void *data, bool readWrite);
TProtectCall SetProtectCallForTesting(TProtectCall call);

// Overwrites memory in a way the compiler cannot drop.
void SecureZero(void *data, std::size_t size);

// The version of the libsodium the program runs with ("1.0.18").
const char *SodiumVersion();
