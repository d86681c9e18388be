// Qt Quick tests of the resources page over the stand-in core (a child
// process): geo updates go to it and its geoUpdate events end them. Its
// switches: the last event of an update 1.5 s after the first, and ASN
// refused.
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "native_bridge/native_bridge.h"
#include "providers/actions/geo_resource_action.h"
#include "support/test_util.h"
#include "pages/resources/resources_page.h"
#include "widgets/theme.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ResourcesPlugin)

// Hands the core's geo events to the action.
class GeoEventRelay : public CoreEventListener {
public:
    explicit GeoEventRelay(GeoResourceAction *action) : m_action(action) {}
    void onGeoUpdate(const QString &type, bool updating, bool skipped, const std::optional<QString> &error) override
    {
        // An event without an error is passed on with an empty string.
        m_action->handleCoreUpdate(type, updating, skipped, error.value_or(QString()));
    }

private:
    // Not owned. The setup declares the action before the relay, so the action is destroyed later.
    GeoResourceAction *m_action;
};

// What the tests set and read.
class GeoProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool coreReady MEMBER coreReady CONSTANT)
public:
    // CONSTANT, so QML gets no change signal: startCore() sets it before the test's QML is loaded.
    // It stays false if the core did not start in time or is not connected.
    bool coreReady = false;
    // Null until startCore() fills it; setUrl() and resetUrls() need it set.
    std::shared_ptr<cells::Cell<PatchClashConfig>> patch;
    // The address of a resource ("" removes it).
    Q_INVOKABLE void setUrl(const QString &name, const QString &url)
    {
        // The lookup gets lower case, so "GEOIP" is looked up as "geoip".
        const GeoResource resource = geoResourceFromJson(name.toLower());
        patch->update([&](PatchClashConfig next) {
            if (url.isEmpty())
                next.geoXUrl.remove(resource);
            else
                next.geoXUrl.insert(resource, url);
            return next;
        });
    }
    Q_INVOKABLE void resetUrls()
    {
        patch->update([](PatchClashConfig next) {
            // Replaces the whole map, which also brings back resources that setUrl() removed.
            next.geoXUrl = GeoResourceUrlMapExt::defaults();
            return next;
        });
    }
};

class ResourcesQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("Probe"), &m_probe);
        Theme::instance()->setReducedMotion(true);
        startCore();
    }
    void cleanupTestCase()
    {
        // The relay goes first, so events sent while the core closes no longer reach the action.
        if (m_relay)
            m_bus.removeListener(m_relay.get());
        if (m_service) {
            bool closed = false;
            // Captures nothing: a coroutine copies its parameters into its frame, while captures
            // would stay in the lambda object and could be gone when it resumes.
            auto closing = [](CoreService *service, bool *done) -> QCoro::Task<> {
                co_await service->close();
                *done = true;
            };
            closing(m_service.get(), &closed);
            testutil::waitUntil([&] { return closed; });
        }
        // The default seams capture a raw pointer to the action, so they are dropped before m_geo
        // is destroyed.
        ResourcesPageModel::setDefaultSeams({});
    }

private:
    void startCore()
    {
        NativeBridge::shared().initApp();
        QFile switches(m_dir.filePath(QStringLiteral("standin.json")));
        switches.open(QIODevice::WriteOnly);
        switches.write(R"({"geoUpdateDoneAfterMs": 1500, "geoUpdateErrors": {"ASN": "ASN download refused"}})");
        switches.close();
        // The file is closed and its path is in the environment before the core starts, because a
        // child process gets its environment at launch.
        qputenv("DRAVIK_STANDIN_CONFIG", QFile::encodeName(switches.fileName()));

        CoreService::Options options;
        options.corePath = testutil::binPath(QStringLiteral("dravikCore"));
        options.socketPath = m_dir.filePath(QStringLiteral("core.sock"));
        options.eventBus = &m_bus;
        m_service = std::make_unique<CoreService>(options);
        m_core = std::make_unique<CoreController>(*m_service);
        bool started = false;
        auto starting = [](CoreService *service, bool *done) -> QCoro::Task<> {
            co_await service->start();
            *done = true;
        };
        starting(m_service.get(), &started);
        testutil::waitUntil([&] { return started; }, 20000);
        // After a 20 s timeout started is still false, so the tests see a core that is not ready
        // instead of a hang.
        m_probe.coreReady = started && m_service->isConnected();

        // One cell shared by the probe, the action and the page: an address set by a test is the
        // one the action and the rows see.
        m_probe.patch = std::make_shared<cells::Cell<PatchClashConfig>>(QStringLiteral("patchClashConfigProvider"), PatchClashConfig{});
        m_keys = std::make_shared<UpdatingKeys>(nullptr);
        GeoResourceDeps deps;
        deps.keys = m_keys;
        deps.patchClashConfig = m_probe.patch;
        CoreController *core = m_core.get();
        deps.updateGeoData = [core](QString name) { return core->updateGeoData(std::move(name)); };
        m_geo = std::make_unique<GeoResourceAction>(std::move(deps));
        m_relay = std::make_unique<GeoEventRelay>(m_geo.get());
        m_bus.addListener(m_relay.get());

        // GEOIP.dat exists: its row has chips.
        QFile geoip(m_dir.filePath(QStringLiteral("GEOIP.dat")));
        geoip.open(QIODevice::WriteOnly);
        // 3 * 1024 is 3072 bytes, exactly 3 KB.
        geoip.write(QByteArray(3 * 1024, 'g'));
        geoip.close();

        ResourcesSeams seams;
        seams.patchClashConfig = m_probe.patch;
        seams.updatingKeys = m_keys;
        GeoResourceAction *geo = m_geo.get();
        seams.updateGeoResource = [geo](GeoResource resource) { return geo->updateGeoResource(resource); };
        seams.updateGeoResourceUrl = [geo](GeoResource resource, const QString &url) { geo->updateGeoResourceUrl(resource, url); };
        const QString home = m_dir.path();
        seams.homeDir = [home] { return home; };
        // QML creates the page model itself, so the seams are passed through these defaults rather
        // than a constructor.
        ResourcesPageModel::setDefaultSeams(seams);
    }

    // Declared first and so removed last, after the service whose socket lies in it.
    QTemporaryDir m_dir;
    GeoProbe m_probe;
    CoreEventManager m_bus;
    std::unique_ptr<CoreService> m_service;
    std::unique_ptr<CoreController> m_core;
    std::shared_ptr<UpdatingKeys> m_keys;
    std::unique_ptr<GeoResourceAction> m_geo;
    std::unique_ptr<GeoEventRelay> m_relay;
};

QUICK_TEST_MAIN_WITH_SETUP(resources_qml, ResourcesQmlSetup)

#include "resources_qml_test_main.moc"
