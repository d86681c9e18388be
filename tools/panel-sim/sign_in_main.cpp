// panel-sign-in EMAIL PASSWORD: signs in to the service that the settings
// file (DRAVIK_SECRETS_FILE) names, through the application's own start-up
// and service client, so the session is stored in the support folder
// (DRAVIK_SUPPORT_DIR) exactly as the application's sign-in stores it. Prints
// "signed in" and ends with 0, or the failure and 1.
#include "app/app_context.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "foundation/json.h"

#include <QGuiApplication>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

QCoro::Task<int> signInAs(QString email, QString password)
{
    try {
        AppContext context;
        QCoro::Task<> init = context.init();
        co_await std::move(init);
        context.installSeams();
        const bool reachable = co_await ConfigService::instance().checkAvailability(true);
        if (!reachable) {
            std::fprintf(stderr, "panel-sign-in: the service's configuration could not be read\n");
            co_return 1;
        }
        co_await ApiService::instance().login(email, password);
        if (!ApiService::instance().isLoggedIn()) {
            std::fprintf(stderr, "panel-sign-in: no session was stored\n");
            co_return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "panel-sign-in: %s\n", e.what());
        co_return 1;
    }
    std::printf("signed in\n");
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Dravik"));
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: panel-sign-in EMAIL PASSWORD\n");
        return 2;
    }
    return QCoro::waitFor(signInAs(args.at(1), args.at(2)));
}
