// The window facade: preparing, serial show and hide with the dock settling,
// normal geometry, the start-up failure window and maximise toggling.
#include "tray/window_control.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {
struct WindowRig {
    RecordingWindowControl control;
    QStringList hooks;
    AppWindow window{&control, AppWindowHooks{[this](bool f) { hooks << QStringLiteral("focused:%1").arg(f); },
                                              [this](bool low) { hooks << QStringLiteral("lowPower:%1").arg(low); },
                                              [this]() { hooks << QStringLiteral("render:resume"); },
                                              [this]() { hooks << QStringLiteral("render:pause"); }}};
};
} // namespace

TEST(AppWindowTest, PrepareBySystemVersion)
{
    FakeClock clock;
    for (int major : {10, 11}) {
        WindowRig rig;
        rig.window.init(major, WindowProps{});
        FakeClock::flush();
        QStringList expected{QStringLiteral("init")};
        if (major > 10)
            expected << QStringLiteral("titleBar:hidden");
        expected << QStringLiteral("maximizable") << QStringLiteral("ready:750x600 min 380x400") << QStringLiteral("preventClose:on");
        EXPECT_EQ(rig.control.calls, expected) << major;
        EXPECT_FALSE(rig.control.visible);
    }
    WindowRig stored;
    WindowProps props;
    props.width = 900;
    props.height = 700;
    props.top = 5;
    stored.window.init(11, props);
    FakeClock::flush();
    EXPECT_TRUE(stored.control.calls.contains(QStringLiteral("ready:900x700 min 380x400")));
}

TEST(AppWindowTest, SerialRequestsAndDockSettling)
{
    FakeClock clock;
    WindowRig rig;
    // Show, hide, show without waiting: in order, ending shown and in the dock.
    rig.window.show();
    rig.window.hide();
    Promise<> last = rig.window.show();
    FakeClock::flush();
    ASSERT_TRUE(last.isCompleted());
    EXPECT_EQ(rig.control.calls, (QStringList{QStringLiteral("show"), QStringLiteral("focus"), QStringLiteral("dock:in"),
                                              QStringLiteral("hide"), QStringLiteral("show"), QStringLiteral("focus"),
                                              QStringLiteral("dock:in")}));
    EXPECT_EQ(rig.hooks.mid(0, 3), (QStringList{QStringLiteral("focused:1"), QStringLiteral("lowPower:0"), QStringLiteral("render:resume")}));
    EXPECT_EQ(rig.hooks.mid(3, 3), (QStringList{QStringLiteral("focused:0"), QStringLiteral("lowPower:1"), QStringLiteral("render:pause")}));
    EXPECT_TRUE(rig.control.visible);
    // A show within the second cancelled the pending removal.
    clock.advance(1500);
    EXPECT_TRUE(rig.control.inDock);

    // Hiding within 1 s of a show: hidden at once, out of the dock at 1 s.
    rig.control.calls.clear();
    rig.window.show();
    FakeClock::flush();
    clock.advance(400);
    rig.window.hide();
    FakeClock::flush();
    EXPECT_FALSE(rig.control.visible);
    EXPECT_TRUE(rig.control.inDock);
    EXPECT_TRUE(rig.window.visibility().dockRemovalPending());
    clock.advance(599);
    EXPECT_TRUE(rig.control.inDock);
    clock.advance(1);
    FakeClock::flush();
    EXPECT_FALSE(rig.control.inDock);

    // Hiding a window shown long ago leaves the dock at once.
    rig.window.show();
    clock.advance(1000);
    rig.window.hide();
    FakeClock::flush();
    EXPECT_FALSE(rig.control.inDock);
}

TEST(AppWindowTest, NormalGeometryAndToggles)
{
    FakeClock clock;
    WindowRig rig;
    WindowProps stored;
    stored.width = 1;
    stored.height = 1;
    stored.top = 30;
    stored.left = 40;
    rig.control.rect = QRectF(10, 20, 820, 640);
    const auto normal = rig.window.captureNormalGeometry(stored);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->width, 820);
    EXPECT_EQ(normal->height, 640);
    EXPECT_EQ(normal->top, 30); // position stays as given
    EXPECT_EQ(normal->left, 40);

    for (bool RecordingWindowControl::*flag : {&RecordingWindowControl::maximized, &RecordingWindowControl::fullScreen,
                                               &RecordingWindowControl::minimized}) {
        rig.control.*flag = true;
        EXPECT_FALSE(rig.window.captureNormalGeometry(stored));
        rig.control.*flag = false;
    }
    rig.control.rect = QRectF(10, 20, 0, 640);
    EXPECT_FALSE(rig.window.captureNormalGeometry(stored));

    // Full screen is left rather than toggling maximised.
    rig.control.calls.clear();
    rig.control.fullScreen = true;
    rig.control.maximized = true;
    rig.window.toggleMaximized();
    rig.window.toggleMaximized();
    rig.window.toggleMaximized();
    EXPECT_EQ(rig.control.calls, (QStringList{QStringLiteral("fullScreen:off"), QStringLiteral("unmaximize"), QStringLiteral("maximize")}));

    // The failure window: nothing on a visible window, else 680 x 580 centred.
    rig.control.calls.clear();
    rig.control.visible = true;
    rig.window.showInitFailure();
    EXPECT_EQ(rig.control.calls, QStringList{QStringLiteral("init")});
    rig.control.visible = false;
    rig.control.calls.clear();
    rig.window.showInitFailure();
    FakeClock::flush();
    EXPECT_EQ(rig.control.calls, (QStringList{QStringLiteral("init"), QStringLiteral("ready:680x580 centred"), QStringLiteral("show"),
                                              QStringLiteral("focus")}));

    // Close turns prevent-close off first.
    rig.control.calls.clear();
    rig.window.close();
    EXPECT_EQ(rig.control.calls, (QStringList{QStringLiteral("preventClose:off"), QStringLiteral("close")}));
}
