#pragma once
// Resolving selection chains (a group selecting a group selecting a proxy)
// and ordering the members of every group by the user's sort choice. Pure
// functions; they run in the group-building task and in derived state cells.

#include "models/record.h"
#include "models/runtime.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// Where a selection chain ends: the proxy (or group) name, whether the name
// was reached through a group, and the test URL of the last group on the way.
struct SelectedProxyState {
    QString proxyName;
    bool group = false;
    std::optional<QString> testUrl;

    static constexpr auto fields()
    {
        using namespace rec;
        using S = SelectedProxyState;
        return std::make_tuple(field("proxyName", &S::proxyName), field("group", &S::group), field("testUrl", &S::testUrl));
    }
    DRAVIK_RECORD(SelectedProxyState)
};

// Group name -> the name the user selected in it.
using SelectedMap = QMap<QString, QString>;

// Follows the chain from state. A chain that comes back to a group already
// visited stops at that group.
SelectedProxyState getRealSelectedProxyState(const SelectedProxyState &state, const QList<Group> &groups, const SelectedMap &selectedMap);
SelectedProxyState computeRealSelectedProxyState(const QString &proxyName, const QList<Group> &groups, const SelectedMap &selectedMap);

// The delay of a member: the delay of the proxy at the end of its chain,
// measured with the chain's test URL or else testUrl; 0 when there is none.
DelayState computeProxyDelayState(const DelayMap &delayMap, const QList<Group> &groups, const QString &proxyName,
                                  const SelectedMap &selectedMap, const std::optional<QString> &testUrl);

// Every group, in order, with its members ordered by sortType.
QList<Group> computeSort(const QString &defaultTestUrl, const DelayMap &delayMap, const QList<Group> &groups,
                         const SelectedMap &selectedMap, ProxiesSortType sortType);

// The running delay tests: test URL -> proxy name -> how many runs hold it.
// The names share their text with the members they were read from, so a run
// over a large group costs one entry per member and no text of its own. A
// copy shares everything with the original until one of them is changed.
class DelayTestKeys {
public:
    bool contains(const QString &testUrl, const QString &proxyName) const { return count(testUrl, proxyName) > 0; }
    int count(const QString &testUrl, const QString &proxyName) const;
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // One more holder; true when the key was not held before.
    bool acquire(const QString &testUrl, const QString &proxyName);
    // One holder less (none for a key not held); true when the key went.
    bool release(const QString &testUrl, const QString &proxyName);
    void clear();
    // Makes testUrl and proxyName the texts of the equal held key, so that
    // what is stored of its result shares them (nothing for a key not held).
    void shareTexts(QString &testUrl, QString &proxyName) const;
    // f(testUrl, proxyName) for each held key.
    template <typename F>
    void forEach(F &&f) const
    {
        for (auto url = m_byUrl.cbegin(); url != m_byUrl.cend(); ++url)
            for (auto name = url->cbegin(); name != url->cend(); ++name)
                f(url.key(), name.key());
    }

private:
    QHash<QString, QHash<QString, int>> m_byUrl;
    qsizetype m_size = 0;
};

// The pending keys as the cells hold them: the set its writer keeps, read
// where it is and never copied (so a change is not paid for with a copy of a
// large run's keys while someone looks), and the number of its changes, which
// tells one state from the next. Everything runs on the event loop's thread.
class PendingDelayKeys {
public:
    // No keys.
    PendingDelayKeys();
    PendingDelayKeys(std::shared_ptr<const DelayTestKeys> keys, quint64 revision);
    const DelayTestKeys &operator*() const { return *m_keys; }
    const DelayTestKeys *operator->() const { return m_keys.get(); }
    bool operator!=(const PendingDelayKeys &other) const { return m_keys != other.m_keys || m_revision != other.m_revision; }

private:
    std::shared_ptr<const DelayTestKeys> m_keys;
    quint64 m_revision = 0;
};
