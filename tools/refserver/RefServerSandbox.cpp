// TRefServerSandbox: a TRefServer on a fresh temporary root, optionally over https, removed
// again with it.
#include "refserver/RefServerSandbox.h"

#include "refserver/TestCertificate.h"

#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace fs = std::filesystem;

// Gives one test its own server on a fresh temporary folder and removes both again. The
// constructor makes the folder, the served root inside it and, for https, the certificate files
// beside that root, then starts the server. Files are written straight into the root, while the
// accounts are kept in a list here and handed to the server whole after each addition.
TRefServerSandbox::TRefServerSandbox(bool https)
{
    // mkdtemp replaces the six X in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "dravok-refserver-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw ERefServerError("Unable to create a temporary folder for the reference server.");
    m_base = pattern;
    m_root = m_base + "/root";
    try {
        fs::create_directories(m_root);
        TRefServerConfig config;
        config.root = m_root;
        if (https) {
            const TTestCertificate certificate = MakeTestCertificate(m_base);
            m_certFile = certificate.certFile;
            config.certFile = certificate.certFile;
            config.keyFile = certificate.keyFile;
        }
        m_server = std::make_unique<TRefServer>(config);
        m_server->Start();
    } catch (...) {
        // No destructor runs when a constructor throws, so the folder is removed here; the
        // error_code form keeps a failed removal from replacing the first exception.
        std::error_code ec;
        fs::remove_all(m_base, ec);
        throw;
    }
}

TRefServerSandbox::~TRefServerSandbox()
{
    // The server goes before the folder it serves from.
    m_server.reset();
    std::error_code ec;
    fs::remove_all(m_base, ec);
}

void TRefServerSandbox::WriteFile(const std::string &relativePath, const std::string &bytes)
{
    const fs::path path = fs::path(m_root) / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw ERefServerError("Unable to write " + path.string() + ".");
}

void TRefServerSandbox::RemoveFile(const std::string &relativePath)
{
    std::error_code ec;
    fs::remove(fs::path(m_root) / relativePath, ec);
}

void TRefServerSandbox::AddUser(const std::string &login, const std::string &password,
                                const std::vector<std::string> &flags)
{
    // Going through the users file form gives the account the same lower-casing and flag checks as
    // one read from a file.
    const std::string line = UsersFileLine(login, password, flags, THashCost::Minimal);
    std::vector<TRefUser> parsed = ParseUsersText(line, "sandbox");
    m_users.push_back(parsed.front());
    m_server->SetUsers(m_users);
}
