/*
 * Turns network changes into lists of link kinds and acts on them. SystemConnectivitySource scans
 * the interfaces and emits changed; ConnectivityManager takes that event, refreshes the Wi-Fi name
 * and then passes the list to its callback. ConnectivityHandler keeps the VPN state, the online
 * state and the start of an outage from one event to the next. Name reads are asynchronous and are
 * numbered by m_generation, so a late result cannot replace a newer one.
 */
#include "manager/connectivity_manager.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/logging.h"
#include "foundation/network_events.h"

#include <QNetworkInterface>

QString connectivityResultName(ConnectivityResult result)
{
    switch (result) {
    case ConnectivityResult::wifi: return QStringLiteral("wifi");
    case ConnectivityResult::ethernet: return QStringLiteral("ethernet");
    case ConnectivityResult::mobile: return QStringLiteral("mobile");
    case ConnectivityResult::vpn: return QStringLiteral("vpn");
    case ConnectivityResult::bluetooth: return QStringLiteral("bluetooth");
    case ConnectivityResult::satellite: return QStringLiteral("satellite");
    case ConnectivityResult::other: return QStringLiteral("other");
    case ConnectivityResult::none: return QStringLiteral("none");
    }
    return QStringLiteral("other");
}

QString connectivityResultsText(const QList<ConnectivityResult> &results)
{
    QStringList parts;
    for (ConnectivityResult result : results)
        parts << QStringLiteral("ConnectivityResult.") + connectivityResultName(result);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// ---- the system source ----

SystemConnectivitySource::SystemConnectivitySource(QObject *parent, std::function<QList<ConnectivityResult>()> scan)
    : ConnectivitySource(parent), m_scan(scan ? std::move(scan) : std::function<QList<ConnectivityResult>()>(&scanInterfaces)),
      m_atConstruction(m_scan())
{
}

void SystemConnectivitySource::start()
{
    if (m_started)
        return;
    // Set before anything else, so a second call neither connects again nor repeats the catch-up
    // event.
    m_started = true;
    if (networkEvents().start())
        connect(&networkEvents(), &NetworkEvents::changed, this, [this]() { emit changed(current()); });
    // What changed while nothing was listening.
    const QList<ConnectivityResult> now = current();
    // Compared after the connection is made, so a change in between is not missed. This also runs
    // when networkEvents() could not start. List order counts in the comparison.
    if (now != m_atConstruction)
        emit changed(now);
}

QList<ConnectivityResult> SystemConnectivitySource::classify(const QList<std::pair<QString, bool>> &interfaces)
{
    // Each kind is listed once, in order of first appearance: wlan0, eth0, tun0, eth1 give wifi,
    // ethernet, vpn. The wireless test comes first and so wins over the name prefixes.
    QList<ConnectivityResult> out;
    auto add = [&out](ConnectivityResult result) {
        if (!out.contains(result))
            out.append(result);
    };
    for (const auto &[name, wireless] : interfaces) {
        if (wireless || name.startsWith(QLatin1String("wl")))
            add(ConnectivityResult::wifi);
        else if (name.startsWith(QLatin1String("tun")) || name.startsWith(QLatin1String("wg"))
                 || name.startsWith(QLatin1String("ppp")) || name.startsWith(QLatin1String("utun")))
            add(ConnectivityResult::vpn);
        else
            add(ConnectivityResult::ethernet);
    }
    // The result is never empty; none appears only on its own.
    if (out.isEmpty())
        out.append(ConnectivityResult::none);
    return out;
}

QList<ConnectivityResult> SystemConnectivitySource::scanInterfaces()
{
    QList<std::pair<QString, bool>> links;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        links.append({iface.name(), iface.type() == QNetworkInterface::Wifi || iface.type() == QNetworkInterface::Ieee80211});
    }
    return classify(links);
}

QList<ConnectivityResult> SystemConnectivitySource::current() const { return m_scan(); }

// ---- the root's handler ----

void ConnectivityHandler::handle(const QList<ConnectivityResult> &results)
{
    commonPrint().log(QStringLiteral("connectivityChanged ") + connectivityResultsText(results), LogLevel::info);
    if (m_deps.resyncDns)
        m_deps.resyncDns();
    if (m_deps.updateLocalIpDebounced)
        m_deps.updateLocalIpDebounced();

    const bool vpn = results.contains(ConnectivityResult::vpn);
    // Must compare before m_lastVpn is updated. An event that switches the VPN on or off requests
    // no check here; one that leaves it as it was does.
    if (vpn == m_lastVpn && m_deps.requestIpCheck)
        m_deps.requestIpCheck();
    m_lastVpn = vpn;

    // An empty list counts as offline, just like one that holds only none.
    bool online = false;
    for (ConnectivityResult result : results)
        online = online || result != ConnectivityResult::none;

    // Monotonic time: a clock set back or forward never fakes a restore.
    const qint64 now = Clock::instance().monotonicMs();
    // Only the first offline event sets the start, so repeated ones do not shorten the measured
    // outage.
    if (!online && !m_offlineSince)
        m_offlineSince = now;

    // With an outage from 10000, going online at 12000 is a restore (2000 ms), at 11900 it is not.
    // The first event ever is no restore, because m_lastOnline is still empty.
    const bool restored = m_deps.isInit && m_deps.isInit() && m_lastOnline.has_value() && !*m_lastOnline && online
        && m_offlineSince && now - *m_offlineSince >= kRestoreAfterMs;
    if (restored && m_deps.onNetworkRestored)
        m_deps.onNetworkRestored();

    // Cleared after short outages too, so several brief ones do not add up to a restore.
    if (online)
        m_offlineSince.reset();
    m_lastOnline = online;
}

// ---- the manager ----

ConnectivityManager::ConnectivityManager(ConnectivityManagerDeps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps))
{
    if (m_deps.source)
        m_sourceConnection = connect(m_deps.source, &ConnectivitySource::changed, this,
                                     [this](const QList<ConnectivityResult> &results) { onEvent(results); });
    // Only the step between no exclusions and some exclusions matters: with some in place the name
    // is already being tracked, so editing the list needs no new read.
    m_lastExcludes = excludesSomething();
    if (m_deps.excludeSSIDs)
        m_excludeWatch = m_deps.excludeSSIDs->listen([this]() {
            const bool excludes = excludesSomething();
            if (excludes == m_lastExcludes)
                return;
            m_lastExcludes = excludes;
            refreshSsid();
        });
}

ConnectivityManager::~ConnectivityManager()
{
    *m_alive = false;
    // The QObject base would cut this connection only after the members are destroyed.
    disconnect(m_sourceConnection);
}

bool ConnectivityManager::excludesSomething() const
{
    return m_deps.excludeSSIDs && m_deps.excludeSSIDs->value() && !m_deps.excludeSSIDs->value()->isEmpty();
}

void ConnectivityManager::onEvent(const QList<ConnectivityResult> &results)
{
    // Must be set before refreshSsid(), which reads it. When Wi-Fi is gone, the name is thus
    // cleared before the callback runs.
    m_hasWifi = results.contains(ConnectivityResult::wifi);
    refreshSsid();
    if (m_deps.onConnectivityChanged)
        m_deps.onConnectivityChanged(results);
}

void ConnectivityManager::refreshSsid()
{
    // Raised even when the name is only cleared, which makes a running read stale: if read 4 is
    // pending and Wi-Fi drops, 5 clears the name and the result of 4 is discarded.
    const int generation = ++m_generation;
    if (!m_hasWifi || !excludesSomething() || !m_deps.getSsid) {
        publish(std::nullopt, generation);
        return;
    }
    fireAndForget(readSsid(this, m_alive, generation), QStringLiteral("wifi ssid"));
}

QCoro::Task<> ConnectivityManager::readSsid(ConnectivityManager *self, std::weak_ptr<bool> alive, int generation)
{
    std::optional<QString> name;
    QString failure;
    try {
        // The call stands inside the try as well, so a throw before the first suspension is
        // handled like a failed read.
        auto read = self->m_deps.getSsid();
        name = co_await std::move(read);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // The manager may be destroyed during the wait; self must not be used before this check.
    if (alive.expired())
        co_return;
    // Tests for null, not empty, so an exception with an empty message still counts as a failure.
    if (!failure.isNull()) {
        commonPrint().log(QStringLiteral("Unable to read the Wi-Fi SSID: ") + failure, LogLevel::warning);
        self->publish(std::nullopt, generation);
        co_return;
    }
    // A stale name is neither stored nor logged.
    if (self->publish(name, generation) && name)
        commonPrint().log(QStringLiteral("Wi-fi SSID: ") + *name, LogLevel::info);
}

bool ConnectivityManager::publish(std::optional<QString> name, int generation)
{
    if (generation != m_generation)
        return false;
    if (m_deps.currentSSID)
        m_deps.currentSSID->set(std::move(name));
    return true;
}
