// The end of a session in the running composition root: whoever ends it
// (the account page's sign-out, an expired session) lands on the sign-in
// page. The shell used to only log that it had no sign-in page to show, so a
// signed-out user stayed on the home page.

#include "app/bootstrap.h"
#include "app/root_view.h"
#include "common/panel/session_auth.h"
#include "common/secure_preferences.h"
#include "foundation/app_path.h"
#include "local_secrets.h"
#include "pages/login/app_routes.h"
#include "support/test_util.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QQuickItem *sessionEndFind(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = sessionEndFind(child, name))
            return found;
    return nullptr;
}

} // namespace

TEST(SessionEndInProcess, TheShellShowsTheSignInPageWhenTheSessionEnds)
{
    QTemporaryDir dir;
    for (const char *sub : {"support", "tmp", "cache"})
        QDir(dir.path()).mkpath(QString::fromUtf8(sub));
    qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(dir.filePath("support")));
    qputenv("DRAVIK_TEMP_DIR", QFile::encodeName(dir.filePath("tmp")));
    qputenv("DRAVIK_CACHE_DIR", QFile::encodeName(dir.filePath("cache")));
    qputenv("DRAVIK_HOST_STATE", QFile::encodeName(dir.filePath("host-state.json")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("xdg")));
    ASSERT_TRUE(writeLocalSecretsFile(dir.filePath("secrets.json")));
    qputenv("DRAVIK_SECRETS_FILE", QFile::encodeName(dir.filePath("secrets.json")));
    AppPath::reload();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Theme::instance()->setReducedMotion(true);
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    // Closing the window quits the app; here that ends the run, not the
    // test program (the tests after this one run in the same process).
    bootstrap.context().setProcessExit([]() {});
    // A stored session: the window starts on the home page.
    ASSERT_TRUE(SecurePreferences::instance().setString(QStringLiteral("auth_token"), QStringLiteral("tok-1")));
    ViewOptions options;
    options.width = 700;
    {
        RootView root = loadRootView(engine, bootstrap, Theme::instance(), options);
        ASSERT_TRUE(root.loaded());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(testutil::waitUntil([&]() { return sessionEndFind(window->contentItem(), QStringLiteral("dashboardPage")); }, 20000));

        SessionShell *shell = SessionAuth::shell();
        ASSERT_NE(shell, nullptr);
        EXPECT_TRUE(shell->navigateToLoginRoute());
        EXPECT_EQ(AppRoutes::instance()->current(), QStringLiteral("/login"));
        EXPECT_TRUE(testutil::waitUntil([&]() { return sessionEndFind(window->contentItem(), QStringLiteral("loginPage")); }, 10000));
        delete window;
    }
}
