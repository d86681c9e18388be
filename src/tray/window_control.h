#pragma once
// The main window as the desktop sees it: `WindowControl` is the platform's
// window facility (a Qt one over a QWindow, and a recording one for tests);
// `AppWindow` is the application's single facade over it (prepare, serial
// show and hide with the dock settling, close, normal geometry, the bare
// window of a failed start-up).

#include "foundation/async.h"
#include "foundation/timing.h"
#include "models/props.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <optional>

class QWindow;

enum class WindowEvent {
    close, // the close button while prevent-close is on
    shouldTerminate,
    activate,
    focus,
    blur,
    minimize,
    restore,
    maximize,
    unmaximize,
    enterFullScreen,
    leaveFullScreen,
    resize,
    resized,
    move,
    moved,
    docked,
    undocked,
};

class WindowControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void ensureInitialized() = 0;
    // Hides the title bar and keeps the window buttons.
    virtual void setTitleBarHidden(bool hidden) = 0;
    virtual void setMaximizable(bool maximizable) = 0;
    // Brings the window back to normal, applies the sizes (and centres it).
    virtual QCoro::Task<> waitUntilReadyToShow(QSizeF size, std::optional<QSizeF> minimumSize, bool center) = 0;
    virtual void setPreventClose(bool prevent) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual bool isMinimized() const = 0;
    virtual QRectF bounds() const = 0;
    virtual void startDragging() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    // True leaves the application out of the dock (a no-op on Linux).
    virtual void setSkipTaskbar(bool skip) = 0;

signals:
    void windowEvent(WindowEvent event);
};

// Over a QWindow: the close event is turned into `close` while prevent-close
// is on; state, move, resize and activation changes become window events.
class QtWindowControl final : public WindowControl {
    Q_OBJECT
public:
    explicit QtWindowControl(QWindow *window, QObject *parent = nullptr);
    // The window, when it exists only after the control (once).
    void setWindow(QWindow *window);

    void ensureInitialized() override {}
    void setTitleBarHidden(bool hidden) override;
    void setMaximizable(bool) override {}
    QCoro::Task<> waitUntilReadyToShow(QSizeF size, std::optional<QSizeF> minimumSize, bool center) override;
    void setPreventClose(bool prevent) override { m_preventClose = prevent; }
    void show() override;
    void focus() override;
    void hide() override;
    void close() override;
    bool isVisible() const override;
    bool isMaximized() const override;
    bool isFullScreen() const override;
    bool isMinimized() const override;
    QRectF bounds() const override;
    void startDragging() override;
    void maximize() override;
    void unmaximize() override;
    void setFullScreen(bool fullScreen) override;
    void setSkipTaskbar(bool) override {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
    bool m_preventClose = false;
    Qt::WindowStates m_lastState = Qt::WindowNoState;
};

// Records what was asked; the state is plain fields a test sets.
class RecordingWindowControl final : public WindowControl {
    Q_OBJECT
public:
    using WindowControl::WindowControl;

    void ensureInitialized() override { calls << QStringLiteral("init"); }
    void setTitleBarHidden(bool hidden) override { calls << (hidden ? QStringLiteral("titleBar:hidden") : QStringLiteral("titleBar:shown")); }
    void setMaximizable(bool m) override { calls << (m ? QStringLiteral("maximizable") : QStringLiteral("fixed")); }
    QCoro::Task<> waitUntilReadyToShow(QSizeF size, std::optional<QSizeF> minimumSize, bool center) override;
    void setPreventClose(bool prevent) override;
    void show() override;
    void focus() override { calls << QStringLiteral("focus"); }
    void hide() override;
    void close() override;
    bool isVisible() const override { return visible; }
    bool isMaximized() const override { return maximized; }
    bool isFullScreen() const override { return fullScreen; }
    bool isMinimized() const override { return minimized; }
    QRectF bounds() const override { return rect; }
    void startDragging() override { calls << QStringLiteral("drag"); }
    void maximize() override;
    void unmaximize() override;
    void setFullScreen(bool on) override;
    void setSkipTaskbar(bool skip) override;

    QStringList calls;
    bool visible = false;
    bool maximized = false;
    bool fullScreen = false;
    bool minimized = false;
    bool preventClose = false;
    bool inDock = true;
    QRectF rect{0, 0, 750, 600};
    QSizeF minimumSize;
};

// What showing and hiding switch besides the window (foreground or low-power
// behaviour); each may be left empty.
struct AppWindowHooks {
    std::function<void(bool)> setFocused;            // desktopWindowFocusedProvider
    std::function<void(bool)> setLowPowerUpdateMode; // refresh 5 s instead of 1 s
    std::function<void()> renderForceResume;
    std::function<void()> renderPause;
};

// Show and hide requests run one after another; the dock icon leaves only
// once the window was shown for at least 1 s.
class WindowVisibilityController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDockSettleMs = 1000;
    using Step = std::function<QCoro::Task<>()>;

    WindowVisibilityController(Step showStep, Step hideStep, std::function<void(bool skip)> setDockHidden,
                               QObject *parent = nullptr);

    Promise<> show();
    Promise<> hide();

    bool dockRemovalPending() const { return m_pendingDockRemoval; }
    bool dockTimerRunning() const { return m_dockTimer && m_dockTimer->isActive(); }

private:
    Promise<> enqueue(Step request);
    static QCoro::Task<> runQueued(QPointer<WindowVisibilityController> self, Promise<> previous, Promise<> own,
                                   Promise<> result, Step request);
    QCoro::Task<> runShow();
    QCoro::Task<> runHide();
    void onDockSettled();

    Step m_showStep;
    Step m_hideStep;
    std::function<void(bool)> m_setDockHidden;
    std::optional<Promise<>> m_tail;
    timing_detail::TimerPtr m_dockTimer;
    bool m_pendingDockRemoval = false;
};

class AppWindow : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF kMinimumSize{380, 400};
    static constexpr QSizeF kInitFailureSize{680, 580};

    AppWindow(WindowControl *control, AppWindowHooks hooks, QObject *parent = nullptr);

    // Prepares the hidden window: stored size, minimum 380 x 400, title bar
    // hidden above macOS 10, prevent-close on once ready.
    QCoro::Task<> init(int macosMajor, WindowProps stored);
    Promise<> show();
    Promise<> hide();
    // Prevent-close off, then the window closes for good.
    void close();
    // A copy with the current size, or none when maximised, full screen,
    // minimised or without a usable size.
    std::optional<WindowProps> captureNormalGeometry(const WindowProps &current) const;
    // The window of the start-up error screen; never fails.
    QCoro::Task<> showInitFailure();
    // Full screen: leave it; maximised: restore; else maximise.
    void toggleMaximized();

    WindowControl *control() const { return m_control; }
    WindowVisibilityController &visibility();

private:
    QCoro::Task<> showStep();
    QCoro::Task<> hideStep();

    WindowControl *m_control;
    AppWindowHooks m_hooks;
    std::unique_ptr<WindowVisibilityController> m_visibility;
};
