/*
 * Brings the proxy core up and turns its raw answers into checked data. Start-up runs in a fixed
 * order: private home folder, host access to it, missing geo files, then the core's own
 * initialisation with that folder. Configurations are read by the core from the profile's file and
 * pass through validatedConfig before a caller sees them. Proxy groups are computed from the
 * core's proxies together with the caller's delays, selections and sort type.
 */
#include "core/core_controller.h"
#include "foundation/file_privacy.h"

#include "common/background_tasks.h"
#include "core/system/host_system.h"
#include "foundation/app_path.h"
#include "foundation/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Q_INIT_RESOURCE has to be used outside any namespace, hence the place of this function.
// Resources in a static library may not be registered without it, and the assets could then not be
// opened.
static void initGeoAssetsResource() { Q_INIT_RESOURCE(geo_assets); }

namespace {

void copyAsset(const QString &source, const QString &target)
{
    QFile asset(source);
    if (!asset.open(QIODevice::ReadOnly))
        throw MessageException(QStringLiteral("Unable to read asset ") + source + QStringLiteral(": ") + asset.errorString());
    const QByteArray bytes = asset.readAll();
    QSaveFile out(target);
    // The tests run in this order so that a failed or short write never reaches commit; the target
    // is then left as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw MessageException(QStringLiteral("Unable to write ") + target + QStringLiteral(": ") + out.errorString());
}

void requireFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw MessageException(QStringLiteral("Profile file not found"));
}

} // namespace

const QStringList &CoreController::geoFileNames()
{
    static const QStringList names{QStringLiteral("GEOIP.metadb"), QStringLiteral("GEOIP.dat"), QStringLiteral("GEOSITE.dat"),
                                   QStringLiteral("ASN.mmdb")};
    return names;
}

CoreController::CoreController(CoreService &service) : m_interface(service) { initGeoAssetsResource(); }

void CoreController::initGeo(const QString &homeDir, const QString &assetRoot)
{
    try {
        for (const QString &name : geoFileNames()) {
            const QString target = QDir(homeDir).filePath(name);
            if (QFileInfo::exists(target))
                continue;
            // The root and the name are joined as they are, so the root must end with a slash:
            // ":/assets/data/" gives ":/assets/data/ASN.mmdb". If a copy fails, the files copied
            // before it stay, and the next call goes on from the missing one.
            copyAsset(assetRoot + name, target);
        }
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Failed to initialize geo data: ") + exceptionText(e), LogLevel::error);
        throw;
    }
}

QCoro::Task<> CoreController::prepareHome(QString homeDir)
{
    FilePrivacy::makePrivateDir(homeDir);
    auto grant = hostSystem().grantHomeDirAccess(homeDir);
    co_await std::move(grant);
}

QCoro::Task<bool> CoreController::init(int version)
{
    const QString home = appPath().homeDirPath();
    auto prepare = prepareHome(home);
    co_await std::move(prepare);
    // A failed copy throws from here, so the core is not initialised without its geo files.
    initGeo(home, m_assetRoot);
    auto initTask = initClash(InitParams{home, version});
    co_return co_await std::move(initTask);
}

Json CoreController::validatedConfig(Json answer)
{
    if (answer.is_null())
        throw CoreMethodException(CoreErrorCode::emptyResult, QStringLiteral("Core returned an empty config result"));
    // The answer's values are moved, not copied: a profile's proxies and
    // rules are most of its size. The members are laid out at their final
    // count first: growing would copy every member moved in so far (a member
    // with its constant name moves only by copying).
    Json config = Json::object();
    config.get_ref<Json::object_t &>().reserve(answer.size());
    for (auto it = answer.begin(); it != answer.end(); ++it)
        config[it.key()] = std::move(it.value());
    if (config.empty())
        throw MessageException(QStringLiteral("getConfig returned empty config"));
    // The core names the rule list "rule"; an existing "rules" is kept when
    // the answer has no "rule".
    if (config.contains("rule")) {
        // The list is taken out before the erase, which would destroy it. If the answer has both
        // names, "rule" wins: {"rule": [a], "rules": [b]} ends as {"rules": [a]}.
        Json rules = std::move(config["rule"]);
        config.erase("rule");
        config["rules"] = std::move(rules);
    }
    const Json &proxies = json::at(config, "proxies");
    const Json &providers = json::at(config, "proxy-providers");
    // One filled source is enough: an empty "proxies" list passes when there is a provider. A
    // value of another type counts as empty.
    const bool hasProxies = proxies.is_array() && !proxies.empty();
    const bool hasProviders = providers.is_object() && !providers.empty();
    if (!hasProxies && !hasProviders)
        throw MessageException(QStringLiteral("getConfig has no proxies"));
    return config;
}

QCoro::Task<Json> CoreController::getConfig(qint64 profileId)
{
    // Must come before the path is looked up, or a subscription profile still stored under its old
    // name would be reported as not found.
    appPath().migrateLegacySubscriptionProfileStorage();
    const QString path = appPath().getProfilePathForId(profileId);
    requireFile(path);
    auto task = getConfigAnswer(path);
    Json answer = co_await std::move(task);
    co_return validatedConfig(std::move(answer));
}

QCoro::Task<QList<Group>> CoreController::getProxiesGroups(QString defaultTestUrl, DelayMap delayMap, SelectedMap selectedMap,
                                                           ProxiesSortType sortType)
{
    auto proxiesTask = getProxiesInput();
    ComputeGroupsInput input;
    input.proxiesData = co_await std::move(proxiesTask);
    input.sortType = sortType;
    input.delayMap = delayMap;
    for (auto it = selectedMap.cbegin(); it != selectedMap.cend(); ++it)
        input.selectedMap.insert(it.key(), it.value());
    input.defaultTestUrl = defaultTestUrl;
    // The sorter holds its own copy of the selections, so it does not depend on this coroutine's
    // parameters while the groups are computed.
    GroupSorter sorter = [selectedMap](const ComputeGroupsInput &state, QList<Group> groups) {
        return computeSort(state.defaultTestUrl, state.delayMap, groups, selectedMap, state.sortType);
    };
    auto groupsTask = toGroupsTask(std::move(input), std::move(sorter));
    co_return co_await std::move(groupsTask);
}

CoreController &coreController()
{
    // Not deleted at exit, so it can still be used while other static objects are destroyed.
    static CoreController *controller = new CoreController(coreService());
    return *controller;
}
