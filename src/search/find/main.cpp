// main of dravok-find: hands the command line to RunFindCommand.
#include "search/find/FindCommand.h"

// SHA1_Init and its siblings are deprecated in favour of the provider's digests, whose start-up
// is exactly what a look-up must not pay.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "lookup/LookupCrypto.h"
#include "lookup/LookupText.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

int main(int argc, char **argv)
{
    // A look-up from a script pays every millisecond of start-up: the OEM hash's digests come
    // from libcrypto's plain SHA-1 routines, linked in from its static archive (a few kilobytes),
    // so the shared library is not even loaded, and the command links no Qt at all. Should
    // anything still ask for the provider's SHA-1, it is fetched by name without the system's
    // configuration file or the legacy tables of every cipher and digest.
    lookup::TSha1Routines sha1;
    sha1.init = &SHA1_Init;
    sha1.update = &SHA1_Update;
    sha1.final = &SHA1_Final;
    lookup::SetLinkedSha1(sha1);
    lookup::SetOpenSslInitOptions(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS
                                  | OPENSSL_INIT_NO_ADD_ALL_DIGESTS);
    std::vector<std::string> arguments;
    arguments.reserve(size_t(argc > 0 ? argc - 1 : 0));
    for (int i = 1; i < argc; ++i)
        arguments.push_back(lookup::ValidUtf8(argv[i])); // read as UTF-8, as the window does
    return RunFindCommand(arguments, stdout, stderr);
}
