/*
 * Runs injected callbacks over a window's life. postFrameStart attaches, then binds the test URL
 * listener, starts the configuration load and arms an update timer that renews itself; remote
 * configuration changes are handled beside it. Teardown ends this once. Because coroutines can
 * outlive the object, they check the m_alive token after a suspension before touching members.
 */
#include "manager/root_state.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/logging.h"

RootState::RootState(RootStateDeps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_connectivity(m_deps.connectivity)
{
}

RootState::~RootState()
{
    *m_alive = false;
    teardown();
}

bool RootState::autoUpdateArmed() const { return m_autoUpdate && m_autoUpdate->isActive(); }

QCoro::Task<> RootState::postFrameStart()
{
    std::weak_ptr<bool> alive = m_alive;
    if (!m_deps.navigatorMounted || !m_deps.navigatorMounted()) {
        if (m_deps.exitProcess)
            m_deps.exitProcess(0);
        co_return;
    }
    if (m_deps.attach) {
        // A failure goes to the caller (the start-up's guarded zone): nothing
        // below starts then.
        auto attach = m_deps.attach();
        co_await std::move(attach);
    }
    // The token is a local of the coroutine and stays readable if the object died during the
    // await. m_tornDown is a member, so it must be tested second.
    if (alive.expired() || m_tornDown)
        co_return;
    bindEffectiveTestUrlListener();
    if (m_deps.ensureOssConfigLoaded)
        fireAndForget(m_deps.ensureOssConfigLoaded(), QStringLiteral("ensureOssConfigLoaded"));
    armAutoUpdate();
    m_started = true;
}

void RootState::bindEffectiveTestUrlListener()
{
    m_testUrlWatch.cancel();
    if (m_deps.effectiveTestUrl)
        m_testUrlWatch = m_deps.effectiveTestUrl->listen([this](const QString &previous, const QString &next) {
            // A null previous value means there was no URL yet, so the first one to arrive does
            // not count as a change.
            if (previous.isNull() || previous == next || !m_deps.isInit || !m_deps.isInit())
                return;
            if (m_deps.onEffectiveTestUrlChanged)
                m_deps.onEffectiveTestUrlChanged();
        });
    if (m_deps.isInit && m_deps.isInit() && m_deps.pruneStaleDelayCache)
        m_deps.pruneStaleDelayCache();
}

void RootState::armAutoUpdate()
{
    if (m_tornDown)
        return;
    m_autoUpdate = Clock::instance().createTimer(this);
    // Single shot, because runAutoUpdate arms the next period itself and runs therefore cannot
    // overlap. A run that takes 30 s puts the next start 1230 s after the previous one.
    m_autoUpdate->setSingleShot(true);
    std::weak_ptr<bool> alive = m_alive;
    connect(m_autoUpdate.get(), &Timer::timeout, this,
            [this, alive]() { fireAndForget(runAutoUpdate(this, alive), QStringLiteral("autoUpdateProfiles")); });
    m_autoUpdate->start(kAutoUpdateMs);
}

QCoro::Task<> RootState::runAutoUpdate(RootState *self, std::weak_ptr<bool> alive)
{
    if (self->m_deps.autoUpdateProfiles) {
        try {
            auto run = self->m_deps.autoUpdateProfiles();
            co_await std::move(run);
        } catch (...) {
            // The exception stops here so that one failed run does not end the chain: the timer is
            // armed again as after a success.
            commonPrint().log(QStringLiteral("automatic profile update failed"), LogLevel::warning);
        }
    }
    // The next period counts from the end of this run.
    if (!alive.expired())
        self->armAutoUpdate();
}

void RootState::onRemoteConfigChanged()
{
    if (m_tornDown)
        return;
    if (m_deps.invalidateRemoteConfig)
        m_deps.invalidateRemoteConfig();
    if (!m_deps.isInit || !m_deps.isInit() || !m_deps.heldRemoteConfig)
        return;
    const std::optional<RemoteConfig> remote = m_deps.heldRemoteConfig();
    if (!remote)
        return;
    const QString ua = remote->subscribeUa.trimmed();
    // Nothing is remembered at first, so the first configuration seen after init applies the
    // profile even if its value is empty. Later ones do so only if the trimmed text differs.
    if (m_lastSubscribeUa && *m_lastSubscribeUa == ua)
        return;
    m_lastSubscribeUa = ua;
    if (m_deps.applyProfileDebounce)
        m_deps.applyProfileDebounce();
}

void RootState::teardown()
{
    if (m_tornDown)
        return;
    // Set before handleExit, so a nested call returns at once. The destructor calls teardown too,
    // and this flag keeps the exit from running twice.
    m_tornDown = true;
    m_testUrlWatch.cancel();
    m_autoUpdate.reset();
    if (m_deps.handleExit)
        m_deps.handleExit();
}
