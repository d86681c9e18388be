/*
 * Binds the shell to the running app: its action slots are filled with lambdas over parts reached
 * through the AppContext or over process-wide singletons, and the update flow's questions are put
 * on screen as QML dialogs. Many lambdas hold raw pointers taken from the context, so the context
 * must outlive the shell that calls them. Coroutine actions are returned for the caller to await,
 * or started detached through fireAndForget where the slot returns void. The dialogs share one QML
 * entry view, told apart by its "kind" property, and its text answer is turned into an enum.
 */
#include "app/shell_wiring.h"

#include "app/app_context.h"
#include "app/dashboard_root.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "core/core_controller.h"
#include "foundation/async.h"
#include "l10n/l10n.h"
#include "manager/shell_view.h"
#include "manager/snack_bar.h"
#include "manager/toast_manager.h"
#include "pages/home_pager.h"
#include "providers/actions/actions.h"
#include "providers/actions/profiles_action.h"
#include "providers/actions/system_action.h"
#include "providers/derived_cells.h"
#include "providers/home_subscription_loader.h"
#include "providers/network_detection.h"
#include "providers/panel_state.h"
#include "providers/profile_cells.h"
#include "providers/subscription_profile_sync.h"
#include "pages/dashboard/dashboard_model.h"
#include "pages/dashboard/dashboard_wiring.h"
#include "pages/logs/logs_page_model.h"
#include "app/feature_pages.h"
#include "widgets/dialogs.h"


#include <QPointer>

ShellSources shellSourcesFrom(AppContext &context)
{
    ShellSources src;
    src.derived = &context.derived();
    src.profileCells = &context.profileCells();
    src.remoteConfigs = &ConfigService::instance().remoteConfigNotifier();
    src.refreshSignal = context.panel().refreshSignal;

    // The lambdas below copy these local pointers. Capturing the locals by reference would leave
    // them dangling as soon as this function returns.
    Actions *actions = &context.actions();
    ProfilesAction *profiles = &context.profilesAction();
    SystemAction *system = &context.systemAction();
    PanelState *panel = &context.panel();
    AppContext *ctx = &context;
    // The settings are written by the persistence watch on every change;
    // nothing is left to flush here.
    src.savePreferencesDebounce = []() {};
    src.updateGroupsDebounce = [actions]() { actions->proxies.updateGroupsDebounce(); };
    src.onEffectiveTestUrlChanged = [actions]() { actions->proxies.onEffectiveTestUrlChanged(); };
    src.pruneStaleDelayCache = [actions]() { actions->proxies.pruneStaleDelayCache(); };
    src.resumeRunningUpdates = [actions]() { actions->setup.resumeRunningUpdates(); };
    src.tryCheckIp = [actions]() { actions->setup.tryCheckIp(); };
    src.applyProfileDebounce = [actions]() { actions->setup.applyProfileDebounce(); };
    // The slot returns void, so its caller cannot wait for the task; it runs detached, as do the
    // window close and network restored actions.
    src.updateTray = [system]() { fireAndForget(system->updateTray(), QStringLiteral("update tray")); };
    src.updateLocalIpDebounced = [system]() { system->updateLocalIpDebounced(); };
    src.handleClose = [system]() { fireAndForget(system->handleClose(), QStringLiteral("window close")); };
    // Unlike the close action above, exit goes through the context and not straight to
    // SystemAction.
    src.handleExit = [ctx]() { ctx->handleExit(); };
    // Without a detection object the slot stays empty. With one, the lambda keeps a weak pointer,
    // so the shell does not prolong its life, and a call after it has gone does nothing.
    if (std::shared_ptr<NetworkDetection> detection = context.networkDetection())
        src.startNetworkCheck = [weak = std::weak_ptr<NetworkDetection>(detection)]() {
            if (auto cell = weak.lock())
                cell->startCheck();
        };
    src.onNetworkRestored = [panel]() { fireAndForget(panel->onNetworkRestored(), QStringLiteral("network restored")); };
    // The tools page beside the pages.
    src.openSettings = []() {
        // The page and its properties are locals of the coroutine, so they stay alive in its frame
        // while showExtend is awaited. The lambda captures nothing on purpose: its closure is gone
        // once the outer call returns, and a capture read after the await would dangle.
        auto opening = []() -> QCoro::Task<> {
            QmlView page(toolsPageUrl());
            ExtendProps props(ShellView::kSettingsWidth);
            co_await showExtend(nullptr, std::move(page), props);
        };
        fireAndForget(opening(), QStringLiteral("tools page"));
    };
    src.hasSessionToken = []() { return ApiService::instance().isLoggedIn(); };
    // The controller's task yields a bool but the slot wants a plain task, so the result is
    // awaited and dropped. The shell learns that the stop has ended, not what it returned.
    src.stopListener = []() -> QCoro::Task<> {
        QCoro::Task<bool> stopping = coreController().stopListener();
        co_await std::move(stopping);
    };
    src.startListener = []() -> QCoro::Task<> {
        QCoro::Task<bool> starting = coreController().startListener();
        co_await std::move(starting);
    };
    src.ensureOssConfigLoaded = []() { return ConfigService::instance().ensureOssConfigLoaded(); };
    src.autoUpdateProfiles = [profiles]() { return profiles->autoUpdateProfiles(); };
    // One loader is made for each pager handed in, and it reports back to that pager only.
    src.attachLoader = [](HomePager &pager) {
        // A QPointer turns null when the pager is destroyed, so a load that finishes late finds no
        // page and sets nothing.
        QPointer<HomePager> page(&pager);
        auto loader = std::make_shared<HomeSubscriptionLoader>(
            SubscriptionProfileSync::ref(), [page]() { return page && page->isValid(); },
            [page](bool loading) {
                if (page)
                    page->setLoading(loading);
            });
        HomeLoaderHooks hooks;
        // Each working hook holds a share of the loader, which therefore lives as long as the
        // hooks do. The loader's callbacks hold only the QPointer, so pager and loader do not keep
        // each other alive.
        hooks.handlePanelRefresh = [loader](PanelRefreshSignalValue signal) { loader->handlePanelRefresh(std::move(signal)); };
        hooks.checkAndLoad = [loader](bool force) {
            fireAndForget(loader->checkAndLoad(force), QStringLiteral("subscription check"));
        };
        hooks.dismissLoadingIfReady = [loader]() { loader->tryDismissLoading(); };
        // The loader goes with the page's hooks; work still running sees the
        // page invalid and stops.
        hooks.dispose = []() {};
        pager.setLoaderHooks(std::move(hooks));
    };
    return src;
}

// ---- logs page ----

void installLogsPage(AppContext &context)
{
    // The source is set before the page is registered, so a page made from the URL finds the log
    // in place.
    LogsPageModel::setSource(context.container().runtime.logs);
    HomePager::registerPage(PageLabel::logs, QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Logs/LogsView.qml")));
}

// ---- dashboard ----

QUrl dashboardPageUrl() { return DashboardRoot::pageUrl(); }

// ---- update dialogs ----

QUrl NavigatorUpdateDialogs::entryUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Manager/UpdateDialogEntry.qml"));
}

// An empty optional compares unequal to every text, so a dialog closed without an answer and an
// unknown text both end in nullopt. The match is exact: "later" gives later, "Later" gives none.
std::optional<AppUpdateDiscoverResult> NavigatorUpdateDialogs::discoverAnswer(const std::optional<QString> &answer)
{
    if (answer == QLatin1String("update"))
        return AppUpdateDiscoverResult::update;
    if (answer == QLatin1String("later"))
        return AppUpdateDiscoverResult::later;
    return std::nullopt;
}

// Works like discoverAnswer but with its own set of words: "update" is an answer there and gives
// none here.
std::optional<AppUpdateInstallResult> NavigatorUpdateDialogs::installAnswer(const std::optional<QString> &answer)
{
    if (answer == QLatin1String("exitAndInstall"))
        return AppUpdateInstallResult::exitAndInstall;
    if (answer == QLatin1String("openFolder"))
        return AppUpdateInstallResult::openFolder;
    if (answer == QLatin1String("later"))
        return AppUpdateInstallResult::later;
    return std::nullopt;
}

// force is used twice: the view receives it as a property, and its negation is the last argument
// of the dialog call. With force true that argument is false and the dialog cannot be dismissed.
QCoro::Task<std::optional<AppUpdateDiscoverResult>> NavigatorUpdateDialogs::showDiscover(QString version, QString body,
                                                                                         bool force)
{
    QVariantMap props{{QStringLiteral("kind"), QStringLiteral("discover")},
                      {QStringLiteral("version"), version},
                      {QStringLiteral("body"), body},
                      {QStringLiteral("force"), force}};
    const std::optional<QString> answer = co_await Dialogs::showCommonDialog<QString>(QmlView(entryUrl(), props), nullptr, !force);
    co_return discoverAnswer(answer);
}

// Completes when the dialog closes, and the answer text is dropped. The last argument is fixed at
// false, so this dialog cannot be dismissed whether or not the update is forced.
QCoro::Task<> NavigatorUpdateDialogs::showDownloading(UpdateDownload *state)
{
    // The view works on the caller's own download object, passed as a QObject pointer so that QML
    // can read it. Ownership stays with the caller, who must keep it alive while the dialog is
    // open.
    QVariantMap props{{QStringLiteral("kind"), QStringLiteral("downloading")},
                      {QStringLiteral("download"), QVariant::fromValue(static_cast<QObject *>(state))}};
    co_await Dialogs::showCommonDialog<QString>(QmlView(entryUrl(), props), nullptr, false);
}

// Resumes with the user's choice once the dialog closes; a dismissal, possible only when force is
// false, comes back as none.
QCoro::Task<std::optional<AppUpdateInstallResult>> NavigatorUpdateDialogs::showCompleted(QString path, bool force)
{
    QVariantMap props{{QStringLiteral("kind"), QStringLiteral("completed")},
                      {QStringLiteral("path"), path},
                      {QStringLiteral("force"), force}};
    const std::optional<QString> answer = co_await Dialogs::showCommonDialog<QString>(QmlView(entryUrl(), props), nullptr, !force);
    co_return installAnswer(answer);
}

void NavigatorUpdateDialogs::snack(const QString &text)
{
    if (m_snackBar)
        m_snackBar->show(text);
}
