#pragma once
// ConnectivityManager: the platform's connectivity events, the current Wi-Fi
// name for the Wi-Fi exclusions (only the newest read may publish), and the
// root's handler of each event: DNS resync, local address refresh, public
// IP check and the recognition of a network restore.

#include "providers/cell.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// One link kind of a connectivity event; only wifi, vpn and none matter here.
enum class ConnectivityResult { wifi, ethernet, mobile, vpn, bluetooth, satellite, other, none };
QString connectivityResultName(ConnectivityResult result);
// "[ConnectivityResult.wifi, ConnectivityResult.vpn]".
QString connectivityResultsText(const QList<ConnectivityResult> &results);

// The source of connectivity events.
class ConnectivitySource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The links present now.
    virtual QList<ConnectivityResult> current() const = 0;
signals:
    void changed(const QList<ConnectivityResult> &results);
};

// This platform's source: the network changes of networkEvents() (links,
// addresses, default routes), each answered with a scan of the interfaces
// (wireless → wifi; tun, wg, ppp → vpn; other running interfaces →
// ethernet; nothing → none). The platform's source opens only at start(),
// which the app calls after its first frame; the links seen when the source
// was made are kept, so a change before start() still comes as one event.
class SystemConnectivitySource : public ConnectivitySource {
    Q_OBJECT
public:
    // scan: the interfaces' kinds now (tests give their own).
    explicit SystemConnectivitySource(QObject *parent = nullptr,
                                      std::function<QList<ConnectivityResult>()> scan = {});
    QList<ConnectivityResult> current() const override;
    // Starts networkEvents() and follows its changes; once. Emits changed
    // when the links differ from those at construction.
    void start();
    bool started() const { return m_started; }
    // The kinds of the named, running, non-loopback interfaces.
    static QList<ConnectivityResult> classify(const QList<std::pair<QString, bool>> &interfaces);
    // The kinds of this machine's interfaces now.
    static QList<ConnectivityResult> scanInterfaces();

private:
    std::function<QList<ConnectivityResult>()> m_scan;
    QList<ConnectivityResult> m_atConstruction;
    bool m_started = false;
};

// The root's connectivity handler and its state machine.
struct ConnectivityHandlerDeps {
    // SystemDnsCoordinator.resync, not awaited; empty when there is none.
    std::function<void()> resyncDns;
    std::function<void()> updateLocalIpDebounced;
    // CheckIpNum.add.
    std::function<void()> requestIpCheck;
    // initProvider.
    std::function<bool()> isInit;
    // PanelAction.onNetworkRestored.
    std::function<void()> onNetworkRestored;
};

class ConnectivityHandler {
public:
    static constexpr qint64 kRestoreAfterMs = 2000;

    explicit ConnectivityHandler(ConnectivityHandlerDeps deps) : m_deps(std::move(deps)) {}
    void handle(const QList<ConnectivityResult> &results);

    bool lastVpn() const { return m_lastVpn; }
    std::optional<bool> lastOnline() const { return m_lastOnline; }
    std::optional<qint64> offlineSince() const { return m_offlineSince; }

private:
    ConnectivityHandlerDeps m_deps;
    bool m_lastVpn = false;
    std::optional<bool> m_lastOnline;
    std::optional<qint64> m_offlineSince;
};

struct ConnectivityManagerDeps {
    ConnectivitySource *source = nullptr;
    std::shared_ptr<cells::Cell<cells::Shared<QStringList>>> excludeSSIDs;
    std::shared_ptr<cells::Cell<std::optional<QString>>> currentSSID;
    // WifiSsidManager.getSsid.
    std::function<QCoro::Task<std::optional<QString>>()> getSsid;
    std::function<void(const QList<ConnectivityResult> &)> onConnectivityChanged;
};

class ConnectivityManager : public QObject {
    Q_OBJECT
public:
    explicit ConnectivityManager(ConnectivityManagerDeps deps, QObject *parent = nullptr);
    ~ConnectivityManager() override;

    // One event from the source.
    void onEvent(const QList<ConnectivityResult> &results);
    // Reads the Wi-Fi name again (not awaited by callers).
    void refreshSsid();

    int generation() const { return m_generation; }
    bool hasWifi() const { return m_hasWifi; }

private:
    static QCoro::Task<> readSsid(ConnectivityManager *self, std::weak_ptr<bool> alive, int generation);
    bool publish(std::optional<QString> name, int generation);
    bool excludesSomething() const;

    ConnectivityManagerDeps m_deps;
    int m_generation = 0;
    bool m_hasWifi = false;
    bool m_lastExcludes = false;
    cells::Subscription m_excludeWatch;
    QMetaObject::Connection m_sourceConnection;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
