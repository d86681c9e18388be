#include "app/root_view.h"

#include "app/bootstrap.h"
#include "app/dashboard_root.h"
#include "app/feature_pages.h"
#include "app/shell_root.h"
#include "app/shell_wiring.h"
#include "app/sign_in_wiring.h"
#include "foundation/async.h"
#include "manager/snack_bar.h"
#include "manager/toast_manager.h"
#include "providers/state_container.h"
#include "tray/window_control.h"
#include "views/dashboard/dashboard_demo.h"
#include "views/dashboard/dashboard_model.h"
#include "enums/enums.h"
#include "widgets/view_options.h"

#include <QQmlApplicationEngine>
#include <QWindow>

#include <memory>

RootView::RootView() = default;
RootView::RootView(RootView &&) noexcept = default;
RootView &RootView::operator=(RootView &&) noexcept = default;
RootView::~RootView() = default;

DashboardModel *RootView::dashboard() const { return m_dashboard ? m_dashboard->model() : nullptr; }

bool isGalleryPage(const QString &page)
{
    return !page.isEmpty() && !enumFromWire<PageLabel>(page) && page != QLatin1String("home") && page != QLatin1String("login") &&
           !page.startsWith(QLatin1String("login-"));
}

RootView loadRootView(QQmlApplicationEngine &engine, Bootstrap &bootstrap, Theme *theme, const ViewOptions &options)
{
    RootView view;
    const qsizetype before = engine.rootObjects().size();
    engine.setInitialProperties({{QStringLiteral("width"), options.width},
                                 {QStringLiteral("height"), options.height},
                                 {QStringLiteral("pageLabel"), options.page}});
    if (isGalleryPage(options.page)) {
        // "dashboard-signed-out", "dashboard-signed-in", "dashboard-connected",
        // "dashboard-features": the dashboard over demonstration cells;
        // "dashboard-cards" is the cards' gallery in the kit window.
        QUrl gallery(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/GalleryWindow.qml"));
        static std::unique_ptr<DashboardDemo> dashboardDemo;
        if (options.page.startsWith(QLatin1String("dashboard-")) && options.page != QLatin1String("dashboard-cards")) {
            dashboardDemo = makeDashboardDemo(options.page.mid(QStringLiteral("dashboard-").size()));
            DashboardModel::setInstance(dashboardDemo->model.get());
            gallery = QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Dashboard/DashboardDemoWindow.qml"));
        }
        engine.load(gallery);
        engine.setInitialProperties({});
        view.m_loaded = engine.rootObjects().size() > before;
        if (view.m_loaded)
            bootstrap.attach(engine);
        return view;
    }
    AppContext &context = bootstrap.context();
    view.m_dashboard = std::make_unique<DashboardRoot>(context);
    installSignIn(context, options.page);
    installLogsPage(context);
    installConnectionsPage(context);
    installPlansPage(context);
    installProxyCards(context);
    view.m_shell = std::make_unique<ShellRoot>(context, theme, options, shellSourcesFrom(context));
    engine.setInitialProperties({{QStringLiteral("width"), options.width},
                                 {QStringLiteral("height"), options.height},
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
    // The hidden window takes the stored size and place (a picture run keeps
    // the size it was asked for). This platform has no macOS version.
    WindowProps stored = context.container().settings.windowSetting->value();
    if (!options.screenshot.isEmpty()) {
        stored = WindowProps{};
        stored.width = options.width;
        stored.height = options.height;
    }
    fireAndForget(view.m_shell->appWindow()->init(0, stored), QStringLiteral("window init"));
    if (stored.left && stored.top)
        if (auto *window = qobject_cast<QWindow *>(engine.rootObjects().last()))
            window->setPosition(QPoint(int(*stored.left), int(*stored.top)));
    QQmlApplicationEngine *enginePtr = &engine;
    Bootstrap *boot = &bootstrap;
    view.m_shell->start([boot, enginePtr]() { boot->attach(*enginePtr); });
    startFirstRoute(context, options.page);
    return view;
}
