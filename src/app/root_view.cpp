#include "app/root_view.h"
#include "app/customer_service_wiring.h"

#include "app/bootstrap.h"
#include "app/dashboard_root.h"
#include "app/account_pages.h"
#include "app/feature_pages.h"
#include "app/knowledge_pages.h"
#include "app/invite_pages.h"
#include "app/scripts_pages.h"
#include "app/support_pages.h"
#include "app/maintenance_pages.h"
#include "app/shell_root.h"
#include "app/shell_wiring.h"
#include "app/sign_in_wiring.h"
#include "foundation/async.h"
#include "manager/snack_bar.h"
#include "manager/toast_manager.h"
#include "providers/state_container.h"
#include "tray/window_control.h"
#include "pages/dashboard/dashboard_model.h"
#include "pages/login/auth_backdrop.h"
#include "pagekit/panelkit/snack_bar.h"
#include "enums/enums.h"
#include "widgets/view_options.h"

#include <QQmlApplicationEngine>
#include <QPointer>
#include <QQuickWindow>

#include <memory>

RootView::RootView() = default;
RootView::RootView(RootView &&) noexcept = default;
RootView &RootView::operator=(RootView &&) noexcept = default;
RootView::~RootView() = default;

DashboardModel *RootView::dashboard() const { return m_dashboard ? m_dashboard->model() : nullptr; }

bool isAppPage(const QString &page)
{
    // The home page, the sign-in page, a page of the home pager, or a real
    // page opened over the home page for a picture (notice centre,
    // maintenance pages).
    return page == QLatin1String("home") || page == QLatin1String("login") || enumFromWire<PageLabel>(page).has_value() ||
           page.startsWith(QLatin1String("notice-center")) || isMaintenancePicturePage(page);
}

RootView loadRootView(QQmlApplicationEngine &engine, Bootstrap &bootstrap, Theme *theme, const ViewOptions &options)
{
    RootView view;
    AppContext &context = bootstrap.context();
    view.m_dashboard = std::make_unique<DashboardRoot>(context);
    view.m_dashboard->setPicturePage(options.page);
    installSignIn(context);
    installCustomerService(context);
    installLogsPage(context);
    installMaintenancePages(context);
    installConnectionsPage(context);
    installPlansPage(context);
    installAccountPages(context);
    installProxyCards(context);
    installConfigPages(context);
    installToolsPages(context);
    installKnowledgePages(context);
    installInvitePages(context);
    installScriptsPages(context);
    installSupportPages(context);
    view.m_shell = std::make_unique<ShellRoot>(context, theme, options, shellSourcesFrom(context));
    // The hidden window takes the stored size and place (a picture run keeps
    // the size it was asked for). This platform has no macOS version. The
    // window is made at that size, so the first page is laid out (and its
    // pictures drawn) once, not first at another size.
    WindowProps stored = context.container().settings.windowSetting->value();
    if (!options.screenshot.isEmpty()) {
        stored = WindowProps{};
        stored.width = options.width;
        stored.height = options.height;
    }
    const QSize launchSize = stored.size().toSize();
    engine.setInitialProperties({{QStringLiteral("width"), launchSize.width()},
                                 {QStringLiteral("height"), launchSize.height()},
                                 {QStringLiteral("pageLabel"), options.page},
                                 {QStringLiteral("toastModel"), QVariant::fromValue(static_cast<QObject *>(view.m_shell->toasts()))},
                                 {QStringLiteral("snackBarModel"), QVariant::fromValue(static_cast<QObject *>(context.snackBar()))},
                                 {QStringLiteral("snackBar"), QVariant::fromValue(static_cast<QObject *>(view.m_shell->snackBar()))}});
    view.m_loaded = view.m_shell->load(engine);
    engine.setInitialProperties({});
    if (!view.m_loaded) {
        view.m_shell.reset();
        view.m_dashboard.reset();
        return view;
    }
    QObject *root = engine.rootObjects().last();
    QPointer<QQuickWindow> window = qobject_cast<QQuickWindow *>(root);
    // The store and account snack bar and the toasts keep clear of the
    // window's last press.
    if (auto *snackBar = qobject_cast<SnackBarModel *>(context.snackBar()))
        snackBar->watchWindow(root);
    if (ToastModel *toasts = view.m_shell->toasts())
        toasts->watchWindow(root);
    fireAndForget(view.m_shell->appWindow()->init(0, stored), QStringLiteral("window init"));
    if (stored.left && stored.top && window)
        window->setPosition(QPoint(int(*stored.left), int(*stored.top)));
    QQmlApplicationEngine *enginePtr = &engine;
    Bootstrap *boot = &bootstrap;
    view.m_shell->start([boot, enginePtr]() { boot->attach(*enginePtr); });
    // A start that goes to the sign-in page has its backdrop drawn on a
    // worker thread while the page is made.
    startFirstRoute(context, options.page, [window]() {
        if (window)
            AuthBackdrop::prepare(AuthBackdrop::drawnSize(window->size(), window->devicePixelRatio()));
    });
    driveMaintenancePicture(context, engine, options.page);
    return view;
}
