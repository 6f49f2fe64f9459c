// TCrypto, Crypto, SetOpenSslInitOptions: libcrypto bound at the first digest.
#pragma once

#include <cstdint>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <string>

namespace lookup {

// libcrypto's own SHA-1 routines (SHA1_Init, SHA1_Update, SHA1_Final), which need none of
// OpenSSL's provider machinery; all three or none.
struct TSha1Routines
{
    int (*init)(SHA_CTX *) = nullptr;
    int (*update)(SHA_CTX *, const void *, size_t) = nullptr;
    int (*final)(unsigned char *, SHA_CTX *) = nullptr;
};

// The entry points of libcrypto that the digests use. libcrypto is loaded at the first use,
// not at start-up: loading and relocating it costs a short-lived process (dravok-find) more
// than its whole look-up, and most runs hash nothing.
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
    // The plain SHA-1 routines: starting the provider machinery costs a one-look-up process
    // about as much as loading the library. Null when the library was built without them
    // (OpenSSL marks them deprecated); the provider's SHA-1 serves then.
    TSha1Routines sha1;
    std::string error; // why the library is not there; empty when it is
};

// The library, loaded once for the process; `init_crypto` is null when it is not there.
// Loading does not initialise OpenSSL: SharedSha1 does, with the options set below.
const TCrypto &Crypto();

// The most recent OpenSSL error as text; the queue is emptied so that a later message does not
// pick up a stale entry.
std::string OpenSslErrorText();

// The provider's SHA-1, fetched once and shared; null (with the reason in `error`) when it
// cannot be had. An explicitly fetched algorithm spares each digest OpenSSL's implicit look-up.
const EVP_MD *SharedSha1(std::string &error);

// The options (OPENSSL_INIT_*) OpenSSL is initialised with before its provider's first digest;
// call it before the first digest.
void SetOpenSslInitOptions(uint64_t options);

// SHA-1 routines linked into the program itself (from libcrypto's static archive), which the
// OEM hash then uses without loading the shared library at all; set once, before the first hash.
void SetLinkedSha1(const TSha1Routines &routines);
// Those routines, or null when the program linked none.
const TSha1Routines *LinkedSha1();

// CRC-32 (reflected polynomial EDB88320) of `size` bytes fed into the register `crc`.
uint32_t Crc32Update(uint32_t crc, const void *data, size_t size);

} // namespace lookup
