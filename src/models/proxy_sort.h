#pragma once
// Resolving selection chains (a group selecting a group selecting a proxy)
// and ordering the members of every group by the user's sort choice. Pure
// functions; they run in the group-building task and in derived state cells.

#include "models/record.h"
#include "models/runtime.h"

#include <QList>
#include <QMap>
#include <QString>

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

// Key of a running delay test: test URL, the character U+0000, proxy name.
QString delayTestKey(const QString &testUrl, const QString &proxyName);
