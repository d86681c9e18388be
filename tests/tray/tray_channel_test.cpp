// The "tray" channel: codec ids and item maps, signatures, the operation
// chain's message order, titles around show and hide, incoming calls.
#include "tray/tray.h"

#include "support/fake_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Every step of the chain resumes from the event loop: run it until quiet.
void settleTrayChain()
{
    for (int i = 0; i < 10; ++i)
        FakeClock::flush();
}

struct TrayRig {
    std::shared_ptr<RecordingTrayChannel> channel = std::make_shared<RecordingTrayChannel>();
    QStringList loaded;
    // Only the 1.0 and 2.0 images exist.
    Tray tray{channel,
              [this](const QString &path) -> std::optional<QByteArray> {
                  loaded << path;
                  if (path.contains(QLatin1String("3.0x")) || path.contains(QLatin1String("4.0x")))
                      return std::nullopt;
                  return path.toUtf8();
              },
              QStringLiteral("Dravik")};
};

TrayLayout sampleTrayLayout(const QString &label = QStringLiteral("Show"), bool checked = false, int *taps = nullptr)
{
    TrayLayout layout;
    layout.icon.asset = QStringLiteral("assets/images/icon.png");
    layout.toolTip = QStringLiteral("Dravik");
    QList<TrayMenuItem> shells;
    for (const char *name : {"Bash", "Fish", "Nushell", "CMD", "PowerShell"})
        shells << TrayMenuItem::action(QString::fromLatin1(name), [taps]() {
            if (taps)
                ++*taps;
        });
    layout.menu << TrayMenuItem::action(label, [taps]() {
        if (taps)
            *taps += 100;
    }) << TrayMenuItem::submenu(QStringLiteral("Copy"), shells)
              << TrayMenuItem::checkbox(QStringLiteral("Auto launch"), checked) << TrayMenuItem::separator();
    return layout;
}

} // namespace

TEST(TrayCodec, IdsDepthFirstAndItemMaps)
{
    const EncodedTray encoded = TrayCodec::encode(sampleTrayLayout());
    ASSERT_EQ(encoded.menu.size(), 4u);
    EXPECT_EQ(encoded.menu[0].dump(), R"({"id":1024,"type":"action","label":"Show","enabled":true})");
    EXPECT_EQ(encoded.menu[1]["id"], 1025);
    EXPECT_EQ(encoded.menu[1]["type"], "submenu");
    ASSERT_EQ(encoded.menu[1]["items"].size(), 5u);
    EXPECT_EQ(encoded.menu[1]["items"][0]["id"], 1026);
    EXPECT_EQ(encoded.menu[1]["items"][4]["id"], 1030);
    EXPECT_EQ(encoded.menu[2].dump(), R"({"id":1031,"type":"checkbox","label":"Auto launch","enabled":true,"checked":false})");
    EXPECT_EQ(encoded.menu[3].dump(), R"({"id":1032,"type":"separator"})");
    EXPECT_EQ(encoded.idTable.size(), 9);
    // Key order of a submenu map: id, type, label, enabled, items.
    EXPECT_EQ(encoded.menu[1].dump().substr(0, 55), R"({"id":1025,"type":"submenu","label":"Copy","enabled":tr)");

    // Same layout, same signature; any visible change, another one.
    EXPECT_EQ(encoded.signature, TrayCodec::encode(sampleTrayLayout()).signature);
    EXPECT_NE(encoded.signature, TrayCodec::encode(sampleTrayLayout(QStringLiteral("Open"))).signature);
    EXPECT_NE(encoded.signature, TrayCodec::encode(sampleTrayLayout(QStringLiteral("Show"), true)).signature);
    TrayLayout other = sampleTrayLayout();
    other.icon.asset = QStringLiteral("assets/images/icon_red.png");
    EXPECT_NE(encoded.signature, TrayCodec::encode(other).signature);
    EXPECT_EQ(QString::fromStdString(encoded.signature).left(20), QStringLiteral("{\"icon\":{\"asset\":\"as"));

    EXPECT_EQ(TrayCodec::variantAsset(QStringLiteral("assets/images/icon.png"), 2.0), QStringLiteral("assets/images/2.0x/icon.png"));
    EXPECT_EQ(TrayCodec::variantAsset(QStringLiteral("icon.png"), 3.0), QStringLiteral("3.0x/icon.png"));
    EXPECT_EQ(TrayCodec::variantAsset(QStringLiteral("icon.png"), 1.0), QStringLiteral("icon.png"));
}

TEST(TrayChannel, ShowOnceTitlesAndHide)
{
    FakeClock clock;
    TrayRig rig;
    // A title before the first show goes out with the show.
    rig.tray.setTitle(QStringLiteral("1 KB/s"));
    rig.tray.show(sampleTrayLayout());
    rig.tray.show(sampleTrayLayout());
    rig.tray.setTitle(QStringLiteral("1 KB/s"));
    settleTrayChain();
    ASSERT_EQ(rig.channel->methods(), QStringList{QStringLiteral("show")});
    const Json &show = rig.channel->calls[0].arguments;
    EXPECT_EQ(show["id"], "Dravik");
    EXPECT_EQ(show["title"], "1 KB/s");
    EXPECT_EQ(show["toolTip"], "Dravik");
    EXPECT_EQ(show["icon"]["position"], "leading");
    ASSERT_EQ(show["icon"]["reps"].size(), 2u); // 3.0x and 4.0x are missing
    EXPECT_EQ(show["icon"]["reps"][1]["scale"], 2.0);
    EXPECT_EQ(show["icon"]["reps"][1]["bytes"], QByteArray("assets/images/2.0x/icon.png").toBase64().toStdString());
    EXPECT_TRUE(rig.tray.isShown());

    // Several titles queued behind a slow operation: one message, the newest.
    rig.channel->gate = Promise<>();
    rig.tray.openMenu();
    rig.tray.setTitle(QStringLiteral("a"));
    rig.tray.setTitle(QStringLiteral("b"));
    settleTrayChain();
    rig.channel->gate.complete();
    settleTrayChain();
    rig.channel->calls.removeAt(1); // the openMenu
    EXPECT_EQ(rig.channel->methods(), (QStringList{QStringLiteral("show"), QStringLiteral("setTitle")}));
    EXPECT_EQ(rig.channel->calls.last().arguments["title"], "b");

    // After hide: no title is sent; the next show goes out, carrying it.
    rig.tray.hide();
    rig.tray.setTitle(QStringLiteral("c"));
    rig.tray.show(sampleTrayLayout());
    settleTrayChain();
    EXPECT_EQ(rig.channel->methods().mid(2), (QStringList{QStringLiteral("hide"), QStringLiteral("show")}));
    EXPECT_EQ(rig.channel->calls.last().arguments["title"], "c");
    EXPECT_TRUE(rig.tray.isShown());

    // openMenu only while shown; a refused show is sent again next time.
    rig.tray.openMenu();
    rig.tray.hide();
    rig.tray.openMenu();
    rig.channel->showAnswer = false;
    rig.tray.show(sampleTrayLayout());
    rig.tray.show(sampleTrayLayout());
    settleTrayChain();
    EXPECT_EQ(rig.channel->methods().mid(4),
              (QStringList{QStringLiteral("openMenu"), QStringLiteral("hide"), QStringLiteral("show"), QStringLiteral("show")}));
    EXPECT_EQ(rig.channel->calls.last().arguments["title"], ""); // hide forgot the title
    EXPECT_FALSE(rig.tray.isShown());
}

TEST(TrayChannel, FailureStaysWithItsOperation)
{
    FakeClock clock;
    TrayRig rig;
    rig.channel->failNext = QStringLiteral("platform gone");
    Promise<> failed = rig.tray.show(sampleTrayLayout());
    Promise<> next = rig.tray.show(sampleTrayLayout());
    settleTrayChain();
    ASSERT_TRUE(failed.isCompleted());
    EXPECT_TRUE(failed.hasError());
    ASSERT_TRUE(next.isCompleted());
    EXPECT_FALSE(next.hasError());
    EXPECT_EQ(rig.channel->methods(), (QStringList{QStringLiteral("show"), QStringLiteral("show")}));
    EXPECT_TRUE(rig.tray.isShown());
}

TEST(TrayChannel, IncomingCalls)
{
    FakeClock clock;
    TrayRig rig;
    int taps = 0;
    rig.tray.show(sampleTrayLayout(QStringLiteral("Show"), false, &taps));
    settleTrayChain();
    QList<TrayEvent> events;
    QObject::connect(&rig.tray, &Tray::event, [&events](TrayEvent e) { events << e; });

    auto select = [&](Json arguments) { rig.channel->deliver(QStringLiteral("onMenuItemSelected"), arguments); };
    select(Json{{"id", 1024}}); // the action
    select(Json{{"id", 1027}}); // the second shell
    select(Json{{"id", 1025}}); // the submenu: nothing
    select(Json{{"id", 1031}}); // a checkbox without a callback: still an event
    select(Json{{"id", 1032}}); // separator: nothing
    select(Json{{"id", 9999}});
    select(Json{{"id", "1024"}});
    select(Json::array({1024}));
    rig.channel->deliver(QStringLiteral("onIconActivated"), Json());
    rig.channel->deliver(QStringLiteral("onMenuRequested"), Json());
    rig.channel->deliver(QStringLiteral("somethingElse"), Json());
    EXPECT_EQ(taps, 101);
    EXPECT_EQ(events, (QList<TrayEvent>{TrayEvent::menuItemSelected, TrayEvent::menuItemSelected, TrayEvent::menuItemSelected,
                                        TrayEvent::iconActivated, TrayEvent::menuRequested}));

    // An identical rebuilt menu is not sent, but its new callbacks answer.
    int newTaps = 0;
    rig.tray.show(sampleTrayLayout(QStringLiteral("Show"), false, &newTaps));
    settleTrayChain();
    EXPECT_EQ(rig.channel->calls.size(), 1);
    select(Json{{"id", 1024}});
    EXPECT_EQ(newTaps, 100);
    EXPECT_EQ(taps, 101);
}
