// The view gallery: the view kit's pieces, the shell's overlays, the
// dashboard over cells of its own and the sign-in page over a scripted panel,
// each in a window, with the app's view switches (--page names a gallery
// page). The same start-up as the app: the data phase, the colours, the QML
// modules; only what the window shows differs.
#include "app/app_colors.h"
#include "app/bootstrap.h"
#include "app/root_view.h"
#include "app/sign_in_wiring.h"
#include "common/panel/config_service.h"
#include "foundation/async.h"
#include "l10n/l10n.h"
#include "pages/login/app_routes.h"
#include "pages/login/auth_page_ui.h"
#include "pages/login/captcha_views.h"
#include "providers/color_scheme_feed.h"
#include "view-gallery/dashboard_demo.h"
#include "view-gallery/login_demo.h"
#include "pagekit/webgate/web_gate.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include <QApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <QtQml/QQmlExtensionPlugin>

// The app's modules, then the gallery's own.
#include "app/qml_plugins.h"
Q_IMPORT_QML_PLUGIN(Dravik_GalleryPlugin)

namespace {

// The pages of the kit's gallery window.
const QStringList kKitPages = {
    QStringLiteral("gallery"), QStringLiteral("gallery-states"), QStringLiteral("toasts"), QStringLiteral("updates"),
    QStringLiteral("scaffold"), QStringLiteral("settings"), QStringLiteral("dialog"), QStringLiteral("sheet"),
    QStringLiteral("dashboard-cards")};
// The dashboard page over cells of its own; "features" opens the feature sheet.
const QStringList kDashboardStates = {QStringLiteral("signed-out"), QStringLiteral("signed-in"), QStringLiteral("connected"),
                                      QStringLiteral("features")};
// Pages pushed over the app's sign-in page and home page.
const QStringList kPushedLoginPages = {QStringLiteral("reset-password"), QStringLiteral("change-password")};

QStringList galleryPages()
{
    QStringList pages = kKitPages;
    for (const QString &state : kDashboardStates)
        pages.append(QStringLiteral("dashboard-") + state);
    for (const QString &state : loginDemoStates() + kPushedLoginPages)
        pages.append(QStringLiteral("login-") + state);
    return pages;
}

Brightness systemBrightness()
{
    return QGuiApplication::palette().window().color().lightness() < 128 ? Brightness::dark : Brightness::light;
}

bool loadWindow(QQmlApplicationEngine &engine, Bootstrap &bootstrap, const ViewOptions &options, const QString &file)
{
    const qsizetype before = engine.rootObjects().size();
    engine.setInitialProperties({{QStringLiteral("width"), options.width},
                                 {QStringLiteral("height"), options.height},
                                 {QStringLiteral("pageLabel"), options.page}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Gallery/") + file));
    engine.setInitialProperties({});
    if (engine.rootObjects().size() == before)
        return false;
    bootstrap.attach(engine);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    webgate::prepareApplication();
    QApplication app(argc, argv);
    // The app's name: the same data folders and settings as the app.
    QGuiApplication::setApplicationName(QStringLiteral("Dravik"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList arguments = app.arguments();
    ViewOptions options = parseViewOptions(arguments);
    for (const QString &arg : options.rejected)
        qWarning("Ignored switch: %s", qPrintable(arg));
    const bool pageGiven =
        std::any_of(arguments.cbegin(), arguments.cend(), [](const QString &arg) { return arg.startsWith(QLatin1String("--page=")); });
    if (!pageGiven)
        options.page = QStringLiteral("gallery");
    const QStringList pages = galleryPages();
    if (!pages.contains(options.page)) {
        qCritical("Unknown value of --page: \"%s\"; the gallery's pages: %s", qPrintable(options.page),
                  qPrintable(pages.join(QStringLiteral(", "))));
        return 2;
    }
    if (!options.language.isEmpty())
        AppLocalizations::load(LocaleId::fromName(options.language));

    AppColors colors(options.theme, &ConfigService::instance().remoteConfigNotifier(), systemBrightness());
    Theme theme(&colors.colorCells);
    theme.setReducedMotion(options.reducedMotion);
    Theme::setInstance(&theme);
    ColorSchemeFeed feed(colors.colorCells, colors.themeSetting, colors.brightness, theme.colors());
    AuthKit::instance()->setSeed(colors.colorCells.effectivePrimaryColor->value());
    cells::Subscription seedWatch = colors.colorCells.effectivePrimaryColor->listen(
        [](const std::optional<qint64> &seed) { AuthKit::instance()->setSeed(seed); });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Bootstrap bootstrap;
    if (!bootstrap.init(engine))
        return app.exec();
    colors.follow(bootstrap.context().container());

    RootView root;
    std::unique_ptr<DashboardDemo> dashboard;
    bool loaded = false;
    const QString dashboardState = options.page.startsWith(QLatin1String("dashboard-")) ? options.page.mid(10) : QString();
    const QString loginState = options.page.startsWith(QLatin1String("login-")) ? options.page.mid(6) : QString();
    if (kDashboardStates.contains(dashboardState)) {
        dashboard = makeDashboardDemo(dashboardState);
        DashboardModel::setInstance(dashboard->model.get());
        loaded = loadWindow(engine, bootstrap, options, QStringLiteral("DashboardDemoWindow.qml"));
    } else if (!loginState.isEmpty()) {
        // The app's own shell and sign-in page; the picture states talk to a
        // scripted panel whose web checks load nothing.
        const bool scripted = loginDemoStates().contains(loginState);
        if (scripted) {
            useSignInPanel(makeLoginDemoPanel(loginState));
            CaptchaScriptSettings offline;
            offline.recaptchaScript = QStringLiteral("http://127.0.0.1:9/recaptcha/api.js");
            offline.turnstileScript = QStringLiteral("http://127.0.0.1:9/turnstile/v0/api.js");
            offline.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/"));
            CaptchaPages::setSettings(offline);
        }
        ViewOptions shell = options;
        // The password change opens over the home page, the rest over the sign-in page.
        shell.page = loginState == QLatin1String("change-password") ? QStringLiteral("dashboard") : QStringLiteral("login");
        root = loadRootView(engine, bootstrap, &theme, shell);
        loaded = root.loaded();
        if (loaded && scripted) {
            startLoginPictureSteps(qobject_cast<QQuickWindow *>(engine.rootObjects().first()), loginState);
        } else if (loaded) {
            const QString route = QLatin1Char('/') + QString(loginState).replace(QLatin1Char('-'), QLatin1Char('_'));
            postToEventLoop([route]() { AppRoutes::instance()->push(route); });
        }
    } else {
        loaded = loadWindow(engine, bootstrap, options, QStringLiteral("GalleryWindow.qml"));
    }
    if (!loaded)
        return 1;
    if (!options.screenshot.isEmpty()) {
        auto window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        bool delayGiven = false;
        const int delay = qEnvironmentVariableIntValue("DRAVIK_SCREENSHOT_DELAY_MS", &delayGiven);
        QTimer::singleShot(delayGiven && delay > 0 ? delay : 1500, &app, [window, path = options.screenshot]() {
            if (!window->grabWindow().save(path))
                qWarning("Could not save %s", qPrintable(path));
            QCoreApplication::exit(0);
        });
    }
    const int code = app.exec();
    for (QObject *window : engine.rootObjects())
        delete window;
    return code;
}
