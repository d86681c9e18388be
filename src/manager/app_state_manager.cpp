/*
 * Listens to the cells it was given and passes each change on to a callback. Cells and callbacks
 * are optional, and a missing one switches off just its own reaction. Suspension changes pass
 * through the debouncer, and the work after a resume waits for the next frame. Both delayed
 * closures hold a weak pointer to m_alive, which expires with the object, and check it before they
 * touch members.
 */
#include "manager/app_state_manager.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/logging.h"
#include "foundation/timing.h"
#include "manager/render.h"

#include <QGuiApplication>
#include <QTimer>

AppStateManager::AppStateManager(AppStateManagerDeps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    if (m_deps.checkIp)
        m_watches.push_back(m_deps.checkIp->listen([this](const VM3<bool, int, bool> &next) {
            // The middle value is not tested; it is there so that a raised counter changes the
            // cell and leads to a new check.
            if (next.a && next.c && m_deps.startNetworkCheck)
                m_deps.startNetworkCheck();
        }));
    if (m_deps.config)
        m_watches.push_back(m_deps.config->listen([this]() {
            if (m_deps.savePreferencesDebounce)
                m_deps.savePreferencesDebounce();
        }));
    if (m_deps.needUpdateGroups)
        m_watches.push_back(m_deps.needUpdateGroups->listen([this]() {
            if (m_deps.updateGroupsDebounce)
                m_deps.updateGroupsDebounce();
        }));
    if (m_deps.suspend)
        m_watches.push_back(m_deps.suspend->listen([this](bool suspended) { onSuspendChanged(suspended); }));
    if (m_deps.shouldPatchSystemDns && m_deps.syncSystemDns) {
        m_watches.push_back(m_deps.shouldPatchSystemDns->listen([this](bool patch) { m_deps.syncSystemDns(patch); }));
        // Applies the value held now, so the system DNS does not wait for the first change.
        m_deps.syncSystemDns(m_deps.shouldPatchSystemDns->value());
    }
}

AppStateManager::~AppStateManager()
{
    *m_alive = false;
    // The debouncer lives outside this object, and a pending call would hold a pointer to it.
    debouncer().cancel(TaskKey(FunctionTag::suspend));
}

QString AppStateManager::lifecycleName(Lifecycle state)
{
    static const char *names[] = {"resumed", "inactive", "hidden", "paused", "detached"};
    // The enum value is the index, so the names must stay in the order of Lifecycle: paused is 3
    // and gives "AppLifecycleState.paused".
    return QStringLiteral("AppLifecycleState.") + QString::fromLatin1(names[int(state)]);
}

void AppStateManager::onSuspendChanged(bool suspended)
{
    // While the proxy is not started there are no listeners to stop or start, so the change is
    // dropped and not remembered.
    if (!m_deps.isStart || !m_deps.isStart->value())
        return;
    std::weak_ptr<bool> alive = m_alive;
    debouncer().call(
        TaskKey(FunctionTag::suspend),
        [this, alive, suspended]() {
            // The proxy may have stopped during the quiet period.
            if (alive.expired() || !m_deps.isStart || !m_deps.isStart->value())
                return;
            auto command = suspended ? m_deps.stopListener : m_deps.startListener;
            // The command is not awaited; the IP check below is requested without waiting for its
            // result.
            if (command)
                fireAndForget(command(), QStringLiteral("suspend"));
            if (m_deps.requestIpCheck)
                m_deps.requestIpCheck();
        },
        kSuspendDebounceMs);
}

void AppStateManager::onLifecycle(Lifecycle state)
{
    commonPrint().log(lifecycleName(state), LogLevel::info);
    // The other states are only logged.
    if (state != Lifecycle::resumed)
        return;
    if (m_deps.render)
        m_deps.render->resume();
    std::weak_ptr<bool> alive = m_alive;
    auto afterFrame = [this, alive]() {
        if (alive.expired())
            return;
        if (m_deps.resumeRunningUpdates)
            m_deps.resumeRunningUpdates();
        if (m_deps.tryCheckIp)
            m_deps.tryCheckIp();
        if (m_deps.updateTray)
            m_deps.updateTray();
    };
    // The hook may run the closure after this object is gone, hence the check inside it. The timer
    // has this object as context and is dropped with it.
    if (m_deps.afterNextFrame)
        m_deps.afterNextFrame(std::move(afterFrame));
    else
        QTimer::singleShot(0, this, std::move(afterFrame));
}

void AppStateManager::onBrightnessChanged()
{
    if (m_deps.updateBrightness)
        m_deps.updateBrightness();
}

void AppStateManager::hovered()
{
    if (!m_deps.render || !m_deps.desktopWindowFocused || !m_deps.desktopWindowFocused->value())
        return;
    const qint64 now = Clock::instance().monotonicMs();
    // The time is stored only when rendering is woken, so steady movement wakes it about every 200
    // ms instead of putting it off: after a wake at 1000, a hover at 1199 is ignored and one at
    // 1200 passes.
    if (m_lastHoverResume && now - *m_lastHoverResume < kHoverResumeMs)
        return;
    m_lastHoverResume = now;
    m_deps.render->resume();
}

void AppStateManager::followApplication()
{
    // The cast gives null without a GUI application, and then nothing is followed. Call this once,
    // since each call adds another pair of connections.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive: onLifecycle(Lifecycle::resumed); break;
        case Qt::ApplicationInactive: onLifecycle(Lifecycle::inactive); break;
        case Qt::ApplicationHidden: onLifecycle(Lifecycle::hidden); break;
        case Qt::ApplicationSuspended: onLifecycle(Lifecycle::paused); break;
        }
    });
    connect(app, &QGuiApplication::paletteChanged, this, [this]() { onBrightnessChanged(); });
}
