// Crypto, SharedSha1, OpenSslErrorText, Crc32Update: libcrypto's loader and the CRC-32 table.
#include "lookup/LookupCrypto.h"

#include <array>
#include <dlfcn.h>
#include <openssl/opensslv.h>
#include <type_traits>

namespace lookup {

namespace {

// Set by SetOpenSslInitOptions and read when SharedSha1 makes its one fetch, so a value stored
// after that has no effect.
uint64_t g_cryptoInitOptions = 0;
bool g_cryptoInitOptionsSet = false;
TSha1Routines g_linkedSha1;

// Entry n is what eight shift steps make of byte n, so Crc32Update needs one look-up per byte.
// Byte 0x80 becomes 1 after seven shifts, and the eighth turns it into 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrc32Table()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();

} // namespace

const TCrypto &Crypto()
{
    // Built once, on the first call. A failed load is kept as well and is not tried again.
    static const TCrypto crypto = [] {
        TCrypto c;
        // The library of the version we were built against; it stays loaded for the process.
        const std::string file = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
        // RTLD_NOW resolves the library's functions here, so a broken one fails at this check and
        // not in the middle of a digest.
        void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            const char *why = dlerror();
            c.error = why ? std::string(why) : file;
            return c;
        }
        bool complete = true;
        // The slot's declared type decides the cast. When several names are missing, the last one
        // is reported.
        const auto bind = [&](auto &slot, const char *name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
            if (!slot) {
                complete = false;
                c.error = file + " lacks " + name;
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
            // Callers test `init_crypto` alone, so a partly bound table is emptied. The message is
            // saved first because the reset clears it.
            const std::string error = c.error;
            c = TCrypto();
            c.error = error;
            return c;
        }
        TSha1Routines sha1;
        sha1.init = reinterpret_cast<decltype(sha1.init)>(dlsym(handle, "SHA1_Init"));
        sha1.update = reinterpret_cast<decltype(sha1.update)>(dlsym(handle, "SHA1_Update"));
        sha1.final = reinterpret_cast<decltype(sha1.final)>(dlsym(handle, "SHA1_Final"));
        // A missing SHA-1 routine is no error, unlike the names bound above.
        if (sha1.init && sha1.update && sha1.final)
            c.sha1 = sha1;
        return c;
    }();
    return crypto;
}

std::string OpenSslErrorText()
{
    const TCrypto &c = Crypto();
    // Without the library there is no error queue to ask, so the load error answers.
    if (!c.init_crypto)
        return c.error;
    const unsigned long code = c.peek_last_error();
    c.clear_error();
    if (code == 0)
        return "no error reported by OpenSSL";
    char text[256];
    c.error_string_n(code, text, sizeof text);
    return text;
}

const EVP_MD *SharedSha1(std::string &error)
{
    struct TFetched
    {
        TFetched()
        {
            // Crypto's static is complete before this object is, so it is destroyed later and
            // md_free can still be called in the destructor.
            const TCrypto &c = Crypto();
            // Initialisation has to precede the fetch, which would otherwise initialise OpenSSL
            // with its defaults.
            if (c.init_crypto
                && c.init_crypto(g_cryptoInitOptionsSet ? g_cryptoInitOptions : 0, nullptr) == 1)
                md = c.md_fetch(nullptr, "SHA1", nullptr);
            if (!md)
                error = OpenSslErrorText();
        }
        ~TFetched()
        {
            if (md)
                Crypto().md_free(md);
        }
        TFetched(const TFetched &) = delete;
        TFetched &operator=(const TFetched &) = delete;
        EVP_MD *md = nullptr;
        std::string error;
    };
    static const TFetched fetched;
    if (!fetched.md)
        error = fetched.error;
    return fetched.md;
}

void SetOpenSslInitOptions(uint64_t options)
{
    g_cryptoInitOptions = options;
    g_cryptoInitOptionsSet = true;
}

void SetLinkedSha1(const TSha1Routines &routines)
{
    // An incomplete set is stored as an empty one, which lets LinkedSha1 test `init` alone.
    g_linkedSha1
        = (routines.init && routines.update && routines.final) ? routines : TSha1Routines();
}

const TSha1Routines *LinkedSha1()
{
    return g_linkedSha1.init ? &g_linkedSha1 : nullptr;
}

uint32_t Crc32Update(uint32_t crc, const void *data, size_t size)
{
    // The register is neither inverted at the start nor at the end. Passing the result back in as
    // `crc` continues the sum over the next block.
    const auto *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i)
        crc = kCrc32Table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

} // namespace lookup
