/*
 * Turns plain bundles of application pointers into the callback sets that the campus network
 * service and the proxy selector sheet run on. Most callbacks stay empty when their part is null,
 * so the receiver can tell what is missing. They read the current profile, configuration or groups
 * when called, not while being wired. Parts captured as raw pointers must outlive the callbacks.
 */
#include "pages/dashboard/campus_wiring.h"

#include "common/panel/config_service.h"
#include "providers/actions/actions.h"
#include "providers/actions/profiles_action.h"
#include "providers/profile_cells.h"
#include "providers/state_container.h"
#include "providers/subscription_profile_sync.h"
#include "pages/dashboard/campus_lookup.h"

// A part left null surfaces later: the CampusNetworkService constructor throws
// std::invalid_argument naming it, except for updateProfile, which may stay empty.
CampusNetworkEnv campusEnvFrom(const CampusWiring &parts)
{
    CampusNetworkEnv env;
    env.preferences = parts.preferences;
    if (parts.state) {
        env.patchClashConfig = parts.state->settings.patchClashConfig;
        env.overrideDns = parts.state->settings.overrideDns;
    }
    // Copied to a local because the lambdas must not refer to parts, which may be gone when they
    // run.
    ConfigService *config = parts.config;
    if (config) {
        env.heldRemoteConfig = [config]() { return config->currentConfig(); };
        env.fetchRemoteConfig = [config]() { return config->fetchConfig(); };
    }
    ProfileCells *profiles = parts.profileCells;
    if (profiles)
        env.currentProfile = [profiles]() { return profiles->currentProfile->value(); };
    StateContainer *state = parts.state;
    if (state) {
        // The cell is captured, not its value, so a lookup after a profile switch sees the new id.
        auto currentId = state->settings.currentProfileId;
        env.serverDomains = [currentId](Profile profile) {
            auto sources = campus::DomainSources::standard([currentId]() { return currentId->value(); });
            return campus::extractServerDomainsFromProfile(std::move(profile), std::move(sources));
        };
    }
    CampusDohLookup *lookup = parts.lookup;
    if (lookup)
        env.resolveHosts = [lookup](QStringList domains, std::optional<QString> subnet) {
            return lookup->buildHostsFromDomains(std::move(domains), std::move(subnet));
        };
    Actions *actions = parts.actions;
    if (actions)
        env.restartCore = [actions]() { return actions->core.restartCore(); };
    ProfilesAction *profilesAction = parts.profilesAction;
    if (profilesAction)
        env.updateProfile = [profilesAction](Profile profile) { return profilesAction->updateProfile(std::move(profile)); };
    return env;
}

ProxySelectorSheetModel::Seams proxySheetSeamsFrom(const ProxySheetWiring &parts)
{
    ProxySelectorSheetModel::Seams seams;
    const auto subscription = parts.subscription;
    if (subscription)
        seams.updateNodes = [subscription]() { return SubscriptionProfileSync::importOrUpdateNodesWithFallback(subscription); };
    Actions *actions = parts.actions;
    // A coroutine lambda reads its captures from the closure even after a suspension, so the
    // function held in latencyTest must stay alive until its task has finished.
    const ProxySheetWiring wiring = parts;
    if (actions)
        seams.latencyTest = [actions, wiring]() -> QCoro::Task<> {
            const QList<Group> groups = wiring.currentGroups ? wiring.currentGroups() : QList<Group>{};
            QStringList names;
            for (const Group &g : groups)
                names << g.name;
            const std::optional<Profile> profile = wiring.currentProfile ? wiring.currentProfile() : std::nullopt;
            const std::optional<QString> chosen = proxy_selector::latencyTestGroup(
                wiring.viewGroup ? wiring.viewGroup() : std::nullopt, names, profile ? profile->currentGroupName : std::nullopt);
            if (!chosen)
                co_return; // nothing to test
            // The first group of that name is tested, with an empty URL when it has none; a name
            // matching no group ends without a test.
            for (const Group &g : groups)
                if (g.name == *chosen) {
                    co_await actions->proxies.delayTest(g.all, g.testUrl.value_or(QString()));
                    co_return;
                }
        };
    ConfigService *config = parts.config;
    // Set even without a configuration service: it then gives nullopt, as it does while no
    // configuration is held.
    seams.closeOnSelect = [config]() -> std::optional<qint64> {
        const auto held = config ? config->currentConfig() : nullptr;
        if (!held)
            return std::nullopt;
        return held->closeProxySheetOnSelect;
    };
    return seams;
}

void installCampusRefresh(SubscriptionSyncEnv &env, CampusNetworkService &service) { env.refreshCampusHosts = service.refreshHook(); }
