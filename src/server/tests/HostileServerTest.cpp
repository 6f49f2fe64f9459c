// TServerConnector against a small hostile server on 127.0.0.1: redirects to another origin, a
// redirected form post, a reply that trickles, and a cancel during a text request.
#include "server/ServerConnector.h"

#include "core/AppContext.h"
#include "server/FormFields.h"
#include "server/ServerReplies.h"
#include "server/ServerRequests.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One request as it arrived: the request line, headers and whatever body came with them.
using THandler = std::function<void(int fd, const std::string &request)>;

// Accepts connections on a free port of 127.0.0.1 and hands each request to the handler, one
// connection at a time; records every request it saw.
class THostileServer
{
public:
    explicit THostileServer(THandler handler)
        : m_handler(std::move(handler))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::listen(m_listen, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~THostileServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    uint16_t Port() const { return m_port; }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    bool Stopping() const { return m_stop; }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd p {m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::string request;
            char buffer[4096];
            // Headers, and a body of a post when its length says so.
            for (;;) {
                pollfd c {fd, POLLIN, 0};
                if (::poll(&c, 1, 2000) <= 0)
                    break;
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
                const size_t end = request.find("\r\n\r\n");
                if (end == std::string::npos)
                    continue;
                const size_t lengthAt = request.find("Content-Length: ");
                const size_t body
                    = lengthAt == std::string::npos ? 0 : std::stoul(request.substr(lengthAt + 16));
                if (request.size() >= end + 4 + body)
                    break;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            m_handler(fd, request);
            ::close(fd);
        }
    }

    THandler m_handler;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

bool Send(int fd, const std::string &text)
{
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
}

void Reply(int fd, const std::string &body)
{
    Send(fd,
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
             + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void Redirect(int fd, int status, const std::string &location)
{
    Send(fd,
         "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location
             + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
}

TServerConfig ShortConfig()
{
    TServerConfig config;
    config.defaultConnectTimeoutMs = 3000;
    config.defaultReadTimeoutMs = 3000;
    return config;
}

const QByteArray kSession = "abcdefghijklmnopqrstuvwxyz";

class HostileServerTest : public ::testing::Test
{
protected:
    void TearDown() override { AppContext().UpdateCancelRequested = 0; }

    // The host that must never hear from the client.
    THostileServer other {[](int fd, const std::string &) { Reply(fd, "LOGGEDIN"); }};
};

struct RedirectCase
{
    const char *name;
    int status;
    bool post;
};

class CrossOriginRedirect : public HostileServerTest,
                            public ::testing::WithParamInterface<RedirectCase>
{
};

// A redirect to another origin (here: the same host, another port) is never followed, neither
// for a GET that carries the session in its URL nor for the login post with the password: the
// request fails with the raised error of a failed request, and the other host hears nothing.
TEST_P(CrossOriginRedirect, IsNeverFollowed)
{
    const RedirectCase &c = GetParam();
    const std::string target
        = other.Origin() + "/index.php?r=rovaro/rovaro/login&PHPSESSID=" + kSession.toStdString();
    THostileServer server {[&](int fd, const std::string &) { Redirect(fd, c.status, target); }};
    TServerConnector connector {ShortConfig()};
    const QByteArray url = QByteArray::fromStdString(server.Origin())
        + "/index.php?r=rovaro/rovaro/login&PHPSESSID=" + kSession;
    QByteArray reply = "untouched";
    if (c.post) {
        TFormFields fields;
        AddLoginFields(fields, "mechanic", "secret");
        EXPECT_THROW(reply = connector.PostForm(url, fields), EKvorInetError);
    } else {
        EXPECT_THROW(reply = connector.GetText(url), EKvorInetError);
    }
    EXPECT_EQ(reply, "untouched");
    EXPECT_TRUE(other.Requests().empty());
    EXPECT_EQ(server.Requests().size(), 1u);
    // The connector is ready for the next request.
    THostileServer plain {[](int fd, const std::string &) { Reply(fd, "OK"); }};
    EXPECT_EQ(connector.GetText(QByteArray::fromStdString(plain.Origin()) + "/"), "OK");
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, CrossOriginRedirect,
    ::testing::Values(RedirectCase {"Get301", 301, false}, RedirectCase {"Get302", 302, false},
                      RedirectCase {"Get307", 307, false}, RedirectCase {"Post302", 302, true},
                      RedirectCase {"Post307", 307, true}, RedirectCase {"Post308", 308, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A post is not re-sent through a redirect at all, not even to its own origin; a GET follows a
// redirect within its origin, and the last hop's query is what FinalUrlQuery gives.
TEST_F(HostileServerTest, APostIsNotRedirectedAndAGetStaysWithinItsOrigin)
{
    std::string origin;
    THostileServer server {[&](int fd, const std::string &request) {
        if (request.find("hop=2") != std::string::npos)
            Reply(fd, "LOGGEDIN");
        else
            Redirect(fd, 307,
                     "/index.php?r=rovaro/rovaro/index&hop=2&PHPSESSID=" + kSession.toStdString());
    }};
    TServerConnector connector {ShortConfig()};
    const QByteArray url = QByteArray::fromStdString(server.Origin()) + "/index.php?hop=1";
    TFormFields fields;
    AddLoginFields(fields, "mechanic", "secret");
    EXPECT_THROW(connector.PostForm(url, fields), EKvorInetError);
    EXPECT_EQ(server.Requests().size(), 1u);

    EXPECT_EQ(connector.GetText(url), "LOGGEDIN");
    EXPECT_EQ(connector.FinalUrlQuery(), "r=rovaro/rovaro/index&hop=2&PHPSESSID=" + kSession);
    EXPECT_EQ(server.Requests().size(), 3u);
}

// A text reply sent a byte at a time never trips the read time-out; the overall deadline ends it
// with the time-out reply.
TEST_F(HostileServerTest, ATricklingTextReplyEndsAtTheDeadline)
{
    THostileServer server {[](int fd, const std::string &) {
        Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        // Until the client hangs up.
        for (int i = 0; i < 400 && Send(fd, "F"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }};
    TServerConfig config = ShortConfig();
    config.textRequestDeadlineMs = 1500;
    TServerConnector connector {config};
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(connector.GetText(QByteArray::fromStdString(server.Origin()) + "/"),
              TServerConnector::TimeoutReply());
    EXPECT_LT(timer.elapsed(), 8000);
}

// The cancel button ends a text request that is waiting for its reply at once: the reply is
// "ERROR:" and nothing is raised, so the caller's step stops quietly at its next check.
TEST_F(HostileServerTest, CancelEndsATextRequestAtOnce)
{
    THostileServer server {[](int fd, const std::string &) {
        Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        // Until the client hangs up.
        for (int i = 0; i < 400 && Send(fd, "F"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }};
    TServerConnector connector {ShortConfig()};
    QTimer::singleShot(300, [] { AppContext().UpdateCancelRequested = 1; });
    QElapsedTimer timer;
    timer.start();
    const QByteArray reply = connector.GetText(QByteArray::fromStdString(server.Origin()) + "/");
    const qint64 cancelledAfter = timer.elapsed() - 300;
    EXPECT_EQ(reply, "ERROR:");
    EXPECT_LT(cancelledAfter, 1000);
}

} // namespace
