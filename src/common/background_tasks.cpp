#include "common/background_tasks.h"

#include "common/background_run.h"
#include "enums/enums.h"
#include "foundation/app_path.h"
#include "foundation/masking.h"

#include <QDir>
#include <QSet>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

const QStringList &groupTypeNames()
{
    static const QStringList names = {QStringLiteral("Selector"), QStringLiteral("URLTest"), QStringLiteral("Fallback"),
                                      QStringLiteral("LoadBalance"), QStringLiteral("Relay")};
    return names;
}

std::optional<qint64> decimalId(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    qsizetype start = (name[0] == QLatin1Char('-') || name[0] == QLatin1Char('+')) ? 1 : 0;
    if (start == name.size())
        return std::nullopt;
    for (qsizetype i = start; i < name.size(); ++i)
        if (name[i] < QLatin1Char('0') || name[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = name.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void scan(const QString &folder, QDir::Filters kinds, const QSet<qint64> &ids, QStringList &orphans)
{
    const bool keepSubscription = ids.contains(AppPath::kSubscriptionProfileId);
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const auto entries =
        dir.entryInfoList(kinds | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.completeBaseName();
        if (keepSubscription
            && (name == QLatin1String(AppPath::kSubscriptionBasename) || name == QString::number(AppPath::kSubscriptionProfileId)))
            continue;
        const auto id = decimalId(name);
        if (!id || !ids.contains(*id))
            orphans.append(entry.filePath());
    }
}

} // namespace

QList<Group> toGroups(const ComputeGroupsInput &state, const GroupSorter &sort)
{
    const Json &proxies = state.proxiesData.proxies;
    if (!proxies.is_object() || proxies.empty())
        return {};
    // An ordered JSON object finds a key by walking its entries: index them
    // once, or a group of n members costs n walks over n entries.
    struct Entry {
        const Json *json;
        qsizetype member = -1; // into members, once the proxy is read
    };
    std::unordered_map<std::string_view, Entry> byName;
    byName.reserve(proxies.size());
    for (auto it = proxies.begin(); it != proxies.end(); ++it)
        byName.emplace(it.key(), Entry{&it.value()});
    const auto lookUp = [&byName](const std::string &name) -> Entry * {
        const auto found = byName.find(name);
        return found == byName.end() ? nullptr : &found->second;
    };
    // A proxy is read once however many groups list it (every proxy is in
    // GLOBAL as well as in its own groups): the groups hold copies of one
    // record and so share its texts (the type names are shared by all).
    // The records lie in one block: a node per record would sit between the
    // names that outlive this build and leave a hole beside each of them.
    std::vector<Proxy> members;
    members.reserve(proxies.size());
    const auto memberOf = [&members](Entry &entry) -> const Proxy & {
        if (entry.member < 0) {
            members.push_back(Proxy::fromJson(*entry.json));
            entry.member = qsizetype(members.size()) - 1;
        }
        return members[size_t(entry.member)];
    };
    QList<Group> groups;
    for (const QString &name : state.proxiesData.all) {
        const Entry *found = lookUp(name.toStdString());
        if (!found || !found->json->is_object())
            continue;
        const Json *entry = found->json;
        const Json &type = json::at(*entry, "type");
        if (!type.is_string() || !groupTypeNames().contains(QString::fromStdString(type.get<std::string>())))
            continue;
        // The members (the group's second field, after its type, which is
        // known to be good here), then the group's own fields from its entry
        // without the member names.
        QList<Proxy> all;
        const Json &names = json::at(*entry, "all");
        if (names.is_array()) {
            all.reserve(qsizetype(names.size()));
            try {
                for (const Json &member : names) {
                    if (!member.is_string())
                        continue;
                    if (Entry *known = lookUp(member.get_ref<const std::string &>()))
                        all.append(memberOf(*known));
                }
            } catch (const rec::TypeError &e) {
                throw e.withKey(QStringLiteral("all"));
            }
        }
        Json fields = Json::object();
        for (auto it = entry->begin(); it != entry->end(); ++it)
            if (it.key() != "all")
                fields[it.key()] = it.value();
        Group group = Group::fromJson(fields);
        group.all = std::move(all);
        groups.append(std::move(group));
    }
    return sort ? sort(state, std::move(groups)) : groups;
}

QCoro::Task<QList<Group>> toGroupsTask(ComputeGroupsInput state, GroupSorter sort)
{
    return runInBackground([state = std::move(state), sort = std::move(sort)]() { return toGroups(state, sort); });
}

QString encodeLogs(const QList<Log> &logs)
{
    QStringList lines;
    lines.reserve(logs.size());
    // As a person reads a log: time, level, text.
    for (const Log &log : logs)
        lines.append(log.dateTime + QStringLiteral(" [") + enumName(log.logLevel) + QStringLiteral("] ") +
                     filterSensitiveDomains(log.payload));
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> encodeLogsTask(QList<Log> logs)
{
    return runInBackground([logs = std::move(logs)]() { return encodeLogs(logs); });
}

QStringList shakeOrphanFiles(const QList<qint64> &profileIds, const QString &profilesFolder, const QString &providersRoot,
                             const QList<qint64> &scriptIds, const QString &scriptsFolder)
{
    const QSet<qint64> profiles(profileIds.cbegin(), profileIds.cend());
    const QSet<qint64> scripts(scriptIds.cbegin(), scriptIds.cend());
    QStringList orphans;
    scan(profilesFolder, QDir::Files, profiles, orphans);
    scan(providersRoot, QDir::Files | QDir::Dirs, profiles, orphans);
    scan(scriptsFolder, QDir::Files, scripts, orphans);
    return orphans;
}

QCoro::Task<QStringList> shakingProfileTask(QList<qint64> profileIds, QList<qint64> scriptIds)
{
    const AppPath &paths = appPath();
    return runInBackground([profileIds = std::move(profileIds), scriptIds = std::move(scriptIds),
                            profiles = paths.profilesPath(), providers = paths.getProvidersRootPath(),
                            scripts = paths.scriptsDirPath()]() {
        return shakeOrphanFiles(profileIds, profiles, providers, scriptIds, scripts);
    });
}
