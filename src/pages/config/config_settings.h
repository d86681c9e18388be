#pragma once
// The proxy settings pages over the run's cells. ConfigSources names the
// cells (start-up installs the run's; tests make their own); ConfigSettings
// (QML singleton "ConfigSettings") gives every settings row a binding to
// exactly its field: the row is told only when that field changes, and its
// write replaces only that field in the cell's current record.
//
//   ConfigToggleItem { binding: ConfigSettings.binding("ipv6"); text: "IPv6" }

#include "models/clash_config.h"
#include "models/props.h"
#include "models/remote_config.h"
#include "providers/cell.h"
#include "pages/config/config_rules.h"
#include "widgets/config_cell_binding.h"

#include <QHash>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

using SsidSelectionCell = cells::Cell<cells::Shared<QSet<QString>>>;

struct ConfigSources {
    std::shared_ptr<cells::Cell<PatchClashConfig>> patchClashConfig;
    std::shared_ptr<cells::Cell<AppSettingProps>> appSetting;
    std::shared_ptr<cells::Cell<NetworkProps>> networkSetting;
    std::shared_ptr<cells::Cell<VpnProps>> vpnSetting;
    std::shared_ptr<cells::Cell<bool>> overrideDns;
    std::shared_ptr<cells::Cell<cells::Shared<QStringList>>> excludeSSIDs;
    // campusNetworkEnabledProvider, remoteConfigProvider, effectiveTestUrlProvider.
    std::shared_ptr<cells::Cell<bool>> campusEnabled;
    std::shared_ptr<cells::Cell<std::optional<RemoteConfig>>> remoteConfig;
    std::shared_ptr<cells::Cell<QString>> effectiveTestUrl;
    std::shared_ptr<cells::Cell<WifiSsidPermission>> locationPermission;
    // itemsProvider(key): a page's selection.
    std::function<std::shared_ptr<SsidSelectionCell>(const QString &key)> selection;
    std::function<QCoro::Task<WifiSsidPermission>()> requestPermission;
    configrules::SecretSource secret;

    // Fresh cells with the records' defaults, the secure generator and the
    // process-wide Wi-Fi channel: for tests and for views shown without a run.
    static std::shared_ptr<ConfigSources> standalone();
    // The sources views use: the installed ones, else standalone ones.
    static std::shared_ptr<ConfigSources> current();
    static void setCurrent(std::shared_ptr<ConfigSources> sources);
};

class ConfigSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The password row's subtitle: the same whatever the password.
    Q_PROPERTY(QString passwordMask READ passwordMask CONSTANT)
    Q_PROPERTY(QString defaultTestUrl READ defaultTestUrl CONSTANT)
    Q_PROPERTY(QStringList logLevelNames READ logLevelNames CONSTANT)
    Q_PROPERTY(QStringList dnsModeNames READ dnsModeNames CONSTANT)
    Q_PROPERTY(QStringList tunStackNames READ tunStackNames CONSTANT)
    Q_PROPERTY(QStringList interfaceNameModes READ interfaceNameModes CONSTANT)

public:
    explicit ConfigSettings(std::shared_ptr<ConfigSources> sources, QObject *parent = nullptr);
    ~ConfigSettings() override;

    static ConfigSettings *instance();
    static ConfigSettings *create(QQmlEngine *, QJSEngine *);
    // Replaces the process-wide instance's sources (start-up, tests).
    static void install(std::shared_ptr<ConfigSources> sources);

    const std::shared_ptr<ConfigSources> &sources() const { return m_sources; }

    QString passwordMask() const { return QStringLiteral("••••••••"); }
    QString defaultTestUrl() const { return QString::fromLatin1(kDefaultTestUrl); }
    QStringList logLevelNames() const;
    QStringList dnsModeNames() const;
    QStringList tunStackNames() const;
    QStringList interfaceNameModes() const;

    // The binding of one field, made at the first request and kept. Keys:
    // patch: globalUa, keepAliveInterval, mixedPort, hosts, ipv6, allowLan,
    //   unifiedDelay, findProcess, tcpConcurrent, geodataLowMemory, logLevel,
    //   tun, tunStack, interfaceNameMode, interfaceName, interfaceNameCustom,
    //   dns.<field> and dns.fallbackFilter.<field>;
    // app: testUrl; network: systemProxy, proxyGuard, proxyGuardDuration,
    //   bypassDomain, autoSetSystemDns, appendSystemDns, authentication,
    //   account, password; vpn: vpn, vpnSystemProxy; overrideDns;
    // read only: campus, remoteTestUrlSet, effectiveTestUrl.
    Q_INVOKABLE ConfigCellBinding *binding(const QString &key);

    // The authentication switch (fresh secrets when on without a user name).
    Q_INVOKABLE void setAuthentication(bool on);
    // The ports dialog: the five texts as the cell holds them now, the
    // message of a field, and the one write of all five (false: nothing written).
    Q_INVOKABLE QStringList portTexts() const;
    Q_INVOKABLE QString validatePort(int index, const QStringList &texts) const;
    Q_INVOKABLE bool submitPorts(const QStringList &texts);
    Q_INVOKABLE void resetPorts();
    Q_INVOKABLE QStringList portLabels() const { return configrules::portLabels(); }
    // The DNS section's reset: the default DNS record, the override untouched.
    Q_INVOKABLE void resetDns();

    Q_INVOKABLE QString keepAliveError(const QString &text) const { return configrules::keepAliveError(text); }
    Q_INVOKABLE QString testUrlError(const QString &text) const { return configrules::testUrlError(text); }
    Q_INVOKABLE QString guardIntervalError(const QString &text) const { return configrules::guardIntervalError(text); }
    Q_INVOKABLE QString maskHostName(const QString &host) const { return configrules::maskHostName(host); }
    Q_INVOKABLE QString maskHostAddress(const QString &a) const { return configrules::maskHostAddress(a); }
    Q_INVOKABLE QString interfaceNameModeText(const QString &mode) const;

private:
    ConfigCellBinding *makeBinding(const QString &key);
    void setSources(std::shared_ptr<ConfigSources> sources);

    std::shared_ptr<ConfigSources> m_sources;
    QHash<QString, ConfigCellBinding *> m_bindings;
};
