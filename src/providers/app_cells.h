#pragma once
// Runtime cells: what the application knows while it runs and never stores.
// They start again at every launch, the seeded ones from the start-up
// snapshot (see buildAppStateOverrides), the others from their first value.

#include "foundation/clock.h"
#include "foundation/fixed_list.h"
#include "foundation/json.h"
#include "l10n/locale_id.h"
#include "models/core_messages.h"
#include "models/proxy_sort.h"
#include "models/runtime.h"
#include "models/settings_enums.h"
#include "providers/cell.h"
#include "providers/logs.h"
#include "wifi_ssid/wifi_ssid_manager.h"

#include <QSet>
#include <QSizeF>
#include <QVariant>

#include <memory>

// trafficsProvider: the newest traffic-rate samples.
class Traffics : public cells::Cell<FixedList<Traffic>> {
public:
    static constexpr qsizetype kCapacity = 30;
    explicit Traffics(FixedList<Traffic> first = FixedList<Traffic>(kCapacity));

    // Appends traffic unless it equals the newest sample (identical
    // consecutive rates are stored once). Dropped once disposed.
    void addTraffic(const Traffic &traffic);
    // A new empty list of the same capacity; notifies even when already empty.
    void clear();
};

// requestsProvider: the connections reported by the core.
inline constexpr qsizetype kRequestsCapacity = 2000;

// delayDataSourceProvider: test URL -> proxy name -> delay.
class DelayDataSource : public cells::Cell<cells::Shared<DelayMap>> {
public:
    // Delays are shown scaled: 0.3 times the measured value, rounded half away
    // from zero. Failed results (0, negative) and none are stored unchanged.
    static constexpr double kDelayScale = 0.3;
    static std::optional<int> storedDelay(std::optional<qint64> measured);

    explicit DelayDataSource(cells::Shared<DelayMap> first = cells::share(DelayMap{}));

    // Stores the scaled value for (url, name); nothing happens when the entry
    // already holds it (a missing entry counts as none).
    void setDelay(const Delay &delay);
    // Stores every result as setDelay does, in order (a later result for the
    // same entry wins), with one copy of the map and one notification when
    // anything changed.
    void setDelays(const QList<Delay> &delays);
};

// The list of providers the core knows. Entries are the core's JSON objects
// (each with a "name") until the provider record exists.
using ExternalProviderList = QList<Json>;

// providersProvider.
class Providers : public cells::Cell<cells::Shared<ExternalProviderList>> {
public:
    explicit Providers(cells::Shared<ExternalProviderList> first = cells::share(ExternalProviderList{}));
    // Replaces the entry with the provider's "name"; providers are never added
    // this way, so an unknown name (or none) changes nothing.
    void setProvider(const std::optional<Json> &provider);
};

// checkIpNumProvider: a counter whose change asks for a new public-IP check.
class CheckIpNum : public cells::Cell<int> {
public:
    CheckIpNum() : Cell(QStringLiteral("checkIpNumProvider"), 0) {}
    void add() { set(value() + 1); }
};

// A loading mark (loadingProvider(tag)) that stays on for at least one second.
class Loading : public cells::Cell<bool> {
public:
    static constexpr qint64 kMinimumOnMs = 1000;
    explicit Loading(QString name);
    ~Loading() override;

    // Cancels a pending stop, remembers now and turns the mark on.
    void start();
    // Turns the mark off, at once when it has been on for a second (or was
    // never started), else when the second is over, unless start() ran again.
    void stop();
    void dispose() override;

private:
    std::unique_ptr<Timer> m_stopTimer;
    std::optional<qint64> m_startedAt;
};

// Layout: the view mode for a view width.
ViewMode viewModeForWidth(double width);

// The runtime cells. Seeded cells first (in the order of the start-up
// snapshot), then the cells with their own first value, the families and the
// derived layout cells.
struct RuntimeCells {
    RuntimeCells();
    void dispose();

    // Seeded from the start-up snapshot.
    std::shared_ptr<cells::Cell<bool>> init;
    std::shared_ptr<cells::Cell<bool>> backBlock;
    std::shared_ptr<cells::Cell<PageLabel>> currentPageLabel;
    // Installed packages (always empty on this platform); the core's JSON
    // entries until the package record exists.
    std::shared_ptr<cells::Cell<cells::Shared<QList<Json>>>> packages;
    std::shared_ptr<cells::Cell<int>> sortNum;
    std::shared_ptr<cells::Cell<QSizeF>> viewSize;
    std::shared_ptr<cells::Cell<double>> sideWidth;
    std::shared_ptr<DelayDataSource> delayDataSource;
    std::shared_ptr<cells::Cell<cells::Shared<QList<Group>>>> groups;
    std::shared_ptr<cells::Cell<Brightness>> systemBrightness;
    std::shared_ptr<cells::Cell<std::optional<qint64>>> runTime;
    std::shared_ptr<Providers> providers;
    std::shared_ptr<cells::Cell<std::optional<QString>>> localIp;
    std::shared_ptr<cells::Cell<FixedList<TrackerInfo>>> requests;
    std::shared_ptr<cells::Cell<int>> version;
    std::shared_ptr<Logs> logs;
    std::shared_ptr<Traffics> traffics;
    std::shared_ptr<cells::Cell<Traffic>> totalTraffic;
    std::shared_ptr<cells::Cell<TunAuthorizationState>> authorizedTunEnable;
    // The toolkit's system-overlay style: none means the default (nothing
    // set); nothing writes it on the desktop.
    std::shared_ptr<cells::Cell<std::optional<Json>>> systemUiOverlayStyleState;
    std::shared_ptr<cells::Cell<CoreStatus>> coreStatus;

    // Own first value.
    std::shared_ptr<CheckIpNum> checkIpNum;
    std::shared_ptr<cells::Cell<std::optional<LocaleId>>> loadedLocale;
    std::shared_ptr<cells::Cell<std::optional<QString>>> currentSSID;
    std::shared_ptr<cells::Cell<WifiSsidPermission>> locationPermissions;
    std::shared_ptr<cells::Cell<bool>> batteryOptimizationDisable;
    // Pending delay-test keys (test URL, proxy name).
    std::shared_ptr<cells::Cell<PendingDelayKeys>> pendingDelayTests;

    // Families: query and selections reset when unwatched; loading marks live on.
    cells::Family<QueryTag, cells::Cell<QString>> query;
    cells::Family<LoadingTag, Loading> loading;
    cells::Family<QString, cells::Cell<cells::Shared<QSet<QString>>>> items;
    cells::Family<QString, cells::Cell<std::optional<QVariant>>> selectedItem;

    // Derived layout cells.
    std::shared_ptr<cells::Derived<double>> viewWidth;
    std::shared_ptr<cells::Derived<ViewMode>> viewMode;
    std::shared_ptr<cells::Derived<bool>> isMobileView;
};
