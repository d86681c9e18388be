/*
 * Adds a fallback DNS server to the default network service while that is wanted and puts the
 * saved servers back when it is not. The public calls set flags and queue a converge, and enqueue
 * chains each converge behind the one before, so two do not overlap. converge follows m_wanted as
 * it stands when it runs, not when it was queued, so a burst of requests ends in the latest state.
 * m_held is the service now patched with the servers to restore; its record is stored before the
 * servers are changed, so a run cut short leaves the next one what it needs.
 */
#include "core/system/system_dns.h"

#include "common/preferences.h"
#include "core/system/host_system.h"
#include "foundation/host_command_runner.h"
#include "foundation/logging.h"
#include "proxy/system_proxy.h"

#include <QRegularExpression>

Json SystemDnsRecord::toJson() const
{
    Json j = Json::object();
    j["service"] = service;
    j["servers"] = servers;
    return j;
}

// An empty server array is valid and means the service had none of its own; entries that are not
// strings are dropped.
std::optional<SystemDnsRecord> SystemDnsRecord::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const Json &service = json::at(json, "service");
    const Json &servers = json::at(json, "servers");
    if (!service.is_string() || service.get<std::string>().empty() || !servers.is_array())
        return std::nullopt;
    SystemDnsRecord record;
    record.service = service.get<QString>();
    for (const Json &server : servers)
        if (server.is_string())
            record.servers << server.get<QString>();
    return record;
}

QString SystemDnsRecord::toString() const
{
    return QStringLiteral("SystemDnsRecord(") + service + QStringLiteral(", [") + servers.join(QStringLiteral(", ")) + QStringLiteral("])");
}

namespace macos {

// Goes from the default route to its device and from there to the service name: "interface: en0"
// leads to the block with "Device: en0", whose line "(1) Wi-Fi" gives Wi-Fi.
QCoro::Task<std::optional<QString>> defaultServiceName()
{
    auto &runner = HostCommandRunner::instance();
    const QStringList routeArgs{QStringLiteral("-n"), QStringLiteral("get"), QStringLiteral("default")};
    const CommandResult route = co_await runner.run(QStringLiteral("route"), routeArgs);
    requireStarted(route, QStringLiteral("route"));
    QString interfaceLine;
    for (const QString &line : route.out().split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("interface:"))) {
            interfaceLine = line;
            break;
        }
    // Exactly a label and a device are expected; when no line was found, splitting the empty text
    // gives one part and the answer is none.
    const QStringList parts = interfaceLine.trimmed().split(QLatin1Char(' '));
    if (parts.size() != 2)
        co_return std::nullopt;
    const QString device = parts[1];
    const QStringList orderArgs{QStringLiteral("-listnetworkserviceorder")};
    const CommandResult order = co_await runner.run(sysproxy::kNetworksetup, orderArgs);
    requireStarted(order, sysproxy::kNetworksetup);
    for (const QString &block : order.out().split(QStringLiteral("\n\n"))) {
        if (!block.contains(QStringLiteral("Device: ") + device))
            continue;
        static const QRegularExpression numbered(QStringLiteral("^\\(\\d+\\)\\s"));
        static const QRegularExpression name(QStringLiteral("^\\(\\d+\\)\\s*(.+)$"));
        for (const QString &raw : block.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            // Passes over the Hardware Port line, and over a disabled service, which networksetup
            // lists with (*) in place of its number.
            if (!numbered.match(line).hasMatch())
                continue;
            const auto match = name.match(line);
            const QString service = match.hasMatch() ? match.captured(1).trimmed() : QString();
            if (service.isEmpty())
                co_return std::nullopt;
            co_return service;
        }
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

// None means the tool ran but failed, an empty list that no servers are set. Callers must keep
// them apart: an empty list can be written back, none leaves nothing to restore.
QCoro::Task<std::optional<QStringList>> readDnsServers(QString service)
{
    const QStringList args{QStringLiteral("-getdnsservers"), service};
    const CommandResult result = co_await HostCommandRunner::instance().run(sysproxy::kNetworksetup, args);
    requireStarted(result, sysproxy::kNetworksetup);
    if (!result.ok())
        co_return std::nullopt;
    const QString out = result.out().trimmed();
    if (out.startsWith(QLatin1String("There aren't any DNS Servers set on")))
        co_return QStringList{};
    co_return out.split(QLatin1Char('\n'));
}

QCoro::Task<bool> writeDnsServers(QString service, QStringList servers)
{
    QStringList args{QStringLiteral("-setdnsservers"), service};
    // networksetup takes the word Empty to remove all servers, which restores a service that had
    // none.
    if (servers.isEmpty())
        args << QStringLiteral("Empty");
    else
        args << servers;
    const CommandResult direct = co_await HostCommandRunner::instance().run(sysproxy::kNetworksetup, args);
    requireStarted(direct, sysproxy::kNetworksetup);
    if (direct.ok())
        co_return true;
    // The second try goes through a shell, so the service name, which may hold spaces, and each
    // server are quoted.
    QString command = QStringLiteral("/usr/sbin/networksetup -setdnsservers ") + shellSingleQuote(service);
    if (servers.isEmpty())
        command += QStringLiteral(" Empty");
    for (const QString &server : servers)
        command += QLatin1Char(' ') + shellSingleQuote(server);
    co_await hostSystem().adminShell(command);
    // A cancelled prompt must not count as written: compare what is set now.
    const auto now = co_await readDnsServers(service);
    // The lists must agree in order as well; a service that cannot be read counts as not written.
    co_return now.has_value() && *now == servers;
}

} // namespace macos

SystemDnsCoordinator::SystemDnsCoordinator(DnsRecordStore store) : m_store(std::move(store)) { m_tail.complete(); }

Promise<> SystemDnsCoordinator::sync(bool wanted)
{
    if (m_shutdown)
        return m_tail;
    // Recorded before deferred() tests it and even when nothing gets queued, so a converge already
    // waiting follows the new value.
    m_wanted = wanted;
    if (deferred())
        return m_tail;
    return enqueue();
}

Promise<> SystemDnsCoordinator::resync()
{
    if (m_shutdown || deferred())
        return m_tail;
    return enqueue();
}

Promise<> SystemDnsCoordinator::shutdown()
{
    // Every call queues a last converge: a later shutdown (the exit after
    // the start-up recovery, a signal) retries a restore that failed.
    m_shutdown = true;
    m_settling = false;
    m_deferred = false;
    // Converges still waiting in the chain read this flag too, so each of them now releases
    // instead of patching.
    m_wanted = false;
    return enqueue();
}

Promise<> SystemDnsCoordinator::restoreSaved()
{
    // The first converge reads the saved record; every converge starts
    // from it, so this is one more converge.
    if (m_shutdown || deferred())
        return m_tail;
    return enqueue();
}

// Until settle, a request that would restore is only noted, while one that patches goes ahead at
// once.
void SystemDnsCoordinator::deferRestoresUntilSettled()
{
    if (!m_shutdown)
        m_settling = true;
}

// All requests held back become one converge. After sync(false) and then sync(true) it finds the
// DNS wanted, so the patch stays without a restore in between.
Promise<> SystemDnsCoordinator::settle()
{
    m_settling = false;
    if (!m_deferred || m_shutdown)
        return m_tail;
    m_deferred = false;
    return enqueue();
}

// More than a test: a true answer also notes the request for settle, so call it only where a
// converge would otherwise be queued.
bool SystemDnsCoordinator::deferred()
{
    if (!m_settling || m_wanted)
        return false;
    m_deferred = true;
    return true;
}

Promise<> SystemDnsCoordinator::enqueue()
{
    Promise<> previous = m_tail;
    Promise<> next;
    // The new tail is in place before the job starts, so a call made while it runs chains behind
    // it. The returned promise tells that the converge ended, not that it succeeded.
    m_tail = next;
    fireAndForget([](SystemDnsCoordinator *self, Promise<> previous, Promise<> next) -> QCoro::Task<> {
        try {
            co_await previous;
        } catch (...) {
        }
        try {
            co_await self->converge();
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("System DNS update failed: ") + exceptionText(e), LogLevel::error);
        }
        next.complete();
    }(this, previous, next), QStringLiteral("System DNS update"));
    return next;
}

QCoro::Task<> SystemDnsCoordinator::converge()
{
    if (!m_loaded) {
        // Set before the read, so a record whose reading throws costs one converge and the next
        // goes on with nothing held.
        m_loaded = true;
        if (m_store.read) {
            if (const auto text = m_store.read())
                m_held = SystemDnsRecord::fromJson(json::parse(*text));
        }
    }
    if (m_wanted)
        co_await apply();
    else
        co_await release();
}

QCoro::Task<> SystemDnsCoordinator::release()
{
    if (!m_held)
        co_return;
    const SystemDnsRecord record = *m_held;
    // After a failed write both m_held and the stored record stay, so a later converge or the next
    // run can try again.
    if (co_await macos::writeDnsServers(record.service, record.servers)) {
        m_held.reset();
        clearStore();
    } else {
        commonPrint().log(QStringLiteral("Failed to restore the system DNS of ") + record.service, LogLevel::warning);
    }
}

QCoro::Task<> SystemDnsCoordinator::apply()
{
    const auto service = co_await macos::defaultServiceName();
    if (!service) {
        commonPrint().log(QStringLiteral("Skipped the system DNS update, no default network service"), LogLevel::warning);
        co_return;
    }
    if (m_held) {
        if (m_held->service == *service) {
            co_await reapply(*service);
            co_return;
        }
        // The default service has changed. Only one record can be held, so the old service must
        // get its servers back first; patching the new one after a failed restore would overwrite
        // the old one's record.
        co_await release();
        if (m_held) {
            commonPrint().log(QStringLiteral("Skipped the system DNS update, ") + m_held->service + QStringLiteral(" still holds it"), LogLevel::warning);
            co_return;
        }
    }
    const auto servers = co_await macos::readDnsServers(*service);
    if (!servers) {
        commonPrint().log(QStringLiteral("Skipped the system DNS update, unable to read ") + *service, LogLevel::warning);
        co_return;
    }
    const SystemDnsRecord record{*service, *servers};
    saveRecord(record);
    // The fallback was there before any patch, so nothing is written, and the record includes it
    // so that a release keeps it.
    if (servers->contains(macos::kFallbackDns)) {
        m_held = record;
        co_return;
    }
    const QStringList withFallback = *servers + QStringList{macos::kFallbackDns};
    // The fallback goes last: servers A and B become A, B, fallback. If the write fails, the
    // record stored above is dropped, as there is nothing to undo.
    if (co_await macos::writeDnsServers(*service, withFallback))
        m_held = record;
    else
        clearStore();
}

QCoro::Task<> SystemDnsCoordinator::reapply(const QString &service)
{
    const auto servers = co_await macos::readDnsServers(service);
    if (!servers) {
        commonPrint().log(QStringLiteral("Skipped the system DNS resync, unable to read ") + service, LogLevel::warning);
        co_return;
    }
    // The patch is still in place. Saving the list now would record the fallback as one of the
    // service's own servers, and a release would leave it behind.
    if (servers->contains(macos::kFallbackDns))
        co_return;
    // The fallback is gone, so the servers were changed since the patch; the current list replaces
    // the saved one and is what a release brings back.
    const SystemDnsRecord record{service, *servers};
    saveRecord(record);
    const QStringList withFallback = *servers + QStringList{macos::kFallbackDns};
    if (co_await macos::writeDnsServers(service, withFallback)) {
        m_held = record;
    } else {
        m_held.reset();
        clearStore();
    }
}

void SystemDnsCoordinator::saveRecord(const SystemDnsRecord &record)
{
    if (m_store.write)
        m_store.write(json::dump(record.toJson()));
}

void SystemDnsCoordinator::clearStore()
{
    if (m_store.clear)
        m_store.clear();
}

// The getter is called at each use and not here, so Preferences need not be ready when the store
// is built.
DnsRecordStore preferencesDnsRecordStore(std::function<Preferences &()> preferences)
{
    DnsRecordStore store;
    store.read = [preferences]() -> std::optional<QString> {
        // Tolerant: an absent or unreadable record is none (logged by the store).
        const std::optional<SystemDnsRecord> record = preferences().getSystemDnsRecord<SystemDnsRecord>();
        if (!record)
            return std::nullopt;
        return json::dump(record->toJson());
    };
    store.write = [preferences](const QString &text) { preferences().saveSystemDnsRecord(json::parse(text)); };
    store.clear = [preferences]() { preferences().clearSystemDnsRecord(); };
    return store;
}

SystemDnsCoordinator &systemDnsCoordinator()
{
    // Never destroyed: queued jobs may still run while the process exits.
    static SystemDnsCoordinator *coordinator =
        new SystemDnsCoordinator(preferencesDnsRecordStore([]() -> Preferences & { return Preferences::instance(); }));
    return *coordinator;
}
