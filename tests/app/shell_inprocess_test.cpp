// The shell and the dashboard as a user meets them, in the running
// composition root: dialogs over sheets, the keyboard, sheet corners and
// places, the subscription alert, the campus dialogs, the shortcut cards'
// barriers and the start-up error screen. Run under a renderer with shader
// effects (scripts/with-gpu.sh), the blur is drawn as a user with a GPU sees
// it; the same assertions hold on the software renderer.

#include "app/app_colors.h"
#include "app/bootstrap.h"
#include "common/panel/config_service.h"
#include "providers/color_scheme_feed.h"
#include "app/dashboard_root.h"
#include "app/root_view.h"
#include "color/material_color.h"
#include "common/config_encryption.h"
#include "common/secure_preferences.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "foundation/app_path.h"
#include "l10n/l10n.h"
#include "local_secrets.h"
#include "manager/shell_view.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "support/task_result.h"
#include "support/test_util.h"
#include "pages/dashboard/campus_card.h"
#include "pages/dashboard/dashboard_model.h"
#include "pages/dashboard/proxy_selector_models.h"
#include "pages/dashboard/text_faces.h"
#include "widgets/dialogs.h"
#include "widgets/overlay_host.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace {

void shellKey(QWindow *window, Qt::Key key)
{
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::processEvents();
}

void eachItem(QQuickItem *item, const std::function<void(QQuickItem *)> &fn)
{
    if (!item)
        return;
    fn(item);
    for (QQuickItem *child : item->childItems())
        eachItem(child, fn);
}

QQuickItem *visibleItem(QQuickWindow *window, const QString &name)
{
    QQuickItem *found = nullptr;
    eachItem(window->contentItem(), [&](QQuickItem *item) {
        if (!found && item->objectName() == name && item->isVisible())
            found = item;
    });
    return found;
}

// A colour's brightness, 0 .. 765.
int brightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

int colourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// One run of the composition root in a support folder of its own, signed in
// (a stored token), over a local profile the stand-in core loads.
class ShellInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *sub : {"support", "tmp", "cache"})
            QDir(m_dir.path()).mkpath(QString::fromUtf8(sub));
        qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(path("support")));
        qputenv("DRAVIK_TEMP_DIR", QFile::encodeName(path("tmp")));
        qputenv("DRAVIK_CACHE_DIR", QFile::encodeName(path("cache")));
        qputenv("DRAVIK_HOST_STATE", QFile::encodeName(path("host-state.json")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("xdg")));
        ASSERT_TRUE(writeLocalSecretsFile(path("secrets.json")));
        qputenv("DRAVIK_SECRETS_FILE", QFile::encodeName(path("secrets.json")));
        AppPath::reload();
        Theme::instance()->setReducedMotion(true);
        AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    }
    void TearDown() override
    {
        delete m_window.data();
        m_root.reset();
        m_bootstrap.reset();
        m_engine.reset();
        if (m_pictureTheme)
            Theme::setInstance(m_previousTheme);
        m_pictureFeed.reset();
        m_pictureTheme.reset();
        m_pictureColors.reset();
    }
    // With DRAVIK_TEST_PICTURES set to a folder, the window as it is now,
    // saved there (DRAVIK_TEST_PICTURES_THEME=dark: in the dark theme).
    void picture(const char *name)
    {
        const QString dir = qEnvironmentVariable("DRAVIK_TEST_PICTURES");
        if (dir.isEmpty() || !m_window)
            return;
        grab().save(dir + QStringLiteral("/shell-%1-%2-%3.png")
                              .arg(QString::fromLatin1(name), qEnvironmentVariable("DRAVIK_TEST_PICTURES_THEME", QStringLiteral("light")))
                              .arg(m_window->width()));
    }
    // The colours as main() makes them, for pictures in a theme.
    void pictureTheme()
    {
        const QString theme = qEnvironmentVariable("DRAVIK_TEST_PICTURES_THEME");
        if (theme.isEmpty())
            return;
        m_pictureColors = std::make_unique<AppColors>(theme == QLatin1String("dark") ? ThemeMode::dark : ThemeMode::light,
                                                      &ConfigService::instance().remoteConfigNotifier(), Brightness::light);
        m_pictureTheme = std::make_unique<Theme>(&m_pictureColors->colorCells);
        m_pictureTheme->setReducedMotion(true);
        m_previousTheme = Theme::instance();
        Theme::setInstance(m_pictureTheme.get());
        m_pictureFeed = std::make_unique<ColorSchemeFeed>(m_pictureColors->colorCells, m_pictureColors->themeSetting,
                                                          m_pictureColors->brightness, m_pictureTheme->colors());
    }
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    void writeProfile()
    {
        ConfigEncryption::writeEncryptedConfigFile(appPath().getProfilePathForId(1),
                                                   QStringLiteral("proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 9}\n"
                                                                  "proxy-groups:\n  - {name: Pick, type: select, proxies: [a, DIRECT]}\n"
                                                                  "rules:\n  - MATCH,Pick\n"));
        Database database(path("support"));
        Profile profile;
        profile.id = 1;
        profile.label = QStringLiteral("Local");
        profile.autoUpdate = false;
        QCoro::waitFor(ProfilesDao(&database).put(profile));
        QFile f(path("support/shared_preferences.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const Json config{{"currentProfileId", 1}, {"appSettingProps", {{"autoCheckUpdate", false}}}};
        f.write(QByteArray::fromStdString(Json{{"version", 1}, {"config", config.dump()}}.dump()));
    }

    // Starts the app at a width; true once the dashboard is shown.
    bool boot(int width)
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        prepareAppEngine(*m_engine);
        m_bootstrap = std::make_unique<Bootstrap>();
        if (!m_bootstrap->init(*m_engine))
            return false;
        pictureTheme();
        if (!SecurePreferences::instance().setString(QStringLiteral("auth_token"), QStringLiteral("tok-1")))
            return false;
        ViewOptions options;
        options.width = width;
        options.height = 720;
        m_root.emplace(loadRootView(*m_engine, *m_bootstrap, Theme::instance(), options));
        if (!m_root->loaded())
            return false;
        if (m_pictureColors)
            m_pictureColors->follow(m_bootstrap->context().container());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().last());
        if (!m_window || !testutil::waitUntil([&]() { return m_window->isVisible(); }, 20000))
            return false;
        m_window->resize(width, 720);
        return testutil::waitUntil([&]() { return visibleItem(m_window, QStringLiteral("dashboardPage")) != nullptr; }, 20000);
    }

    QQuickItem *item(const char *name) { return visibleItem(m_window, QString::fromLatin1(name)); }
    QQuickItem *waitItem(const char *name, int ms = 5000)
    {
        QQuickItem *found = nullptr;
        testutil::waitUntil([&]() { return (found = item(name)) != nullptr; }, ms);
        return found;
    }
    QImage grab()
    {
        testutil::waitUntil([]() { return false; }, 150);
        return m_window->grabWindow();
    }
    // The centre of an item in window pixels.
    QPoint centreOf(QQuickItem *item)
    {
        const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        return QPoint(int(p.x()), int(p.y()));
    }
    QPoint pixelOf(QQuickItem *item, qreal x, qreal y)
    {
        const QPointF p = item->mapToScene(QPointF(x, y));
        const qreal ratio = m_window->effectiveDevicePixelRatio();
        return QPoint(int(p.x() * ratio), int(p.y() * ratio));
    }
    int entriesOn(OverlayHost *host) { return host ? int(host->openEntries().size()) : 0; }
    OverlayHost *pageHost()
    {
        QQuickItem *page = item("dashboardPage");
        OverlayHost *host = page ? OverlayHost::nearest(page) : nullptr;
        return host;
    }
    void closeEverything()
    {
        OverlayHost::closeAll();
        testutil::waitUntil([&]() { return entriesOn(OverlayHost::rootHost()) == 0 && entriesOn(pageHost()) == 0; }, 5000);
    }

    // A dialog opened over whatever is open: the sheet under it still shows,
    // dimmed. Returns whether a pixel inside the sheet (away from the
    // dialog) is clearly brighter than one beside it under both barriers.
    void expectSheetShowsUnderDialog(QQuickItem *sheetContent, QPoint beside, const char *what, const char *pictureName)
    {
        SCOPED_TRACE(what);
        const QPoint inside = pixelOf(sheetContent, sheetContent->width() - 40, sheetContent->height() - 40);
        const QImage before = grab();
        auto answer = testutil::run(Dialogs::showMessage(QStringLiteral("Over the sheet?")));
        ASSERT_TRUE(waitItem("messageText") != nullptr);
        OverlayEntry *dialog = OverlayHost::rootHost()->top();
        ASSERT_NE(dialog, nullptr);
        if (qEnvironmentVariableIsSet("DRAVIK_EXPECT_SHADER_EFFECTS"))
            EXPECT_TRUE(testutil::waitUntil([&]() { return dialog->surface()->property("backdropBlur").value<QQuickItem *>() != nullptr; },
                                            5000))
                << "the blur is drawn";
        const QImage after = grab();
        picture(pictureName);
        const QRgb sheetBefore = before.pixel(inside);
        const QRgb sheetAfter = after.pixel(inside);
        const QRgb besideAfter = after.pixel(beside);
        // The sheet is dimmed by the dialog's 38 % barrier, not replaced by the page.
        EXPECT_GT(brightness(sheetAfter), brightness(besideAfter) + 60)
            << std::hex << sheetAfter << " beside " << besideAfter;
        EXPECT_LT(brightness(sheetAfter), brightness(sheetBefore) - 20) << "dimmed";
        EXPECT_GT(brightness(sheetAfter), brightness(sheetBefore) * 50 / 100) << "not hidden";
        OverlayHost::rootHost()->top()->dismiss();
        ASSERT_TRUE(testutil::finish(answer));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<AppColors> m_pictureColors;
    std::unique_ptr<Theme> m_pictureTheme;
    std::unique_ptr<ColorSchemeFeed> m_pictureFeed;
    Theme *m_previousTheme = nullptr;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<Bootstrap> m_bootstrap;
    std::optional<RootView> m_root;
    QPointer<QQuickWindow> m_window;
};

} // namespace

// A dialog over each kind of sheet leaves the sheet visible, dimmed: the
// feature sheet beside the page (1000 wide), the tools page over the whole
// window, and the bottom sheet of the mobile layout (500 wide).
TEST_F(ShellInProcess, ADialogOverEachKindOfSheetStillShowsTheSheetDimmed)
{
    writeProfile();
    ASSERT_TRUE(boot(1000));
    // Run by scripts/with-gpu.sh: the blur is really drawn.
    if (qEnvironmentVariableIsSet("DRAVIK_EXPECT_SHADER_EFFECTS"))
        ASSERT_NE(m_window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    QQuickItem *page = item("dashboardPage");
    QMetaObject::invokeMethod(page, "openFeatures");
    QQuickItem *features = waitItem("featureSheet");
    ASSERT_NE(features, nullptr);
    // Beside the sheet, under its barrier and the dialog's: the page area's left.
    expectSheetShowsUnderDialog(features, pixelOf(page, 30, page->height() - 30), "feature sheet", "dialog-over-feature-sheet");
    closeEverything();

    QQuickItem *settings = item("settingsButton");
    ASSERT_NE(settings, nullptr);
    QMetaObject::invokeMethod(settings, "clicked");
    QQuickItem *tools = waitItem("toolsView");
    ASSERT_NE(tools, nullptr);
    expectSheetShowsUnderDialog(tools, QPoint(30, 700), "tools page", "dialog-over-tools");
    closeEverything();

    m_window->resize(500, 720);
    ASSERT_TRUE(testutil::waitUntil([&]() { return ShellView::instance()->mobile(); }, 5000));
    QMetaObject::invokeMethod(item("dashboardPage"), "openFeatures");
    QQuickItem *bottom = nullptr;
    ASSERT_TRUE(testutil::waitUntil([&]() {
        bottom = item("featureSheet");
        return bottom && OverlayHost::entryOf(bottom) && OverlayHost::entryOf(bottom)->kind() == OverlayKind::BottomSheet;
    }, 5000));
    OverlayEntry *entry = OverlayHost::entryOf(bottom);
    EXPECT_FALSE(entry->blur()) << "a bottom sheet dims without blur";
    expectSheetShowsUnderDialog(bottom, QPoint(250, 30), "bottom sheet", "dialog-over-bottom-sheet");
}

// Dark mode chosen while a sheet is open: the blurred picture of the page
// behind the sheet turns dark at once, not when the sheet closes.
TEST_F(ShellInProcess, TheBlurredBackdropFollowsADarkModeChosenInAnOpenSheet)
{
    writeProfile();
    ASSERT_TRUE(boot(1000));
    const bool shaderEffects = qEnvironmentVariableIsSet("DRAVIK_EXPECT_SHADER_EFFECTS");
    if (shaderEffects)
        ASSERT_NE(m_window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    ColorScheme *colors = Theme::instance()->colors();
    auto scheme = [](Brightness brightness) {
        return MaterialColor::seededScheme(0xFF1976D2, brightness, Theme::instance()->schemeVariant());
    };
    colors->setColors(scheme(Brightness::light));
    QQuickItem *page = item("dashboardPage");
    ASSERT_NE(page, nullptr);
    QMetaObject::invokeMethod(page, "openFeatures");
    QQuickItem *features = waitItem("featureSheet");
    ASSERT_NE(features, nullptr);
    OverlayEntry *entry = OverlayHost::entryOf(features);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->blur()) << "the side sheet blurs the page behind it";
    if (shaderEffects)
        ASSERT_TRUE(testutil::waitUntil([&]() { return entry->surface()->property("backdropBlur").value<QQuickItem *>() != nullptr; },
                                        5000))
            << "the blur is drawn";
    testutil::waitUntil([]() { return false; }, 600); // the sheet has opened
    // The page's left, under the sheet's barrier and blur.
    const QPoint beside = pixelOf(page, 30, page->height() - 30);
    const int lightBrightness = brightness(grab().pixel(beside));
    picture("backdrop-before-dark");

    colors->setColors(scheme(Brightness::dark));
    // No wait for the sheet to close: within a moment the backdrop is dark.
    int darkBrightness = lightBrightness;
    EXPECT_TRUE(testutil::waitUntil(
        [&]() {
            darkBrightness = brightness(m_window->grabWindow().pixel(beside));
            return darkBrightness < lightBrightness - 200;
        },
        1500))
        << "backdrop brightness " << darkBrightness << " after dark mode, " << lightBrightness << " before";
    picture("backdrop-after-dark");
    EXPECT_TRUE(OverlayHost::entryOf(features) != nullptr) << "the sheet stayed open";
    colors->setColors(scheme(Brightness::light));
}

// The dashboard from the keyboard: Tab reaches the connect button first,
// then the bottom card (node card, mode strip), then the top row; the rail's
// destinations are stops too; Space activates what has the focus, and the
// focus is drawn.
TEST_F(ShellInProcess, EveryTextFaceOfTheSignedInStartIsAmongThoseMadeAhead)
{
    writeProfile();
    ASSERT_TRUE(boot(1000));
    // Once the parts after the first frame are there too.
    ASSERT_NE(waitItem("featureButton"), nullptr);
    ASSERT_NE(waitItem("proxySelectorCard"), nullptr);
    const QList<TextFace> made = signedInStartFaces();
    QStringList missing;
    int texts = 0;
    eachItem(m_window->contentItem(), [&](QQuickItem *item) {
        if (!item->inherits("QQuickText"))
            return;
        ++texts;
        const QFont font = item->property("font").value<QFont>();
        const TextFace face{font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize(), font.weight()};
        const QString name = QStringLiteral("%1px/%2 (%3 \"%4\")")
                                 .arg(face.pixelSize)
                                 .arg(face.weight)
                                 .arg(item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName(),
                                      item->property("text").toString().left(24));
        if (!made.contains(face) && !missing.contains(name))
            missing.append(name);
    });
    EXPECT_GT(texts, 10);
    EXPECT_TRUE(missing.isEmpty()) << "faces drawn but not made ahead: " << missing.join(QStringLiteral(", ")).toStdString();
}

TEST_F(ShellInProcess, TheDashboardIsUsableFromTheKeyboard)
{
    writeProfile();
    ASSERT_TRUE(boot(1000));
    DashboardModel *dashboard = m_root->dashboard();
    ASSERT_TRUE(testutil::waitUntil([&]() { return dashboard->tappable(); }, 30000)) << "the connect button can be tapped";
    ASSERT_TRUE(testutil::waitUntil([&]() { return dashboard->property("modeSectionEnabled").toBool(); }, 30000));
    m_window->requestActivate();
    QStringList order;
    for (int i = 0; i < 40; ++i) {
        shellKey(m_window, Qt::Key_Tab);
        QQuickItem *focused = m_window->activeFocusItem();
        const QString name = focused ? focused->objectName() : QString();
        if (!name.isEmpty() && !order.contains(name))
            order.append(name);
    }
    const auto at = [&](const char *name) { return order.indexOf(QString::fromLatin1(name)); };
    ASSERT_GE(at("connectButton"), 0) << order.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(at("connectButton"), at("proxySelectorCard")) << order.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(at("proxySelectorCard"), at("modeSegment_0")) << order.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(at("modeSegment_0"), at("modeSegment_1"));
    EXPECT_LT(at("modeSegment_1"), at("coreStatusPill" "Target")) << order.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(at("coreStatusPillTarget"), at("noticeCenterButtonTarget"));
    EXPECT_LT(at("noticeCenterButtonTarget"), at("featureButtonTarget"));
    EXPECT_GE(at("rail_dashboard"), 0) << "the rail is reachable: " << order.join(QLatin1Char(' ')).toStdString();

    // Tab on to the connect button: its ring shows, Space connects.
    QQuickItem *connect = nullptr;
    QStringList seen;
    for (int i = 0; i < 40 && !connect; ++i) {
        shellKey(m_window, Qt::Key_Tab);
        QQuickItem *f = m_window->activeFocusItem();
        seen << (f ? f->objectName() + QLatin1Char(':') + QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("-"));
        if (f && f->objectName() == QLatin1String("connectButton"))
            connect = f;
    }
    ASSERT_NE(connect, nullptr) << seen.join(QLatin1Char(' ')).toStdString();
    QQuickItem *ring = nullptr;
    eachItem(connect, [&](QQuickItem *i) {
        if (i->objectName() == QLatin1String("focusRing"))
            ring = i;
    });
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    picture("connect-focused");
    ASSERT_FALSE(dashboard->running());
    shellKey(m_window, Qt::Key_Space);
    EXPECT_TRUE(testutil::waitUntil([&]() { return dashboard->running(); }, 30000)) << "Space started the proxy";

    // Space on a mode segment applies its mode.
    const int mode = dashboard->mode();
    const QString other = QStringLiteral("modeSegment_%1").arg(mode == 0 ? 1 : 0);
    for (int i = 0; i < 40; ++i) {
        shellKey(m_window, Qt::Key_Tab);
        if (m_window->activeFocusItem() && m_window->activeFocusItem()->objectName() == other)
            break;
    }
    ASSERT_EQ(m_window->activeFocusItem()->objectName(), other);
    shellKey(m_window, Qt::Key_Space);
    EXPECT_TRUE(testutil::waitUntil([&]() { return dashboard->mode() != mode; }, 10000));
    shellKey(m_window, Qt::Key_Space);
    // Stop again so the run ends as it began.
    QMetaObject::invokeMethod(dashboard, "tapConnect");
    testutil::waitUntil([&]() { return !dashboard->running(); }, 20000);
}

// Sheets opened from the dashboard stay in the page area: the rail beside a
// feature sheet takes clicks and switches the page; the notice centre covers
// the whole window. The bottom sheet's and the node panel's top corners are
// round: the pixel inside the top-left corner is the barrier's.
TEST_F(ShellInProcess, SheetsKeepTheRailUsableAndHaveRoundCorners)
{
    writeProfile();
    ASSERT_TRUE(boot(1000));
    QMetaObject::invokeMethod(item("dashboardPage"), "openFeatures");
    QQuickItem *features = waitItem("featureSheet");
    ASSERT_NE(features, nullptr);
    OverlayHost *host = OverlayHost::nearest(features);
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host, OverlayHost::rootHost()) << "the page's own navigator";
    EXPECT_EQ(entriesOn(OverlayHost::rootHost()), 0);
    QQuickItem *target = nullptr;
    eachItem(m_window->contentItem(), [&](QQuickItem *i) {
        if (!target && i->objectName().startsWith(QLatin1String("rail_")) && i->objectName() != QLatin1String("rail_dashboard")
            && i->isVisible())
            target = i;
    });
    ASSERT_NE(target, nullptr);
    const QString label = target->objectName().mid(5);
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centreOf(target));
    EXPECT_TRUE(testutil::waitUntil([&]() { return target->property("selected").toBool(); }, 5000))
        << "a click on the rail switches to " << label.toStdString();
    closeEverything();
    ShellView::instance()->toPage(QStringLiteral("dashboard"));
    ASSERT_TRUE(testutil::waitUntil([&]() { return item("dashboardPage") != nullptr; }, 5000));

    // The notice centre: over the whole window.
    QMetaObject::invokeMethod(m_root->dashboard(), "openNoticeCenter");
    ASSERT_TRUE(testutil::waitUntil([&]() { return entriesOn(OverlayHost::rootHost()) == 1; }, 5000));
    EXPECT_EQ(OverlayHost::rootHost()->top()->kind(), OverlayKind::SideSheet);
    closeEverything();

    // Corners, in the mobile layout.
    m_window->resize(500, 720);
    ASSERT_TRUE(testutil::waitUntil([&]() { return ShellView::instance()->mobile(); }, 5000));
    const auto cornerIsBarrier = [&](QQuickItem *content, const char *what) {
        SCOPED_TRACE(what);
        OverlayEntry *entry = OverlayHost::entryOf(content);
        ASSERT_NE(entry, nullptr);
        QQuickItem *frame = entry->surface()->property("frame").value<QQuickItem *>();
        ASSERT_NE(frame, nullptr);
        const QImage image = grab();
        picture(what[0] == 'f' ? "feature-bottom-sheet" : "node-panel");
        const QRgb corner = image.pixel(pixelOf(frame, 1, 1));
        const QRgb barrier = image.pixel(pixelOf(frame, 1, -4));
        const QRgb sheet = image.pixel(pixelOf(frame, frame->width() / 2, 30));
        EXPECT_LT(colourDistance(corner, barrier), 12) << std::hex << corner << " barrier " << barrier;
        EXPECT_GT(colourDistance(sheet, barrier), 40) << std::hex << sheet << " barrier " << barrier;
    };
    QMetaObject::invokeMethod(item("dashboardPage"), "openFeatures");
    QQuickItem *bottom = nullptr;
    ASSERT_TRUE(testutil::waitUntil([&]() { return (bottom = item("featureSheet")) && OverlayHost::entryOf(bottom); }, 5000));
    cornerIsBarrier(bottom, "feature sheet, radius 28");
    closeEverything();
    ProxySelectorCardModel *selector = m_root->dashboardRoot()->proxySelector();
    ASSERT_TRUE(testutil::waitUntil([&]() { return selector->available(); }, 30000));
    selector->activate();
    QQuickItem *panel = waitItem("proxySelectorSheet");
    ASSERT_NE(panel, nullptr);
    cornerIsBarrier(panel, "node panel, radius 20");
}

// Without groups, subscription profile or valid subscription, a tap on the
// node card shows the window's snack bar: red 0xF44336, "Buy a plan",
// staying until it is closed.
TEST_F(ShellInProcess, TheNodeCardsAlertIsTheWindowsSnackBar)
{
    ASSERT_TRUE(boot(1000));
    ProxySelectorCardModel *selector = m_root->dashboardRoot()->proxySelector();
    ASSERT_NE(selector, nullptr);
    ASSERT_FALSE(selector->available());
    selector->activate();
    QQuickItem *bar = waitItem("snackBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("color").value<QColor>().rgb(), QColor(0xF4, 0x43, 0x36).rgb());
    EXPECT_FALSE(selector->alertVisible()) << "no strip of the card's own";
    picture("node-alert");
    QStringList texts;
    eachItem(bar, [&](QQuickItem *i) {
        if (i->isVisible() && !i->property("text").toString().isEmpty())
            texts << i->property("text").toString();
    });
    EXPECT_TRUE(texts.contains(QStringLiteral("Buy a plan"))) << texts.join(QLatin1Char('|')).toStdString();
    // Persistent: still there after the bar's usual time.
    testutil::waitUntil([]() { return false; }, 4500);
    EXPECT_TRUE(bar->isVisible());
    QObject *model = m_window->property("snackBarModel").value<QObject *>();
    ASSERT_NE(model, nullptr);
    QMetaObject::invokeMethod(model, "triggerAction");
    EXPECT_TRUE(testutil::waitUntil([&]() { return !bar->isVisible(); }, 2000));
}

// The campus dialogs through the app's dialog facade: the operator picker
// shows its hint under the title, the switch-on confirmation its note in red.
TEST_F(ShellInProcess, TheCampusDialogsShowTheirHintAndRedNote)
{
    ASSERT_TRUE(boot(1000));
    DashboardDialogs *dialogs = CampusCardController::defaultDialogs();
    ASSERT_NE(dialogs, nullptr);
    const AppLocalizations &t = appLocalizations();
    auto pick = testutil::run(dialogs->pickOption(t.campusOperatorSelectTitle(), t.campusOperatorSelectHint(),
                                                  {QStringLiteral("Auto"), QStringLiteral("Telecom")}, 0));
    QQuickItem *hint = waitItem("optionsHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("If the current node cannot connect, try switching the line and retry."));
    EXPECT_GT(hint->height(), 0);
    picture("campus-picker");
    OverlayHost::rootHost()->top()->dismiss();
    ASSERT_TRUE(testutil::finish(pick));

    auto confirm = testutil::run(dialogs->showMessage(t.campusNetworkMode(), t.campusNetworkNote(), QColor(0xF4, 0x43, 0x36)));
    QQuickItem *note = waitItem("messageText");
    ASSERT_NE(note, nullptr);
    // Red ink inside the note's box.
    const QImage image = grab();
    const QPointF topLeft = note->mapToScene(QPointF(0, 0));
    int red = 0;
    for (int y = int(topLeft.y()); y < int(topLeft.y() + note->height()); ++y)
        for (int x = int(topLeft.x()); x < int(topLeft.x() + note->width()); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) > 180 && qGreen(c) < 120 && qBlue(c) < 110)
                ++red;
        }
    EXPECT_GT(red, 50) << "the note is drawn in red";
    picture("campus-confirm");
    OverlayHost::rootHost()->top()->dismiss();
    ASSERT_TRUE(testutil::finish(confirm));
}

// The shortcut cards: only the chain proxy opens over a blurred barrier.
TEST_F(ShellInProcess, OnlyTheChainProxyShortcutIsBlurred)
{
    ASSERT_TRUE(boot(1000));
    DashboardModel *dashboard = m_root->dashboard();
    struct Case {
        const char *name;
        bool blurred;
    };
    for (const Case &c : {Case{"addedRules", false}, Case{"overrideScripts", false}, Case{"landingProxy", true}}) {
        SCOPED_TRACE(c.name);
        QMetaObject::invokeMethod(dashboard, "openShortcut", Q_ARG(QString, QString::fromLatin1(c.name)));
        ASSERT_TRUE(testutil::waitUntil([&]() { return entriesOn(OverlayHost::rootHost()) == 1; }, 5000));
        OverlayEntry *entry = OverlayHost::rootHost()->top();
        EXPECT_EQ(entry->kind(), OverlayKind::SideSheet);
        EXPECT_EQ(entry->maxWidth(), 400);
        EXPECT_EQ(entry->blur(), c.blurred);
        ASSERT_TRUE(testutil::waitUntil([&]() { return entry->surface() != nullptr; }, 5000));
        EXPECT_EQ(entry->surface()->property("blurred").toBool(), c.blurred);
        closeEverything();
    }
}

// A start-up that fails shows the error screen with a non-empty trace (the
// error's kind, the step it came from), and "Copy Details" copies it.
TEST_F(ShellInProcess, TheStartUpErrorScreenShowsAndCopiesATrace)
{
    {
        QFile f(path("support/shared_preferences.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(Json{{"version", 999}, {"config", "{}"}}.dump()));
    }
    m_engine = std::make_unique<QQmlApplicationEngine>();
    prepareAppEngine(*m_engine);
    m_bootstrap = std::make_unique<Bootstrap>();
    ASSERT_FALSE(m_bootstrap->init(*m_engine));
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().last());
    ASSERT_NE(m_window, nullptr);
    QQuickItem *error = waitItem("initErrorText");
    QQuickItem *stack = waitItem("initErrorStack");
    ASSERT_NE(error, nullptr);
    ASSERT_NE(stack, nullptr);
    const QString trace = stack->property("text").toString();
    picture("init-error");
    EXPECT_FALSE(trace.isEmpty());
    EXPECT_TRUE(trace.contains(QStringLiteral("999"))) << trace.toStdString();
    EXPECT_TRUE(trace.contains(QStringLiteral("AppContext::init"))) << trace.toStdString();
    QQuickItem *copy = waitItem("copyDetails");
    ASSERT_NE(copy, nullptr);
    QMetaObject::invokeMethod(copy, "clicked");
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, QStringLiteral("=== ERROR ===\n") + error->property("text").toString() + QStringLiteral("\n\n=== STACK TRACE ===\n") + trace);
}

// The start-up failure's details: the kind and text, where it happened and
// what was done before, innermost first.
TEST(StartupFailure, TheTraceNamesTheKindTheStepAndTheStepsBefore)
{
    const StartupFailure failure = startupFailureOf(std::make_exception_ptr(MessageException(QStringLiteral("broken"))),
                                                    QStringLiteral("third"), {QStringLiteral("first"), QStringLiteral("second")});
    EXPECT_EQ(failure.error, QStringLiteral("broken"));
    EXPECT_EQ(failure.trace, QStringLiteral("MessageException: broken\n    at third\n    after second (done)\n    after first (done)"));
    const StartupFailure plain = startupFailureOf(std::make_exception_ptr(std::runtime_error("")), QString(), {});
    EXPECT_TRUE(plain.failed()) << "an empty message still gives details";
    EXPECT_EQ(plain.trace, QStringLiteral("std::runtime_error: \n    at start-up"));
    const StartupFailure unknown = startupFailureOf(std::make_exception_ptr(42), QStringLiteral("x"), {});
    EXPECT_EQ(unknown.error, QStringLiteral("Unknown start-up failure"));
}
