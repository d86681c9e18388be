// Entry point of the desktop client.
#include "app/app_colors.h"
#include "app/bootstrap.h"
#include "common/panel/config_service.h"
#include "app/root_view.h"
#include "app/screenshot_taps.h"
#include "l10n/l10n.h"
#include "pages/login/auth_page_ui.h"
#include "providers/color_scheme_feed.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include <QApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_LogsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConnectionPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ProxiesPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ManagerPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_PagesPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_StorePlugin)

namespace {

// Qt 6.4 has no colour-scheme hint: a dark window palette means dark.
Brightness systemBrightness()
{
    return QGuiApplication::palette().window().color().lightness() < 128 ? Brightness::dark : Brightness::light;
}

} // namespace

int main(int argc, char *argv[])
{
    // QApplication (not QGuiApplication): the status-bar tray icon and its
    // menu need the widgets application where the desktop has a tray.
    // The captcha checks' web view needs its set-up before the application.
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Dravik"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const ViewOptions options = parseViewOptions(app.arguments());
    for (const QString &arg : options.rejected)
        qWarning("Ignored switch: %s", qPrintable(arg));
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
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Bootstrap bootstrap;
    if (!bootstrap.init(engine))
        return app.exec();
    // From here on the colours follow the stored theme settings (a theme
    // given on the command line still wins) and the run's brightness.
    colors.follow(bootstrap.context().container());
    RootView root = loadRootView(engine, bootstrap, &theme, options);
    if (!root.loaded())
        return 1;
    if (!options.screenshot.isEmpty()) {
        auto window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        // DRAVIK_SCREENSHOT_DELAY_MS: longer for a start that waits on the network.
        bool delayGiven = false;
        const int delay = qEnvironmentVariableIntValue("DRAVIK_SCREENSHOT_DELAY_MS", &delayGiven);
        int saveAt = delayGiven && delay > 0 ? delay : 1500;
        // DRAVIK_SCREENSHOT_TAPS: taps before the picture, 1.5 s apart.
        const QStringList taps = qEnvironmentVariable("DRAVIK_SCREENSHOT_TAPS").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (!taps.isEmpty())
            saveAt = scheduleScreenshotTaps(window, taps, saveAt, 1500);
        QTimer::singleShot(saveAt, &app, [window, path = options.screenshot]() {
            if (!window->grabWindow().save(path))
                qWarning("Could not save %s", qPrintable(path));
            // A check run leaves the event loop directly, without the exit
            // sequence.
            QCoreApplication::exit(0);
        });
    }
    const int code = app.exec();
    // The windows go before the shell and the dashboard whose singletons
    // they bind to.
    for (QObject *window : engine.rootObjects())
        delete window;
    return code;
}
