// TRefServerSandbox: a throwaway TRefServer for one test.
#pragma once

#include "refserver/RefServer.h"

#include <string>
#include <vector>

// A reference server for one test: a fresh temporary root folder, accounts added in code and a
// free port on 127.0.0.1. Everything is removed again when it goes.
class TRefServerSandbox
{
public:
    // With `https`, the server speaks TLS with a fresh self-signed certificate (CertFile()).
    explicit TRefServerSandbox(bool https = false);
    ~TRefServerSandbox();
    TRefServerSandbox(const TRefServerSandbox &) = delete;
    TRefServerSandbox &operator=(const TRefServerSandbox &) = delete;

    TRefServer &Server() { return *m_server; }
    const std::string &Root() const { return m_root; }
    // The certificate to trust for an https sandbox (empty otherwise).
    const std::string &CertFile() const { return m_certFile; }
    std::string BaseUrl() const { return m_server->BaseUrl(); }

    // Writes a file under the root ("database.sqb", "images/12/a.jpg"), creating its folders.
    void WriteFile(const std::string &relativePath, const std::string &bytes);
    void RemoveFile(const std::string &relativePath);
    // Adds an account (hashed at the minimal cost, so tests stay fast).
    void AddUser(const std::string &login, const std::string &password,
                 const std::vector<std::string> &flags = {});

private:
    std::string m_root;
    std::string m_certFile;
    std::string m_base; // the temporary folder: root/ and the certificate files
    std::vector<TRefUser> m_users;
    std::unique_ptr<TRefServer> m_server;
};
