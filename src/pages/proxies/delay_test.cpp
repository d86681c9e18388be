/*
 * Chooses which group and proxies can take a delay test and passes the tests themselves on to
 * ProxiesAction.
 */
#include "pages/proxies/delay_test.h"

#include "providers/actions/proxies_action.h"

namespace delay_tests {

QCoro::Task<bool> delayTest(ProxiesAction &proxies, QList<Proxy> members, QString testUrl)
{
    // The list and URL are held by the coroutine, but proxies is a reference and must outlive the
    // task.
    co_return co_await proxies.delayTest(std::move(members), std::move(testUrl));
}

QCoro::Task<bool> proxyDelayTest(ProxiesAction &proxies, Proxy proxy, QString testUrl)
{
    co_return co_await proxies.proxyDelayTest(std::move(proxy), std::move(testUrl));
}

std::optional<Group> preferredDelayTestGroup(const QString &currentGroupName, const QList<Group> &groups)
{
    if (groups.isEmpty())
        return std::nullopt;
    if (!currentGroupName.isEmpty()) {
        for (const Group &group : groups) {
            if (group.name == currentGroupName)
                return group;
        }
    }
    // Also reached when the name matches no group: "B" with groups A and C gives A.
    return groups.first();
}

QList<Proxy> selectableDelayTestProxies(const Group &group)
{
    QList<Proxy> out;
    for (const Proxy &proxy : group.all) {
        if (!isGroupProxy(proxy) && !isBuiltinUntestableProxy(proxy))
            out.append(proxy);
    }
    return out;
}

bool isGroupProxy(const Proxy &proxy) { return getGroupType(proxy.type).has_value(); }

// Only the name decides, not the type: "reject-drop" becomes "REJECT-DROP" and matches.
bool isBuiltinUntestableProxy(const Proxy &proxy) { return kUntestableNames.contains(proxy.name.toUpper()); }

} // namespace delay_tests
