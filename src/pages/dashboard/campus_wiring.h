#pragma once
// Campus network mode over the application's real parts: the settings cells
// of the state container, the current profile, the remote configuration
// holder, the core and profile actions and the DNS-over-HTTPS lookup; and its
// hook on the subscription road.

#include "pages/dashboard/campus_network.h"
#include "pages/dashboard/proxy_selector_models.h"

class Actions;
class CampusDohLookup;
class ConfigService;
class Preferences;
class ProfilesAction;
class StateContainer;
struct ProfileCells;
struct SubscriptionSyncEnv;

struct CampusWiring {
    StateContainer *state = nullptr;
    ProfileCells *profileCells = nullptr;
    Actions *actions = nullptr;
    ProfilesAction *profilesAction = nullptr; // optional: no profile update after a switch-on
    ConfigService *config = nullptr;
    Preferences *preferences = nullptr;
    CampusDohLookup *lookup = nullptr;
};

CampusNetworkEnv campusEnvFrom(const CampusWiring &parts);

// The proxy selector sheet's actions over the subscription road and the
// proxies action: the update, the delay test of the chosen group (viewGroup:
// the embedded view's current group, none until that view exists) and the
// close-on-select value of the held remote configuration.
struct ProxySheetWiring {
    std::shared_ptr<const SubscriptionSyncEnv> subscription;
    Actions *actions = nullptr;
    ConfigService *config = nullptr;
    std::function<QList<Group>()> currentGroups;
    std::function<std::optional<Profile>()> currentProfile;
    std::function<std::optional<QString>()> viewGroup;
};
ProxySelectorSheetModel::Seams proxySheetSeamsFrom(const ProxySheetWiring &parts);

// The subscription loader refreshes the managed hosts after a profile update
// (its own 25 s limit; failures only logged there).
void installCampusRefresh(SubscriptionSyncEnv &env, CampusNetworkService &service);
