// MakeTestCertificate: a self-signed certificate and key for 127.0.0.1, made with OpenSSL.
#include "refserver/TestCertificate.h"

#include "refserver/UsersFile.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace {

// Builds an EC key and a certificate signed with that same key in memory, then writes both as PEM
// files. The OpenSSL objects and the open files are held by smart pointers with matching deleters,
// so a step that throws through Check releases what came before it. The signature comes last
// because it covers the name, dates, public key and extensions set earlier.
template<typename T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser
{
    void operator()(std::FILE *f) const { std::fclose(f); }
};

void Check(bool ok, const char *what)
{
    if (!ok)
        throw ERefServerError(std::string("Unable to make the test certificate: ") + what);
}

} // namespace

TTestCertificate MakeTestCertificate(const std::string &folder)
{
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    Cert cert(X509_new());
    Check(cert != nullptr, "certificate");
    // The version field counts from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting an hour back keeps a slightly slow clock from seeing the certificate as not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24L * 3600);
    X509_set_pubkey(cert.get(), key.get());
    // This points into the certificate, which keeps ownership.
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto &[nid, value] : {std::pair {NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair {NID_basic_constraints, "critical,CA:TRUE"}}) {
        // X509_add_ext stores a copy, so ext still frees its own object.
        Ext ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
        Check(ext && X509_add_ext(cert.get(), ext.get(), -1) == 1, "extension");
    }
    // X509_sign returns the signature's size, hence the test for above zero rather than for 1.
    Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

    TTestCertificate files {folder + "/cert.pem", folder + "/key.pem"};
    std::unique_ptr<std::FILE, FileCloser> certOut(std::fopen(files.certFile.c_str(), "wb"));
    Check(certOut && PEM_write_X509(certOut.get(), cert.get()) == 1, "certificate file");
    std::unique_ptr<std::FILE, FileCloser> keyOut(std::fopen(files.keyFile.c_str(), "wb"));
    Check(
        keyOut
            && PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
                == 1,
        "key file");
    return files;
}
