#pragma once
// NetworkEvents: the machine's network changes as signals. On Linux a route
// netlink socket (links, addresses, routes) wakes it: a few kilobytes, no
// plugin, no D-Bus, no GLib main loop thread. Elsewhere Qt's network
// information backend does. Each wake-up reads the state again once the
// burst has settled (kSettleMs) and signals only when the state differs
// from the one read before: an address whose lifetime was only refreshed,
// or a burst that ends where it began, is no change.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Timer;

class NetworkEvents : public QObject {
    Q_OBJECT
public:
    // One network interface as far as a change matters: its name, whether it
    // is up and running, its addresses (sorted, without lifetimes).
    struct Link {
        QString name;
        bool running = false;
        bool loopback = false;
        QStringList addresses;
        bool operator==(const Link &) const = default;
    };
    struct State {
        QList<Link> links; // sorted by name
        // A default route (IPv4 or IPv6) other than the loopback's reject route.
        bool defaultRoute = false;
        bool operator==(const State &) const = default;
        // Online: a running interface other than the loopback with an address,
        // and a default route.
        bool reachable() const;
    };

    static constexpr int kSettleMs = 250;

    // read: the state now (tests give their own; default readState).
    explicit NetworkEvents(QObject *parent = nullptr, std::function<State()> read = {});
    ~NetworkEvents() override;

    // Opens the platform's source of wake-ups and reads the state once; only
    // the first call does anything. False when no source could be opened
    // (the state then never changes).
    bool start();
    bool started() const { return m_started; }
    bool watching() const { return m_watching; }
    const State &state() const { return m_state; }

    // A wake-up from the platform: the state is read again kSettleMs after
    // the last of a burst.
    void wake();
    // Reads the state now and signals what differs.
    void recheck();

    // This machine's interfaces and default routes now.
    static State readState();
    // Whether a route table as /proc/net/route (ipv6: /proc/net/ipv6_route)
    // shows it holds an active default route on an interface other than the
    // loopback (whose ::/0 entry is a reject route).
    static bool defaultRouteIn(const QByteArray &table, bool ipv6);

signals:
    // The state differs from the one read before.
    void changed();
    // reachable() differs from the one read before.
    void reachabilityChanged(bool reachable);

private:
    bool openPlatformSource();

    std::function<State()> m_read;
    State m_state;
    std::unique_ptr<Timer> m_settle;
    int m_fd = -1;
    bool m_started = false;
    bool m_watching = false;
};

// The process's one instance, a child of the application object, made on the
// first call (on the GUI thread) and not started.
NetworkEvents &networkEvents();
