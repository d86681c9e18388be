/*
 * Holds the runtime state as observable cells and the rules for changing them. The specialised
 * cells filter their input, so that repeated traffic rates, unchanged delays and unknown providers
 * cause no notification. Larger values are shared and replaced: a change builds a new value and
 * sets it, leaving the old one intact for whoever still reads it. RuntimeCells creates the cells,
 * derives the layout from the view size in a chain, and disposes of the lot in one call.
 */
#include "providers/app_cells.h"

#include <QHash>

#include <cmath>

using cells::Cell;
using cells::Derived;
using cells::Shared;
using cells::share;

// T is deduced from the first value, so a call with false makes a Cell<bool>. The optional cells
// name T explicitly, as they pass no value to deduce it from.
template <typename T>
static std::shared_ptr<Cell<T>> cell(const char *name, T first = T{})
{
    return std::make_shared<Cell<T>>(QString::fromLatin1(name), std::move(first));
}

// ---- Traffics ----

Traffics::Traffics(FixedList<Traffic> first) : Cell(QStringLiteral("trafficsProvider"), std::move(first)) {}

void Traffics::addTraffic(const Traffic &traffic)
{
    if (isDisposed())
        return;
    // The comparison is with the newest sample alone: rates A, A, B, A are stored as A, B, A.
    const FixedList<Traffic> &list = value();
    if (!list.isEmpty() && list.at(list.size() - 1) == traffic)
        return;
    update([&](FixedList<Traffic> current) { return current.append(traffic); });
}

void Traffics::clear()
{
    // Starting from a copy carries the capacity over; clearing the copy leaves the current value
    // untouched.
    FixedList<Traffic> empty = value().copyWith();
    empty.clear();
    set(std::move(empty));
}

// ---- DelayDataSource ----

std::optional<int> DelayDataSource::storedDelay(std::optional<qint64> measured)
{
    // Zero and negative results mark failures and must not be scaled. A positive one is: 100
    // becomes 30, and 5 gives 1.5, which is stored as 2.
    if (!measured || *measured <= 0)
        return measured ? std::optional<int>(int(*measured)) : std::nullopt;
    // std::llround rounds halves away from zero.
    return int(std::llround(double(*measured) * kDelayScale));
}

DelayDataSource::DelayDataSource(Shared<DelayMap> first) : Cell(QStringLiteral("delayDataSourceProvider"), std::move(first)) {}

void DelayDataSource::setDelay(const Delay &delay) { setDelays({delay}); }

void DelayDataSource::setDelays(const QList<Delay> &delays)
{
    // The results that change something, by address; a result is compared
    // with the latest of the batch for its proxy, else with the stored one.
    struct Changes {
        // entries keeps the accepted results in order, and latest maps a proxy name to the index
        // of its newest entry. An index stays valid when the list grows, where a pointer might
        // not.
        QList<DelayTable::Entry> entries;
        QHash<QString, qsizetype> latest;
    };
    const DelayMap &current = *value();
    QMap<QString, Changes> byUrl;
    for (const Delay &delay : delays) {
        const std::optional<int> stored = storedDelay(delay.value);
        Changes &changes = byUrl[delay.url];
        std::optional<int> existing;
        // The batch is looked at before the stored map. With 30 stored, measured values 100, 200,
        // 100 scale to 30, 60, 30: the first is skipped, the other two are kept, and the last one
        // wins. Comparing with the stored value alone would drop the third and leave 60.
        if (const auto latest = changes.latest.constFind(delay.name); latest != changes.latest.constEnd()) {
            existing = changes.entries[*latest].second;
        } else {
            // constFind does not create a table for an unknown address. Such an address counts as
            // holding none, so a result of none for it is skipped as unchanged.
            const auto inner = current.constFind(delay.url);
            existing = inner == current.constEnd() ? std::nullopt : inner->value(delay.name);
        }
        if (existing == stored)
            continue;
        changes.latest.insert(delay.name, changes.entries.size());
        changes.entries.append({delay.name, stored});
    }
    // Looking up byUrl above creates a group even when its results are all skipped. Empty groups
    // are removed so that unchanged tables are not copied and an unchanged batch ends here without
    // notifying.
    byUrl.removeIf([](const auto &it) { return it->entries.isEmpty(); });
    if (byUrl.isEmpty())
        return;
    // The copy shares the tables with the current value until a write: only
    // the tables of the addresses that change are copied, once each, and
    // each takes its results in one pass.
    DelayMap next = current;
    // The entries are moved out because byUrl is not used again.
    for (auto it = byUrl.begin(); it != byUrl.end(); ++it)
        next[it.key()].assign(std::move(it->entries));
    set(share(std::move(next)));
}

// ---- Providers ----

Providers::Providers(Shared<ExternalProviderList> first) : Cell(QStringLiteral("providersProvider"), std::move(first)) {}

void Providers::setProvider(const std::optional<Json> &provider)
{
    // A named value can be looked up only in a JSON object, so anything else is turned away first.
    if (!provider || !provider->is_object())
        return;
    const Json name = provider->value("name", Json());
    const ExternalProviderList &list = *value();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].is_object() && list[i].value("name", Json()) == name) {
            // The list is copied once a match is found, so an unknown name costs no copy. The
            // entry keeps its position.
            ExternalProviderList next = list;
            next[i] = *provider;
            set(share(std::move(next)));
            return;
        }
    }
}

// ---- Loading ----

Loading::Loading(QString name) : Cell(std::move(name), false) {}

Loading::~Loading() = default;

void Loading::start()
{
    if (isDisposed())
        return;
    // A stop still pending from the previous run would otherwise turn the new mark off too early.
    if (m_stopTimer)
        m_stopTimer->stop();
    m_startedAt = Clock::instance().monotonicMs();
    set(true);
}

void Loading::stop()
{
    if (isDisposed())
        return;
    if (m_startedAt) {
        const qint64 elapsed = Clock::instance().monotonicMs() - *m_startedAt;
        // Started at 0 and stopped at 300 ms, the mark stays on for another 700 ms; stopped at
        // 1000 ms or later, it goes off at once.
        if (elapsed < kMinimumOnMs) {
            if (!m_stopTimer) {
                m_stopTimer = Clock::instance().createTimer();
                m_stopTimer->setSingleShot(true);
            }
            // The timer is reused, so the handler of an earlier stop is removed first; otherwise
            // handlers would pile up on one timeout.
            m_stopTimer->disconnect();
            const qint64 startedAt = *m_startedAt;
            // The handler compares the start time it captured with the current one, so a timeout
            // belonging to an earlier start does nothing. Capturing this is possible because the
            // mark owns the timer.
            QObject::connect(m_stopTimer.get(), &Timer::timeout, [this, startedAt]() {
                if (m_startedAt == startedAt)
                    set(false);
            });
            // A second stop during the wait restarts the timer with the time that is left, so the
            // end does not move.
            m_stopTimer->start(kMinimumOnMs - elapsed);
            return;
        }
    }
    set(false);
}

void Loading::dispose()
{
    // The timer goes first, so no late timeout can set a cell that is already disposed.
    m_stopTimer.reset();
    Cell::dispose();
}

// ---- layout ----

ViewMode viewModeForWidth(double width)
{
    // The limits are inclusive: 600 is still mobile, 601 and 840 are laptop, 841 is desktop.
    if (width <= 600)
        return ViewMode::mobile;
    if (width <= 840)
        return ViewMode::laptop;
    return ViewMode::desktop; // also for a width that is not a number
}

// ---- the runtime cells ----

RuntimeCells::RuntimeCells()
    : init(cell("initProvider", false)),
      backBlock(cell("backBlockProvider", false)),
      currentPageLabel(cell("currentPageLabelProvider", PageLabel::dashboard)),
      packages(cell("packagesProvider", share(QList<Json>{}))),
      sortNum(cell("sortNumProvider", 0)),
      viewSize(cell("viewSizeProvider", QSizeF(0, 0))),
      sideWidth(cell("sideWidthProvider", 0.0)),
      delayDataSource(std::make_shared<DelayDataSource>()),
      groups(cell("groupsProvider", share(QList<Group>{}))),
      systemBrightness(cell("systemBrightnessProvider", Brightness::light)),
      runTime(cell<std::optional<qint64>>("runTimeProvider")),
      providers(std::make_shared<Providers>()),
      localIp(cell<std::optional<QString>>("localIpProvider")),
      requests(cell("requestsProvider", FixedList<TrackerInfo>(kRequestsCapacity))),
      version(cell("versionProvider", 0)),
      logs(std::make_shared<Logs>()),
      traffics(std::make_shared<Traffics>()),
      totalTraffic(cell("totalTrafficProvider", Traffic{})),
      authorizedTunEnable(cell("authorizedTunEnableProvider", TunAuthorizationState::none)),
      systemUiOverlayStyleState(cell<std::optional<Json>>("systemUiOverlayStyleStateProvider")),
      coreStatus(cell("coreStatusProvider", CoreStatus::connecting)),
      checkIpNum(std::make_shared<CheckIpNum>()),
      loadedLocale(cell<std::optional<LocaleId>>("loadedLocaleProvider")),
      currentSSID(cell<std::optional<QString>>("currentSSIDProvider")),
      locationPermissions(cell("locationPermissionsProvider", WifiSsidPermission::denied)),
      batteryOptimizationDisable(cell("batteryOptimizationDisableProvider", false)),
      pendingDelayTests(cell("pendingDelayTestsProvider", PendingDelayKeys())),
      query(cells::cellFamily<QueryTag, QString>(QStringLiteral("queryProvider"))),
      loading(QStringLiteral("loadingProvider"),
              [](const LoadingTag &, const QString &name) { return std::make_shared<Loading>(name); },
              /*keepAlive=*/true),
      items(cells::cellFamily<QString, Shared<QSet<QString>>>(QStringLiteral("itemsProvider"), share(QSet<QString>{}))),
      selectedItem(cells::cellFamily<QString, std::optional<QVariant>>(QStringLiteral("selectedItemProvider")))
{
    // The order matters, since each derived cell takes the one before it as its source. A view
    // size 700 wide gives width 700, then laptop, then false for isMobileView.
    viewWidth = Derived<double>::create(
        QStringLiteral("viewWidthProvider"), [](const QSizeF &size) { return size.width(); }, viewSize);
    viewMode = Derived<ViewMode>::create(QStringLiteral("viewModeProvider"), viewModeForWidth, viewWidth);
    isMobileView = Derived<bool>::create(
        QStringLiteral("isMobileViewProvider"), [](ViewMode mode) { return mode == ViewMode::mobile; }, viewMode);
}

void RuntimeCells::dispose()
{
    // The pointers are borrowed for the loop below. A cell added to the struct must be added here
    // too, or it will not be disposed. The derived cells stand last, after their source.
    const std::initializer_list<cells::CellBase *> all = {
        init.get(), backBlock.get(), currentPageLabel.get(), packages.get(), sortNum.get(), viewSize.get(),
        sideWidth.get(), delayDataSource.get(), groups.get(), systemBrightness.get(), runTime.get(), providers.get(),
        localIp.get(), requests.get(), version.get(), logs.get(), traffics.get(), totalTraffic.get(),
        authorizedTunEnable.get(), systemUiOverlayStyleState.get(), coreStatus.get(), checkIpNum.get(),
        loadedLocale.get(), currentSSID.get(), locationPermissions.get(), batteryOptimizationDisable.get(),
        pendingDelayTests.get(), viewWidth.get(), viewMode.get(), isMobileView.get()};
    for (cells::CellBase *c : all)
        c->dispose();
    // The families create their cells per key, so they are not in the list above and are disposed
    // one by one.
    query.dispose();
    loading.dispose();
    items.dispose();
    selectedItem.dispose();
}
