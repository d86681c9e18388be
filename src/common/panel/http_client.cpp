#include "common/panel/http_client.h"

#include "foundation/async.h"
#include "foundation/clock.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>

// ---------------------------------------------------------------------------
// CancelToken

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel(const QString &reason) const
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    m_state->reason = reason;
    auto listeners = std::move(m_state->listeners);
    m_state->listeners.clear();
    for (auto &[id, fn] : listeners)
        if (fn)
            fn();
}

bool CancelToken::isCancelled() const { return m_state->cancelled; }
QString CancelToken::reason() const { return m_state->reason; }

int CancelToken::onCancel(std::function<void()> listener) const
{
    const int id = m_state->nextId++;
    m_state->listeners.emplace(id, std::move(listener));
    return id;
}

void CancelToken::removeListener(int id) const { m_state->listeners.erase(id); }

// ---------------------------------------------------------------------------
// RequestOptions / HttpResponse

RequestOptions RequestOptions::get(QString path)
{
    RequestOptions o;
    o.method = "GET";
    o.path = std::move(path);
    return o;
}

RequestOptions RequestOptions::post(QString path)
{
    RequestOptions o;
    o.method = "POST";
    o.path = std::move(path);
    return o;
}

namespace {

std::optional<QByteArray> findHeader(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

void putHeader(HeaderList &headers, const QByteArray &name, const QByteArray &value)
{
    for (auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    headers.append({name, value});
}

} // namespace

void RequestOptions::setHeader(const QByteArray &name, const QByteArray &value) { putHeader(headers, name, value); }

std::optional<QByteArray> RequestOptions::header(const QByteArray &name) const { return findHeader(headers, name); }

void RequestOptions::removeHeader(const QByteArray &name)
{
    headers.removeIf([&](const auto &e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void RequestOptions::setJsonBody(const Json &value)
{
    body = json::dumpBytes(value);
    setHeader("Content-Type", "application/json");
}

void RequestOptions::setFormBody(const QList<std::pair<QString, QString>> &fields)
{
    body = HttpClient::formEncode(fields);
    setHeader("Content-Type", "application/x-www-form-urlencoded");
}

bool RequestOptions::extraIsTrue(const char *key) const
{
    const Json &value = json::at(extra, key);
    return value.is_boolean() && value.get<bool>();
}

std::optional<QByteArray> HttpResponse::header(const QByteArray &name) const { return findHeader(headers, name); }

// ---------------------------------------------------------------------------
// PanelHttpError

PanelHttpError::PanelHttpError(Kind kind, QString message, int statusCode, QByteArray body, Json data, QString errorValue,
                               bool socketError)
    : HttpError(kind, message, statusCode, std::move(body)),
      m_data(std::move(data)),
      m_errorValue(std::move(errorValue)),
      m_socketError(socketError),
      m_options(std::make_shared<RequestOptions>())
{
    if (!m_errorValue.isEmpty())
        setText(text() + QStringLiteral(" [") + m_errorValue + QLatin1Char(']'));
}

// ---------------------------------------------------------------------------
// The transport of one request

namespace {

bool isJsonMime(const QByteArray &contentType)
{
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

HeaderList mergedHeaders(const HeaderList &base, const HeaderList &own)
{
    HeaderList out = base;
    for (const auto &[name, value] : own)
        putHeader(out, name, value);
    return out;
}

using Kind = HttpError::Kind;

// Watches one reply: the three phase limits on the process clock, the cancel
// token, the Content-Length limit; completes the promise once.
class ReplyDriver : public QObject {
public:
    ReplyDriver(QNetworkReply *reply, RequestOptions options, const HttpBaseOptions &base, Promise<HttpResponse> promise)
        : QObject(reply), m_reply(reply), m_options(std::move(options)), m_promise(std::move(promise))
    {
        m_connectMs = m_options.connectTimeoutMs.value_or(base.connectTimeoutMs);
        m_sendMs = m_options.sendTimeoutMs.value_or(base.sendTimeoutMs);
        m_receiveMs = m_options.receiveTimeoutMs.value_or(base.receiveTimeoutMs);
        m_maxLength = base.maxContentLength;
        m_tooLargeText = base.responseTooLargeText;
        m_type = m_options.responseType.value_or(base.responseType);

        m_timer = Clock::instance().createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer.get(), &Timer::timeout, this, &ReplyDriver::onPhaseTimeout);
        enterPhase(Phase::connecting);

        connect(reply, &QNetworkReply::encrypted, this, [this] {
            if (m_phase == Phase::connecting)
                enterPhase(Phase::sending);
        });
        // Qt tells "request sent" once the head is out; a body still being
        // written keeps the send phase until its last byte is out.
        m_bodySize = m_options.body ? m_options.body->size() : 0;
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            if (m_phase == Phase::receiving && m_uploadDone)
                return;
            if (total > 0 && sent >= total) {
                m_uploadDone = true;
                enterPhase(Phase::receiving);
            } else if (sent > 0) {
                enterPhase(Phase::sending);
            }
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            if (m_bodySize == 0 || m_uploadDone)
                enterPhase(Phase::receiving);
            else if (m_phase == Phase::connecting)
                enterPhase(Phase::sending);
        });
        connect(reply, &QNetworkReply::redirected, this, [this](const QUrl &) { enterPhase(Phase::connecting); });
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyDriver::onMetaData);
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            if (received > 0)
                enterPhase(Phase::receiving);
        });
        connect(reply, &QNetworkReply::finished, this, &ReplyDriver::onFinished);

        if (m_options.cancelToken) {
            const CancelToken token = *m_options.cancelToken;
            QPointer<ReplyDriver> self(this);
            m_cancelListener = token.onCancel([self] {
                if (self)
                    self->abortWith(Kind::cancel, QStringLiteral("Request cancelled"));
            });
        }
    }

    ~ReplyDriver() override
    {
        if (m_options.cancelToken && m_cancelListener)
            m_options.cancelToken->removeListener(m_cancelListener);
    }

private:
    enum class Phase { connecting, sending, receiving };

    void enterPhase(Phase phase)
    {
        if (m_aborted)
            return;
        m_phase = phase;
        const qint64 limit = phase == Phase::connecting ? m_connectMs : phase == Phase::sending ? m_sendMs : m_receiveMs;
        m_timer->stop();
        if (limit > 0)
            m_timer->start(limit);
    }

    void onPhaseTimeout()
    {
        switch (m_phase) {
        case Phase::connecting: abortWith(Kind::connectionTimeout, QStringLiteral("Connection timed out after %1 ms").arg(m_connectMs)); break;
        case Phase::sending: abortWith(Kind::sendTimeout, QStringLiteral("Send timed out after %1 ms").arg(m_sendMs)); break;
        case Phase::receiving: abortWith(Kind::receiveTimeout, QStringLiteral("Receive timed out after %1 ms").arg(m_receiveMs)); break;
        }
    }

    void onMetaData()
    {
        m_uploadDone = true;
        enterPhase(Phase::receiving);
        if (m_maxLength <= 0)
            return;
        bool ok = false;
        const qint64 length = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        if (ok && length > m_maxLength) {
            m_abortErrorValue = m_tooLargeText;
            abortWith(Kind::unknown, QString());
        }
    }

    void abortWith(Kind kind, const QString &message)
    {
        if (m_aborted || m_reply->isFinished())
            return;
        m_aborted = true;
        m_abortKind = kind;
        m_abortMessage = message;
        m_timer->stop();
        m_reply->abort();
    }

    void onFinished()
    {
        m_timer->stop();
        m_reply->deleteLater();
        if (m_aborted) {
            fail(PanelHttpError(m_abortKind, m_abortMessage, 0, {}, nullptr, m_abortErrorValue));
            return;
        }
        if (m_reply->error() == QNetworkReply::TooManyRedirectsError || m_reply->error() == QNetworkReply::InsecureRedirectError) {
            fail(PanelHttpError(Kind::unknown, m_reply->errorString()));
            return;
        }
        const QVariant statusAttr = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
        if (status > 0) {
            HttpResponse response;
            response.statusCode = status;
            response.bytes = m_reply->readAll();
            for (const auto &pair : m_reply->rawHeaderPairs())
                response.headers.append({pair.first, pair.second});
            response.url = m_reply->url();
            if (m_type == ResponseType::bytes) {
                response.data = nullptr;
            } else if (response.bytes.isEmpty()) {
                response.data = nullptr;
            } else if (m_type == ResponseType::json && isJsonMime(m_reply->rawHeader("Content-Type"))) {
                Json parsed = json::parse(response.bytes);
                response.data = parsed.is_discarded() ? Json(response.bytes.toStdString()) : std::move(parsed);
            } else {
                response.data = QString::fromUtf8(response.bytes).toStdString();
            }
            const bool accepted = m_options.validateStatus ? m_options.validateStatus(status) : (status >= 200 && status < 300);
            response.request = m_options;
            if (!accepted) {
                fail(PanelHttpError(Kind::badResponse, QStringLiteral("HTTP %1").arg(status), status, response.bytes, response.data));
                return;
            }
            m_promise.complete(std::move(response));
            return;
        }
        const auto error = m_reply->error();
        const QString text = m_reply->errorString();
        switch (error) {
        case QNetworkReply::SslHandshakeFailedError:
            fail(PanelHttpError(Kind::badCertificate, text));
            return;
        case QNetworkReply::OperationCanceledError:
            fail(PanelHttpError(Kind::cancel, text));
            return;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            fail(PanelHttpError(Kind::connectionError, text, 0, {}, nullptr, {}, true));
            return;
        default:
            fail(PanelHttpError(Kind::unknown, text));
            return;
        }
    }

    void fail(PanelHttpError error)
    {
        error.setOptions(m_options);
        m_promise.failWith(std::move(error));
    }

    QNetworkReply *m_reply;
    RequestOptions m_options;
    Promise<HttpResponse> m_promise;
    std::unique_ptr<Timer> m_timer;
    Phase m_phase = Phase::connecting;
    qint64 m_connectMs = 0, m_sendMs = 0, m_receiveMs = 0, m_maxLength = 0;
    QString m_tooLargeText;
    ResponseType m_type = ResponseType::json;
    int m_cancelListener = 0;
    qint64 m_bodySize = 0;
    bool m_uploadDone = false;
    bool m_aborted = false;
    Kind m_abortKind = Kind::unknown;
    QString m_abortMessage;
    QString m_abortErrorValue;
};

} // namespace

// ---------------------------------------------------------------------------
// HttpClient

HttpClient::HttpClient(QObject *parent) : QObject(parent) {}
HttpClient::~HttpClient()
{
    // Requests still running are dropped without settling: whoever awaits
    // them belongs to the object that is going away with this client.
    if (m_manager) {
        for (QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>()) {
            reply->disconnect();
            for (QObject *watcher : reply->children())
                watcher->disconnect();
            reply->abort();
        }
        delete m_manager;
    }
}

QNetworkAccessManager *HttpClient::manager()
{
    if (!m_manager) {
        ProxyRule rule = m_proxyRule;
        if (!rule)
            rule = [](const QUrl &url) { return TervaneHttpOverrides::findProxyFor(url); };
        m_manager = TervaneHttpOverrides::createHttpClient(this, std::move(rule), TervaneHttpOverrides::CertificatePolicy::loopbackOnly);
    }
    return m_manager;
}

QString HttpClient::joinPath(const QString &base, const QString &path)
{
    if (path.startsWith(QLatin1String("http:")) || path.startsWith(QLatin1String("https:")))
        return path;
    const QString joined = base + path;
    const int scheme = joined.indexOf(QLatin1String(":/"));
    const int keep = scheme >= 0 ? scheme + 2 : 0;
    QString rest = joined.mid(keep);
    // the second "/" of "://" stays with the scheme part
    QString head = joined.left(keep);
    if (scheme >= 0 && rest.startsWith(QLatin1Char('/'))) {
        head += QLatin1Char('/');
        rest = rest.mid(1);
    }
    while (rest.contains(QLatin1String("//")))
        rest.replace(QLatin1String("//"), QLatin1String("/"));
    return head + rest;
}

QByteArray HttpClient::formEncode(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &[key, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key).replace("%20", "+");
        out += '=';
        out += QUrl::toPercentEncoding(value).replace("%20", "+");
    }
    return out;
}

QUrl HttpClient::resolveUrl(const RequestOptions &options) const
{
    QString address = joinPath(options.baseUrl.value_or(m_options.baseUrl), options.path);
    if (!options.query.isEmpty()) {
        address += address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        QStringList parts;
        for (const auto &[key, value] : options.query)
            parts.append(QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                         QString::fromLatin1(QUrl::toPercentEncoding(value)));
        address += parts.join(QLatin1Char('&'));
    }
    return QUrl(address, QUrl::StrictMode);
}

bool HttpClient::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool HttpClient::isBelow(const QUrl &url, const QString &base)
{
    if (base.trimmed().isEmpty())
        return false;
    const QUrl root(base);
    if (!root.isValid() || root.host().isEmpty())
        return false;
    if (url.scheme() != root.scheme() || url.host().compare(root.host(), Qt::CaseInsensitive) != 0 ||
        url.port(url.scheme() == QLatin1String("https") ? 443 : 80) != root.port(root.scheme() == QLatin1String("https") ? 443 : 80))
        return false;
    QString prefix = root.path();
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    QString path = url.path();
    return path.startsWith(prefix) || path + QLatin1Char('/') == prefix;
}

namespace {

// Starts the request; failures before anything is sent complete the promise at once.
Promise<HttpResponse> startRequest(HttpClient &client, const RequestOptions &options)
{
    Promise<HttpResponse> promise;
    auto refuse = [&](HttpError::Kind kind, const QString &message) {
        PanelHttpError error(kind, message);
        error.setOptions(options);
        promise.failWith(std::move(error));
        return promise;
    };
    if (options.cancelToken && options.cancelToken->isCancelled())
        return refuse(HttpError::Kind::cancel, QStringLiteral("Request cancelled: ") + options.cancelToken->reason());
    const QUrl url = client.resolveUrl(options);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return refuse(HttpError::Kind::unknown, QStringLiteral("Invalid request address"));
    if (client.options().refusePlainHttpOutsideLoopback && url.scheme() == QLatin1String("http") && !HttpClient::isLoopbackHost(url.host()))
        return refuse(HttpError::Kind::unknown, QStringLiteral("Plain http refused outside the loopback range"));

    QNetworkRequest request(url);
    const HttpBaseOptions &base = client.options();
    for (const auto &[name, value] : mergedHeaders(base.headers, options.headers))
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(base.maxRedirects);
    request.setTransferTimeout(0);

    QNetworkAccessManager *manager = client.manager();
    QNetworkReply *reply = nullptr;
    const QByteArray method = options.method.toUpper();
    if (method == "GET" && !options.body) {
        reply = manager->get(request);
    } else if (method == "HEAD") {
        reply = manager->head(request);
    } else if (options.body.value_or(QByteArray()).isEmpty()) {
        // No upload device: Qt then reports the request as sent like a GET.
        request.setRawHeader("Content-Length", "0");
        reply = manager->sendCustomRequest(request, method);
    } else {
        reply = manager->sendCustomRequest(request, method, *options.body);
    }
    new ReplyDriver(reply, options, base, promise);
    return promise;
}

} // namespace

QCoro::Task<HttpResponse> HttpClient::transport(RequestOptions options)
{
    const Promise<HttpResponse> outcome = startRequest(*this, options);
    HttpResponse response = co_await outcome;
    co_return response;
}

namespace {

std::exception_ptr runResponseInterceptors(const QList<HttpInterceptor> &interceptors, const HttpResponse &response)
{
    try {
        for (const auto &i : interceptors)
            if (i.onResponse)
                i.onResponse(response);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

std::optional<PanelHttpError> asTransportFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PanelHttpError &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<HttpResponse> HttpClient::send(RequestOptions options)
{
    const QList<HttpInterceptor> interceptors = m_interceptors;
    for (const auto &i : interceptors)
        if (i.onRequest)
            i.onRequest(options);
    std::optional<HttpResponse> answer;
    std::exception_ptr error;
    try {
        auto pass = transport(options);
        answer = co_await std::move(pass);
    } catch (...) {
        error = std::current_exception();
    }
    if (answer) {
        const std::exception_ptr refused = runResponseInterceptors(interceptors, *answer);
        if (refused)
            std::rethrow_exception(refused);
        HttpResponse out = std::move(*answer);
        co_return out;
    }
    for (const auto &i : interceptors) {
        if (!i.onError)
            continue;
        const std::optional<PanelHttpError> failure = asTransportFailure(error);
        if (!failure)
            break;
        std::optional<HttpResponse> resolved;
        std::exception_ptr next;
        try {
            auto handled = i.onError(*failure, options);
            resolved = co_await std::move(handled);
        } catch (...) {
            next = std::current_exception();
        }
        if (resolved) {
            HttpResponse out = std::move(*resolved);
            co_return out;
        }
        error = next;
    }
    std::rethrow_exception(error);
}
