#pragma once
// Sets and clears the system proxy with a marker file beside it: the marker
// holds "1" while this program may have proxy settings in force, so a run
// that ended abnormally is repaired at the next start.

#include "foundation/async.h"

#include <QString>
#include <QStringList>

class SystemDnsCoordinator;

class NetworkCleanup {
public:
    // supportDir: the folder of "system_proxy_active.marker".
    explicit NetworkCleanup(QString supportDir);

    // False for a port below 1. The marker is written before the first
    // command, so even a start cut short is cleared by the next recovery; a
    // marker that cannot be written fails the start before anything is set.
    QCoro::Task<bool> startSystemProxy(int port, QStringList bypass);
    // Clears every service; the marker goes only when all of them cleared,
    // so the next start retries once.
    QCoro::Task<bool> stopSystemProxy(bool flushDns = false);

    // Whether the marker holds "1" now.
    bool markProxyActive();
    void clearProxyMarker();
    bool hasStaleProxyMarker() const;
    QCoro::Task<> flushSystemDnsCache();
    // With a marker left by an earlier run: clear the proxy (flushing the DNS
    // cache) and have the DNS coordinator converge from the servers it saved
    // (restored unless the DNS is wanted patched); it goes on following the
    // wanted state.
    // The marker goes whatever the stop gave (a failing service is logged as
    // an error), so one failing service does not make every run a recovery.
    QCoro::Task<> recoverFromAbnormalExit(SystemDnsCoordinator *dns);

    QString markerPath() const;

private:
    QString m_supportDir;
};
