#pragma once
// The one facade through which the application talks to the proxy core:
// lifecycle requests go to the core service, the typed operations to its call
// client. It also prepares the core's home folder and geo databases.

#include "core/core_handler.h"
#include "core/core_service.h"

#include <QString>

class CoreController : public CoreHandlerInterface {
public:
    // The geo databases the core needs in its home folder, in copy order.
    static const QStringList &geoFileNames();
    static constexpr const char *kGeoAssetRoot = ":/assets/data/";

    explicit CoreController(CoreService &service);

    QCoro::Task<CoreLifecycleResult> start() { return m_interface.start(); }
    QCoro::Task<CoreLifecycleResult> stop() { return m_interface.stop(); }
    QCoro::Task<CoreLifecycleResult> restart() { return m_interface.restart(); }
    QCoro::Task<CoreLifecycleResult> close() { return m_interface.close(); }
    bool isConnected() const { return m_interface.isConnected(); }

    QCoro::Task<Json> invokeMethod(CoreMethod method, Json arguments, std::optional<qint64> timeoutMs) override
    {
        return m_interface.invokeMethod(method, std::move(arguments), timeoutMs);
    }

    // Prepares the home folder and the geo files, then initialises the core.
    QCoro::Task<bool> init(int version);
    // The profile's configuration as the core resolves it, "rule" moved to
    // "rules". Throws the plain texts "Profile file not found", "getConfig
    // returned empty config" and "getConfig has no proxies".
    QCoro::Task<Json> getConfig(qint64 profileId);
    QCoro::Task<QList<Group>> getProxiesGroups(QString defaultTestUrl, DelayMap delayMap, SelectedMap selectedMap,
                                               ProxiesSortType sortType);

    // Copies every missing geo file from the assets (never overwriting one
    // that exists), each through a temporary file and a rename, so a copy cut
    // short leaves no file behind and is made again next time. Logs and
    // rethrows any failure.
    static void initGeo(const QString &homeDir, const QString &assetRoot = QString::fromLatin1(kGeoAssetRoot));
    // The checks on an answer of "getConfig" (throws the texts above).
    static Json validatedConfig(Json answer);

    void setGeoAssetRootForTesting(QString root) { m_assetRoot = std::move(root); }

private:
    QCoro::Task<> prepareHome(QString homeDir);

    CoreService &m_interface;
    QString m_assetRoot = QString::fromLatin1(kGeoAssetRoot);
};

// The single facade of the application, made on first use over coreService().
CoreController &coreController();
