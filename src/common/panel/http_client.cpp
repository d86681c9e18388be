/*
 * Sends HTTP requests for the panel and turns their answers into decoded responses or
 * PanelHttpError failures. HttpClient::send runs the request interceptors, then transport, which
 * has startRequest check the address and create a ReplyDriver. The driver follows redirects
 * itself, watches the time limits, size limit and cancel token, and completes a promise with the
 * raw answer. settleWebAnswer then decodes the body and applies the status rule, and the response
 * or error interceptors see the result. Clients on the application's thread are also registered,
 * so that their network managers are gone before the application object is.
 */
#include "common/panel/http_client.h"

#include "common/panel/plain_http_reply.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/json_errors.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMutex>
#include <QPointer>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

// ---------------------------------------------------------------------------
// CancelToken

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

// Copies of a token share one state, which is why a const method can cancel. The first call wins
// and keeps its reason. The listeners are moved out before they run, so one that adds or removes a
// listener does not disturb the loop.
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

// A listener added after cancel() is stored but not called, so a caller has to look at
// isCancelled() first, as startRequest does.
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

// Replaces the value in place when the name is present in any case, keeping the earlier spelling
// and position; setting "content-type" after "Content-Type" leaves one entry.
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

// Only a JSON boolean counts: the text "true" or the number 1 gives false.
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
      m_data(std::make_shared<const Json>(std::move(data))),
      m_errorValue(std::move(errorValue)),
      m_socketError(socketError),
      m_options(std::make_shared<RequestOptions>())
{
    // The error value is appended to the message, so "Failed" with the value "E1" reads "Failed
    // [E1]".
    if (!m_errorValue.isEmpty())
        setText(text() + QStringLiteral(" [") + m_errorValue + QLatin1Char(']'));
}

const Json &PanelHttpError::data() const
{
    // The result is a reference, so the empty value has to be static to outlive the call.
    static const Json none;
    return m_data ? *m_data : none;
}

// ---------------------------------------------------------------------------
// Reading JSON answers

static_assert(kMaxWebJsonDepth == json::kMaxDepth, "web answers are read with the limit of every outside text");

// `out` is written only on success. Too deep is kept apart from malformed because decodeWebBody
// passes malformed JSON on as text but has an answer that is too deep refused.
WebJsonStatus parseWebJson(const QByteArray &bytes, Json &out)
{
    json::ParseStatus status = json::ParseStatus::ok;
    Json parsed = json::parseBounded(bytes.constData(), bytes.constData() + bytes.size(), &status);
    if (status == json::ParseStatus::tooDeep)
        return WebJsonStatus::tooDeep;
    if (status != json::ParseStatus::ok)
        return WebJsonStatus::malformed;
    out = std::move(parsed);
    return WebJsonStatus::ok;
}

// ---------------------------------------------------------------------------
// The transport of one request

namespace {

bool isJsonMime(const QByteArray &contentType)
{
    // Parameters are cut off first, so "application/json; charset=utf-8" counts, and so does
    // "application/problem+json". "application/dns-json" does not, and its body is delivered as
    // text.
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

HeaderList mergedHeaders(const HeaderList &base, const HeaderList &own)
{
    // The request's own headers are laid over the client's, so on a shared name the request wins.
    HeaderList out = base;
    for (const auto &[name, value] : own)
        putHeader(out, name, value);
    return out;
}

void dropHeader(HeaderList &headers, const QByteArray &name)
{
    headers.removeIf([&](const auto &e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool isPlainHttpOutsideLoopback(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") && !HttpClient::isLoopbackHost(url.host());
}

// Other 3xx statuses, such as 304, are not followed and go on to the status rule like an ordinary
// answer.
bool isRedirectStatus(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Errors of the connection itself (as opposed to the errors Qt derives from
// an HTTP status): an answer that carries one is incomplete.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    // Relies on the order of Qt's enum, where connection and proxy errors come before
    // ContentAccessDenied. A 404 makes Qt report ContentNotFoundError, which lies outside this
    // range, so it still counts as a complete answer.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) || error == QNetworkReply::ProtocolFailure;
}

using Kind = HttpError::Kind;

// How much a reply may hold that has not been read yet: the driver reads on
// every readyRead, so this only bounds what arrives between two reads.
constexpr qint64 kReplyReadBufferBytes = 1024 * 1024;

// Drives one request through its redirect hops: the three phase limits and
// the overall limit on the process clock, the cancel token, the answer size
// limit (announced and counted), and the rules of each hop. Completes the
// promise once, with the undecoded answer or a failure. It lives as a child
// of the reply of the current hop.
class ReplyDriver : public QObject {
public:
    ReplyDriver(QNetworkAccessManager *manager, const QUrl &url, RequestOptions options, const HttpBaseOptions &base,
                Promise<HttpResponse> promise)
        : m_manager(manager), m_options(std::move(options)), m_promise(std::move(promise))
    {
        // A limit set on the request beats the client's, and 0 or less switches that limit off,
        // since the timers start only for positive values. The client's options are copied here,
        // so changing them later does not affect a request already running.
        m_connectMs = m_options.connectTimeoutMs.value_or(base.connectTimeoutMs);
        m_sendMs = m_options.sendTimeoutMs.value_or(base.sendTimeoutMs);
        m_receiveMs = m_options.receiveTimeoutMs.value_or(base.receiveTimeoutMs);
        m_totalMs = m_options.totalTimeoutMs.value_or(base.totalTimeoutMs);
        m_maxLength = base.maxContentLength;
        m_tooLargeText = base.responseTooLargeText;
        m_maxRedirects = base.maxRedirects;
        m_refusePlainHttp = base.refusePlainHttpOutsideLoopback;
        m_headers = mergedHeaders(base.headers, m_options.headers);
        m_method = m_options.method.toUpper();
        m_body = m_options.body;
        m_origin = url;

        m_timer = Clock::instance().createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer.get(), &Timer::timeout, this, &ReplyDriver::onPhaseTimeout);
        m_totalTimer = Clock::instance().createTimer(this);
        m_totalTimer->setSingleShot(true);
        connect(m_totalTimer.get(), &Timer::timeout, this, &ReplyDriver::onTotalTimeout);
        // Started once and not again in sendHop, so the redirect hops share one overall limit,
        // while the phase timer starts afresh with each hop.
        if (m_totalMs > 0)
            m_totalTimer->start(m_totalMs);

        if (m_options.cancelToken) {
            const CancelToken token = *m_options.cancelToken;
            // cancel() moves the listeners out before calling them, so removeListener in the
            // destructor can no longer reach this one. The guarded pointer covers a driver that
            // goes away in between.
            QPointer<ReplyDriver> self(this);
            m_cancelListener = token.onCancel([self] {
                if (self)
                    self->abortWith(Kind::cancel, QStringLiteral("Request cancelled"));
            });
        }
        // Has to come last: it uses the fields set above, and it gives the driver its parent, and
        // with that its owner.
        sendHop(url);
    }

    ~ReplyDriver() override
    {
        // A token may outlive many requests; without this it would gather a dead listener for each
        // of them.
        if (m_options.cancelToken && m_cancelListener)
            m_options.cancelToken->removeListener(m_cancelListener);
    }

private:
    enum class Phase { connecting, sending, receiving };

    // Starts one hop and is used for the first request as well as for redirects. It resets the
    // per-hop state, while the hop count, the overall timer and the promise carry on.
    void sendHop(const QUrl &url)
    {
        m_url = url;
        QNetworkRequest request(url);
        // A copy, so leaving out the token below holds for this hop only. followRedirect instead
        // removes it from m_headers when the origin changes, and it then stays away even if a
        // later hop returns to the first origin.
        HeaderList headers = m_headers;
        // A token never travels in the clear beyond this machine.
        if (isPlainHttpOutsideLoopback(url))
            dropHeader(headers, "Authorization");
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // Redirects are followed here, hop by hop, so each hop meets the rules.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Zero turns Qt's own transfer time-out off, leaving the time limits to the timers of this
        // class.
        request.setTransferTimeout(0);

        QNetworkReply *reply = nullptr;
        if (url.scheme() == QLatin1String("http")) {
            // Plain http is read here with its framing in hand: the access
            // manager's reader may end a chunked answer cut by the peer as if
            // it were whole.
            std::optional<QByteArray> body;
            // HEAD sends no body. A GET without a body gets no length header, whereas a POST
            // without one, or with an empty one, announces a length of 0.
            if (m_method != "HEAD" && !m_body.value_or(QByteArray()).isEmpty())
                body = m_body;
            else if (m_method != "HEAD" && !(m_method == "GET" && !m_body))
                request.setRawHeader("Content-Length", "0");
            reply = new PlainHttpReply(m_manager, request, m_method, std::move(body));
        } else if (m_method == "GET" && !m_body) {
            // Only a GET with no body at all comes here; one with a body, even an empty one, is
            // sent as a custom request further down.
            reply = m_manager->get(request);
        } else if (m_method == "HEAD") {
            reply = m_manager->head(request);
        } else if (m_body.value_or(QByteArray()).isEmpty()) {
            // No upload device: Qt then reports the request as sent like a GET.
            request.setRawHeader("Content-Length", "0");
            reply = m_manager->sendCustomRequest(request, m_method);
        } else {
            reply = m_manager->sendCustomRequest(request, m_method, *m_body);
        }
        reply->setReadBufferSize(kReplyReadBufferBytes);
        m_reply = reply;
        // The driver now lives and dies with this reply. On a redirect the previous reply is
        // already marked for deleteLater, so the move to the new parent must happen before control
        // returns to the event loop, or the driver would be deleted with the old reply.
        setParent(reply);
        m_bodySize = m_body ? m_body->size() : 0;
        // What the last hop left behind must not leak into this one: a stale m_uploadDone would
        // let the phase skip the sending of a body, and old bytes would count towards the size
        // limit.
        m_uploadDone = false;
        m_redirecting = false;
        m_received.clear();
        enterPhase(Phase::connecting);

        // The TLS handshake belongs to the connect phase. Plain http has no such signal and leaves
        // that phase on upload progress, the sent request or the first answer data.
        connect(reply, &QNetworkReply::encrypted, this, [this] {
            if (m_phase == Phase::connecting)
                enterPhase(Phase::sending);
        });
        // Qt tells "request sent" once the head is out; a body still being
        // written keeps the send phase until its last byte is out.
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            // A late progress report must not restart the receive timer or take the phase back to
            // sending.
            if (m_phase == Phase::receiving && m_uploadDone)
                return;
            if (total > 0 && sent >= total) {
                m_uploadDone = true;
                enterPhase(Phase::receiving);
            } else if (sent > 0) {
                // Each report restarts the send timer, so the limit bounds a pause in the upload
                // and not its length: with 8000 ms, an upload of 30 seconds that reports progress
                // every second passes.
                enterPhase(Phase::sending);
            }
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            if (m_bodySize == 0 || m_uploadDone)
                enterPhase(Phase::receiving);
            else if (m_phase == Phase::connecting)
                enterPhase(Phase::sending);
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyDriver::onMetaData);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyDriver::onReadyRead);
        connect(reply, &QNetworkReply::finished, this, &ReplyDriver::onFinished);
    }

    // Entering the current phase again restarts its timer, which onReadyRead uses: the receive
    // limit is the longest gap between two arrivals. After an abort nothing is started, so that no
    // time-out can follow the one recorded failure.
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

    // The overall limit fails as the time-out of the phase the request is in.
    void onTotalTimeout()
    {
        const QString text = QStringLiteral("Request not completed within %1 ms").arg(m_totalMs);
        switch (m_phase) {
        case Phase::connecting: abortWith(Kind::connectionTimeout, text); break;
        case Phase::sending: abortWith(Kind::sendTimeout, text); break;
        case Phase::receiving: abortWith(Kind::receiveTimeout, text); break;
        }
    }

    void onMetaData()
    {
        // A server may answer before it has read the whole body. Marking the upload as done keeps
        // later progress reports from going back to the send phase.
        m_uploadDone = true;
        enterPhase(Phase::receiving);
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        m_redirecting = status.isValid() && isRedirectStatus(status.toInt()) && !m_reply->rawHeader("Location").isEmpty();
        if (m_maxLength <= 0)
            return;
        bool ok = false;
        // Refuses on the announced length, before the body is loaded. With no length header `ok`
        // stays false and the counting in takeAvailable has to catch an answer that is too large.
        const qint64 length = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        if (ok && length > m_maxLength)
            refuseTooLarge();
    }

    // Takes what has arrived, counting it against the limit before reading.
    bool takeAvailable()
    {
        // Returns false only when the limit is crossed. With a limit of 100 and 80 bytes held, 20
        // more are read, while 30 more make 110 and are refused before the buffer grows.
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return true;
        if (m_maxLength > 0 && qint64(m_received.size()) + available > m_maxLength) {
            refuseTooLarge();
            return false;
        }
        // The body of a redirect is of no use but must still be drained: with the bounded read
        // buffer, unread bytes could hold up the reply before it finishes.
        if (m_redirecting) {
            m_reply->skip(available);
            return true;
        }
        const qsizetype old = m_received.size();
        m_received.resize(old + available);
        const qint64 got = m_reply->read(m_received.data() + old, available);
        // read() gives -1 on an error, and the maximum with 0 then cuts the buffer back to its old
        // size instead of below it.
        m_received.resize(old + std::max<qint64>(got, 0));
        return true;
    }

    void onReadyRead()
    {
        if (m_aborted)
            return;
        enterPhase(Phase::receiving);
        takeAvailable();
    }

    void refuseTooLarge()
    {
        if (m_tooLargeText.isEmpty()) {
            abortWith(Kind::unknown, QStringLiteral("Response larger than %1 bytes").arg(m_maxLength));
        } else {
            m_abortErrorValue = m_tooLargeText;
            abortWith(Kind::unknown, QString());
        }
        // abortWith does nothing on a reply that has already finished, as when the last bytes are
        // taken inside onFinished. This flag then tells onFinished to fail the request itself.
        m_tooLarge = true;
    }

    // Records why the request ends and leaves the promise to onFinished, which the abort triggers.
    // The first reason wins: a time-out after a cancel changes nothing.
    void abortWith(Kind kind, const QString &message)
    {
        if (m_aborted || m_reply->isFinished())
            return;
        // Set together with the reason before abort() is called, because the reply may emit
        // finished from inside that call and onFinished reads these fields.
        m_aborted = true;
        m_abortKind = kind;
        m_abortMessage = message;
        m_timer->stop();
        m_totalTimer->stop();
        m_reply->abort();
    }

    // Settles the hop in a fixed order: an abort or an oversized answer first, then a complete
    // answer or redirect, then an answer cut short, and last the errors without any status.
    void onFinished()
    {
        m_timer->stop();
        QNetworkReply *reply = m_reply;
        reply->deleteLater();
        // Bytes may have arrived since the last readyRead. They are taken before the size check
        // below, as taking them can set m_tooLarge.
        if (!m_aborted)
            takeAvailable();
        if (m_aborted || m_tooLarge) {
            if (m_tooLarge && !m_aborted) {
                // The reply ended before the abort could reach it.
                m_abortKind = Kind::unknown;
                if (m_tooLargeText.isEmpty())
                    m_abortMessage = QStringLiteral("Response larger than %1 bytes").arg(m_maxLength);
                else
                    m_abortErrorValue = m_tooLargeText;
            }
            fail(PanelHttpError(m_abortKind, m_abortMessage, 0, {}, nullptr, m_abortErrorValue));
            return;
        }
        const auto error = reply->error();
        const QString text = reply->errorString();
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
        // An HTTP error status is still an answer here: a 404 completes the promise, and
        // settleWebAnswer decides later whether that status is accepted.
        if (status > 0 && !isTransportFailure(error)) {
            const QByteArray location = reply->rawHeader("Location");
            if (isRedirectStatus(status) && !location.isEmpty()) {
                // The promise stays open, and this same driver carries on with the next hop.
                followRedirect(status, location);
                return;
            }
            HttpResponse response;
            response.statusCode = status;
            response.bytes = std::move(m_received);
            for (const auto &pair : reply->rawHeaderPairs())
                response.headers.append({pair.first, pair.second});
            response.url = m_url;
            response.request = m_options;
            m_totalTimer->stop();
            m_promise.complete(std::move(response));
            return;
        }
        if (status > 0) {
            // An answer that did not arrive whole is no answer.
            fail(PanelHttpError(Kind::connectionError, QStringLiteral("Answer incomplete: ") + text, 0, {}, nullptr, {}, true));
            return;
        }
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
        // bytes that are no HTTP answer: the connection failed
        case QNetworkReply::ProtocolFailure:
            fail(PanelHttpError(Kind::connectionError, text, 0, {}, nullptr, {}, true));
            return;
        default:
            fail(PanelHttpError(Kind::unknown, text));
            return;
        }
    }

    // The next hop of a redirect, after the same checks as the first request.
    void followRedirect(int status, const QByteArray &location)
    {
        // Location may be relative: seen from "/api/v1/login", the value "user" leads to
        // "/api/v1/user".
        const QUrl next = m_url.resolved(QUrl::fromEncoded(location));
        // Counts before comparing, so a limit of 5 follows five redirects and refuses the sixth,
        // and a limit of 0 refuses the first.
        if (++m_hops > m_maxRedirects) {
            fail(PanelHttpError(Kind::unknown, QStringLiteral("Too many redirects")));
            return;
        }
        const QString scheme = next.scheme();
        if (!next.isValid() || next.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            fail(PanelHttpError(Kind::unknown, QStringLiteral("Redirect to an unsupported address refused")));
            return;
        }
        if (m_url.scheme() == QLatin1String("https") && scheme == QLatin1String("http")) {
            fail(PanelHttpError(Kind::unknown, QStringLiteral("Redirect from https to plain http refused")));
            return;
        }
        if (m_refusePlainHttp && isPlainHttpOutsideLoopback(next)) {
            fail(PanelHttpError(Kind::unknown, QStringLiteral("Plain http refused outside the loopback range")));
            return;
        }
        // abortWith ignores a cancel once the reply has finished, so the token is asked again
        // before another request goes out.
        if (m_options.cancelToken && m_options.cancelToken->isCancelled()) {
            fail(PanelHttpError(Kind::cancel, QStringLiteral("Request cancelled")));
            return;
        }
        // The session token belongs to the origin it was set for.
        if (!HttpClient::sameOrigin(next, m_origin))
            dropHeader(m_headers, "Authorization");
        // As browsers do: 303 turns anything but HEAD into a GET, 301 and 302
        // turn a POST into a GET; 307 and 308 keep the method and the body.
        const bool toGet = status == 303 ? m_method != "HEAD" : ((status == 301 || status == 302) && m_method == "POST");
        if (toGet) {
            m_method = "GET";
            // With no body and the method GET, sendHop takes the plain get path. The two headers
            // described the dropped body and have to go with it.
            m_body.reset();
            dropHeader(m_headers, "Content-Type");
            dropHeader(m_headers, "Content-Length");
        }
        // Signals still to come from the old reply would otherwise act on the state of the new
        // hop. This must precede sendHop, which overwrites m_reply.
        m_reply->disconnect(this);
        sendHop(next);
    }

    void fail(PanelHttpError error)
    {
        m_totalTimer->stop();
        // Attaches the request, so that whoever handles the error can tell which one failed.
        error.setOptions(m_options);
        m_promise.failWith(std::move(error));
    }

    QPointer<QNetworkAccessManager> m_manager;
    // The reply of the current hop, which is also the driver's parent.
    QNetworkReply *m_reply = nullptr;
    RequestOptions m_options;
    Promise<HttpResponse> m_promise;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<Timer> m_totalTimer;
    Phase m_phase = Phase::connecting;
    qint64 m_connectMs = 0, m_sendMs = 0, m_receiveMs = 0, m_totalMs = 0, m_maxLength = 0;
    QString m_tooLargeText;
    int m_maxRedirects = 0;
    int m_hops = 0;
    bool m_refusePlainHttp = true;
    HeaderList m_headers;
    QByteArray m_method;
    // None and empty differ: a GET without a body is a plain get, while one with an empty body is
    // sent with a length of 0.
    std::optional<QByteArray> m_body;
    // The address of the first request. Redirect targets are compared with it, and not with the
    // previous hop, to decide whether the session token may go along.
    QUrl m_origin;
    QUrl m_url;
    QByteArray m_received;
    int m_cancelListener = 0;
    qint64 m_bodySize = 0;
    bool m_uploadDone = false;
    bool m_redirecting = false;
    bool m_tooLarge = false;
    bool m_aborted = false;
    Kind m_abortKind = Kind::unknown;
    QString m_abortMessage;
    QString m_abortErrorValue;
};

// The decoded body of an answer: JSON for a JSON answer of the json type
// (malformed JSON as its text), text for the plain type, none for bytes.
struct DecodedWebBody {
    Json data;
    bool tooDeep = false;
};

// Works on its arguments alone, so it can run on a worker thread. An empty answer leaves the data
// null, and a JSON request answered with another content type gets text.
DecodedWebBody decodeWebBody(const QByteArray &bytes, ResponseType type, bool jsonMime)
{
    DecodedWebBody out;
    if (type == ResponseType::bytes || bytes.isEmpty())
        return out;
    if (type == ResponseType::json && jsonMime) {
        switch (parseWebJson(bytes, out.data)) {
        case WebJsonStatus::ok: break;
        case WebJsonStatus::malformed: out.data = bytes.toStdString(); break;
        case WebJsonStatus::tooDeep: out.tooDeep = true; break;
        }
        return out;
    }
    // Going through QString replaces invalid UTF-8 with the replacement character, whereas
    // malformed JSON above keeps its bytes as they came.
    out.data = QString::fromUtf8(bytes).toStdString();
    return out;
}

// Decodes the answer (a long one on a worker thread) and applies the status rule.
QCoro::Task<HttpResponse> settleWebAnswer(HttpResponse response, ResponseType type)
{
    const bool jsonMime = isJsonMime(response.header("Content-Type").value_or(QByteArray()));
    DecodedWebBody decoded;
    if (type != ResponseType::bytes && response.bytes.size() >= HttpClient::kBackgroundDecodeBytes) {
        const QByteArray bytes = response.bytes;
        // The result travels as a shared pointer because result() returns a copy: this copies the
        // pointer, and the decoded tree can then be moved out.
        QFuture<std::shared_ptr<DecodedWebBody>> future =
            QtConcurrent::run([bytes, type, jsonMime] { return std::make_shared<DecodedWebBody>(decodeWebBody(bytes, type, jsonMime)); });
        co_await qCoro(future).waitForFinished();
        decoded = std::move(*future.result());
    } else {
        decoded = decodeWebBody(response.bytes, type, jsonMime);
    }
    const int status = response.statusCode;
    // Comes before the status rule, so an answer nested too deeply fails even when its status
    // would have been accepted.
    if (decoded.tooDeep) {
        PanelHttpError error(Kind::badResponse, QStringLiteral("Answer nested deeper than %1 levels").arg(kMaxWebJsonDepth), status,
                             response.bytes);
        error.setOptions(std::move(response.request));
        throwError(std::move(error));
    }
    response.data = std::move(decoded.data);
    // A validator on the request replaces the default rule entirely. Without one, 204 passes and
    // 304 fails. The body is decoded before this point so that the error for a refused status can
    // carry it.
    const bool accepted = response.request.validateStatus ? response.request.validateStatus(status) : (status >= 200 && status < 300);
    if (!accepted) {
        PanelHttpError error(Kind::badResponse, QStringLiteral("HTTP %1").arg(status), status, response.bytes, std::move(response.data));
        error.setOptions(std::move(response.request));
        throwError(std::move(error));
    }
    co_return response;
}

} // namespace

// ---------------------------------------------------------------------------
// HttpClient

namespace {

// The clients of the application's thread that hold a manager. Never freed:
// a client kept by a function-local static may go after any other static.
struct LiveClients {
    QMutex mutex;
    QSet<HttpClient *> clients;
    // The application whose end the routine has been registered for. It turns null when that
    // application is destroyed, so a second one in the same process gets its own registration.
    QPointer<QCoreApplication> routineFor;
};
LiveClients &liveClients()
{
    static auto *live = new LiveClients;
    return *live;
}

// Before QCoreApplication clears itself: afterwards an event reaching a
// manager's network thread would be delivered through a null application.
void releaseLiveClients()
{
    QSet<HttpClient *> clients;
    {
        // The set is taken out under the lock and worked through after it is released:
        // releaseManager calls forget, which takes the same non-recursive mutex and would
        // deadlock.
        QMutexLocker lock(&liveClients().mutex);
        clients = std::exchange(liveClients().clients, {});
    }
    for (HttpClient *client : clients)
        client->releaseManager();
}

void forget(HttpClient *client)
{
    QMutexLocker lock(&liveClients().mutex);
    liveClients().clients.remove(client);
}

// Clients of the application's thread only: the routine runs there.
void remember(HttpClient *client)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || client->thread() != app->thread())
        return;
    QMutexLocker lock(&liveClients().mutex);
    if (liveClients().routineFor != app) {
        liveClients().routineFor = app;
        qAddPostRoutine(&releaseLiveClients);
    }
    liveClients().clients.insert(client);
}

} // namespace

HttpClient::HttpClient(QObject *parent) : QObject(parent) {}
HttpClient::~HttpClient()
{
    // Requests still running are dropped without settling: whoever awaits
    // them belongs to the object that is going away with this client.
    releaseManager();
}

void HttpClient::releaseManager()
{
    forget(this);
    if (!m_manager)
        return;
    // The connections are cut before the abort, because the finished signal would otherwise run
    // the driver's onFinished and settle the promise. Deleting the manager afterwards takes its
    // replies along, and with them the drivers that are their children.
    for (QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>()) {
        reply->disconnect();
        for (QObject *watcher : reply->children())
            watcher->disconnect();
        reply->abort();
    }
    delete m_manager;
}

QNetworkAccessManager *HttpClient::manager()
{
    // Made on first use, so the proxy rule and the certificate policy are read at that moment, and
    // a client that sends nothing has no manager to release.
    if (!m_manager) {
        ProxyRule rule = m_proxyRule;
        if (!rule)
            rule = [](const QUrl &url) { return TervaneHttpOverrides::findProxyFor(url); };
        m_manager = TervaneHttpOverrides::createHttpClient(this, std::move(rule), m_options.certificatePolicy);
        remember(this);
    }
    return m_manager;
}

QString HttpClient::joinPath(const QString &base, const QString &path)
{
    // A full address ignores the base, which is how the TXT queries use a client with no base
    // address.
    if (path.startsWith(QLatin1String("http:")) || path.startsWith(QLatin1String("https:")))
        return path;
    const QString joined = base + path;
    // Everything up to and including ":/" is kept out of the slash clean-up. In the rest, a base
    // ending in "/api/" and the path "/user" first give "/api//user" and then "/api/user".
    const int scheme = joined.indexOf(QLatin1String(":/"));
    const int keep = scheme >= 0 ? scheme + 2 : 0;
    QString rest = joined.mid(keep);
    // the second "/" of "://" stays with the scheme part
    QString head = joined.left(keep);
    if (scheme >= 0 && rest.startsWith(QLatin1Char('/'))) {
        head += QLatin1Char('/');
        rest = rest.mid(1);
    }
    // One pass is not enough for longer runs: "////" becomes "//" first and "/" on the second
    // pass.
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
        // A plus sign in the input is already encoded as %2B, so the replacement cannot be
        // mistaken for one: the key "a b" with the value "1+2" gives "a+b=1%2B2".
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
        // The path may bring a query of its own: "/list?a=1" with page 2 becomes
        // "/list?a=1&page=2". Unlike in a form body, a blank stays %20 here.
        address += address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        QStringList parts;
        for (const auto &[key, value] : options.query)
            parts.append(QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                         QString::fromLatin1(QUrl::toPercentEncoding(value)));
        address += parts.join(QLatin1Char('&'));
    }
    // Strict parsing leaves a malformed address invalid instead of repairing it, and startRequest
    // refuses it.
    return QUrl(address, QUrl::StrictMode);
}

bool HttpClient::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Names are not looked up: apart from "localhost", only a literal loopback address counts, and
    // another name that happens to resolve to this machine does not.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool HttpClient::sameOrigin(const QUrl &a, const QUrl &b)
{
    // Fills in the default port, so an https address without a port and one with port 443 have the
    // same origin.
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           port(a) == port(b);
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
    // The closing slash makes the match end at a path segment: the base "/api" covers "/api" and
    // "/api/user" but not "/apiv2".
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
    // Refusals go through the promise, with the request attached, so the caller meets them the
    // same way as a failure on the network.
    auto refuse = [&](HttpError::Kind kind, const QString &message) {
        PanelHttpError error(kind, message);
        error.setOptions(options);
        promise.failWith(std::move(error));
        return promise;
    };
    // Needed before the driver exists, since a listener registered on a token that is already
    // cancelled would not be called.
    if (options.cancelToken && options.cancelToken->isCancelled())
        return refuse(HttpError::Kind::cancel, QStringLiteral("Request cancelled: ") + options.cancelToken->reason());
    const QUrl url = client.resolveUrl(options);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return refuse(HttpError::Kind::unknown, QStringLiteral("Invalid request address"));
    if (client.options().refusePlainHttpOutsideLoopback && url.scheme() == QLatin1String("http") && !HttpClient::isLoopbackHost(url.host()))
        return refuse(HttpError::Kind::unknown, QStringLiteral("Plain http refused outside the loopback range"));

    // No pointer is kept: the constructor sends the first hop and makes the driver a child of its
    // reply, which later deletes it.
    new ReplyDriver(client.manager(), url, options, client.options(), promise);
    return promise;
}

} // namespace

QCoro::Task<HttpResponse> HttpClient::transport(RequestOptions options)
{
    // Read before the first wait, so nothing after it needs the client's options.
    const ResponseType type = options.responseType.value_or(m_options.responseType);
    const Promise<HttpResponse> outcome = startRequest(*this, options);
    co_await outcome.settled();
    auto settling = settleWebAnswer(outcome.take(), type);
    HttpResponse response = co_await std::move(settling);
    co_return response;
}

namespace {

// Runs the handlers in order and stops at the first that throws. send rethrows that error to its
// caller directly, without offering it to the onError handlers.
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

// Gives none for an exception of another type, which ends the handler chain in send.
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
    // Works on a copy, so changes to the client's list while the request is under way do not
    // affect this run. The onRequest handlers may alter the options, and the altered ones are both
    // sent and shown to onError.
    const QList<HttpInterceptor> interceptors = m_interceptors;
    for (const auto &i : interceptors)
        if (i.onRequest)
            i.onRequest(options);
    std::optional<HttpResponse> answer;
    // The failure is stored and handled after the catch block, because co_await is not allowed
    // inside one.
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
    // Offers the failure to the handlers in turn. A response from one ends the chain and is
    // returned without passing onResponse. An exception from one replaces the failure, so the next
    // handler sees the new error and not the first.
    for (const auto &i : interceptors) {
        if (!i.onError)
            continue;
        const std::optional<PanelHttpError> failure = asTransportFailure(error);
        // The handlers take a PanelHttpError, so an error of another type skips those that remain
        // and is rethrown below.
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
