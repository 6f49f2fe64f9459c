// dravok-refserver: the reference server for tests and the online demo. main() runs a
// TRefServer until SIGINT or SIGTERM, or with --hash-password prints a users file hash.
#include "core/BuildNumber.h"
#include "refserver/RefServer.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Reads the command line, then either prints a password hash or runs the server until a stop
// signal arrives. Options are handled in order, so --version and --help end the program as soon as
// they are met, while the choice between hashing and serving waits until all arguments are
// checked. The exit status is 2 for bad usage, 1 when hashing or starting fails and 0 otherwise.
void Usage(std::FILE *out)
{
    std::fprintf(
        out,
        "Usage: dravok-refserver --root DIR [--users FILE] [--port N] [--rate KBPS] [--quiet]\n"
        "       dravok-refserver --hash-password\n"
        "       dravok-refserver --version\n"
        "\n"
        "Serves the catalogue's server requests on 127.0.0.1 (port 0 or none: a free "
        "port).\n"
        "--hash-password reads a password from standard input and prints the hash for "
        "a users file line.\n");
}

// Reads one line without echo when standard input is a terminal.
std::string ReadSecretLine()
{
    termios saved {};
    // When the terminal settings cannot be read, echo is left alone, as there would be nothing to
    // restore afterwards.
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        // The prompt goes to standard error, so that standard output carries only the hash.
        std::fprintf(stderr, "Password: ");
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter key was not echoed either, so the line is ended here.
        std::fprintf(stderr, "\n");
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    TRefServerConfig config;
    bool quiet = false;
    bool hashPassword = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference: taking the value also moves the loop past it. The next argument
        // is taken as it is, even when it starts with dashes.
        const auto value = [&](const char *name) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "dravok-refserver: %s needs a value.\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--root") {
            config.root = value("--root");
        } else if (arg == "--users") {
            config.usersFile = value("--users");
        } else if (arg == "--port") {
            const std::string text = value("--port");
            char *end = nullptr;
            const long port = std::strtol(text.c_str(), &end, 10);
            // A non-zero *end means trailing text, as in "80a". The range check comes before the
            // cast to 16 bits, where 65536 would turn into 0 and ask for a free port.
            if (text.empty() || *end || port < 0 || port > 65535) {
                std::fprintf(stderr, "dravok-refserver: \"%s\" is no port number.\n", text.c_str());
                return 2;
            }
            config.port = uint16_t(port);
        } else if (arg == "--rate") {
            const std::string text = value("--rate");
            char *end = nullptr;
            const long long rate = std::strtoll(text.c_str(), &end, 10);
            // 0 is refused because in the configuration it means no limit.
            if (text.empty() || *end || rate < 1) {
                std::fprintf(stderr, "dravok-refserver: \"%s\" is no rate in KB/s.\n",
                             text.c_str());
                return 2;
            }
            // 500 on the command line becomes 512000 bytes per second.
            config.bytesPerSecond = rate * 1024;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--hash-password") {
            hashPassword = true;
        } else if (arg == "--version") {
            std::printf("%s\n",
                        VersionLineQt(QStringLiteral("dravok-refserver")).toStdString().c_str());
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "dravok-refserver: unknown argument \"%s\".\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }

    // Hashing wins over serving: --root and the other server options are then ignored.
    if (hashPassword) {
        std::string password = ReadSecretLine();
        try {
            std::printf("%s\n", HashPassword(password).c_str());
        } catch (const ERefServerError &e) {
            std::fprintf(stderr, "dravok-refserver: %s\n", e.what());
            return 1;
        }
        // A plain memset of a buffer that is not read again may be optimised away; sodium_memzero
        // is not.
        sodium_memzero(password.data(), password.size());
        return 0;
    }
    if (config.root.empty()) {
        Usage(stderr);
        return 2;
    }
    if (!quiet)
        config.log = [](const std::string &line) {
            std::fprintf(stdout, "%s\n", line.c_str());
            // Without the flush, lines would sit in the buffer when standard output is a pipe or a
            // file.
            std::fflush(stdout);
        };

    // The signals are taken by sigwait below, never by a server thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit the signal mask, so this has to come before Start(). sigwait also needs
    // the signals blocked, or they would end the process by default.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    TRefServer server(config);
    try {
        server.Start();
    } catch (const ERefServerError &e) {
        std::fprintf(stderr, "dravok-refserver: %s\n", e.what());
        return 1;
    }
    // Printed even with --quiet and only after Start(), since with port 0 this line is how the
    // user learns the port.
    std::fprintf(stdout, "dravok-refserver: listening on %s\n", server.BaseUrl().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.Stop();
    return 0;
}
