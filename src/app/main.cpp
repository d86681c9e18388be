// Entry point of the desktop client.
#include "app/app_colors.h"
#include "app/bootstrap.h"
#include "app/dashboard_root.h"
#include "app/startup_warm_up.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "foundation/memory_release.h"
#include "app/root_view.h"
#include "app/ui_steps.h"
#include "l10n/l10n.h"
#include "pages/login/auth_page_ui.h"
#include "providers/color_scheme_feed.h"
#include "pagekit/webgate/web_gate.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include "app/open_on_start.h"

#include "app/qml_plugins.h"

namespace {

// Qt 6.4 has no colour-scheme hint: a dark window palette means dark.
Brightness systemBrightness()
{
    return QGuiApplication::palette().window().color().lightness() < 128 ? Brightness::dark : Brightness::light;
}

} // namespace

int main(int argc, char *argv[])
{
    // At most four allocation arenas: the GUI thread's and three the other
    // threads share, so the start's busy threads (the QML loader reading the
    // root view, the warm-up's font and TLS set-up) each have one of their
    // own. With a single one for all of them the loader thread
    // spent much of its read of the root view waiting for that arena's lock
    // while the warm-up allocated, and the root view's load waited for the
    // loader. One per allocating thread left each worker that read a large
    // profile or answer holding its own freed pages.
    limitAllocationArenas(4);
    // QApplication (not QGuiApplication): the status-bar tray icon and its
    // menu need the widgets application where the desktop has a tray.
    // The web views' set-up comes before the application; the web engine
    // itself loads with the first web view (webgate::host()).
    webgate::prepareApplication();
    QApplication app(argc, argv);
    // The font database and the image-format plugins are read beside the
    // start rather than by the QML loader or GUI thread in the middle of it.
    StartupWarmUp warmUp;
    QGuiApplication::setApplicationName(QStringLiteral("Dravik"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const ViewOptions options = parseViewOptions(app.arguments());
    for (const QString &arg : options.rejected)
        qWarning("Ignored switch: %s", qPrintable(arg));
    if (!isAppPage(options.page)) {
        qCritical("Unknown value of --page: \"%s\" (home, login or a page of the home page)", qPrintable(options.page));
        return 2;
    }
    if (!options.language.isEmpty())
        AppLocalizations::load(LocaleId::fromName(options.language));

    // The colour state; it follows the run's cells once the data phase is done.
    AppColors colors(options.theme, &ConfigService::instance().remoteConfigNotifier(), systemBrightness());
    Theme theme(&colors.colorCells);
    theme.setReducedMotion(options.reducedMotion);
    Theme::setInstance(&theme);
    ColorSchemeFeed feed(colors.colorCells, colors.themeSetting, colors.brightness, theme.colors());
    // The sign-in pages derive their header colour from the seed colour.
    AuthKit::instance()->setSeed(colors.colorCells.effectivePrimaryColor->value());
    cells::Subscription seedWatch = colors.colorCells.effectivePrimaryColor->listen(
        [](const std::optional<qint64> &seed) { AuthKit::instance()->setSeed(seed); });

    QQmlApplicationEngine engine;
    prepareAppEngine(engine);
    // The root view is read on the QML loader thread while the data phase
    // runs here.
    startReadingAppQml(engine);
    Bootstrap bootstrap;
    if (!bootstrap.init(engine)) {
        // The start-up error screen can be pictured too.
        if (!options.screenshot.isEmpty() && !engine.rootObjects().isEmpty()) {
            QPointer<QQuickWindow> window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
            bool delayGiven = false;
            const int delay = qEnvironmentVariableIntValue("DRAVIK_SCREENSHOT_DELAY_MS", &delayGiven);
            QTimer::singleShot(delayGiven && delay > 0 ? delay : 1500, &app, [window, path = options.screenshot]() {
                if (!window || !window->grabWindow().save(path))
                    qWarning("Could not save %s", qPrintable(path));
                QCoreApplication::exit(0);
            });
        }
        const int code = app.exec();
        for (QObject *window : engine.rootObjects())
            delete window;
        return code;
    }
    // From here on the colours follow the stored theme settings (a theme
    // given on the command line still wins) and the run's brightness.
    colors.follow(bootstrap.context().container());
    // The root routes are read on the loader thread right after the root
    // view, while this thread makes the root view's objects.
    startReadingRootRoutes(engine, ApiService::instance().hasSavedToken(), {DashboardRoot::pageUrl()});
    RootView root = loadRootView(engine, bootstrap, &theme, options);
    if (!root.loaded())
        return 1;
    if (!options.open.isEmpty()) {
        if (const std::optional<OpenOnStart> open = parseOpenOnStart(options.open))
            scheduleOpenOnStart(*open, 800);
        else
            qWarning("Unknown page for --open: %s", qPrintable(options.open));
    }
    if (!options.screenshot.isEmpty()) {
        auto window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        // DRAVIK_SCREENSHOT_DELAY_MS: longer for a start that waits on the network.
        bool delayGiven = false;
        const int delay = qEnvironmentVariableIntValue("DRAVIK_SCREENSHOT_DELAY_MS", &delayGiven);
        auto shoot = [window, path = options.screenshot]() {
            if (!window->grabWindow().save(path))
                qWarning("Could not save %s", qPrintable(path));
            // A check run leaves the event loop directly, without the exit
            // sequence.
            QCoreApplication::exit(0);
        };
        const int settle = delayGiven && delay > 0 ? delay : 1500;
        const QStringList steps = uiStepsFrom(options.steps);
        if (steps.isEmpty()) {
            QTimer::singleShot(settle, &app, shoot);
        } else {
            // The steps start once the window has settled; the picture
            // follows the last one after the same delay (1200 ms by default).
            const int after = delayGiven && delay > 0 ? delay : 1200;
            QTimer::singleShot(settle, &app, [window, steps, shoot, after]() {
                playUiSteps(window, steps, [shoot, after]() { QTimer::singleShot(after, shoot); });
            });
        }
    }
    const int code = app.exec();
    // The windows go before the shell and the dashboard whose singletons
    // they bind to.
    for (QObject *window : engine.rootObjects())
        delete window;
    return code;
}
