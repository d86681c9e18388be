/*
 * Keeps the current root route as an observable property and hands page pushes and stack clearing
 * to two replaceable handlers held in function-local statics, so a push leaves the current route
 * as it was.
 */
#include "pages/login/app_routes.h"

#include "foundation/async.h"
#include "widgets/dialogs.h"

#include <QQmlEngine>

namespace {

std::function<void(const QString &)> &routePushHandler()
{
    static std::function<void(const QString &)> handler = [](const QString &route) {
        QmlView page(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Login/PendingRoutePage.qml")), {{QStringLiteral("route"), route}});
        fireAndForget(pushPage(nullptr, page), QStringLiteral("push ") + route);
    };
    return handler;
}

std::function<void()> &routeClearHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

AppRoutes *AppRoutes::instance()
{
    static AppRoutes *routes = new AppRoutes();
    return routes;
}

AppRoutes *AppRoutes::create(QQmlEngine *, QJSEngine *)
{
    // QML may delete a singleton it believes it owns, yet instance() keeps handing out this
    // pointer.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void AppRoutes::replace(const QString &route)
{
    if (route == m_current)
        return;
    m_current = route;
    emit currentChanged();
}

void AppRoutes::resetTo(const QString &route)
{
    // Pushed pages are asked to close before listeners hear of the new route; this runs even when
    // replace() then finds the route unchanged.
    if (routeClearHandler())
        routeClearHandler()();
    replace(route);
}

void AppRoutes::push(const QString &route)
{
    if (routePushHandler())
        routePushHandler()(route);
}

void AppRoutes::setPushHandler(std::function<void(const QString &)> handler) { routePushHandler() = std::move(handler); }
void AppRoutes::setClearHandler(std::function<void()> handler) { routeClearHandler() = std::move(handler); }
