#include "foundation/network_events.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <functional>

namespace {

using Link = NetworkEvents::Link;
using State = NetworkEvents::State;

State online()
{
    return State{{Link{"eth0", true, false, {"192.0.2.10/24", "fe80::1/64"}}, Link{"lo", true, true, {"127.0.0.1/8"}}},
                 true};
}

struct Signals {
    int changed = 0;
    QList<bool> reachability;
};

const Signals &watch(NetworkEvents &events)
{
    Signals *seen = new Signals;
    QObject::connect(&events, &NetworkEvents::changed, &events, [seen]() { ++seen->changed; });
    QObject::connect(&events, &NetworkEvents::reachabilityChanged, &events,
                     [seen](bool reachable) { seen->reachability.append(reachable); });
    QObject::connect(&events, &QObject::destroyed, [seen]() { delete seen; });
    return *seen;
}

} // namespace

// Each row: the state read at the start, then the one read at the recheck,
// and what that recheck signals.
TEST(NetworkEvents, ARecheckSignalsOnlyWhatDiffers)
{
    struct Case {
        const char *name;
        State before;
        std::function<void(State &)> edit;
        int changed;
        QList<bool> reachability;
    };
    const Case cases[] = {
        {"the same state", online(), [](State &) {}, 0, {}},
        {"a new address on the link", online(), [](State &s) { s.links[0].addresses.append("192.0.2.11/24"); }, 1, {}},
        {"a VPN link came up", online(),
         [](State &s) { s.links.append(Link{"tun0", true, false, {"10.8.0.2/24"}}); }, 1, {}},
        {"the link went down", online(), [](State &s) { s.links[0].running = false; }, 1, {false}},
        {"the link lost its addresses", online(), [](State &s) { s.links[0].addresses.clear(); }, 1, {false}},
        {"the default route went", online(), [](State &s) { s.defaultRoute = false; }, 1, {false}},
        {"only the loopback is left", online(), [](State &s) { s.links.removeFirst(); }, 1, {false}},
        {"back online", State{{Link{"eth0", false, false, {}}}, false},
         [](State &s) {
             s.links[0].running = true;
             s.links[0].addresses = {"192.0.2.10/24"};
             s.defaultRoute = true;
         },
         1, {true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        State now = c.before;
        NetworkEvents events(nullptr, [&now]() { return now; });
        const Signals &seen = watch(events);
        events.start();
        EXPECT_EQ(events.state(), c.before);
        c.edit(now);
        events.recheck();
        EXPECT_EQ(seen.changed, c.changed);
        EXPECT_EQ(seen.reachability, c.reachability);
        EXPECT_EQ(events.state(), now);
        events.recheck();
        EXPECT_EQ(seen.changed, c.changed) << "a second read of the same state is no change";
    }
}

// A burst of wake-ups is read once, after it settled; a burst that ends where
// it began signals nothing.
TEST(NetworkEvents, ABurstOfWakeUpsIsReadOnceAfterItSettled)
{
    FakeClock clock;
    State now = online();
    int reads = 0;
    NetworkEvents events(nullptr, [&]() {
        ++reads;
        return now;
    });
    const Signals &seen = watch(events);
    events.start();
    ASSERT_EQ(reads, 1);

    now.links[0].running = false;
    events.wake();
    clock.advance(NetworkEvents::kSettleMs - 50);
    events.wake();
    clock.advance(NetworkEvents::kSettleMs - 1);
    EXPECT_EQ(reads, 1) << "still in the burst";
    clock.advance(1);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(seen.changed, 1);
    EXPECT_EQ(seen.reachability, QList<bool>{false});

    // Down and up again within one burst.
    now.links[0].running = true;
    events.wake();
    now.links[0].running = false;
    events.wake();
    clock.advance(NetworkEvents::kSettleMs);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(seen.changed, 1);
}

// The platform's source opens once; the machine's state has its loopback.
TEST(NetworkEvents, StartOpensTheRouteSocketOnce)
{
    int reads = 0;
    NetworkEvents events(nullptr, [&reads]() {
        ++reads;
        return NetworkEvents::readState();
    });
    EXPECT_FALSE(events.started());
#if defined(Q_OS_LINUX)
    EXPECT_TRUE(events.start());
    EXPECT_TRUE(events.watching());
#else
    events.start();
#endif
    EXPECT_TRUE(events.start() == events.watching());
    EXPECT_EQ(reads, 1);
    const QList<Link> &links = events.state().links;
    const auto lo = std::find_if(links.begin(), links.end(), [](const Link &l) { return l.loopback; });
    ASSERT_NE(lo, links.end());
    EXPECT_TRUE(lo->addresses.contains("127.0.0.1/8")) << lo->addresses.join(", ").toStdString();
}

// Route tables as the kernel prints them.
TEST(NetworkEvents, DefaultRoutesAreReadFromTheRouteTables)
{
    const QByteArray ipv4Head = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const QByteArray ipv4Default = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const QByteArray ipv4Subnet = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const QByteArray ipv4DefaultDown = "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    EXPECT_TRUE(NetworkEvents::defaultRouteIn(ipv4Head + ipv4Subnet + ipv4Default, false));
    EXPECT_FALSE(NetworkEvents::defaultRouteIn(ipv4Head + ipv4Subnet, false));
    EXPECT_FALSE(NetworkEvents::defaultRouteIn(ipv4Head + ipv4DefaultDown, false));
    EXPECT_FALSE(NetworkEvents::defaultRouteIn(ipv4Head, false));

    const QByteArray zeros(32, '0');
    const QByteArray ipv6Default = zeros + " 00 " + zeros + " 00 fd000000000000000000000000000001 00000400 00000003 00000000 00000003     eth0\n";
    const QByteArray ipv6LoopbackReject = zeros + " 00 " + zeros + " 00 " + zeros + " ffffffff 00000001 00000000 00200200       lo\n";
    const QByteArray ipv6Subnet = "fd000000000000000000000000000000 40 " + zeros + " 00 " + zeros + " 00000100 00000001 00000000 00000001     eth0\n";
    EXPECT_TRUE(NetworkEvents::defaultRouteIn(ipv6Subnet + ipv6Default + ipv6LoopbackReject, true));
    EXPECT_FALSE(NetworkEvents::defaultRouteIn(ipv6Subnet + ipv6LoopbackReject, true));
    EXPECT_FALSE(NetworkEvents::defaultRouteIn(QByteArray(), true));
}
