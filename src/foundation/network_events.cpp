#include "foundation/network_events.h"

#include "foundation/clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkInterface>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#else
#include <QNetworkInformation>
#endif

namespace {

#if defined(Q_OS_LINUX)
bool hasDefaultRoute(const QString &path, bool ipv6)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && NetworkEvents::defaultRouteIn(file.readAll(), ipv6);
}
#endif

} // namespace

// ipv4: "Iface Destination Gateway Flags RefCnt Use Metric Mask ..." in hex;
// ipv6: "dest destlen src srclen next-hop metric refcnt use flags iface".
bool NetworkEvents::defaultRouteIn(const QByteArray &table, bool ipv6)
{
    constexpr uint kUp = 0x0001;
    constexpr uint kReject = 0x0200;
    const QList<QByteArray> lines = table.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (ipv6) {
            if (f.size() < 10 || f[9] == "lo" || f[1] != "00" || f[0] != QByteArray(32, '0'))
                continue;
            const uint flags = f[8].toUInt(nullptr, 16);
            if ((flags & kUp) && !(flags & kReject))
                return true;
        } else {
            if (f.size() < 8 || f[0] == "Iface" || f[0] == "lo" || f[1] != "00000000" || f[7] != "00000000")
                continue;
            const uint flags = f[3].toUInt(nullptr, 16);
            if ((flags & kUp) && !(flags & kReject))
                return true;
        }
    }
    return false;
}

bool NetworkEvents::State::reachable() const
{
    if (!defaultRoute)
        return false;
    return std::any_of(links.begin(), links.end(),
                       [](const Link &link) { return link.running && !link.loopback && !link.addresses.isEmpty(); });
}

NetworkEvents::NetworkEvents(QObject *parent, std::function<State()> read)
    : QObject(parent), m_read(read ? std::move(read) : std::function<State()>(&NetworkEvents::readState))
{
}

NetworkEvents::~NetworkEvents()
{
#if defined(Q_OS_LINUX)
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

bool NetworkEvents::start()
{
    if (m_started)
        return m_watching;
    m_started = true;
    m_state = m_read();
    m_watching = openPlatformSource();
    return m_watching;
}

void NetworkEvents::wake()
{
    if (!m_settle) {
        m_settle = Clock::instance().createTimer(this);
        m_settle->setSingleShot(true);
        connect(m_settle.get(), &Timer::timeout, this, &NetworkEvents::recheck);
    }
    m_settle->start(kSettleMs);
}

void NetworkEvents::recheck()
{
    State now = m_read();
    if (now == m_state)
        return;
    const bool wasReachable = m_state.reachable();
    m_state = std::move(now);
    emit changed();
    if (m_state.reachable() != wasReachable)
        emit reachabilityChanged(m_state.reachable());
}

bool NetworkEvents::openPlatformSource()
{
#if defined(Q_OS_LINUX)
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this]() {
        // Only that something happened matters: the state is read afresh.
        // An overrun (ENOBUFS) is a wake-up too.
        char buffer[8192];
        while (true) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0 && !(n < 0 && (errno == EINTR || errno == ENOBUFS)))
                break;
        }
        wake();
    });
    return true;
#else
    if (!QNetworkInformation::loadDefaultBackend() || !QNetworkInformation::instance())
        return false;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this, &NetworkEvents::wake);
    connect(QNetworkInformation::instance(), &QNetworkInformation::transportMediumChanged, this, &NetworkEvents::wake);
    return true;
#endif
}

NetworkEvents::State NetworkEvents::readState()
{
    State state;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        Link link;
        link.name = iface.name();
        const auto flags = iface.flags();
        link.running = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        link.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            link.addresses.append(entry.ip().toString() + QLatin1Char('/') + QString::number(entry.prefixLength()));
        link.addresses.sort();
        state.links.append(std::move(link));
    }
    std::sort(state.links.begin(), state.links.end(), [](const Link &a, const Link &b) { return a.name < b.name; });
#if defined(Q_OS_LINUX)
    state.defaultRoute = hasDefaultRoute(QStringLiteral("/proc/net/route"), false)
        || hasDefaultRoute(QStringLiteral("/proc/net/ipv6_route"), true);
#else
    const QNetworkInformation *info = QNetworkInformation::instance();
    state.defaultRoute = !info || info->reachability() == QNetworkInformation::Reachability::Online
        || info->reachability() == QNetworkInformation::Reachability::Unknown;
#endif
    return state;
}

NetworkEvents &networkEvents()
{
    static QPointer<NetworkEvents> instance;
    if (!instance)
        instance = new NetworkEvents(QCoreApplication::instance());
    return *instance;
}
