// TServerConnector: HTTP transport to the maker's server on a libcurl worker thread;
// TTimeoutScope and TProgressScope around its requests.
#pragma once

#include "core/Exceptions.h"
#include "server/AutoResetEvent.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;
class TFormFields;

// A failure of a server request that the caller must handle; the message is the transport's
// own text (not translated).
DRAVOK_DECLARE_EXCEPTION(EKvorInetError, EComCodeException)

// Settings of a connector that stay for its life. The program uses the defaults; tests shorten
// the time-outs so that failures come quickly.
struct TServerConfig
{
    int32_t defaultConnectTimeoutMs = 5000;
    int32_t defaultReadTimeoutMs = 30000;
    // When above 0, every time-out set later is capped to it (tests of callers that set their
    // own pairs, such as the login's 7000/3000).
    int32_t timeoutCapMs = 0;
    // Text replies (GetText, PostForm) larger than this fail instead of filling the memory.
    qint64 maxTextReplyBytes = qint64(64) * 1024 * 1024;
    // Extra certificate authorities for https (a PEM file); empty: the system's store only.
    QString caFile;
    // A text request (GetText, PostForm) ends with the time-out reply once this much time has
    // passed in all, however its bytes trickle in; file downloads have no such limit.
    int32_t textRequestDeadlineMs = 30000;
};

// The connect/read pairs the callers use around single requests.
struct TTimeoutPair
{
    int32_t connectMs;
    int32_t readMs;
};
inline constexpr TTimeoutPair kDefaultTimeouts {5000, 30000};
inline constexpr TTimeoutPair kLoginTimeouts {7000, 3000};
inline constexpr TTimeoutPair kLogoutTimeouts {2000, 1000};

// The HTTP transport to the maker's server. A worker thread owns the libcurl handle and performs
// one request at a time; the caller (the user-interface thread) hands a request over and waits
// for it in 50 ms slices while processing events, so windows stay alive during a download.
//
// Network trouble (refused, unreachable, name resolution, connect or read time-out, the overall
// deadline of a text request, an empty body of a text GET) comes back as the time-out reply
// "ERROR:" + the translated time-out text. Other failures raise EKvorInetError: socket errors
// with an empty reply, everything else (an HTTP error status included) with the reply "ERROR:".
//
// Redirects are followed only within the origin (scheme, host and port) of the request, so that
// neither the session in the URL nor anything else reaches another host; a form post is never
// re-sent through a redirect. Both are failed requests (raised). The cancel button
// (UpdateCancelRequested set while a request runs) ends any request within a slice: a download
// with a raised error, a text request with the reply "ERROR:" and nothing raised.
class TServerConnector : public QThread
{
    Q_OBJECT
public:
    enum Kind : uint8_t { Idle = 0, GetTextKind = 1, GetStreamKind = 2, PostFormKind = 3 };

    explicit TServerConnector(const TServerConfig &config = {}, QObject *parent = nullptr);
    // Stops the worker; meant to run while idle (after the last request).
    ~TServerConnector() override;

    const TServerConfig &Config() const { return m_config; }

    void SetConnectTimeout(int32_t ms);
    void SetReadTimeout(int32_t ms);
    int32_t ConnectTimeout() const { return m_connectTimeoutMs.load(); }
    int32_t ReadTimeout() const { return m_readTimeoutMs.load(); }
    // Back to the configured defaults (5000/30000 in the program).
    void RestoreDefaultTimeouts();

    // GET; the reply is the body as received (or the time-out reply).
    QByteArray GetText(const QByteArray &url);
    // GET; the body is written into the stream at its current position. With `maxBytes` of 0 or
    // more, a body that grows past it is cut off there: the transfer stops at once (no error is
    // raised) and the result is false, so a server cannot fill the disk beyond what it announced.
    bool GetToStream(const QByteArray &url, QIODevice *stream, qint64 maxBytes = -1);
    // POST of the fields as application/x-www-form-urlencoded; the reply is the body.
    QByteArray PostForm(const QByteArray &url, const TFormFields &fields);

    // The query (text after "?", without a fragment) of the last hop of the last request.
    QByteArray FinalUrlQuery() const { return m_finalUrlQuery; }
    // HTTP status of the last response of the last request (0 when none arrived).
    int LastStatus() const { return m_lastStatus; }

    // Progress of downloads: while on, every chunk checks UpdateCancelRequested (a set flag
    // aborts the transfer) and shows the progress through the handler in this thread.
    void EnableProgress(bool on) { m_progressEnabled = on; }
    bool ProgressEnabled() const { return m_progressEnabled; }
    // Receives (announced length, transferred count); the update panel sets its bar from them.
    void SetProgressHandler(std::function<void(qint64, qint64)> handler);

    qint64 AnnouncedLength() const { return m_announcedLength.load(); }
    qint64 TransferredCount() const { return m_transferredCount.load(); }

    // True from the hand-over of a request until its reply is back with the caller.
    bool Busy() const { return m_busy; }

    // The time-out reply in the current language, UTF-8.
    static QByteArray TimeoutReply();
    // The request body for form lines: the text after the first "=" percent-encoded, lines
    // joined with "&".
    static std::string EncodeForm(const TFormFields &fields);

protected:
    void run() override;
    // Worker: one progress report of the transfer; false aborts it.
    virtual bool HandleWork(qint64 announced, qint64 transferred);
    // User-interface thread: shows the progress while the worker waits.
    virtual void ShowProgress();
    // User-interface thread: waits for the done event in 50 ms slices, processing events.
    virtual void WaitForReply();

private:
    struct Transfer;
    void StartRequest(Kind kind, const QByteArray &url);
    void Perform(Transfer &transfer, void *multi);
    // One hop of a request: the transfer until it ends, is stopped or runs out of time.
    int PerformHop(Transfer &transfer, void *multi);

    const TServerConfig m_config;
    std::atomic<uint8_t> m_kind {Idle};
    bool m_busy = false; // caller side only
    QByteArray m_url;
    QByteArray m_reply;
    QByteArray m_errorText;
    QByteArray m_timeoutReply;
    const TFormFields *m_fields = nullptr;
    QIODevice *m_stream = nullptr;
    qint64 m_streamLimit = -1;
    bool m_streamCut = false;
    TAutoResetEvent m_requestEvent;
    TAutoResetEvent m_doneEvent;
    TAutoResetEvent m_progressShown;
    std::atomic<qint64> m_announcedLength {0};
    std::atomic<qint64> m_transferredCount {0};

    std::atomic<int32_t> m_connectTimeoutMs;
    std::atomic<int32_t> m_readTimeoutMs;
    std::atomic<bool> m_progressEnabled {false};
    std::atomic<bool> m_stopRequested {false};
    std::function<void(qint64, qint64)> m_progressHandler;
    std::chrono::steady_clock::time_point m_lastProgressShown {};
    bool m_progressShownInTransfer = false; // worker only
    QByteArray m_finalUrlQuery;
    int m_lastStatus = 0;
};

// Sets a time-out pair for the requests of its scope and restores the connector's defaults when
// the scope ends, also when a request raised an error.
class TTimeoutScope
{
public:
    TTimeoutScope(TServerConnector &connector, TTimeoutPair pair)
        : m_connector(connector)
    {
        m_connector.SetConnectTimeout(pair.connectMs);
        m_connector.SetReadTimeout(pair.readMs);
    }
    ~TTimeoutScope() { m_connector.RestoreDefaultTimeouts(); }
    TTimeoutScope(const TTimeoutScope &) = delete;
    TTimeoutScope &operator=(const TTimeoutScope &) = delete;

private:
    TServerConnector &m_connector;
};

// Switches progress on for a download and off again at its end.
class TProgressScope
{
public:
    explicit TProgressScope(TServerConnector &connector)
        : m_connector(connector)
    {
        m_connector.EnableProgress(true);
    }
    ~TProgressScope() { m_connector.EnableProgress(false); }
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

private:
    TServerConnector &m_connector;
};

// The one connector of the process: created the first time the user database is prepared and
// released at shutdown (before the application object goes away).
TServerConnector *ServerConnector();
// The version of the libcurl the program runs with ("7.88.1").
QString CurlVersion();
TServerConnector &CreateServerConnector(const TServerConfig &config = {});
void ReleaseServerConnector();
