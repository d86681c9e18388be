// The core event bus: decoding, guarded dispatch, order and disposal.

#include "core/core_event_manager.h"
#include "core_calls_support.h"

namespace {

class ThrowingListener : public CoreEventListener {
public:
    void onLoaded(const QString &) override { throw std::runtime_error("listener broke"); }
};

CoreEvent event(CoreEventType type, Json data) { return CoreEvent{type, std::move(data)}; }

} // namespace

TEST(CoreEventManagerTest, AFailingListenerOrBadDataNeverStopsTheNextOne)
{
    IpcLogCapture log;
    CoreEventManager bus;
    ThrowingListener broken;
    RecordingListener first;
    RecordingListener second;
    bus.addListener(&broken);
    bus.addListener(&first);
    bus.addListener(&second);

    bus.sendEvent(event(CoreEventType::loaded, "p1"));
    bus.sendEvent(event(CoreEventType::delay, "not an object"));
    bus.sendEvent(event(CoreEventType::geoUpdate, {{"type", "GEOIP"}, {"updating", false}}));
    bus.sendEvent(event(CoreEventType::geoUpdate, {{"type", "ASN"}, {"updating", true}, {"skipped", true}, {"error", "e"}}));
    bus.sendEvent(event(CoreEventType::crash, "gone"));
    // Delivery waits until the adding code has finished.
    EXPECT_TRUE(first.lines.isEmpty());
    ASSERT_TRUE(testutil::waitUntil([&] { return second.lines.size() == 4; }));
    const QStringList expected{"loaded p1", "geo GEOIP done - -", "geo ASN updating skipped e", "crash gone"};
    EXPECT_EQ(first.lines, expected);
    EXPECT_EQ(second.lines, expected);
    EXPECT_EQ(log.countExact(QStringLiteral("Unable to dispatch Core event loaded: listener broke"), LogLevel::error), 1);
    // Wrong data shape: once per listener that reads it.
    EXPECT_EQ(log.count(QStringLiteral("Unable to dispatch Core event delay: "), LogLevel::error), 3);
}

TEST(CoreEventManagerTest, NothingIsDeliveredOrAddedAfterDisposeUntilReopened)
{
    CoreEventManager bus;
    RecordingListener early;
    RecordingListener late;
    bus.addListener(&early);
    bus.sendEvent(event(CoreEventType::loaded, "queued before dispose"));
    bus.dispose();
    bus.addListener(&late);
    bus.sendEvent(event(CoreEventType::loaded, "after"));
    bus.dispose();
    FakeClock::flush();
    QCoreApplication::processEvents();
    EXPECT_TRUE(early.lines.isEmpty());
    EXPECT_TRUE(late.lines.isEmpty());
    EXPECT_TRUE(bus.isClosed());

    // Reopened for a later run: empty, with none of the earlier listeners or
    // events; what is added now is delivered.
    bus.sendEvent(event(CoreEventType::loaded, "while closed"));
    bus.reopen();
    EXPECT_FALSE(bus.isClosed());
    RecordingListener next;
    bus.addListener(&next);
    bus.sendEvent(event(CoreEventType::loaded, "next run"));
    ASSERT_TRUE(testutil::waitUntil([&] { return !next.lines.isEmpty(); }));
    EXPECT_EQ(next.lines, QStringList{QStringLiteral("loaded next run")});
    EXPECT_TRUE(early.lines.isEmpty());
    EXPECT_TRUE(late.lines.isEmpty());
}

TEST(CoreEventManagerTest, DecodingOneObjectOrAListSkipsWhatCannotBeRead)
{
    IpcLogCapture log;
    const auto single = coreEventsFromData({{"type", "crash"}, {"data", "x"}});
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].type, CoreEventType::crash);
    const auto list = coreEventsFromData(Json::array({{{"type", "nope"}}, "text", {{"type", "loaded"}, {"data", "p"}}}));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].data, Json("p"));
    EXPECT_EQ(log.count(QStringLiteral("Unable to parse Core event: "), LogLevel::error), 1);
    EXPECT_TRUE(coreEventsFromData(nullptr).isEmpty());
}

namespace {

// Removes (or destroys) another listener when it gets its first event.
class RemovingListener : public RecordingListener {
public:
    RemovingListener(CoreEventManager &bus, std::function<void()> action) : m_bus(bus), m_action(std::move(action)) {}
    void onLoaded(const QString &name) override
    {
        RecordingListener::onLoaded(name);
        if (m_action) {
            auto action = std::move(m_action);
            m_action = nullptr;
            action();
        }
    }

private:
    CoreEventManager &m_bus;
    std::function<void()> m_action;
};

} // namespace

// Each event reaches the listeners registered when its dispatch began: one
// that an earlier listener removes still gets that event (and nothing later),
// one added meanwhile waits for the next event; a listener destroyed by an
// earlier one is never called.
TEST(CoreEventManagerTest, DispatchReachesTheListenersRegisteredWhenItBegan)
{
    CoreEventManager bus;
    RecordingListener removed;
    RecordingListener added;
    auto destroyed = std::make_unique<RecordingListener>();
    RecordingListener *destroyedRaw = destroyed.get();
    RemovingListener remover(bus, [&] {
        bus.removeListener(&removed);
        bus.removeListener(destroyedRaw);
        destroyed.reset();
        bus.addListener(&added);
    });
    bus.addListener(&remover);
    bus.addListener(&removed);
    bus.addListener(destroyedRaw);

    bus.sendEvent(event(CoreEventType::loaded, "first"));
    bus.sendEvent(event(CoreEventType::loaded, "second"));
    ASSERT_TRUE(testutil::waitUntil([&] { return remover.lines.size() == 2; }));
    EXPECT_EQ(removed.lines, QStringList{"loaded first"});
    EXPECT_EQ(added.lines, QStringList{"loaded second"});
    EXPECT_EQ(destroyed, nullptr);
}
