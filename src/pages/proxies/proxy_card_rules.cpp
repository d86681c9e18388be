/*
 * Holds the decisions behind the proxy cards and their tabs, mostly as functions that compute a
 * result from their arguments and keep no state. The exception is changeProxy, a coroutine that
 * carries out the plan made by planProxyTap: it stores the choice, may wait for a fixed proxy to
 * be released, and then schedules the change. It reaches the application only through
 * ProxyTapSeams, which proxyTapSeamsFrom fills at the end. The geometry and tab functions return
 * none when the view should stay as it is.
 */
#include "pages/proxies/proxy_card_rules.h"

#include "foundation/errors.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"

#include <QtMath>

#include <algorithm>

namespace proxy_card {

DelayChip delayChip(const std::optional<int> &delayMs, bool pending)
{
    // Checked first, so an old value is hidden while a new test runs. This is the only chip that
    // cannot be tapped.
    if (pending)
        return {ChipKind::pending, {}, {}, false};
    if (!delayMs)
        return {ChipKind::untested, {}, {}, true};
    const int d = *delayMs;
    if (d < 0)
        return {ChipKind::value, QStringLiteral("Timeout"), QColor::fromRgba(kDelayRed), true};
    if (d == 0)
        return {ChipKind::value, QStringLiteral("Timeout"), QColor::fromRgba(kDelayGreen), true};
    // The limit itself counts as slow: 599 gives green and 600 gives amber.
    const QColor color = QColor::fromRgba(d >= kSlowDelayMs ? kDelayAmber : kDelayGreen);
    return {ChipKind::value, QString::number(d) + QStringLiteral(" ms"), color, true};
}

TapPlan planProxyTap(GroupType groupType, const std::optional<QString> &storedName,
                     const std::optional<QString> &effectiveName, const QString &proxyName)
{
    const QString stored = storedName.value_or(QString());
    if (groupType != GroupType::Selector && !isComputedSelected(groupType))
        return {TapOutcome::notSelectable, {}, stored};
    QString target = proxyName;
    // Say nothing is stored and the group itself uses A. Tapping A does nothing, while tapping B
    // stores B. With B stored, tapping B again gives an empty target, which releases it, and
    // tapping A stores A. In a Selector the tapped name is always the target, even if it is
    // already stored.
    if (isComputedSelected(groupType)) {
        if (stored == target)
            target.clear();
        else if (stored.isEmpty() && effectiveName.value_or(QString()) == target)
            return {TapOutcome::alreadyChosen, {}, stored};
    }
    return {TapOutcome::change, target, stored};
}

QCoro::Task<> changeProxy(const ProxyTapSeams &seams, QString groupName, GroupType groupType, QString proxyName,
                          std::function<void()> onSelected)
{
    try {
        // The plan is made before anything is stored, so plan.stored still holds the former name
        // that changeProxyDebounce needs.
        const TapPlan plan = planProxyTap(groupType, seams.storedName(groupName), seams.effectiveName(groupName), proxyName);
        if (plan.outcome == TapOutcome::notSelectable) {
            if (seams.toast)
                seams.toast(appLocalizations().notSelectedTip());
            co_return;
        }
        if (plan.outcome == TapOutcome::alreadyChosen)
            co_return;
        // From here on the returned name is used, not the target. If a later step throws, this
        // store has already happened, but the steps after the failure, onSelected among them, are
        // skipped and the error is logged.
        const QString name = seams.updateCurrentSelectedMap(groupName, plan.target);
        // The chosen member may itself be a group with a fixed proxy. That is released, and waited
        // for, before the change is scheduled.
        if (groupType == GroupType::Selector && !name.isEmpty())
            co_await seams.clearComputedGroupFixedSelection(name);
        seams.changeProxyDebounce(groupName, name, plan.stored);
        if (onSelected)
            onSelected();
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("changeProxy error: ") + exceptionText(e), LogLevel::warning);
    }
}

bool showsFixedBadge(GroupType groupType, const std::optional<QString> &storedName, const QString &proxyName)
{
    return isComputedSelected(groupType) && storedName && *storedName == proxyName;
}

bool showsCheckIcon(GroupType groupType, bool selected) { return selected && !isComputedSelected(groupType); }

double getItemHeight(ProxyCardType type, const TextMetrics &m)
{
    // With cap heights of 20, 16 and 14 the base is 40 + 10 + 16 + 4 + 1 = 71, so expand gives 71
    // + 14 + 3 = 88 and min gives 71 - 20 = 51.
    const double base = 2 * m.bodyMedium + 10 + m.bodySmall + 4 + 1;
    switch (type) {
    case ProxyCardType::expand:
        return base + m.labelSmall + 3;
    case ProxyCardType::shrink:
        return base;
    case ProxyCardType::min:
        return base - m.bodyMedium;
    }
    return base;
}

double getSheetItemHeight(ProxyCardType type, const TextMetrics &m)
{
    // Grows the fixed heights with the text, but by 8 at most: a cap height of 20 or less adds 0,
    // 24 adds 4 (expand becomes 80), and 28 or more adds 8.
    const double extra = std::clamp(m.bodyMedium - 20, 0.0, 8.0);
    switch (type) {
    case ProxyCardType::expand:
        return 76 + extra;
    case ProxyCardType::shrink:
        return 70 + extra;
    case ProxyCardType::min:
        return 64 + extra;
    }
    return 76 + extra;
}

int selectedIndex(const QList<Proxy> &shown, const std::optional<QString> &selectedName)
{
    // No name and a name that is not among the members both end at 0, so callers cannot tell them
    // from a selected first member.
    if (!selectedName)
        return 0;
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].name == *selectedName)
            return i;
    }
    return 0;
}

std::optional<double> scrollToSelectedTarget(int index, int columns, double cellHeight, double maxExtent)
{
    if (maxExtent <= 0 || columns <= 0)
        return std::nullopt;
    // Integer division gives the row: index 7 in 3 columns is row 2. With cells 70 high the target
    // is 2 * (70 + 10) = 160, or 120 if maxExtent is 120.
    const int row = index / columns;
    return std::min(row * (cellHeight + kGridSpacing), maxExtent);
}

QList<Proxy> shownProxies(const Group &group, Mode mode)
{
    // The row models and the scroll target both take their list from here, so that an index means
    // the same card in each.
    if (mode != Mode::global || group.name != QStringLiteral("GLOBAL"))
        return group.all;
    QList<Proxy> out;
    for (const Proxy &proxy : group.all) {
        if (proxy.name != QStringLiteral("DIRECT") && proxy.name != QStringLiteral("REJECT"))
            out.append(proxy);
    }
    return out;
}

QString pageStoreKey(const std::optional<qint64> &profileId, const QString &groupName)
{
    const QString id = profileId ? QString::number(*profileId) : QStringLiteral("null");
    return id + QStringLiteral("_proxiesTabList_") + groupName;
}

std::optional<TabRemake> tabSync(const std::optional<TabSyncValue> &previous, const TabSyncValue &next)
{
    // The names are compared in order, so a mere reordering also remakes the tabs. Without a
    // previous value the first non-empty list does too.
    if (previous && (*previous == next || previous->names == next.names))
        return std::nullopt;
    if (next.names.isEmpty())
        return std::nullopt;
    // With the names A, B, C and current B the result is count 3 and initial 1. A current name
    // that is missing or not listed gives the first tab.
    const int index = next.current ? int(next.names.indexOf(*next.current)) : -1;
    return TabRemake{int(next.names.size()), index < 0 ? 0 : index};
}

bool pageBuilt(int index, int currentIndex, const QSet<int> &visited)
{
    // With page 4 current, pages 3, 4 and 5 are built, along with every visited one however far
    // away.
    return visited.contains(index) || std::abs(index - currentIndex) <= 1;
}

} // namespace proxy_card

#include "common/global_state.h"
#include "providers/actions/proxies_action.h"
#include "providers/derived_cells.h"

namespace proxy_card {

ProxyTapSeams proxyTapSeamsFrom(DerivedCells &derived, ProxiesAction &proxies)
{
    ProxyTapSeams seams;
    // The cells are looked up and read at the moment of the tap, not when the seams are made. Both
    // references must stay valid as long as the seams are used.
    seams.storedName = [&derived](const QString &group) { return derived.proxyName(group)->value(); };
    seams.effectiveName = [&derived](const QString &group) { return derived.selectedProxyName(group)->value(); };
    seams.updateCurrentSelectedMap = [&proxies](const QString &group, const QString &name) {
        return proxies.updateCurrentSelectedMap(group, name);
    };
    seams.clearComputedGroupFixedSelection = [&proxies](QString group) {
        return proxies.clearComputedGroupFixedSelection(std::move(group));
    };
    seams.changeProxyDebounce = [&proxies](const QString &group, const QString &name, const QString &previous) {
        proxies.changeProxyDebounce(group, name, previous);
    };
    seams.toast = [](const QString &text) { globalState().showNotifier(text); };
    return seams;
}

} // namespace proxy_card
