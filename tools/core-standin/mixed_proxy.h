#pragma once
// The stand-in core's mixed port: a local HTTP (CONNECT and plain requests)
// and SOCKS5 proxy on 127.0.0.1 that connects every request directly, counts
// the bytes it carries and lists its open connections the way the core lists
// connections.

#include "foundation/json.h"

#include <QObject>
#include <QTcpServer>

#include <functional>
#include <map>
#include <memory>

class QTcpSocket;

class MixedProxy : public QObject {
    Q_OBJECT
public:
    // onOpened receives the connection's JSON once its destination is known.
    explicit MixedProxy(std::function<void(const Json &)> onOpened, QObject *parent = nullptr);
    ~MixedProxy() override;

    // Listens on 127.0.0.1:port (any free port for 0); false when it cannot.
    bool listen(quint16 port);
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // Stops listening and closes every connection.
    void close();

    // Bytes carried since the last call (upload, download), then zeroed.
    std::pair<qint64, qint64> takeRecent();
    qint64 totalUp() const { return m_totalUp; }
    qint64 totalDown() const { return m_totalDown; }
    void resetTotals() { m_totalUp = m_totalDown = 0; }

    // The open connections, as the core lists them.
    Json connections() const;
    // Closes one connection (true when it was open) or all.
    bool closeConnection(const std::string &id);
    void closeAll();

private:
    struct Tunnel;
    void accept();
    void onClientData(Tunnel &tunnel);
    void handleHttp(Tunnel &tunnel);
    void handleSocks(Tunnel &tunnel);
    void openUpstream(Tunnel &tunnel, const QString &host, quint16 port, QByteArray replyOnConnect, QByteArray forward,
                      QByteArray replyOnFailure);
    void relay(Tunnel &tunnel, QTcpSocket *from, QTcpSocket *to, bool upload);
    void finish(quint64 id);

    QTcpServer m_server;
    std::function<void(const Json &)> m_onOpened;
    std::map<quint64, std::unique_ptr<Tunnel>> m_tunnels;
    quint64 m_nextId = 1;
    qint64 m_recentUp = 0;
    qint64 m_recentDown = 0;
    qint64 m_totalUp = 0;
    qint64 m_totalDown = 0;
};
