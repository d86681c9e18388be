/*
 * Turns window events into calls on the injected dependencies and keeps the saved window geometry
 * current. Moves and resizes restart a short timer, after which the normal geometry is read and
 * stored; minimising, maximising and entering full screen drop a waiting capture. A generation
 * counter, raised by each schedule and each drop, marks a capture that has been overtaken. Posted
 * and awaited work checks m_alive before it touches the object again.
 */
#include "manager/window_manager.h"

#include "foundation/clock.h"
#include "foundation/logging.h"
#include "foundation/masking.h"

bool WindowHeaderRule::showsHeader(int macosMajor, bool mobileLayout)
{
    return macosMajor > 10 && mobileLayout;
}

WindowManager::WindowManager(WindowManagerDeps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

WindowManager::~WindowManager()
{
    *m_alive = false;
    invalidateGeometryCapture();
    // The debounced task holds its own copies of the functions, so without this it could still run
    // after the manager is gone.
    debouncer().cancel(TaskKey(FunctionTag::autoLaunch));
}

void WindowManager::attach(WindowControl *control)
{
    connect(control, &WindowControl::windowEvent, this, &WindowManager::onWindowEvent);
}

void WindowManager::setForeground(bool foreground)
{
    if (m_deps.setForeground)
        m_deps.setForeground(foreground);
}

void WindowManager::updateTrayAfterFrame()
{
    std::weak_ptr<bool> alive = m_alive;
    postToEventLoop([this, alive]() {
        // Checked when the posted call runs, not when it is queued, because an exit may begin in
        // between.
        if (!alive.lock() || exiting() || !m_deps.updateTray)
            return;
        fireAndForget(m_deps.updateTray(), QStringLiteral("updateTray"));
    });
}

QCoro::Task<> WindowManager::onClose()
{
    // Read before the await, so the setting as it stood when the close arrived decides about the
    // tray update.
    const bool minimize = m_deps.minimizeOnExit && m_deps.minimizeOnExit();
    std::weak_ptr<bool> alive = m_alive;
    if (m_deps.handleClose)
        co_await m_deps.handleClose();
    if (!alive.lock())
        co_return;
    if (minimize && !exiting())
        updateTrayAfterFrame();
}

void WindowManager::onWindowEvent(WindowEvent event)
{
    switch (event) {
    case WindowEvent::close: fireAndForget(onClose(), QStringLiteral("window close")); break;
    case WindowEvent::shouldTerminate:
        if (m_deps.handleExit)
            fireAndForget(m_deps.handleExit(), QStringLiteral("window terminate"));
        break;
    case WindowEvent::activate:
        if (!exiting() && m_deps.window)
            m_deps.window->show();
        break;
    case WindowEvent::focus:
        commonPrint().log(QStringLiteral("focus"));
        if (!exiting())
            setForeground(true);
        break;
    case WindowEvent::blur:
        commonPrint().log(QStringLiteral("blur"));
        if (!exiting())
            setForeground(false);
        break;
    case WindowEvent::minimize:
        // A capture still waiting from an earlier move must not read the window while it is
        // minimised.
        invalidateGeometryCapture();
        if (m_deps.savePreferencesDebounce)
            m_deps.savePreferencesDebounce();
        commonPrint().log(QStringLiteral("minimize"));
        setForeground(false);
        updateTrayAfterFrame();
        break;
    case WindowEvent::restore:
        commonPrint().log(QStringLiteral("restore"));
        if (!exiting())
            setForeground(true);
        scheduleGeometryCapture();
        break;
    case WindowEvent::maximize:
    case WindowEvent::enterFullScreen: invalidateGeometryCapture(); break;
    case WindowEvent::unmaximize:
    case WindowEvent::leaveFullScreen:
    case WindowEvent::resize:
    case WindowEvent::resized:
    case WindowEvent::move:
    case WindowEvent::moved: scheduleGeometryCapture(); break;
    case WindowEvent::docked:
    case WindowEvent::undocked: break;
    }
}

void WindowManager::scheduleGeometryCapture()
{
    const int generation = ++m_generation;
    // Replacing the timer restarts the wait: moves at 0, 50 and 100 ms lead to one capture, at 220
    // ms.
    m_geometryTimer.reset(Clock::instance().createTimer().release());
    m_geometryTimer->setSingleShot(true);
    connect(m_geometryTimer.get(), &Timer::timeout, this, [this, generation]() {
        m_geometryTimer.reset();
        captureGeometry(generation);
    });
    m_geometryTimer->start(kGeometryCaptureMs);
}

void WindowManager::invalidateGeometryCapture()
{
    ++m_generation;
    m_geometryTimer.reset();
}

void WindowManager::captureGeometry(int generation)
{
    if (!m_deps.window || !m_deps.windowSetting || !m_deps.setWindowSetting)
        return;
    try {
        const std::optional<WindowProps> captured = m_deps.window->captureNormalGeometry(m_deps.windowSetting());
        // The counter can differ here if reading the geometry itself lets a window event in; the
        // result is then outdated and is not stored.
        if (generation != m_generation || !captured)
            return;
        m_deps.setWindowSetting(*captured);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Window geometry capture failed: ") + compactError(e), LogLevel::warning);
    }
}

void WindowManager::onAutoLaunchChanged(bool enabled)
{
    if (!m_deps.updateAutoLaunch)
        return;
    // Copied so that the delayed task does not need this object. Availability is asked when the
    // task runs, and of several quick changes only the last value is applied.
    auto available = m_deps.launchAtLoginAvailable;
    auto update = m_deps.updateAutoLaunch;
    debouncer().call(TaskKey(FunctionTag::autoLaunch), [available, update, enabled]() -> QCoro::Task<> {
        if (available && !available())
            co_return;
        co_await update(enabled);
    });
}
