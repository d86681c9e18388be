/*
 * Connects the about, developer and resources pages to the running application, and drives picture
 * runs of these pages and the logs page. installMaintenancePages fills one set of callbacks per
 * page from the context and sets it as that page model's defaults; several callbacks hold plain
 * pointers into the context, so the context has to outlive their use. driveMaintenancePicture
 * works on the loaded window: it switches to the logs page or opens a sheet, with timers that give
 * the interface time to build before items are looked up by object name.
 */
#include "app/maintenance_pages.h"

#include "app/app_context.h"
#include "common/global_state.h"
#include "common/panel/app_update.h"
#include "core/core_controller.h"
#include "foundation/app_path.h"
#include "foundation/async.h"
#include "pages/home_pager.h"
#include "providers/actions/actions.h"
#include "providers/actions/geo_resource_action.h"
#include "providers/actions/store_action.h"
#include "providers/database_cells.h"
#include "providers/logs.h"
#include "providers/notifier.h"
#include "pages/about/about_page.h"
#include "pages/about/developer_page.h"
#include "pages/resources/resources_page.h"
#include "widgets/dialogs.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

// Keeps the one StoreAction alive beyond the call that makes it, since the developer page's
// callbacks hold only a plain pointer to it.
std::unique_ptr<StoreAction> &maintenanceStoreAction()
{
    static std::unique_ptr<StoreAction> action;
    return action;
}

// The returned pointer stays valid until the next call, which replaces the stored action and
// destroys the one before. Callbacks built on an earlier pointer must then be replaced too.
StoreAction *makeStoreAction(AppContext &context)
{
    StoreActionDeps deps;
    deps.container = &context.container();
    deps.profiles = context.databaseCells().profiles;
    deps.scripts = context.databaseCells().scripts;
    deps.database = &context.database();
    Preferences *prefs = &context.preferences();
    deps.saveConfig = [prefs](const Json &config) { return prefs->saveConfig(config); };
    deps.clearPreferences = [prefs]() { prefs->clearPreferences(); };
    deps.coreClearEffect = [](qint64 id) { return coreController().clearEffect(id); };
    AppContext *ctx = &context;
    deps.startExit = [ctx]() { ctx->handleExit(); };
    maintenanceStoreAction() = std::make_unique<StoreAction>(std::move(deps));
    return maintenanceStoreAction().get();
}

// Depth-first search that tests an item before its children, so the first match in child order
// wins, hidden items included. A null start gives null, so callers can pass on an unchecked item.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

void installMaintenancePages(AppContext &context)
{
    StateContainer &state = context.container();
    auto appSetting = state.settings.appSetting;
    Actions *actions = &context.actions();

    AboutSeams about;
    about.version = []() { return globalState().packageInfo().version; };
    about.checkForUpdate = []() { return AppUpdateService::instance().checkForUpdate(); };
    // An absent result reaches the handler as a default-constructed Json, so both outcomes of a
    // check take the same path.
    about.checkUpdateResultHandle = [actions](std::optional<Json> update) {
        return actions->common.checkUpdateResultHandle(update ? std::move(*update) : Json());
    };
    about.enableDeveloperMode = [appSetting]() {
        appSetting->update([](AppSettingProps next) {
            next.developerMode = true;
            return next;
        });
    };
    about.toast = [](const QString &text) { showToast(MessageLevel::info, text); };
    AboutPageModel::setDefaultSeams(std::move(about));

    // Made before the developer seams because their lambdas copy this pointer.
    StoreAction *store = makeStoreAction(context);
    DeveloperSeams developer;
    developer.appSetting = appSetting;
    developer.patchClashConfig = state.settings.patchClashConfig;
    developer.logs = state.runtime.logs;
    developer.handleClear = [store]() { return store->handleClear(); };
    developer.shakingStore = [store]() { return store->shakingStore(); };
    developer.message = [](MessageLevel level, const QString &text) { showToast(level, text); };
    DeveloperPageModel::setDefaultSeams(std::move(developer));

    ResourcesSeams resources;
    resources.patchClashConfig = state.settings.patchClashConfig;
    resources.updatingKeys = context.updatingKeys();
    GeoResourceAction *geo = context.geoResourceAction();
    resources.updateGeoResource = [geo](GeoResource resource) { return geo->updateGeoResource(resource); };
    resources.updateGeoResourceUrl = [geo](GeoResource resource, const QString &url) { geo->updateGeoResourceUrl(resource, url); };
    resources.homeDir = []() { return appPath().homeDirPath(); };
    ResourcesPageModel::setDefaultSeams(std::move(resources));
    HomePager::registerPage(PageLabel::resources, maintenance_pages::kResourcesUrl);
}

bool isMaintenancePicturePage(const QString &page)
{
    // A name added here also needs its own branch in driveMaintenancePicture: a "tools-" name
    // without one opens the resources page.
    static const QStringList pages{QStringLiteral("logs-paused"),     QStringLiteral("logs-detail"),
                                   QStringLiteral("tools-about"),     QStringLiteral("tools-developer"),
                                   QStringLiteral("tools-resources"), QStringLiteral("tools-resources-menu")};
    return pages.contains(page);
}

void driveMaintenancePicture(AppContext &context, QQmlApplicationEngine &engine, const QString &page)
{
    if (!isMaintenancePicturePage(page) || engine.rootObjects().isEmpty())
        return;
    // The timers below fire after this function has returned; the QPointer turns null if the
    // window is destroyed before then.
    QPointer<QQuickWindow> window(qobject_cast<QQuickWindow *>(engine.rootObjects().last()));
    if (page.startsWith(QLatin1String("logs-"))) {
        context.container().runtime.currentPageLabel->set(PageLabel::logs);
        QTimer::singleShot(1500, [window, page]() {
            QQuickItem *view = window ? findItem(window->contentItem(), QStringLiteral("logsView")) : nullptr;
            QObject *model = view ? view->property("model").value<QObject *>() : nullptr;
            if (!model)
                return;
            if (page == QLatin1String("logs-paused")) {
                QMetaObject::invokeMethod(model, "pause");
                // With 41 entries this centres index 20; the mode 1 is ListView.Center.
                if (QQuickItem *list = findItem(view, QStringLiteral("logsList")))
                    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, model->property("count").toInt() / 2),
                                              Q_ARG(int, 1));
            } else {
                // Opens the last entry, index 11 of 12.
                QMetaObject::invokeMethod(model, "openDetail", Q_ARG(int, model->property("count").toInt() - 1));
            }
        });
        return;
    }
    QUrl url = maintenance_pages::kResourcesUrl;
    double width = maintenance_pages::kResourcesWidth;
    if (page == QLatin1String("tools-about")) {
        url = maintenance_pages::kAboutUrl;
        width = maintenance_pages::kAboutWidth;
    } else if (page == QLatin1String("tools-developer")) {
        url = maintenance_pages::kDeveloperUrl;
        width = maintenance_pages::kDeveloperWidth;
    }
    QTimer::singleShot(1000, [url, width]() {
        // The lambda captures nothing and takes its values as parameters: parameters are copied
        // into the coroutine frame, while captures would die with the closure when the timer
        // callback returns, possibly before the coroutine has finished.
        auto opening = [](QUrl page, double maxWidth) -> QCoro::Task<> {
            ExtendProps props(maxWidth);
            co_await showExtend(nullptr, QmlView(page), props);
        };
        fireAndForget(opening(url, width), QStringLiteral("picture page"));
    });
    // Fires one second after the timer that opens the sheet, so the button has had time to appear;
    // if it is not found, nothing happens.
    if (page == QLatin1String("tools-resources-menu"))
        QTimer::singleShot(2000, [window]() {
            if (QQuickItem *button = window ? findItem(window->contentItem(), QStringLiteral("moreButton")) : nullptr)
                QMetaObject::invokeMethod(button, "clicked");
        });
}
