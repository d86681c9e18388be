// The composition root in process: the corrupt-store question and a second
// signal during a running exit, with the process exit replaced by a counter.

#include "app/app_colors.h"
#include "app/bootstrap.h"
#include "app/dashboard_root.h"
#include "app/root_view.h"
#include "app/shell_root.h"
#include "app/shell_wiring.h"
#include "common/panel/api_service.h"
#include "common/panel/request.h"
#include "common/secure_preferences.h"
#include "foundation/app_secrets.h"
#include "pages/login/app_routes.h"
#include "pages/home_pager.h"
#include "providers/subscription_profile_sync.h"
#include "pages/dashboard/campus_card.h"
#include "pages/dashboard/campus_network.h"
#include "pages/dashboard/dashboard_model.h"
#include "manager/toast_manager.h"
#include "providers/notifier.h"
#include "widgets/dialogs.h"
#include "widgets/overlay_host.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"
#include "foundation/app_path.h"
#include "local_secrets.h"
#include "providers/state_container.h"
#include "common/config_encryption.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "manager/shell_view.h"
#include "common/panel/config_service.h"
#include "providers/color_scheme_feed.h"
#include "pages/dashboard/proxy_selector_models.h"
#include "providers/derived_cells.h"
#include "manager/render.h"
#include "tray/window_control.h"
#include "support/log_capture.h"
#include "support/quick_tree.h"
#include "support/test_util.h"
#include "pagekit/webgate/web_gate.h"
#include "panel_sim.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <QtQml/QQmlExtensionPlugin>

#include <csignal>

#include <gtest/gtest.h>

#include "app/qml_plugins.h"

void shellPicture(QQuickWindow *window, const char *name);

namespace {

// A key pressed and released along the window system's path (where shortcuts
// are matched). QTest's own helper takes the application object for a
// widgets one when the widgets module is linked, which this one is not.
void keyClickOnWindow(QWindow *window, Qt::Key key)
{
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::processEvents();
}

// A support folder of its own for one run of the composition root.
class InProcessRun {
public:
    InProcessRun()
    {
        for (const char *sub : {"support", "tmp", "cache"})
            QDir(m_dir.path()).mkpath(QString::fromUtf8(sub));
        qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(path("support")));
        qputenv("DRAVIK_TEMP_DIR", QFile::encodeName(path("tmp")));
        qputenv("DRAVIK_CACHE_DIR", QFile::encodeName(path("cache")));
        qputenv("DRAVIK_HOST_STATE", QFile::encodeName(path("host-state.json")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("xdg")));
        if (writeLocalSecretsFile(path("secrets.json")))
            qputenv("DRAVIK_SECRETS_FILE", QFile::encodeName(path("secrets.json")));
        AppPath::reload();
        AppSecrets::reload();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The settings record as the store keeps it.
    void writeSettings(const Json &config)
    {
        QFile f(path("support/shared_preferences.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(Json{{"version", 1}, {"config", config.dump()}}.dump()));
    }
    // A local profile of that id with its configuration file.
    void writeProfile(qint64 id, const QByteArray &yaml)
    {
        ConfigEncryption::writeEncryptedConfigFile(appPath().getProfilePathForId(id), QString::fromUtf8(yaml));
        Database database(path("support"));
        Profile profile;
        profile.id = id;
        profile.label = QStringLiteral("Local");
        profile.autoUpdate = false;
        QCoro::waitFor(ProfilesDao(&database).put(profile));
    }

    // Counts the process exits the exit sequence asks for.
    int exits = 0;
    void countExits(AppContext &context)
    {
        context.setProcessExit([this]() { ++exits; });
    }

private:
    QTemporaryDir m_dir;
};

// The first object whose QML type starts with name, among the items under
// root and their plain children (popups are not items).
QObject *shellFindByClass(QQuickItem *root, const char *name)
{
    if (!root)
        return nullptr;
    for (QObject *child : root->children())
        if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String(name)))
            return child;
    for (QQuickItem *item : root->childItems())
        if (QObject *found = shellFindByClass(item, name))
            return found;
    return nullptr;
}

qsizetype inProcessCount(const LogCapture &logs, const QString &text)
{
    qsizetype n = 0;
    for (const auto &line : logs.lines)
        if (line.second.contains(text))
            ++n;
    return n;
}

// The store's file is a link to a folder: it exists but cannot be read, and
// deleting it removes the link only.
void runCorruptStore(bool confirm)
{
    InProcessRun run;
    QDir().mkpath(run.path("elsewhere"));
    const QString store = run.path("support/shared_preferences.json");
    ASSERT_TRUE(QFile::link(run.path("elsewhere"), store));

    QQmlApplicationEngine engine;
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    ASSERT_FALSE(bootstrap.context().preferencesReadable());
    run.countExits(bootstrap.context());
    bootstrap.attach(engine);

    QObject *dialog = nullptr;
    ASSERT_TRUE(testutil::waitUntil(
        [&]() {
            for (QObject *root : engine.rootObjects())
                if (QObject *found = root->findChild<QObject *>(QStringLiteral("corruptStoreDialog")))
                    dialog = found;
            return dialog != nullptr;
        },
        20000));
    EXPECT_EQ(run.exits, 0) << "the exit waits for the answer";
    QMetaObject::invokeMethod(dialog, confirm ? "accept" : "reject");
    ASSERT_TRUE(testutil::waitUntil([&]() { return run.exits > 0; }, 20000));
    EXPECT_EQ(run.exits, 1);
    EXPECT_EQ(QFileInfo(store).isSymLink(), !confirm);
    EXPECT_TRUE(QFileInfo(run.path("elsewhere")).isDir());
}

} // namespace

TEST(StartupInProcess, ConfirmingTheCorruptStoreDialogDeletesTheFileAndExits) { runCorruptStore(true); }

TEST(StartupInProcess, CancellingTheCorruptStoreDialogKeepsTheFileAndExits) { runCorruptStore(false); }

TEST(StartupInProcess, SigintDuringAnExitStartsNoSecondOne)
{
    InProcessRun run;
    QQmlApplicationEngine engine;
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    AppContext &context = bootstrap.context();
    run.countExits(context);
    LogCapture logs;
    context.registerShutdownSignalHandlers();

    ::raise(SIGINT);
    ASSERT_TRUE(testutil::waitUntil([&]() { return context.isExiting(); }, 10000));
    ::raise(SIGINT);
    ASSERT_TRUE(testutil::waitUntil([&]() { return inProcessCount(logs, "exit already running") > 0; }, 20000));
    ASSERT_TRUE(testutil::waitUntil([&]() { return run.exits > 0; }, 20000));
    // Both signals cleared the proxy; one exit ran and ended the process once.
    EXPECT_EQ(inProcessCount(logs, "received SIGINT, cleaning up..."), 2);
    EXPECT_EQ(inProcessCount(logs, "exit started"), 1);
    EXPECT_EQ(run.exits, 1);
}

TEST(StartupInProcess, EverySeamIsInstalledAndTheShellsPiecesWait)
{
    InProcessRun run;
    QQmlApplicationEngine engine;
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    QStringList missingRequired;
    QStringList waiting;
    for (const SeamCheck &check : bootstrap.context().seamChecks()) {
        if (check.required && !check.installed)
            missingRequired << check.name;
        if (!check.required && !check.installed)
            waiting << check.name;
    }
    EXPECT_TRUE(missingRequired.isEmpty()) << missingRequired.join(", ").toStdString();
    EXPECT_EQ(waiting, (QStringList{"GlobalState UI", "desktop shell (tray)", "update dialogs"}));
    // The campus service is the cards' default and the subscription road's
    // host refresh; its start-up migration stored the mode's flag.
    ASSERT_NE(bootstrap.context().campus(), nullptr);
    EXPECT_EQ(CampusCardController::defaultService(), bootstrap.context().campus());
    ASSERT_NE(SubscriptionProfileSync::ref(), nullptr);
    EXPECT_TRUE(bool(SubscriptionProfileSync::ref()->refreshCampusHosts));
    const QString flag = bootstrap.context().preferences().getString(QString::fromLatin1(CampusNetworkService::kEnabledKey)).value_or(QString());
    EXPECT_TRUE(flag == QLatin1String("0") || flag == QLatin1String("1")) << flag.toStdString();
}

// Closing the root window goes through the system action: with
// minimizeOnExit (the default) it only hides the window, without it the
// orderly exit runs, once.
static void startupRunWindowClose(bool minimize)
{
    InProcessRun run;
    QQmlApplicationEngine engine;
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    AppContext &context = bootstrap.context();
    run.countExits(context);
    AppSettingProps app = context.container().settings.appSetting->value();
    app.minimizeOnExit = minimize;
    context.container().settings.appSetting->set(app);
    engine.loadData("import QtQuick\nWindow { width: 200; height: 120; visible: false }");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
    ASSERT_NE(window, nullptr);
    bootstrap.attach(engine);
    ASSERT_TRUE(testutil::waitUntil([&]() { return window->isVisible(); }, 20000));

    window->close();
    if (minimize) {
        ASSERT_TRUE(testutil::waitUntil([&]() { return !window->isVisible(); }, 5000));
        testutil::waitUntil([]() { return false; }, 300);
        EXPECT_FALSE(context.isExiting());
        EXPECT_EQ(run.exits, 0);
    } else {
        ASSERT_TRUE(testutil::waitUntil([&]() { return run.exits > 0; }, 20000));
        EXPECT_TRUE(context.isExiting());
        EXPECT_EQ(run.exits, 1);
    }
}

TEST(StartupInProcess, ClosingTheWindowWithMinimizeOnExitHidesIt) { startupRunWindowClose(true); }

TEST(StartupInProcess, ClosingTheWindowWithoutMinimizeOnExitRunsTheExit) { startupRunWindowClose(false); }

// A second attach (the root view made again) runs none of the attach steps:
// with the core initialised it does nothing at all.
TEST(StartupInProcess, ASecondAttachOnlyChecksTheCore)
{
    InProcessRun run;
    QQmlApplicationEngine engine;
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    LogCapture logs;
    bootstrap.attach(engine);
    ASSERT_TRUE(testutil::waitUntil([&]() { return inProcessCount(logs, "attached") == 1; }, 20000));
    EXPECT_TRUE(bootstrap.context().container().runtime.init->value());
    const qsizetype statusRuns = inProcessCount(logs, "init status");

    bootstrap.attach(engine);
    testutil::waitUntil([]() { return false; }, 500);
    EXPECT_EQ(inProcessCount(logs, "attached"), 1);
    EXPECT_EQ(inProcessCount(logs, "init status"), statusRuns);
}

// The stand-in core processes this process started that still run.
QList<qint64> runningCoreChildren()
{
    QList<qint64> pids;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ..."
        const QString line = QString::fromUtf8(stat.readAll());
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (line.contains(QLatin1String("(dravikCore)")) && rest.size() > 1 && rest.at(0) != QLatin1String("Z") && rest.at(1) == self)
            pids << entry.toLongLong();
    }
    return pids;
}

// A process's value of an environment variable, as it was started.
QByteArray startedEnvironmentValue(qint64 pid, const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &entry : file.readAll().split('\0'))
        if (entry.startsWith(name + '='))
            return entry.mid(name.size() + 1);
    return {};
}

// A run that ends without the exit sequence (its start-up object simply
// goes) takes the core it launched along: that core was started with the
// run's folders and settings file. The next run in the process launches its
// own, and its IP check asks the services of its own settings file.
TEST(StartupInProcess, ARunEndedWithoutTheExitTakesItsCoreAlongAndTheNextRunStartsAfresh)
{
    qint64 firstCore = 0;
    {
        InProcessRun run;
        QQmlApplicationEngine engine;
        Bootstrap bootstrap;
        ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
        LogCapture logs;
        bootstrap.attach(engine);
        ASSERT_TRUE(testutil::waitUntil([&]() { return inProcessCount(logs, "attached") == 1; }, 20000));
        ASSERT_TRUE(testutil::waitUntil([&]() { return runningCoreChildren().size() == 1; }, 20000));
        firstCore = runningCoreChildren().constFirst();
    }
    EXPECT_TRUE(testutil::waitUntil([&]() { return !runningCoreChildren().contains(firstCore); }, 15000))
        << "the first run's core still runs after its run ended";

    panelsim::PanelSim sim;
    ASSERT_TRUE(sim.start());
    sim.fixture() = panelsim::Json{{"ip", {{"second", {{"ip", "198.51.100.4"}, {"country_code", "SE"}}}}}};
    InProcessRun run;
    {
        QFile file(run.path("secrets.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        panelsim::Json secrets = panelsim::Json::parse(file.readAll().toStdString());
        file.close();
        secrets["ipLookupServices"] = panelsim::Json::array({("ipCountryCode " + sim.httpBase() + QStringLiteral("/ip/second")).toStdString()});
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(secrets.dump()));
    }
    AppSecrets::reload();
    QQmlApplicationEngine engine;
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    LogCapture logs;
    bootstrap.attach(engine);
    ASSERT_TRUE(testutil::waitUntil([&]() { return inProcessCount(logs, "attached") == 1; }, 20000));
    ASSERT_TRUE(testutil::waitUntil([&]() { return runningCoreChildren().size() == 1; }, 20000));
    const qint64 secondCore = runningCoreChildren().constFirst();
    EXPECT_NE(secondCore, firstCore);
    EXPECT_EQ(QFile::decodeName(startedEnvironmentValue(secondCore, "DRAVIK_SECRETS_FILE")).toStdString(), run.path("secrets.json").toStdString())
        << "the core was not started by this run";

    const Result<IpInfo> ip = QCoro::waitFor(Request::instance().checkIp(CancelToken()));
    ASSERT_TRUE(ip.data.has_value()) << ip.toString().toStdString();
    EXPECT_EQ(ip.data->countryCode, QStringLiteral("SE"));
}

// The shell's root view fills the three slots the start-up leaves open (the
// navigator's GlobalState UI, the desktop shell with its tray, the update
// dialogs), takes every cell and action from the composition root, and
// routes the toasts of the lower layers and of the dialog facade to its toast
// column. When it goes, the slots are empty again.
TEST(StartupInProcess, TheShellRootInstallsItsPiecesAndTakesItsSourcesFromTheContext)
{
    InProcessRun run;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Theme::instance()->setReducedMotion(true);
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    AppContext &context = bootstrap.context();
    // A stored session: the first route is the home page.
    ASSERT_TRUE(SecurePreferences::instance().setString(QStringLiteral("auth_token"), QStringLiteral("tok-1")));
    LogCapture logs;
    ViewOptions options;
    options.width = 700;
    {
        RootView root = loadRootView(engine, bootstrap, Theme::instance(), options);
        ASSERT_TRUE(root.loaded());
        ASSERT_NE(root.shell(), nullptr);
        QStringList waiting;
        for (const SeamCheck &check : context.seamChecks())
            if (!check.installed)
                waiting << check.name;
        EXPECT_TRUE(waiting.isEmpty()) << waiting.join(", ").toStdString();
        ASSERT_TRUE(testutil::waitUntil([&]() { return inProcessCount(logs, "attached") == 1; }, 20000));
        EXPECT_EQ(inProcessCount(logs, "not wired yet"), 0);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(testutil::waitUntil([&]() { return window->isVisible(); }, 5000));
        EXPECT_NE(window->findChild<QObject *>(QStringLiteral("rootNavigator")), nullptr);
        EXPECT_EQ(OverlayHost::rootHost(), window->findChild<OverlayHost *>(QStringLiteral("rootNavigator")));

        // The home page's first page is the real dashboard over the
        // context's model, not a placeholder.
        ASSERT_NE(root.dashboard(), nullptr);
        EXPECT_EQ(DashboardModel::instance(), root.dashboard());
        EXPECT_EQ(HomePager::pageSource(QStringLiteral("dashboard")), dashboardPageUrl());
        // The account centre's pages, each the one page under its label.
        EXPECT_EQ(HomePager::pageSource(QStringLiteral("profile")), QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Account/ProfileFragment.qml")));
        EXPECT_EQ(HomePager::pageSource(QStringLiteral("more")), QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Account/MorePage.qml")));
        EXPECT_TRUE(testutil::waitUntil([&]() { return shellFindByClass(window->contentItem(), "DashboardPage") != nullptr; }, 5000));
        EXPECT_EQ(shellFindByClass(window->contentItem(), "PlaceholderPage"), nullptr);

        ToastModel *toasts = root.shell()->toasts();
        ASSERT_NE(toasts, nullptr);
        showToast(MessageLevel::warning, QStringLiteral("from below"));
        Dialogs::showNotifier(QStringLiteral("from the kit"), MessageLevel::info);
        ASSERT_TRUE(testutil::waitUntil([&]() { return toasts->rowCount() >= 2; }, 5000));
        QStringList texts;
        for (int row = 0; row < toasts->rowCount(); ++row)
            texts << toasts->data(toasts->index(row), ToastModel::TextRole).toString();
        EXPECT_TRUE(texts.contains(QStringLiteral("from below"))) << texts.join(", ").toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("from the kit"))) << texts.join(", ").toStdString();

        // An update dialog is an entry of the root navigator; its choice is
        // the flow's answer.
        NavigatorUpdateDialogs dialogs(root.shell()->snackBar());
        auto answer = std::make_shared<std::optional<std::optional<AppUpdateDiscoverResult>>>();
        auto asking = [](NavigatorUpdateDialogs *d, std::shared_ptr<std::optional<std::optional<AppUpdateDiscoverResult>>> out)
            -> QCoro::Task<> { *out = co_await d->showDiscover(QStringLiteral("1.2.3"), QStringLiteral("notes"), false); };
        QCoro::Task<> discovering = asking(&dialogs, answer);
        QObject *dialog = nullptr;
        ASSERT_TRUE(testutil::waitUntil(
            [&]() {
                dialog = shellFindByClass(window->contentItem(), "UpdateDiscoverDialog");
                return dialog != nullptr;
            },
            5000));
        EXPECT_EQ(OverlayHost::rootHost()->openEntries().size(), 1);
        shellPicture(window, "update-discover");
        QMetaObject::invokeMethod(dialog, "chosen", Q_ARG(QString, QStringLiteral("update")));
        ASSERT_TRUE(testutil::waitUntil([&]() { return answer->has_value(); }, 5000));
        EXPECT_EQ(**answer, AppUpdateDiscoverResult::update);
        testutil::waitUntil([&]() { return OverlayHost::rootHost()->openEntries().isEmpty(); }, 3000);
        EXPECT_TRUE(OverlayHost::rootHost()->openEntries().isEmpty());

        // Escape with nothing open leaves the window alone; the back key runs
        // the home page's back action (hide, with minimizeOnExit).
        window->requestActivate();
        ASSERT_TRUE(testutil::waitUntil([&]() { return window->isActive(); }, 3000));
        keyClickOnWindow(window, Qt::Key_Escape);
        testutil::waitUntil([]() { return false; }, 200);
        EXPECT_TRUE(window->isVisible());
        keyClickOnWindow(window, Qt::Key_Back);
        EXPECT_TRUE(testutil::waitUntil([&]() { return !window->isVisible(); }, 3000));
        EXPECT_FALSE(context.isExiting());

        // The window goes before the shell whose singletons it binds to.
        delete window;
    }
    EXPECT_EQ(DashboardModel::instance(), nullptr);
    QStringList installed;
    for (const SeamCheck &check : context.seamChecks())
        if (!check.required && check.installed)
            installed << check.name;
    EXPECT_FALSE(installed.contains(QStringLiteral("desktop shell (tray)")));
    EXPECT_FALSE(installed.contains(QStringLiteral("update dialogs")));
}

QQuickItem *shellFindItem(QQuickWindow *window, const QString &objectName)
{
    QQuickItem *found = nullptr;
    testutil::eachQuickObject(window->contentItem(), [&](QObject *object) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!found && item && object->objectName() == objectName && item->isVisible())
            found = item;
    });
    return found;
}

// With DRAVIK_TEST_PICTURES set to a folder, the window as it is now, saved
// there under name (for a person to look at; DRAVIK_TEST_PICTURES_WIDTH and
// DRAVIK_TEST_PICTURES_THEME choose the window's width and theme).
void shellPicture(QQuickWindow *window, const char *name)
{
    const QString dir = qEnvironmentVariable("DRAVIK_TEST_PICTURES");
    if (dir.isEmpty())
        return;
    testutil::waitUntil([]() { return false; }, 400);
    window->grabWindow().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QLatin1Char('-') +
                              qEnvironmentVariable("DRAVIK_TEST_PICTURES_THEME", QStringLiteral("light")) + QLatin1Char('-') +
                              QString::number(window->width()) + QStringLiteral(".png"));
}

// The dashboard of the running app over a profile the stand-in core loads:
// the proxy selector bound to the core's groups and its sheet on the kit's
// bottom sheet; the feature sheet as the kit's side sheet with the campus
// card; the network card passing through loading once an IP check is
// raised; the rail's settings button opening a side sheet of at most 350;
// toasts below the top bar, at most 500 wide at 1,400; the brightness of the
// platform from the start.
TEST(StartupInProcess, TheDashboardShowsItsPartsOverTheRunsCells)
{
    InProcessRun run;
    run.writeProfile(1, "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 9}\n"
                        "proxy-groups:\n  - {name: Pick, type: select, proxies: [a, DIRECT]}\n"
                        "rules:\n  - MATCH,Pick\n");
    run.writeSettings({{"currentProfileId", 1}, {"appSettingProps", {{"autoCheckUpdate", false}}}});
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Theme::instance()->setReducedMotion(true);
    const QPalette before = QGuiApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QGuiApplication::setPalette(dark);
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    AppContext &context = bootstrap.context();
    // A stored session: the first route is the home page.
    ASSERT_TRUE(SecurePreferences::instance().setString(QStringLiteral("auth_token"), QStringLiteral("tok-1")));
    ViewOptions options;
    options.width = qEnvironmentVariableIntValue("DRAVIK_TEST_PICTURES_WIDTH") > 0 ? qEnvironmentVariableIntValue("DRAVIK_TEST_PICTURES_WIDTH") : 1400;
    options.height = 800;
    // Pictures in a theme: the colours as main() makes them.
    std::unique_ptr<AppColors> pictureColors;
    std::unique_ptr<Theme> pictureTheme;
    std::unique_ptr<ColorSchemeFeed> pictureFeed;
    Theme *previousTheme = Theme::instance();
    if (!qEnvironmentVariable("DRAVIK_TEST_PICTURES_THEME").isEmpty()) {
        const bool darkPictures = qEnvironmentVariable("DRAVIK_TEST_PICTURES_THEME") == QLatin1String("dark");
        pictureColors = std::make_unique<AppColors>(darkPictures ? ThemeMode::dark : ThemeMode::light,
                                                    &ConfigService::instance().remoteConfigNotifier(), Brightness::light);
        pictureTheme = std::make_unique<Theme>(&pictureColors->colorCells);
        pictureTheme->setReducedMotion(true);
        Theme::setInstance(pictureTheme.get());
        pictureFeed = std::make_unique<ColorSchemeFeed>(pictureColors->colorCells, pictureColors->themeSetting,
                                                        pictureColors->brightness, pictureTheme->colors());
    }
    {
        RootView root = loadRootView(engine, bootstrap, Theme::instance(), options);
        ASSERT_TRUE(root.loaded());
        if (pictureColors)
            pictureColors->follow(context.container());
        EXPECT_EQ(context.container().runtime.systemBrightness->value(), Brightness::dark);
        QGuiApplication::setPalette(before);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(testutil::waitUntil([&]() { return window->isVisible(); }, 20000));
        window->resize(options.width, 800);

        // The selector card follows the groups the core answers for the profile.
        QQuickItem *card = nullptr;
        ASSERT_TRUE(testutil::waitUntil([&]() { return (card = shellFindItem(window, QStringLiteral("proxySelectorCard"))) != nullptr; }, 10000));
        ProxySelectorCardModel *selector = root.dashboardRoot()->proxySelector();
        EXPECT_EQ(card->property("model").value<QObject *>(), selector);
        ASSERT_TRUE(testutil::waitUntil([&]() { return selector->hasProxies(); }, 30000)) << selector->text().toStdString();
        EXPECT_EQ(selector->groupName(), QStringLiteral("Pick"));
        EXPECT_EQ(selector->text(), QStringLiteral("a"));
        EXPECT_NE(shellFindItem(window, QStringLiteral("modeStrip")), nullptr);
        shellPicture(window, "dashboard");

        // Its sheet: the kit's bottom sheet with the groups and the actions.
        selector->activate();
        ASSERT_TRUE(testutil::waitUntil([&]() { return root.dashboardRoot()->proxySheet() != nullptr; }, 5000));
        ProxySelectorSheetModel *sheet = root.dashboardRoot()->proxySheet();
        ASSERT_TRUE(testutil::waitUntil([&]() { return shellFindItem(window, QStringLiteral("proxySelectorSheet")) != nullptr; }, 5000));
        ASSERT_EQ(OverlayHost::rootHost()->openEntries().size(), 1);
        EXPECT_EQ(OverlayHost::rootHost()->openEntries().first()->kind(), OverlayKind::BottomSheet);
        ASSERT_FALSE(sheet->groups().isEmpty());
        EXPECT_EQ(sheet->groups().first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Pick"));
        EXPECT_EQ(sheet->groups().first().toMap().value(QStringLiteral("now")).toString(), QStringLiteral("a"));
        EXPECT_TRUE(sheet->actionsEnabled());
        shellPicture(window, "proxy-sheet");
        sheet->close();
        ASSERT_TRUE(testutil::waitUntil([&]() { return OverlayHost::rootHost()->openEntries().isEmpty(); }, 5000));
        EXPECT_EQ(root.dashboardRoot()->proxySheet(), nullptr);

        // The feature sheet: a side sheet of at most 360 with the campus card.
        QQuickItem *page = shellFindItem(window, QStringLiteral("dashboardPage"));
        ASSERT_NE(page, nullptr);
        QMetaObject::invokeMethod(page, "openFeatures");
        const bool wide = options.width > 600;
        // Wide: on the page's own navigator, so the rail stays usable.
        OverlayHost *sheetHost = OverlayHost::nearest(page);
        ASSERT_NE(sheetHost, nullptr);
        EXPECT_EQ(sheetHost == OverlayHost::rootHost(), !wide);
        ASSERT_TRUE(testutil::waitUntil([&]() { return sheetHost->openEntries().size() == 1; }, 5000));
        EXPECT_EQ(sheetHost->openEntries().first()->kind(), wide ? OverlayKind::SideSheet : OverlayKind::BottomSheet);
        QQuickItem *features = nullptr;
        ASSERT_TRUE(testutil::waitUntil([&]() { return (features = shellFindItem(window, QStringLiteral("featureSheet"))) != nullptr; }, 5000));
        if (wide)
            EXPECT_LE(features->width(), 360);
        EXPECT_NE(shellFindItem(window, QStringLiteral("campusCard")), nullptr);
        EXPECT_NE(shellFindItem(window, QStringLiteral("networkDetectionCard")), nullptr);
        shellPicture(window, "features");

        // An IP check raised while the sheet shows the network card: loading, then an outcome.
        DashboardModel *dashboard = root.dashboard();
        // The start-up's own check first ends (a failure shows after 2 s).
        ASSERT_TRUE(testutil::waitUntil([&]() { return !dashboard->ipLoading(); }, 20000));
        auto sawLoading = std::make_shared<bool>(false);
        QObject::connect(dashboard, &DashboardModel::changed, dashboard, [dashboard, sawLoading]() {
            if (dashboard->ipLoading())
                *sawLoading = true;
        });
        context.container().runtime.checkIpNum->add();
        EXPECT_TRUE(testutil::waitUntil([&]() { return *sawLoading; }, 10000));
        EXPECT_TRUE(testutil::waitUntil([&]() { return !dashboard->ipLoading(); }, 20000));
        sheetHost->openEntries().first()->dismiss();
        ASSERT_TRUE(testutil::waitUntil([&]() { return sheetHost->openEntries().isEmpty(); }, 5000));

        // The rail's settings button: the tools page beside, at most 350 wide
        // (the rail is there in the wide layouts only).
        QQuickItem *settings = shellFindItem(window, QStringLiteral("settingsButton"));
        if (wide) {
            ASSERT_NE(settings, nullptr);
            QMetaObject::invokeMethod(settings, "clicked");
            ASSERT_TRUE(testutil::waitUntil([&]() { return OverlayHost::rootHost()->openEntries().size() == 1; }, 5000));
            EXPECT_EQ(OverlayHost::rootHost()->openEntries().first()->kind(), OverlayKind::SideSheet);
            EXPECT_EQ(OverlayHost::rootHost()->openEntries().first()->maxWidth(), ShellView::kSettingsWidth);
            QQuickItem *tools = nullptr;
            ASSERT_TRUE(testutil::waitUntil([&]() { return (tools = shellFindItem(window, QStringLiteral("toolsView"))) != nullptr; }, 5000));
            EXPECT_LE(tools->width(), ShellView::kSettingsWidth);
            shellPicture(window, "tools");
            OverlayHost::rootHost()->openEntries().first()->dismiss();
            ASSERT_TRUE(testutil::waitUntil([&]() { return OverlayHost::rootHost()->openEntries().isEmpty(); }, 5000));
        }

        // Toasts: below the top bar, at most 500 wide.
        root.shell()->toasts()->message(QStringLiteral("A long message that would run across the whole window when nothing held it "
                                                       "to the width a toast card is allowed to take, and then some more words."),
                                        int(MessageLevel::warning));
        QQuickItem *toast = nullptr;
        ASSERT_TRUE(testutil::waitUntil([&]() { return (toast = shellFindItem(window, QStringLiteral("toastCard"))) != nullptr; }, 5000));
        testutil::waitUntil([]() { return false; }, 200);
        const QPointF topLeft = toast->mapToItem(window->contentItem(), QPointF(0, 0));
        EXPECT_GE(topLeft.y(), ShellView::instance()->overlayTopOffset() + 8);
        EXPECT_GE(topLeft.y(), 8 + 40 + 6) << "below the dashboard's top row";
        EXPECT_LE(toast->width() - 16, 500);
        EXPECT_GT(toast->width() - 16, 300);
        shellPicture(window, "toast");

        delete window;
    }
    Theme::setInstance(previousTheme);
}

// The update dialogs' answers as the QML views give them.
TEST(StartupInProcess, UpdateDialogAnswersMapToTheFlowsChoices)
{
    using D = NavigatorUpdateDialogs;
    EXPECT_EQ(D::discoverAnswer(QStringLiteral("update")), AppUpdateDiscoverResult::update);
    EXPECT_EQ(D::discoverAnswer(QStringLiteral("later")), AppUpdateDiscoverResult::later);
    EXPECT_EQ(D::discoverAnswer(std::nullopt), std::nullopt);
    EXPECT_EQ(D::discoverAnswer(QString()), std::nullopt);
    EXPECT_EQ(D::installAnswer(QStringLiteral("exitAndInstall")), AppUpdateInstallResult::exitAndInstall);
    EXPECT_EQ(D::installAnswer(QStringLiteral("openFolder")), AppUpdateInstallResult::openFolder);
    EXPECT_EQ(D::installAnswer(QStringLiteral("later")), AppUpdateInstallResult::later);
    EXPECT_EQ(D::installAnswer(std::nullopt), std::nullopt);
}

// Without a stored session the first route is the sign-in page.
TEST(StartupInProcess, WithoutASessionTheFirstRouteIsTheSignInPage)
{
    InProcessRun run;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Theme::instance()->setReducedMotion(true);
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    run.countExits(bootstrap.context());
    // The process-wide client forgets a session an earlier test left in memory.
    ApiService::instance().setTokenInMemory(std::nullopt);
    ViewOptions options;
    options.width = 700;
    {
        RootView root = loadRootView(engine, bootstrap, Theme::instance(), options);
        ASSERT_TRUE(root.loaded());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(testutil::waitUntil([&]() { return AppRoutes::instance()->current() == QLatin1String("/login"); }, 5000));
        EXPECT_TRUE(testutil::waitUntil([&]() { return shellFindByClass(window->contentItem(), "LoginPage") != nullptr; }, 5000));
        EXPECT_EQ(shellFindByClass(window->contentItem(), "DashboardPage"), nullptr);
        // The window goes before the shell whose singletons it binds to.
        delete window;
    }
}

// The app's engine resolves URLs without file selectors (none of its
// folders has "+selector" variants, and the selector's look-ups cost most
// of the QML loading), keeps no object of its set-up, and still finds the
// app's modules.
TEST(StartupInProcess, TheAppEngineHasNoFileSelectorAndLoadsTheAppsModules)
{
    QQmlApplicationEngine engine;
    prepareAppEngine(engine);
    EXPECT_TRUE(engine.urlInterceptors().isEmpty());
    EXPECT_TRUE(engine.rootObjects().isEmpty());
    engine.loadData("import QtQuick\nimport Dravik.Widgets\nItem { property real gap: Theme.duration(100) }");
    ASSERT_EQ(engine.rootObjects().size(), 1);
    EXPECT_TRUE(engine.urlInterceptors().isEmpty()) << "a later load makes no selector";
    delete engine.rootObjects().first();
    EXPECT_TRUE(engine.rootObjects().isEmpty());
}

// The window is made at its stored size (not first at another one and
// resized), and the platform's network events load only once its first
// frame is out: at that frame nothing has loaded them yet; then the system
// DNS follows reachability and the shell's connectivity source is started.
TEST(StartupInProcess, TheWindowStartsAtItsStoredSizeAndTheNetworkEventsLoadAfterTheFirstFrame)
{
    InProcessRun run;
    run.writeSettings({{"windowProps", {{"width", 820}, {"height", 640}}}, {"appSettingProps", {{"autoCheckUpdate", false}}}});
    // The engine as the app sets it up.
    QQmlApplicationEngine engine;
    prepareAppEngine(engine);
    Theme::instance()->setReducedMotion(true);
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    AppContext &context = bootstrap.context();
    run.countExits(context);
    ApiService::instance().setTokenInMemory(std::nullopt);
    QStringList order;
    context.addNetworkWatch([&order]() { order << "first"; });
    context.addNetworkWatch([&order]() { order << "second"; });
    ViewOptions options;
    {
        RootView root = loadRootView(engine, bootstrap, Theme::instance(), options);
        ASSERT_TRUE(root.loaded());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->size(), QSize(820, 640));
        QList<QSize> sizes;
        QObject::connect(window, &QWindow::widthChanged, [&]() { sizes << window->size(); });
        QObject::connect(window, &QWindow::heightChanged, [&]() { sizes << window->size(); });
        std::optional<bool> loadedAtFirstFrame;
        QObject::connect(window, &QQuickWindow::frameSwapped, [&]() {
            if (!loadedAtFirstFrame)
                loadedAtFirstFrame = context.networkWatchStarted();
        });
        EXPECT_FALSE(context.networkWatchStarted());
        ASSERT_TRUE(testutil::waitUntil([&]() { return loadedAtFirstFrame.has_value(); }, 20000));
        EXPECT_FALSE(*loadedAtFirstFrame);
        ASSERT_TRUE(testutil::waitUntil([&]() { return context.networkWatchStarted(); }, 5000));
        EXPECT_EQ(order, (QStringList{"first", "second"}));
        // Started once; a part added later starts at once.
        context.startNetworkWatch();
        context.addNetworkWatch([&order]() { order << "late"; });
        EXPECT_EQ(order, (QStringList{"first", "second", "late"}));
        EXPECT_TRUE(sizes.isEmpty()) << "resized from " << window->width() << "x" << window->height();
        EXPECT_EQ(window->size(), QSize(820, 640));
        delete window;
    }
}

namespace {

// The run's settings file with the panel simulator as the only source of
// the remote configuration.
void pointSettingsAtPanel(const InProcessRun &run, const panelsim::PanelSim &sim)
{
    QFile file(run.path("secrets.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Json settings = Json::parse(file.readAll().toStdString(), nullptr, false);
    file.close();
    ASSERT_TRUE(settings.is_object());
    settings["remoteConfigSources"] = Json::array({(sim.httpBase() + QStringLiteral("/oss/main")).toStdString()});
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(settings.dump()));
    file.close();
    // The settings are read once per process; this run's take their place.
    AppSecrets::reload();
}

struct FirstRouteCase {
    const char *dialect;
    bool session;
};

class FirstRouteAgainstPanel : public ::testing::TestWithParam<FirstRouteCase> {};

} // namespace

// The composition root over the panel simulator: without a stored session the
// window starts on the sign-in page; with one it starts on home, stays there
// while the background warm-up checks the session with the panel, and the
// panel sees that session's token. Neither first page loads the web engine.
TEST_P(FirstRouteAgainstPanel, TheStoredSessionDecidesTheFirstRoute)
{
    const FirstRouteCase c = GetParam();
    panelsim::PanelSim sim;
    ASSERT_TRUE(sim.start());
    sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
    sim.fixture()["oss"]["main"] =
        Json{{"form", "aes"}, {"config", Json{{"type", c.dialect}, {"hosts", Json::array({sim.httpBase().toStdString()})}}}};

    InProcessRun run;
    pointSettingsAtPanel(run, sim);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Theme::instance()->setReducedMotion(true);
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    run.countExits(bootstrap.context());
    if (c.session)
        ASSERT_TRUE(SecurePreferences::instance().setString(QStringLiteral("auth_token"), QStringLiteral("tok-1")));
    else
        ApiService::instance().setTokenInMemory(std::nullopt);
    ViewOptions options;
    options.width = 700;
    {
        RootView root = loadRootView(engine, bootstrap, Theme::instance(), options);
        ASSERT_TRUE(root.loaded());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
        ASSERT_NE(window, nullptr);
        const QString expected = c.session ? QStringLiteral("/home") : QStringLiteral("/login");
        ASSERT_TRUE(testutil::waitUntil([&]() { return AppRoutes::instance()->current() == expected; }, 10000))
            << AppRoutes::instance()->current().toStdString();
        const char *page = c.session ? "DashboardPage" : "LoginPage";
        EXPECT_TRUE(testutil::waitUntil([&]() { return shellFindByClass(window->contentItem(), page) != nullptr; }, 10000));
        // The app read its configuration from the panel simulator.
        EXPECT_TRUE(testutil::waitUntil([&]() { return sim.countOf(QStringLiteral("/oss/main")) > 0; }, 10000));
        const auto carriesToken = [&sim]() {
            for (const panelsim::LoggedRequest &logged : sim.log())
                if (logged.request.header("Authorization").contains("tok-1"))
                    return true;
            return false;
        };
        if (c.session) {
            EXPECT_TRUE(testutil::waitUntil(carriesToken, 15000)) << "the warm-up never asked the panel";
            // The panel knows the session: nothing sends the window back to sign-in.
            testutil::waitUntil([]() { return false; }, 500);
            EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/home"));
        } else {
            testutil::waitUntil([]() { return false; }, 500);
            EXPECT_FALSE(carriesToken());
            EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/login"));
        }
        EXPECT_FALSE(webgate::engineMapped());
        delete window;
    }
}

INSTANTIATE_TEST_SUITE_P(BothDialects, FirstRouteAgainstPanel,
                         ::testing::Values(FirstRouteCase{"v2board", false}, FirstRouteCase{"v2board", true},
                                           FirstRouteCase{"ppanel", false}, FirstRouteCase{"ppanel", true}),
                         [](const auto &info) {
                             return std::string(info.param.dialect) + (info.param.session ? "WithSession" : "WithoutSession");
                         });

namespace {

bool idleInherits(const QObject *object, const char *className)
{
    for (const QMetaObject *mo = object->metaObject(); mo; mo = mo->superClass())
        if (qstrcmp(mo->className(), className) == 0)
            return true;
    return false;
}

// What in the window would wake the process while nobody looks: running
// animations, Behaviors still switched on (a change would start one),
// repeating QML timers below 1 s and running loaders. One line each.
QStringList idleTickers(QQuickWindow *window)
{
    QStringList found;
    testutil::eachQuickObject(window->contentItem(), [&](QObject *object) {
        QString name = QString::fromLatin1(object->metaObject()->className());
        for (QObject *up = object->parent(); up && name.count(QLatin1Char('<')) < 3; up = up->parent())
            name += QStringLiteral(" < ") + QString::fromLatin1(up->metaObject()->className()) +
                    (up->objectName().isEmpty() ? QString() : QLatin1Char(' ') + up->objectName());
        if (idleInherits(object, "QQuickAbstractAnimation") && object->property("running").toBool() &&
            !object->property("paused").toBool())
            found << QStringLiteral("running animation ") + name;
        else if (idleInherits(object, "QQuickBehavior") && object->property("enabled").toBool())
            found << QStringLiteral("enabled Behavior ") + name;
        else if (idleInherits(object, "QQmlTimer") && object->property("running").toBool() &&
                 object->property("repeat").toBool() && object->property("interval").toInt() < 1000)
            found << QStringLiteral("repeating timer ") + name;
        else if (idleInherits(object, "CircleLoading") && object->property("running").toBool())
            found << QStringLiteral("running loader ") + name;
    });
    found.removeDuplicates(); // an item can be both a child and a child item
    return found;
}

// Counts the slots of slotMs, over count of them, in which the animation
// driver ticked: an animation that never ends ticks in every slot, whatever
// the machine's load; a short one that ran to its end in a few.
int animationTickSlots(int count, int slotMs)
{
    struct Filter : QObject {
        bool ticked = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Timer && idleInherits(watched, "QAnimationDriver"))
                ticked = true;
            return false;
        }
    } filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    int ticked = 0;
    for (int i = 0; i < count; ++i) {
        filter.ticked = false;
        testutil::waitUntil([]() { return false; }, slotMs);
        ticked += filter.ticked ? 1 : 0;
    }
    QCoreApplication::instance()->removeEventFilter(&filter);
    return ticked;
}

// A silent launch (signed in: the dashboard; signed out: the sign-in page,
// whose configuration retries keep toggling its spinners) hides the window
// through the window facade: rendering pauses, and from then on nothing in
// the window keeps the animation timer going. Shown again, the Behaviors
// are back.
void runSilentLaunchIdle(bool signedIn)
{
    // The app's style: its controls bring their own Behaviors and timers.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    InProcessRun run;
    run.writeSettings({{"appSettingProps", {{"silentLaunch", true}, {"autoCheckUpdate", false}}}});
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const bool reduced = Theme::instance()->reducedMotion();
    Theme::instance()->setReducedMotion(false);
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    run.countExits(bootstrap.context());
    if (signedIn) {
        ASSERT_TRUE(SecurePreferences::instance().setString(QStringLiteral("auth_token"), QStringLiteral("tok-1")));
    } else {
        ApiService::instance().setTokenInMemory(std::nullopt);
    }
    LogCapture logs;
    ViewOptions options;
    options.width = 700;
    {
        RootView root = loadRootView(engine, bootstrap, Theme::instance(), options);
        ASSERT_TRUE(root.loaded());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(testutil::waitUntil([&]() { return inProcessCount(logs, "silent launch") > 0; }, 20000));
        // No frame comes while hidden: the network events load anyway.
        EXPECT_TRUE(testutil::waitUntil([&]() { return bootstrap.context().networkWatchStarted(); }, 5000));
        const char *page = signedIn ? "DashboardPage" : "LoginPage";
        ASSERT_TRUE(testutil::waitUntil([&]() { return shellFindByClass(window->contentItem(), page) != nullptr; }, 10000));
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(bootstrap.context().derived().desktopWindowFocused->value());
        QQuickItem *email = nullptr;
        if (!signedIn) {
            // A focused field blinks its cursor on a repeating timer.
            ASSERT_TRUE(testutil::waitUntil([&]() { return (email = shellFindItem(window, QStringLiteral("emailFieldInput"))) != nullptr; }, 5000));
            email->forceActiveFocus();
            ASSERT_TRUE(email->hasActiveFocus());
        }

        ASSERT_TRUE(testutil::waitUntil([]() { return Render::instance() && Render::instance()->paused(); },
                                        int(Render::kPauseDelayMs) + 10000));
        EXPECT_EQ(idleTickers(window).join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_LE(animationTickSlots(8, 250), 3);
        EXPECT_EQ(idleTickers(window).join(QLatin1Char('\n')).toStdString(), "");

        // Shown again: drawing resumes and changes animate.
        (void)root.shell()->appWindow()->show();
        ASSERT_TRUE(testutil::waitUntil([&]() { return window->isVisible() && !Render::instance()->paused(); }, 5000));
        EXPECT_TRUE(idleTickers(window).filter(QStringLiteral("enabled Behavior")).size() > 0);
        if (email)
            EXPECT_TRUE(email->hasActiveFocus());

        delete window;
    }
    Theme::instance()->setReducedMotion(reduced);
}

} // namespace

TEST(StartupInProcess, ASilentlyLaunchedDashboardGoesQuietWhileHidden) { runSilentLaunchIdle(true); }

TEST(StartupInProcess, ASilentlyLaunchedSignInPageGoesQuietWhileHidden) { runSilentLaunchIdle(false); }
