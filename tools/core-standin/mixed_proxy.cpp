/*
 * Accepts HTTP and SOCKS5 clients on one loopback port and joins each to the server it asks for.
 * Client bytes are collected until the handshake names a destination; after that an upstream
 * socket is opened, and once it connects, bytes are passed both ways and counted. The state of
 * each connection is a Tunnel in a map, and socket callbacks look it up by id because it may
 * already be gone. A tunnel leaves the map through finish(), whether the client disconnects or the
 * owner closes it.
 */
#include "mixed_proxy.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

// A tunnel moves from undecided to decided to established. The sockets are plain pointers that
// finish() disposes of; upstream is null until a destination is known.
struct MixedProxy::Tunnel {
    quint64 id = 0;
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QByteArray pending;       // client bytes read before the destination is known
    bool established = false; // relaying
    bool decided = false;     // destination known, upstream connecting or open
    QString host;
    quint16 port = 0;
    qint64 up = 0;
    qint64 down = 0;
    QString start;
    QString protocol;
};

MixedProxy::MixedProxy(std::function<void(const Json &)> onOpened, QObject *parent)
    : QObject(parent), m_onOpened(std::move(onOpened))
{
    connect(&m_server, &QTcpServer::newConnection, this, &MixedProxy::accept);
}

MixedProxy::~MixedProxy() { close(); }

// A server that is already listening keeps its current port and reports success, whatever port is
// passed.
bool MixedProxy::listen(quint16 port) { return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, port); }

void MixedProxy::close()
{
    m_server.close();
    closeAll();
}

// Hands out the bytes counted since the last call and starts again from zero; the running totals
// are kept apart and not touched.
std::pair<qint64, qint64> MixedProxy::takeRecent()
{
    const std::pair<qint64, qint64> recent{m_recentUp, m_recentDown};
    m_recentUp = m_recentDown = 0;
    return recent;
}

void MixedProxy::accept()
{
    // One newConnection signal may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto tunnel = std::make_unique<Tunnel>();
        tunnel->id = m_nextId++;
        tunnel->client = socket;
        tunnel->start = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        const quint64 id = tunnel->id;
        // Captures the id and not the tunnel: a late signal then finds no entry instead of a
        // destroyed object.
        connect(socket, &QTcpSocket::readyRead, this, [this, id]() {
            if (auto it = m_tunnels.find(id); it != m_tunnels.end())
                onClientData(*it->second);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, id]() { finish(id); });
        m_tunnels[id] = std::move(tunnel);
    }
}

void MixedProxy::onClientData(Tunnel &tunnel)
{
    if (tunnel.established) {
        relay(tunnel, tunnel.client, tunnel.upstream, true);
        return;
    }
    tunnel.pending += tunnel.client->readAll();
    // The upstream is still connecting. Bytes that arrive meanwhile wait in pending and are sent,
    // in order, when it connects.
    if (tunnel.decided)
        return;
    if (tunnel.pending.isEmpty())
        return;
    // A SOCKS5 greeting opens with version byte 5, which no HTTP method starts with, so the first
    // byte settles the protocol.
    if (quint8(tunnel.pending[0]) == 0x05)
        handleSocks(tunnel);
    else
        handleHttp(tunnel);
}

void MixedProxy::handleHttp(Tunnel &tunnel)
{
    const qsizetype headerEnd = tunnel.pending.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // Limits what a client can make the proxy hold without ever ending its headers; up to 64
        // KiB the next read is awaited.
        if (tunnel.pending.size() > 64 * 1024)
            tunnel.client->abort();
        return;
    }
    const qsizetype lineEnd = tunnel.pending.indexOf("\r\n");
    const QList<QByteArray> parts = tunnel.pending.left(lineEnd).split(' ');
    if (parts.size() != 3) {
        tunnel.client->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
        tunnel.client->disconnectFromHost();
        return;
    }
    const QByteArray method = parts[0];
    if (method == "CONNECT") {
        const QByteArray target = parts[1];
        // The last colon is the one before the port, as an IPv6 address has colons of its own:
        // [::1]:8443 gives host ::1 and port 8443.
        const qsizetype colon = target.lastIndexOf(':');
        const QString host = QString::fromLatin1(target.left(colon)).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        const quint16 port = colon < 0 ? 443 : quint16(target.mid(colon + 1).toUInt());
        // Bytes sent right behind the headers already belong to the tunnelled stream. They are
        // kept for the upstream before pending is cleared.
        QByteArray rest = tunnel.pending.mid(headerEnd + 4);
        tunnel.pending.clear();
        tunnel.protocol = QStringLiteral("HTTP");
        openUpstream(tunnel, host, port, "HTTP/1.1 200 Connection established\r\n\r\n", rest,
                     "HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\n\r\n");
        return;
    }
    // A plain request names the whole address; the server gets the path.
    const QUrl url(QString::fromLatin1(parts[1]));
    if (!url.isValid() || url.host().isEmpty() || url.scheme() != QLatin1String("http")) {
        tunnel.client->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
        tunnel.client->disconnectFromHost();
        return;
    }
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += "?" + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray forward = method + ' ' + path + ' ' + parts[2] + tunnel.pending.mid(lineEnd);
    tunnel.pending.clear();
    tunnel.protocol = QStringLiteral("HTTP");
    openUpstream(tunnel, url.host(), quint16(url.port(80)), QByteArray(), forward,
                 "HTTP/1.1 502 Bad Gateway\r\nConnection: close\r\n\r\n");
}

// Parses from the start of pending each time more bytes arrive and returns without consuming
// anything while the message is incomplete. Pending is cleared only once the whole request has
// been read.
void MixedProxy::handleSocks(Tunnel &tunnel)
{
    QByteArray &in = tunnel.pending;
    // Greeting: VER NMETHODS METHODS...
    if (in.size() < 2 || in.size() < 2 + quint8(in[1]))
        return;
    const int methods = quint8(in[1]);
    if (!in.startsWith(QByteArray("\x05", 1)) || in.size() < 2 + methods)
        return;
    // The greeting is answered once; its bytes stay until the request is whole.
    const QByteArray greeting = in.left(2 + methods);
    QByteArray request = in.mid(2 + methods);
    // Later passes see the same greeting again; the mark on the socket keeps it from being
    // answered twice.
    if (!tunnel.client->property("greeted").toBool()) {
        // Method 0, no authentication, is the only one supported. A client that does not offer it
        // gets FF, none acceptable.
        if (!greeting.mid(2).contains('\x00')) {
            tunnel.client->write(QByteArray("\x05\xff", 2));
            tunnel.client->disconnectFromHost();
            return;
        }
        tunnel.client->write(QByteArray("\x05\x00", 2));
        tunnel.client->setProperty("greeted", true);
    }
    // Request: VER CMD RSV ATYP ADDR PORT
    if (request.size() < 5)
        return;
    const quint8 cmd = quint8(request[1]);
    const quint8 atyp = quint8(request[3]);
    QString host;
    qsizetype at = 4;
    if (atyp == 0x01) {
        if (request.size() < 10)
            return;
        host = QHostAddress(quint32(quint8(request[4])) << 24 | quint32(quint8(request[5])) << 16 |
                            quint32(quint8(request[6])) << 8 | quint32(quint8(request[7])))
                   .toString();
        at = 8;
    } else if (atyp == 0x03) {
        // The length byte comes before the name. For 11 characters the request needs 5 + 11 + 2 =
        // 18 bytes, and the port starts at 16.
        const int length = quint8(request[4]);
        if (request.size() < 5 + length + 2)
            return;
        host = QString::fromLatin1(request.mid(5, length));
        at = 5 + length;
    } else if (atyp == 0x04) {
        if (request.size() < 22)
            return;
        Q_IPV6ADDR address;
        for (int i = 0; i < 16; ++i)
            address[i] = quint8(request[4 + i]);
        host = QHostAddress(address).toString();
        at = 20;
    } else {
        tunnel.client->write(QByteArray("\x05\x08\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        tunnel.client->disconnectFromHost();
        return;
    }
    // The port is in network byte order: 01 BB gives 1 * 256 + 187 = 443.
    const quint16 port = quint16(quint8(request[at]) << 8 | quint8(request[at + 1]));
    // Only CONNECT (1) is served; other commands get reply 7, command not supported.
    if (cmd != 0x01) {
        tunnel.client->write(QByteArray("\x05\x07\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        tunnel.client->disconnectFromHost();
        return;
    }
    QByteArray rest = request.mid(at + 2);
    in.clear();
    tunnel.protocol = QStringLiteral("Socks5");
    openUpstream(tunnel, host, port, QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10), rest,
                 QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10));
}

void MixedProxy::openUpstream(Tunnel &tunnel, const QString &host, quint16 port, QByteArray replyOnConnect, QByteArray forward,
                              QByteArray replyOnFailure)
{
    // Set before connecting, so further client bytes are queued and not parsed as a second
    // handshake.
    tunnel.decided = true;
    tunnel.host = host;
    tunnel.port = port;
    tunnel.upstream = new QTcpSocket(this);
    const quint64 id = tunnel.id;
    connect(tunnel.upstream, &QTcpSocket::connected, this, [this, id, replyOnConnect, forward]() {
        const auto it = m_tunnels.find(id);
        if (it == m_tunnels.end())
            return;
        Tunnel &t = *it->second;
        // Has to come before the onOpened step below, because connections() leaves out tunnels
        // that are not established.
        t.established = true;
        // The success reply goes out before any server data can be relayed. It is empty for a
        // plain HTTP request, where the server's own response is the answer.
        if (!replyOnConnect.isEmpty())
            t.client->write(replyOnConnect);
        // The bytes that came with the handshake go before those queued while connecting, which
        // keeps the client's order.
        QByteArray first = forward + t.pending;
        t.pending.clear();
        if (!first.isEmpty()) {
            t.upstream->write(first);
            t.up += first.size();
            m_recentUp += first.size();
            m_totalUp += first.size();
        }
        if (m_onOpened) {
            Json all = connections();
            for (const Json &c : all)
                if (c.value("id", std::string()) == "tunnel-" + std::to_string(id))
                    m_onOpened(c);
        }
    });
    connect(tunnel.upstream, &QTcpSocket::readyRead, this, [this, id]() {
        if (auto it = m_tunnels.find(id); it != m_tunnels.end())
            relay(*it->second, it->second->upstream, it->second->client, false);
    });
    connect(tunnel.upstream, &QTcpSocket::errorOccurred, this, [this, id, replyOnFailure](QAbstractSocket::SocketError) {
        const auto it = m_tunnels.find(id);
        if (it == m_tunnels.end())
            return;
        Tunnel &t = *it->second;
        // The failure reply is valid only before the relay starts; afterwards it would land in the
        // middle of the server's data.
        if (!t.established)
            t.client->write(replyOnFailure);
        // Lets written bytes drain before closing. The client's disconnected signal then leads to
        // finish().
        t.client->disconnectFromHost();
    });
    connect(tunnel.upstream, &QTcpSocket::disconnected, this, [this, id]() {
        if (auto it = m_tunnels.find(id); it != m_tunnels.end())
            it->second->client->disconnectFromHost();
    });
    tunnel.upstream->connectToHost(host, port);
}

void MixedProxy::relay(Tunnel &tunnel, QTcpSocket *from, QTcpSocket *to, bool upload)
{
    // The same bytes are added to the tunnel's count, the recent count and the total, so the three
    // stay in step.
    const QByteArray bytes = from->readAll();
    if (bytes.isEmpty() || !to)
        return;
    to->write(bytes);
    if (upload) {
        tunnel.up += bytes.size();
        m_recentUp += bytes.size();
        m_totalUp += bytes.size();
    } else {
        tunnel.down += bytes.size();
        m_recentDown += bytes.size();
        m_totalDown += bytes.size();
    }
}

void MixedProxy::finish(quint64 id)
{
    const auto it = m_tunnels.find(id);
    if (it == m_tunnels.end())
        return;
    // Taken out of the map before the sockets are touched, so a repeated call for this id finds
    // nothing and returns.
    std::unique_ptr<Tunnel> tunnel = std::move(it->second);
    m_tunnels.erase(it);
    if (tunnel->upstream) {
        // Detached first, since abort() can emit disconnected at once and call back into this
        // object.
        tunnel->upstream->disconnect(this);
        tunnel->upstream->abort();
        tunnel->upstream->deleteLater();
    }
    tunnel->client->disconnect(this);
    tunnel->client->abort();
    // Deferred deletion, as this may be running inside a signal of that very socket.
    tunnel->client->deleteLater();
}

Json MixedProxy::connections() const
{
    Json out = Json::array();
    for (const auto &[id, tunnel] : m_tunnels) {
        if (!tunnel->established)
            continue;
        const QHostAddress address(tunnel->host);
        Json metadata = Json::object();
        metadata["network"] = "tcp";
        metadata["type"] = tunnel->protocol.toStdString();
        metadata["sourceIP"] = tunnel->client->peerAddress().toString().toStdString();
        metadata["sourcePort"] = std::to_string(tunnel->client->peerPort());
        metadata["destinationIP"] = address.isNull() ? std::string() : tunnel->host.toStdString();
        metadata["destinationPort"] = std::to_string(tunnel->port);
        metadata["host"] = address.isNull() ? tunnel->host.toStdString() : std::string();
        Json connection = Json::object();
        connection["id"] = "tunnel-" + std::to_string(id);
        connection["upload"] = tunnel->up;
        connection["download"] = tunnel->down;
        connection["start"] = tunnel->start.toStdString();
        connection["metadata"] = metadata;
        connection["chains"] = Json::array({"DIRECT"});
        connection["rule"] = "Match";
        connection["rulePayload"] = "";
        out.push_back(connection);
    }
    return out;
}

bool MixedProxy::closeConnection(const std::string &id)
{
    for (const auto &[key, tunnel] : m_tunnels)
        if ("tunnel-" + std::to_string(key) == id) {
            // Erases the entry the loop stands on, so the loop must be left right away.
            finish(key);
            return true;
        }
    return false;
}

void MixedProxy::closeAll()
{
    // The ids are copied first because finish() erases from the map, which would break a loop
    // running over it.
    std::vector<quint64> ids;
    for (const auto &[id, tunnel] : m_tunnels)
        ids.push_back(id);
    for (quint64 id : ids)
        finish(id);
}
