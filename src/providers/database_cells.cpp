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

// An empty text that binds as '' rather than NULL.
QString nonNull(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

RawProfile toRow(const Profile &p)
{
    RawProfile row;
    row.id = p.id;
    row.label = nonNull(p.label);
    row.currentGroupName = p.currentGroupName;
    row.url = nonNull(p.url);
    if (p.lastUpdateDate)
        row.lastUpdateDate = p.lastUpdateDate->toSecsSinceEpoch();
    row.overwriteType = storage::overwriteTypeFromName(enumName(p.overwriteType));
    row.scriptId = p.scriptId;
    row.matchTarget = p.matchTarget;
    row.autoUpdateDurationMillis = std::chrono::duration_cast<std::chrono::milliseconds>(p.autoUpdateDuration).count();
    if (p.subscriptionInfo) {
        const SubscriptionInfo &i = *p.subscriptionInfo;
        row.subscriptionInfo = StoredSubscriptionInfo{i.upload, i.download, i.total, i.expire};
    }
    row.autoUpdate = p.autoUpdate;
    for (auto it = p.selectedMap.constBegin(); it != p.selectedMap.constEnd(); ++it)
        row.selectedMap.append({it.key(), it.value()});
    row.unfoldSet = QStringList(p.unfoldSet.begin(), p.unfoldSet.end());
    row.unfoldSet.sort();
    row.order = p.order;
    return row;
}

Profile fromRow(const RawProfile &row)
{
    Profile p;
    p.id = row.id;
    p.label = row.label;
    p.currentGroupName = row.currentGroupName;
    p.url = row.url;
    if (row.lastUpdateDate)
        p.lastUpdateDate = QDateTime::fromSecsSinceEpoch(*row.lastUpdateDate);
    p.overwriteType = enumFromName<OverwriteType>(storage::overwriteTypeName(row.overwriteType)).value_or(OverwriteType::standard);
    p.scriptId = row.scriptId;
    p.matchTarget = row.matchTarget;
    p.autoUpdateDuration = std::chrono::milliseconds(row.autoUpdateDurationMillis);
    if (row.subscriptionInfo) {
        const StoredSubscriptionInfo &i = *row.subscriptionInfo;
        p.subscriptionInfo = SubscriptionInfo{i.upload, i.download, i.total, i.expire};
    }
    p.autoUpdate = row.autoUpdate;
    for (const auto &[group, proxy] : row.selectedMap)
        p.selectedMap.insert(group, proxy);
    p.unfoldSet = QSet<QString>(row.unfoldSet.begin(), row.unfoldSet.end());
    p.order = row.order;
    return p;
}

class DatabaseProfilesStore final : public ProfilesStore {
public:
    explicit DatabaseProfilesStore(Database &database) : m_database(&database) {}

    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override
    {
        return m_database->profilesDao().all().watch(
            [onData](const QList<RawProfile> &rows) {
                QList<Profile> profiles;
                profiles.reserve(rows.size());
                for (const RawProfile &row : rows)
                    profiles.append(fromRow(row));
                onData(profiles);
            },
            [](std::exception_ptr error) {
                commonPrint().log(QStringLiteral("profiles query failed: ") + compactError(error), LogLevel::warning);
            });
    }
    QCoro::Task<void> put(Profile profile) override
    {
        // The jobs are built as named values and the tasks awaited in separate
        // statements: a capturing lambda made inside a co_await expression is
        // destroyed twice by this compiler.
        auto job = [rows = QList<RawProfile>{toRow(profile)}](SqlSession &session) {
            ProfilesDao::putAllWithBatch(session, rows);
        };
        QCoro::Task<void> writing = m_database->batch(std::move(job));
        co_await std::move(writing);
    }
    QCoro::Task<void> setAll(QList<Profile> profiles) override
    {
        QList<RawProfile> rows;
        for (const Profile &p : profiles)
            rows.append(toRow(p));
        auto job = [rows = std::move(rows)](SqlSession &session) { ProfilesDao::setAllWithBatch(session, rows); };
        QCoro::Task<void> writing = m_database->batch(std::move(job));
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
