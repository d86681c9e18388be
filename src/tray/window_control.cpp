/*
 * Drives the application window and puts its show and hide requests in order. AppWindow hands its
 * show and hide steps to a WindowVisibilityController, which runs them one at a time and postpones
 * taking the app out of the dock until a settling time after the last show is over. The steps call
 * the hooks and then a WindowControl, which is either the wrapper around a QWindow or a recorder
 * that notes each command as text. The wrapper's event filter turns Qt events into window events
 * by comparing the states before and after a change.
 */
#include "tray/window_control.h"

#include "foundation/clock.h"
#include "foundation/logging.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <cmath>

// ---- QtWindowControl ----

QtWindowControl::QtWindowControl(QWindow *window, QObject *parent) : WindowControl(parent)
{
    setWindow(window);
}

void QtWindowControl::setWindow(QWindow *window)
{
    // Null, or a second window while one is set, is ignored, so the filter and the connection are
    // not installed twice.
    if (!window || m_window)
        return;
    m_window = window;
    window->installEventFilter(this);
    // The starting point for the first state comparison in eventFilter. Without it, a window that
    // is already maximized would be reported as newly maximized at its next state change.
    m_lastState = window->windowStates();
    connect(window, &QWindow::activeChanged, this, [this]() {
        if (m_window)
            emit windowEvent(m_window->isActive() ? WindowEvent::focus : WindowEvent::blur);
    });
}

void QtWindowControl::setTitleBarHidden(bool hidden)
{
    if (!m_window)
        return;
    // A frameless window keeps no buttons on Linux: the system title bar stays
    // unless asked for explicitly.
    m_window->setFlag(Qt::FramelessWindowHint, hidden);
}

QCoro::Task<> QtWindowControl::waitUntilReadyToShow(QSizeF size, std::optional<QSizeF> minimumSize, bool center)
{
    if (!m_window)
        co_return;
    // Leaves a maximized or full-screen state first, so that the size below applies to the normal
    // window.
    m_window->setWindowStates(Qt::WindowNoState);
    if (minimumSize)
        m_window->setMinimumSize(minimumSize->toSize());
    m_window->resize(size.toSize());
    if (center && m_window->screen()) {
        const QRect area = m_window->screen()->availableGeometry();
        // With an available area of 1920x1040 at the origin and a window of 800x600, the centre is
        // (959, 519) and the top left corner becomes (559, 219).
        m_window->setPosition(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }
    co_return;
}

void QtWindowControl::show()
{
    if (m_window)
        m_window->show();
}

void QtWindowControl::focus()
{
    if (!m_window)
        return;
    // Raising changes only the stacking order; keyboard focus has to be requested separately.
    m_window->raise();
    m_window->requestActivate();
}

void QtWindowControl::hide()
{
    if (m_window)
        m_window->hide();
}

void QtWindowControl::close()
{
    if (m_window)
        m_window->close();
}

bool QtWindowControl::isVisible() const { return m_window && m_window->isVisible(); }
// Tests a single bit because Qt can combine states: a minimized window may also keep its maximized
// flag.
bool QtWindowControl::isMaximized() const { return m_window && (m_window->windowStates() & Qt::WindowMaximized); }
bool QtWindowControl::isFullScreen() const { return m_window && (m_window->windowStates() & Qt::WindowFullScreen); }
bool QtWindowControl::isMinimized() const { return m_window && (m_window->windowStates() & Qt::WindowMinimized); }
QRectF QtWindowControl::bounds() const { return m_window ? QRectF(m_window->geometry()) : QRectF(); }

void QtWindowControl::startDragging()
{
    if (m_window)
        m_window->startSystemMove();
}

void QtWindowControl::maximize()
{
    if (m_window)
        m_window->showMaximized();
}

void QtWindowControl::unmaximize()
{
    if (m_window)
        m_window->showNormal();
}

void QtWindowControl::setFullScreen(bool fullScreen)
{
    if (!m_window)
        return;
    if (fullScreen)
        m_window->showFullScreen();
    else
        m_window->showNormal();
}

bool QtWindowControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Close:
        // The close is refused and kept from the window, and the listener of windowEvent decides
        // what happens. With prevention off, the window closes normally and no close event is
        // emitted from here.
        if (m_preventClose) {
            event->ignore();
            emit windowEvent(WindowEvent::close);
            return true;
        }
        break;
    case QEvent::Move: emit windowEvent(WindowEvent::moved); break;
    case QEvent::Resize: emit windowEvent(WindowEvent::resized); break;
    case QEvent::WindowStateChange: {
        const Qt::WindowStates now = m_window->windowStates();
        const Qt::WindowStates before = m_lastState;
        // Updated before the signals go out, so a listener that changes the state again is
        // compared with the current value and not with an outdated one.
        m_lastState = now;
        // The three flags are compared independently, so one change can raise several events:
        // going from minimized straight to full screen gives restore and then enterFullScreen.
        if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized))
            emit windowEvent(WindowEvent::minimize);
        else if (!(now & Qt::WindowMinimized) && (before & Qt::WindowMinimized))
            emit windowEvent(WindowEvent::restore);
        if ((now & Qt::WindowFullScreen) && !(before & Qt::WindowFullScreen))
            emit windowEvent(WindowEvent::enterFullScreen);
        else if (!(now & Qt::WindowFullScreen) && (before & Qt::WindowFullScreen))
            emit windowEvent(WindowEvent::leaveFullScreen);
        if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized))
            emit windowEvent(WindowEvent::maximize);
        else if (!(now & Qt::WindowMaximized) && (before & Qt::WindowMaximized))
            emit windowEvent(WindowEvent::unmaximize);
        break;
    }
    default: break;
    }
    // Lets the window handle the event as usual after it has been reported.
    return false;
}

// ---- RecordingWindowControl ----

QCoro::Task<> RecordingWindowControl::waitUntilReadyToShow(QSizeF size, std::optional<QSizeF> minimum, bool center)
{
    // Mirrors the real control, which also drops these states before it sets the size.
    maximized = fullScreen = minimized = false;
    rect.setSize(size);
    if (minimum)
        minimumSize = *minimum;
    // A size of 800x600 with a minimum of 400x300 and centring is noted as "ready:800x600 min
    // 400x300 centred".
    calls << QStringLiteral("ready:%1x%2%3%4")
                 .arg(size.width())
                 .arg(size.height())
                 .arg(minimum ? QStringLiteral(" min %1x%2").arg(minimum->width()).arg(minimum->height()) : QString())
                 .arg(center ? QStringLiteral(" centred") : QString());
    co_return;
}

void RecordingWindowControl::setPreventClose(bool prevent)
{
    preventClose = prevent;
    calls << (prevent ? QStringLiteral("preventClose:on") : QStringLiteral("preventClose:off"));
}

void RecordingWindowControl::show()
{
    visible = true;
    calls << QStringLiteral("show");
}

void RecordingWindowControl::hide()
{
    visible = false;
    calls << QStringLiteral("hide");
}

// Takes effect even while preventClose is set and emits no close event, unlike the real window.
void RecordingWindowControl::close()
{
    visible = false;
    calls << QStringLiteral("close");
}

void RecordingWindowControl::maximize()
{
    maximized = true;
    calls << QStringLiteral("maximize");
}

void RecordingWindowControl::unmaximize()
{
    maximized = false;
    calls << QStringLiteral("unmaximize");
}

void RecordingWindowControl::setFullScreen(bool on)
{
    fullScreen = on;
    calls << (on ? QStringLiteral("fullScreen:on") : QStringLiteral("fullScreen:off"));
}

void RecordingWindowControl::setSkipTaskbar(bool skip)
{
    // The flag is inverted: skipping the taskbar means being out of the dock.
    inDock = !skip;
    calls << (skip ? QStringLiteral("dock:out") : QStringLiteral("dock:in"));
}

// ---- WindowVisibilityController ----

WindowVisibilityController::WindowVisibilityController(Step showStep, Step hideStep, std::function<void(bool)> setDockHidden,
                                                       QObject *parent)
    : QObject(parent), m_showStep(std::move(showStep)), m_hideStep(std::move(hideStep)), m_setDockHidden(std::move(setDockHidden))
{
}

Promise<> WindowVisibilityController::show()
{
    return enqueue([this]() { return runShow(); });
}

Promise<> WindowVisibilityController::hide()
{
    return enqueue([this]() { return runHide(); });
}

// Queues a request behind the last one. The tail is replaced before runQueued starts, so a request
// made during a step lines up after it. The own promise passes on the turn, and result reports to
// the caller.
Promise<> WindowVisibilityController::enqueue(Step request)
{
    std::optional<Promise<>> previous = m_tail;
    Promise<> own;
    Promise<> result;
    m_tail = own;
    Promise<> after;
    if (previous)
        after = *previous;
    else
        after.complete();
    runQueued(QPointer<WindowVisibilityController>(this), after, own, result, std::move(request));
    return result;
}

// Static and given a QPointer because the controller can be deleted while a request waits. The
// request is then skipped, but both promises still complete, so nobody is left waiting.
QCoro::Task<> WindowVisibilityController::runQueued(QPointer<WindowVisibilityController> self, Promise<> previous, Promise<> own,
                                                    Promise<> result, Step request)
{
    co_await previous.settled();
    std::exception_ptr error;
    if (self) {
        try {
            co_await request();
        } catch (...) {
            error = std::current_exception();
        }
    }
    own.complete();
    // Clears the tail only when this request is still the last one. If another was queued
    // meanwhile, the tail is that one's promise and has to stay. The pointer is checked again
    // because the request may have led to the controller's deletion.
    if (self && self->m_tail && *self->m_tail == own)
        self->m_tail.reset();
    if (error)
        result.fail(error);
    else
        result.complete();
}

QCoro::Task<> WindowVisibilityController::runShow()
{
    // A new show cancels the dock removal that an earlier hide left pending.
    m_pendingDockRemoval = false;
    if (m_showStep)
        co_await m_showStep();
    if (m_setDockHidden)
        m_setDockHidden(false);
    // Replaces the timer of an earlier show, so the settling time counts from the latest one.
    m_dockTimer.reset(Clock::instance().createTimer().release());
    m_dockTimer->setSingleShot(true);
    connect(m_dockTimer.get(), &Timer::timeout, this, &WindowVisibilityController::onDockSettled);
    m_dockTimer->start(kDockSettleMs);
}

QCoro::Task<> WindowVisibilityController::runHide()
{
    if (m_hideStep)
        co_await m_hideStep();
    // During the settling time the removal is only noted, and onDockSettled picks it up. A hide
    // right after a show thus hides the window at once and removes the dock entry when the timer
    // fires.
    if (m_dockTimer && m_dockTimer->isActive()) {
        m_pendingDockRemoval = true;
        co_return;
    }
    if (m_setDockHidden)
        m_setDockHidden(true);
}

void WindowVisibilityController::onDockSettled()
{
    m_dockTimer.reset();
    if (!m_pendingDockRemoval)
        return;
    auto removal = [this]() -> QCoro::Task<> {
        // Checked again at its turn, because a show queued ahead of this removal clears the flag
        // and the dock entry must then stay.
        if (m_pendingDockRemoval) {
            m_pendingDockRemoval = false;
            if (m_setDockHidden)
                m_setDockHidden(true);
        }
        co_return;
    };
    // Goes through the queue so that the removal cannot fall in the middle of a running show or
    // hide step.
    enqueue(std::move(removal));
}

// ---- AppWindow ----

AppWindow::AppWindow(WindowControl *control, AppWindowHooks hooks, QObject *parent)
    : QObject(parent), m_control(control), m_hooks(std::move(hooks))
{
}

WindowVisibilityController &AppWindow::visibility()
{
    // Built on first use and then kept, so show and hide share one queue and one dock timer.
    if (!m_visibility) {
        // The dock callback can run later from the timer, so it holds a guarded pointer and does
        // nothing once the control is gone.
        QPointer<WindowControl> control(m_control);
        m_visibility = std::make_unique<WindowVisibilityController>(
            [this]() { return showStep(); }, [this]() { return hideStep(); },
            [control](bool skip) {
                if (control)
                    control->setSkipTaskbar(skip);
            });
    }
    return *m_visibility;
}

// Prepares the window but does not show it; that is left to show. The control must not be null.
QCoro::Task<> AppWindow::init(int macosMajor, WindowProps stored)
{
    m_control->ensureInitialized();
    const QSizeF size = stored.size();
    if (macosMajor > 10)
        m_control->setTitleBarHidden(true);
    m_control->setMaximizable(true);
    co_await m_control->waitUntilReadyToShow(size, kMinimumSize, false);
    // From here on, a close request reaches the listeners as an event and leaves the window open.
    m_control->setPreventClose(true);
}

Promise<> AppWindow::show() { return visibility().show(); }
Promise<> AppWindow::hide() { return visibility().hide(); }

void AppWindow::close()
{
    // Prevention has to be lifted first; otherwise the event filter would refuse this close as
    // well.
    m_control->setPreventClose(false);
    m_control->close();
}

QCoro::Task<> AppWindow::showStep()
{
    // The hooks are optional and run before the window appears, so focus state and rendering are
    // switched back on by the time it is shown.
    if (m_hooks.setFocused)
        m_hooks.setFocused(true);
    if (m_hooks.setLowPowerUpdateMode)
        m_hooks.setLowPowerUpdateMode(false);
    if (m_hooks.renderForceResume)
        m_hooks.renderForceResume();
    m_control->show();
    m_control->focus();
    co_return;
}

QCoro::Task<> AppWindow::hideStep()
{
    // Undoes showStep in the same order: the hooks run first, and the window disappears last.
    if (m_hooks.setFocused)
        m_hooks.setFocused(false);
    if (m_hooks.setLowPowerUpdateMode)
        m_hooks.setLowPowerUpdateMode(true);
    if (m_hooks.renderPause)
        m_hooks.renderPause();
    m_control->hide();
    co_return;
}

std::optional<WindowProps> AppWindow::captureNormalGeometry(const WindowProps &current) const
{
    // The size in these states is not the normal one, and saving it would overwrite the size to
    // restore.
    if (m_control->isMaximized() || m_control->isFullScreen() || m_control->isMinimized())
        return std::nullopt;
    const QRectF bounds = m_control->bounds();
    const double width = bounds.right() - bounds.left();
    const double height = bounds.bottom() - bounds.top();
    // A control without a window reports empty bounds and ends here with 0x0. NaN needs the
    // separate test because it compares false with "<= 0".
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return std::nullopt;
    // Starts from the given record, so fields other than width and height are passed on unchanged.
    WindowProps out = current;
    out.width = width;
    out.height = height;
    return out;
}

QCoro::Task<> AppWindow::showInitFailure()
{
    try {
        m_control->ensureInitialized();
        // A window that is already visible keeps its size and position.
        if (m_control->isVisible())
            co_return;
        co_await m_control->waitUntilReadyToShow(kInitFailureSize, std::nullopt, true);
        m_control->show();
        m_control->focus();
    } catch (const std::exception &e) {
        // Standard exceptions end in the log, so a caller that is already handling a failed start
        // does not get a second error.
        commonPrint().log(QStringLiteral("show init failure window failed ") + exceptionText(e), LogLevel::warning);
    }
}

void AppWindow::toggleMaximized()
{
    // Full screen is tested first: a window that is also maximized leaves full screen on this
    // call.
    if (m_control->isFullScreen())
        m_control->setFullScreen(false);
    else if (m_control->isMaximized())
        m_control->unmaximize();
    else
        m_control->maximize();
}
