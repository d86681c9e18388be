#pragma once
// Keeps a public resolver in the system DNS of the default network service
// while TUN mode wants it, and brings the service's own servers back after.
// The servers to restore are saved before any change, so a later run can
// restore them too.

#include "foundation/async.h"
#include "foundation/json.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct SystemDnsRecord {
    QString service;
    QStringList servers;

    bool operator==(const SystemDnsRecord &) const = default;
    Json toJson() const;
    // Tolerant: anything malformed gives no record; non-text servers are dropped.
    static std::optional<SystemDnsRecord> fromJson(const Json &json);
    QString toString() const;
};

// The host's DNS commands.
namespace macos {
inline const QString kFallbackDns = QStringLiteral("223.5.5.5");
// The service carrying the default route, or none.
QCoro::Task<std::optional<QString>> defaultServiceName();
// The service's own servers (empty: none set), or none when the tool fails.
QCoro::Task<std::optional<QStringList>> readDnsServers(QString service);
// Writes the servers ("Empty" for none); falls back to the administrator
// shell and then counts as done only when reading back gives the servers.
QCoro::Task<bool> writeDnsServers(QString service, QStringList servers);
} // namespace macos

// Where the record to restore is kept (the preference "system_dns_record").
// A command that cannot be started fails the job: it is logged at error level
// as "System DNS update failed: " + the error.
struct DnsRecordStore {
    std::function<std::optional<QString>()> read;
    std::function<void(const QString &)> write;
    std::function<void()> clear;
};

class SystemDnsCoordinator {
public:
    explicit SystemDnsCoordinator(DnsRecordStore store);

    // Each returns the tail of the queue, done when the queued job is.
    Promise<> sync(bool wanted);
    Promise<> resync();
    // Restores the saved servers and stops following changes for good. Every
    // call queues one more converge, so a second call retries a failed restore.
    Promise<> shutdown();
    // The start-up recovery: converges from the servers an earlier run saved
    // and goes on following the wanted state. Not wanted: they are restored.
    // Wanted: a service still holding the fallback keeps it (no restore and
    // patch again, which would leave the DNS unpatched behind the proxy's
    // repair); the saved servers stay the ones to restore.
    Promise<> restoreSaved();

    // The start: until settle(), a wish to have the DNS restored (not
    // wanted, a resync, the crash repair) is only noted. A start after a crash
    // that connects again then keeps the DNS patched instead of restoring it
    // and patching it again (two administrator prompts, seconds unpatched);
    // one that does not connect restores it at settle().
    void deferRestoresUntilSettled();
    Promise<> settle();

    bool isShutdown() const { return m_shutdown; }
    const std::optional<SystemDnsRecord> &heldRecord() const { return m_held; }

private:
    // Not wanted while the start settles: noted, not queued.
    bool deferred();
    Promise<> enqueue();
    QCoro::Task<> converge();
    QCoro::Task<> apply();
    QCoro::Task<> release();
    QCoro::Task<> reapply(const QString &service);
    void saveRecord(const SystemDnsRecord &record);
    void clearStore();

    DnsRecordStore m_store;
    Promise<> m_tail;
    bool m_wanted = false;
    bool m_shutdown = false;
    bool m_loaded = false;
    bool m_settling = false;
    bool m_deferred = false;
    std::optional<SystemDnsRecord> m_held;
};

class Preferences;

// The store over the preference "system_dns_record" of the given store
// (asked on every use, so a store installed later is the one used).
DnsRecordStore preferencesDnsRecordStore(std::function<Preferences &()> preferences);

// The process's one coordinator, made on first use over
// preferencesDnsRecordStore(Preferences::instance()). Start-up hands it to
// the proxy manager (its recovery), the exit and the signal handlers, and the
// shell syncs it with the wanted state.
SystemDnsCoordinator &systemDnsCoordinator();
