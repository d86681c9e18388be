// The sign-in page in the running composition root, driven by the pointer:
// the toolbar's theme entry opens the settings' theme page beside the page,
// the language menu closes after every choice, and the error banner offers
// the configuration service's raw detail after a failed retry.

#include "app/bootstrap.h"
#include "app/root_view.h"
#include "common/panel/api_service.h"
#include "foundation/app_path.h"
#include "local_secrets.h"
#include "pages/login/app_routes.h"
#include "providers/state_container.h"
#include "support/quick_tree.h"
#include "support/test_util.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// A support folder of its own, with the remote configuration read from
// configSource (a closed local port by default).
class SignInRun {
public:
    explicit SignInRun(const QString &configSource = QString())
    {
        for (const char *sub : {"support", "tmp", "cache"})
            QDir(m_dir.path()).mkpath(QString::fromUtf8(sub));
        qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(path("support")));
        qputenv("DRAVIK_TEMP_DIR", QFile::encodeName(path("tmp")));
        qputenv("DRAVIK_CACHE_DIR", QFile::encodeName(path("cache")));
        qputenv("DRAVIK_HOST_STATE", QFile::encodeName(path("host-state.json")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("xdg")));
        const QString secrets = path("secrets.json");
        m_ok = writeLocalSecretsFile(secrets);
        if (m_ok && !configSource.isEmpty()) {
            QFile file(secrets);
            m_ok = file.open(QIODevice::ReadOnly);
            QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            file.close();
            object[QStringLiteral("remoteConfigSources")] = QJsonArray{configSource};
            m_ok = m_ok && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(object).toJson()) > 0;
        }
        qputenv("DRAVIK_SECRETS_FILE", QFile::encodeName(secrets));
        AppPath::reload();
    }
    bool ok() const { return m_ok; }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The window of the composition root on the sign-in page; null on failure.
    QQuickWindow *open(int width)
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        m_bootstrap = std::make_unique<Bootstrap>();
        if (!m_bootstrap->init(*m_engine))
            return nullptr;
        m_bootstrap->context().setProcessExit([]() {});
        ApiService::instance().setTokenInMemory(std::nullopt);
        ViewOptions options;
        options.width = width;
        options.height = 800;
        m_root = std::make_unique<RootView>(loadRootView(*m_engine, *m_bootstrap, Theme::instance(), options));
        if (!m_root->loaded())
            return nullptr;
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().last());
        if (!m_window)
            return nullptr;
        if (!testutil::waitUntil([]() { return AppRoutes::instance()->current() == QLatin1String("/login"); }, 10000))
            return nullptr;
        return m_window;
    }
    Bootstrap &bootstrap() { return *m_bootstrap; }

    ~SignInRun()
    {
        // The window goes before the shell whose singletons it binds to.
        delete m_window;
        m_root.reset();
        m_bootstrap.reset();
        m_engine.reset();
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<Bootstrap> m_bootstrap;
    std::unique_ptr<RootView> m_root;
    QQuickWindow *m_window = nullptr;
};

// The first visible item of that name in the window (popups included: their
// items sit in the window's overlay).
QQuickItem *findShown(QQuickWindow *window, const QString &objectName)
{
    QQuickItem *found = nullptr;
    testutil::eachQuickObject(window->contentItem(), [&](QObject *object) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!found && item && object->objectName() == objectName && item->isVisible() && item->width() > 0)
            found = item;
    });
    return found;
}

QObject *findObject(QQuickWindow *window, const QString &objectName)
{
    QObject *found = nullptr;
    testutil::eachQuickObject(window->contentItem(), [&](QObject *object) {
        if (!found && object->objectName() == objectName)
            found = object;
    });
    return found;
}

// A press and release at the item's centre, as the window system sends them.
void clickItem(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QCoreApplication::processEvents();
}

QQuickItem *waitShown(QQuickWindow *window, const QString &objectName, int ms = 5000)
{
    QQuickItem *item = nullptr;
    testutil::waitUntil([&]() { return (item = findShown(window, objectName)) != nullptr; }, ms);
    return item;
}

// A local port on which nothing listens.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// The toolbar's "Theme" entry opens the theme page of the settings beside
// the sign-in page: a side sheet at the window's right, at most 350 wide,
// and no placeholder.
TEST(SignInInProcess, TheToolbarsThemeEntryOpensTheThemePageBeside)
{
    SignInRun run;
    ASSERT_TRUE(run.ok());
    QQuickWindow *window = run.open(1000);
    ASSERT_NE(window, nullptr);
    QQuickItem *themeButton = waitShown(window, QStringLiteral("themeButton"), 10000);
    ASSERT_NE(themeButton, nullptr);
    clickItem(window, themeButton);
    QObject *menu = findObject(window, QStringLiteral("themeMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testutil::waitUntil([&]() { return menu->property("opened").toBool(); }, 5000));
    QQuickItem *entry = waitShown(window, QStringLiteral("theme_settings"));
    ASSERT_NE(entry, nullptr);
    clickItem(window, entry);
    QQuickItem *page = waitShown(window, QStringLiteral("themeView"), 10000);
    ASSERT_NE(page, nullptr) << "the theme page did not open";
    EXPECT_EQ(findShown(window, QStringLiteral("pendingRouteText")), nullptr);
    EXPECT_TRUE(testutil::waitUntil([&]() { return !menu->property("visible").toBool(); }, 3000));
    // Beside the page: its right edge at the window's, at most 350 wide.
    ASSERT_TRUE(testutil::waitUntil([&]() {
        const QRectF box = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
        return qAbs(box.right() - window->width()) < 1.5;
    }, 5000));
    const QRectF box = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
    EXPECT_LE(box.width(), 350.5);
    EXPECT_GT(box.width(), 200);
    EXPECT_GT(box.left(), window->width() / 2.0);
    // Its mode cards write the same setting as the toolbar.
    QObject *model = page->property("page").value<QObject *>();
    ASSERT_NE(model, nullptr);
    QMetaObject::invokeMethod(model, "setThemeMode", Q_ARG(int, int(ThemeMode::dark)));
    EXPECT_EQ(run.bootstrap().context().container().settings.themeSetting->value().themeMode, ThemeMode::dark);
}

// Every language entry closes the menu once chosen (the locale changes the
// labels of the open menu), and the choice is stored.
TEST(SignInInProcess, TheLanguageMenuClosesAfterEachChoice)
{
    SignInRun run;
    ASSERT_TRUE(run.ok());
    QQuickWindow *window = run.open(1000);
    ASSERT_NE(window, nullptr);
    QQuickItem *button = waitShown(window, QStringLiteral("languageButton"), 10000);
    ASSERT_NE(button, nullptr);
    // A start makes no language menu: it is made with its first opening.
    EXPECT_EQ(findObject(window, QStringLiteral("languageMenu")), nullptr);
    auto appSetting = run.bootstrap().context().container().settings.appSetting;
    for (const QString &value : {QStringLiteral("zh_CN"), QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ko"),
                                 QStringLiteral("ru"), QStringLiteral("vi"), QStringLiteral("zh_TW"), QStringLiteral("system")}) {
        SCOPED_TRACE(value.toStdString());
        // The button again: it may have been laid out anew in the new language.
        button = waitShown(window, QStringLiteral("languageButton"));
        ASSERT_NE(button, nullptr);
        // The menu is made the first time it opens, then kept.
        clickItem(window, button);
        QPointer<QObject> menu;
        ASSERT_TRUE(testutil::waitUntil(
            [&]() {
                menu = findObject(window, QStringLiteral("languageMenu"));
                return menu && menu->property("opened").toBool();
            },
            5000));
        QQuickItem *entry = waitShown(window, QStringLiteral("language_") + value);
        ASSERT_NE(entry, nullptr);
        clickItem(window, entry);
        EXPECT_TRUE(testutil::waitUntil([&]() { return !menu || !menu->property("visible").toBool(); }, 3000))
            << "the menu stayed open";
        const std::optional<QString> stored = appSetting->value().locale;
        if (value == QLatin1String("system"))
            EXPECT_FALSE(stored.has_value());
        else
            EXPECT_EQ(stored.value_or(QString()), value);
    }
}

// After a failed retry of the configuration the banner carries its info
// button, and the dialog it opens shows the service's raw detail.
TEST(SignInInProcess, TheBannerOffersTheDetailAfterAFailedRetry)
{
    const QString source = QStringLiteral("http://127.0.0.1:%1/oss/main").arg(closedPort());
    SignInRun run(source);
    ASSERT_TRUE(run.ok());
    QQuickWindow *window = run.open(1000);
    ASSERT_NE(window, nullptr);
    // The start-up load fails quietly and offers the retry button.
    QQuickItem *retry = waitShown(window, QStringLiteral("retryButton"), 30000);
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(testutil::waitUntil([&]() { return retry->isEnabled(); }, 30000));
    clickItem(window, retry);
    // The retry fails again: the banner shows the message and offers the detail.
    QQuickItem *banner = waitShown(window, QStringLiteral("errorBanner"), 30000);
    ASSERT_NE(banner, nullptr) << "no error banner";
    QQuickItem *info = waitShown(window, QStringLiteral("errorDetailButton"), 30000);
    ASSERT_NE(info, nullptr) << "the banner has no info button";
    QObject *detail = banner->property("detail").value<QObject *>();
    ASSERT_NE(detail, nullptr);
    const QString raw = detail->property("detail").toString();
    EXPECT_FALSE(raw.isEmpty());
    clickItem(window, info);
    QQuickItem *text = waitShown(window, QStringLiteral("errorDetailText"), 5000);
    ASSERT_NE(text, nullptr) << "no detail dialog";
    EXPECT_EQ(text->property("text").toString(), raw);
}
