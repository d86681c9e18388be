/*
 * Works out what a node chooser shows from the values passed in; nothing is kept between calls.
 * The card is built in steps: a group name is chosen, checked for proxies and resolved to a
 * Selection, from which both the card text and the delay target follow. The steps must be given
 * the same group name and group list, or the Selection will not match the hasProxies flag passed
 * beside it. One delay pill rule serves the card and the sheet's rows alike.
 */
#include "pages/dashboard/proxy_selector.h"

#include "l10n/l10n.h"

namespace proxy_selector {

namespace {

// The pointer leads into the caller's list, so it holds only while that list lives unchanged. Of
// groups with the same name the first wins.
const Group *selectorFindGroup(const QList<Group> &groups, const QString &name)
{
    for (const Group &g : groups)
        if (g.name == name)
            return &g;
    return nullptr;
}

QString selectorNonEmpty(const std::optional<QString> &text) { return text ? *text : QString(); }

} // namespace

bool isCompact(double width) { return width < kCompactWidth; }

std::optional<QString> chooseGroupName(const QStringList &groupNames)
{
    if (groupNames.isEmpty())
        return std::nullopt;
    // List order decides between several matches: "Proxy", "MyGlobal", "GLOBAL" gives "MyGlobal".
    for (const QString &name : groupNames)
        if (name.toUpper().contains(QStringLiteral("GLOBAL")))
            return name;
    return groupNames.first();
}

bool hasProxies(const std::optional<QString> &groupName, const QList<Group> &groups)
{
    if (!groupName)
        return false;
    const Group *group = selectorFindGroup(groups, *groupName);
    return group && !group->all.isEmpty();
}

bool isAvailable(bool hasSubscriptionProfile, bool hasGroupNames, bool subscriptionValid)
{
    // A valid subscription is enough even with no groups yet; cardText() then offers to update the
    // nodes.
    return hasSubscriptionProfile || hasGroupNames || subscriptionValid;
}

Selection resolveSelection(bool hasProxies, const std::optional<QString> &groupName, const QList<Group> &groups,
                           const StringMap &selectedMap)
{
    Selection s;
    if (!hasProxies || !groupName)
        return s;
    const Group *group = selectorFindGroup(groups, *groupName);
    if (!group)
        return s;
    s.groupTestUrl = selectorNonEmpty(group->testUrl);
    // A group without a fixed choice reads as an empty string here, which lets the core's pick
    // take over below.
    const QString fixed = selectedMap.value(*groupName);
    const QString now = selectorNonEmpty(group->now);
    // For a computed type the entry is taken as final and is not looked up as a group. With
    // neither a fixed choice nor a pick both names stay empty, which cardText() shows as no nodes
    // available.
    if (isComputedSelected(group->type)) {
        std::optional<QString> entry;
        if (!fixed.isEmpty())
            entry = fixed;
        else if (!now.isEmpty())
            entry = now;
        s.proxyName = entry;
        s.resolvedName = entry;
        s.resolvedTestUrl = s.groupTestUrl;
        return s;
    }
    const QString entry = !fixed.isEmpty() ? fixed : now;
    if (entry.isEmpty())
        return s; // names none, resolvedTestUrl "", not nested
    // The entry may itself be a group. With "GLOBAL" fixed to "Auto" and Auto's pick "node1",
    // proxyName is "Auto", resolvedName "node1" and isNested true, so the card reads "Auto -
    // node1". A group inside "Auto" would not be followed further.
    const Group *nested = selectorFindGroup(groups, entry);
    s.proxyName = entry;
    if (!nested) {
        s.resolvedName = entry;
        s.resolvedTestUrl = s.groupTestUrl;
        return s;
    }
    const QString nestedFixed = selectedMap.value(entry);
    const QString nestedNow = selectorNonEmpty(nested->now);
    const QString resolved = !nestedFixed.isEmpty() ? nestedFixed : nestedNow;
    // A nested group that names nothing stands for itself and does not count as nested.
    s.resolvedName = resolved.isEmpty() ? entry : resolved;
    // A nested address that is set but empty is kept as empty here; delayTarget() then falls back
    // to the outer group's address.
    s.resolvedTestUrl = nested->testUrl ? *nested->testUrl : s.groupTestUrl;
    s.isNested = !resolved.isEmpty() && resolved != entry;
    return s;
}

QString cardText(bool hasProxies, bool isAvailable, const std::optional<QString> &statusMessage, const Selection &selection)
{
    const auto &t = appLocalizations();
    if (hasProxies) {
        if (!selection.proxyName)
            return t.noNodesAvailable();
        const QString resolved = selectorNonEmpty(selection.resolvedName);
        if (selection.isNested && !resolved.isEmpty() && resolved != *selection.proxyName)
            return *selection.proxyName + QStringLiteral(" - ") + resolved;
        return selection.resolvedName ? *selection.resolvedName : *selection.proxyName;
    }
    // Reached only without proxies, so a group that has them never shows the update prompt or the
    // subscription message.
    if (isAvailable)
        return t.clickToUpdateNodes();
    return statusMessage ? *statusMessage : t.invalidSubscription();
}

std::optional<DelayTarget> delayTarget(bool hasProxies, bool isAvailable, const Selection &selection)
{
    if (!hasProxies || !isAvailable)
        return std::nullopt;
    // The delay belongs to the node at the end of the chain, not to the group the user picked.
    const QString effective = selection.resolvedName ? *selection.resolvedName : selectorNonEmpty(selection.proxyName);
    if (effective.isEmpty())
        return std::nullopt;
    return DelayTarget{effective, selection.resolvedTestUrl.isEmpty() ? selection.groupTestUrl : selection.resolvedTestUrl};
}

std::optional<DelayPill> delayPill(const std::optional<int> &delayMs)
{
    if (!delayMs || *delayMs <= 0)
        return std::nullopt;
    const int v = *delayMs;
    // The limits belong to the slower colour: 99 is green, 100 and 199 are orange, 200 is red.
    const QRgb rgb = v < 100 ? kGreen : (v < 200 ? kOrange : kRed);
    return DelayPill{QString::number(v) + QStringLiteral("ms"), QColor::fromRgba(rgb)};
}

QVariantList sheetGroups(const QList<Group> &groups,
                         const std::function<std::optional<int>(const QString &, const std::optional<QString> &)> &delayOf,
                         const std::function<QString(const Group &)> &selectedOf)
{
    QVariantList out;
    for (const Group &group : groups) {
        QVariantList proxies;
        for (const Proxy &proxy : group.all) {
            // Rows are looked up under their own group's test address, and a row that is itself a
            // group is not resolved.
            const std::optional<DelayPill> pill = delayPill(delayOf ? delayOf(proxy.name, group.testUrl) : std::nullopt);
            proxies.append(QVariantMap{{QStringLiteral("name"), proxy.name},
                                       {QStringLiteral("delayText"), pill ? pill->text : QString()},
                                       {QStringLiteral("delayColor"), pill ? pill->color : QColor()}});
        }
        out.append(QVariantMap{{QStringLiteral("name"), group.name},
                               {QStringLiteral("now"), selectedOf ? selectedOf(group) : group.now.value_or(QString())},
                               {QStringLiteral("proxies"), proxies}});
    }
    return out;
}

std::optional<QString> latencyTestGroup(const std::optional<QString> &viewGroup, const QStringList &currentGroupNames,
                                        const std::optional<QString> &profileCurrentGroup)
{
    // An empty view group counts as none.
    if (viewGroup && !viewGroup->isEmpty())
        return viewGroup;
    if (currentGroupNames.isEmpty())
        return std::nullopt;
    // The profile may remember a group the current mode does not list: with only "GLOBAL" listed
    // and "Auto" remembered, the result is "GLOBAL".
    if (profileCurrentGroup && currentGroupNames.contains(*profileCurrentGroup))
        return profileCurrentGroup;
    return currentGroupNames.first();
}

MessageStyle messageStyleFor(int kind)
{
    MessageStyle style;
    switch (kind) {
    case 1:
        style.foreground = QColor::fromRgba(kGreen);
        style.icon = QStringLiteral("check_circle");
        break;
    case 2:
        style.foreground = QColor::fromRgba(kRed);
        style.icon = QStringLiteral("error");
        break;
    case 3:
        style.foreground = QColor::fromRgba(kBlue);
        style.icon = QStringLiteral("refresh");
        break;
    // Kind 0 and unknown kinds share the info look.
    default:
        style.foreground = QColor::fromRgba(kBlue);
        style.icon = QStringLiteral("info");
        break;
    }
    // The background is the foreground colour at 12% opacity, so the two stay matched when a
    // colour changes.
    style.background = style.foreground;
    style.background.setAlphaF(0.12);
    return style;
}

} // namespace proxy_selector
