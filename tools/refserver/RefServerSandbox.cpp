#include "RefServerSandbox.h"

#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace fs = std::filesystem;

TRefServerSandbox::TRefServerSandbox()
{
    std::string pattern = (fs::temp_directory_path() / "dravok-refserver-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw ERefServerError("Unable to create a temporary folder for the reference server.");
    m_root = pattern;
    TRefServerConfig config;
    config.root = m_root;
    m_server = std::make_unique<TRefServer>(config);
    m_server->Start();
}

TRefServerSandbox::~TRefServerSandbox()
{
    m_server.reset();
    std::error_code ec;
    fs::remove_all(m_root, ec);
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
    const std::string line = UsersFileLine(login, password, flags, THashCost::Minimal);
    std::vector<TRefUser> parsed = ParseUsersText(line, "sandbox");
    m_users.push_back(parsed.front());
    m_server->SetUsers(m_users);
}
