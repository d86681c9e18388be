#pragma once
// Delay-test helpers that need no view: the group test the selector sheet
// runs, the one-proxy test of a card, and the choice of what may be tested.

#include "models/runtime.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ProxiesAction;

namespace delay_tests {

// The names that never get a delay test, compared after upper-casing.
inline const QStringList kUntestableNames{QStringLiteral("DIRECT"), QStringLiteral("REJECT"), QStringLiteral("REJECT-DROP"),
                                          QStringLiteral("PASS"), QStringLiteral("COMPATIBLE")};

// ProxiesAction::delayTest on the given actions (the running app's one).
QCoro::Task<bool> delayTest(ProxiesAction &proxies, QList<Proxy> members, QString testUrl);
// ProxiesAction::proxyDelayTest likewise.
QCoro::Task<bool> proxyDelayTest(ProxiesAction &proxies, Proxy proxy, QString testUrl);

// None for no groups; the first group named currentGroupName when that name is
// not empty; else the first group.
std::optional<Group> preferredDelayTestGroup(const QString &currentGroupName, const QList<Group> &groups);
// The group's members, in order, that are neither groups nor built-ins.
QList<Proxy> selectableDelayTestProxies(const Group &group);
// The type text names a group type exactly ("Selector", "URLTest", ...).
bool isGroupProxy(const Proxy &proxy);
// DIRECT, REJECT, REJECT-DROP, PASS or COMPATIBLE, in any case.
bool isBuiltinUntestableProxy(const Proxy &proxy);

} // namespace delay_tests
