// TGuardedHttpServer: cpp-httplib's request handling behind an accept loop of our own, so that
// every connection has limits (request head time, header lines, body bytes, keep-alive).
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

using SSL_CTX = struct ssl_ctx_st;

// The limits of one connection of the reference server. A slow or endless client loses its
// connection at the first limit it passes; the other connections go on.
struct TConnectionLimits
{
    std::chrono::milliseconds headTime {10000}; // the whole request line and headers
    std::chrono::milliseconds ioTime {10000}; // any other read or write without progress
    std::chrono::milliseconds keepAliveIdle {5000}; // waiting for the next request
    // Requests on one connection: a picture update asks for thousands of files on one.
    int maxRequests = 10000;
    int maxHeaderLines = 100;
    size_t maxHeadBytes = size_t {64} * 1024;
    size_t maxBodyBytes = size_t {1024} * 1024 + size_t {64} * 1024; // 1 MiB and chunk framing
    int maxConnections = 256; // beyond: closed at once
};

class TGuardedHttpServer : public httplib::Server
{
public:
    explicit TGuardedHttpServer(TConnectionLimits limits = {});
    ~TGuardedHttpServer() override;

    // Listens on 127.0.0.1:port (0: a free one); throws std::runtime_error when it cannot.
    // With a TLS context every connection speaks TLS.
    uint16_t Bind(uint16_t port);
    void StartServing(SSL_CTX *tls);
    // Stops accepting, ends every connection and waits for them.
    void StopServing();
    bool Serving() const { return m_accepter.joinable(); }

private:
    void AcceptLoop();
    void Connection(int fd);

    TConnectionLimits m_limits;
    int m_listener = -1;
    SSL_CTX *m_tls = nullptr;
    std::atomic<bool> m_stop {false};
    std::thread m_accepter;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_connections = 0;
};
