// TSecureBuffer and SecureZero over libsodium, with wiped ordinary memory as the fallback.
#include "platform/SecureMemory.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

TSecureBuffer::TSecureBuffer(std::size_t size)
    : m_size(size)
{
    const std::size_t bytes = size ? size : 1;
    if (SodiumReady())
        m_data = static_cast<unsigned char *>(sodium_malloc(bytes));
    if (m_data) {
        m_protected = true;
        std::memset(m_data, 0, bytes);
        sodium_mprotect_noaccess(m_data);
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
    if (m_protected && m_unlocked++ == 0)
        sodium_mprotect_readwrite(m_data);
    return m_data;
}

void TSecureBuffer::lock()
{
    if (m_protected && m_unlocked > 0 && --m_unlocked == 0)
        sodium_mprotect_noaccess(m_data);
}

void SecureZero(void *data, std::size_t size)
{
    if (data && size)
        sodium_memzero(data, size);
}
