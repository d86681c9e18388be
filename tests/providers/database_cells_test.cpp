/*
 * Tests how the Profiles cell shows an edit before its write has finished, and what it does when
 * that write fails. ScriptedStore plays the database: it keeps the callback through which Profiles
 * receives lists and holds writes back until finish() ends them in order. The tests edit, look at
 * the list at once, end the write, then check the list, the notifications and the toasts. The last
 * test runs the same path over a real database file.
 */
#include "providers/database_cells.h"

#include "database/database.h"
#include "l10n/l10n.h"
#include "providers/notifier.h"
#include "providers_fixture.h"
#include "support/test_util.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Leaves order unset, so an order seen later in a list must have come from the store.
Profile storedProfile(qint64 id, const QString &label)
{
    Profile p;
    p.id = id;
    p.label = label;
    return p;
}

QStringList labels(const QList<Profile> &profiles)
{
    QStringList out;
    for (const Profile &p : profiles)
        out.append(p.label);
    return out;
}

using providers_test::ToastRecorder;

// A store whose writes wait until the test lets each one succeed or fail.
class ScriptedStore final : public ProfilesStore {
public:
    // Keeps the callback so that a test can deliver lists as the database would. Profiles must
    // have called this before deliver is used, because an empty std::function throws.
    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override
    {
        deliver = std::move(onData);
        return std::make_unique<QObject>();
    }
    QCoro::Task<void> put(Profile) override { return pending(); }
    QCoro::Task<void> setAll(QList<Profile>) override { return pending(); }
    QCoro::Task<void> remove(qint64) override { return pending(); }

    // Ends the oldest write.
    void finish(bool ok)
    {
        // The copy shares its state with the promise that pending() awaits, so ending it here
        // resumes that write. At least one write must be waiting.
        Promise<> p = writes.front();
        writes.pop_front();
        if (ok)
            p.complete();
        else
            p.failWith(AppException("disk full"));
        // Lets queued continuations run, so the caller sees the list after the outcome was
        // handled.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::function<void(const QList<Profile> &)> deliver;
    std::deque<Promise<>> writes;

private:
    // QCoro tasks start eagerly, so the promise is queued before put(), setAll() or remove()
    // returns.
    QCoro::Task<void> pending()
    {
        Promise<> p;
        writes.push_back(p);
        co_await p;
    }
};

} // namespace

TEST(Profiles, FailedWriteRollsBackOnceWithOneToast)
{
    ToastRecorder recorder;
    auto store = std::make_shared<ScriptedStore>();
    auto profiles = std::make_shared<Profiles>(store);
    store->deliver({storedProfile(1, "a")});
    int calls = 0;
    auto sub = profiles->listen([&] { ++calls; });

    profiles->put(storedProfile(2, "a")); // a new id goes first, with a unique label
    EXPECT_EQ(labels(profiles->list()), (QStringList{"a(1)", "a"}));
    store->finish(false);
    EXPECT_EQ(labels(profiles->list()), QStringList{"a"});
    // One call for the edit shown at once and one for the rollback; the first delivery came before
    // listen().
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(recorder.toasts.size(), 1);
    EXPECT_EQ(recorder.toasts[0].first, MessageLevel::error);
    EXPECT_EQ(recorder.toasts[0].second, appLocalizations().databaseWriteFailedTip());
}

TEST(Profiles, FailedWriteDoesNotRollBackOverANewerList)
{
    ToastRecorder recorder;
    auto store = std::make_shared<ScriptedStore>();
    auto profiles = std::make_shared<Profiles>(store);
    store->deliver({storedProfile(1, "a")});

    profiles->put(storedProfile(2, "b"));
    profiles->put(storedProfile(3, "c")); // the user's second edit
    store->finish(false);           // the first write fails
    // Restoring the list from before the first write, just "a", would also drop the newer "c".
    EXPECT_EQ(labels(profiles->list()), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(recorder.toasts.size(), 1);
    store->finish(true);
    EXPECT_EQ(labels(profiles->list()), (QStringList{"c", "b", "a"}));

    // A database delivery with equal contents replaces the held list without
    // notifying; a write failing after it no longer owns the list.
    profiles->put(storedProfile(4, "d"));
    int calls = 0;
    auto sub = profiles->listen([&] { ++calls; });
    store->deliver(profiles->list());
    store->finish(false);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(profiles->list().size(), 4);
    EXPECT_EQ(recorder.toasts.size(), 2);
}

TEST(Profiles, FailedDeleteRollsBackAndReachesTheCaller)
{
    ToastRecorder recorder;
    auto store = std::make_shared<ScriptedStore>();
    auto profiles = std::make_shared<Profiles>(store);
    store->deliver({storedProfile(1, "a"), storedProfile(2, "b")});

    bool failed = false;
    // The profiles pointer and the flag are parameters, not captures: the closure dies after this
    // statement while the coroutine still waits.
    auto deleting = [](std::shared_ptr<Profiles> cell, bool *flag) -> QCoro::Task<void> {
        try {
            co_await cell->del(1);
        } catch (const AppException &) {
            *flag = true;
        }
    }(profiles, &failed);
    EXPECT_EQ(labels(profiles->list()), QStringList{"b"});
    store->finish(false);
    EXPECT_TRUE(testutil::waitUntil([&] { return failed; }));
    EXPECT_EQ(labels(profiles->list()), (QStringList{"a", "b"}));
    EXPECT_TRUE(recorder.toasts.isEmpty()); // the caller decides
}

// Over a real database file: an edit shows at once, then the stored list
// (in stored order) replaces it.
TEST(Profiles, DatabaseDeliversTheStoredList)
{
    QTemporaryDir dir;
    Database database(dir.path());
    auto profiles = std::make_shared<Profiles>(makeDatabaseProfilesStore(database));
    profiles->setAndReorder({storedProfile(5, "five"), storedProfile(6, "six")});
    EXPECT_EQ(labels(profiles->list()), (QStringList{"five", "six"}));
    // The size is already 2 from the edit itself; order 0 proves that the stored list has arrived.
    ASSERT_TRUE(testutil::waitUntil([&] { return profiles->list().size() == 2 && profiles->list()[0].order == 0; }))
        << labels(profiles->list()).join(",").toStdString() << " " << profiles->list()[0].order.value_or(-1);

    Profile fresh = storedProfile(7, "seven");
    fresh.selectedMap.insert("G", "hk");
    profiles->put(fresh); // no order: first at once, last once stored
    EXPECT_EQ(labels(profiles->list()), (QStringList{"seven", "five", "six"}));
    ASSERT_TRUE(testutil::waitUntil([&] { return labels(profiles->list()) == QStringList{"five", "six", "seven"}; }));
    EXPECT_EQ(profiles->list()[2].selectedMap.value("G"), "hk");
    // The cell lets go before the database closes, and the directory, declared first, is removed
    // last.
    profiles->dispose();
    QCoro::waitFor(database.close());
}
