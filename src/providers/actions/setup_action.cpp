/*
 * Starts and stops the proxy and turns the current profile into the configuration the core runs
 * on. Each start or stop makes a token, and later steps give up once their token is no longer
 * current. Listener calls take turns in one queue and profile setups in another. A setup makes
 * sure of the core, refreshes the profile, asks for TUN rights, builds and writes the
 * configuration, has the core load it and then reads groups and providers. Rights granted on the
 * way end it in a hand-off to a core restart, made after the setup queue is left.
 */
#include "providers/actions/setup_action.h"

#include "common/config_encryption.h"
#include "common/global_state.h"
#include "common/profile/make_real_profile.h"
#include "common/profile/script_eval.h"
#include "common/user_agent.h"
#include "core/core_controller.h"
#include "core/core_method.h"
#include "foundation/app_path.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "foundation/timing.h"
#include "l10n/l10n.h"
#include "models/script.h"
#include "providers/actions/actions.h"
#include "providers/actions/landing_proxy.h"
#include "providers/database_cells.h"
#include "providers/profile_cells.h"
#include "providers/state_container.h"

#include <QFile>

namespace {

constexpr qint64 kSubscriptionProfileId = Profile::kSubscriptionProfileId;

// Plain functions throw; the coroutines only call them.
[[noreturn]] void throwText(const QString &text) { throw MessageException(text); }

// A quiet return means the reply can be lived with, which holds just for a missing configuration
// before the core is initialised. Any other reply ends the setup with an exception that carries
// the core's own text.
void judgeSetupReply(const QString &reply, bool initialised)
{
    if (classifySetupReply(reply) == SetupReplyKind::missingConfig && !initialised)
        return;
    throwText(reply);
}

// setupConfig() stores the state while it builds the profile; this makes sure of that before the
// core is called.
void requireLastSetupState()
{
    if (!globalState().lastSetupState())
        throw StateError(QStringLiteral("setup state is missing"));
}

void throwUpdateReply(const QString &reply)
{
    if (!reply.isEmpty())
        throwText(reply);
}

// Groups without members do not count: two empty groups give false, though the list itself is not
// empty.
bool hasProxies(const QList<Group> &groups)
{
    for (const Group &group : groups)
        if (!group.all.isEmpty())
            return true;
    return false;
}

} // namespace

// The order of the tests decides. Fatal marks come first, so a decryption failure that also
// mentions a missing file is fatal, and so is a text that fits no rule. The reply is lower-cased,
// so the parts looked for must be written in lower case.
SetupReplyKind classifySetupReply(const QString &reply)
{
    const QString text = reply.toLower();
    auto has = [&text](const char *part) { return text.contains(QLatin1String(part)); };
    if (has("setupconfig timeout") || has("decrypt failed") || has("yaml: control characters") ||
        (has("yaml:") && has("unmarshal")) || (has("cannot unmarshal") && has("into config.rawconfig")) ||
        has("unmarshalrawconfig error"))
        return SetupReplyKind::fatal;
    if (has("configuration file") && has("is empty"))
        return SetupReplyKind::missingConfig;
    // The missing file has to be the configuration itself: "stat /x/config.yaml: no such file"
    // gives missingConfig, while the same message about /x/rules.dat falls through to fatal.
    const bool statMissing = has("stat ") && (has("no such file") || has("no such file or directory")) &&
                             (has("config.yaml") || has(".config/mihomo"));
    // These are the wordings of Windows. They are accepted without a look at which file they name.
    if (has("createfile") || (has("cannot find the file") && has("system cannot find")) ||
        (has("the system cannot find") && has("file specified")) || statMissing)
        return SetupReplyKind::missingConfig;
    return SetupReplyKind::fatal;
}

SetupAction::SetupAction(ActionEnv &env, Actions &actions) : m_env(env), m_actions(actions) {}

SetupAction::~SetupAction() = default;

void SetupAction::dispose()
{
    // Set first: from here on setLocalRunning() returns early, so a start still under way cannot
    // bring the refresh timer back.
    m_disposed = true;
    m_refreshTimer.reset();
    // The process-wide debouncer would call into these actions after they went.
    debouncer().cancel(FunctionTag::applyProfile);
    debouncer().cancel(FunctionTag::updateConfig);
    debouncer().cancel(FunctionTag::updateStatus);
}

// ---------------------------------------------------------------- running state

QCoro::Task<> SetupAction::updateStatus(bool running)
{
    auto task = setRunning(running, false);
    co_await guarded(m_env.life, std::move(task));
}

SetupAction::Token SetupAction::makeToken(bool running, bool initialize, bool fromRestart)
{
    // The start time is noted before setLocalRunning() below can change it, because
    // rollbackRunning() puts it back. A stop is never an initialising one, whatever the caller
    // passed.
    auto token = std::make_shared<const RunRequest>(RunRequest{running, running && initialize, m_startTime, fromRestart});
    // Replacing the stored token is what lets isCurrent() tell that an earlier request has been
    // overtaken.
    m_token = token;
    ++m_runGeneration;
    // A plain start or stop shows in the local state at once, and a failed start is rolled back.
    // An initialising start shows as running only when handleStart() gets that far, after the
    // configuration is in place.
    if (!token->initialize)
        setLocalRunning(running);
    // The first setup is taken by this start, so a later initStatus() does not begin another.
    if (token->initialize)
        globalState().clearFirstSetup();
    return token;
}

QCoro::Task<bool> SetupAction::setRunning(bool running, bool initialize)
{
    // Before initialisation a plain start is skipped and reported as done, not as a failure. An
    // initialising start and every stop go on.
    if (running && !initialize && !m_env.state->runtime.init->value())
        co_return true;
    const Token token = makeToken(running, initialize, false);
    if (running) {
        auto task = start(token);
        co_return co_await guarded(m_env.life, std::move(task));
    }
    auto task = stop(token);
    co_return co_await guarded(m_env.life, std::move(task));
}

// Runs as the tail of a core restart. Both branches keep runSetup() from restarting on a hand-off,
// the second through token->fromRestart, so the hand-off is returned to the restart under way and
// no second restart is nested in it.
QCoro::Task<SetupTaskResult> SetupAction::restartFollowUp(bool start)
{
    if (!start) {
        auto applying = applyProfileOutcome(true, {}, false, nullptr, false);
        co_return co_await guarded(m_env.life, std::move(applying));
    }
    const Token token = makeToken(true, true, true);
    auto starting = startInitializing(token);
    co_return co_await guarded(m_env.life, std::move(starting));
}

QCoro::Task<SetupTaskResult> SetupAction::startInitializing(Token token)
{
    SetupTaskResult outcome = SetupTaskResult::failed;
    try {
        // runSetup() calls this in the setup queue after setupConfig() has completed, so the
        // listeners open on the new configuration. The token is tested again because a stop may
        // have come during the setup.
        Preload preload = [this, token]() -> QCoro::Task<> {
            if (isCurrent(token)) {
                auto opening = handleStart(token);
                co_await guarded(m_env.life, std::move(opening));
            }
        };
        auto applying = applyProfileOutcome(true, std::move(preload), false, token, !token->fromRestart);
        outcome = co_await guarded(m_env.life, std::move(applying));
    } catch (...) {
        outcome = SetupTaskResult::failed;
    }
    // Inside a restart the worker restarts the process and starts again.
    if (outcome == SetupTaskResult::handoffToCoreRestart)
        co_return outcome;
    // A newer request owns the running state now, so this one must neither stop the proxy nor read
    // the groups.
    if (!isCurrent(token))
        co_return outcome;
    if (outcome == SetupTaskResult::failed) {
        // The stop makes a token of its own, which leaves this start out of date.
        auto stopping = globalState().safeRun([this]() { return setRunning(false); });
        co_await guarded(m_env.life, std::move(stopping));
        co_return SetupTaskResult::failed;
    }
    // A setup can complete without filling the groups, for instance when the core's reply was
    // tolerated before initialisation. One more read is made for that case.
    if (m_env.state->runtime.groups->value()->isEmpty()) {
        auto groups = m_actions.proxies.updateGroups();
        co_await guarded(m_env.life, std::move(groups));
    }
    co_return SetupTaskResult::completed;
}

QCoro::Task<bool> SetupAction::start(Token token)
{
    if (token->initialize) {
        auto starting = startInitializing(token);
        const SetupTaskResult outcome = co_await guarded(m_env.life, std::move(starting));
        co_return outcome != SetupTaskResult::failed;
    }

    // Nothing to connect through: say so instead of starting the core on
    // whatever configuration it held last.
    if (!m_env.state->settings.currentProfileId->value()) {
        rollbackRunning(token);
        globalState().showNotifier(appLocalizations().noNodesAvailable());
        co_return false;
    }
    auto trying = m_actions.core.tryStartCore();
    const bool restarted = co_await guarded(m_env.life, std::move(trying));
    // A restart brings its own start through restartFollowUp(), so this one has nothing left to
    // do.
    if (restarted)
        co_return true;
    // True for an overtaken request means "not failed": the newer request decides the state, and
    // the caller has no error to report.
    if (!isCurrent(token))
        co_return true;
    // One read of the groups, with its own retries, is made before the start is given up. The
    // token is tested after it, so that an overtaken start neither rolls back nor shows the
    // notice.
    if (!hasProxies(*m_env.state->runtime.groups->value())) {
        auto groups = m_actions.proxies.updateGroups();
        co_await guarded(m_env.life, std::move(groups));
        if (!isCurrent(token))
            co_return true;
        if (!hasProxies(*m_env.state->runtime.groups->value())) {
            rollbackRunning(token);
            globalState().showNotifier(appLocalizations().clickToUpdateNodes());
            co_return false;
        }
    }
    std::exception_ptr error;
    try {
        auto opening = handleStart(token);
        co_await guarded(m_env.life, std::move(opening));
    } catch (...) {
        error = std::current_exception();
    }
    // makeToken() has already shown the proxy as running; that is taken back before the error goes
    // on to the caller.
    if (error) {
        rollbackRunning(token);
        std::rethrow_exception(error);
    }
    if (!isCurrent(token))
        co_return true;
    // The listeners open on the configuration the core holds already. The profile is applied after
    // that, forced and debounced, so the start does not wait for it.
    applyProfileDebounce(true);
    co_return true;
}

QCoro::Task<> SetupAction::handleStart(Token token)
{
    // The queue keeps an opening and a closing from overlapping. Each job tests its token when its
    // turn comes, so after a quick start, stop and start, the jobs of the first two that are still
    // waiting do nothing.
    auto job = [this, token]() -> QCoro::Task<> {
        if (!isCurrent(token))
            co_return;
        // While suspended no listener is opened, yet the proxy still counts as running.
        if (!m_env.inputs.suspend()) {
            auto opening = m_env.core->startListener();
            const bool opened = co_await guarded(m_env.life, std::move(opening));
            // The opening was a wait, so the token is tested again. A newer request settles the
            // state through its own job in this queue.
            if (!isCurrent(token))
                co_return;
            if (!opened) {
                markStopped();
                if (isCurrent(token)) {
                    rollbackRunning(token);
                    globalState().showNotifier(QString::fromUtf8(kStartFailedText));
                }
                co_return;
            }
        }
        if (isCurrent(token))
            setLocalRunning(true);
    };
    auto queued = m_startStopQueue.run(std::move(job));
    co_await guarded(m_env.life, std::move(queued));
}

QCoro::Task<bool> SetupAction::stop(Token token)
{
    // A status change still waiting in the debouncer would otherwise run after this stop and could
    // undo it.
    debouncer().cancel(FunctionTag::updateStatus);
    std::exception_ptr error;
    try {
        auto stopping = handleStop();
        co_await guarded(m_env.life, std::move(stopping));
    } catch (...) {
        error = std::current_exception();
    }
    // A failed stop (the core is gone, say) leaves the proxy counted as
    // stopped: counting it as running again would switch the system proxy
    // back on towards listeners that may be closed.
    if (error)
        std::rethrow_exception(error);
    if (!isCurrent(token))
        co_return true;
    // The counters are cleared after the listeners have closed, and only if no newer request has
    // come, as a new start would lose its own traffic.
    resetCoreTraffic();
    m_env.state->runtime.traffics->clear();
    m_env.state->runtime.totalTraffic->set(Traffic{});
    m_env.state->runtime.checkIpNum->add();
    co_return true;
}

QCoro::Task<> SetupAction::handleStop()
{
    // Taken when the stop is asked for, not when the job runs, so a start made in between lets the
    // job skip the closing. Without any earlier request the token is null and the listener is
    // closed regardless.
    const Token captured = m_token;
    auto job = [this, captured]() -> QCoro::Task<> {
        if (captured && !isCurrent(captured))
            co_return;
        auto closing = m_env.core->stopListener();
        co_await guarded(m_env.life, std::move(closing));
        markStopped();
    };
    auto queued = m_startStopQueue.run(std::move(job));
    co_await guarded(m_env.life, std::move(queued));
}

void SetupAction::markStopped() { setLocalRunning(false); }

// For a profile in use that has gone: stops the proxy, clears what was built from the profile and
// restarts the core. The current profile id is read again after each wait, because a new profile
// may have been picked meanwhile; the remaining clearing is then left out.
QCoro::Task<> SetupAction::dropProfile()
{
    try {
        auto stopping = setRunning(false);
        co_await guarded(m_env.life, std::move(stopping));
    } catch (...) {
        // A failed stop does not end the clean-up, because the old profile's data has to go either
        // way.
        commonPrint().log(QStringLiteral("dropProfile: stop failed: ") + compactError(std::current_exception()), LogLevel::warning);
    }
    if (m_env.state->settings.currentProfileId->value())
        co_return;
    debouncer().cancel(FunctionTag::applyProfile);
    // The clearing takes its turn in the setup queue: a setup already under
    // way for the profile that went ends first (else it would write the file
    // and hand the core that configuration after the clearing), and setups
    // queued after it find no profile.
    auto clearing = [this]() -> QCoro::Task<bool> {
        if (m_env.state->settings.currentProfileId->value())
            co_return false;
        m_actions.proxies.cancelDelayTests();
        // An unforced setup is skipped when the md5 matches the last one. Left in place, it would
        // keep the same profile, picked again later, from being written and loaded.
        globalState().setLastConfigMd5(std::nullopt);
        globalState().setLastSetupState(nullptr);
        QFile::remove(appPath().configFilePath());
        auto &runtime = m_env.state->runtime;
        runtime.groups->set(cells::share(QList<Group>{}));
        runtime.providers->set(cells::share(ExternalProviderList{}));
        runtime.delayDataSource->set(cells::share(DelayMap{}));
        runtime.checkIpNum->add();
        co_return true;
    };
    auto queued = m_setupQueue.run(std::move(clearing));
    const bool cleared = co_await guarded(m_env.life, std::move(queued));
    auto &runtime = m_env.state->runtime;
    // The restart runs outside the queue: its follow-up applies a profile
    // that came meanwhile through that queue.
    if (!cleared || m_env.state->settings.currentProfileId->value() || !m_env.core->isConnected())
        co_return;
    // The core keeps the last configuration it was given until it is given
    // another; a fresh process starts with none.
    commonPrint().log(QStringLiteral("no profile in use: restarting the core without a configuration"), LogLevel::info);
    try {
        auto restarting = m_actions.core.restartCore(false);
        co_await guarded(m_env.life, std::move(restarting));
    } catch (...) {
        commonPrint().log(QStringLiteral("dropProfile: core restart failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
    // A profile that came during the restart is applied by the restart's
    // follow-up; without one the groups stay empty.
    if (!m_env.state->settings.currentProfileId->value())
        runtime.groups->set(cells::share(QList<Group>{}));
}

void SetupAction::resetCoreTraffic() { m_env.core->resetTraffic(); }

void SetupAction::rollbackRunning(const Token &token)
{
    // An overtaken request must not change a state that belongs to the newer one.
    if (!isCurrent(token))
        return;
    // Set before the call below, since setLocalRunning(true) keeps a start time that is there and
    // takes the present time otherwise. For a failed start the call turns the state off and
    // empties the start time again.
    m_startTime = token->previousStartTime;
    setLocalRunning(!token->running);
}

// Changes the local state alone: start time, shown run time and refresh timer. The listeners are
// opened and closed elsewhere.
void SetupAction::setLocalRunning(bool on)
{
    m_refreshTimer.reset();
    if (m_disposed)
        return;
    if (!on) {
        m_startTime.reset();
        // start() leaves a debounced applyProfile behind, which must not run once the proxy is
        // off.
        debouncer().cancel(FunctionTag::applyProfile);
        m_env.state->runtime.runTime->set(std::nullopt);
        return;
    }
    // A plain start comes through here twice, from makeToken() and from handleStart(). Keeping the
    // first time stops the run time from falling back to zero.
    if (!m_startTime)
        m_startTime = Clock::instance().nowMs();
    refreshRunningState();
    armRefreshTimer();
}

void SetupAction::armRefreshTimer()
{
    m_refreshTimer = Clock::instance().createTimer();
    QObject::connect(m_refreshTimer.get(), &Timer::timeout, [this]() { refreshRunningState(); });
    m_refreshTimer->start(m_lowPower ? kLowPowerRefreshMs : kRefreshMs);
}

// Zero means that nothing is being refreshed.
qint64 SetupAction::refreshPeriod() const
{
    return m_refreshTimer && m_refreshTimer->isActive() ? m_refreshTimer->interval() : 0;
}

void SetupAction::refreshRunningState()
{
    updateRunTime();
    fireAndForget(m_actions.common.updateTraffic(), QStringLiteral("updateTraffic"));
}

void SetupAction::updateRunTime()
{
    if (!m_startTime) {
        m_env.state->runtime.runTime->set(std::nullopt);
        return;
    }
    // In milliseconds: a start at 1000 read at 4500 shows 3500.
    m_env.state->runtime.runTime->set(Clock::instance().nowMs() - *m_startTime);
}

void SetupAction::setLowPowerUpdateMode(bool lowPower)
{
    // The same mode again leaves the timer alone, since a new one would put off the next refresh.
    if (m_lowPower == lowPower)
        return;
    m_lowPower = lowPower;
    // While the proxy is stopped the flag is just kept, and the next armRefreshTimer() reads it.
    if (!m_startTime)
        return;
    // The interval is fixed when the timer starts, so a new mode needs a new timer.
    m_refreshTimer.reset();
    armRefreshTimer();
}

void SetupAction::resumeRunningUpdates()
{
    if (!m_startTime)
        return;
    // Refreshed at once rather than after a full interval; the new timer then counts its first
    // period from here.
    refreshRunningState();
    m_refreshTimer.reset();
    armRefreshTimer();
}

// ---------------------------------------------------------------- applying a profile

void SetupAction::applyProfileDebounce(bool force)
{
    // All debounced calls share one tag, so the last call before the quiet period ends decides
    // about force. They run silently, without the loading tag.
    debouncer().call(FunctionTag::applyProfile, [this, force]() { return applyProfile(force, {}, true); });
}

// True covers a setup found needless as well as a finished one. A hand-off does not come back to
// this caller, as runSetup() turns it into a core restart and reports how that went.
QCoro::Task<bool> SetupAction::applyProfile(bool force, Preload preloadInvoke, bool silence)
{
    auto applying = applyProfileOutcome(force, std::move(preloadInvoke), silence, nullptr, true);
    const SetupTaskResult result = co_await guarded(m_env.life, std::move(applying));
    co_return result != SetupTaskResult::failed;
}

QCoro::Task<SetupTaskResult> SetupAction::applyProfileOutcome(bool force, Preload preloadInvoke, bool silence, Token startToken,
                                                              bool restartOnHandoff)
{
    // With no profile in use the two ways differ: an unforced call finds no need for a setup and
    // returns completed, while a forced one reaches the test below and returns failed.
    if (!force) {
        auto asking = needSetup();
        const bool need = co_await guarded(m_env.life, std::move(asking));
        if (!need)
            co_return SetupTaskResult::completed;
    }
    if (!m_env.state->settings.currentProfileId->value())
        co_return SetupTaskResult::failed;
    auto running = runSetup(force, std::move(preloadInvoke), silence, std::move(startToken), restartOnHandoff);
    co_return co_await guarded(m_env.life, std::move(running));
}

QCoro::Task<bool> SetupAction::needSetup()
{
    const std::optional<qint64> id = m_env.state->settings.currentProfileId->value();
    if (!id)
        co_return false;
    auto reading = m_env.inputs.setupState(id);
    const SetupState state = co_await guarded(m_env.life, std::move(reading));
    // Empty before the first setup and after dropProfile(); the comparison then gets nullopt in
    // place of a last state.
    const auto last = globalState().lastSetupState();
    co_return SetupStateExt::needSetup(state, last ? std::optional<SetupState>(*last) : std::nullopt);
}

QCoro::Task<SetupTaskResult> SetupAction::runSetup(bool force, Preload preloadInvoke, bool silence, Token startToken,
                                                   bool restartOnHandoff)
{
    // Configuration and preload form one queued job, so no other setup can come between the new
    // configuration and the opening of the listeners.
    auto operation = [this, force, preloadInvoke]() -> QCoro::Task<SetupTaskResult> {
        auto setting = setupConfig(force);
        const SetupTaskResult outcome = co_await guarded(m_env.life, std::move(setting));
        if (outcome != SetupTaskResult::completed)
            co_return outcome;
        if (preloadInvoke) {
            auto preload = preloadInvoke();
            co_await guarded(m_env.life, std::move(preload));
        }
        co_return SetupTaskResult::completed;
    };
    const std::optional<LoadingTag> tag = silence ? std::nullopt : std::optional<LoadingTag>(LoadingTag::proxies);
    auto job = [operation, tag]() { return globalState().loadingRun(operation, tag, true); };
    auto queued = m_setupQueue.run(std::move(job));
    const std::optional<SetupTaskResult> value = co_await guarded(m_env.life, std::move(queued));
    // A run that gave no value counts as failed.
    if (!value)
        co_return SetupTaskResult::failed;
    // The restart is made here, after the queued job has ended. Its follow-up queues a setup of
    // its own, which would wait for ever if this one still held the queue.
    if (*value == SetupTaskResult::handoffToCoreRestart) {
        if (!restartOnHandoff)
            co_return SetupTaskResult::handoffToCoreRestart;
        // The preload (opening the listeners) did not run: an initialising
        // start that still owns the running state is made by the restart.
        const bool startAfter = startToken && isCurrent(startToken);
        auto restarting = restartCoreAfterAuthorization(startAfter);
        const bool restarted = co_await guarded(m_env.life, std::move(restarting));
        co_return restarted ? SetupTaskResult::completed : SetupTaskResult::failed;
    }
    co_return *value;
}

QCoro::Task<SetupTaskResult> SetupAction::setupConfig(bool force)
{
    const std::optional<qint64> currentId = m_env.state->settings.currentProfileId->value();
    // The profile may have gone while this setup waited for its turn; there is nothing to build
    // then.
    if (!currentId)
        co_return SetupTaskResult::completed;
    auto ensuring = m_actions.core.ensureConnectedAndInitialized();
    co_await guarded(m_env.life, std::move(ensuring));

    std::optional<Profile> profile = m_env.profileCells->currentProfile->value();
    if (!profile)
        profile = recoverMissingProfile();
    // The subscription profile is kept fresh by its own loader.
    if (profile && profile->id != kSubscriptionProfileId) {
        CoreController *core = m_env.core;
        const Profile current = *profile;
        auto refreshing = globalState().safeRun([core, current]() {
            ConfigValidator validator = [core](QByteArray bytes) { return core->validateConfigBytes(std::move(bytes)); };
            return ProfileExtension::checkAndUpdateAndCopy(current, std::move(validator));
        });
        const std::optional<std::optional<Profile>> refreshed = co_await guarded(m_env.life, std::move(refreshing));
        // Both layers must hold a value: the outer one comes from safeRun(), the inner one from
        // the update itself.
        if (refreshed && *refreshed) {
            // The profile is looked up again after the download, because it may have been edited
            // during the wait. The stored version is the base and the download is merged into it,
            // so such an edit is not lost.
            const std::optional<Profile> stored = ProfilesExt::getProfile(m_env.profiles->list(), (*refreshed)->id);
            profile = stored ? ProfileExtension::withDownload(*stored, **refreshed) : **refreshed;
            m_env.profiles->put(*profile);
        }
    }
    if (profile)
        commonPrint().log(QStringLiteral("setup ===> ") + profile->realLabel(), LogLevel::info);

    PatchClashConfig patch = m_env.state->settings.patchClashConfig->value();
    // Asked before the build, because tun.enable becomes part of the built configuration. False
    // means the rights were granted just now and the core has to restart to get them, so this
    // setup ends before anything is built or written.
    auto asking = requestAdmin(patch.tun.enable);
    const bool admitted = co_await guarded(m_env.life, std::move(asking));
    if (!admitted)
        co_return SetupTaskResult::handoffToCoreRestart;
    // Without the rights TUN is off in this configuration. patch is a local copy, so the setting
    // keeps what the user chose.
    patch.tun.enable = effectiveTunEnable(patch.tun.enable);

    // After a fallback in recoverMissingProfile() the profile's id is no longer currentId.
    const std::optional<qint64> buildId = profile ? std::optional<qint64>(profile->id) : currentId;
    SafeRunOptions buildOptions;
    buildOptions.title = QStringLiteral("build profile");
    auto building = globalState().safeRun(
        [this, buildId, patch]() -> QCoro::Task<std::pair<QString, QByteArray>> {
            auto reading = m_env.inputs.setupState(buildId);
            const SetupState state = co_await guarded(m_env.life, std::move(reading));
            // needSetup() compares the next state with this one, and requireLastSetupState() below
            // expects it to be there.
            globalState().setLastSetupState(std::make_shared<const SetupState>(state));
            auto assembling = getProfile(patch, state);
            co_return co_await guarded(m_env.life, std::move(assembling));
        },
        std::move(buildOptions));
    const std::optional<std::pair<QString, QByteArray>> built = co_await guarded(m_env.life, std::move(building));

    // The core already runs on this very configuration, so an unforced setup ends before the file
    // is written or the core is called. A forced one sends it again.
    if (built && !force && globalState().lastConfigMd5() == built->first)
        co_return SetupTaskResult::completed;
    // Tested before the write, so a failed build or a blank result leaves the last file on disk as
    // it was.
    if (!built || ConfigEncryption::isBlankConfigText(built->second)) {
        commonPrint().log(QStringLiteral("setup skip config persist: profile unavailable or empty yaml"), LogLevel::debug);
        co_return SetupTaskResult::failed;
    }
    // The parameters sent below carry no configuration, so the file has to be in place before the
    // core is called.
    ConfigEncryption::writeEncryptedConfigFile(appPath().configFilePath(), built->second);
    if (profile)
        appPath().ensureProviderDirs(profile->id);
    requireLastSetupState();

    auto sending = m_env.core->setupConfig(setupParams());
    QString reply = co_await guarded(m_env.life, std::move(sending));
    // One initialisation and one repeat are made. If the second reply is the same, it is judged
    // like any other and ends the setup with an exception.
    if (reply == QLatin1String("not initialized")) {
        auto init = m_actions.core.initCore();
        co_await guarded(m_env.life, std::move(init));
        auto again = m_env.core->setupConfig(setupParams());
        reply = co_await guarded(m_env.life, std::move(again));
    }
    // An empty reply means success. judgeSetupReply() throws on all but a tolerated reply, so the
    // lines after it serve a missing configuration before initialisation. The md5 is not stored on
    // that path, so the next setup does not take this configuration as loaded.
    if (!reply.isEmpty()) {
        judgeSetupReply(reply, m_env.state->runtime.init->value());
        commonPrint().log(QStringLiteral("配置文件尚未就绪（init 前静默）: ") + reply, LogLevel::warning);
        co_return SetupTaskResult::completed;
    }
    // Noted only after the core took the configuration, so a refused one is not skipped next time.
    globalState().setLastConfigMd5(built->first);
    m_env.state->runtime.checkIpNum->add();
    auto groups = m_actions.proxies.updateGroups();
    co_await guarded(m_env.life, std::move(groups));
    auto providers = syncProviders();
    co_await guarded(m_env.life, std::move(providers));
    co_return SetupTaskResult::completed;
}

// The cell is written once with the whole list, and an empty answer from the core empties it.
QCoro::Task<> SetupAction::syncProviders()
{
    auto reading = m_env.core->getExternalProviders();
    const QList<ExternalProvider> providers = co_await guarded(m_env.life, std::move(reading));
    ExternalProviderList list;
    for (const ExternalProvider &provider : providers)
        list.append(rec::write(provider));
    m_env.state->runtime.providers->set(cells::share(std::move(list)));
}

// Built anew for each request, so a repeat after initCore() and a later syncCoreTestUrl() send the
// choices and the address as they are at that moment.
SetupParams SetupAction::setupParams() const
{
    SetupParams params;
    params.selectedMap = m_env.inputs.selectedMap();
    params.testUrl = m_env.inputs.effectiveTestUrl();
    return params;
}

bool SetupAction::effectiveTunEnable(bool wanted) const
{
    return wanted && m_env.state->runtime.authorizedTunEnable->value() == TunAuthorizationState::authorized;
}

// False is returned in one case: the rights were granted just now and the core must restart. The
// question is asked only while the state is none; after that the known answer stands and
// effectiveTunEnable() applies it. A refusal returns true as well, and the setup goes on without
// TUN.
QCoro::Task<bool> SetupAction::requestAdmin(bool tunWanted)
{
    auto &cell = *m_env.state->runtime.authorizedTunEnable;
    if (!tunWanted || cell.value() != TunAuthorizationState::none)
        co_return true;
    // Set before the wait, so a second caller that arrives while the question is open does not ask
    // again. It is also the state an error leaves behind.
    cell.set(TunAuthorizationState::unauthorized);
    auto asking = m_env.inputs.authorizeCore();
    const AuthorizeCode code = co_await guarded(m_env.life, std::move(asking));
    switch (code) {
    // No grant was needed, so the core can go on as it is.
    case AuthorizeCode::none:
        cell.set(TunAuthorizationState::authorized);
        co_return true;
    // The rights are new, and the running core has to be replaced to use them.
    case AuthorizeCode::success:
        cell.set(TunAuthorizationState::authorized);
        co_return false;
    case AuthorizeCode::error:
        break;
    }
    co_return true;
}

QCoro::Task<bool> SetupAction::restartCoreAfterAuthorization(bool startAfter)
{
    std::exception_ptr error;
    try {
        auto restarting = m_actions.core.restartCore(startAfter);
        const bool result = co_await guarded(m_env.life, std::move(restarting));
        co_return result;
    } catch (...) {
        error = std::current_exception();
    }
    // After a restart that threw, the rights count as not yet asked for, so the next setup with
    // TUN asks again.
    m_env.state->runtime.authorizedTunEnable->set(TunAuthorizationState::none);
    std::rethrow_exception(error);
}

// Steps in when the current id has no profile behind it. The first profile in the list is also
// stored as the current one, so that later reads agree with this setup. An empty list gives
// nullopt.
std::optional<Profile> SetupAction::recoverMissingProfile()
{
    const std::optional<qint64> id = m_env.state->settings.currentProfileId->value();
    const QList<Profile> &profiles = m_env.profiles->list();
    if (!id || profiles.isEmpty())
        return std::nullopt;
    const Profile first = profiles.first();
    commonPrint().log(QStringLiteral("profile %1 is missing, falling back to %2").arg(*id).arg(first.id), LogLevel::warning);
    m_env.state->settings.currentProfileId->set(first.id);
    return first;
}

// ---------------------------------------------------------------- assembling a profile

namespace {

// The configuration with the landing proxy chained in; the configuration as it
// was when the store holds no active landing proxy. Failures are thrown.
Json withLandingProxy(Json config, const std::optional<QString> &store)
{
    if (!store)
        return config;
    try {
        return injectLandingProxy(std::move(config), *store);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("landing proxy inject error: ") + exceptionText(e), LogLevel::warning);
        // Thrown on rather than answered with the plain configuration, which would leave out the
        // landing proxy without the user knowing. The original may also have been moved from by
        // now.
        throwText(QStringLiteral("landing proxy inject error: ") + exceptionText(e) +
                  QStringLiteral("; the configuration was not changed"));
    }
}

} // namespace

// The steps build on each other: the core's configuration, then the script, then the landing
// proxy, and last the patch, groups and rules that makeRealProfileTask() is given. Changing the
// order changes what each step sees.
QCoro::Task<std::pair<QString, QByteArray>> SetupAction::getProfile(PatchClashConfig patch, SetupState state)
{
    // The empty pair has a blank text, which setupConfig() refuses before it writes the file.
    if (!state.profileId)
        co_return std::pair<QString, QByteArray>{};
    const ActionInputs &inputs = m_env.inputs;
    // These inputs are optional callbacks, each tested before it is called.
    const QString defaultUa = resolveSubscriptionUserAgent(inputs.appVersion ? inputs.appVersion() : std::nullopt,
                                                           inputs.remoteSubscribeUa ? inputs.remoteSubscribeUa() : std::nullopt);
    // Both settings are read before the first wait, so a change made during the build does not mix
    // into it.
    const NetworkProps network = m_env.state->settings.networkSetting->value();
    const bool overrideDns = m_env.state->settings.overrideDns->value();
    CoreController *core = m_env.core;

    auto reading = core->getConfig(*state.profileId);
    Json config = co_await guarded(m_env.life, std::move(reading));

    std::optional<QString> scriptText;
    QList<Rule> addedRules;
    QList<ProxyGroup> customGroups;
    QList<Rule> customRules;
    // Only the fields of the chosen overwrite type are passed on. The others stay empty even if
    // the state holds values for them.
    switch (state.overwriteType) {
    case OverwriteType::script:
        if (state.script)
            scriptText = ScriptExt::content(*state.script);
        break;
    case OverwriteType::standard:
        addedRules = state.addedRules;
        break;
    case OverwriteType::custom:
        customGroups = state.proxyGroups;
        customRules = state.rules;
        break;
    }
    patch.tun = TunExt::getRealTun(patch.tun, network.routeMode);
    // Without a script text the configuration goes on as the core gave it.
    if (scriptText && !scriptText->isEmpty()) {
        auto evaluating = handleEvaluate(*scriptText, std::move(config));
        config = co_await guarded(m_env.life, std::move(evaluating));
    }
    const std::optional<QString> store = inputs.landingProxyStore ? inputs.landingProxyStore() : std::nullopt;
    // Done after the script, which therefore works on a configuration without the landing proxy
    // and cannot undo the chaining.
    config = withLandingProxy(std::move(config), store);

    MakeRealProfileInput input;
    input.profilesPath = appPath().profilesPath();
    input.profileId = *state.profileId;
    input.rawConfig = std::move(config);
    input.realPatchConfig = patch;
    input.overrideDns = overrideDns;
    input.appendSystemDns = network.appendSystemDns;
    input.proxyGroups = customGroups;
    input.rules = customRules;
    input.addedRules = addedRules;
    input.defaultUA = defaultUa;
    input.authentication = network.authentication.credentials();
    input.matchTarget = state.matchTarget;
    if (inputs.controllerSecret) {
        auto secret = inputs.controllerSecret();
        input.controllerSecret = co_await guarded(m_env.life, std::move(secret));
    }
    auto building = makeRealProfileTask(std::move(input));
    const RealProfile real = co_await guarded(m_env.life, std::move(building));
    // setupConfig() compares the first value with the last md5 and writes the second to the file.
    co_return std::pair<QString, QByteArray>(real.md5, real.yaml);
}

// ---------------------------------------------------------------- entry points

QCoro::Task<> SetupAction::initStatus()
{
    // An initialising start has cleared the mark in makeToken(), so a later call ends here.
    if (!globalState().isFirstSetup()) {
        commonPrint().log(QStringLiteral("init status cancel"), LogLevel::info);
        co_return;
    }
    commonPrint().log(QStringLiteral("init status"), LogLevel::info);
    // A start time in the past means the proxy counted as running already, so it is started again
    // even without autoRun.
    const bool started = m_startTime && *m_startTime < Clock::instance().nowMs();
    if (started || m_env.state->settings.appSetting->value().autoRun) {
        auto starting = setRunning(true, true);
        co_await guarded(m_env.life, std::move(starting));
        co_return;
    }
    // No start is wanted, but the profile is still loaded, which also fills the groups and
    // providers.
    auto applying = globalState().safeRun([this]() { return applyProfile(true); });
    co_await guarded(m_env.life, std::move(applying));
}

QCoro::Task<bool> SetupAction::fullSetup()
{
    // Before initialisation there is nothing to set up again; this is reported as success.
    if (!m_env.state->runtime.init->value())
        co_return true;
    // Has to come before the map is emptied: cancelDelayTests() writes the waiting results into
    // the map, and in the other order the old delays would be back.
    m_actions.proxies.cancelDelayTests();
    auto &runtime = m_env.state->runtime;
    runtime.delayDataSource->set(cells::share(DelayMap{}));
    runtime.logs->set(FixedList<Log>(Logs::kCapacity));
    runtime.requests->set(FixedList<TrackerInfo>(kRequestsCapacity));
    try {
        auto applying = applyProfile(true);
        const bool result = co_await guarded(m_env.life, std::move(applying));
        co_return result;
    } catch (const std::exception &e) {
        // Errors end as false here. The cells emptied above stay empty until something fills them
        // again.
        commonPrint().log(QStringLiteral("fullSetup ===> ") + compactError(e), LogLevel::warning);
    } catch (...) {
        commonPrint().log(QStringLiteral("fullSetup ===> unknown error"), LogLevel::warning);
    }
    co_return false;
}

void SetupAction::updateConfigDebounce()
{
    debouncer().call(FunctionTag::updateConfig, [this]() { return updateConfig(); });
}

QCoro::Task<> SetupAction::updateConfig()
{
    // The inner value says whether a core restart is needed, not whether the update worked. The
    // restart itself is made after this run has ended.
    auto running = globalState().safeRun([this]() -> QCoro::Task<bool> {
        UpdateParams params = m_env.inputs.updateParams();
        auto asking = requestAdmin(params.tun.enable);
        const bool admitted = co_await guarded(m_env.life, std::move(asking));
        if (!admitted)
            co_return true;
        params.tun.enable = effectiveTunEnable(params.tun.enable);
        auto sending = m_env.core->updateConfig(params);
        const QString reply = co_await guarded(m_env.life, std::move(sending));
        // Raised before the reply is judged, so a refused update moves the counter too.
        m_env.state->runtime.checkIpNum->add();
        throwUpdateReply(reply);
        co_return false;
    });
    const std::optional<bool> restart = co_await guarded(m_env.life, std::move(running));
    // A run without a value is left alone; just an explicit true leads to the restart.
    if (restart && *restart) {
        auto restarting = restartCoreAfterAuthorization();
        co_await guarded(m_env.life, std::move(restarting));
    }
}

void SetupAction::changeMode(Mode mode)
{
    auto &patchCell = *m_env.state->settings.patchClashConfig;
    PatchClashConfig patch = patchCell.value();
    patch.mode = mode;
    patchCell.set(patch);
    if (mode != Mode::global)
        return;
    const QString global = QStringLiteral("GLOBAL");
    // Read before fixGlobalGroupProxySelection() can store another name. It serves for the
    // comparison below and as the name to go back to.
    const std::optional<QString> previous = m_env.inputs.proxyName(global);
    const std::optional<QString> fixed = m_actions.proxies.fixGlobalGroupProxySelection();
    m_actions.proxies.updateCurrentGroupName(global);
    // The core is told only while the proxy runs and the choice really changed. The new name is
    // already in the profile by then, so changeProxy() could not find the old one there and gets
    // it as an argument. Passing false leaves open connections alone.
    if (m_env.inputs.isStart() && fixed && !fixed->isEmpty() && fixed != previous) {
        auto changing = m_actions.proxies.changeProxy(global, *fixed, false, previous.value_or(QString()));
        fireAndForget(std::move(changing), QStringLiteral("changeProxy"));
    }
}

// Sends the setup parameters again for the sake of the test address; the file on disk and the
// stored md5 are not touched. Without a last setup state there is no earlier setup to bring up to
// date.
QCoro::Task<> SetupAction::syncCoreTestUrl()
{
    if (!m_env.state->runtime.init->value() || !globalState().lastSetupState())
        co_return;
    auto ensuring = m_actions.core.ensureConnectedAndInitialized();
    co_await guarded(m_env.life, std::move(ensuring));
    auto sending = m_env.core->setupConfig(setupParams());
    const QString reply = co_await guarded(m_env.life, std::move(sending));
    // A refusal is logged and not thrown, so it does not reach the caller.
    if (!reply.isEmpty())
        commonPrint().log(QStringLiteral("syncCoreTestUrl: ") + reply, LogLevel::warning);
}

void SetupAction::tryCheckIp()
{
    // Without the callback the counter does not move, just as when the check is not idle.
    if (m_env.inputs.ipCheckIdle && m_env.inputs.ipCheckIdle())
        m_env.state->runtime.checkIpNum->add();
}
