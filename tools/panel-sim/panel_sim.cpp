/*
 * Turns parsed HTTP requests into scripted answers and writes those answers to the socket by hand.
 * The plain and the TLS front server both feed handle(), which logs the request, lets dispatch()
 * choose between an override and a registered route, then writes the reply or parks it until
 * release(). Overrides, held answers, the log and the route tables belong to the PanelSim object
 * that both fronts share. Routes are registered in the constructor, while the ports, and with them
 * the base addresses, are known only once start() has run.
 */
#include "panel_sim.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QHttpServerRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace panelsim {

namespace {

// Started by the first call and shared by all simulators in the process, so log times of several
// instances compare directly and clearLog() does not restart them.
QElapsedTimer &uptime()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

// A file that cannot be opened gives empty bytes, the same result as an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // A status not listed here, such as 422, still needs some phrase for its status line; clients
    // go by the number.
    default: return "Status";
    }
}

class Front final : public QAbstractHttpServer {
public:
    Front(PanelSim &sim, bool tls) : m_sim(sim), m_tls(tls) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        Request r;
        // The enum key is spelled like "Get"; the upper-casing below makes it match the keys built
        // by route(), such as "GET /v1/public/user/info".
        r.method = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
        r.method = r.method.toUpper();
        r.path = request.url().path();
        r.query = QUrlQuery(request.url());
        r.headers = request.headers();
        r.body = request.body();
        r.tls = m_tls;
        m_sim.handle(r, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override { socket->disconnectFromHost(); }

private:
    PanelSim &m_sim;
    bool m_tls;
};

} // namespace

QByteArray Request::header(const QByteArray &name) const
{
    // The first match wins, and a missing header looks the same to the caller as one with an empty
    // value.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

Json Request::bodyJson() const
{
    if (header("Content-Type").startsWith("application/x-www-form-urlencoded")) {
        Json out = Json::object();
        const QList<QByteArray> pairs = body.split('&');
        for (const QByteArray &pair : pairs) {
            if (pair.isEmpty())
                continue;
            // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c". A pair without '='
            // becomes a key with an empty value.
            const int eq = pair.indexOf('=');
            QByteArray key = eq >= 0 ? pair.left(eq) : pair;
            QByteArray value = eq >= 0 ? pair.mid(eq + 1) : QByteArray();
            // Plus signs become spaces before percent decoding; in the opposite order an encoded
            // plus, "%2B", would end up as a space too.
            key.replace('+', ' ');
            value.replace('+', ' ');
            out[QByteArray::fromPercentEncoding(key).toStdString()] = QByteArray::fromPercentEncoding(value).toStdString();
        }
        return out;
    }
    // With exceptions off, malformed or empty text comes back as discarded and is passed on as
    // null, so handlers have to check the type before reading fields.
    Json parsed = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
}

Reply Reply::json(const Json &value, int status)
{
    Reply r;
    r.status = status;
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    r.body = QByteArray::fromStdString(value.dump());
    return r;
}

Reply Reply::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    Reply r;
    r.status = status;
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", contentType));
    r.body = body;
    return r;
}

Reply Reply::of(Mode mode)
{
    Reply r;
    r.mode = mode;
    return r;
}

Json envelope(const Json &data, int code, const QString &msg)
{
    Json out = Json::object();
    out["code"] = code;
    out["msg"] = msg.toStdString();
    out["data"] = data;
    return out;
}

Json pagedList(const Request &request, const Json &rows)
{
    bool ok = false;
    qint64 page = request.query.queryItemValue(QStringLiteral("page")).toLongLong(&ok);
    if (!ok || page < 1)
        page = 1;
    qint64 size = request.query.queryItemValue(QStringLiteral("size")).toLongLong(&ok);
    if (!ok || size < 1)
        size = 10;
    Json list = Json::array();
    const qint64 total = rows.is_array() ? qint64(rows.size()) : 0;
    // With 15 rows, page 2 and size 10 this runs i from 10 to 14 and lists five rows. A page past
    // the end gives an empty list, still with the full total.
    for (qint64 i = (page - 1) * size; i < std::min(total, page * size); ++i)
        list.push_back(rows[size_t(i)]);
    return Json{{"list", list}, {"total", total}};
}

QString replaceBases(const PanelSim &sim, QString text)
{
    text.replace(QStringLiteral("${http}"), sim.httpBase());
    text.replace(QStringLiteral("${https}"), sim.httpsBase());
    return text;
}

Json replaceBases(const PanelSim &sim, const Json &value)
{
    // The QString overload does the work here and ends the recursion. Object keys, numbers,
    // booleans and null pass through unchanged.
    if (value.is_string())
        return replaceBases(sim, QString::fromStdString(value.get<std::string>())).toStdString();
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &item : value)
            out.push_back(replaceBases(sim, item));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = replaceBases(sim, it.value());
        return out;
    }
    return value;
}

PanelSim::PanelSim(Json fixture, QObject *parent) : QObject(parent), m_fixture(std::move(fixture))
{
    // Starts the shared clock now, so that arrival times count from the first simulator's
    // construction and not from its first request.
    uptime();
    addControlRoutes(*this);
    addTransportRoutes(*this);
    addConfigSourceRoutes(*this);
    addDownloadRoutes(*this);
    addPrimaryPanelRoutes(*this);
    addSecondPanelRoutes(*this);
    addCommercePrimaryRoutes(*this);
    addCommerceSecondRoutes(*this);
    addSupportPrimaryRoutes(*this);
    addSupportSecondRoutes(*this);
    addAccountDataRoutes(*this);
    addCaptchaStubRoutes(*this);
    addAssetRoutes(*this);
    addChatRoutes(*this);
    addPaymentPageRoutes(*this);
}

PanelSim::~PanelSim() = default;

bool PanelSim::start(const QString &host, quint16 httpPort, quint16 httpsPort, const QString &certificatePath, const QString &keyPath)
{
    m_host = host;
    const QHostAddress address(host);
    m_http = std::make_unique<Front>(*this, false);
    // Port 0 lets the system pick a free port; listen() returns the one in use, or 0 on failure,
    // which the final check relies on.
    m_httpPort = m_http->listen(address, httpPort);
    auto tls = std::make_unique<Front>(*this, true);
    const QString certPath = certificatePath.isEmpty() ? QStringLiteral(PANEL_SIM_CERT_DIR "/sim-cert.pem") : certificatePath;
    const QString privatePath = keyPath.isEmpty() ? QStringLiteral(PANEL_SIM_CERT_DIR "/sim-key.pem") : keyPath;
    // Both files are read as PEM and the key as RSA, so a pair passed in by the caller must have
    // that form. TLS is set up before listening starts.
    tls->sslSetup(QSslCertificate(readFile(certPath)), QSslKey(readFile(privatePath), QSsl::Rsa));
    m_https = std::move(tls);
    m_httpsPort = m_https->listen(address, httpsPort);
    m_silent = std::make_unique<QTcpServer>();
    if (m_silent->listen(address, 0)) {
        m_silentPort = m_silent->serverPort();
        connect(m_silent.get(), &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, hence the loop until none is
            // left.
            while (QTcpSocket *s = m_silent->nextPendingConnection()) {
                s->setReadBufferSize(1); // never read: the sender's buffers fill up
                s->setParent(m_silent.get());
                m_silentSockets.append(s);
            }
        });
    }
    return m_httpPort != 0 && m_httpsPort != 0 && m_silentPort != 0;
}

QString PanelSim::httpBase() const { return QStringLiteral("http://%1:%2").arg(m_host).arg(m_httpPort); }
QString PanelSim::httpsBase() const { return QStringLiteral("https://%1:%2").arg(m_host).arg(m_httpsPort); }

Json PanelSim::fixtureValue(const char *key) const
{
    // A missing key gives null. Placeholders are filled in at each read because the ports do not
    // exist yet when the fixture is passed in.
    auto it = m_fixture.find(key);
    return it == m_fixture.end() ? Json() : replaceBases(*this, *it);
}

void PanelSim::route(const QByteArray &method, const QString &path, Handler handler)
{
    m_routes.insert(QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path, std::move(handler));
}

void PanelSim::routePrefix(const QByteArray &method, const QString &prefix, Handler handler)
{
    m_prefixRoutes.append({QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + prefix, std::move(handler)});
}

void PanelSim::setOverride(const QString &path, Reply reply, int times, int after)
{
    // Keyed by path alone, so it applies to all methods, and a second override for the same path
    // replaces the first together with its counters.
    m_overrides.insert(path, Override{std::move(reply), times, std::max(0, after)});
}

void PanelSim::clearOverrides() { m_overrides.clear(); }

int PanelSim::release(const QString &path)
{
    int count = 0;
    QList<Held> keep;
    // The list is emptied first and the answers not asked for are put back afterwards, in their
    // old order.
    const QList<Held> held = std::move(m_held);
    m_held.clear();
    for (const Held &h : held) {
        if (!path.isEmpty() && h.path != path) {
            keep.append(h);
            continue;
        }
        // The pointer clears itself when the client has gone; such an answer is dropped but still
        // counted.
        if (h.socket)
            write(h.socket, h.reply);
        ++count;
    }
    m_held += keep;
    return count;
}

int PanelSim::heldCount(const QString &path) const
{
    int count = 0;
    for (const Held &h : m_held)
        if (path.isEmpty() || h.path == path)
            ++count;
    return count;
}

QList<LoggedRequest> PanelSim::requestsTo(const QString &path) const
{
    QList<LoggedRequest> out;
    for (const LoggedRequest &r : m_log)
        if (r.request.path == path)
            out.append(r);
    return out;
}

Reply PanelSim::dispatch(const Request &request)
{
    auto ov = m_overrides.find(request.path);
    // With times 2 and after 1, the first request uses up the skip and gets the route's answer,
    // the next two get the override, and the fourth is back at the route.
    if (ov != m_overrides.end() && ov->skip > 0) {
        --ov->skip;
        return dispatchRoute(request);
    }
    if (ov != m_overrides.end() && ov->remaining != 0) {
        Reply reply = ov->reply;
        // The reply was copied above because erase() destroys the entry. A negative count is never
        // decremented, so that override stays until it is replaced or cleared.
        if (ov->remaining > 0 && --ov->remaining == 0)
            m_overrides.erase(ov);
        return reply;
    }
    return dispatchRoute(request);
}

Reply PanelSim::dispatchRoute(const Request &request)
{
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    if (auto it = m_routes.constFind(key); it != m_routes.constEnd())
        return (*it)(request);
    // Prefix routes are tried in the order they were added and the first match wins, so a longer
    // prefix must be registered before a shorter one that covers it.
    for (const auto &[prefix, handler] : m_prefixRoutes)
        if (key.startsWith(prefix))
            return handler(request);
    return Reply::json(Json{{"message", "not found"}}, 404);
}

void PanelSim::handle(const Request &request, QTcpSocket *socket)
{
    // Logged before dispatch, so the entry exists even when the answer is a 404, a stall or a
    // closed connection.
    m_log.append(LoggedRequest{request, uptime().elapsed()});
    Reply reply = dispatch(request);
    if (reply.mode == Reply::Mode::hold) {
        // The held answer is the route's own answer, or the body given.
        Reply real = reply.body.isEmpty() && reply.headers.isEmpty() ? dispatchRoute(request) : reply;
        // Without this, write() would return at the hold case and release() would send nothing. A
        // route's handler has already run by now, at arrival and not at release; a status alone
        // does not count as a given answer.
        real.mode = Reply::Mode::normal;
        m_held.append(Held{request.path, socket, real});
    } else {
        write(socket, reply);
    }
    // Emitted last, so a listener finds the request in the log and a held answer ready for
    // release().
    emit requestArrived(request.path);
}

void PanelSim::write(QTcpSocket *socket, const Reply &reply)
{
    switch (reply.mode) {
    case Reply::Mode::stall:
    case Reply::Mode::hold:
        return;
    case Reply::Mode::close:
        socket->abort();
        return;
    case Reply::Mode::garbage:
        socket->write("\x01\x02 this is no http answer \xff\xfe\r\n\r\n");
        socket->flush();
        socket->disconnectFromHost();
        return;
    case Reply::Mode::normal:
    case Reply::Mode::chunked:
        break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.mode == Reply::Mode::chunked) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        socket->write(head);
        // A body of 100000 bytes goes out as chunks of 65536 and 34464 bytes, announced in
        // hexadecimal as "10000" and "86a0". An empty body sends just the closing zero chunk.
        const qsizetype step = 64 * 1024;
        for (qsizetype at = 0; at < reply.body.size(); at += step) {
            const QByteArray part = reply.body.mid(at, step);
            socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
        }
        socket->write("0\r\n\r\n");
        return;
    }
    // A declared length of 20 on a 10-byte body leaves the client waiting for ten more bytes,
    // which plays a download cut short.
    head += "Content-Length: " + QByteArray::number(reply.declaredLength.value_or(reply.body.size())) + "\r\n\r\n";
    socket->write(head + reply.body);
}

} // namespace panelsim
