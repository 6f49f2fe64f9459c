// TSecureBuffer and SecureZero over libsodium, with wiped ordinary memory as the fallback.
#include "platform/SecureMemory.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Keeps secrets in blocks that are shut except between unlock() and lock(), which TSecureAccess
// pairs by scope. Both go through g_protect, shared by all buffers, so a replaced call affects
// existing ones too. The count of open unlocks decides when the protection really changes.
bool SodiumReady()
{
    // sodium_init() returns 1 when it was initialised before, which also counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

int SodiumProtect(void *data, bool readWrite)
{
    return readWrite ? sodium_mprotect_readwrite(data) : sodium_mprotect_noaccess(data);
}

TProtectCall g_protect = &SodiumProtect;
} // namespace

TProtectCall SetProtectCallForTesting(TProtectCall call)
{
    TProtectCall previous = g_protect;
    g_protect = call ? call : &SodiumProtect;
    return previous;
}

TSecureBuffer::TSecureBuffer(std::size_t size)
    : m_size(size)
{
    // A size of 0 still gets one byte, so m_data is never null after construction.
    const std::size_t bytes = size ? size : 1;
    if (SodiumReady())
        m_data = static_cast<unsigned char *>(sodium_malloc(bytes));
    if (m_data) {
        m_protected = true;
        std::memset(m_data, 0, bytes);
        if (g_protect(m_data, false) != 0) {
            // A block that cannot be shut is no guarded memory: give it back, wiped.
            sodium_free(m_data);
            m_data = nullptr;
            throw std::bad_alloc();
        }
    } else {
        m_data = static_cast<unsigned char *>(std::calloc(1, bytes));
        if (!m_data)
            throw std::bad_alloc();
    }
}

TSecureBuffer::~TSecureBuffer()
{
    if (m_protected) {
        sodium_mprotect_readwrite(m_data);
        sodium_free(m_data); // wipes before freeing
    } else {
        SecureZero(m_data, m_size ? m_size : 1);
        std::free(m_data);
    }
}

unsigned char *TSecureBuffer::unlock()
{
    // Only the outermost unlock changes the protection. A failure leaves the count at 0, so the
    // lock() in TSecureAccess's destructor then does nothing.
    if (m_protected && m_unlocked == 0 && g_protect(m_data, true) != 0)
        return nullptr;
    ++m_unlocked;
    return m_data;
}

bool TSecureBuffer::lock()
{
    if (!m_protected || m_unlocked == 0)
        return true;
    // After two unlocks the first lock only lowers the count to 1; the second shuts the block.
    if (--m_unlocked == 0 && g_protect(m_data, false) != 0)
        return false;
    return true;
}

void SecureZero(void *data, std::size_t size)
{
    if (data && size)
        sodium_memzero(data, size);
}

const char *SodiumVersion()
{
    return sodium_version_string();
}
