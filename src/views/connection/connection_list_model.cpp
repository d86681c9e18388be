#include "views/connection/connection_list_model.h"

#include "views/connection/connection_rules.h"

#include <QThreadPool>

namespace {

constexpr quint32 bitOf(int role) { return quint32(1) << (role - KeyedListModel::FirstItemRole); }

bool sameTitle(const Metadata &a, const Metadata &b)
{
    return a.network == b.network && a.host == b.host && a.destinationIP == b.destinationIP && a.destinationPort == b.destinationPort;
}

// The last update's rows are freed on a pool thread when nothing else holds
// them: dropping thousands of connections costs the GUI thread a frame's
// worth of time for nothing it shows.
void releaseElsewhere(QList<TrackerInfo> list, QHash<QString, int> index)
{
    if (!list.isDetached() || list.size() < 256)
        return;
    QThreadPool::globalInstance()->start([list = std::move(list), index = std::move(index)]() mutable {
        list = {};
        index = {};
    });
}

} // namespace

const TrackerInfo *ConnectionListModel::find(const QString &key) const
{
    const auto at = m_index.constFind(key);
    if (at != m_index.cend())
        return &m_shown[*at];
    const auto leaving = m_leaving.constFind(key);
    return leaving != m_leaving.cend() ? &*leaving : nullptr;
}

void ConnectionListModel::setConnections(const QList<TrackerInfo> &shown)
{
    if (shown.isEmpty()) {
        clear();
        m_shown.clear();
        m_index.clear();
        m_leaving.clear();
        m_ages.clear();
        return;
    }
    QHash<QString, int> index;
    index.reserve(shown.size());
    QStringList keys;
    keys.reserve(shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        index.insert(shown[i].id, i);
        keys.append(shown[i].id);
    }

    // Ages are looked at only for rows whose second line was read.
    QSet<QString> aged;
    for (auto at = m_ages.begin(); at != m_ages.end();) {
        const TrackerInfo *info = find(at.key());
        if (info && DateTimeExtension::lastUpdateTimeAgo(info->start) != at.value()) {
            aged.insert(at.key());
            at = m_ages.erase(at);
        } else {
            ++at;
        }
    }

    QList<quint32> changed(shown.size(), 0);
    for (int i = 0; i < shown.size(); ++i) {
        const TrackerInfo &now = shown[i];
        const TrackerInfo *before = find(now.id);
        if (!before)
            continue;
        quint32 mask = 0;
        if (!sameTitle(before->metadata, now.metadata))
            mask |= bitOf(Title);
        if (before->upload != now.upload || before->download != now.download || before->start != now.start
            || (!aged.isEmpty() && aged.contains(now.id)))
            mask |= bitOf(Subtitle);
        if (before->chains != now.chains)
            mask |= bitOf(Chains);
        changed[i] = mask;
    }

    // Rows that leave keep what they showed.
    for (int i = 0; i < m_shown.size(); ++i)
        if (!index.contains(m_shown[i].id))
            m_leaving.insert(m_shown[i].id, m_shown[i]);
    for (const TrackerInfo &info : shown)
        if (!m_leaving.isEmpty())
            m_leaving.remove(info.id);
    releaseElsewhere(std::exchange(m_shown, shown), std::exchange(m_index, std::move(index)));
    setKeys(keys, changed);
}

QVariant ConnectionListModel::itemData(const QString &key, int role) const
{
    const TrackerInfo *info = find(key);
    if (!info)
        return {};
    switch (role) {
    case Title:
        return TrackerInfoExt::desc(*info);
    case Subtitle: {
        // The age before the text: should the text already show a later one,
        // the next update finds it changed and reads it again.
        m_ages.insert(key, DateTimeExtension::lastUpdateTimeAgo(info->start));
        return connections::rowSubtitle(*info);
    }
    case Chains:
        return info->chains;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConnectionListModel::itemRoleNames() const
{
    return {{Title, "title"}, {Subtitle, "subtitle"}, {Chains, "chains"}};
}

void ConnectionListModel::rowDropped(const QString &key)
{
    if (!m_index.contains(key))
        m_leaving.remove(key);
    m_ages.remove(key);
}
