// What a user meets in the running window, checked in the composition root
// (offscreen, software renderer): an action's result is brought into view,
// a snack bar never lies over the control that raised it, a refused order is
// not placed again by the next press, tooltips close when their button opens
// a sheet or the pointer leaves, success is green, no label is cut, and the
// logs page exports a readable file into Downloads through its own action.

#include "app/bootstrap.h"
#include "app/invite_pages.h"
#include "app/open_on_start.h"
#include "app/root_view.h"
#include "color/material_color.h"
#include "common/panel/api_service.h"
#include "foundation/app_path.h"
#include "foundation/async.h"
#include "l10n/l10n.h"
#include "local_secrets.h"
#include "models/plan.h"
#include "pages/store/store_routes.h"
#include "panel_sim.h"
#include "support/task_result.h"
#include "support/test_util.h"
#include "pagekit/panelkit/app_seams.h"
#include "widgets/dialogs.h"
#include "widgets/overlay_host.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

QQuickItem *uiItemNamed(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = uiItemNamed(child, name))
            return found;
    return nullptr;
}

QRectF uiSceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool uiEffectivelyVisible(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    return true;
}

void uiItemsNamed(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
{
    if (!root->isVisible() || root->opacity() <= 0)
        return;
    if (root->objectName() == name)
        out << root;
    for (QQuickItem *child : root->childItems())
        uiItemsNamed(child, name, out);
}

// The tooltip popups shown in the window.
int uiVisibleToolTips(QQuickItem *root)
{
    int count = 0;
    if (root->isVisible() && root->opacity() > 0 && root->parent() && root->parent()->inherits("QQuickToolTip"))
        ++count;
    for (QQuickItem *child : root->childItems())
        count += uiVisibleToolTips(child);
    return count;
}

void uiTexts(QQuickItem *root, QList<QQuickItem *> &out)
{
    if (!root->isVisible() || root->opacity() <= 0)
        return;
    if (root->inherits("QQuickText"))
        out << root;
    for (QQuickItem *child : root->childItems())
        uiTexts(child, out);
}

void uiClick(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, uiSceneRect(item).center().toPoint());
}

// One run of the application's composition root, signed in against the
// panel simulator when a user is given.
class ShellUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *sub : {"support", "tmp", "cache", "home"})
            QDir(dir.path()).mkpath(QString::fromUtf8(sub));
        qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(dir.filePath("support")));
        qputenv("DRAVIK_TEMP_DIR", QFile::encodeName(dir.filePath("tmp")));
        qputenv("DRAVIK_CACHE_DIR", QFile::encodeName(dir.filePath("cache")));
        qputenv("DRAVIK_HOST_STATE", QFile::encodeName(dir.filePath("host-state.json")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("xdg")));
        qputenv("HOME", QFile::encodeName(dir.filePath("home")));
        ASSERT_TRUE(sim.start());
        const QString secrets = dir.filePath("secrets.json");
        ASSERT_TRUE(writeLocalSecretsFile(secrets));
        qputenv("DRAVIK_SECRETS_FILE", QFile::encodeName(secrets));
        AppPath::reload();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        setLight(true);
    }

    void TearDown() override
    {
        if (window)
            delete window.data();
        root.reset();
        if (signedIn) {
            auto clear = testutil::runVoid(ApiService::instance().clearSavedToken());
            testutil::finish(clear);
            setCurrentApiBaseUrl(std::nullopt);
        }
        AppLocalizations::load(LocaleId(QStringLiteral("en")));
        setSaveLocationChooser({});
    }

    static void setLight(bool light)
    {
        Theme::instance()->colors()->setColors(MaterialColor::seededScheme(
            0xFF1976D2, light ? Brightness::light : Brightness::dark, Theme::instance()->schemeVariant()));
    }

    // A user with a session and a plan with every period (a long page).
    void withSignedInUser()
    {
        panelsim::Json user{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}};
        sim.fixture()["users"] = panelsim::Json::array({user});
        sim.fixture()["plans"] = panelsim::Json::array({planJson()});
        signedIn = true;
    }

    static panelsim::Json planJson()
    {
        return panelsim::Json{{"id", 1},
                              {"group_id", 1},
                              {"name", "Pro"},
                              {"show", true},
                              {"renew", true},
                              {"transfer_enable", 100},
                              {"month_price", 1000},
                              {"quarter_price", 2800},
                              {"half_year_price", 5400},
                              {"year_price", 10000},
                              {"two_year_price", 19000},
                              {"three_year_price", 27000},
                              {"onetime_price", 50000}};
    }

    bool boot(const QString &page, int width, int height)
    {
        bootstrap.emplace();
        if (!bootstrap->init(engine)) {
            ADD_FAILURE() << bootstrap->initError().toStdString();
            return false;
        }
        // Closing the window ends the run, not the test program.
        bootstrap->context().setProcessExit([]() {});
        if (signedIn) {
            ApiService &api = ApiService::instance();
            api.updateBaseUrl(sim.httpBase() + QStringLiteral("/api/v1"));
            auto save = testutil::runVoid(api.saveToken(QStringLiteral("tok-1")));
            if (!testutil::finish(save))
                return false;
        }
        ViewOptions options;
        options.page = page;
        options.width = width;
        options.height = height;
        root.emplace(loadRootView(engine, *bootstrap, Theme::instance(), options));
        if (!root->loaded())
            return false;
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
        if (!window)
            return false;
        window->resize(width, height);
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }

    QQuickItem *waitFor(const QString &name, int timeoutMs = 10000)
    {
        QQuickItem *item = nullptr;
        testutil::waitUntil([&]() { return (item = uiItemNamed(window->contentItem(), name)) != nullptr; }, timeoutMs);
        return item;
    }

    static const QStringList &languages()
    {
        static const QStringList all{QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("ru"),
                                     QStringLiteral("vi"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW")};
        return all;
    }

    static void loadLanguage(const QString &language)
    {
        const QStringList parts = language.split(QLatin1Char('_'));
        AppLocalizations::load(LocaleId(parts[0], parts.size() > 1 ? std::optional<QString>(parts[1]) : std::nullopt));
    }

    // Adds the texts shown cut (elided or clipped to their line count) as
    // lines "<language> <width><where>: "<text>"". A layout still settling
    // after a resize or a language change (on a loaded machine) can show a
    // text cut for some frames: a text counts when it stays cut for 2 s.
    void collectCut(const QString &language, int width, const QString &where, QStringList &cut)
    {
        QStringList now;
        testutil::waitUntil(
            [&]() {
                now.clear();
                collectCutNow(language, width, where, now);
                return now.isEmpty();
            },
            2000);
        for (const QString &line : std::as_const(now))
            if (!cut.contains(line))
                cut << line;
    }

    void collectCutNow(const QString &language, int width, const QString &where, QStringList &cut)
    {
        QList<QQuickItem *> texts;
        uiTexts(window->contentItem(), texts);
        for (QQuickItem *text : texts) {
            if (!text->property("truncated").toBool() || !uiEffectivelyVisible(text))
                continue;
            const QString line = QStringLiteral("%1 %2%3: \"%4\" (%5 of %6 wide, %7 lines)")
                                     .arg(language)
                                     .arg(width)
                                     .arg(where, text->property("text").toString())
                                     .arg(text->width())
                                     .arg(text->implicitWidth())
                                     .arg(text->property("lineCount").toInt());
            if (!cut.contains(line))
                cut << line;
        }
    }

    QTemporaryDir dir;
    panelsim::PanelSim sim;
    QQmlApplicationEngine engine;
    std::optional<Bootstrap> bootstrap;
    std::optional<RootView> root;
    QPointer<QQuickWindow> window;
    bool signedIn = false;
};

} // namespace

// At the default window size CHECK lies near the foot of the page: its
// result (the refusal) and the total come into view, and the page shows
// that it scrolls.
TEST_F(ShellUiTest, TheCouponsResultIsBroughtIntoViewAfterCheck)
{
    withSignedInUser();
    ASSERT_TRUE(boot(QStringLiteral("dashboard"), 750, 600));
    fireAndForget(StoreRoutes::openPlanDetail(window->contentItem(), PlanDetail::fromJson(planJson()), {}),
                  QStringLiteral("plan detail"));
    QQuickItem *flick = waitFor(QStringLiteral("planDetailFlick"));
    ASSERT_NE(flick, nullptr);
    QQuickItem *check = waitFor(QStringLiteral("couponCheckButton"));
    QQuickItem *input = waitFor(QStringLiteral("couponInput"));
    ASSERT_TRUE(check && input);
    ASSERT_TRUE(testutil::waitUntil([&]() { return flick->property("contentHeight").toDouble() > flick->height(); }))
        << "the page is expected to scroll at 750 x 600";
    // The user scrolled just far enough to see the button at the foot.
    const QRectF view = uiSceneRect(flick);
    const double checkBottom = uiSceneRect(check).bottom() + flick->property("contentY").toDouble();
    flick->setProperty("contentY", std::max(0.0, checkBottom - view.bottom() + 2));
    QTest::qWait(50);
    input->setProperty("text", QStringLiteral("NOPE"));
    ASSERT_TRUE(view.contains(uiSceneRect(check)));
    uiClick(window, check);

    QQuickItem *error = waitFor(QStringLiteral("couponError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(testutil::waitUntil([&]() { return view.contains(uiSceneRect(error)); }, 3000))
        << "error at " << uiSceneRect(error).y() << ", view ends at " << view.bottom();
    // The page settles over a few frames after CHECK (the total may grow
    // in once the answer is laid out): wait for that, not for one frame.
    if (QQuickItem *summary = uiItemNamed(window->contentItem(), QStringLiteral("summaryCard")))
        EXPECT_TRUE(testutil::waitUntil(
            [&]() { return !summary->isVisible() || view.contains(uiSceneRect(summary)); }, 3000))
            << "the total stays below the fold";
    // The page has the kit's scroll bar.
    bool hasBar = false;
    for (QObject *child : flick->findChildren<QObject *>())
        hasBar = hasBar || QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("CommonScrollBar"));
    EXPECT_TRUE(hasBar);
}

// "Buy now" refused (an unpaid order exists): the snack bar with its ORDERS
// action lies clear of the button, and a press right after the refusal
// places no second order.
TEST_F(ShellUiTest, ARefusedOrdersSnackBarLeavesTheButtonFreeAndASecondPressIsIgnored)
{
    withSignedInUser();
    sim.fixture()["orders"] = panelsim::Json::array(
        {panelsim::Json{{"trade_no", "T1"}, {"plan_id", 1}, {"period", "month_price"}, {"status", 0}, {"total_amount", 1000},
                        {"created_at", 1700000000}, {"updated_at", 1700000000}, {"type", 1}}});
    ASSERT_TRUE(boot(QStringLiteral("dashboard"), 750, 600));
    fireAndForget(StoreRoutes::openPlanDetail(window->contentItem(), PlanDetail::fromJson(planJson()), {}),
                  QStringLiteral("plan detail"));
    QQuickItem *buy = waitFor(QStringLiteral("buyNowButton"));
    ASSERT_NE(buy, nullptr);
    QObject *vm = nullptr;
    for (QQuickItem *p = buy; p && !vm; p = p->parentItem())
        vm = p->property("vm").value<QObject *>();
    ASSERT_NE(vm, nullptr);
    // The user picks the first period.
    ASSERT_TRUE(testutil::waitUntil([&]() { return !vm->property("options").toList().isEmpty(); }));
    QMetaObject::invokeMethod(vm, "selectOption", Q_ARG(int, 0));
    ASSERT_TRUE(testutil::waitUntil([&]() { return buy->isEnabled(); }));
    const QString save = QStringLiteral("/api/v1/user/order/save");
    uiClick(window, buy);
    QQuickItem *snack = waitFor(QStringLiteral("snackBar"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(sim.countOf(save), 1);
    EXPECT_FALSE(uiSceneRect(snack).intersects(uiSceneRect(buy)))
        << "snack " << uiSceneRect(snack).y() << "+" << snack->height() << ", button " << uiSceneRect(buy).y();
    EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(uiSceneRect(snack)));
    // The click meant for the message lands on the button: ignored.
    ASSERT_TRUE(testutil::waitUntil([&]() { return buy->isEnabled(); }));
    uiClick(window, buy);
    QTest::qWait(300);
    EXPECT_EQ(sim.countOf(save), 1);
    // A moment later the button orders again.
    QTest::qWait(1000);
    uiClick(window, buy);
    EXPECT_TRUE(testutil::waitUntil([&]() { return sim.countOf(save) == 2; }, 5000));
}

// Success on green with readable text, errors on the error colour, plain
// messages on a surface colour; in both brightnesses.
TEST_F(ShellUiTest, SnackBarsTakeTheirTonesColours)
{
    ASSERT_TRUE(boot(QStringLiteral("dashboard"), 700, 600));
    ASSERT_NE(appSeams().messenger, nullptr);
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    auto contrast = [&](const QColor &a, const QColor &b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        setLight(light);
        for (MessageTone tone : {MessageTone::success, MessageTone::error, MessageTone::plain}) {
            SnackMessage m;
            m.text = QStringLiteral("Saved");
            m.tone = tone;
            appSeams().messenger->show(m);
            QQuickItem *snack = waitFor(QStringLiteral("snackBar"));
            ASSERT_NE(snack, nullptr);
            QTest::qWait(20);
            const QColor background = snack->property("color").value<QColor>();
            const QColor text = snack->property("foreground").value<QColor>();
            EXPECT_GE(contrast(background, text), 4.5) << int(tone);
            switch (tone) {
            case MessageTone::success:
                EXPECT_GT(background.greenF(), background.redF() + 0.1) << background.name().toStdString();
                EXPECT_GT(background.greenF(), background.blueF() + 0.1) << background.name().toStdString();
                break;
            case MessageTone::error:
                EXPECT_EQ(background, Theme::instance()->colors()->property("error").value<QColor>());
                break;
            default:
                EXPECT_EQ(background, Theme::instance()->colors()->property("surfaceContainerHighest").value<QColor>());
                break;
            }
        }
    }
    appSeams().messenger->hideCurrent();
}

// A tooltip shown on hover closes when its button opens the feature sheet,
// and when the pointer leaves the window.
TEST_F(ShellUiTest, TooltipsCloseWhenTheirButtonOpensASheetOrThePointerLeaves)
{
    ASSERT_TRUE(boot(QStringLiteral("dashboard"), 1000, 700));
    QQuickItem *features = waitFor(QStringLiteral("featureButton"));
    ASSERT_NE(features, nullptr);
    const QPoint at = uiSceneRect(features).center().toPoint();
    QTest::mouseMove(window, at - QPoint(30, 30));
    QTest::mouseMove(window, at);
    ASSERT_TRUE(testutil::waitUntil([&]() { return uiVisibleToolTips(window->contentItem()) > 0; }, 3000))
        << "hovering shows the tooltip";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window, &leave);
    EXPECT_TRUE(testutil::waitUntil([&]() { return uiVisibleToolTips(window->contentItem()) == 0; }, 2000));

    QTest::mouseMove(window, at - QPoint(30, 30));
    QTest::mouseMove(window, at);
    ASSERT_TRUE(testutil::waitUntil([&]() { return uiVisibleToolTips(window->contentItem()) > 0; }, 3000));
    // The feature sheet opens on the dashboard page's own navigator.
    OverlayHost *host = OverlayHost::nearest(features);
    ASSERT_NE(host, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(testutil::waitUntil([&]() { return host->count() > 0; }, 3000)) << "the feature sheet opens";
    QTest::qWait(200);
    EXPECT_EQ(uiVisibleToolTips(window->contentItem()), 0);
}

// The labels of the dashboard and its feature sheet are whole at the three
// layout widths in every language: they wrap or their control grows.
TEST_F(ShellUiTest, NoLabelIsCutAtTheLayoutWidthsInAnyLanguage)
{
    ASSERT_TRUE(boot(QStringLiteral("dashboard"), 1000, 700));
    QQuickItem *features = waitFor(QStringLiteral("featureButton"));
    ASSERT_NE(features, nullptr);
    OverlayHost *host = OverlayHost::rootHost();
    QStringList cut;
    for (const QString &language : languages()) {
        loadLanguage(language);
        for (int width : {500, 700, 1000}) {
            window->resize(width, 700);
            for (bool sheet : {false, true}) {
                if (sheet) {
                    QQuickItem *button = waitFor(QStringLiteral("featureButton"));
                    if (!button)
                        continue;
                    uiClick(window, button);
                    testutil::waitUntil([&]() { return host->count() > 0; }, 2000);
                }
                QTest::qWait(150);
                collectCut(language, width, sheet ? QStringLiteral(" sheet") : QString(), cut);
                if (sheet) {
                    host->back();
                    testutil::waitUntil([&]() { return host->count() == 0; }, 2000);
                }
            }
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

namespace {

// A page of the pictures (scripts/screens.sh, scripts/app-screens.sh) as the
// running shell shows it: the start page, whether a user is signed in, the
// item that tells it is there and how it is opened over the start page.
struct CutLabelPage {
    const char *name;
    const char *page;
    bool signedIn;
    const char *ready;
    void (*open)(QQuickItem *root) = nullptr;
};

void PrintTo(const CutLabelPage &page, std::ostream *os) { *os << page.name; }

class ShellCutLabelTest : public ShellUiTest, public ::testing::WithParamInterface<CutLabelPage> {
public:
    using ShellUiTest::planJson;
};

void openPlanDetailOver(QQuickItem *root)
{
    fireAndForget(StoreRoutes::openPlanDetail(root, PlanDetail::fromJson(ShellCutLabelTest::planJson()), {}),
                  QStringLiteral("plan detail"));
}

void pushPageOver(QQuickItem *root, const char *url)
{
    fireAndForget(pushPage(root, QmlView(QUrl(QString::fromUtf8(url)))), QStringLiteral("page"));
}

// The tools page as the settings button opens it.
void openToolsOver(QQuickItem *root)
{
    QQuickItem *settings = nullptr;
    testutil::waitUntil([&]() { return (settings = uiItemNamed(root, QStringLiteral("settingsButton"))) != nullptr; }, 10000);
    if (settings)
        QMetaObject::invokeMethod(settings, "clicked");
}

// A page as the --open switch opens it (a settings row, a named opener).
template <const char *Name>
void openByName(QQuickItem *)
{
    if (const std::optional<OpenOnStart> open = parseOpenOnStart(QString::fromUtf8(Name)))
        scheduleOpenOnStart(*open, 0);
}
constexpr char kConfig[] = "config";
constexpr char kNetwork[] = "network";
constexpr char kDns[] = "dns";
constexpr char kOnDemand[] = "on-demand";
constexpr char kTickets[] = "page:tickets";
constexpr char kKnowledge[] = "page:knowledge";
constexpr char kOrders[] = "page:orders";
constexpr char kInvite[] = "page:invite_code";
constexpr char kTraffic[] = "page:traffic_detail";
constexpr char kScripts[] = "page:override_scripts";
constexpr char kLanding[] = "page:landing_proxy";

void openLogsOver(QQuickItem *root) { pushPageOver(root, "qrc:/qt/qml/Dravik/Logs/LogsView.qml"); }
void openMoreOver(QQuickItem *root) { pushPageOver(root, "qrc:/qt/qml/Dravik/Account/MorePage.qml"); }

} // namespace

// Every page of the pictures keeps its labels whole at the three layout
// widths in every language (one page group per test, so they run side by
// side).
TEST_P(ShellCutLabelTest, NoLabelIsCutAtTheLayoutWidthsInAnyLanguage)
{
    const CutLabelPage &page = GetParam();
    if (page.signedIn)
        withSignedInUser();
    ASSERT_TRUE(boot(QString::fromUtf8(page.page), 1000, 700));
    if (page.open)
        page.open(window->contentItem());
    if (page.ready)
        ASSERT_NE(waitFor(QString::fromUtf8(page.ready), 15000), nullptr) << page.ready;
    else
    {
        // The page opened on the root navigator and shows texts of its own.
        auto pageTexts = []() {
            OverlayEntry *top = OverlayHost::rootHost()->top();
            QQuickItem *surface = top ? top->surface() : nullptr;
            QList<QQuickItem *> texts;
            if (surface)
                uiTexts(surface, texts);
            return texts.size();
        };
        ASSERT_TRUE(testutil::waitUntil([&]() { return pageTexts() >= 2; }, 15000)) << "the page opens";
    }
    // The page's answers from the panel come in.
    QTest::qWait(800);
    QStringList cut;
    for (const QString &language : languages()) {
        loadLanguage(language);
        for (int width : {500, 700, 1000}) {
            window->resize(width, 700);
            QTest::qWait(150);
            collectCut(language, width, QLatin1Char(' ') + QString::fromUtf8(page.name), cut);
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ShellCutLabelTest,
    ::testing::Values(CutLabelPage{"Store", "plans", true, "plansFragment"},
                      CutLabelPage{"PlanDetail", "dashboard", true, "planDetailFlick", openPlanDetailOver},
                      CutLabelPage{"Account", "profile", true, "profileFragment"},
                      CutLabelPage{"More", "dashboard", true, "morePage", openMoreOver},
                      CutLabelPage{"Tools", "dashboard", true, "toolsView", openToolsOver},
                      CutLabelPage{"Logs", "dashboard", true, "logsView", openLogsOver},
                      CutLabelPage{"About", "tools-about", true, "aboutView"},
                      CutLabelPage{"Developer", "tools-developer", true, "developerView"},
                      CutLabelPage{"Resources", "tools-resources", true, "resourcesView"},
                      CutLabelPage{"Notices", "notice-center", true, "noticePage"},
                      CutLabelPage{"SignIn", "login", false, "loginPage"},
                      CutLabelPage{"SettingsConfig", "dashboard", true, nullptr, openByName<kConfig>},
                      CutLabelPage{"SettingsNetwork", "dashboard", true, nullptr, openByName<kNetwork>},
                      CutLabelPage{"SettingsDns", "dashboard", true, nullptr, openByName<kDns>},
                      CutLabelPage{"SettingsOnDemand", "dashboard", true, nullptr, openByName<kOnDemand>},
                      CutLabelPage{"Tickets", "dashboard", true, nullptr, openByName<kTickets>},
                      CutLabelPage{"Knowledge", "dashboard", true, nullptr, openByName<kKnowledge>},
                      CutLabelPage{"Orders", "dashboard", true, nullptr, openByName<kOrders>},
                      CutLabelPage{"Invite", "dashboard", true, nullptr, openByName<kInvite>},
                      CutLabelPage{"Traffic", "dashboard", true, nullptr, openByName<kTraffic>},
                      CutLabelPage{"Scripts", "dashboard", true, nullptr, openByName<kScripts>},
                      CutLabelPage{"ChainProxy", "dashboard", true, nullptr, openByName<kLanding>}),
    [](const ::testing::TestParamInfo<CutLabelPage> &info) { return std::string(info.param.name); });

// The developer page's message test raises four toasts: none lies over the
// row that raised them, on a wide window (cards at the right) or a narrow one
// (cards across the window).
TEST_F(ShellUiTest, AToastNeverCoversTheControlThatRaisedIt)
{
    ASSERT_TRUE(boot(QStringLiteral("tools-developer"), 1000, 700));
    for (int width : {1000, 500}) {
        SCOPED_TRACE(width);
        window->resize(width, 700);
        // The toasts of the wide window have gone.
        ASSERT_TRUE(testutil::waitUntil(
            [&]() {
                QList<QQuickItem *> shown;
                uiItemsNamed(window->contentItem(), QStringLiteral("toastCard"), shown);
                return shown.isEmpty();
            },
            15000));
        QTest::qWait(300);
        QQuickItem *row = waitFor(QStringLiteral("messageTestRow"), 15000);
        ASSERT_NE(row, nullptr);
        const QRectF rowRect = uiSceneRect(row);
        uiClick(window, row);
        QList<QQuickItem *> cards;
        ASSERT_TRUE(testutil::waitUntil(
            [&]() {
                cards.clear();
                uiItemsNamed(window->contentItem(), QStringLiteral("toastCard"), cards);
                return cards.size() >= 2;
            },
            5000));
        QTest::qWait(200);
        cards.clear();
        uiItemsNamed(window->contentItem(), QStringLiteral("toastCard"), cards);
        for (QQuickItem *card : cards) {
            const QRectF r = uiSceneRect(card);
            if (r.height() < 1)
                continue;
            QQuickItem *column = card->parentItem();
            EXPECT_FALSE(r.intersects(rowRect)) << "toast " << r.y() << "+" << r.height() << ", row " << rowRect.y() << "+"
                                                << rowRect.height() << " column " << uiSceneRect(column).y() << "+"
                                                << column->height() << " of " << cards.size() << " layer "
                                                << column->parentItem()->height();
            EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(r));
        }
    }
}

// The about page's hidden gesture on the version badge at the top of the
// page (where the toasts come) ends in a toast: it comes below the badge,
// in a side sheet (1000 wide) and on a pushed page (500 wide).
TEST_F(ShellUiTest, AToastRaisedAtTheTopOfThePageComesBelowTheControl)
{
    ASSERT_TRUE(boot(QStringLiteral("tools-about"), 1000, 700));
    for (int width : {1000, 500}) {
        SCOPED_TRACE(width);
        window->resize(width, 700);
        ASSERT_TRUE(testutil::waitUntil(
            [&]() {
                QList<QQuickItem *> shown;
                uiItemsNamed(window->contentItem(), QStringLiteral("toastCard"), shown);
                return shown.isEmpty();
            },
            15000));
        QTest::qWait(300);
        QQuickItem *badge = waitFor(QStringLiteral("versionBadge"), 15000);
        ASSERT_NE(badge, nullptr);
        const QRectF badgeRect = uiSceneRect(badge);
        const QPoint at = badgeRect.center().toPoint();
        // A long press arms the gesture, six taps complete it.
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(1000);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        for (int i = 0; i < 6; ++i) {
            QTest::qWait(150);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        }
        QList<QQuickItem *> cards;
        ASSERT_TRUE(testutil::waitUntil(
            [&]() {
                cards.clear();
                uiItemsNamed(window->contentItem(), QStringLiteral("toastCard"), cards);
                return !cards.isEmpty();
            },
            5000))
            << "the gesture ends in a toast";
        QTest::qWait(200);
        for (QQuickItem *card : cards) {
            const QRectF r = uiSceneRect(card);
            if (r.height() < 1)
                continue;
            EXPECT_FALSE(r.intersects(badgeRect)) << "toast " << r.y() << "+" << r.height() << ", badge " << badgeRect.y()
                                                  << "+" << badgeRect.height();
        }
    }
}

// The logs page's own export action (with a tooltip) saves into Downloads,
// the lines as a person reads a log, and says so under "Export success".
TEST_F(ShellUiTest, TheLogsPageExportsAReadableFileIntoDownloads)
{
    ASSERT_TRUE(boot(QStringLiteral("dashboard"), 1000, 700));
    fireAndForget(pushPage(window->contentItem(), QmlView(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Logs/LogsView.qml")))),
                  QStringLiteral("logs page"));
    QString proposed;
    setSaveLocationChooser([&proposed](const QString &path) {
        proposed = path;
        return path; // the user keeps the proposal
    });
    QQuickItem *button = waitFor(QStringLiteral("exportLogsButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->property("ToolTip.text").isValid() && button->property("ToolTip.text").toString().isEmpty());
    ASSERT_TRUE(testutil::waitUntil([&]() { return uiItemNamed(window->contentItem(), QStringLiteral("logsEmpty")) == nullptr; },
                                    10000))
        << "the run logs its start";
    uiClick(window, button);
    ASSERT_TRUE(testutil::waitUntil([&]() { return !proposed.isEmpty() && QFile::exists(proposed); }, 10000));
    const QString downloads = QDir(dir.filePath("home")).filePath(QStringLiteral("Downloads"));
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), downloads);
    QFile file(proposed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_FALSE(lines.isEmpty());
    const QRegularExpression readable(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[(debug|info|warning|error|silent)\\] .*"),
        QRegularExpression::DotMatchesEverythingOption);
    for (const QString &line : lines)
        EXPECT_TRUE(readable.match(line).hasMatch()) << line.toStdString();
    // The result is a message titled "Export success" with one button.
    auto shownTexts = [&]() {
        QList<QQuickItem *> texts;
        uiTexts(window->contentItem(), texts);
        QStringList shown;
        for (QQuickItem *text : texts)
            shown << text->property("text").toString();
        return shown;
    };
    EXPECT_TRUE(testutil::waitUntil([&]() { return shownTexts().contains(QStringLiteral("Export success")); }, 5000))
        << shownTexts().join(QLatin1Char('|')).toStdString();
    const QStringList shown = shownTexts();
    EXPECT_FALSE(shown.contains(QStringLiteral("tip")));
    EXPECT_FALSE(shown.contains(appLocalizations().cancel())) << shown.join(QLatin1Char('|')).toStdString();
}
