/*
 * Derives two profile lookups from the same list through findProfile: the family takes its id from
 * the key it is asked for, the current profile from the id cell. The remote configuration has no
 * source cell, so the holder's changed signal is turned into an invalidation instead.
 */
#include "providers/profile_cells.h"

using cells::Derived;

namespace {
std::optional<Profile> findProfile(const cells::Shared<QList<Profile>> &profiles, const std::optional<qint64> &id)
{
    if (!id)
        return std::nullopt;
    return ProfilesExt::getProfile(*profiles, *id);
}
} // namespace

ProfileCells::ProfileCells(std::shared_ptr<Profiles> profiles,
                           std::shared_ptr<cells::Cell<std::optional<qint64>>> currentProfileId,
                           RemoteConfigHolder *remoteConfigs)
    : profile(QStringLiteral("profileProvider"),
              [profiles](const std::optional<qint64> &id, const QString &name) {
                  return Derived<std::optional<Profile>>::create(
                      name, [id](const cells::Shared<QList<Profile>> &list) { return findProfile(list, id); }, profiles);
              })
{
    currentProfile = Derived<std::optional<Profile>>::create(QStringLiteral("currentProfileProvider"), findProfile,
                                                            profiles, currentProfileId);
    // The compute function may outlive the holder; the QPointer then reads null and the cell
    // yields no configuration.
    QPointer<RemoteConfigHolder> holder(remoteConfigs);
    remoteConfig = std::make_shared<Derived<std::optional<RemoteConfig>>>(
        QStringLiteral("remoteConfigProvider"),
        [holder]() { return holder ? holder->current() : std::optional<RemoteConfig>(); });
    if (remoteConfigs) {
        // Held weakly so the connection does not keep the cell alive. With m_context as receiver,
        // the connection ends when this object is destroyed.
        std::weak_ptr<Derived<std::optional<RemoteConfig>>> cell = remoteConfig;
        QObject::connect(remoteConfigs, &RemoteConfigHolder::changed, &m_context, [cell]() {
            if (auto c = cell.lock())
                c->invalidate();
        });
    }
}

void ProfileCells::dispose()
{
    profile.dispose();
    currentProfile->dispose();
    remoteConfig->dispose();
}
