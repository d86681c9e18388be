#pragma once
// What the action objects work with: the state container, the profile cells,
// the core facade and the values they read from derived state. Derived values
// are read through functions so that the actions never keep copies of them;
// start-up (and tests) connect them to the derived cells.

#include "foundation/json.h"
#include "models/core_messages.h"
#include "enums/enums.h"
#include "models/proxy_sort.h"
#include "models/states.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class StateContainer;
class CoreController;
class Profiles;
struct ProfileCells;

struct ActionInputs {
    // setupStateProvider(profileId): the setup state of that profile.
    std::function<QCoro::Task<SetupState>(std::optional<qint64> profileId)> setupState;
    // effectiveTestUrlProvider: the delay-test address in force.
    std::function<QString()> effectiveTestUrl;
    // realTestUrlProvider(url): url trimmed when not blank, else the effective one.
    std::function<QString(const std::optional<QString> &testUrl)> realTestUrl;
    // selectedMapProvider: the current profile's selections (empty without one).
    std::function<SelectedMap()> selectedMap;
    // proxyNameProvider(group): the current profile's selection for it, or none.
    std::function<std::optional<QString>(const QString &groupName)> proxyName;
    // isStartProvider: the proxy counts as running.
    std::function<bool()> isStart;
    // suspendProvider: listeners stay closed on this Wi-Fi network.
    std::function<bool()> suspend;
    // updateParamsProvider: what "updateConfig" sends.
    std::function<UpdateParams()> updateParams;
    // Whether the network detection has neither an IP result nor a check
    // running (tryCheckIp asks for a check only then).
    std::function<bool()> ipCheckIdle;

    // The landing proxy store's document ("landing_proxy"), passwords
    // decoded; none when nothing is stored.
    std::function<std::optional<QString>()> landingProxyStore;
    // The administrator prompt that makes the core privileged for TUN.
    std::function<QCoro::Task<AuthorizeCode>()> authorizeCore;
    // The external controller's secret written into the configuration.
    std::function<QCoro::Task<QString>()> controllerSecret;
    // The application version and the remote configuration's subscription
    // User-Agent (none when no remote configuration is loaded).
    std::function<std::optional<QString>()> appVersion;
    std::function<std::optional<QString>()> remoteSubscribeUa;
    // The panel's handling of an update-check result (isUser: started by the user).
    std::function<QCoro::Task<>(Json result, bool isUser)> checkUpdateResult;
};

struct ActionEnv {
    StateContainer *state = nullptr;
    std::shared_ptr<Profiles> profiles;
    ProfileCells *profileCells = nullptr;
    CoreController *core = nullptr;
    ActionInputs inputs;
    // The life of the actions (set by Actions): their coroutines resume
    // only while it lasts.
    std::weak_ptr<const void> life;
};
