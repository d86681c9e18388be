#pragma once
// Reactions to the main window's events: close hides or exits by the
// setting, focus and blur switch foreground and low-power behaviour, the size
// is saved 120 ms after the last move or resize, and launch at login follows
// its setting through a 600 ms debounce. Also the rule of the 28-px header.

#include "models/props.h"
#include "tray/window_control.h"

#include <QObject>
#include <QPointer>

#include <functional>

// The custom header shows only in the mobile layout above macOS 10 (the
// system title bar is hidden there); overlays then sit 28 px lower.
namespace WindowHeaderRule {
inline constexpr int kHeaderHeight = 28;
bool showsHeader(int macosMajor, bool mobileLayout);
} // namespace WindowHeaderRule

struct WindowManagerDeps {
    AppWindow *window = nullptr;
    std::function<bool()> minimizeOnExit;
    std::function<QCoro::Task<>()> handleClose;
    std::function<QCoro::Task<>()> handleExit;
    std::function<bool()> isExiting;
    std::function<QCoro::Task<>()> updateTray;
    std::function<void()> savePreferencesDebounce;
    std::function<WindowProps()> windowSetting;
    std::function<void(const WindowProps &)> setWindowSetting;
    // Foreground (true) or background mode: the focused cell, the refresh
    // period and the render pause.
    std::function<void(bool)> setForeground;
    std::function<bool()> launchAtLoginAvailable;
    std::function<QCoro::Task<>(bool)> updateAutoLaunch;
};

class WindowManager : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kGeometryCaptureMs = 120;

    explicit WindowManager(WindowManagerDeps deps, QObject *parent = nullptr);
    ~WindowManager() override;

    // Listens to the platform's window events.
    void attach(WindowControl *control);
    void onWindowEvent(WindowEvent event);
    // The autoLaunch setting changed (debounced, 600 ms).
    void onAutoLaunchChanged(bool enabled);

    int geometryGeneration() const { return m_generation; }
    bool captureScheduled() const { return m_geometryTimer && m_geometryTimer->isActive(); }

private:
    void scheduleGeometryCapture();
    void invalidateGeometryCapture();
    void captureGeometry(int generation);
    void updateTrayAfterFrame();
    bool exiting() const { return m_deps.isExiting && m_deps.isExiting(); }
    void setForeground(bool foreground);
    QCoro::Task<> onClose();

    WindowManagerDeps m_deps;
    timing_detail::TimerPtr m_geometryTimer;
    int m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
