/*
 * Checks the cells derived from the profile list, the selected id and the remote config holder,
 * mainly that they notify only when their own content changes. A stub store captures the callback
 * that Profiles registers, and the test calls it to play the part of a changed list. Selection
 * changes go through the id cell, config changes through the holder.
 */
#include "providers/profile_cells.h"

#include <gtest/gtest.h>

namespace {

// A store that only delivers what the test gives it.
class ProfileListStore final : public ProfilesStore {
public:
    // Keeps the callback and sends no initial list; the returned object is only a handle. Calling
    // deliver before this has run would throw, because an empty std::function cannot be called.
    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override
    {
        deliver = std::move(onData);
        return std::make_unique<QObject>();
    }
    // Writes complete without storing anything or calling deliver.
    QCoro::Task<void> put(Profile) override { co_return; }
    QCoro::Task<void> setAll(QList<Profile>) override { co_return; }
    QCoro::Task<void> remove(qint64) override { co_return; }
    std::function<void(const QList<Profile> &)> deliver;
};

Profile labelledProfile(qint64 id, const QString &label)
{
    Profile p;
    p.id = id;
    p.label = label;
    return p;
}

} // namespace

TEST(ProfileCells, CurrentProfileFollowsOnlyItsOwnRecord)
{
    auto store = std::make_shared<ProfileListStore>();
    auto profiles = std::make_shared<Profiles>(store);
    auto currentId = std::make_shared<cells::Cell<std::optional<qint64>>>("currentProfileIdProvider", 1);
    RemoteConfigHolder holder;
    ProfileCells cells(profiles, currentId, &holder);
    store->deliver({labelledProfile(1, "a"), labelledProfile(2, "b")});
    ASSERT_TRUE(cells.currentProfile->value());
    EXPECT_EQ(cells.currentProfile->value()->label, "a");

    int calls = 0;
    auto sub = cells.currentProfile->listen([&] { ++calls; });
    // Record 1 arrives as a new object with equal content, so the comparison is by value.
    store->deliver({labelledProfile(1, "a"), labelledProfile(2, "renamed")}); // another profile changed
    EXPECT_EQ(calls, 0);
    Profile selected = labelledProfile(1, "a");
    // Id and label stay the same here, so the map entry alone must count as a change.
    selected.selectedMap.insert("G", "hk");
    store->deliver({selected, labelledProfile(2, "renamed")});
    EXPECT_EQ(calls, 1);

    currentId->set(42); // no profile has it
    EXPECT_FALSE(cells.currentProfile->value().has_value());

    auto byId = cells.profile(2);
    EXPECT_EQ(byId->name(), "profileProvider(2)");
    EXPECT_EQ(byId->value()->label, "renamed");
    // A null id still yields a usable cell, one with an empty value.
    EXPECT_FALSE(cells.profile(std::nullopt)->value().has_value());
}

TEST(ProfileCells, RemoteConfigIsReadAgainOnlyWhenTheHolderChanges)
{
    auto profiles = std::make_shared<Profiles>(std::make_shared<ProfileListStore>());
    auto currentId = std::make_shared<cells::Cell<std::optional<qint64>>>("currentProfileIdProvider");
    RemoteConfigHolder holder;
    ProfileCells cells(profiles, currentId, &holder);
    EXPECT_FALSE(cells.remoteConfig->value().has_value());
    int calls = 0;
    auto sub = cells.remoteConfig->listen([&] { ++calls; });
    RemoteConfig config;
    config.testUrl = "http://t";
    config.primaryColor = "#fff";
    holder.setCurrent(config);
    EXPECT_EQ(cells.remoteConfig->value()->testUrl, "http://t");
    holder.setCurrent(config); // the same content
    // Two sets but one call: the first goes from empty to a config, the second brings an equal
    // one.
    EXPECT_EQ(calls, 1);
}
