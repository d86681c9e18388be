// Entry point of the desktop client.
#include "app/bootstrap.h"
#include "app/root_view.h"
#include "l10n/l10n.h"
#include "providers/color_cells.h"
#include "providers/color_scheme_feed.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include <QApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConnectionPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ProxiesPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ManagerPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_PagesPlugin)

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
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Dravik"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const ViewOptions options = parseViewOptions(app.arguments());
    for (const QString &arg : options.rejected)
        qWarning("Ignored switch: %s", qPrintable(arg));
    if (!options.language.isEmpty())
        AppLocalizations::load(LocaleId::fromName(options.language));

    // The colour state, until the start-up builds the whole state container.
    ThemeProps themeProps = ThemeProps::storedDefault();
    themeProps.themeMode = options.theme.value_or(ThemeMode::system);
    auto themeSetting = std::make_shared<cells::Cell<ThemeProps>>(QStringLiteral("themeSettingProvider"), themeProps);
    auto remoteConfig = std::make_shared<cells::Derived<std::optional<RemoteConfig>>>(
        QStringLiteral("remoteConfigProvider"), []() { return std::optional<RemoteConfig>(); });
    auto brightness = std::make_shared<cells::Cell<Brightness>>(QStringLiteral("systemBrightnessProvider"),
                                                                systemBrightness());
    ColorCells colorCells(themeSetting, remoteConfig);
    // This platform reports neither an accent colour nor a palette.
    colorCells.dynamicColor->set(DynamicColor::fromSystem(std::nullopt, std::nullopt));
    Theme theme(&colorCells);
    theme.setReducedMotion(options.reducedMotion);
    Theme::setInstance(&theme);
    ColorSchemeFeed feed(colorCells, themeSetting, brightness, theme.colors());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Bootstrap bootstrap;
    if (!bootstrap.init(engine))
        return app.exec();
    // From here on the colours follow the stored theme settings (a theme
    // given on the command line still wins).
    const auto storedTheme = bootstrap.context().container().settings.themeSetting;
    auto applyTheme = [themeSetting, forced = options.theme](ThemeProps props) {
        if (forced)
            props.themeMode = *forced;
        themeSetting->set(props);
    };
    applyTheme(storedTheme->value());
    cells::Subscription themeWatch = storedTheme->listen([applyTheme](const ThemeProps &props) { applyTheme(props); });
    RootView root = loadRootView(engine, bootstrap, &theme, options);
    if (!root.loaded())
        return 1;
    if (!options.screenshot.isEmpty()) {
        auto window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QTimer::singleShot(1500, &app, [window, path = options.screenshot]() {
            if (!window->grabWindow().save(path))
                qWarning("Could not save %s", qPrintable(path));
            // A check run leaves the event loop directly, without the exit
            // sequence.
            QCoreApplication::exit(0);
        });
    }
    const int code = app.exec();
    colorCells.dispose();
    return code;
}
