#pragma once
// Records the views and the tray watch as one value each: navigation entries,
// tray menu and title, dashboard, toast messages, proxies tab, app bar and
// the generic tuples VM2, VM3 and VM4. A surface is rebuilt only when its
// record changes by value; callbacks compare by identity.

#include "foundation/date_time.h"
#include "models/record.h"
#include "models/runtime.h"
#include "models/settings_enums.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

// ---- view records ----

// One navigation entry: its icon, page, the page's builder and the layouts showing it.
struct NavigationItem {
    QString icon;
    PageLabel label = PageLabel::dashboard;
    rec::SharedCallback<QObject *(QObject *parent)> builder;
    bool keep = true;
    std::optional<QString> path;
    QList<NavigationItemMode> modes;

    static constexpr auto fields()
    {
        using R = NavigationItem;
        return std::tuple{rec::field("icon", &R::icon),   rec::field("label", &R::label),
                          rec::field("builder", &R::builder), rec::field("keep", &R::keep),
                          rec::field("path", &R::path),   rec::field("modes", &R::modes)};
    }
    DRAVIK_RECORD(NavigationItem)
};

// An action button of a page or sheet header (a plain class: no value equality).
class IconButtonData {
public:
    IconButtonData(QString icon, std::function<void()> action, QString label)
        : icon(std::move(icon)), action(std::move(action)), label(std::move(label))
    {
    }
    QString icon;
    std::function<void()> action;
    QString label;
};

struct FileInfo {
    qint64 size = 0;
    std::optional<DateTime> lastModified;

    static constexpr auto fields()
    {
        return std::tuple{rec::field("size", &FileInfo::size), rec::field("lastModified", &FileInfo::lastModified)};
    }
    DRAVIK_RECORD(FileInfo)
};

namespace view {

// One input of an add-or-edit dialog; the validator gives an error text or nothing.
struct Field {
    QString label;
    QString value;
    rec::SharedCallback<std::optional<QString>(const QString &)> validator;

    static constexpr auto fields()
    {
        return std::tuple{rec::field("label", &Field::label), rec::field("value", &Field::value),
                          rec::field("validator", &Field::validator)};
    }
    DRAVIK_RECORD(Field)
};

} // namespace view

// An installed application for per-application access control (never filled on this platform).
struct Package {
    QString packageName;
    QString label;

    static constexpr auto fields()
    {
        return std::tuple{rec::field("packageName", &Package::packageName), rec::field("label", &Package::label)};
    }
    DRAVIK_RECORD(Package)
};

// The toolkit's system-overlay style; nothing is set on the desktop.
struct SystemUiOverlayStyle {
    static constexpr auto fields() { return std::tuple{}; }
    DRAVIK_RECORD(SystemUiOverlayStyle)
};

// ---- tray and dashboard ----

struct TrayState {
    Mode mode = Mode::rule;
    int port = 0;
    bool autoLaunch = false;
    bool systemProxy = false;
    bool tunEnable = false;
    bool isStart = false;
    std::optional<QString> locale;
    Brightness brightness = Brightness::light;
    QList<Group> groups;
    StringMap selectedMap;
    bool showTrayTitle = false;

    static constexpr auto fields()
    {
        using R = TrayState;
        return std::tuple{rec::field("mode", &R::mode),
                          rec::field("port", &R::port),
                          rec::field("autoLaunch", &R::autoLaunch),
                          rec::field("systemProxy", &R::systemProxy),
                          rec::field("tunEnable", &R::tunEnable),
                          rec::field("isStart", &R::isStart),
                          rec::field("locale", &R::locale),
                          rec::field("brightness", &R::brightness),
                          rec::field("groups", &R::groups),
                          rec::field("selectedMap", &R::selectedMap),
                          rec::field("showTrayTitle", &R::showTrayTitle)};
    }
    DRAVIK_RECORD(TrayState)
};

struct TrayTitleState {
    Traffic traffic;
    bool showTrayTitle = false;

    static constexpr auto fields()
    {
        return std::tuple{rec::field("traffic", &TrayTitleState::traffic),
                          rec::field("showTrayTitle", &TrayTitleState::showTrayTitle)};
    }
    DRAVIK_RECORD(TrayTitleState)
};

struct DashboardState {
    QList<DashboardWidget> dashboardWidgets;
    double contentWidth = 0;

    static constexpr auto fields()
    {
        return std::tuple{rec::field("dashboardWidgets", &DashboardState::dashboardWidgets),
                          rec::field("contentWidth", &DashboardState::contentWidth)};
    }
    DRAVIK_RECORD(DashboardState)
};

// ---- toast messages ----

// The action a toast offers: its label and what pressing it runs.
struct MessageActionState {
    QString label;
    rec::SharedCallback<void()> action;

    static constexpr auto fields()
    {
        return std::tuple{rec::field("label", &MessageActionState::label),
                          rec::field("action", &MessageActionState::action)};
    }
    DRAVIK_RECORD(MessageActionState)
};

struct CommonMessage {
    QString id; // a version-4 UUID; a merged repeat keeps the id it replaces
    QString text;
    MessageLevel level = MessageLevel::info;
    std::chrono::milliseconds duration{3000};
    std::optional<MessageActionState> actionState;

    static constexpr auto fields()
    {
        using R = CommonMessage;
        return std::tuple{rec::field("id", &R::id), rec::field("text", &R::text), rec::field("level", &R::level),
                          rec::field("duration", &R::duration), rec::field("actionState", &R::actionState)};
    }
    DRAVIK_RECORD(CommonMessage)

    // How long a toast of that level stays: 3 s for info and success, 5 s for
    // warning, 6 s for error; at least 6 s when it offers an action.
    static std::chrono::milliseconds durationFor(MessageLevel level, bool hasAction);
};

// ---- navigation ----

struct NavigationState {
    PageLabel pageLabel = PageLabel::dashboard;
    QList<NavigationItem> navigationItems;
    ViewMode viewMode = ViewMode::desktop;
    std::optional<QString> locale;
    int currentIndex = 0;

    static constexpr auto fields()
    {
        using R = NavigationState;
        return std::tuple{rec::field("pageLabel", &R::pageLabel), rec::field("navigationItems", &R::navigationItems),
                          rec::field("viewMode", &R::viewMode), rec::field("locale", &R::locale),
                          rec::field("currentIndex", &R::currentIndex)};
    }
    DRAVIK_RECORD(NavigationState)

    // The state with currentIndex = the last entry carrying pageLabel, or 0.
    static NavigationState make(PageLabel pageLabel, QList<NavigationItem> items, ViewMode viewMode,
                                std::optional<QString> locale);
};

struct NavigationItemsState {
    QList<NavigationItem> value;

    static constexpr auto fields() { return std::tuple{rec::field("value", &NavigationItemsState::value)}; }
    DRAVIK_RECORD(NavigationItemsState)
};

struct MoreToolsSelectorState {
    QList<NavigationItem> navigationItems;

    static constexpr auto fields()
    {
        return std::tuple{rec::field("navigationItems", &MoreToolsSelectorState::navigationItems)};
    }
    DRAVIK_RECORD(MoreToolsSelectorState)
};

// ---- proxies ----

struct GroupsState {
    QList<Group> value;

    static constexpr auto fields() { return std::tuple{rec::field("value", &GroupsState::value)}; }
    DRAVIK_RECORD(GroupsState)
};

struct ProxiesTabState {
    QList<Group> groups;
    std::optional<QString> currentGroupName;
    ProxyCardType proxyCardType = ProxyCardType::expand;
    int columns = 0;

    static constexpr auto fields()
    {
        using R = ProxiesTabState;
        return std::tuple{rec::field("groups", &R::groups), rec::field("currentGroupName", &R::currentGroupName),
                          rec::field("proxyCardType", &R::proxyCardType), rec::field("columns", &R::columns)};
    }
    DRAVIK_RECORD(ProxiesTabState)
};

// ---- app bar ----

struct AppBarSearchState {
    rec::SharedCallback<void(const QString &)> onSearch;
    bool autoAddSearch = true;
    std::optional<QString> query; // none while closed, "" when just opened

    static constexpr auto fields()
    {
        using R = AppBarSearchState;
        return std::tuple{rec::field("onSearch", &R::onSearch), rec::field("autoAddSearch", &R::autoAddSearch),
                          rec::field("query", &R::query)};
    }
    DRAVIK_RECORD(AppBarSearchState)

    AppBarSearchState opened() const
    {
        AppBarSearchState copy = *this;
        copy.query = QString();
        return copy;
    }
    AppBarSearchState closed() const
    {
        AppBarSearchState copy = *this;
        copy.query.reset();
        return copy;
    }
};

struct AppBarState {
    QList<rec::SharedCallback<QObject *(QObject *parent)>> actions; // nothing fills it
    std::optional<AppBarSearchState> searchState;

    static constexpr auto fields()
    {
        return std::tuple{rec::field("actions", &AppBarState::actions),
                          rec::field("searchState", &AppBarState::searchState)};
    }
    DRAVIK_RECORD(AppBarState)
};

// ---- watched tuples ----

namespace vm_detail {
template <typename T>
QString text(const T &value)
{
    return rec::Codec<T>::text(value);
}
} // namespace vm_detail

template <typename A, typename B>
struct VM2 {
    A a;
    B b;
    bool operator==(const VM2 &) const = default;
    QString toString() const
    {
        return QStringLiteral("VM2<%1, %2>(a: %3, b: %4)")
            .arg(rec::typeNameOf<A>(), rec::typeNameOf<B>(), vm_detail::text(a), vm_detail::text(b));
    }
};

template <typename A, typename B, typename C>
struct VM3 {
    A a;
    B b;
    C c;
    bool operator==(const VM3 &) const = default;
    QString toString() const
    {
        return QStringLiteral("VM3<%1, %2, %3>(a: %4, b: %5, c: %6)")
            .arg(rec::typeNameOf<A>(), rec::typeNameOf<B>(), rec::typeNameOf<C>(), vm_detail::text(a),
                 vm_detail::text(b), vm_detail::text(c));
    }
};

template <typename A, typename B, typename C, typename D>
struct VM4 {
    A a;
    B b;
    C c;
    D d;
    bool operator==(const VM4 &) const = default;
    QString toString() const
    {
        return QStringLiteral("VM4<%1, %2, %3, %4>(a: %5, b: %6, c: %7, d: %8)")
            .arg(rec::typeNameOf<A>(), rec::typeNameOf<B>(), rec::typeNameOf<C>(), rec::typeNameOf<D>(),
                 vm_detail::text(a), vm_detail::text(b), vm_detail::text(c), vm_detail::text(d));
    }
};
