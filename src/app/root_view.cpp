#include "app/root_view.h"

#include "views/dashboard/dashboard_demo.h"
#include "widgets/view_options.h"

#include <QQmlApplicationEngine>

#include <memory>

bool loadRootView(QQmlApplicationEngine &engine, const ViewOptions &options)
{
    QUrl root(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/GalleryWindow.qml"));
    // "dashboard", "dashboard-signed-out", "dashboard-signed-in", "dashboard-connected",
    // "dashboard-features": the dashboard over demonstration cells.
    // "dashboard-cards" is the cards' gallery in the kit window.
    static std::unique_ptr<DashboardDemo> dashboardDemo;
    if (options.page.startsWith(QLatin1String("dashboard")) && options.page != QLatin1String("dashboard-cards")) {
        dashboardDemo = makeDashboardDemo(options.page.mid(QStringLiteral("dashboard-").size()));
        DashboardModel::setInstance(dashboardDemo->model.get());
        root = QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Dashboard/DashboardDemoWindow.qml"));
    }
    const qsizetype before = engine.rootObjects().size();
    engine.setInitialProperties({{QStringLiteral("width"), options.width},
                                 {QStringLiteral("height"), options.height},
                                 {QStringLiteral("pageLabel"), options.page}});
    engine.load(root);
    engine.setInitialProperties({});
    return engine.rootObjects().size() > before;
}
