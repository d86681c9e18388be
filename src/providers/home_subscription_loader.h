#pragma once
// The home page's subscription loader: whenever the page is shown or a panel
// refresh signal arrives it waits for the core and the sign-in, reads the
// subscription answer, stores it, decides whether the subscription profile
// (id 999999) must be downloaded again, creates or updates it through
// SubscriptionProfileSync, applies it, and afterwards runs one automatic
// delay test on the preferred group. Progress is the page's loading overlay;
// failures become the subscription status message and log lines.
//
// The page makes one loader with the installed handle
// (SubscriptionProfileSync::ref()), a validity callback and a loading
// callback. Work still running when the loader is destroyed sees it as no
// longer valid and stops at its next step.

#include "foundation/date_time.h"
#include "providers/panel_state.h"
#include "providers/subscription_profile_sync.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct Group;
struct Proxy;

// The inputs of the download decision.
struct SubscriptionDownloadInputs {
    bool force = false;
    // The remote subscription settings changed.
    bool dirty = false;
    PanelRefreshSignalValue signal;
    QString profileUrl;
    bool groupsLoaded = false;
    std::optional<DateTime> lastUpdate;
    bool autoUpdate = true;
    std::chrono::microseconds period{0};
    qint64 nowMs = 0;
};

// Whether the subscription configuration must be downloaded again.
bool shouldDownloadSubscriptionNodes(const SubscriptionDownloadInputs &in);

// The group called name when name is not empty and present, else the first
// group; none for an empty list.
std::optional<Group> preferredDelayTestGroup(const std::optional<QString> &name, const QList<Group> &groups);
// The members a delay test can measure: no nested groups, no built-in entries.
QList<Proxy> selectableDelayTestProxies(const QList<Proxy> &members);

class HomeSubscriptionLoader {
public:
    static constexpr qint64 kCheckLimitMs = 90'000;
    static constexpr qint64 kLoadingSafetyMs = 90'000;
    static constexpr qint64 kLocalPreloadLimitMs = 12'000;
    static constexpr qint64 kCampusRefreshLimitMs = 25'000;
    static constexpr qint64 kAutoDelayCoreWaitMs = 25'000;
    static constexpr qint64 kAutoDelayRetryMs = 800;
    static constexpr qint64 kAutoDelayPollMs = 200;
    static constexpr qint64 kAutoDelaySettleMs = 500;
    static constexpr int kAutoDelayAttempts = 3;

    HomeSubscriptionLoader(SubscriptionRef ref, std::function<bool()> isValid, std::function<void(bool)> setLoading);
    // Cancels the safety timer; running work stops at its next step.
    ~HomeSubscriptionLoader();
    HomeSubscriptionLoader(const HomeSubscriptionLoader &) = delete;
    HomeSubscriptionLoader &operator=(const HomeSubscriptionLoader &) = delete;

    // Starts a check unless one runs (a forced request is then remembered
    // once); returns when the check and its follow-up steps are done.
    QCoro::Task<> checkAndLoad(bool force);
    // Reacts to a new panel refresh signal (the owner calls it once per tick).
    void handlePanelRefresh(PanelRefreshSignalValue signal);
    // Hides the overlay while the page is valid and a profile with an
    // address or proxy groups exist.
    void tryDismissLoading();

    bool isLoading() const;
    bool hasLoadedNodes() const;
    bool pendingForceReload() const;
    bool autoDelayTestRunning() const;
    bool autoDelayTestDone() const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};
