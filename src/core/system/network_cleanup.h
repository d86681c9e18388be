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
    // command, so even a start cut short is cleared by the next recovery.
    QCoro::Task<bool> startSystemProxy(int port, QStringList bypass);
    // Clears every service; the marker goes only when all of them cleared.
    QCoro::Task<bool> stopSystemProxy(bool flushDns = false);

    void markProxyActive();
    void clearProxyMarker();
    bool hasStaleProxyMarker() const;
    QCoro::Task<> flushSystemDnsCache();
    // With a marker left by an earlier run: clear the proxy (flushing the DNS
    // cache) and shut the DNS coordinator down, which restores saved servers.
    QCoro::Task<> recoverFromAbnormalExit(SystemDnsCoordinator *dns);

    QString markerPath() const;

private:
    QString m_supportDir;
};
