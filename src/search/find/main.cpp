// main of dravok-find: hands the command line to RunFindCommand.
#include "search/find/FindCommand.h"

#include "lookup/LookupCrypto.h"
#include "lookup/LookupText.h"

#include <openssl/crypto.h>

int main(int argc, char **argv)
{
    // A look-up from a script pays every millisecond of start-up: the OEM hash needs no setting
    // of the system's OpenSSL configuration file (and libcrypto is loaded only for a hash), and
    // the command links no Qt at all. SHA-1 is fetched from the provider by name, so the legacy
    // tables of every cipher and digest are not built.
    lookup::SetOpenSslInitOptions(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS
                                  | OPENSSL_INIT_NO_ADD_ALL_DIGESTS);
    std::vector<std::string> arguments;
    arguments.reserve(size_t(argc > 0 ? argc - 1 : 0));
    for (int i = 1; i < argc; ++i)
        arguments.push_back(lookup::ValidUtf8(argv[i])); // read as UTF-8, as the window does
    return RunFindCommand(arguments, stdout, stderr);
}
