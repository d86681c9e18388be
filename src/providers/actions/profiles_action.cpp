/*
 * Maintains the stored profiles together with their files, the core's caches and the current
 * selection. updateProfile downloads, merges the result into the stored profile, repairs custom
 * groups and then asks for an apply if the profile is current; the periodic refresh goes through
 * it one profile at a time. Deleting removes the stored profile first, then its effects, and then
 * picks a new current profile. The work outside this class goes through the callbacks in the deps,
 * some of which may be left unset.
 */
#include "providers/actions/profiles_action.h"

#include "common/profile/custom_groups.h"
#include "core/core_controller.h"
#include "core/core_method.h"
#include "database/database.h"
#include "database/proxy_groups_dao.h"
#include "foundation/app_path.h"
#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "providers/state_container.h"

#include <QFile>
#include <QUrl>

void useCoreAndDatabase(ProfilesActionDeps &deps, Database *database)
{
    deps.downloadProfile = [](Profile profile) {
        return ProfileExtension::update(std::move(profile), [](QByteArray bytes) {
            return coreController().validateConfigBytes(std::move(bytes));
        });
    };
    deps.coreClearEffect = [](qint64 id) { return coreController().clearEffect(id); };
    deps.coreGetConfig = [](qint64 id) { return coreController().getConfig(id); };
    // The guarded pointer turns null when the database is destroyed; reads then give no groups and
    // writes do nothing.
    QPointer<Database> db = database;
    // The capture lives in the stored function and not in the coroutine, so db is used only before
    // the first wait.
    deps.readCustomGroups = [db](qint64 id) -> QCoro::Task<QList<ProxyGroup>> {
        if (!db)
            co_return QList<ProxyGroup>{};
        QCoro::Task<QList<ProxyGroup>> reading = db->proxyGroupsDao().query(id).get();
        co_return co_await std::move(reading);
    };
    deps.writeCustomGroups = [db](qint64 id, QList<ProxyGroup> groups) -> QCoro::Task<> {
        if (!db)
            co_return;
        QCoro::Task<void> writing = db->proxyGroupsDao().setAll(id, std::move(groups));
        co_await std::move(writing);
    };
}

ProfilesAction::ProfilesAction(ProfilesActionDeps deps) : m_deps(std::move(deps)) {}

bool ProfilesAction::isDue(const Profile &profile, qint64 nowMs)
{
    if (!profile.autoUpdate)
        return false;
    if (!profile.lastUpdateDate)
        return true;
    // Both sides are in microseconds. Last updated at 1,000 ms with a period of 60 s, a profile
    // has its due time at 61,000,000; at 61,000 ms it is not yet due, at 61,001 ms it is.
    const qint64 dueUs = profile.lastUpdateDate->microsecondsSinceEpoch() + profile.autoUpdateDuration.count();
    return dueUs < nowMs * 1000;
}

QString ProfilesAction::normalizeSubscriptionUrl(const QString &text)
{
    QUrl url(text.trimmed());
    // Text that is no address with a host is only trimmed, so such entries are still compared as
    // plain text.
    if (!url.isValid() || url.host().isEmpty())
        return text.trimmed();
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    // The port is dropped only when it fits the scheme: 443 goes for https but stays for http.
    if ((url.scheme() == QLatin1String("https") && url.port() == 443)
        || (url.scheme() == QLatin1String("http") && url.port() == 80))
        url.setPort(-1);
    QString path = url.path();
    // "/sub/" becomes "/sub", and a lone "/" becomes empty, so an address with the root slash
    // equals one without it.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    url.setFragment(QString());
    return url.toString(QUrl::FullyEncoded);
}

bool ProfilesAction::isServiceSubscriptionCopy(const Profile &profile, const QString &subscriptionUrl,
                                               const QStringList &serviceHosts)
{
    // The profile under the fixed subscription id is the service's own and does not count as a
    // copy of itself; a profile without an address cannot be one either.
    if (profile.id == Profile::kSubscriptionProfileId || profile.url.trimmed().isEmpty())
        return false;
    if (!subscriptionUrl.trimmed().isEmpty()
        && normalizeSubscriptionUrl(profile.url) == normalizeSubscriptionUrl(subscriptionUrl))
        return true;
    // The second test looks at the host alone: any path on a service host makes the profile a
    // copy. The match is exact, so a subdomain does not count unless it is listed.
    const QString host = QUrl(profile.url.trimmed()).host().toLower();
    if (host.isEmpty())
        return false;
    for (const QString &serviceHost : serviceHosts) {
        // Entries may be bare host names or full addresses; for the latter only the host is
        // compared.
        const QString h = serviceHost.contains(QLatin1String("://")) ? QUrl(serviceHost).host() : serviceHost;
        if (!h.isEmpty() && h.toLower() == host)
            return true;
    }
    return false;
}

QCoro::Task<> ProfilesAction::updateProfile(Profile profile)
{
    if (!m_deps.container->runtime.init->value())
        co_return;
    QCoro::Task<Profile> downloading = m_deps.downloadProfile(std::move(profile));
    const Profile downloaded = co_await std::move(downloading);
    // The download's fields land on the profile as it is stored now: picks
    // made during the download are kept.
    const std::optional<Profile> stored = ProfilesExt::getProfile(m_deps.profiles->list(), downloaded.id);
    const Profile updated = stored ? ProfileExtension::withDownload(*stored, downloaded) : downloaded;
    m_deps.profiles->put(updated);
    // The repair is awaited before the apply is requested, so the apply can work with the repaired
    // groups. It handles its own failures and so does not keep the apply from following.
    if (updated.overwriteType == OverwriteType::custom) {
        QCoro::Task<> repairing = repairCustomProxyGroupsAfterUpdate(updated.id);
        co_await std::move(repairing);
    }
    // The selection is read after the waits, so a switch made during the download counts.
    if (m_deps.container->settings.currentProfileId->value() == std::optional<qint64>(updated.id) && m_deps.applyProfileDebounce)
        m_deps.applyProfileDebounce();
}

void ProfilesAction::putProfile(Profile profile)
{
    // Taken before the profile is moved away.
    const qint64 id = profile.id;
    m_deps.profiles->put(std::move(profile));
    // With nothing selected, the stored profile becomes the current one; an existing selection is
    // left alone.
    if (!m_deps.container->settings.currentProfileId->value())
        m_deps.container->settings.currentProfileId->set(id);
}

QCoro::Task<> ProfilesAction::deleteProfile(qint64 id)
{
    // If the removal throws, the files and the selection are left as they were.
    QCoro::Task<void> removing = m_deps.profiles->del(id);
    co_await std::move(removing);
    QCoro::Task<> clearing = clearEffect(id);
    co_await std::move(clearing);
    auto &current = m_deps.container->settings.currentProfileId;
    if (current->value() != std::optional<qint64>(id))
        co_return;
    // The list is read after the removal, and its first profile takes over. With none left, the
    // selection is cleared and the proxy stopped.
    const QList<Profile> &left = m_deps.profiles->list();
    if (!left.isEmpty()) {
        current->set(left.first().id);
    } else {
        current->set(std::nullopt);
        if (m_deps.stopRunning)
            m_deps.stopRunning();
    }
}

QCoro::Task<> ProfilesAction::clearEffect(qint64 id)
{
    const QString folder = appPath().profilesPath();
    // The result is not checked: a file that is already gone is no obstacle to the rest.
    QFile::remove(AppPath::profileDiskPath(folder, id));
    if (id == Profile::kSubscriptionProfileId)
        QFile::remove(AppPath::legacySubscriptionProfileDiskPath(folder));
    if (!m_deps.coreClearEffect)
        co_return;
    // A refusal or failure of the core is only logged, so deleteProfile still goes on to choose a
    // new current profile.
    try {
        QCoro::Task<QString> asking = m_deps.coreClearEffect(id);
        const QString reply = co_await std::move(asking);
        if (!reply.isEmpty())
            commonPrint().log(reply, LogLevel::warning);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        commonPrint().log(QStringLiteral("clearEffect(%1) failed: ").arg(id) + compactError(error),
                          coreFailureLogLevel(error));
    }
}

QCoro::Task<> ProfilesAction::autoUpdateProfiles()
{
    if (!m_deps.container->runtime.init->value())
        co_return;
    // A copy, because each update stores into the profile list while this loop is suspended.
    const QList<Profile> snapshot = m_deps.profiles->list();
    for (const Profile &profile : snapshot) {
        if (profile.id == Profile::kSubscriptionProfileId || !profile.autoUpdate
            || !isDue(profile, Clock::instance().nowMs()) || profile.url.isEmpty())
            continue;
        // One failing profile does not stop the others. A failed download stores no new update
        // time here, so the profile stays due for the next pass.
        try {
            QCoro::Task<> updating = updateProfile(profile);
            co_await std::move(updating);
        } catch (...) {
            commonPrint().log(compactError(std::current_exception()), LogLevel::warning);
        }
    }
}

void ProfilesAction::cleanupDuplicateSubscriptionProfiles()
{
    try {
        const QList<Profile> profiles = m_deps.profiles->list();
        const std::optional<Profile> stored = ProfilesExt::getProfile(profiles, Profile::kSubscriptionProfileId);
        const QString subscriptionUrl = stored ? stored->url : QString();
        // Without a stored service subscription that has an address nothing is removed, even if a
        // profile's host would match.
        if (subscriptionUrl.trimmed().isEmpty())
            return;
        const QStringList hosts = m_deps.serviceHosts ? m_deps.serviceHosts() : QStringList{};
        for (const Profile &profile : profiles) {
            if (!isServiceSubscriptionCopy(profile, subscriptionUrl, hosts))
                continue;
            commonPrint().log(QStringLiteral("清理重复的订阅配置: id=%1, url=%2").arg(profile.id).arg(profile.url));
            // The deletions are started without waiting, so several may overlap. A failure inside
            // one ends in its own task and does not reach the catch below.
            fireAndForget(deleteProfile(profile.id), QStringLiteral("清理重复订阅配置失败"));
        }
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("清理重复订阅配置失败: ") + exceptionText(e));
    }
}

QCoro::Task<> ProfilesAction::repairCustomProxyGroupsAfterUpdate(qint64 id)
{
    try {
        if (!m_deps.readCustomGroups || !m_deps.coreGetConfig)
            co_return;
        QCoro::Task<QList<ProxyGroup>> reading = m_deps.readCustomGroups(id);
        const QList<ProxyGroup> rows = co_await std::move(reading);
        // Without stored custom groups there is nothing to repair, and the core is not asked for
        // the configuration.
        if (rows.isEmpty())
            co_return;
        QCoro::Task<Json> config = m_deps.coreGetConfig(id);
        const Json raw = co_await std::move(config);
        const SanitizedProxyGroups result = sanitizeCustomProxyGroups(rows, raw);
        // The groups are written back only if the check dropped something; retained subscription
        // groups alone are just logged.
        if (result.dropped == 0) {
            if (result.retained >= 1)
                commonPrint().log(QStringLiteral("custom proxy-groups will retain %1 subscription group(s) for profile %2")
                                      .arg(result.retained)
                                      .arg(id));
            co_return;
        }
        QCoro::Task<> writing = m_deps.writeCustomGroups(id, result.groups);
        co_await std::move(writing);
        commonPrint().log(QStringLiteral("repaired custom proxy-groups for profile %1 (dropped=%2, retainedSubGroups=%3)")
                              .arg(id)
                              .arg(result.dropped)
                              .arg(result.retained),
                          LogLevel::warning);
    } catch (...) {
        // Failures end here as a warning, whether from reading, from the core or from writing, so
        // the profile update that called this carries on.
        commonPrint().log(QStringLiteral("repair custom proxy-groups failed: ") + exceptionText(std::current_exception()),
                          LogLevel::warning);
    }
}
