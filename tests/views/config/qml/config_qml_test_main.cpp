// Qt Quick tests of the proxy settings pages: the rows and dialogs over
// fresh cells of their own, which the tests read and set through "cells".
#include "views/config/config_settings.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QTcpServer>
#include <QTcpSocket>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

// Plugins linked statically must be imported by name, or their QML modules are not registered in
// the program.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConfigPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_EditorPlugin)

// What a test sets up or checks in the cells behind the pages.
class ConfigTestCells : public QObject {
    Q_OBJECT
public:
    explicit ConfigTestCells(std::shared_ptr<ConfigSources> sources) : m_sources(std::move(sources)) {}

    // Puts the three cells that the tests change back to their defaults, so that a test can start
    // without the values an earlier one left.
    Q_INVOKABLE void reset()
    {
        m_sources->patchClashConfig->set(PatchClashConfig());
        m_sources->networkSetting->set(NetworkProps());
        m_sources->campusEnabled->set(false);
    }
    // The order is fixed, since QML reads the ports by index: mixed, port, socks, redir, tproxy.
    Q_INVOKABLE QVariantList ports() const
    {
        const PatchClashConfig &p = m_sources->patchClashConfig->value();
        return {p.mixedPort, p.port, p.socksPort, p.redirPort, p.tproxyPort};
    }
    Q_INVOKABLE void setSocksPort(int port)
    {
        // The function gets the config by value and returns the changed copy, so the other fields
        // stay as they are.
        m_sources->patchClashConfig->update([port](PatchClashConfig p) {
            p.socksPort = port;
            return p;
        });
    }
    Q_INVOKABLE void setCampus(bool on) { m_sources->campusEnabled->set(on); }
    Q_INVOKABLE void setHost(const QString &name, const QString &address)
    {
        // Name and address are captured by reference, so the function must run before setHost
        // returns.
        m_sources->patchClashConfig->update([&](PatchClashConfig p) {
            p.hosts.insert(name, address);
            return p;
        });
    }
    Q_INVOKABLE QStringList hostNames() const { return m_sources->patchClashConfig->value().hosts.keys(); }

private:
    std::shared_ptr<ConfigSources> m_sources;
};

// A local HTTP server for the editor's imports: "/empty" answers an empty
// body, "/fail" a 500, anything else a short script.
class ImportServer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString base READ base CONSTANT)
public:
    ImportServer()
    {
        // Port 0 lets the system choose a free port, which base() reads back; parallel test runs
        // do not collide.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            // One signal can stand for several waiting connections, so take them until none is
            // left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket]() {
                    const QByteArray request = socket->readAll();
                    // The request line "GET /empty HTTP/1.1" split at spaces has the path at index
                    // 1. A missing path gives an empty value and so the default script.
                    const QByteArray path = request.split(' ').value(1);
                    QByteArray status = "200 OK";
                    QByteArray body = "const main = (config) => config;\n";
                    if (path == "/empty")
                        body.clear();
                    if (path == "/fail") {
                        status = "500 Internal Server Error";
                        body = "no";
                    }
                    // The length is taken from the body after the cases above: 0 for "/empty", 2
                    // for "/fail".
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the pending bytes are written.
                    socket->disconnectFromHost();
                });
                // Deletion waits for the event loop because the socket is still emitting its
                // signal.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// Prepares the engine before the QML tests load, and owns the helper objects they reach by name.
class ConfigQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        // The pages and the test cells share these sources, so a change made through "cells" shows
        // up in the pages and the other way round.
        auto sources = ConfigSources::standalone();
        ConfigSettings::install(sources);
        m_cells = std::make_unique<ConfigTestCells>(sources);
        // A context property does not take ownership; the member keeps the object alive for QML.
        engine->rootContext()->setContextProperty(QStringLiteral("cells"), m_cells.get());
        m_imports = std::make_unique<ImportServer>();
        engine->rootContext()->setContextProperty(QStringLiteral("importServer"), m_imports.get());
    }

private:
    std::unique_ptr<ConfigTestCells> m_cells;
    std::unique_ptr<ImportServer> m_imports;
};

// Defines main() and calls qmlEngineAvailable by its name through the meta-object, so the slot
// must keep that name and signature.
QUICK_TEST_MAIN_WITH_SETUP(configview_qml, ConfigQmlSetup)

#include "config_qml_test_main.moc"
