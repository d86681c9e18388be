// The window manager: the size saved 120 ms after the last move or resize,
// overtaken captures, close by the setting, launch at login debounced.
#include "manager/window_manager.h"
#include "manager/window_shell.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {
struct WindowManagerRig {
    RecordingWindowControl control;
    AppWindow window{&control, AppWindowHooks{}};
    QList<WindowProps> saved;
    WindowProps setting;
    QStringList events;
    bool minimizeOnExit = true;
    bool exiting = false;
    QList<bool> autoLaunchCalls;
    WindowManager manager{WindowManagerDeps{
        &window,
        [this] { return minimizeOnExit; },
        [this]() -> QCoro::Task<> {
            events << QStringLiteral("handleClose");
            co_return;
        },
        [this]() -> QCoro::Task<> {
            events << QStringLiteral("handleExit");
            co_return;
        },
        [this] { return exiting; },
        [this]() -> QCoro::Task<> {
            events << QStringLiteral("updateTray");
            co_return;
        },
        [this] { events << QStringLiteral("savePreferencesDebounce"); },
        [this] { return setting; },
        [this](const WindowProps &p) {
            setting = p;
            saved << p;
        },
        [this](bool fg) { events << (fg ? QStringLiteral("foreground") : QStringLiteral("background")); },
        [] { return true; },
        [this](bool on) -> QCoro::Task<> {
            autoLaunchCalls << on;
            co_return;
        },
    }};

    WindowManagerRig() { manager.attach(&control); }
    void emitEvent(WindowEvent e) { emit control.windowEvent(e); }
};
} // namespace

TEST(WindowManagerTest, GeometryCapturedAfterTheLastMoveOrResize)
{
    FakeClock clock;
    WindowManagerRig rig;
    rig.setting.top = 12;
    rig.control.rect = QRectF(0, 0, 800, 640);
    // A continuous drag: events every 50 ms for a second, one capture.
    for (int i = 0; i < 20; ++i) {
        rig.emitEvent(i % 2 ? WindowEvent::moved : WindowEvent::resized);
        rig.control.rect.setWidth(800 + i);
        clock.advance(50);
    }
    EXPECT_TRUE(rig.saved.isEmpty());
    clock.advance(69);
    EXPECT_TRUE(rig.saved.isEmpty());
    clock.advance(1);
    ASSERT_EQ(rig.saved.size(), 1);
    EXPECT_EQ(rig.saved[0].width, 819);
    EXPECT_EQ(rig.saved[0].height, 640);
    EXPECT_EQ(rig.saved[0].top, 12);
    clock.advance(1000);
    EXPECT_EQ(rig.saved.size(), 1);

    // Resize then maximise within 120 ms: nothing recorded.
    rig.emitEvent(WindowEvent::resize);
    clock.advance(60);
    rig.control.maximized = true;
    rig.emitEvent(WindowEvent::maximize);
    clock.advance(500);
    EXPECT_EQ(rig.saved.size(), 1);
    // Unmaximised later: the normal size again.
    rig.control.maximized = false;
    rig.control.rect = QRectF(0, 0, 700, 500);
    rig.emitEvent(WindowEvent::unmaximize);
    clock.advance(120);
    ASSERT_EQ(rig.saved.size(), 2);
    EXPECT_EQ(rig.saved[1].width, 700);

    // A capture whose window is full screen by then records nothing; minimise
    // cancels a pending capture.
    rig.emitEvent(WindowEvent::move);
    rig.control.fullScreen = true;
    clock.advance(120);
    rig.control.fullScreen = false;
    rig.emitEvent(WindowEvent::resized);
    rig.emitEvent(WindowEvent::minimize);
    clock.advance(500);
    EXPECT_EQ(rig.saved.size(), 2);
    EXPECT_FALSE(rig.manager.captureScheduled());
}

TEST(WindowManagerTest, EventReactions)
{
    FakeClock clock;
    WindowManagerRig rig;
    rig.emitEvent(WindowEvent::close);
    FakeClock::flush();
    EXPECT_EQ(rig.events, (QStringList{QStringLiteral("handleClose"), QStringLiteral("updateTray")}));

    rig.events.clear();
    rig.minimizeOnExit = false;
    rig.emitEvent(WindowEvent::close);
    FakeClock::flush();
    EXPECT_EQ(rig.events, QStringList{QStringLiteral("handleClose")});

    rig.events.clear();
    rig.emitEvent(WindowEvent::blur);
    rig.emitEvent(WindowEvent::focus);
    rig.emitEvent(WindowEvent::minimize);
    rig.emitEvent(WindowEvent::restore);
    FakeClock::flush();
    EXPECT_EQ(rig.events, (QStringList{QStringLiteral("background"), QStringLiteral("foreground"),
                                       QStringLiteral("savePreferencesDebounce"), QStringLiteral("background"),
                                       QStringLiteral("foreground"), QStringLiteral("updateTray")}));

    // An activation while hidden shows the window; while exiting, nothing.
    rig.emitEvent(WindowEvent::activate);
    FakeClock::flush();
    EXPECT_TRUE(rig.control.visible);
    rig.control.visible = false;
    rig.exiting = true;
    rig.events.clear();
    rig.emitEvent(WindowEvent::activate);
    rig.emitEvent(WindowEvent::focus);
    rig.emitEvent(WindowEvent::minimize);
    FakeClock::flush();
    EXPECT_FALSE(rig.control.visible);
    EXPECT_EQ(rig.events, (QStringList{QStringLiteral("savePreferencesDebounce"), QStringLiteral("background")}));

    rig.emitEvent(WindowEvent::shouldTerminate);
    FakeClock::flush();
    EXPECT_EQ(rig.events.last(), QStringLiteral("handleExit"));

    // The header rule.
    EXPECT_TRUE(WindowHeaderRule::showsHeader(11, true));
    EXPECT_FALSE(WindowHeaderRule::showsHeader(11, false));
    EXPECT_FALSE(WindowHeaderRule::showsHeader(10, true));
}

TEST(WindowManagerTest, LaunchAtLoginDebounced)
{
    FakeClock clock;
    WindowManagerRig rig;
    rig.manager.onAutoLaunchChanged(true);
    clock.advance(300);
    rig.manager.onAutoLaunchChanged(false);
    clock.advance(300);
    rig.manager.onAutoLaunchChanged(true);
    clock.advance(599);
    EXPECT_TRUE(rig.autoLaunchCalls.isEmpty());
    clock.advance(1);
    FakeClock::flush();
    EXPECT_EQ(rig.autoLaunchCalls, QList<bool>{true});
}

TEST(WindowManagerTest, ShellSeamForTheSystemAction)
{
    FakeClock clock;
    RecordingWindowControl control;
    AppWindow window(&control, AppWindowHooks{});
    WindowTrayShell shell(&window, nullptr);
    EXPECT_TRUE(shell.hasWindow());
    EXPECT_FALSE(shell.hasTray());
    control.visible = true;
    shell.hideWindow();
    FakeClock::flush();
    EXPECT_FALSE(control.visible);
    control.rect = QRectF(0, 0, 640, 480);
    ASSERT_TRUE(shell.captureNormalGeometry(WindowProps{}));
    EXPECT_EQ(shell.captureNormalGeometry(WindowProps{})->width, 640);
    shell.closeWindow();
    EXPECT_EQ(control.calls.mid(control.calls.size() - 2), (QStringList{QStringLiteral("preventClose:off"), QStringLiteral("close")}));
    WindowTrayShell none(nullptr, nullptr);
    EXPECT_FALSE(none.captureNormalGeometry(WindowProps{}));
}
