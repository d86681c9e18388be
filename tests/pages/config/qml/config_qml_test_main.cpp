// Qt Quick tests of the proxy settings pages: the rows and dialogs over
// fresh cells of their own, which the tests read and set through "cells".
#include "common/secure_preferences.h"
#include "l10n/l10n.h"
#include "pages/config/config_settings.h"
#include "pages/config/landing_proxy_page.h"
#include "pages/config/scripts_page.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

// These modules are linked statically, so their plugins have to be named here. Without that the
// linker may drop them and the QML imports would not resolve.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConfigPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_EditorPlugin)

// What a test sets up or checks in the cells behind the pages.
class ConfigTestCells : public QObject {
    Q_OBJECT
public:
    // Shares the sources that are installed for the pages, so a value set here appears in the rows
    // and a row's write can be read back here.
    explicit ConfigTestCells(std::shared_ptr<ConfigSources> sources) : m_sources(std::move(sources)) {}

    // Puts three cells back to their defaults. Other cells of the sources keep their values from
    // one test function to the next.
    Q_INVOKABLE void reset()
    {
        m_sources->patchClashConfig->set(PatchClashConfig());
        m_sources->networkSetting->set(NetworkProps());
        m_sources->campusEnabled->set(false);
    }
    Q_INVOKABLE QVariantList ports() const
    {
        const PatchClashConfig &p = m_sources->patchClashConfig->value();
        // The order is mixed, HTTP, SOCKS, redir, tproxy; the QML tests address the ports by this
        // index.
        return {p.mixedPort, p.port, p.socksPort, p.redirPort, p.tproxyPort};
    }
    Q_INVOKABLE void setSocksPort(int port)
    {
        // `update()` hands over the current record and stores the returned one, so the other ports
        // and fields stay as they are.
        m_sources->patchClashConfig->update([port](PatchClashConfig p) {
            p.socksPort = port;
            return p;
        });
    }
    Q_INVOKABLE void setCampus(bool on) { m_sources->campusEnabled->set(on); }
    Q_INVOKABLE void setHost(const QString &name, const QString &address)
    {
        m_sources->patchClashConfig->update([&](PatchClashConfig p) {
            p.hosts.insert(name, address);
            return p;
        });
    }
    // Shows the interface in a language ("ru", "vi", "en", ...).
    Q_INVOKABLE void setLanguage(const QString &name) { AppLocalizations::load(LocaleId::fromName(name)); }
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
        // Port 0 lets the system choose a free one, so parallel runs do not collide. Listening
        // starts in the constructor, which is why `base` can be a CONSTANT property.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket]() {
                    const QByteArray request = socket->readAll();
                    // "GET /fail HTTP/1.1" splits at the blanks, and part 1 is "/fail". If there
                    // is no such part, `value(1)` is empty and the default script is served.
                    const QByteArray path = request.split(' ').value(1);
                    QByteArray status = "200 OK";
                    QByteArray body = "const main = (config) => config;\n";
                    if (path == "/empty")
                        body.clear();
                    if (path == "/fail") {
                        status = "500 Internal Server Error";
                        body = "no";
                    }
                    // The length is computed after the cases above have settled the body: 0 for
                    // "/empty", 2 for "/fail".
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the written bytes have gone out. The `disconnected` signal
                    // then deletes the socket.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// The scripts and chain proxy pages over stores of the test: scripts in
// memory, the chain proxies in a real preference file.
class PageStores : public QObject {
    Q_OBJECT
    Q_PROPERTY(int applies MEMBER m_applies NOTIFY changed)
    Q_PROPERTY(int reapplies MEMBER m_reapplies NOTIFY changed)
public:
    PageStores()
        : m_prefs(m_dir.path()), m_cipher([] { return QByteArray(32, 'q'); }), m_secure(&m_prefs, &m_cipher)
    {
        // Starts from the defaults and replaces two seams; the rest stay in force. `setDefault`
        // makes the result the one pages pick up, and its lambdas capture this object, so it must
        // live as long as any page uses them.
        LandingSeams landing = LandingSeams::defaults();
        landing.repository = [this]() { return std::make_shared<LandingProxyRepository>(&m_secure); };
        landing.applyProfile = [this]() -> QCoro::Task<> {
            ++m_applies;
            emit changed();
            co_return;
        };
        LandingSeams::setDefault(landing);

        ScriptsSeams scripts = ScriptsSeams::defaults();
        scripts.scripts = [this]() { return m_scripts; };
        // The returned handle is the subscription. Its deleter captures the connection, which
        // keeps it alive, and disconnects when the last copy is dropped, so a page stops watching
        // by letting go of the handle.
        scripts.watchScripts = [this](std::function<void()> fn) -> std::shared_ptr<void> {
            auto connection = std::make_shared<QMetaObject::Connection>(connect(this, &PageStores::scriptsChanged, this, fn));
            return std::shared_ptr<void>(connection.get(), [connection](void *) { QObject::disconnect(*connection); });
        };
        // Replaces the script with the same id in place, keeping its position, or appends a new
        // one. The signal comes after the change because watchers read the list again when they
        // hear it.
        scripts.putScript = [this](Script script) {
            bool replaced = false;
            for (Script &stored : m_scripts)
                if (stored.id == script.id) {
                    stored = script;
                    replaced = true;
                }
            if (!replaced)
                m_scripts.append(script);
            emit scriptsChanged();
        };
        // Removes the record only; the text in `m_files` stays until `removeFile` is called.
        scripts.delScript = [this](qint64 id) {
            m_scripts.removeIf([id](const Script &s) { return s.id == id; });
            emit scriptsChanged();
        };
        scripts.profiles = [this]() { return m_profiles; };
        // Keeps just the profile written last: the whole list is replaced by that one entry.
        scripts.putProfile = [this](Profile profile) { m_profiles = {profile}; };
        scripts.currentProfileId = []() { return std::optional<qint64>(Profile::kSubscriptionProfileId); };
        // Counts at once, without any delay, so a test need not wait before it reads `reapplies`.
        scripts.applyProfileDebounce = [this]() {
            ++m_reapplies;
            emit changed();
        };
        // `nullopt` means there is no file, which differs from a file with empty text. `value()`
        // alone would return an empty string for both.
        scripts.readText = [this](const Script &s) -> std::optional<QString> {
            if (!m_files.contains(s.id))
                return std::nullopt;
            return m_files.value(s.id);
        };
        scripts.writeText = [this](const Script &s, const QString &text) {
            m_files.insert(s.id, text);
            return s;
        };
        scripts.removeFile = [this](const Script &s) { m_files.remove(s.id); };
        ScriptsSeams::setDefault(scripts);
    }
    Q_INVOKABLE void reset()
    {
        m_scripts.clear();
        m_files.clear();
        m_profiles.clear();
        m_secure.remove(QStringLiteral("landing_proxy"));
        // Assigning the members in C++ does not notify QML, so the signals below are needed for
        // bindings on the counters and for the script watchers.
        m_applies = m_reapplies = 0;
        emit scriptsChanged();
        emit changed();
    }
    Q_INVOKABLE QString landingStore() { return m_secure.getString(QStringLiteral("landing_proxy")).value_or(QString()); }
    // Reads the same key as `landingStore()` but past the cipher, so a test can compare what lies
    // in the file with the opened value. Both return an empty string when the key is missing.
    Q_INVOKABLE QString sealedLandingStore() { return m_prefs.getString(QStringLiteral("landing_proxy")).value_or(QString()); }
    // An index past the end gives an empty string, the same as a script without a text.
    Q_INVOKABLE QString scriptText(int index) { return index < m_scripts.size() ? m_files.value(m_scripts[index].id) : QString(); }
    Q_INVOKABLE int scriptCount() const { return int(m_scripts.size()); }

signals:
    void changed();
    void scriptsChanged();

private:
    // The first four members depend on each other in this order: the preferences use the
    // directory, and the secure store points to the preferences and the cipher.
    QTemporaryDir m_dir;
    Preferences m_prefs;
    PrefsCipher m_cipher;
    SecurePreferences m_secure;
    QList<Script> m_scripts;
    QHash<qint64, QString> m_files;
    QList<Profile> m_profiles;
    int m_applies = 0;
    int m_reapplies = 0;
};

class ConfigQmlSetup : public QObject {
    Q_OBJECT
public slots:
    // Qt Quick Test calls this slot by name, once for each QML test file with an engine of its
    // own. Each file therefore gets new cells and stores, while test functions within one file
    // share them and call `reset()`.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        auto sources = ConfigSources::standalone();
        // The same `sources` go to the pages here and to `cells` below. With two separate sets the
        // tests would look at values no row ever writes.
        ConfigSettings::install(sources);
        m_cells = std::make_unique<ConfigTestCells>(sources);
        engine->rootContext()->setContextProperty(QStringLiteral("cells"), m_cells.get());
        m_imports = std::make_unique<ImportServer>();
        engine->rootContext()->setContextProperty(QStringLiteral("importServer"), m_imports.get());
        // Constructing the stores also installs the default seams, so it has to happen before a
        // test file opens the scripts or chain proxy page.
        m_stores = std::make_unique<PageStores>();
        engine->rootContext()->setContextProperty(QStringLiteral("stores"), m_stores.get());
    }

private:
    // A context property does not take ownership of its object, so these pointers keep the objects
    // alive while QML refers to them.
    std::unique_ptr<ConfigTestCells> m_cells;
    std::unique_ptr<ImportServer> m_imports;
    std::unique_ptr<PageStores> m_stores;
};

// Expands to `main()`, which creates the setup object and runs the QML tests under this name. The
// .moc include after it is needed because the Q_OBJECT classes are defined in a .cpp file.
QUICK_TEST_MAIN_WITH_SETUP(configview_qml, ConfigQmlSetup)

#include "config_qml_test_main.moc"
