// The dashboard's subscription card in the running composition root, signed
// in against the panel simulator: the card loads the service's answer and
// shows its expiry and traffic.

#include "app/bootstrap.h"
#include "app/root_view.h"
#include "common/panel/api_service.h"
#include "foundation/app_path.h"
#include "local_secrets.h"
#include "panel_sim.h"
#include "support/task_result.h"
#include "support/test_util.h"
#include "pagekit/panelkit/app_seams.h"
#include "widgets/overlay_host.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the app's composition root inside the test process, with its real window, and drives it
// through process-wide objects: the environment, AppPath, Theme, ApiService and the app seams.
// Each test prepares its folders and secrets, reloads AppPath, initialises Bootstrap and only then
// loads the root view. One test follows a subscription from the simulator's fixture to the tiles
// of the card, found by walking the window's items; the other opens pages and a dialog and closes
// them through the navigator. Results arrive through the event loop, so most checks poll with a
// time limit.
QString storeCardTileValue(QObject *card, const char *tile)
{
    QObject *item = card->findChild<QObject *>(QString::fromLatin1(tile));
    QObject *value = item ? item->findChild<QObject *>(QStringLiteral("tileValue")) : nullptr;
    return value ? value->property("text").toString() : QString();
}

// Searches depth first through the visual children and returns the first match, or null when the
// tree has none or root is null.
QObject *storeCardIn(QQuickItem *root)
{
    if (!root)
        return nullptr;
    // Compared by prefix because the QML engine appends a generated suffix to the class name of a
    // type defined in QML.
    if (QString::fromLatin1(root->metaObject()->className()).startsWith(QLatin1String("UserSubscriptionCard")))
        return root;
    for (QQuickItem *item : root->childItems())
        if (QObject *found = storeCardIn(item))
            return found;
    return nullptr;
}

} // namespace

TEST(StoreInProcess, TheDashboardsSubscriptionCardShowsThePanelsSubscription)
{
    panelsim::PanelSim sim;
    ASSERT_TRUE(sim.start());
    // 40 * 86400 + 600 = 3456600 seconds ahead, so 40 full days still remain ten minutes into the
    // run.
    const qint64 expiry = QDateTime::currentSecsSinceEpoch() + 40 * 86400 + 600;
    // The token must equal the one saved through ApiService below, since the test never signs in
    // with the password.
    panelsim::Json user{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}};
    user["subscribe"] = panelsim::Json{{"plan_id", 3}, {"plan", panelsim::Json{{"id", 3}, {"name", "Pro"}}}, {"expired_at", expiry},
                                       {"u", 0}, {"d", 375809638}, {"transfer_enable", 1073741824}, {"reset_day", 9},
                                       {"subscribe_url", "https://sub.test/s?token=t"}};
    sim.fixture()["users"] = panelsim::Json::array({user});
    panelsim::Json config{{"hosts", panelsim::Json::array({sim.httpBase().toStdString()})}, {"type", "v2board"}};
    // Served under /oss/main, the address that the secrets file is given below as its remote
    // configuration source.
    sim.fixture()["oss"]["main"] = panelsim::Json{{"form", "aes"}, {"config", config}};

    QTemporaryDir dir;
    for (const char *sub : {"support", "tmp", "cache"})
        QDir(dir.path()).mkpath(QString::fromUtf8(sub));
    // Bootstrap runs in this process, so its folders come from this process's own environment. The
    // variables must be set before AppPath::reload(), and they stay set after the test.
    qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(dir.filePath("support")));
    qputenv("DRAVIK_TEMP_DIR", QFile::encodeName(dir.filePath("tmp")));
    qputenv("DRAVIK_CACHE_DIR", QFile::encodeName(dir.filePath("cache")));
    qputenv("DRAVIK_HOST_STATE", QFile::encodeName(dir.filePath("host-state.json")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("xdg")));
    const QString secrets = dir.filePath("secrets.json");
    ASSERT_TRUE(writeLocalSecretsFile(secrets));
    {
        // Replaces one key and keeps the rest of the secrets. The file is closed and opened again
        // because the first opening was for reading; Truncate keeps no tail of the old text behind
        // the new.
        QFile file(secrets);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        QJsonObject object = doc.object();
        object[QStringLiteral("remoteConfigSources")] = QJsonArray{sim.httpBase() + QStringLiteral("/oss/main")};
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(object).toJson());
    }
    qputenv("DRAVIK_SECRETS_FILE", QFile::encodeName(secrets));
    AppPath::reload();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Theme::instance()->setReducedMotion(true);
    // Declared after the engine and so destroyed before it.
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    // Closing the window ends the run, not the test program.
    bootstrap.context().setProcessExit([]() {});
    // Signed in before the window exists, as after an earlier sign-in.
    ApiService &api = ApiService::instance();
    // Address and token are in place before the view loads, so the card's first request already
    // goes to the simulator as the signed-in user.
    api.updateBaseUrl(sim.httpBase() + QStringLiteral("/api/v1"));
    auto save = testutil::runVoid(api.saveToken(QStringLiteral("tok-1")));
    ASSERT_TRUE(testutil::finish(save));
    {
        ViewOptions options;
        options.width = 700;
        RootView root = loadRootView(engine, bootstrap, Theme::instance(), options);
        ASSERT_TRUE(root.loaded());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
        ASSERT_NE(window, nullptr);
        QObject *card = nullptr;
        // The card may appear only some time after the view has loaded, so the tree is searched
        // again on each poll, and the lambda keeps the item it found.
        ASSERT_TRUE(testutil::waitUntil([&]() { return (card = storeCardIn(window->contentItem())) != nullptr; }, 10000));
        QObject *content = card->findChild<QObject *>(QStringLiteral("subscriptionContent"));
        ASSERT_NE(content, nullptr);
        // Formatted in local time, so the expected day is the local calendar day of the expiry.
        const QString date = QDateTime::fromSecsSinceEpoch(expiry).toString(QStringLiteral("yyyy-MM-dd"));
        // A missing tile reads as an empty text, which simply keeps the wait going until the
        // answer is shown.
        EXPECT_TRUE(testutil::waitUntil([&]() { return storeCardTileValue(card, "expiryTile") == date; }, 30000))
            << storeCardTileValue(card, "expiryTile").toStdString();
        QObject *state = card->property("cardState").value<QObject *>();
        ASSERT_NE(state, nullptr);
        // The error flag is read only after loading has ended; before that it could not tell
        // success from a request still under way.
        EXPECT_TRUE(testutil::waitUntil([&]() { return !state->property("loading").toBool(); }, 30000));
        EXPECT_FALSE(state->property("errorShown").toBool());
        EXPECT_TRUE(content->property("visible").toBool());
        // Used is u + d = 375809638 bytes, and 375809638 / 1073741824 = 0.35; the allowance of
        // 1073741824 bytes is exactly 1.00 GB.
        EXPECT_EQ(storeCardTileValue(card, "trafficTile"), QStringLiteral("0.35 GB / 1.00 GB"));
        // Shows that the values came over HTTP from the simulator; a repeated request is allowed.
        EXPECT_GE(sim.countOf(QStringLiteral("/api/v1/user/getSubscribe")), 1);
        // The window goes while Bootstrap and the engine are still alive.
        delete window;
    }
    // The token and base address live outside this test's objects, so they are cleared for the
    // tests that follow in the same process.
    auto clear = testutil::runVoid(api.clearSavedToken());
    testutil::finish(clear);
    setCurrentApiBaseUrl(std::nullopt);
}

// The store's navigator in the running composition root: "back to the first
// page" (what a finished payment asks for) closes every page and dialog open
// on the root navigator. Without it the plan detail and payment pages stayed
// over the dashboard after a balance payment, the order shown unpaid.
TEST(StoreInProcess, TheStoresPopToFirstClosesEveryOpenPage)
{
    QTemporaryDir dir;
    for (const char *sub : {"support", "tmp", "cache"})
        QDir(dir.path()).mkpath(QString::fromUtf8(sub));
    qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(dir.filePath("support")));
    qputenv("DRAVIK_TEMP_DIR", QFile::encodeName(dir.filePath("tmp")));
    qputenv("DRAVIK_CACHE_DIR", QFile::encodeName(dir.filePath("cache")));
    qputenv("DRAVIK_HOST_STATE", QFile::encodeName(dir.filePath("host-state.json")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("xdg")));
    // No simulator runs here and no token is saved: the navigator is tested without a panel behind
    // it.
    ASSERT_TRUE(writeLocalSecretsFile(dir.filePath("secrets.json")));
    qputenv("DRAVIK_SECRETS_FILE", QFile::encodeName(dir.filePath("secrets.json")));
    AppPath::reload();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    Theme::instance()->setReducedMotion(true);
    Bootstrap bootstrap;
    ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
    // Closing the window ends the run, not the test program.
    bootstrap.context().setProcessExit([]() {});
    {
        ViewOptions options;
        options.width = 700;
        RootView root = loadRootView(engine, bootstrap, Theme::instance(), options);
        ASSERT_TRUE(root.loaded());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
        ASSERT_NE(window, nullptr);
        OverlayHost *host = OverlayHost::rootHost();
        ASSERT_NE(host, nullptr);
        QQmlComponent page(&engine);
        // An empty item is enough, as only the opening and closing of entries matters.
        page.setData("import QtQuick\nItem {}", QUrl());
        // QPointer turns null when its entry is deleted, so the checks below can look at an entry
        // that may already be gone.
        const QList<QPointer<OverlayEntry>> opened{host->push(QVariant::fromValue(&page)), host->push(QVariant::fromValue(&page)),
                                                   host->openDialog(QVariant::fromValue(&page), {}, false)};
        for (const QPointer<OverlayEntry> &entry : opened)
            ASSERT_FALSE(entry.isNull());
        ASSERT_NE(appSeams().navigator, nullptr);
        // Called through the seam that the store's pages use, not on the host directly, so the
        // wiring between the two is tested as well.
        appSeams().navigator->popToFirst();
        for (const QPointer<OverlayEntry> &entry : opened)
            EXPECT_TRUE(entry.isNull() || entry->closing());
        // Entries may still be closing when the call returns, so the host gets up to five seconds
        // to drop them all.
        EXPECT_TRUE(testutil::waitUntil([&]() { return host->openEntries().isEmpty(); }, 5000)) << host->openEntries().size();
        delete window;
    }
}
