#include "providers/database_cells.h"

#include "database/database.h"
#include "database/profiles_dao.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"
#include "providers/notifier.h"

void reportOptimisticFailure(const std::exception_ptr &error)
{
    commonPrint().log(QStringLiteral("Optimistic database write failed: ") + compactError(error), LogLevel::warning);
    showToast(MessageLevel::error, appLocalizations().databaseWriteFailedTip());
}

// ---- the profile list in the database ----

namespace {

class DatabaseProfilesStore final : public ProfilesStore {
public:
    explicit DatabaseProfilesStore(Database &database) : m_database(&database) {}

    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override
    {
        return m_database->profilesDao().all().watch(onData, [](std::exception_ptr error) {
            commonPrint().log(QStringLiteral("profiles query failed: ") + compactError(error), LogLevel::warning);
        });
    }
    QCoro::Task<void> put(Profile profile) override
    {
        QCoro::Task<qint64> writing = m_database->profilesDao().put(std::move(profile));
        co_await std::move(writing);
    }
    QCoro::Task<void> setAll(QList<Profile> profiles) override
    {
        QCoro::Task<void> writing = m_database->profilesDao().setAll(std::move(profiles));
        co_await std::move(writing);
    }
    QCoro::Task<void> remove(qint64 id) override
    {
        QCoro::Task<qint64> writing = m_database->profilesDao().remove(id);
        co_await std::move(writing);
    }

private:
    QPointer<Database> m_database;
};

} // namespace

std::shared_ptr<ProfilesStore> makeDatabaseProfilesStore(Database &database)
{
    return std::make_shared<DatabaseProfilesStore>(database);
}

// ---- Profiles ----

Profiles::Profiles(std::shared_ptr<ProfilesStore> store)
    : OptimisticListCell(QStringLiteral("profilesProvider")), m_store(std::move(store))
{
    m_watch = m_store->watchAll([this](const QList<Profile> &profiles) {
        if (!isDisposed())
            write(cells::share(profiles));
    });
}

void Profiles::dispose()
{
    m_watch.reset();
    OptimisticListCell::dispose();
}

void Profiles::put(Profile profile)
{
    profile = ProfilesExt::optimizeLabel(list(), std::move(profile));
    const qint64 id = profile.id;
    auto next = cells::share(ListExt::copyAndPut(list(), profile, [id](const Profile &p) { return p.id == id; }));
    std::shared_ptr<ProfilesStore> store = m_store;
    optimistic(next, [store, profile]() { return store->put(profile); });
}

void Profiles::setAndReorder(QList<Profile> profiles)
{
    std::shared_ptr<ProfilesStore> store = m_store;
    optimistic(cells::share(profiles), [store, profiles]() { return store->setAll(profiles); });
}

QCoro::Task<void> Profiles::del(qint64 id)
{
    QList<Profile> remaining = list();
    remaining.removeIf([id](const Profile &p) { return p.id == id; });
    std::shared_ptr<ProfilesStore> store = m_store;
    QCoro::Task<void> writing = optimisticAsync(cells::share(std::move(remaining)), [store, id]() { return store->remove(id); });
    co_await std::move(writing);
}
