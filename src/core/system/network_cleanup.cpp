/*
 * Wraps the start and stop of the system proxy in the writing and removal of a marker file, and
 * uses a marker found later as the sign that a repair is due. The repair clears the proxy, flushes
 * the DNS cache and then lets the DNS coordinator run. It has to come before the first start of a
 * run, because it cannot tell a marker just written from one left behind.
 */
#include "core/system/network_cleanup.h"

#include "core/system/system_dns.h"
#include "foundation/host_command_runner.h"
#include "foundation/logging.h"
#include "proxy/system_proxy.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

NetworkCleanup::NetworkCleanup(QString supportDir) : m_supportDir(std::move(supportDir)) {}

QString NetworkCleanup::markerPath() const { return QDir(m_supportDir).filePath(QStringLiteral("system_proxy_active.marker")); }

QCoro::Task<bool> NetworkCleanup::startSystemProxy(int port, QStringList bypass)
{
    if (port < 1)
        co_return false;
    if (!markProxyActive()) {
        // Without the marker a crash would leave the proxy set for good.
        commonPrint().log(QStringLiteral("system proxy not set: unable to write ") + markerPath(), LogLevel::error);
        co_return false;
    }
    co_return co_await sysproxy::proxy().startProxy(port, std::move(bypass));
}

QCoro::Task<bool> NetworkCleanup::stopSystemProxy(bool flushDns)
{
    // A stop that throws leaves the function here, so the marker stays as it does after a partial
    // stop.
    const bool stopped = co_await sysproxy::proxy().stopProxy();
    if (stopped)
        clearProxyMarker();
    if (flushDns)
        co_await flushSystemDnsCache();
    co_return stopped;
}

bool NetworkCleanup::markProxyActive()
{
    QDir().mkpath(m_supportDir);
    QSaveFile file(markerPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes a temporary file that commit renames into place; when the write falls
    // short, commit is skipped and no partial marker appears.
    return file.write("1") == 1 && file.commit();
}

void NetworkCleanup::clearProxyMarker() { QFile::remove(markerPath()); }

bool NetworkCleanup::hasStaleProxyMarker() const { return QFile::exists(markerPath()); }

// Two caches are involved: dscacheutil empties the directory service's, and the HUP signal makes
// mDNSResponder drop its own. Only a dscacheutil that could not be started skips the second step;
// its exit code is not looked at.
QCoro::Task<> NetworkCleanup::flushSystemDnsCache()
{
    auto &runner = HostCommandRunner::instance();
    const QStringList flushArgs{QStringLiteral("-flushcache")};
    const CommandResult flush = co_await runner.run(QStringLiteral("dscacheutil"), flushArgs);
    if (!flush.started)
        co_return;
    const QStringList killArgs{QStringLiteral("-HUP"), QStringLiteral("mDNSResponder")};
    co_await runner.run(QStringLiteral("killall"), killArgs);
}

QCoro::Task<> NetworkCleanup::recoverFromAbnormalExit(SystemDnsCoordinator *dns)
{
    if (!hasStaleProxyMarker())
        co_return;
    commonPrint().log(QStringLiteral("detected stale system proxy from abnormal exit, recovering network"), LogLevel::warning);
    const sysproxy::ProxyStopResult stopped = co_await sysproxy::proxy().stopProxyDetailed();
    clearProxyMarker();
    if (!stopped.ok) {
        const QString what = stopped.failedServices.isEmpty()
            ? QStringLiteral("no network service could be listed")
            : QStringLiteral("failed on ") + stopped.failedServices.join(QStringLiteral(", "));
        commonPrint().log(QStringLiteral("recovering the system proxy ") + what + QStringLiteral("; the marker was removed"), LogLevel::error);
    }
    co_await flushSystemDnsCache();
    // The saved servers come back unless the DNS is wanted patched; the
    // coordinator keeps following the wanted state for the rest of this run
    // (shutting it down here would leave the DNS unpatched until the next
    // start).
    if (dns) {
        // The proxy repair is done by now, so an error from the DNS step must not turn it into a
        // failure.
        try {
            co_await dns->restoreSaved();
        } catch (...) {
        }
    }
}
