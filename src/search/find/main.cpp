// main of dravok-find: hands the command line to RunFindCommand.
#include "search/find/FindCommand.h"

#include "core/HashClasses.h"

#include <QStringList>
#include <openssl/crypto.h>

int main(int argc, char **argv)
{
    // A look-up from a script pays every millisecond of start-up: the OEM hash needs no setting
    // of the system's OpenSSL configuration file (and libcrypto is loaded only for a hash), and
    // the command no application object (it has no events, plug-ins or translations, and reads
    // its text as UTF-8). SHA-1 is fetched from the provider by name, so the legacy tables of
    // every cipher and digest are not built.
    SetOpenSslInitOptions(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS
                          | OPENSSL_INIT_NO_ADD_ALL_DIGESTS);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return RunFindCommand(arguments, stdout, stderr);
}
