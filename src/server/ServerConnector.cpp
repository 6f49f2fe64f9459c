// TServerConnector: the libcurl worker, request hand-over, time-outs, progress; the
// process's connector.
#include "server/ServerConnector.h"

#include "core/AppContext.h"
#include "core/Translation.h"
#include "server/FormFields.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QMetaObject>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// The slice in which the worker checks the read time-out and a stop request, and the caller
// processes events between its waits for the reply.
constexpr int kSliceMs = 50;
// Progress reaches the window at most this often; the cancel flag is checked on every chunk.
constexpr auto kProgressInterval = std::chrono::milliseconds(20);
constexpr long kReceiveBufferBytes = 256L * 1024;
constexpr long kMaxRedirects = 15;

const char *const kTimeoutText
    = "Server response time-out period exceeded. May be your internet connection is broken or "
      "server is overloaded. Check the connection and try again layer. Also the an internet "
      "connection can be blocked by antiviral software or firewalls.";

void GlobalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlEasyDeleter
{
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiDeleter
{
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct CurlListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// The URL goes out as built; only bytes that cannot stand in a request line at all (controls,
// blanks, non-ASCII) are percent-encoded on the wire.
QByteArray WireUrl(const QByteArray &url)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray wire;
    wire.reserve(url.size());
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F) {
            wire += '%';
            wire += hex[c >> 4];
            wire += hex[c & 0x0F];
        } else {
            wire += ch;
        }
    }
    return wire;
}

QByteArray QueryOf(const char *url)
{
    if (!url)
        return {};
    QByteArray text(url);
    const qsizetype hash = text.indexOf('#');
    if (hash >= 0)
        text.truncate(hash);
    const qsizetype question = text.indexOf('?');
    return question < 0 ? QByteArray() : text.mid(question + 1);
}

bool IsRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port of a URL (the port filled in from the scheme when the URL has none);
// empty when the URL cannot be read.
QByteArray OriginOf(const char *url)
{
    CURLU *parsed = curl_url();
    if (!parsed)
        return {};
    QByteArray origin;
    if (curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *port = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
            && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK
            && curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            origin = QByteArray(scheme).toLower() + "://" + QByteArray(host).toLower() + ':'
                + QByteArray(port);
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parsed);
    return origin;
}

void ZeroString(std::string &text)
{
    volatile char *p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

} // namespace

// What the worker needs while one request runs; lives on the worker's stack.
struct TServerConnector::Transfer
{
    TServerConnector *self = nullptr;
    CURL *easy = nullptr;
    Kind kind = Idle;
    std::string body; // the encoded form; may hold a password, zeroed afterwards
    QByteArray statusLine;
    long status = 0;
    bool discardBody = false; // the body of an HTTP error status is not the reply
    bool tooLarge = false;
    bool cut = false; // a stream body went past its limit
    qint64 streamBytes = 0;
    bool writeFailed = false;
    bool connected = false;
    bool cancelSetAtStart = false;
    std::optional<Clock::time_point> deadline; // text requests: the end of all their hops
    CURLcode result = CURLE_OK; // of the last hop
    Clock::time_point lastActivity;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    static size_t OnHeader(char *data, size_t size, size_t count, void *user)
    {
        auto *t = static_cast<Transfer *>(user);
        const size_t n = size * count;
        t->lastActivity = Clock::now();
        QByteArray line(data, qsizetype(n));
        if (line.startsWith("HTTP/")) {
            // A new response begins (the first one, or one after a redirect).
            t->statusLine = line.trimmed();
            const QList<QByteArray> parts = t->statusLine.split(' ');
            t->status = parts.size() > 1 ? parts.at(1).toLong() : 0;
            // Neither an error page nor the page of a redirect is the reply.
            t->discardBody = t->status >= 400 || IsRedirectStatus(t->status);
        }
        return n;
    }

    static size_t OnBody(char *data, size_t size, size_t count, void *user)
    {
        auto *t = static_cast<Transfer *>(user);
        const size_t n = size * count;
        t->lastActivity = Clock::now();
        if (t->discardBody)
            return n;
        if (t->kind == GetStreamKind) {
            const qint64 limit = t->self->m_streamLimit;
            if (limit >= 0 && t->streamBytes + qint64(n) > limit) {
                t->cut = true;
                return 0;
            }
            t->streamBytes += qint64(n);
            if (!t->self->m_stream || t->self->m_stream->write(data, qint64(n)) != qint64(n)) {
                t->writeFailed = true;
                return 0;
            }
        } else {
            if (t->self->m_reply.size() + qint64(n) > t->self->m_config.maxTextReplyBytes) {
                t->tooLarge = true;
                return 0;
            }
            t->self->m_reply.append(data, qsizetype(n));
        }
        return n;
    }

    static int OnConnected(void *user, char *, char *, int, int)
    {
        auto *t = static_cast<Transfer *>(user);
        t->connected = true;
        t->lastActivity = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    static int OnProgress(void *user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t)
    {
        auto *t = static_cast<Transfer *>(user);
        if (!t->self->m_progressEnabled)
            return 0;
        curl_off_t announced = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        return t->self->HandleWork(qint64(announced), qint64(dlnow)) ? 0 : 1;
    }
};

TServerConnector::TServerConnector(const TServerConfig &config, QObject *parent)
    : QThread(parent)
    , m_config(config)
    , m_connectTimeoutMs(config.defaultConnectTimeoutMs)
    , m_readTimeoutMs(config.defaultReadTimeoutMs)
{
    GlobalInitOnce();
    RestoreDefaultTimeouts();
    start();
}

TServerConnector::~TServerConnector()
{
    m_stopRequested = true;
    m_requestEvent.set();
    // A worker caught in a progress dispatch needs this thread's events to finish it.
    while (!wait(kSliceMs))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TServerConnector::SetConnectTimeout(int32_t ms)
{
    if (m_config.timeoutCapMs > 0)
        ms = std::min(ms, m_config.timeoutCapMs);
    m_connectTimeoutMs = ms;
}

void TServerConnector::SetReadTimeout(int32_t ms)
{
    if (m_config.timeoutCapMs > 0)
        ms = std::min(ms, m_config.timeoutCapMs);
    m_readTimeoutMs = ms;
}

void TServerConnector::RestoreDefaultTimeouts()
{
    SetConnectTimeout(m_config.defaultConnectTimeoutMs);
    SetReadTimeout(m_config.defaultReadTimeoutMs);
}

void TServerConnector::SetProgressHandler(std::function<void(qint64, qint64)> handler)
{
    m_progressHandler = std::move(handler);
}

QByteArray TServerConnector::TimeoutReply()
{
    return QByteArrayLiteral("ERROR:") + _(kTimeoutText).toUtf8();
}

std::string TServerConnector::EncodeForm(const TFormFields &fields)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string body;
    for (const std::string &line : fields.Lines()) {
        if (!body.empty())
            body += '&';
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            body += line;
            continue;
        }
        body.append(line, 0, eq + 1);
        for (size_t i = eq + 1; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
            if (unreserved) {
                body += char(c);
            } else {
                body += '%';
                body += hex[c >> 4];
                body += hex[c & 0x0F];
            }
        }
    }
    return body;
}

void TServerConnector::StartRequest(Kind kind, const QByteArray &url)
{
    if (m_busy)
        throw EKvorInetError(QStringLiteral("A server request is already running."));
    m_busy = true;
    m_url = url;
    m_timeoutReply = TimeoutReply(); // translated here, in the thread that owns the catalogue
    m_kind = kind;
    m_requestEvent.set();
}

QByteArray TServerConnector::GetText(const QByteArray &url)
{
    StartRequest(GetTextKind, url);
    WaitForReply();
    return m_reply;
}

bool TServerConnector::GetToStream(const QByteArray &url, QIODevice *stream, qint64 maxBytes)
{
    m_stream = stream;
    m_streamLimit = maxBytes;
    m_streamCut = false;
    struct Reset
    {
        QIODevice *&stream;
        qint64 &limit;
        ~Reset()
        {
            stream = nullptr;
            limit = -1;
        }
    } reset {m_stream, m_streamLimit};
    StartRequest(GetStreamKind, url);
    WaitForReply();
    return !m_streamCut;
}

QByteArray TServerConnector::PostForm(const QByteArray &url, const TFormFields &fields)
{
    m_fields = &fields;
    struct Reset
    {
        const TFormFields *&fields;
        ~Reset() { fields = nullptr; }
    } reset {m_fields};
    StartRequest(PostFormKind, url);
    WaitForReply();
    return m_reply;
}

void TServerConnector::WaitForReply()
{
    struct Done
    {
        bool &busy;
        ~Done() { busy = false; }
    } done {m_busy};
    while (!m_doneEvent.waitFor(std::chrono::milliseconds(kSliceMs)))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!m_errorText.isEmpty())
        throw EKvorInetError(QString::fromUtf8(m_errorText));
}

bool TServerConnector::HandleWork(qint64 announced, qint64 transferred)
{
    const qint64 previous = m_transferredCount.exchange(transferred);
    m_announcedLength = announced;
    if (AppContext().UpdateCancelRequested.load())
        return false;
    const auto now = Clock::now();
    const bool complete = announced > 0 && transferred >= announced;
    // A small body (one receive buffer) that arrives whole in its first report, a picture
    // mostly, is not shown: the caller resets the bar right after it, and thousands of such
    // dispatches would cost more than the transfers themselves. A bar that was shown goes on
    // to its end.
    const bool smallAndWhole
        = complete && !m_progressShownInTransfer && announced <= kReceiveBufferBytes;
    const bool due = !smallAndWhole && (complete || now - m_lastProgressShown >= kProgressInterval);
    if (transferred != previous && due) {
        m_lastProgressShown = now;
        m_progressShownInTransfer = true;
        // A blocking dispatch, with the caller woken from its 50 ms wait once the call is queued,
        // so that the transfer does not stall for the rest of the slice.
        QMetaObject::invokeMethod(
            this,
            [this] {
                ShowProgress();
                m_progressShown.set();
            },
            Qt::QueuedConnection);
        m_doneEvent.poke();
        m_progressShown.wait();
    }
    return true;
}

void TServerConnector::ShowProgress()
{
    if (m_progressHandler)
        m_progressHandler(m_announcedLength.load(), m_transferredCount.load());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TServerConnector::run()
{
    // Declared so that they go in the order curl needs: the easy handle, the multi handle, and
    // the header list the easy handle points to.
    CurlList headers;
    CurlMulti multi(curl_multi_init());
    CurlEasy easy(curl_easy_init());
    if (easy) {
        curl_slist *list = curl_slist_append(nullptr, "Accept: text/plain, */*");
        list = list ? curl_slist_append(list, "Expect:") : nullptr;
        headers.reset(list);
        CURL *e = easy.get();
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Redirects are followed here, hop by hop, so that each one is checked first.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_PROXY,
                         ""); // like the original client: no proxy from the environment
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
        if (!m_config.caFile.isEmpty())
            curl_easy_setopt(e, CURLOPT_CAINFO, m_config.caFile.toLocal8Bit().constData());
    }

    for (;;) {
        m_requestEvent.wait();
        if (m_stopRequested)
            break;
        m_reply.clear();
        m_errorText.clear();
        const Kind kind = Kind(m_kind.load());
        if (kind != Idle) {
            Transfer transfer;
            transfer.self = this;
            transfer.easy = easy.get();
            transfer.kind = kind;
            if (!easy || !multi || !headers) {
                m_reply = "ERROR:";
                m_errorText = "Unable to initialise the HTTP client.";
            } else {
                // One easy handle and one multi handle for the worker's life: a finished
                // request leaves its connection in the multi handle's cache, so the next one
                // (the thousands of an update run) goes out on it without a new connect.
                Perform(transfer, multi.get());
                curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, nullptr);
            }
            ZeroString(transfer.body);
        }
        m_kind = Idle;
        m_doneEvent.set();
    }
}

// How one hop ended, besides curl's own result.
enum THopEnd : int { HopDone = 0, HopStopped, HopCancelled, HopTimedOut };

int TServerConnector::PerformHop(Transfer &t, void *multi)
{
    CURLM *m = static_cast<CURLM *>(multi);
    curl_multi_add_handle(m, t.easy);
    t.statusLine.clear();
    t.status = 0;
    t.discardBody = false;
    t.connected = false;
    t.lastActivity = Clock::now();
    int running = 1;
    int end = HopDone;
    const int32_t readTimeoutMs = m_readTimeoutMs.load();
    t.result = CURLE_OK;
    for (;;) {
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            t.result = CURLE_FAILED_INIT;
            break;
        }
        if (!running)
            break;
        if (m_stopRequested) {
            end = HopStopped;
            break;
        }
        // A cancel given while the request runs (one left over from before is not this
        // request's).
        if (!t.cancelSetAtStart && AppContext().UpdateCancelRequested.load()) {
            end = HopCancelled;
            break;
        }
        const auto now = Clock::now();
        if (t.deadline && now > *t.deadline) {
            end = HopTimedOut;
            break;
        }
        if (t.connected && readTimeoutMs > 0
            && now - t.lastActivity > std::chrono::milliseconds(readTimeoutMs)) {
            end = HopTimedOut;
            break;
        }
        curl_multi_poll(m, nullptr, 0, kSliceMs, nullptr);
    }
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(m, &left))
        if (msg->msg == CURLMSG_DONE)
            t.result = msg->data.result;
    curl_multi_remove_handle(m, t.easy);
    return end;
}

void TServerConnector::Perform(Transfer &t, void *multi)
{
    CURL *e = t.easy;

    QByteArray url = WireUrl(m_url);
    const QByteArray origin = OriginOf(url.constData());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, m_progressEnabled ? 0L : 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, m_connectTimeoutMs.load())));
    if (t.kind == PostFormKind) {
        t.body = m_fields ? EncodeForm(*m_fields) : std::string();
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    m_announcedLength = 0;
    m_transferredCount = 0;
    m_lastProgressShown = {};
    m_progressShownInTransfer = false;
    t.cancelSetAtStart = AppContext().UpdateCancelRequested.load() != 0;
    if (t.kind != GetStreamKind && m_config.textRequestDeadlineMs > 0)
        t.deadline = Clock::now() + std::chrono::milliseconds(m_config.textRequestDeadlineMs);

    int end = HopDone;
    QByteArray refused; // why a redirect was not followed
    for (long hop = 0;; ++hop) {
        curl_easy_setopt(e, CURLOPT_URL, url.constData());
        if (t.kind != GetStreamKind)
            m_reply.clear();
        end = PerformHop(t, multi);
        if (end != HopDone || t.result != CURLE_OK || !IsRedirectStatus(t.status))
            break;
        const char *next = nullptr;
        curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &next);
        if (!next)
            break; // a redirect status without a place to go: its (empty) page is the reply
        if (t.kind == PostFormKind) {
            refused = "The server redirected a form post; it is not sent again.";
            break;
        }
        if (origin.isEmpty() || OriginOf(next) != origin) {
            refused = "The server redirected the request to another host.";
            break;
        }
        if (hop + 1 >= kMaxRedirects) {
            refused = "The server redirected the request too many times.";
            break;
        }
        url = next;
    }
    const CURLcode result = t.result;

    const char *effective = nullptr;
    curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective);
    m_finalUrlQuery = QueryOf(effective);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    m_lastStatus = int(status);
    if (t.kind == PostFormKind)
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, nullptr);

    const auto message = [&t, result]() -> QByteArray {
        return t.errorBuffer[0] ? QByteArray(t.errorBuffer)
                                : QByteArray(curl_easy_strerror(result));
    };

    if (end == HopStopped) {
        m_reply = "ERROR:";
        m_errorText = "The request was stopped.";
        return;
    }
    if (end == HopCancelled) {
        m_reply = "ERROR:";
        // A download fails as a cancelled transfer does; a text request just ends.
        if (t.kind == GetStreamKind)
            m_errorText = "The transfer was cancelled.";
        return;
    }
    if (end == HopTimedOut) {
        m_reply = m_timeoutReply;
        return;
    }
    if (!refused.isEmpty()) {
        m_reply = "ERROR:";
        m_errorText = refused;
        return;
    }
    switch (result) {
    case CURLE_OK:
        if (status >= 400) {
            m_reply = "ERROR:";
            m_errorText = t.statusLine.isEmpty()
                ? QByteArray("HTTP error ") + QByteArray::number(status)
                : t.statusLine;
        } else if (t.kind == GetTextKind && m_reply.isEmpty()) {
            m_reply = m_timeoutReply;
        }
        return;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_OPERATION_TIMEDOUT:
        m_reply = m_timeoutReply;
        return;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        m_reply.clear();
        m_errorText = message();
        return;
    case CURLE_WRITE_ERROR:
        if (t.cut) {
            // Not a failure of the transport: the caller finds the body too long.
            m_streamCut = true;
            return;
        }
        m_reply = "ERROR:";
        if (t.tooLarge)
            m_errorText = "The server's reply is too large.";
        else if (t.writeFailed)
            m_errorText = "Unable to write the received data.";
        else
            m_errorText = message();
        return;
    case CURLE_ABORTED_BY_CALLBACK:
        m_reply = "ERROR:";
        m_errorText = "The transfer was cancelled.";
        return;
    default:
        m_reply = "ERROR:";
        m_errorText = message();
        return;
    }
}

namespace {
std::unique_ptr<TServerConnector> &ConnectorSlot()
{
    static std::unique_ptr<TServerConnector> connector;
    return connector;
}
} // namespace

TServerConnector *ServerConnector()
{
    return ConnectorSlot().get();
}

TServerConnector &CreateServerConnector(const TServerConfig &config)
{
    auto &slot = ConnectorSlot();
    if (!slot)
        slot = std::make_unique<TServerConnector>(config);
    return *slot;
}

void ReleaseServerConnector()
{
    ConnectorSlot().reset();
}

QString CurlVersion()
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    return info && info->version ? QString::fromLatin1(info->version) : QString();
}
