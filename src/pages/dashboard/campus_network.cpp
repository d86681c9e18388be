/*
 * Switches campus mode on and off by merging a set of host entries into the patch configuration,
 * recording in the preferences what was added, and restarting the core. The entries come from the
 * remote configuration or, when it has none, from resolving the current profile's server domains.
 * Switch and refresh jobs go through one queue and share the Impl, which holds the cells, the
 * queue and a count of switch requests. Entries are gathered before anything is written, so a
 * failed search leaves the settings as they were. The stored list of managed domains lets a later
 * switch-off or refresh tell the mode's entries from the user's.
 */
#include "pages/dashboard/campus_network.h"

#include "common/preferences.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/logging.h"
#include "foundation/task_queue.h"
#include "l10n/l10n.h"

#include <stdexcept>

namespace CampusOperatorExt {

QString label(CampusOperator op)
{
    const auto &t = appLocalizations();
    switch (op) {
    case CampusOperator::telecom:
        return t.campusOperatorTelecom();
    case CampusOperator::unicom:
        return t.campusOperatorUnicom();
    case CampusOperator::mobile:
        return t.campusOperatorMobile();
    case CampusOperator::auto_:
        break;
    }
    return t.campusOperatorAuto();
}

// campusGatherHosts passes the result to the host lookup. For auto_ there is none, so the lookup
// gets no hint about the network.
std::optional<QString> clientSubnet(CampusOperator op)
{
    switch (op) {
    case CampusOperator::telecom:
        return QStringLiteral("202.96.128.0/24");
    case CampusOperator::unicom:
        return QStringLiteral("123.123.123.0/24");
    case CampusOperator::mobile:
        return QStringLiteral("211.136.192.0/24");
    case CampusOperator::auto_:
        break;
    }
    return std::nullopt;
}

} // namespace CampusOperatorExt

// Held through a shared pointer that each queued job copies, so a job under way can finish after
// the service object is gone.
struct CampusNetworkService::Impl {
    // Checked by the constructor, apart from updateProfile, which may be empty and is tested
    // before use.
    CampusNetworkEnv env;
    // Starts false whatever the preferences say; migrateLegacyOverrideDns brings it in line with
    // them, and applyEnabled and applyDisabled keep it so.
    std::shared_ptr<cells::Cell<bool>> enabled =
        std::make_shared<cells::Cell<bool>>(QStringLiteral("campusNetworkEnabledProvider"), false);
    std::shared_ptr<cells::Cell<CampusOperator>> op =
        std::make_shared<cells::Cell<CampusOperator>>(QStringLiteral("campusOperatorProvider"), CampusOperator::auto_);
    SerialQueue queue;
    // Counts switch requests (on or off); a refresh that saw another count
    // when it started gives way instead of writing.
    quint64 switchRequests = 0;

    Preferences &prefs() const { return *env.preferences; }
    QStringList managedKeys() const { return decodeManagedKeys(prefs().getString(QString::fromLatin1(kManagedHostsKey))); }
    bool enabledFromPreferences() const
    {
        // An explicit "1" or "0" decides. With anything else, or nothing, stored, the mode counts
        // as on when it still owns host entries.
        const std::optional<QString> value = prefs().getString(QString::fromLatin1(kEnabledKey));
        if (value == QStringLiteral("1"))
            return true;
        if (value == QStringLiteral("0"))
            return false;
        return !managedKeys().isEmpty();
    }
    void storeManagedKeys(const QStringList &keys)
    {
        const QString key = QString::fromLatin1(kManagedHostsKey);
        // An empty list is stored as no key at all, which decodeManagedKeys reads back as an empty
        // list.
        if (keys.isEmpty()) {
            prefs().remove(key);
            return;
        }
        Json array = Json::array();
        for (const QString &k : keys)
            array.push_back(k.toStdString());
        prefs().setString(key, json::dump(array));
    }
    void ensureOverrideDnsOff(const char *line)
    {
        // Returns early when the override is already off, so the warning is logged only for a real
        // change.
        if (!env.overrideDns->value())
            return;
        env.overrideDns->set(false);
        commonPrint().log(QString::fromLatin1(line), LogLevel::warning);
    }

    // The patch's hosts without the managed keys, then the given entries
    // except those of domains the user holds an entry of their own for.
    struct Plan {
        // The complete map to put into the patch, user entries included.
        StringMap hosts;
        // The domains the mode itself added, which become the next managed list.
        QStringList written;
    };
    // Old managed entries are dropped first, so a domain no longer given disappears. With present
    // {a: 1, b: 2}, managed [b] and given {a: 9, c: 3}, the hosts become {a: 1, c: 3} and written
    // is [c].
    static Plan planHosts(const StringMap &present, const QStringList &managed, const StringMap &given)
    {
        Plan plan;
        for (const auto &[domain, address] : present)
            if (!managed.contains(domain))
                plan.hosts.insert(domain, address);
        // Copied before any given entry goes in, so the test below sees the user's entries alone.
        const StringMap users = plan.hosts;
        for (const auto &[domain, address] : given) {
            if (users.contains(domain))
                continue; // the user's own entry stays and stays theirs
            plan.hosts.insert(domain, address);
            plan.written.append(domain);
        }
        return plan;
    }

    // Serves both the first switch-on and a refresh of a mode already on, so each step must bear
    // being repeated.
    void applyEnabled(const StringMap &given)
    {
        ensureOverrideDnsOff("campus: force overrideDns=false to preserve split routing");
        const QStringList managed = managedKeys();
        const PatchClashConfig patch = env.patchClashConfig->value();
        const QString preKey = QString::fromLatin1(kPreUseHostsKey);
        // Recorded once per switch-on period. A refresh finds useHosts already true; recording
        // again would replace an original "0" with "1", and switching off could no longer restore
        // it.
        if (!prefs().contains(preKey))
            prefs().setString(preKey, patch.dns.useHosts ? QStringLiteral("1") : QStringLiteral("0"));
        const Plan plan = planHosts(patch.hosts, managed, given);
        PatchClashConfig next = patch;
        next.dns.useHosts = true;
        next.hosts = plan.hosts;
        env.patchClashConfig->set(std::move(next));
        // Stores the domains written, not those given: a domain the user already had must not
        // become managed, or switching off would delete the user's entry.
        storeManagedKeys(plan.written);
        // Stored before the cell changes, so code that reacts to the cell finds the preference up
        // to date.
        prefs().setString(QString::fromLatin1(kEnabledKey), QStringLiteral("1"));
        enabled->set(true);
    }

    void applyDisabled()
    {
        // Read before the key is removed below; without this list the mode's entries could not be
        // told from the user's.
        const QStringList managed = managedKeys();
        const PatchClashConfig patch = env.patchClashConfig->value();
        StringMap remaining;
        for (const auto &[domain, address] : patch.hosts)
            if (!managed.contains(domain))
                remaining.insert(domain, address);
        const std::optional<QString> pre = prefs().getString(QString::fromLatin1(kPreUseHostsKey));
        PatchClashConfig next = patch;
        // Becomes false only when a value other than "1" was recorded and no host is left. A
        // recorded "0" with one remaining user entry still gives true, so that entry stays in use;
        // with no record it is true as well.
        next.dns.useHosts = !pre || *pre == QStringLiteral("1") || !remaining.isEmpty();
        next.hosts = remaining;
        env.patchClashConfig->set(std::move(next));
        if (env.overrideDns->value())
            env.overrideDns->set(false);
        // Cleared so that the next switch-on records the user's setting afresh.
        prefs().remove(QString::fromLatin1(kPreUseHostsKey));
        prefs().remove(QString::fromLatin1(kManagedHostsKey));
        prefs().setString(QString::fromLatin1(kEnabledKey), QStringLiteral("0"));
        enabled->set(false);
    }

    QCoro::Task<RemoteConfig> remoteConfig()
    {
        // A configuration already held saves the fetch. If a fetch is needed and throws, the error
        // leaves through the job before any setting has changed.
        if (std::shared_ptr<const RemoteConfig> held = env.heldRemoteConfig())
            co_return *held;
        RemoteConfig fetched = co_await env.fetchRemoteConfig();
        co_return fetched;
    }

    static void requireRestarted(bool restarted)
    {
        // Turns a refused restart into an error with a translated message. Both callers' settings
        // are already written by then and stay as they are.
        if (!restarted)
            throw MessageException(appLocalizations().coreRestartFailed());
    }
};

namespace {

// Why a switch-on found nothing to write, or none when it found entries.
enum class CampusGather { found, noDomains, unresolved, noProfile };

// The hosts are non-empty exactly when the outcome is found, which campusEnableJob and
// campusRefreshJob rely on before they apply them.
struct CampusGathered {
    StringMap hosts;
    CampusGather outcome = CampusGather::found;
};

// Tries the cheapest source first: entries listed in the remote configuration are taken as they
// are, and no profile or lookup is needed. This function only reads; its callers do the writing.
QCoro::Task<CampusGathered> campusGatherHosts(std::shared_ptr<CampusNetworkService::Impl> self)
{
    CampusGathered out;
    const RemoteConfig config = co_await self->remoteConfig();
    // The operator is read once, after the remote configuration has arrived, so a choice made
    // while the domains are being resolved does not affect this run.
    const std::optional<QString> subnet = CampusOperatorExt::clientSubnet(self->op->value());
    out.hosts = CampusNetworkService::parseCampusHostsFromConfig(config);
    if (!out.hosts.isEmpty())
        co_return out;
    const std::optional<Profile> profile = self->env.currentProfile();
    if (!profile) {
        out.outcome = CampusGather::noProfile;
        co_return out;
    }
    const QStringList domains = co_await self->env.serverDomains(*profile);
    if (domains.isEmpty()) {
        out.outcome = CampusGather::noDomains;
        co_return out;
    }
    out.hosts = co_await self->env.resolveHosts(domains, subnet);
    if (out.hosts.isEmpty())
        out.outcome = CampusGather::unresolved;
    co_return out;
}

// Reports each empty outcome as its own message; found returns normally. A refresh does not call
// this but gives up quietly.
void campusFailForGather(CampusGather outcome)
{
    const auto &t = appLocalizations();
    switch (outcome) {
    case CampusGather::noDomains:
        throw MessageException(t.failedToExtractDomain());
    case CampusGather::unresolved:
        throw MessageException(t.domainIpResolutionFailed());
    case CampusGather::noProfile:
        throw MessageException(t.noFoundSubscription());
    case CampusGather::found:
        break;
    }
}

// The order matters: the gather and its check come before the first write, and the settings are
// written before the restart so that the core does not come back up on the old ones. The profile
// update comes last because its failure is ignored.
QCoro::Task<> campusEnableJob(std::shared_ptr<CampusNetworkService::Impl> self)
{
    const CampusGathered gathered = co_await campusGatherHosts(self);
    campusFailForGather(gathered.outcome);
    self->applyEnabled(gathered.hosts);
    const bool restarted = co_await self->env.restartCore();
    CampusNetworkService::Impl::requireRestarted(restarted);
    // Asked for again, since the current profile may have changed during the awaits above. One
    // with an empty url is not updated.
    const std::optional<Profile> profile = self->env.currentProfile();
    if (profile && !profile->url.isEmpty() && self->env.updateProfile) {
        try {
            co_await self->env.updateProfile(*profile);
        } catch (...) {
            // the switch-on stands whatever the profile update does
        }
    }
}

QCoro::Task<> campusDisableJob(std::shared_ptr<CampusNetworkService::Impl> self)
{
    self->applyDisabled();
    const bool restarted = co_await self->env.restartCore();
    CampusNetworkService::Impl::requireRestarted(restarted);
}

// Answers true only after changed hosts were applied and the core restarted. A mode that is off, a
// search without result, a newer switch request and unchanged hosts all give false.
QCoro::Task<bool> campusRefreshJob(std::shared_ptr<CampusNetworkService::Impl> self, quint64 requestsAtCall)
{
    if (!self->enabledFromPreferences())
        co_return false;
    const CampusGathered gathered = co_await campusGatherHosts(self);
    if (gathered.outcome != CampusGather::found)
        co_return false;
    // Re-check: a switch requested meanwhile has the last word.
    if (self->switchRequests != requestsAtCall || !self->enabledFromPreferences())
        co_return false;
    // Works out the resulting hosts without writing, so an unchanged set costs no core restart.
    // Nothing is awaited from here to applyEnabled, which therefore plans from the same hosts and
    // managed keys.
    const StringMap present = self->env.patchClashConfig->value().hosts;
    const auto plan = CampusNetworkService::Impl::planHosts(present, self->managedKeys(), gathered.hosts);
    if (plan.hosts == present)
        co_return false;
    self->applyEnabled(gathered.hosts);
    const bool restarted = co_await self->env.restartCore();
    CampusNetworkService::Impl::requireRestarted(restarted);
    co_return true;
}

} // namespace

// Collects the names of all absent parts before throwing, so one failed start shows the whole
// list. Later code calls these members without testing them, which is why they are demanded here.
CampusNetworkService::CampusNetworkService(CampusNetworkEnv env) : m_impl(std::make_shared<Impl>())
{
    QStringList missing;
    if (!env.preferences)
        missing << QStringLiteral("preferences");
    if (!env.patchClashConfig)
        missing << QStringLiteral("patchClashConfig");
    if (!env.overrideDns)
        missing << QStringLiteral("overrideDns");
    if (!env.heldRemoteConfig)
        missing << QStringLiteral("heldRemoteConfig");
    if (!env.fetchRemoteConfig)
        missing << QStringLiteral("fetchRemoteConfig");
    if (!env.currentProfile)
        missing << QStringLiteral("currentProfile");
    if (!env.serverDomains)
        missing << QStringLiteral("serverDomains");
    if (!env.resolveHosts)
        missing << QStringLiteral("resolveHosts");
    if (!env.restartCore)
        missing << QStringLiteral("restartCore");
    if (!missing.isEmpty())
        throw std::invalid_argument(("campus network mode lacks: " + missing.join(QStringLiteral(", "))).toStdString());
    m_impl->env = std::move(env);
}

CampusNetworkService::~CampusNetworkService() = default;

const std::shared_ptr<cells::Cell<bool>> &CampusNetworkService::enabledCell() const { return m_impl->enabled; }

const std::shared_ptr<cells::Cell<CampusOperator>> &CampusNetworkService::operatorCell() const { return m_impl->op; }

QCoro::Task<> CampusNetworkService::enable()
{
    auto self = m_impl;
    // Counted at the call and not when the job runs, so a refresh already waiting or searching
    // notices the request at once.
    ++self->switchRequests;
    // The job function takes the pointer by value, so its coroutine owns the Impl and does not
    // depend on the lambda's captures.
    auto job = [self]() { return campusEnableJob(self); };
    return self->queue.enqueue(std::move(job));
}

QCoro::Task<> CampusNetworkService::disable()
{
    auto self = m_impl;
    ++self->switchRequests;
    auto job = [self]() { return campusDisableJob(self); };
    return self->queue.enqueue(std::move(job));
}

QCoro::Task<bool> CampusNetworkService::refreshHostsIfEnabled()
{
    auto self = m_impl;
    // Taken at the call, so switches requested while the refresh waits in the queue count too. If
    // it is 4 here and disable() makes it 5 during the search, campusRefreshJob returns false
    // without writing.
    const quint64 requests = self->switchRequests;
    auto job = [self, requests]() { return campusRefreshJob(self, requests); };
    return self->queue.enqueue(std::move(job));
}

// Brings the cell in line with the preferences and settles the stored flag: a missing or unknown
// value is replaced by "1" or "0", so later runs take the first branch. Hosts are left alone and
// the core is not restarted.
void CampusNetworkService::migrateLegacyOverrideDns()
{
    Impl &d = *m_impl;
    const QString key = QString::fromLatin1(kEnabledKey);
    const std::optional<QString> stored = d.prefs().getString(key);
    bool on = false;
    if (stored == QStringLiteral("1") || stored == QStringLiteral("0")) {
        on = *stored == QStringLiteral("1");
    } else {
        // Before this key existed only the managed keys tell the mode apart
        // from a user's own hosts and DNS settings.
        on = !d.managedKeys().isEmpty();
        d.prefs().setString(key, on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    d.enabled->set(on);
    if (on)
        d.ensureOverrideDnsOff("campus migrate: cleared residual overrideDns (keep subscription DNS)");
}

// Reads the cell, which can differ from isEnabledFromPreferences until migrateLegacyOverrideDns
// has run.
bool CampusNetworkService::isEnabledSync() const { return m_impl->enabled->value(); }

bool CampusNetworkService::isEnabledFromPreferences() const { return m_impl->enabledFromPreferences(); }

QStringList CampusNetworkService::managedHostKeys() const { return m_impl->managedKeys(); }

StringMap CampusNetworkService::parseCampusHostsFromConfig(const RemoteConfig &config)
{
    StringMap hosts;
    for (const QString &entry : config.campusHosts) {
        if (entry.trimmed().isEmpty())
            continue;
        const QStringList pieces = entry.split(QLatin1Char(' '));
        if (pieces.size() != 2)
            continue;
        hosts.insert(pieces.at(1), pieces.at(0));
    }
    return hosts;
}

// Accepts whatever was stored and keeps the distinct, non-blank texts in order: ["a.b", " a.b ",
// 3] gives just a.b. Text that is missing, blank or not a JSON array gives no keys.
QStringList CampusNetworkService::decodeManagedKeys(const std::optional<QString> &stored)
{
    QStringList keys;
    if (!stored || stored->trimmed().isEmpty())
        return keys;
    try {
        const Json value = json::parse(*stored);
        if (!value.is_array())
            return keys;
        for (const Json &item : value) {
            if (!item.is_string())
                continue;
            const QString text = QString::fromStdString(item.get<std::string>()).trimmed();
            if (!text.isEmpty() && !keys.contains(text))
                keys.append(text);
        }
    } catch (...) {
        // An error part-way through must not leave a partial list, so the keys read so far are
        // dropped.
        keys.clear();
    }
    return keys;
}

namespace {

QCoro::Task<bool> campusRefreshThroughHook(std::weak_ptr<CampusNetworkService::Impl> weak)
{
    // The lock holds the Impl for the whole refresh; when it is already gone the answer is false.
    // The request count is taken here, at the hook's call, as in refreshHostsIfEnabled.
    auto self = weak.lock();
    if (!self)
        co_return false;
    const quint64 requests = self->switchRequests;
    auto job = [self, requests]() { return campusRefreshJob(self, requests); };
    const bool changed = co_await self->queue.enqueue(std::move(job));
    co_return changed;
}

} // namespace

std::function<QCoro::Task<bool>()> CampusNetworkService::refreshHook()
{
    // The hook may be kept longer than the service, so it holds a weak pointer and does not keep
    // the Impl alive.
    std::weak_ptr<Impl> weak = m_impl;
    return [weak]() { return campusRefreshThroughHook(weak); };
}
