#pragma once
// The web client of the panel and of the remote configuration: base options
// (address, headers, time limits, redirects), per-request options (extras,
// status rule, limits, response type, cancel token, base-address override),
// request/response/error interceptors, and failures as PanelHttpError with the
// kind of what went wrong. Connections come from the one factory of
// http_overrides; the client follows redirects itself, so every hop is judged
// on its own: the plain-http rule, the certificate of its host, and the
// Authorization header, which never leaves the origin it was set for.

#include "common/panel/http_overrides.h"
#include "foundation/errors.h"
#include "foundation/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// A cancellation handle; copies share the state, identity by that state.
class CancelToken {
public:
    CancelToken();
    // The first cancel wins; listeners run once.
    void cancel(const QString &reason = {}) const;
    bool isCancelled() const;
    QString reason() const;
    int onCancel(std::function<void()> listener) const;
    void removeListener(int id) const;
    bool operator==(const CancelToken &other) const { return m_state == other.m_state; }

private:
    struct State {
        bool cancelled = false;
        QString reason;
        int nextId = 1;
        std::map<int, std::function<void()>> listeners;
    };
    std::shared_ptr<State> m_state;
};

enum class ResponseType { json, plain, bytes };

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct RequestOptions {
    QByteArray method = "GET";
    // A path below the base address ("/passport/auth/login", "auth/login") or
    // an absolute address ("https://...").
    QString path;
    // Replaces the client's base address for this request.
    std::optional<QString> baseUrl;
    QList<std::pair<QString, QString>> query;
    HeaderList headers;
    std::optional<QByteArray> body;
    // The request's extras ("noRetry", "allowRetry", "retryCount", ...).
    Json extra = Json::object();
    // Which statuses are answers; empty: 200 to 299.
    std::function<bool(int)> validateStatus;
    std::optional<qint64> connectTimeoutMs;
    std::optional<qint64> sendTimeoutMs;
    std::optional<qint64> receiveTimeoutMs;
    // The whole request, redirects and body included.
    std::optional<qint64> totalTimeoutMs;
    std::optional<ResponseType> responseType;
    std::optional<CancelToken> cancelToken;

    static RequestOptions get(QString path);
    static RequestOptions post(QString path);

    // Case-insensitive header access; setHeader replaces.
    void setHeader(const QByteArray &name, const QByteArray &value);
    std::optional<QByteArray> header(const QByteArray &name) const;
    void removeHeader(const QByteArray &name);

    void setJsonBody(const Json &value);
    // "application/x-www-form-urlencoded", fields in their order.
    void setFormBody(const QList<std::pair<QString, QString>> &fields);
    void acceptAllStatuses() { validateStatus = [](int) { return true; }; }
    bool extraIsTrue(const char *key) const;
};

struct HttpResponse {
    int statusCode = 0;
    // A JSON answer as decoded; any other answer as a string; null when empty
    // (and for the bytes response type).
    Json data;
    QByteArray bytes;
    HeaderList headers;
    QUrl url;
    RequestOptions request;

    std::optional<QByteArray> header(const QByteArray &name) const;
};

// A transport failure: its kind, the status and decoded body of an answer
// refused by the status rule, the error value of failures made by the client
// and its interceptors (shown instead of the message), whether a socket
// failed, and the options of the failed request.
// The decoded body is shared between copies of the failure, never copied.
class PanelHttpError : public HttpError {
public:
    PanelHttpError(Kind kind, QString message, int statusCode = 0, QByteArray body = {}, Json data = nullptr,
                   QString errorValue = {}, bool socketError = false);
    QString kindName() const override { return QStringLiteral("PanelHttpError"); }
    const Json &data() const;
    bool hasResponse() const { return statusCode() > 0; }
    const QString &errorValue() const { return m_errorValue; }
    bool isSocketError() const { return m_socketError; }
    const RequestOptions &options() const { return *m_options; }
    void setOptions(RequestOptions options) { m_options = std::make_shared<RequestOptions>(std::move(options)); }

private:
    std::shared_ptr<const Json> m_data;
    QString m_errorValue;
    bool m_socketError;
    std::shared_ptr<RequestOptions> m_options;
};

// Web answers are read at most this deep, like the core's messages.
inline constexpr int kMaxWebJsonDepth = 512;
enum class WebJsonStatus { ok, malformed, tooDeep };
// Parses a web answer into out; text nested deeper than kMaxWebJsonDepth is
// refused before it is parsed (out is then left as it was).
WebJsonStatus parseWebJson(const QByteArray &bytes, Json &out);

struct HttpBaseOptions {
    static constexpr qint64 kDefaultMaxResponseBytes = 32LL * 1024 * 1024;
    static constexpr qint64 kDefaultTotalTimeoutMs = 120'000;

    QString baseUrl;
    HeaderList headers;
    qint64 connectTimeoutMs = 0; // 0: no limit
    qint64 sendTimeoutMs = 0;
    qint64 receiveTimeoutMs = 0;
    // Every request ends within this, however slowly its answer arrives (0: no limit).
    qint64 totalTimeoutMs = kDefaultTotalTimeoutMs;
    int maxRedirects = 5;
    ResponseType responseType = ResponseType::json;
    // Answers above this many bytes, announced by Content-Length or counted
    // as they arrive, are refused with a failure of the unknown kind: the
    // error value responseTooLargeText when set, else a message.
    qint64 maxContentLength = kDefaultMaxResponseBytes;
    QString responseTooLargeText;
    // Plain http is refused for hosts outside the loopback range (on every
    // redirect hop too). Where it is allowed, an Authorization header is
    // still never sent over it.
    bool refusePlainHttpOutsideLoopback = true;
    // Which certificates that fail verification are accepted; read when the
    // client makes its connection factory.
    TervaneHttpOverrides::CertificatePolicy certificatePolicy = TervaneHttpOverrides::CertificatePolicy::loopbackOnly;
};

struct HttpInterceptor {
    std::function<void(RequestOptions &)> onRequest;
    // May throw a PanelHttpError to refuse the answer (the caller gets it).
    std::function<void(const HttpResponse &)> onResponse;
    // Gives the answer that settles the request, or throws (the failure as it
    // is, or another); the next error handler then sees what was thrown.
    std::function<QCoro::Task<HttpResponse>(PanelHttpError, RequestOptions)> onError;
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    HttpBaseOptions &options() { return m_options; }
    const HttpBaseOptions &options() const { return m_options; }
    void addInterceptor(HttpInterceptor interceptor) { m_interceptors.push_back(std::move(interceptor)); }
    // The proxy rule every connection asks; the default is the overrides' rule.
    void setProxyRule(ProxyRule rule) { m_proxyRule = std::move(rule); }

    // One pass: request interceptors, transport, response interceptors, and on
    // a failure the error interceptors. Throws PanelHttpError (or what an
    // error interceptor throws).
    QCoro::Task<HttpResponse> send(RequestOptions options);
    // The transport alone (no interceptors).
    QCoro::Task<HttpResponse> transport(RequestOptions options);

    // The address of a request: an absolute path as it is, else base + path
    // with every "//" after the scheme reduced to "/", then the query.
    QUrl resolveUrl(const RequestOptions &options) const;
    static QString joinPath(const QString &base, const QString &path);
    static QByteArray formEncode(const QList<std::pair<QString, QString>> &fields);
    static bool isLoopbackHost(const QString &host);
    // Same scheme, host and port (default ports filled in).
    static bool sameOrigin(const QUrl &a, const QUrl &b);
    // The request address lies below base (same scheme, host, port, path prefix).
    static bool isBelow(const QUrl &url, const QString &base);

    QNetworkAccessManager *manager();
    // Drops the running requests without settling them and deletes the
    // manager (with its network thread); the next request makes a new one.
    // Runs for every client still holding one just before the application
    // object goes: a client kept by a process-wide service would otherwise
    // keep that thread delivering events into an application already gone.
    void releaseManager();

    // Answers at least this long are decoded off the GUI thread.
    static constexpr qint64 kBackgroundDecodeBytes = 256 * 1024;

private:
    HttpBaseOptions m_options;
    QList<HttpInterceptor> m_interceptors;
    ProxyRule m_proxyRule;
    QPointer<QNetworkAccessManager> m_manager;
};
