#pragma once
// The proxy card's rules: the delay chip, what a tap on a card does, the card
// heights, the grid's scroll target, the members a group grid shows and how
// the tab bar follows the group names.

#include "models/runtime.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace proxy_card {

inline constexpr QRgb kDelayRed = 0xFFF44336;
inline constexpr QRgb kDelayGreen = 0xFF4CAF50;
inline constexpr QRgb kDelayAmber = 0xFFC57F0A;
inline constexpr int kSlowDelayMs = 600;
inline constexpr double kChipFillOpacity = 0.12;
inline constexpr double kChipBorderOpacity = 0.28;

// ---- delay chip ----

enum class ChipKind { pending, untested, value };
struct DelayChip {
    ChipKind kind = ChipKind::untested;
    QString text; // "Timeout" or "<d> ms" for a value; empty otherwise
    QColor color; // the value's colour; invalid otherwise
    bool tappable = true;
    bool operator==(const DelayChip &) const = default;
};
// Pending wins over any value; none is untested; 0 or below is "Timeout".
DelayChip delayChip(const std::optional<int> &delayMs, bool pending);

// ---- tapping a card ----

enum class TapOutcome {
    notSelectable, // LoadBalance, Relay: only the toast
    alreadyChosen, // an automatic group's own choice, nothing fixed: nothing happens
    change,        // store target and tell the core after the quiet time
};
struct TapPlan {
    TapOutcome outcome = TapOutcome::change;
    QString target; // the name to store ("" releases an automatic group's fixed proxy)
    QString stored; // the group's stored name before the tap ("" when none)
    bool operator==(const TapPlan &) const = default;
};
TapPlan planProxyTap(GroupType groupType, const std::optional<QString> &storedName,
                     const std::optional<QString> &effectiveName, const QString &proxyName);

// What a tap needs of the cells and actions.
struct ProxyTapSeams {
    std::function<std::optional<QString>(const QString &group)> storedName;
    std::function<std::optional<QString>(const QString &group)> effectiveName;
    std::function<QString(const QString &group, const QString &name)> updateCurrentSelectedMap;
    std::function<QCoro::Task<>(QString group)> clearComputedGroupFixedSelection;
    std::function<void(const QString &group, const QString &name, const QString &previous)> changeProxyDebounce;
    std::function<void(const QString &text)> toast;
};

// The whole tap: toast for a group that cannot be selected, nothing for the
// automatic group's own choice, else store, release a fixed proxy of a chosen
// automatic group inside a Selector, send after the quiet time and run
// onSelected. Never throws.
QCoro::Task<> changeProxy(const ProxyTapSeams &seams, QString groupName, GroupType groupType, QString proxyName,
                          std::function<void()> onSelected);

// The badge of an automatic group: the user fixed this proxy.
bool showsFixedBadge(GroupType groupType, const std::optional<QString> &storedName, const QString &proxyName);
// The check icon of a Selector, LoadBalance or Relay group's selected card.
bool showsCheckIcon(GroupType groupType, bool selected);

// ---- card heights and scrolling ----

// Cap heights ("X") of the text styles at the current text scale.
struct TextMetrics {
    double bodyMedium = 0;
    double bodySmall = 0;
    double labelSmall = 0;
};
double getItemHeight(ProxyCardType type, const TextMetrics &m);
double getSheetItemHeight(ProxyCardType type, const TextMetrics &m);
inline constexpr double kGridSpacing = 10;

// Index of the first member named selectedName, 0 when none.
int selectedIndex(const QList<Proxy> &shown, const std::optional<QString> &selectedName);
// Where the grid scrolls for the selected member: its row's top in the grid's
// own geometry (cell height + spacing per row), clamped to the scroll extent;
// none when the grid does not scroll.
std::optional<double> scrollToSelectedTarget(int index, int columns, double cellHeight, double maxExtent);

// ---- group grid ----

// The members the grid shows: in global mode the group "GLOBAL" hides
// "DIRECT" and "REJECT".
QList<Proxy> shownProxies(const Group &group, Mode mode);
// The page-storage key of a group's grid: profile id ("null" without one),
// "_proxiesTabList_", group name.
QString pageStoreKey(const std::optional<qint64> &profileId, const QString &groupName);

// ---- tab bar ----

struct TabSyncValue {
    QStringList names;
    std::optional<QString> current;
    bool operator==(const TabSyncValue &) const = default;
};
struct TabRemake {
    int count = 0;
    int initial = 0;
    bool operator==(const TabRemake &) const = default;
};
// None: the tabs stay (same value, same names, or no names at all).
std::optional<TabRemake> tabSync(const std::optional<TabSyncValue> &previous, const TabSyncValue &next);
// A page is built once visited or when next to the current page.
bool pageBuilt(int index, int currentIndex, const QSet<int> &visited);

} // namespace proxy_card

struct DerivedCells;
class ProxiesAction;
namespace proxy_card {
// The seams of the running app: the stored and effective name cells, the
// proxies action and the toasts of the global state.
ProxyTapSeams proxyTapSeamsFrom(DerivedCells &derived, ProxiesAction &proxies);
} // namespace proxy_card
