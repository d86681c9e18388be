// The status-bar item: icon colours, the menu by state, the environment lines
// of each shell with and without credentials, and the title at most every 3 s
// without ever staying stale.
#include "manager/tray_manager.h"

#include "foundation/errors.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct AppTrayRig {
    std::shared_ptr<RecordingTrayChannel> channel = std::make_shared<RecordingTrayChannel>();
    Tray tray{channel, [](const QString &) -> std::optional<QByteArray> { return QByteArray("png"); }, QStringLiteral("Dravik")};
    QStringList clipboard;
    QStringList actions;
    std::optional<std::pair<QString, QString>> credentials;
    AppTray appTray{&tray, AppTrayActions{[this] { actions << QStringLiteral("show"); },
                                          [this] { actions << QStringLiteral("speed"); },
                                          [this] { actions << QStringLiteral("tun"); },
                                          [this] { actions << QStringLiteral("systemProxy"); },
                                          [this] { actions << QStringLiteral("autoLaunch"); },
                                          [this] { actions << QStringLiteral("exit"); },
                                          [this](const QString &text) { clipboard << text; },
                                          [this] { return credentials; }}};

    QStringList titlesSent() const
    {
        QStringList out;
        for (const auto &call : channel->calls) {
            if (call.method == QLatin1String("setTitle"))
                out << QString::fromStdString(call.arguments["title"].get<std::string>());
        }
        return out;
    }
};

Traffic trayRate(double up, double down)
{
    Traffic t;
    t.up = up;
    t.down = down;
    return t;
}

} // namespace

TEST(TrayEnvTest, CopyTextsPerShell)
{
    const std::pair<QString, QString> user{QStringLiteral("me"), QStringLiteral("p@ss w'rd$")};
    struct Case {
        EnvShell shell;
        const char *plain;
        const char *withCredentials;
    };
    const QList<Case> cases{
        {EnvShell::bash, "export http_proxy=http://127.0.0.1:7890 https_proxy=http://127.0.0.1:7890 all_proxy=http://127.0.0.1:7890",
         "export http_proxy='http://me:p%40ss%20w%27rd%24@127.0.0.1:7890' https_proxy='http://me:p%40ss%20w%27rd%24@127.0.0.1:7890' "
         "all_proxy='http://me:p%40ss%20w%27rd%24@127.0.0.1:7890'"},
        {EnvShell::fish,
         "set -x http_proxy http://127.0.0.1:7890; set -x https_proxy http://127.0.0.1:7890; set -x all_proxy http://127.0.0.1:7890",
         "set -x http_proxy 'http://me:p%40ss%20w%27rd%24@127.0.0.1:7890'; set -x https_proxy 'http://me:p%40ss%20w%27rd%24@127.0.0.1:7890'; "
         "set -x all_proxy 'http://me:p%40ss%20w%27rd%24@127.0.0.1:7890'"},
        {EnvShell::nushell,
         R"(load-env { http_proxy: "http://127.0.0.1:7890", https_proxy: "http://127.0.0.1:7890", all_proxy: "http://127.0.0.1:7890" })",
         R"(load-env { http_proxy: "http://me:p%40ss%20w%27rd%24@127.0.0.1:7890", https_proxy: "http://me:p%40ss%20w%27rd%24@127.0.0.1:7890", all_proxy: "http://me:p%40ss%20w%27rd%24@127.0.0.1:7890" })"},
        {EnvShell::cmd, "set http_proxy=http://127.0.0.1:7890\r\nset https_proxy=http://127.0.0.1:7890",
         "set \"http_proxy=http://me:p%40ss%20w%27rd%24@127.0.0.1:7890\"\r\nset \"https_proxy=http://me:p%40ss%20w%27rd%24@127.0.0.1:7890\""},
        {EnvShell::powershell, R"($env:HTTP_PROXY="http://127.0.0.1:7890"; $env:HTTPS_PROXY="http://127.0.0.1:7890")",
         R"($env:HTTP_PROXY="http://me:p%40ss%20w%27rd%24@127.0.0.1:7890"; $env:HTTPS_PROXY="http://me:p%40ss%20w%27rd%24@127.0.0.1:7890")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(TrayEnv::shellLabel(c.shell).toStdString());
        EXPECT_EQ(TrayEnv::copyText(c.shell, 7890, std::nullopt), QString::fromUtf8(c.plain));
        EXPECT_EQ(TrayEnv::copyText(c.shell, 7890, user), QString::fromUtf8(c.withCredentials));
        EXPECT_EQ(TrayEnv::shellFromLabel(TrayEnv::shellLabel(c.shell).toUpper()), c.shell);
    }

    // Through the menu: the shells' submenu copies with the state's port and
    // the credentials of that moment.
    FakeClock clock;
    AppTrayRig rig;
    TrayState state;
    state.port = 7890;
    rig.appTray.update(Traffic{}, state);
    FakeClock::flush();
    rig.channel->deliver(QStringLiteral("onMenuItemSelected"), Json{{"id", 1029}}); // Fish
    rig.credentials = user;
    rig.channel->deliver(QStringLiteral("onMenuItemSelected"), Json{{"id", 1031}}); // CMD
    ASSERT_EQ(rig.clipboard.size(), 2);
    EXPECT_EQ(rig.clipboard[0], TrayEnv::copyText(EnvShell::fish, 7890, std::nullopt));
    EXPECT_EQ(rig.clipboard[1], TrayEnv::copyText(EnvShell::cmd, 7890, user));
}

TEST(AppTrayTest, IconAndMenuByState)
{
    struct Case {
        bool start, systemProxy, tun;
        const char *asset;
    };
    for (const Case &c : {Case{true, true, true, "assets/images/icon_red.png"}, Case{true, true, false, "assets/images/icon_blue.png"},
                          Case{true, false, true, "assets/images/icon_green.png"}, Case{true, false, false, "assets/images/icon.png"},
                          Case{false, true, true, "assets/images/icon.png"}}) {
        TrayState state;
        state.isStart = c.start;
        state.systemProxy = c.systemProxy;
        state.tunEnable = c.tun;
        EXPECT_EQ(AppTray::iconAsset(state), QString::fromLatin1(c.asset));
    }

    FakeClock clock;
    AppTrayRig rig;
    TrayState running;
    running.isStart = true;
    running.tunEnable = true;
    running.systemProxy = true;
    auto labels = [](const Json &menu) {
        QStringList out;
        for (const Json &item : menu)
            out << QString::fromStdString(item.value("label", std::string("-")));
        return out;
    };
    const EncodedTray on = TrayCodec::encode(rig.appTray.buildLayout(running));
    EXPECT_EQ(labels(on.menu), (QStringList{QStringLiteral("Show"), QStringLiteral("Speed statistics"), QStringLiteral("TUN"),
                                            QStringLiteral("System proxy"), QStringLiteral("-"), QStringLiteral("Auto launch"),
                                            QStringLiteral("Copying environment variables"), QStringLiteral("-"), QStringLiteral("Exit")}));
    EXPECT_EQ(on.menu[2]["checked"], true);
    TrayState stopped = running;
    stopped.isStart = false;
    const EncodedTray off = TrayCodec::encode(rig.appTray.buildLayout(stopped));
    EXPECT_EQ(labels(off.menu), (QStringList{QStringLiteral("Show"), QStringLiteral("Speed statistics"), QStringLiteral("Auto launch"),
                                             QStringLiteral("Copying environment variables"), QStringLiteral("-"), QStringLiteral("Exit")}));

    // Menu items reach the actions.
    rig.appTray.update(Traffic{}, running);
    FakeClock::flush();
    for (int id : {1024, 1025, 1026, 1027, 1029, 1037})
        rig.channel->deliver(QStringLiteral("onMenuItemSelected"), Json{{"id", id}});
    EXPECT_EQ(rig.actions, (QStringList{QStringLiteral("show"), QStringLiteral("speed"), QStringLiteral("tun"),
                                        QStringLiteral("systemProxy"), QStringLiteral("autoLaunch"), QStringLiteral("exit")}));

    // After shutdown a late state change shows nothing.
    rig.appTray.shutdown();
    FakeClock::flush();
    const int calls = int(rig.channel->calls.size());
    rig.appTray.update(Traffic{}, stopped);
    rig.appTray.updateTitle(true, trayRate(1, 1));
    FakeClock::flush();
    EXPECT_EQ(rig.channel->calls.size(), calls);
    EXPECT_EQ(rig.channel->calls.last().method, QStringLiteral("hide"));
}

TEST(AppTrayTest, TitleAtMostEveryThreeSecondsNeverStale)
{
    FakeClock clock;
    AppTrayRig rig;
    TrayState state;
    state.isStart = true;
    state.showTrayTitle = true;
    rig.appTray.update(trayRate(1024, 2048), state);
    FakeClock::flush();
    const QString first = TrafficExt::trayTitle(trayRate(1024, 2048));
    // The first title follows the show at once.
    EXPECT_EQ(rig.channel->methods(), (QStringList{QStringLiteral("show"), QStringLiteral("setTitle")}));
    EXPECT_EQ(rig.titlesSent(), QStringList{first});

    // One-second samples: at most one title per 3 s, equal texts not again.
    rig.appTray.updateTitle(true, trayRate(1024, 2048));
    for (int s = 1; s <= 6; ++s) {
        clock.advance(1000);
        rig.appTray.updateTitle(true, trayRate(1024 * s, 2048));
        FakeClock::flush();
    }
    // Sent at 0, 3 and 6 s: each time the newest change of the window
    // before (the samples at 2 s and 5 s); the 6 s sample waits.
    EXPECT_EQ(rig.titlesSent(), (QStringList{first, TrafficExt::trayTitle(trayRate(1024 * 2, 2048)),
                                             TrafficExt::trayTitle(trayRate(1024 * 5, 2048))}));

    // A change inside the window goes out when the window ends (at 9 s).
    clock.advance(1000);
    rig.appTray.updateTitle(true, trayRate(7 * 1024, 2048));
    FakeClock::flush();
    EXPECT_EQ(rig.titlesSent().size(), 3);
    clock.advance(1999);
    EXPECT_EQ(rig.titlesSent().size(), 3);
    clock.advance(1);
    FakeClock::flush();
    EXPECT_EQ(rig.titlesSent().last(), TrafficExt::trayTitle(trayRate(7 * 1024, 2048)));

    // The proxy stops inside the window: the zero title is sent at once.
    clock.advance(500);
    TrayState stopped = state;
    stopped.isStart = false;
    rig.appTray.update(trayRate(9 * 1024, 2048), stopped);
    FakeClock::flush();
    EXPECT_EQ(rig.titlesSent().last(), TrafficExt::trayTitle(Traffic{}));
    // Samples that trail in after the stop still end with the newest value.
    clock.advance(100);
    rig.appTray.updateTitle(true, trayRate(5, 5));
    rig.appTray.updateTitle(true, Traffic{});
    clock.advance(5000);
    FakeClock::flush();
    EXPECT_EQ(rig.titlesSent().last(), TrafficExt::trayTitle(Traffic{}));

    // Off clears at once; on again sends at once.
    const int before = int(rig.titlesSent().size());
    rig.appTray.updateTitle(false, trayRate(1, 1));
    rig.appTray.updateTitle(true, trayRate(3, 3));
    FakeClock::flush();
    EXPECT_EQ(rig.titlesSent().mid(before), (QStringList{QString(), TrafficExt::trayTitle(trayRate(3, 3))}));
}

TEST(TrayManagerTest, EventsAndUpdates)
{
    FakeClock clock;
    AppTrayRig rig;
    QStringList calls;
    bool failUpdate = false;
    TrayManager manager(&rig.tray, &rig.appTray,
                        TrayManagerDeps{[&] { calls << QStringLiteral("render:resume"); }, [&] { calls << QStringLiteral("render:active"); },
                                        [&] { calls << QStringLiteral("window:show"); },
                                        [&]() -> QCoro::Task<> {
                                            calls << QStringLiteral("updateTray");
                                            if (failUpdate)
                                                throwError(MessageException(QStringLiteral("no tray")));
                                            co_return;
                                        }});
    rig.appTray.update(Traffic{}, TrayState{});
    FakeClock::flush();

    // Platform clicks.
    rig.channel->deliver(QStringLiteral("onIconActivated"), Json());
    rig.channel->deliver(QStringLiteral("onMenuRequested"), Json());
    rig.channel->deliver(QStringLiteral("onMenuItemSelected"), Json{{"id", 1024}});
    FakeClock::flush();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("render:resume"), QStringLiteral("window:show"), QStringLiteral("render:active")}));
    EXPECT_EQ(rig.channel->methods().last(), QStringLiteral("openMenu"));

    // The first state and the first language only record; changes update.
    calls.clear();
    TrayState state;
    manager.onTrayStateChanged(state);
    manager.onTrayStateChanged(state);
    manager.onLocaleChanged(std::nullopt);
    manager.onLocaleChanged(QStringLiteral("en"));
    EXPECT_TRUE(calls.isEmpty());
    state.port = 7891;
    manager.onTrayStateChanged(state);
    manager.onLocaleChanged(QStringLiteral("zh_CN"));
    FakeClock::flush();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("updateTray"), QStringLiteral("updateTray")}));

    // A failing update is logged, nothing escapes.
    failUpdate = true;
    state.port = 7892;
    manager.onTrayStateChanged(state);
    FakeClock::flush();
    EXPECT_EQ(calls.size(), 3);

    // Title state: the first value always goes through, equal ones do not.
    TrayTitleState title;
    title.showTrayTitle = true;
    title.traffic = trayRate(2048, 0);
    manager.onTitleStateChanged(title);
    manager.onTitleStateChanged(title);
    FakeClock::flush();
    EXPECT_EQ(rig.titlesSent(), QStringList{TrafficExt::trayTitle(trayRate(2048, 0))});
}

TEST(AppTrayTest, TheExitShowsClosingUntilShutdown)
{
    FakeClock clock;
    AppTrayRig rig;
    TrayState running;
    running.isStart = true;
    running.showTrayTitle = true;
    rig.appTray.update(trayRate(1024, 2048), running);
    FakeClock::flush();
    ASSERT_FALSE(rig.titlesSent().isEmpty());

    rig.appTray.showClosing();
    FakeClock::flush();
    // The item stays and says so: its tool tip and one disabled row; the speed title is cleared.
    const auto shown = std::find_if(rig.channel->calls.crbegin(), rig.channel->calls.crend(),
                                    [](const auto &call) { return call.method == QLatin1String("show"); });
    ASSERT_NE(shown, rig.channel->calls.crend());
    const QString closing = QStringLiteral("Closing… restoring the network settings");
    EXPECT_EQ(QString::fromStdString(shown->arguments["toolTip"].get<std::string>()), QStringLiteral("Dravik\n") + closing);
    ASSERT_EQ(shown->arguments["menu"].size(), 1u);
    EXPECT_EQ(QString::fromStdString(shown->arguments["menu"][0]["label"].get<std::string>()), closing);
    EXPECT_EQ(shown->arguments["menu"][0]["enabled"], false);
    EXPECT_EQ(rig.titlesSent().last(), QString());

    // Later state changes no longer reach it; the shutdown still hides it.
    const int calls = int(rig.channel->calls.size());
    rig.appTray.update(Traffic{}, running);
    rig.appTray.updateTitle(true, trayRate(1, 1));
    clock.advance(5000);
    FakeClock::flush();
    EXPECT_EQ(rig.channel->calls.size(), calls);
    rig.appTray.shutdown();
    FakeClock::flush();
    EXPECT_EQ(rig.channel->calls.last().method, QStringLiteral("hide"));
}
