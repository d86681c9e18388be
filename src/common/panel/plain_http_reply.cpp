/*
 * Carries out one HTTP/1.1 exchange over its own TCP socket and presents it as a QNetworkReply.
 * The constructor builds the complete request and queues start; from then on socket signals drive
 * the work. onReadyRead moves bytes into m_in, parse steps through the stages and deliver puts
 * body bytes into m_out, where readData fetches them. The exchange ends once, in finishWhole or
 * failWith, and m_ended makes later events do nothing. Slots may delete the reply during an emit,
 * so code that goes on afterwards first checks a weak pointer taken from m_life.
 */
#include "common/panel/plain_http_reply.h"

#include "common/panel/http_overrides.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>

namespace {

// What one read takes from the socket at most, and what the socket itself
// holds before it stops reading from the system.
constexpr qint64 kPlainSocketReadBytes = 256 * 1024;

bool sameHeaderName(const QByteArray &a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Request headers the exchange writes itself.
bool isOwnRequestHeader(const QByteArray &name)
{
    for (const char *own : {"Host", "Connection", "Content-Length", "Transfer-Encoding", "Keep-Alive", "Proxy-Connection", "Proxy-Authorization"})
        if (sameHeaderName(name, own))
            return true;
    return false;
}

std::optional<qint64> parseContentLength(const QByteArray &value)
{
    // Repeated fields arrive joined by ", "; they must all agree.
    std::optional<qint64> length;
    // "42, 42" gives 42, while "42, 43" gives none. An empty value gives none too, because split
    // returns one empty part.
    for (const QByteArray &part : value.split(',')) {
        const QByteArray digits = part.trimmed();
        // Eighteen digits fit a qint64. The digit test below also refuses signs, which toLongLong
        // would accept.
        if (digits.isEmpty() || digits.size() > 18)
            return std::nullopt;
        for (const char c : digits)
            if (c < '0' || c > '9')
                return std::nullopt;
        const qint64 n = digits.toLongLong();
        if (length && *length != n)
            return std::nullopt;
        length = n;
    }
    return length;
}

std::optional<qint64> parseChunkSize(const QByteArray &line)
{
    // Chunk extensions after the semicolon are ignored: "1a;x=y" gives 1 × 16 + 10 = 26.
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray digits = (semicolon >= 0 ? line.left(semicolon) : line).trimmed();
    // Fifteen hex digits are 60 bits, so the sum below stays positive in a qint64.
    if (digits.isEmpty() || digits.size() > 15)
        return std::nullopt;
    qint64 n = 0;
    for (const char c : digits) {
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0)
            return std::nullopt;
        n = n * 16 + v;
    }
    return n;
}

} // namespace

PlainHttpReply::PlainHttpReply(QNetworkAccessManager *manager, const QNetworkRequest &request, const QByteArray &verb,
                               std::optional<QByteArray> body)
    : QNetworkReply(manager), m_verb(verb.toUpper()), m_hasBody(body.has_value())
{
    setRequest(request);
    setUrl(request.url());
    if (m_verb == "GET")
        setOperation(QNetworkAccessManager::GetOperation);
    else if (m_verb == "HEAD")
        setOperation(QNetworkAccessManager::HeadOperation);
    else if (m_verb == "POST")
        setOperation(QNetworkAccessManager::PostOperation);
    else if (m_verb == "PUT")
        setOperation(QNetworkAccessManager::PutOperation);
    else if (m_verb == "DELETE")
        setOperation(QNetworkAccessManager::DeleteOperation);
    else
        setOperation(QNetworkAccessManager::CustomOperation);
    // Unbuffered keeps QIODevice from holding a second copy of the body, so m_out is the one store
    // that the buffer limit has to measure.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    const QUrl url = request.url();
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    // A proxy factory takes precedence over the manager's fixed proxy. When it returns an empty
    // list, the connection is direct.
    if (QNetworkProxyFactory *factory = manager ? manager->proxyFactory() : nullptr) {
        const QList<QNetworkProxy> proxies = factory->queryProxy(QNetworkProxyQuery(url));
        if (!proxies.isEmpty())
            proxy = proxies.first();
    } else if (manager) {
        proxy = manager->proxy();
    }
    // An HTTP proxy is spoken to by this class itself, with the full URL in the request line.
    // Other proxy types, such as SOCKS, are left to the socket.
    m_throughProxy = proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;

    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets, but the Host header needs them to tell address
    // from port: "::1" on port 8080 becomes "[::1]:8080".
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port(80) != 80)
        host += ':' + QByteArray::number(url.port(80));
    QByteArray target;
    if (m_throughProxy) {
        QUrl absolute = url;
        if (absolute.path().isEmpty())
            absolute.setPath(QStringLiteral("/"));
        // The absolute form is for the proxy; user info and fragment are not part of what is sent.
        target = absolute.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    } else {
        target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }

    QByteArray head = m_verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool hasAgent = false, hasEncoding = false, announcedEmpty = false;
    for (const QByteArray &name : request.rawHeaderList()) {
        // The caller's value is not sent, but its presence is remembered: a request without a body
        // then states a length of 0 below.
        if (sameHeaderName(name, "Content-Length"))
            announcedEmpty = true;
        if (isOwnRequestHeader(name))
            continue;
        hasAgent = hasAgent || sameHeaderName(name, "User-Agent");
        hasEncoding = hasEncoding || sameHeaderName(name, "Accept-Encoding");
        head += name + ": " + request.rawHeader(name) + "\r\n";
    }
    if (!hasAgent) {
        const QString agent = TervaneHttpOverrides::userAgent();
        head += "User-Agent: " + (agent.isEmpty() ? QByteArray("Mozilla/5.0") : agent.toUtf8()) + "\r\n";
    }
    // The body is handed on as it arrives: nothing to decode.
    if (!hasEncoding)
        head += "Accept-Encoding: identity\r\n";
    // The socket sees the proxy as an ordinary host, so the credentials have to travel in the
    // request itself.
    if (m_throughProxy && !proxy.user().isEmpty())
        head += "Proxy-Authorization: Basic " + (proxy.user() + QLatin1Char(':') + proxy.password()).toUtf8().toBase64() + "\r\n";
    if (m_hasBody)
        head += "Content-Length: " + QByteArray::number(body->size()) + "\r\n";
    else if (announcedEmpty)
        head += "Content-Length: 0\r\n";
    // One connection serves one exchange. Asking for the close also gives an answer without length
    // or chunks its end.
    head += "Connection: close\r\n\r\n";

    // Kept because bytesWritten counts head and body together, and onBytesWritten has to subtract
    // the head.
    m_headSize = head.size();
    m_bodySize = m_hasBody ? body->size() : 0;
    m_requestBytes = head + (m_hasBody ? *body : QByteArray());

    // Through an HTTP proxy the socket connects to the proxy and must use no proxy of its own, or
    // the request would pass through two.
    if (m_throughProxy) {
        m_peerHost = proxy.hostName();
        m_peerPort = proxy.port();
        m_socketProxy = QNetworkProxy(QNetworkProxy::NoProxy);
    } else {
        m_peerHost = url.host();
        m_peerPort = quint16(url.port(80));
        // DefaultProxy would make the socket look up the application's proxy, so it is replaced by
        // a direct connection.
        m_socketProxy = proxy.type() == QNetworkProxy::DefaultProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy;
    }
    // Started from the event loop: a connection refused at once must reach
    // whoever connects to this reply's signals after making it.
    QMetaObject::invokeMethod(this, &PlainHttpReply::start, Qt::QueuedConnection);
}

void PlainHttpReply::start()
{
    // abort may have ended the reply while this call was still queued; no socket is made then.
    if (m_ended)
        return;
    // Not a child: whoever is told of the end may delete this reply from
    // inside one of the socket's signals.
    m_socket = new QTcpSocket;
    // The bound lets a paused reply hold back the sender: once the socket's buffer is full, it
    // takes no more from the system.
    m_socket->setReadBufferSize(kPlainSocketReadBytes);
    m_socket->setProxy(m_socketProxy);
    connect(m_socket, &QTcpSocket::connected, this, &PlainHttpReply::onConnected);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &PlainHttpReply::onBytesWritten);
    connect(m_socket, &QTcpSocket::readyRead, this, &PlainHttpReply::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &PlainHttpReply::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &PlainHttpReply::onDisconnected);
    m_socket->connectToHost(m_peerHost, m_peerPort);
}

PlainHttpReply::~PlainHttpReply()
{
    // Ends the life mark first, so that a parse, deliver or finishing call still on the stack
    // finds its weak pointer expired and leaves the members alone.
    m_life.end();
    endSocket();
}

void PlainHttpReply::onConnected()
{
    if (m_ended)
        return;
    // Leaving the connecting stage changes how errors are judged: from here onSocketError hands
    // them to peerEnded. The exchange below also releases the request bytes, which are needed just
    // once.
    m_stage = Stage::status;
    m_socket->write(std::exchange(m_requestBytes, {}));
    emit requestSent();
}

void PlainHttpReply::onBytesWritten(qint64 bytes)
{
    if (m_ended)
        return;
    m_written += bytes;
    // With a head of 200 bytes and a body of 1000, 700 bytes written are reported as 500 of 1000.
    // Nothing is reported while the head is still going out.
    if (m_bodySize > 0 && m_written > m_headSize)
        emit uploadProgress(std::min(m_written - m_headSize, m_bodySize), m_bodySize);
}

void PlainHttpReply::onReadyRead()
{
    if (m_ended || !m_socket)
        return;
    // A limit of 0 means none. It is checked before each read, so m_out can exceed it by what one
    // read delivers. After a pause, readData starts this method again.
    const qint64 limit = readBufferSize();
    while (!m_ended) {
        if (limit > 0 && m_out.size() - m_outStart >= limit) {
            m_paused = true;
            return;
        }
        const QByteArray piece = m_socket->read(kPlainSocketReadBytes);
        if (piece.isEmpty())
            return;
        m_in += piece;
        // False means that the exchange is over or the reply is deleted, so no member may be
        // touched after it.
        if (!parse())
            return;
    }
}

void PlainHttpReply::onSocketError()
{
    if (m_ended || !m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // Once connected, an error is the end of the connection, and bytes that already arrived may
    // still complete the answer. The mapping below is for failures to connect.
    if (m_stage != Stage::connecting || error == QAbstractSocket::RemoteHostClosedError) {
        peerEnded(error == QAbstractSocket::RemoteHostClosedError);
        return;
    }
    NetworkError code = UnknownNetworkError;
    switch (error) {
    // With m_throughProxy the socket's peer is the proxy, so a refusal, an unknown host or a
    // timeout is the proxy's. The Proxy cases further down come from a proxy that the socket
    // handles itself.
    case QAbstractSocket::ConnectionRefusedError: code = m_throughProxy ? ProxyConnectionRefusedError : ConnectionRefusedError; break;
    case QAbstractSocket::HostNotFoundError: code = m_throughProxy ? ProxyNotFoundError : HostNotFoundError; break;
    case QAbstractSocket::SocketTimeoutError: code = m_throughProxy ? ProxyTimeoutError : TimeoutError; break;
    case QAbstractSocket::ProxyConnectionRefusedError: code = ProxyConnectionRefusedError; break;
    case QAbstractSocket::ProxyConnectionClosedError: code = ProxyConnectionClosedError; break;
    case QAbstractSocket::ProxyNotFoundError: code = ProxyNotFoundError; break;
    case QAbstractSocket::ProxyConnectionTimeoutError: code = ProxyTimeoutError; break;
    case QAbstractSocket::ProxyAuthenticationRequiredError: code = ProxyAuthenticationRequiredError; break;
    default: break;
    }
    failWith(code, m_socket->errorString());
}

void PlainHttpReply::onDisconnected()
{
    // UnknownSocketError is what a socket reports when no error has been set, so it counts as an
    // orderly close here.
    if (m_socket)
        peerEnded(m_socket->error() == QAbstractSocket::RemoteHostClosedError || m_socket->error() == QAbstractSocket::UnknownSocketError);
}

// The connection ended: what arrived is read to the end first. Only an
// orderly close ends an answer that has neither a length nor chunks.
void PlainHttpReply::peerEnded(bool orderly)
{
    if (m_ended || !m_socket)
        return;
    // The socket is about to go, so the rest is taken and delivered regardless of the read buffer
    // limit.
    m_paused = false;
    m_in += m_socket->readAll();
    if (!parse())
        return;
    if (orderly && m_stage == Stage::body && m_framing == Framing::untilClose) {
        finishWhole();
        return;
    }
    if (m_stage == Stage::connecting) {
        failWith(m_throughProxy ? ProxyConnectionClosedError : RemoteHostClosedError, m_socket->errorString());
        return;
    }
    failWith(RemoteHostClosedError, m_status > 0 ? QStringLiteral("Connection closed before the answer was complete")
                                                 : QStringLiteral("Connection closed before an answer arrived"));
}

// Takes one line without its line end; a bare "\n" is accepted as well as "\r\n". False means
// either that the line is incomplete or that a limit ended the exchange, which waitForMore in
// parse tells apart.
bool PlainHttpReply::takeLine(QByteArray &line)
{
    const qsizetype end = m_in.indexOf('\n', m_inPos);
    if (end < 0) {
        if (m_in.size() - m_inPos > kMaxLineBytes)
            failWith(ProtocolFailure, QStringLiteral("Answer line too long"));
        return false;
    }
    line = m_in.mid(m_inPos, end - m_inPos);
    if (line.endsWith('\r'))
        line.chop(1);
    // Interim answers and trailers add to the same count, so a server cannot send them without
    // end. Chunk size lines are left out, as a long body may have very many.
    if (m_stage == Stage::status || m_stage == Stage::headers || m_stage == Stage::trailers) {
        m_headBytes += end + 1 - m_inPos;
        if (m_headBytes > kMaxHeadBytes) {
            failWith(ProtocolFailure, QStringLiteral("Answer head too long"));
            return false;
        }
    }
    m_inPos = end + 1;
    return true;
}

// Runs the stages over m_in until the bytes run out. True asks for more input; false means that
// the exchange has ended or the reply was deleted by a slot, and the caller must return at once.
bool PlainHttpReply::parse()
{
    const std::weak_ptr<const void> alive = m_life.watch();
    const auto compact = [this] {
        // Consumed bytes are removed when parsing stops for input, not after each line, so the
        // rest is not shifted again and again.
        m_in.remove(0, m_inPos);
        m_inPos = 0;
    };
    // A line not complete yet, or the end of the exchange.
    const auto waitForMore = [&] {
        // takeLine may have failed the exchange, and a slot told of it may have deleted the reply.
        // This check must therefore come before compact.
        if (alive.expired())
            return false;
        compact();
        return !m_ended;
    };
    while (!m_ended) {
        QByteArray line;
        switch (m_stage) {
        case Stage::connecting:
        case Stage::done: return waitForMore();
        case Stage::status: {
            if (!takeLine(line))
                return waitForMore();
            // Blank lines before the status line are skipped.
            if (line.trimmed().isEmpty())
                break;
            // In "HTTP/1.1 404 Not Found" the space is at 8, the code at 9 to 11, a space must
            // follow at 12 and the reason starts at 13. "HTTP/1.1 404" alone passes, "HTTP/1.1
            // 2000" does not.
            const qsizetype space = line.indexOf(' ');
            const QByteArray code = space > 0 ? line.mid(space + 1, 3) : QByteArray();
            bool ok = code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!line.startsWith("HTTP/1.") || !ok || (line.size() > space + 4 && line[space + 4] != ' ')) {
                failWith(ProtocolFailure, QStringLiteral("Not an HTTP answer"));
                return false;
            }
            m_status = code.toInt();
            m_reason = line.mid(space + 5).trimmed();
            // Drops the headers of an interim answer, which must not mix with those of the real
            // one.
            m_headers.clear();
            m_stage = Stage::headers;
            break;
        }
        case Stage::headers: {
            if (!takeLine(line))
                return waitForMore();
            if (!line.isEmpty()) {
                // A line that starts with a space or tab continues the value of the header before
                // it.
                if ((line.startsWith(' ') || line.startsWith('\t')) && !m_headers.isEmpty()) {
                    m_headers.last().second += ' ' + line.trimmed();
                    break;
                }
                const qsizetype colon = line.indexOf(':');
                // Refuses a line without a colon and one with an empty name.
                if (colon <= 0) {
                    failWith(ProtocolFailure, QStringLiteral("Malformed answer header"));
                    return false;
                }
                m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                break;
            }
            if (!headEnded())
                return false;
            break;
        }
        case Stage::body: {
            qint64 n = m_in.size() - m_inPos;
            // Bytes beyond the announced length are not delivered.
            if (m_framing == Framing::length)
                n = std::min(n, m_remaining);
            if (n > 0) {
                deliver(m_in.constData() + m_inPos, n);
                if (alive.expired())
                    return false;
                m_inPos += n;
                m_remaining -= n;
            }
            compact();
            if (m_ended)
                return false;
            if (m_framing == Framing::length && m_remaining == 0) {
                finishWhole();
                return false;
            }
            return true;
        }
        // For "5", "hello", "", "0", "" as lines, the stages run chunkSize, chunkData, chunkEnd,
        // chunkSize, trailers, and the last empty line finishes the answer.
        case Stage::chunkSize: {
            if (!takeLine(line))
                return waitForMore();
            const std::optional<qint64> size = parseChunkSize(line);
            if (!size) {
                failWith(ProtocolFailure, QStringLiteral("Malformed chunk size"));
                return false;
            }
            m_remaining = *size;
            m_stage = *size == 0 ? Stage::trailers : Stage::chunkData;
            break;
        }
        case Stage::chunkData: {
            const qint64 n = std::min<qint64>(m_in.size() - m_inPos, m_remaining);
            // m_remaining is above 0 in this stage, so 0 means that the input is used up.
            if (n == 0) {
                compact();
                return true;
            }
            deliver(m_in.constData() + m_inPos, n);
            if (alive.expired())
                return false;
            m_inPos += n;
            m_remaining -= n;
            if (m_remaining == 0)
                m_stage = Stage::chunkEnd;
            break;
        }
        case Stage::chunkEnd: {
            if (!takeLine(line))
                return waitForMore();
            if (!line.isEmpty()) {
                failWith(ProtocolFailure, QStringLiteral("Malformed chunk end"));
                return false;
            }
            m_stage = Stage::chunkSize;
            break;
        }
        case Stage::trailers: {
            if (!takeLine(line))
                return waitForMore();
            // Trailer fields are read past and dropped; the empty line after them ends the answer.
            if (line.isEmpty()) {
                finishWhole();
                return false;
            }
            break;
        }
        }
    }
    return false;
}

bool PlainHttpReply::headEnded()
{
    if (m_status >= 100 && m_status < 200) {
        // After a 101 the connection would no longer carry HTTP, so no further status line could
        // be awaited.
        if (m_status == 101) {
            failWith(ProtocolFailure, QStringLiteral("Unrequested protocol switch"));
            return false;
        }
        // an interim answer: the real one follows
        m_stage = Stage::status;
        return true;
    }
    QList<std::pair<QByteArray, QByteArray>> joined;
    for (const auto &[name, value] : m_headers) {
        auto same = std::find_if(joined.begin(), joined.end(), [&](const auto &e) { return sameHeaderName(e.first, name); });
        // Two "Content-Length: 42" fields become "42, 42", which parseContentLength accepts.
        // Cookies are joined by line breaks because a cookie's expiry date can itself contain a
        // comma.
        if (same == joined.end())
            joined.append({name, value});
        else
            same->second += (sameHeaderName(name, "Set-Cookie") ? QByteArray("\n") : QByteArray(", ")) + value;
    }
    const auto header = [&](const char *name) -> std::optional<QByteArray> {
        for (const auto &[key, value] : joined)
            if (sameHeaderName(key, name))
                return value;
        return std::nullopt;
    };

    // The order matters: these answers have no body whatever their headers say, and a
    // Transfer-Encoding overrides a Content-Length.
    if (m_verb == "HEAD" || m_status == 204 || m_status == 304) {
        m_framing = Framing::none;
    } else if (const auto coding = header("Transfer-Encoding")) {
        // The last coding decides; anything but chunked runs to the close.
        const QByteArray last = coding->split(',').last().trimmed().toLower();
        m_framing = last == "chunked" ? Framing::chunked : Framing::untilClose;
    } else if (const auto length = header("Content-Length")) {
        const std::optional<qint64> n = parseContentLength(*length);
        if (!n) {
            failWith(ProtocolFailure, QStringLiteral("Malformed Content-Length"));
            return false;
        }
        m_total = *n;
        m_remaining = *n;
        m_framing = *n == 0 ? Framing::none : Framing::length;
    } else {
        m_framing = Framing::untilClose;
    }

    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(m_reason));
    for (const auto &[name, value] : joined)
        setRawHeader(name, value);
    // Attributes, headers and stage are all set before the signal, so that a slot can read the
    // complete head.
    m_stage = m_framing == Framing::chunked ? Stage::chunkSize : Stage::body;
    const std::weak_ptr<const void> alive = m_life.watch();
    emit metaDataChanged();
    if (alive.expired() || m_ended)
        return false;
    // Without a body the answer is complete now, and there is no need to wait for the peer to
    // close.
    if (m_framing == Framing::none) {
        finishWhole();
        return false;
    }
    return true;
}

void PlainHttpReply::deliver(const char *data, qsizetype size)
{
    // Stored before the signal, so a slot can read the bytes at once. The caller must check for
    // deletion again after this method returns.
    m_out.append(data, size);
    m_received += size;
    const std::weak_ptr<const void> alive = m_life.watch();
    emit readyRead();
    if (!alive.expired() && !m_ended)
        emit downloadProgress(m_received, m_total);
}

qint64 PlainHttpReply::bytesAvailable() const { return QNetworkReply::bytesAvailable() + (m_out.size() - m_outStart); }

qint64 PlainHttpReply::readData(char *data, qint64 maxSize)
{
    const qint64 pending = m_out.size() - m_outStart;
    // At the end -1 is returned, but not before the bytes left in m_out have been read.
    if (pending == 0)
        return m_ended ? -1 : 0;
    const qint64 n = std::min(pending, maxSize);
    memcpy(data, m_out.constData() + m_outStart, size_t(n));
    m_outStart += n;
    // The space is released once everything is read; until then just the start moves, which spares
    // shifting the rest on every small read.
    if (m_outStart == m_out.size()) {
        m_out.clear();
        m_outStart = 0;
    }
    const qint64 limit = readBufferSize();
    // A limit lifted in the meantime resumes reading too. The flag is cleared first so that
    // further reads do not queue another call, and the call is queued so that readyRead is not
    // emitted from inside a read.
    if (m_paused && (limit <= 0 || m_out.size() - m_outStart < limit)) {
        m_paused = false;
        QMetaObject::invokeMethod(this, &PlainHttpReply::onReadyRead, Qt::QueuedConnection);
    }
    return n;
}

void PlainHttpReply::finishWhole()
{
    if (m_ended)
        return;
    // The end is recorded before any signal, so an abort from a slot finds m_ended set and does
    // nothing.
    m_ended = true;
    m_stage = Stage::done;
    endSocket();
    setFinished(true);
    const std::weak_ptr<const void> alive = m_life.watch();
    emit readChannelFinished();
    if (!alive.expired())
        emit finished();
}

void PlainHttpReply::failWith(NetworkError code, const QString &text)
{
    if (m_ended)
        return;
    m_ended = true;
    m_stage = Stage::done;
    endSocket();
    // The error is set before the signals, so slots of both errorOccurred and finished can query
    // it.
    setError(code, text);
    setFinished(true);
    const std::weak_ptr<const void> alive = m_life.watch();
    emit errorOccurred(code);
    if (!alive.expired())
        emit finished();
}

void PlainHttpReply::abort()
{
    // Emits errorOccurred and finished before it returns. On a reply that has already ended,
    // failWith does nothing.
    failWith(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void PlainHttpReply::endSocket()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    // Clearing the member first makes a second call harmless, such as the destructor's after a
    // finished exchange.
    m_socket = nullptr;
    // This may run inside one of the socket's own signals: it is closed when
    // it is deleted, from the event loop.
    socket->disconnect(this);
    socket->deleteLater();
}
