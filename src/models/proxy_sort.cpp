/*
 * Follows group selections to the name they end at, finds the delay measured for it, and orders
 * group members by name or by that state. The public functions index the groups by name and hand
 * the index to shared helpers; computeSort builds it once for all groups. The rest counts the
 * holders of running delay tests, where the nested hash and the separate key total have to change
 * together.
 */
#include "models/proxy_sort.h"

#include "foundation/utils.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// The values point into groups, so the index is usable only while that list lives unchanged. Of
// two groups with the same name the first wins.
QHash<QString, const Group *> indexByName(const QList<Group> &groups)
{
    QHash<QString, const Group *> index;
    for (const auto &group : groups)
        if (!index.contains(group.name))
            index.insert(group.name, &group);
    return index;
}

// Takes one link per turn. If A selects B and B selects p1, which is no group, the result is p1
// with the test URL of B, because each link overwrites the URL of the one before.
SelectedProxyState resolve(SelectedProxyState state, const QHash<QString, const Group *> &index, const SelectedMap &selectedMap)
{
    QSet<QString> visited;
    while (true) {
        if (state.proxyName.isEmpty())
            return state;
        state.group = true;
        const Group *group = index.value(state.proxyName, nullptr);
        // The visited set ends cycles. With A selecting B and B selecting A, the walk stops on its
        // second arrival at A.
        if (!group || visited.contains(group->name))
            return state;
        visited.insert(group->name);
        const QString selected = GroupExt::getCurrentSelectedName(*group, selectedMap.value(group->name));
        // A group without a selection ends the chain under its own name, and testUrl stays that of
        // the group before it.
        if (selected.isEmpty())
            return state;
        state.proxyName = selected;
        state.testUrl = group->testUrl;
    }
}

DelayState delayStateOf(const DelayMap &delayMap, const QHash<QString, const Group *> &index, const QString &proxyName,
                        const SelectedMap &selectedMap, const std::optional<QString> &testUrl)
{
    const SelectedProxyState resolved = resolve(SelectedProxyState{proxyName, false, std::nullopt}, index, selectedMap);
    const QString url = StringNullExt::takeFirstValid(resolved.testUrl, {testUrl});
    int delay = 0;
    const auto byUrl = delayMap.constFind(url);
    if (byUrl != delayMap.constEnd()) {
        const auto byName = byUrl->constFind(resolved.proxyName);
        // An entry can exist without a value. That, an unknown URL and an unknown name all leave
        // the delay at 0.
        if (byName != byUrl->constEnd() && byName->has_value())
            delay = **byName;
    }
    return DelayState{delay, resolved.group};
}

} // namespace

SelectedProxyState getRealSelectedProxyState(const SelectedProxyState &state, const QList<Group> &groups, const SelectedMap &selectedMap)
{
    return resolve(state, indexByName(groups), selectedMap);
}

SelectedProxyState computeRealSelectedProxyState(const QString &proxyName, const QList<Group> &groups, const SelectedMap &selectedMap)
{
    return getRealSelectedProxyState(SelectedProxyState{proxyName, false, std::nullopt}, groups, selectedMap);
}

DelayState computeProxyDelayState(const DelayMap &delayMap, const QList<Group> &groups, const QString &proxyName,
                                  const SelectedMap &selectedMap, const std::optional<QString> &testUrl)
{
    return delayStateOf(delayMap, indexByName(groups), proxyName, selectedMap, testUrl);
}

QList<Group> computeSort(const QString &defaultTestUrl, const DelayMap &delayMap, const QList<Group> &groups,
                         const SelectedMap &selectedMap, ProxiesSortType sortType)
{
    if (sortType == ProxiesSortType::none)
        return groups;
    // Points into the input list, which stays unchanged while out is filled, so sorting cannot
    // disturb the lookups.
    const auto index = indexByName(groups);
    QList<Group> out;
    out.reserve(groups.size());
    for (const Group &group : groups) {
        Group sorted = group;
        if (sortType == ProxiesSortType::name) {
            // QString's < compares code units without regard to locale, so "Z" comes before "a".
            std::stable_sort(sorted.all.begin(), sorted.all.end(), [](const Proxy &a, const Proxy &b) { return a.name < b.name; });
        } else {
            const QString testUrl = StringNullExt::takeFirstValid(group.testUrl, {defaultTestUrl});
            // Each member's state is computed once, then the members sorted by it.
            QList<std::pair<DelayState, Proxy>> keyed;
            keyed.reserve(group.all.size());
            for (const Proxy &proxy : group.all)
                keyed.append({delayStateOf(delayMap, index, proxy.name, selectedMap, testUrl), proxy});
            // Sorting precomputed states avoids walking the chains again in each comparison. Being
            // stable, it keeps members that compare equal in their given order.
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return DelayStateExt::compareTo(a.first, b.first) < 0; });
            sorted.all.clear();
            for (auto &[state, proxy] : keyed)
                sorted.all.append(std::move(proxy));
        }
        out.append(std::move(sorted));
    }
    return out;
}

int DelayTestKeys::count(const QString &testUrl, const QString &proxyName) const
{
    // constFind and value insert nothing, so asking for an unknown key leaves no empty entry
    // behind.
    const auto url = m_byUrl.constFind(testUrl);
    return url == m_byUrl.cend() ? 0 : url->value(proxyName, 0);
}

bool DelayTestKeys::acquire(const QString &testUrl, const QString &proxyName)
{
    // The [] lookups create a missing entry with count 0. m_size counts keys, not holders:
    // acquiring one key twice returns true, then false, and adds 1 to the size.
    int &holders = m_byUrl[testUrl][proxyName];
    const bool added = holders == 0;
    if (added)
        ++m_size;
    ++holders;
    return added;
}

bool DelayTestKeys::release(const QString &testUrl, const QString &proxyName)
{
    // Looked up unchanged first: a copy that shares the entries stays shared
    // for a key not held.
    if (count(testUrl, proxyName) == 0)
        return false;
    // The count check above guarantees that both finds succeed, so neither iterator is compared
    // with the end.
    const auto url = m_byUrl.find(testUrl);
    const auto name = url->find(proxyName);
    if (*name > 1) {
        --*name;
        return false;
    }
    url->erase(name);
    // A URL whose last name went is dropped too, so finished runs leave no empty inner hashes.
    if (url->isEmpty())
        m_byUrl.erase(url);
    --m_size;
    return true;
}

void DelayTestKeys::shareTexts(QString &testUrl, QString &proxyName) const
{
    const auto url = m_byUrl.constFind(testUrl);
    if (url == m_byUrl.cend())
        return;
    const auto name = url->constFind(proxyName);
    if (name == url->cend())
        return;
    // Assigning the stored key makes the caller's string share its buffer. Both lookups come
    // first, so a match on the URL alone changes neither text.
    testUrl = url.key();
    proxyName = name.key();
}

void DelayTestKeys::clear()
{
    m_byUrl.clear();
    m_size = 0;
}

PendingDelayKeys::PendingDelayKeys()
{
    // One empty set serves all default-made objects. They compare equal through it, since != looks
    // at the pointer and not at the contents.
    static const auto none = std::make_shared<const DelayTestKeys>();
    m_keys = none;
}

// A null pointer is replaced by the shared empty set, so there is an object to dereference. The
// caller must pass a new revision after each change to the set: the pointer stays the same, and !=
// would otherwise see no difference.
PendingDelayKeys::PendingDelayKeys(std::shared_ptr<const DelayTestKeys> keys, quint64 revision)
    : m_keys(keys ? std::move(keys) : PendingDelayKeys().m_keys), m_revision(revision)
{
}
