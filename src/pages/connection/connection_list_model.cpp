#include "pages/connection/connection_list_model.h"

#include "l10n/follow_language.h"
#include "pages/connection/connection_rules.h"
#include "pages/connection/list_worker.h"

namespace {

constexpr quint32 bitOf(int role) { return quint32(1) << (role - KeyedListModel::FirstItemRole); }

bool sameTitle(const Metadata &a, const Metadata &b)
{
    return a.network == b.network && a.host == b.host && a.destinationIP == b.destinationIP && a.destinationPort == b.destinationPort;
}

// The last update's rows are let go on the list's worker (a small list is
// let go here). The list is shared with the page's own, which goes to the
// worker too, so whichever lets go last frees it there.
void releaseElsewhere(QList<TrackerInfo> list, QHash<QString, int> index)
{
    if (list.size() >= 256)
        releaseOnListWorker(std::move(list), std::move(index));
}

} // namespace

ConnectionListModel::ConnectionListModel(QObject *parent) : KeyedListModel(parent) { followLanguage(this); }

const TrackerInfo *ConnectionListModel::find(const QList<TrackerInfo> &shown, const QHash<QString, int> &index,
                                             const QHash<QString, TrackerInfo> &leaving, const QString &key)
{
    const auto at = index.constFind(key);
    if (at != index.cend())
        return &shown[*at];
    const auto gone = leaving.constFind(key);
    return gone != leaving.cend() ? &*gone : nullptr;
}

void ConnectionListModel::setConnections(const QList<TrackerInfo> &shown) { apply(plan(snapshot(), shown)); }

ConnectionListModel::Plan ConnectionListModel::plan(const Snapshot &from, QList<TrackerInfo> shown)
{
    Plan out;
    out.keyed.revision = from.rows.revision;
    if (shown.isEmpty()) {
        out.clear = true;
        return out;
    }
    // Read through a const view: the list is usually shared with the page's
    // own, and a non-const index would copy every connection.
    const QList<TrackerInfo> &rows = shown;
    QHash<QString, int> index;
    index.reserve(rows.size());
    QStringList keys;
    keys.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        index.insert(rows[i].id, i);
        keys.append(rows[i].id);
    }

    // The ages are the GUI thread's (apply adds them).
    QList<quint32> changed(shown.size(), 0);
    for (int i = 0; i < shown.size(); ++i) {
        const TrackerInfo &now = rows[i];
        const TrackerInfo *before = find(from.shown, from.index, from.leaving, now.id);
        if (!before)
            continue;
        quint32 mask = 0;
        if (!sameTitle(before->metadata, now.metadata))
            mask |= bitOf(Title);
        if (before->upload != now.upload || before->download != now.download || before->start != now.start)
            mask |= bitOf(Subtitle);
        if (before->chains != now.chains)
            mask |= bitOf(Chains);
        changed[i] = mask;
    }

    // Rows that leave keep what they showed.
    QHash<QString, TrackerInfo> leaving = from.leaving;
    for (const TrackerInfo &info : from.shown)
        if (!index.contains(info.id))
            leaving.insert(info.id, info);
    if (!leaving.isEmpty())
        for (const TrackerInfo &info : std::as_const(shown))
            leaving.remove(info.id);

    out.keyed = KeyedListModel::plan(from.rows, keys, changed);
    out.shown = std::move(shown);
    out.index = std::move(index);
    out.leaving = std::move(leaving);
    return out;
}

bool ConnectionListModel::apply(Plan plan)
{
    if (plan.keyed.revision != revision())
        return false;
    // The rest of the last update goes out over the connections it was
    // made from.
    finishApplying();
    if (plan.clear) {
        clear();
        m_shown.clear();
        m_index.clear();
        m_leaving.clear();
        m_ages.clear();
        return true;
    }
    // Ages are looked at only for rows whose second line was read, against
    // the connections they were read from.
    for (auto at = m_ages.begin(); at != m_ages.end();) {
        const TrackerInfo *info = find(at.key());
        if (info && DateTimeExtension::lastUpdateTimeAgo(info->start) != at.value()) {
            const auto now = plan.index.constFind(at.key());
            if (now != plan.index.cend())
                KeyedListModel::addChanges(plan.keyed, *now, bitOf(Subtitle));
            at = m_ages.erase(at);
        } else {
            ++at;
        }
    }
    m_leaving = std::move(plan.leaving);
    releaseElsewhere(std::exchange(m_shown, std::move(plan.shown)), std::exchange(m_index, std::move(plan.index)));
    return KeyedListModel::apply(plan.keyed);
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
