// TGuardedHttpServer and TGuardedStream: the accept loop, one thread per connection, and the
// stream that holds each request to the connection limits.
#include "refserver/GuardedHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

using TClock = std::chrono::steady_clock;
// A wait longer than this is cut into slices, so a stop is noticed within about 100 ms.
constexpr std::chrono::milliseconds kSlice {100}; // how often waits look at the stop flag

// Lets process_request read and write one connection while counting what each request uses.
// BeginRequest resets the counts, head bytes pass through Head until the blank line, and from then
// on the body limits apply. Limits and stop flag are references into the server, which must
// outlive the stream; Connection keeps ownership of the SSL object.
class TGuardedStream final : public httplib::Stream
{
public:
    TGuardedStream(int fd, SSL *ssl, const TConnectionLimits &limits, const std::atomic<bool> &stop)
        : m_fd(fd)
        , m_ssl(ssl)
        , m_limits(limits)
        , m_stop(stop)
    {
    }

    void BeginRequest()
    {
        // One deadline covers the whole head, so a client that sends a byte now and then gains no
        // time by it. Body reads get a fresh ioTime each.
        m_headDeadline = TClock::now() + m_limits.headTime;
        m_inBody = false;
        m_headBytes = m_bodyBytes = 0;
        m_lines = 0;
        m_tail = 0;
        m_failed = false;
    }

    // Waits until a byte can be read, the deadline passes or the server stops.
    bool WaitReadable(TClock::time_point deadline) const
    {
        // Bytes that TLS has already decrypted lie in the SSL object, where poll cannot see them;
        // without this test the wait could run to its deadline with data at hand.
        if (m_ssl && SSL_pending(m_ssl) > 0)
            return true;
        return Wait(POLLIN, deadline);
    }

    bool is_readable() const override { return WaitReadable(TClock::now() + m_limits.ioTime); }
    bool is_writable() const override { return Wait(POLLOUT, TClock::now() + m_limits.ioTime); }

    // Whether a read of the current request failed: cpp-httplib answers 400 then, and the
    // connection must end rather than wait for another request.
    bool Failed() const { return m_failed; }

    ssize_t read(char *ptr, size_t size) override
    {
        const ssize_t n = Read(ptr, size);
        // An orderly end (0) counts as a failure just as an error or a passed limit does; asking
        // for zero bytes does not.
        if (n <= 0 && size > 0)
            m_failed = true;
        return n;
    }

private:
    ssize_t Read(char *ptr, size_t size)
    {
        if (size == 0)
            return 0;
        // Taken before the read, because Head may set m_inBody on the very byte that ends the
        // head, and that byte still counts as head.
        const bool body = m_inBody;
        if (body ? m_bodyBytes >= m_limits.maxBodyBytes : m_headBytes >= m_limits.maxHeadBytes)
            return -1;
        if (!WaitReadable(body ? TClock::now() + m_limits.ioTime : m_headDeadline))
            return -1;
        // The head byte by byte, so that its end is known exactly.
        size = body ? std::min(size, m_limits.maxBodyBytes - m_bodyBytes) : 1;
        const ssize_t n = m_ssl ? SSL_read(m_ssl, ptr, int(std::min<size_t>(size, 1 << 30)))
                                : ::recv(m_fd, ptr, size, 0);
        if (n <= 0)
            return n < 0 ? -1 : 0;
        if (body)
            m_bodyBytes += size_t(n);
        else
            Head(ptr[0]);
        return m_lines > m_limits.maxHeaderLines + 1 ? -1 : n;
    }

public:
    ssize_t write(const char *ptr, size_t size) override
    {
        // Never blocks past the limit: a client that stops reading ends its connection
        // instead of holding a thread (TLS writes are bounded by the socket's time-out).
        for (;;) {
            if (!is_writable())
                return -1;
            if (m_ssl)
                return SSL_write(m_ssl, ptr, int(std::min<size_t>(size, 1 << 30)));
            // MSG_DONTWAIT returns what fits instead of blocking, so the count may be less than
            // size. MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
            // SIGPIPE.
            const ssize_t n = ::send(m_fd, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return n;
        }
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        Address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        Address(::getsockname, ip, port);
    }
    socket_t socket() const override { return m_fd; }

private:
    void Head(char c)
    {
        ++m_headBytes;
        if (c == '\n')
            ++m_lines;
        // Holds the last four bytes with the newest lowest; the shift drops the oldest. After CR
        // LF CR LF it is 0x0D0A0D0A.
        m_tail = (m_tail << 8) | static_cast<unsigned char>(c);
        // "\r\n\r\n" or a bare "\n\n" ends the head; what follows is the body.
        if (m_tail == 0x0D0A0D0Au || (m_tail & 0xFFFFu) == 0x0A0Au)
            m_inBody = true;
    }

    // True also when poll reports a hang-up or an error unasked: the read or write that follows
    // then meets the failure itself.
    bool Wait(short events, TClock::time_point deadline) const
    {
        for (;;) {
            if (m_stop.load())
                return false;
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
            // Less than a millisecond truncates to 0 and counts as passed, so poll is not handed a
            // negative time-out, which would wait for ever.
            if (left.count() <= 0)
                return false;
            pollfd p {m_fd, events, 0};
            const int r = ::poll(&p, 1, int(std::min(left, kSlice).count()));
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    // getpeername and getsockname share a signature, so one body serves both. On failure ip and
    // port keep what the caller put there.
    template<class F> void Address(F get, std::string &ip, int &port) const
    {
        sockaddr_in address {};
        socklen_t length = sizeof address;
        char text[INET_ADDRSTRLEN] = {};
        if (get(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0
            && ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) {
            ip = text;
            port = ntohs(address.sin_port);
        }
    }

    int m_fd;
    SSL *m_ssl;
    const TConnectionLimits &m_limits;
    const std::atomic<bool> &m_stop;
    // BeginRequest must set this before the first read; until then it is the clock's epoch, long
    // past.
    TClock::time_point m_headDeadline;
    bool m_inBody = false;
    size_t m_headBytes = 0;
    size_t m_bodyBytes = 0;
    int m_lines = 0;
    uint32_t m_tail = 0;
    bool m_failed = false;
};

} // namespace

TGuardedHttpServer::TGuardedHttpServer(TConnectionLimits limits)
    : m_limits(limits)
{
}

TGuardedHttpServer::~TGuardedHttpServer()
{
    // The accept thread and the connection threads use this object, so they must be gone before
    // its members are.
    StopServing();
}

uint16_t TGuardedHttpServer::Bind(uint16_t port)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        throw std::runtime_error("no socket");
    // Lets a port be bound again while connections of an earlier listener linger in TIME_WAIT, as
    // when TRefServer listens again on its old port.
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // For port 0 the system picks a port during bind; getsockname reads it back for the return
    // value.
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 128) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(m_listener);
        m_listener = -1;
        throw std::runtime_error("cannot bind");
    }
    // cpp-httplib ends streamed answers once it sees no listening socket.
    svr_sock_ = m_listener;
    return ntohs(address.sin_port);
}

void TGuardedHttpServer::StartServing(SSL_CTX *tls)
{
    // Both values are set before the thread exists, so the accept loop and its connections see
    // them.
    m_tls = tls;
    m_stop = false;
    m_accepter = std::thread([this] { AcceptLoop(); });
}

void TGuardedHttpServer::StopServing()
{
    // The order matters: the flag ends the loop and the stream waits, after the join no connection
    // can be added, and the listener closes when nothing polls it. A handler blocked elsewhere
    // must be released by its owner first, or the wait for m_connections does not end.
    m_stop = true;
    svr_sock_ = INVALID_SOCKET;
    if (m_accepter.joinable())
        m_accepter.join();
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_connections == 0; });
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

void TGuardedHttpServer::AcceptLoop()
{
    while (!m_stop.load()) {
        pollfd p {m_listener, POLLIN, 0};
        if (::poll(&p, 1, int(kSlice.count())) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard lock(m_mutex);
            if (m_connections >= m_limits.maxConnections) {
                ::close(fd);
                continue;
            }
            // Counted here and not in the new thread, so that StopServing, once it has joined the
            // accept thread, knows of each connection.
            ++m_connections;
        }
        std::thread([this, fd] {
            Connection(fd);
            ::close(fd);
            // Notified with the lock held: StopServing cannot return, and the server cannot be
            // destroyed, while notify_all still uses m_idle.
            std::lock_guard lock(m_mutex);
            --m_connections;
            m_idle.notify_all();
        }).detach();
    }
}

void TGuardedHttpServer::Connection(int fd)
{
    SSL *ssl = nullptr;
    if (m_tls) {
        // The handshake is bounded by the socket's own time-outs.
        const auto ms = m_limits.headTime.count();
        // Split into seconds and microseconds: 1500 ms gives 1 s and 500 * 1000 = 500000 us.
        const timeval limit {time_t(ms / 1000), suseconds_t(ms % 1000 * 1000)};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        ssl = SSL_new(m_tls);
        if (!ssl)
            return;
        // The SSL object does not own the descriptor, so SSL_free leaves it open for the caller to
        // close.
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            return;
        }
    }
    // Headers and body go out in separate writes; without this every small answer on a kept
    // connection waits for the client's delayed acknowledgement.
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    TGuardedStream stream(fd, ssl, m_limits, m_stop);
    for (int n = 0; n < m_limits.maxRequests && !m_stop.load(); ++n) {
        // The idle wait comes before BeginRequest, so that pauses between requests are not charged
        // to the next head's time.
        if (n > 0 && !stream.WaitReadable(TClock::now() + m_limits.keepAliveIdle))
            break;
        stream.BeginRequest();
        bool closed = false;
        // Tells cpp-httplib to announce the close in this answer; with maxRequests 10000 that is n
        // = 9999.
        const bool last = n + 1 == m_limits.maxRequests;
        if (!process_request(stream, last, closed, [](httplib::Request &) {}) || closed
            || stream.Failed())
            break;
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
}
