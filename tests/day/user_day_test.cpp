// A user's whole day in the real window, once per panel dialect: the app's
// composition root (as main builds it) over panel-sim, a target site, the
// stand-in core and the host stand-ins, driven only through the window. The
// only looks behind it are the host stand-ins' state file and panel-sim's
// record of what it received (/_sim/log).
//
// A failure names the step and saves a picture of the window (and the named
// items then shown) under <build>/test-output/day/.
//
// Faults on purpose (DRAVIK_DAY_FAULT): "order" makes panel-sim refuse the
// order (step 6); "selection" makes the core refuse the proxy choice (step 4).

#include "app/app_colors.h"
#include "app/bootstrap.h"
#include "app/root_view.h"
#include "app/shell_root.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "foundation/app_path.h"
#include "foundation/app_secrets.h"
#include "l10n/l10n.h"
#include "pages/login/auth_page_ui.h"
#include "providers/color_scheme_feed.h"
#include "tray/tray.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include "app/local_secrets.h"
#include "day_driver.h"
#include "day_fixture.h"
#include "panel_sim.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPalette>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>

#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "app/qml_plugins.h"

using panelsim::Json;
using panelsim::PanelSim;

namespace {

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

Json readJsonFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Json();
    const QByteArray bytes = f.readAll();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

void writeJsonFile(const QString &path, const Json &value)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QByteArray::fromStdString(value.dump()));
}

// The proxy and DNS settings of every network service in the host
// stand-ins' state (what the day must leave as it found it).
Json networkSettingsOf(const Json &state)
{
    Json out = Json::object();
    if (!state.is_object() || !state.contains("services"))
        return out;
    for (const Json &s : state["services"]) {
        // Whether each proxy kind is on (a proxy switched off keeps its
        // last address, as the host does), the automatic proxy and DNS.
        Json kept = Json::object();
        for (const char *key : {"web", "secureweb", "socks"})
            kept[key] = s.value(key, Json::object()).value("enabled", false);
        for (const char *key : {"autoproxy", "dns"})
            kept[key] = s.value(key, Json());
        out[s.value("name", std::string())] = kept;
    }
    return out;
}

// A plain GET answered on the event loop (the body, or the error's text).
struct Fetch {
    QString error;
    QByteArray body;
    bool done = false;
};

// One day: folders, services and the app's two starts.
class DayRun {
public:
    DayRun(QString dialect, QString email) : m_dialect(std::move(dialect)), m_email(std::move(email))
    {
        for (const char *sub : {"support", "tmp", "cache", "downloads"})
            QDir(m_dir.path()).mkpath(QString::fromUtf8(sub));
        qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(path("support")));
        qputenv("DRAVIK_TEMP_DIR", QFile::encodeName(path("tmp")));
        qputenv("DRAVIK_CACHE_DIR", QFile::encodeName(path("cache")));
        qputenv("DRAVIK_DOWNLOADS_DIR", QFile::encodeName(path("downloads")));
        qputenv("DRAVIK_HOST_STATE", QFile::encodeName(path("host-state.json")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("xdg")));
        if (qEnvironmentVariableIsEmpty("DRAVIK_HOST_TOOLS_DIR"))
            qputenv("DRAVIK_HOST_TOOLS_DIR", QByteArray(DRAVIK_BINARY_DIR "/host-standins"));
        AppPath::reload();
        m_outDir = QStringLiteral(DRAVIK_BINARY_DIR "/test-output/day");
        QDir().mkpath(m_outDir);
        m_fault = qEnvironmentVariable("DRAVIK_DAY_FAULT");
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    const QString &dialect() const { return m_dialect; }
    // The account with the plan.
    const QString &email() const { return m_email; }
    const QString &fault() const { return m_fault; }

    bool startServices()
    {
        if (!sim.start() || !target.start())
            return false;
        mixedPort = freePort();
        sim.fixture() = day::fixture(m_dialect, sim.httpBase(), mixedPort, m_email);
        // The target site: one page with a body of its own, and a download
        // that stays open (held) until the day releases it.
        target.route("GET", QStringLiteral("/day/page"), [](const panelsim::Request &) {
            return panelsim::Reply::text("the target site's page for the day");
        });
        target.route("GET", QStringLiteral("/day/download"), [](const panelsim::Request &) {
            panelsim::Reply reply = panelsim::Reply::text("download done");
            reply.mode = panelsim::Reply::Mode::hold;
            return reply;
        });
        if (m_fault == QLatin1String("order")) {
            // The panel refuses the order: in the primary dialect as an HTTP
            // failure with a message, in the second as its error envelope.
            const QString path = m_dialect == QLatin1String("ppanel") ? QStringLiteral("/v1/public/order/purchase")
                                                                       : QStringLiteral("/api/v1/user/order/save");
            sim.setOverride(path, m_dialect == QLatin1String("ppanel")
                                      ? panelsim::Reply::json(Json{{"code", 61001}, {"msg", "Orders are paused for maintenance"}})
                                      : panelsim::Reply::json(Json{{"message", "Orders are paused for maintenance"}}, 400));
        }
        // The stand-in core: fixed delays for the nodes (a loopback node's
        // connect time can read 0 on a fast machine); with the selection
        // fault it refuses every proxy choice.
        Json core = {{"delays", {{"Day 01", 120}, {"Day 02", 45}, {"Day 03", 310}}}};
        if (m_fault == QLatin1String("selection"))
            core["methods"] = {{"changeProxy", {{"result", "selection refused by the core"}}}};
        writeJsonFile(path("standin.json"), core);
        qputenv("DRAVIK_STANDIN_CONFIG", QFile::encodeName(path("standin.json")));
        writeSettingsFile();
        // The host as the day finds it: the stand-ins' state made by one
        // harmless query, so "as before the day" has something to compare.
        const QString networksetup = qEnvironmentVariable("DRAVIK_HOST_TOOLS_DIR") + QStringLiteral("/networksetup");
        if (QProcess::execute(networksetup, {QStringLiteral("-listallnetworkservices")}) != 0)
            return false;
        // The stored settings a first start finds: no update check, the logs
        // page switched on (its switch sits on the developer page), the
        // core's proxy port the profile's nodes point at.
        writeJsonFile(path("support/shared_preferences.json"),
                      Json{{"version", 1},
                           {"config", Json{{"appSettingProps", {{"autoCheckUpdate", false}, {"openLogs", true}}},
                                           {"patchClashConfig", {{"mixed-port", mixedPort}}}}
                                          .dump()}});
        return true;
    }

    // The shipped settings file with every outside address on a closed local
    // port and panel-sim as the remote configuration's source.
    void writeSettingsFile()
    {
        writeLocalSecretsFile(path("secrets.json"));
        Json settings = readJsonFile(path("secrets.json"));
        settings["remoteConfigSources"] = Json::array({(sim.httpBase() + QStringLiteral("/oss/main")).toStdString()});
        settings["ipLookupServices"] = Json::array({("ipCountryCode " + sim.httpBase() + QStringLiteral("/ip/day")).toStdString()});
        writeJsonFile(path("secrets.json"), settings);
        qputenv("DRAVIK_SECRETS_FILE", QFile::encodeName(path("secrets.json")));
        AppSecrets::reload();
    }

    Json hostState() const { return readJsonFile(path("host-state.json")); }

    // panel-sim's record of what it received, read over its own endpoint.
    Json simRecord()
    {
        const Fetch got = fetch(sim.httpBase() + QStringLiteral("/_sim/log"));
        return got.error.isEmpty() ? Json::parse(got.body.toStdString(), nullptr, false) : Json::array();
    }
    int simCount(const QString &pathPrefix)
    {
        int n = 0;
        for (const Json &r : simRecord())
            if (QString::fromStdString(r.value("path", std::string())).startsWith(pathPrefix))
                ++n;
        return n;
    }
    Json simLast(const QString &path)
    {
        Json last;
        for (const Json &r : simRecord())
            if (QString::fromStdString(r.value("path", std::string())) == path)
                last = r;
        return last;
    }

    // A GET, through the proxy when proxyPort is set; waits at most ms.
    Fetch fetch(const QString &url, quint16 proxyPort = 0, int ms = 10000)
    {
        Fetch out;
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(ms);
        if (proxyPort)
            m_net.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort));
        else
            m_net.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QNetworkReply *reply = m_net.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        out.done = true;
        out.body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError)
            out.error = reply->errorString();
        reply->deleteLater();
        return out;
    }
    // A GET through the proxy left running (the held download).
    QNetworkReply *startDownload(const QString &url, quint16 proxyPort)
    {
        m_net.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort));
        return m_net.get(QNetworkRequest{QUrl(url)});
    }

    QString picturePath(int step) const
    {
        return QStringLiteral("%1/day-%2-step%3.png").arg(m_outDir, m_dialect).arg(step);
    }

    PanelSim sim;
    PanelSim target;
    quint16 mixedPort = 0;

private:
    QTemporaryDir m_dir;
    QString m_dialect;
    QString m_email;
    QString m_outDir;
    QString m_fault;
    QNetworkAccessManager m_net;
};

// The app as main builds it: colours, theme, the start-up and the root view.
class AppStart {
public:
    AppStart()
    {
        m_colors = std::make_unique<AppColors>(std::nullopt, &ConfigService::instance().remoteConfigNotifier(), Brightness::light);
        m_theme = std::make_unique<Theme>(&m_colors->colorCells);
        m_theme->setReducedMotion(true);
        Theme::setInstance(m_theme.get());
        m_feed = std::make_unique<ColorSchemeFeed>(m_colors->colorCells, m_colors->themeSetting, m_colors->brightness, m_theme->colors());
        AuthKit::instance()->setSeed(m_colors->colorCells.effectivePrimaryColor->value());
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    ~AppStart()
    {
        // The windows go before the shell whose singletons they bind to.
        for (QObject *window : m_engine.rootObjects())
            delete window;
        m_root = RootView();
        Theme::setInstance(nullptr);
    }

    // False when the start-up or the root view failed.
    bool start(int width, int height)
    {
        if (!m_bootstrap.init(m_engine))
            return false;
        m_bootstrap.context().setProcessExit([this]() { ++exits; });
        m_colors->follow(m_bootstrap.context().container());
        ViewOptions options;
        options.width = width;
        options.height = height;
        m_root = loadRootView(m_engine, m_bootstrap, m_theme.get(), options);
        if (!m_root.loaded() || m_engine.rootObjects().isEmpty())
            return false;
        window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().last());
        return window != nullptr;
    }

    ShellRoot *shell() const { return m_root.shell(); }
    AppContext &context() { return m_bootstrap.context(); }

    QQuickWindow *window = nullptr;
    // How often the exit sequence reached its end (the process exit, which
    // in the app is the host's exit with code 0).
    int exits = 0;

private:
    std::unique_ptr<AppColors> m_colors;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<ColorSchemeFeed> m_feed;
    QQmlApplicationEngine m_engine;
    Bootstrap m_bootstrap;
    RootView m_root;
};

// The steps: each prints its name; the first failure is reported with the
// step, a picture of the window and the named items then shown, and ends the
// day.
class DaySteps {
public:
    DaySteps(DayRun &run) : m_run(run) {}
    void setWindow(QQuickWindow *window) { m_window = window; }
    bool failed() const { return m_failed; }

    bool step(int n, const char *name, const std::function<void()> &body)
    {
        if (m_failed)
            return false;
        std::printf("[day %s] step %d: %s\n", qPrintable(m_run.dialect()), n, name);
        std::fflush(stdout);
        QElapsedTimer took;
        took.start();
        try {
            body();
            std::printf("[day %s] step %d took %lld ms\n", qPrintable(m_run.dialect()), n, static_cast<long long>(took.elapsed()));
            // DRAVIK_DAY_DUMP=1: the named items after each step.
            if (m_window && qEnvironmentVariableIntValue("DRAVIK_DAY_DUMP"))
                for (const QString &line : DayDriver(m_window).shownItems())
                    std::printf("  %s\n", qPrintable(line));
            return true;
        } catch (const DayFailure &failure) {
            m_failed = true;
            QString picture = QStringLiteral("(no window)");
            QStringList shown;
            if (m_window) {
                picture = m_run.picturePath(n);
                if (!DayDriver(m_window).savePicture(picture))
                    picture += QStringLiteral(" (could not be saved)");
                shown = DayDriver(m_window).shownItems();
            }
            ADD_FAILURE() << "The day (" << m_run.dialect().toStdString() << ") failed at step " << n << " (" << name
                          << "): " << failure.message.toStdString() << "\n  picture of the window: " << picture.toStdString()
                          << "\n  named items shown:\n    " << shown.join(QStringLiteral("\n    ")).toStdString();
            return false;
        }
    }

private:
    DayRun &m_run;
    QQuickWindow *m_window = nullptr;
    bool m_failed = false;
};

// The stand-in core processes this test's process started (live ones; a
// child left unreaped counts too).
QList<qint64> corePids()
{
    QList<qint64> pids;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(stat.readAll());
        // "pid (comm) state ppid ..."
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open)
            continue;
        const QString comm = line.mid(open + 1, close - open - 1);
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (comm == QLatin1String("dravikCore") && rest.size() > 1 && rest.at(1) == self)
            pids << pid;
    }
    return pids;
}

// Whether the host's Wi-Fi service has its web proxy on at 127.0.0.1:port.
bool wifiProxyPointsAt(const Json &state, int port)
{
    for (const Json &s : state.value("services", Json::array()))
        if (s.value("name", std::string()) == "Wi-Fi") {
            const Json web = s.value("web", Json::object());
            return web.value("enabled", false) && web.value("port", 0) == port && web.value("server", std::string()) == "127.0.0.1";
        }
    return false;
}

// The id of the menu item labelled label in the status-bar menu as the
// platform received it.
std::optional<qint64> menuItemId(const Json &items, const char *label)
{
    if (!items.is_array())
        return std::nullopt;
    for (const Json &item : items) {
        if (!item.is_object())
            continue;
        if (item.value("label", std::string()) == label && item.contains("id") && item["id"].is_number_integer())
            return item["id"].get<qint64>();
        if (item.contains("items"))
            if (const auto found = menuItemId(item["items"], label))
                return found;
    }
    return std::nullopt;
}

// The English catalogue's texts that read otherwise in the language lang
// (whole texts without arguments, as a view shows them).
QSet<QString> englishTextsReadingOtherwise(const QString &lang)
{
    const Json en = readJsonFile(QStringLiteral(DRAVIK_SOURCE_DIR "/src/l10n/intl/messages_en.json"));
    const Json other = readJsonFile(QStringLiteral(DRAVIK_SOURCE_DIR "/src/l10n/intl/messages_%1.json").arg(lang));
    QSet<QString> out;
    if (!en.is_object() || !other.is_object())
        return out;
    for (auto it = en.begin(); it != en.end(); ++it) {
        if (!it.value().is_string() || !other.contains(it.key()))
            continue;
        const QString text = QString::fromStdString(it.value().get<std::string>()).trimmed();
        if (text.size() < 3 || text.contains(QLatin1Char('{')) || it.value() == other[it.key()])
            continue;
        out.insert(text);
    }
    return out;
}

// The shown texts that are English catalogue texts of the set (besides the
// profile's own names, which happen to be catalogue words).
QStringList staleTexts(const DayDriver &ui, const QSet<QString> &english)
{
    static const QSet<QString> profileNames{QStringLiteral("Proxy")};
    QStringList stale;
    for (const QString &text : ui.shownTexts())
        if (english.contains(text) && !profileNames.contains(text) && !stale.contains(text))
            stale << text;
    return stale;
}

// The day of one account in one dialect, over a service and folders of its
// own: from the first start to the quit and back, then another account
// without a plan after a sign-out.
void userDay(const QString &dialect, const QString &email)
{
    DayRun run(dialect, email);
    ASSERT_TRUE(run.startServices()) << "panel-sim or the target site could not listen";
    const bool ppanel = run.dialect() == QLatin1String("ppanel");
    DaySteps steps(run);

    auto app = std::make_unique<AppStart>();
    ASSERT_TRUE(app->start(1000, 720)) << "the root view did not load";
    steps.setWindow(app->window);
    DayDriver ui(app->window);

    steps.step(1, "first start: the gate sends a new user to sign-in; a wrong password shows the server's message", [&]() {
        ui.waitUntil([&]() { return app->window->isVisible(); }, QStringLiteral("the window to be shown"), 20000);
        ui.waitFor(QStringLiteral("loginPage"), 20000);
        // The panel's configuration has been read once the button is live.
        ui.type(QStringLiteral("emailFieldInput"), run.email());
        ui.type(QStringLiteral("passwordFieldInput"), QStringLiteral("not-the-password"));
        ui.tap(QStringLiteral("loginButton"), 20000);
        const QString refusal = ppanel ? QStringLiteral("Incorrect email or password") : QStringLiteral("邮箱或密码错误");
        ui.waitText(QStringLiteral("errorBannerText"), [&](const QString &t) { return t.contains(refusal); }, refusal);
        ui.type(QStringLiteral("passwordFieldInput"), QString::fromLatin1(day::kPassword));
        ui.tap(QStringLiteral("loginButton"));
        ui.waitFor(QStringLiteral("dashboardPage"), 20000);
    });

    const QString targetPage = run.target.httpBase() + QStringLiteral("/day/page");
    const QString targetDownload = run.target.httpBase() + QStringLiteral("/day/download");
    const QString targetPort = QString::number(run.target.httpPort());
    Json hostBefore;
    QNetworkReply *download = nullptr;

    steps.step(2, "the dashboard shows the plan, traffic and expiry; the subscription profile is downloaded and applied", [&]() {
        const QString expiry = QDateTime::fromSecsSinceEpoch(day::expirySeconds()).toString(QStringLiteral("yyyy-MM-dd"));
        ui.waitText(QStringLiteral("expiryTile"), [&](const QString &t) { return t.contains(expiry); }, expiry, 20000);
        const QString traffic = QStringLiteral("20.00 GB / 200.00 GB");
        ui.waitText(QStringLiteral("trafficTile"), [&](const QString &t) { return t.contains(traffic); }, traffic);
        ui.waitText(QStringLiteral("percentText"), [](const QString &t) { return t == QLatin1String("10%"); }, QStringLiteral("10%"));
        ui.waitUntil([&]() { return run.simCount(QStringLiteral("/sub/day")) > 0; }, QStringLiteral("panel-sim to serve the subscription profile"),
                     20000);
        // Applied: the node chooser offers the profile's nodes.
        ui.waitText(QStringLiteral("proxySelectorCard"), [](const QString &t) { return t.contains(QLatin1String("Day 0")); },
                    QStringLiteral("a node of the profile"), 20000);
    });

    steps.step(3, "connect: the system proxy points at the core's port, a request through it reaches the target site, traffic shows", [&]() {
        hostBefore = networkSettingsOf(run.hostState());
        if (hostBefore.empty())
            DayDriver::fail(QStringLiteral("the host stand-ins' state holds no network services"));
        ui.tap(QStringLiteral("connectButton"), 20000);
        const int port = run.mixedPort;
        ui.waitUntil([&]() { return wifiProxyPointsAt(run.hostState(), port); },
                     QStringLiteral("the system proxy of Wi-Fi to point at 127.0.0.1:%1").arg(port), 30000);
        ui.waitFor(QStringLiteral("downRateText"), 20000);
        const Fetch page = run.fetch(targetPage, run.mixedPort);
        if (!page.error.isEmpty())
            DayDriver::fail(QStringLiteral("the request through the core's port failed: %1").arg(page.error));
        if (!page.body.startsWith("the target site's page for the day"))
            DayDriver::fail(QStringLiteral("the request through the core's port brought back \"%1\"").arg(QString::fromUtf8(page.body.left(80))));
        // A download that stays open: the connections page lists it.
        download = run.startDownload(targetDownload, run.mixedPort);
        ui.waitUntil([&]() { return run.target.heldCount(QStringLiteral("/day/download")) == 1; },
                     QStringLiteral("the download to reach the target site"), 10000);
        ui.waitText(QStringLiteral("downRateText"), [](const QString &t) { return t.contains(QRegularExpression(QStringLiteral("[1-9]"))); },
                    QStringLiteral("a download rate above zero"), 15000);
    });

    steps.step(4, "proxies: a delay test of the group, then another node chosen; the core's selection follows", [&]() {
        ui.tap(QStringLiteral("proxySelectorCard"));
        ui.waitFor(QStringLiteral("proxySelectorSheet"));
        ui.waitFor(QStringLiteral("proxyCard_Day 02"), 20000);
        ui.tap(QStringLiteral("latencyTestAction"));
        for (const char *node : {"Day 01", "Day 02", "Day 03"})
            ui.waitText(QStringLiteral("proxyCard_%1").arg(QLatin1String(node)),
                        [](const QString &t) { return t.contains(QRegularExpression(QStringLiteral("\\d+ ?ms"))); },
                        QStringLiteral("a measured delay"), 20000);
        // A change the core took is followed by the app's IP check (a
        // request panel-sim records); a refused one is undone without it.
        const int ipChecks = run.simCount(QStringLiteral("/ip/day"));
        ui.tap(QStringLiteral("proxyCard_Day 02"));
        ui.waitUntil([&]() { return run.simCount(QStringLiteral("/ip/day")) > ipChecks; },
                     QStringLiteral("the core to take the choice of \"Day 02\" (the app's IP check after a change)"), 15000);
        // The choice went to the core; what the window shows after its answer.
        if (ui.find(QStringLiteral("proxySelectorSheet")))
            ui.tap(QStringLiteral("closeSheetAction"));
        ui.waitText(QStringLiteral("proxySelectorCard"), [](const QString &t) { return t.contains(QLatin1String("Day 02")); },
                    QStringLiteral("the chosen node \"Day 02\""), 15000);
    });

    steps.step(5, "the connections page lists the request of step 3; the logs page shows its log line", [&]() {
        ui.tap(QStringLiteral("settingsButton"));
        ui.tap(QStringLiteral("more_connections"));
        ui.waitFor(QStringLiteral("connectionsView"));
        ui.waitShownText(QStringLiteral("127.0.0.1:") + targetPort, 15000);
        // Back out of the connections and tools pages.
        ui.tap(QStringLiteral("backButton"));
        ui.waitGone(QStringLiteral("connectionsView"));
        ui.tap(QStringLiteral("backButton"));
        ui.waitGone(QStringLiteral("toolsView"));
        ui.tap(QStringLiteral("rail_logs"));
        ui.waitFor(QStringLiteral("logsView"));
        ui.waitShownText(QStringLiteral("--> 127.0.0.1:") + targetPort, 15000);
        // The download is done with: the target site answers it.
        run.target.release(QStringLiteral("/day/download"));
        ui.waitUntil([&]() { return download->isFinished(); }, QStringLiteral("the download to end"), 10000);
        download->deleteLater();
        download = nullptr;
    });

    steps.step(6, "plans: a plan bought with a coupon and paid by balance; the order list shows it paid; the card shows the new expiry", [&]() {
        ui.tap(QStringLiteral("rail_plans"));
        ui.waitFor(QStringLiteral("plansFragment"));
        ui.tap(QStringLiteral("buyButton@0"), 20000);
        ui.type(QStringLiteral("couponInput"), QString::fromLatin1(day::kCoupon));
        ui.tap(QStringLiteral("couponCheckButton"));
        ui.waitFor(QStringLiteral("couponCard"));
        ui.tap(QStringLiteral("buyNowButton"));
        ui.tap(QStringLiteral("method_1"), 20000);
        ui.tap(QStringLiteral("payButton"));
        ui.waitText(QStringLiteral("snackBar"), [](const QString &t) { return t.contains(QLatin1String("Payment successful")); },
                    QStringLiteral("\"Payment successful\""), 20000);
        // What panel-sim received: the order with the coupon, paid by balance.
        const Json order = run.simLast(ppanel ? QStringLiteral("/v1/public/order/purchase") : QStringLiteral("/api/v1/user/order/save"));
        if (order.value("body", Json::object()).value("coupon", order.value("body", Json::object()).value("coupon_code", std::string())) !=
            day::kCoupon)
            DayDriver::fail(QStringLiteral("panel-sim received the order without the coupon: %1").arg(QString::fromStdString(order.dump())));
        // Paid: the app turns to the dashboard; back on the plans page, the
        // store's pages (on that page's navigator) close by themselves.
        ui.tapUntilShown(QStringLiteral("rail_plans"), QStringLiteral("ordersAction"));
        ui.waitGone(QStringLiteral("paymentBack"));
        ui.waitGone(QStringLiteral("planDetailBack"));
        ui.tap(QStringLiteral("ordersAction"));
        ui.waitText(QStringLiteral("orderCard"), [](const QString &t) { return t.contains(QLatin1String(day::kPlanName)); },
                    QStringLiteral("the plan bought"), 20000);
        // Paid: the second dialect's state 2 reads "Opening service" until
        // the service is provisioned; the primary's state 3 "Completed".
        const QString paid = ppanel ? QStringLiteral("Opening service") : QStringLiteral("Completed");
        ui.waitText(QStringLiteral("statusChip"), [&](const QString &t) { return t.contains(paid); }, paid);
        ui.tap(QStringLiteral("ordersBack"));
        ui.tap(QStringLiteral("rail_dashboard"));
        const QString renewed = QDateTime::fromSecsSinceEpoch(day::expirySeconds() + 30 * 86400).toString(QStringLiteral("yyyy-MM-dd"));
        ui.waitText(QStringLiteral("expiryTile"), [&](const QString &t) { return t.contains(renewed); }, renewed, 20000);
    });

    steps.step(7, "support: a ticket opened, replied to and closed", [&]() {
        ui.tap(QStringLiteral("rail_profile"));
        ui.scrollTo(QStringLiteral("entry_tickets"), 20000);
        ui.tap(QStringLiteral("entry_tickets"));
        ui.waitFor(QStringLiteral("ticketListPage"));
        ui.tap(QStringLiteral("createTicketButton"), 20000);
        // The create dialog (a popup: its fields are the items).
        ui.waitFor(QStringLiteral("ticketTitleField"));
        ui.type(QStringLiteral("ticketTitleField"), QStringLiteral("Day ticket: the evening is slow"));
        ui.type(QStringLiteral("ticketContentField"), QStringLiteral("Pages load slowly after 20:00."));
        // The list reloads after the creation: the card to open is the one
        // that reload brings.
        const QString listPath = ppanel ? QStringLiteral("/v1/public/ticket/list") : QStringLiteral("/api/v1/user/ticket/fetch");
        const int listFetches = run.simCount(listPath);
        ui.tap(QStringLiteral("createSubmitButton"));
        ui.waitGone(QStringLiteral("ticketTitleField"));
        ui.waitText(QStringLiteral("ticketCard0"), [](const QString &t) { return t.contains(QLatin1String("Day ticket")); },
                    QStringLiteral("the new ticket"));
        ui.waitUntil([&]() { return run.simCount(listPath) > listFetches; }, QStringLiteral("the ticket list to reload"));
        ui.waitText(QStringLiteral("ticketCard0"), [](const QString &t) { return t.contains(QLatin1String("Day ticket")); },
                    QStringLiteral("the new ticket after the reload"));
        // A tap while the list's own poll rebuilds the card is lost.
        ui.tapUntilShown(QStringLiteral("cardTapArea"), QStringLiteral("replyField"));
        ui.type(QStringLiteral("replyField"), QStringLiteral("It happened again tonight."));
        ui.tap(QStringLiteral("sendButton"));
        ui.waitShownText(QStringLiteral("It happened again tonight."));
        // The page lets one action through every 2 s and drops a tap that
        // comes sooner, as a person finds: tap again until it is taken.
        for (int attempt = 0; attempt < 6 && ui.find(QStringLiteral("closeTicketAction")); ++attempt) {
            ui.tap(QStringLiteral("closeTicketAction"));
            QDeadlineTimer taken(1000);
            while (!taken.hasExpired() && ui.find(QStringLiteral("closeTicketAction")))
                DayDriver::settle(50);
        }
        ui.waitGone(QStringLiteral("closeTicketAction"), 20000);
        // Closed, the conversation goes; the list marks the ticket closed.
        ui.waitText(QStringLiteral("ticketCard0"), [](const QString &t) { return t.contains(QLatin1String("Closed")); },
                    QStringLiteral("\"Closed\""));
        ui.waitUntil(
            [&]() {
                for (const Json &r : run.simRecord()) {
                    const std::string path = r.value("path", std::string());
                    // The second dialect closes by setting its state 4.
                    if (ppanel && r.value("method", std::string()) == "PUT" && path == "/v1/public/ticket/" &&
                        r.value("body", Json::object()).value("status", 0) == 4)
                        return true;
                    if (!ppanel && path == "/api/v1/user/ticket/close")
                        return true;
                }
                return false;
            },
            ppanel ? QStringLiteral("panel-sim to receive the ticket's state 4 (closed)") : QStringLiteral("panel-sim to receive the close"));
        ui.tap(QStringLiteral("sheetCloseButton"));
        ui.waitGone(QStringLiteral("ticketListPage"));
    });

    // Picks the language of that name in the language row's dialog.
    const auto chooseLanguage = [&](const QStringList &names, const std::function<void()> &whileOpen = {}) {
        ui.tap(QStringLiteral("settingsButton"));
        ui.tap(QStringLiteral("languageRow"));
        ui.waitFor(QStringLiteral("optionsList"));
        QString picked;
        for (int i = 0; i < 10 && picked.isEmpty(); ++i) {
            const QString option = QStringLiteral("option%1").arg(i);
            if (QQuickItem *item = ui.find(option))
                for (const QString &name : names)
                    if (ui.textOf(item) == name || ui.textOf(item).startsWith(name + QLatin1Char(' ')))
                        picked = option;
        }
        if (picked.isEmpty())
            DayDriver::fail(QStringLiteral("the language dialog offers none of \"%1\"").arg(names.join(QStringLiteral("\", \""))));
        ui.tap(picked);
        ui.waitGone(QStringLiteral("optionsList"));
        if (whileOpen)
            whileOpen();
        ui.tap(QStringLiteral("backButton"));
        ui.waitGone(QStringLiteral("toolsView"));
        ui.tap(QStringLiteral("rail_dashboard"));
    };

    steps.step(8, "the language switched to Simplified Chinese and back; no page, sheet or row keeps an English text", [&]() {
        // Every page of the navigation once in English, so its model is made
        // before the change.
        QStringList rails;
        for (const QString &line : ui.shownItems()) {
            const QString name = line.trimmed().section(QLatin1Char(':'), 0, 0);
            if (name.startsWith(QLatin1String("rail_")) && !rails.contains(name))
                rails << name;
        }
        if (rails.size() < 3)
            DayDriver::fail(QStringLiteral("the navigation shows only %1").arg(rails.join(QStringLiteral(", "))));
        for (const QString &rail : rails) {
            ui.tap(rail);
            ui.settleQuiet(800);
        }
        ui.tap(QStringLiteral("rail_dashboard"));
        ui.waitText(QStringLiteral("connectLabel"), [](const QString &t) { return t == QLatin1String("Click to disconnect"); },
                    QStringLiteral("\"Click to disconnect\""));
        // A notice keeps the words it was raised with: the one of the ticket
        // closed in step 7 goes before the change.
        ui.waitGone(QStringLiteral("toastCard"), 20000);
        ui.waitGone(QStringLiteral("snackBar"), 20000);
        const QSet<QString> english = englishTextsReadingOtherwise(QStringLiteral("zh_CN"));
        QStringList found;
        const auto look = [&](const QString &where) {
            ui.settleQuiet(800);
            for (const QString &text : staleTexts(ui, english))
                found << QStringLiteral("%1: \"%2\"").arg(where, text);
        };
        // Simplified Chinese, named in the language shown (English here); the
        // tools page open during the change follows it at once.
        chooseLanguage({QStringLiteral("简体中文"), QStringLiteral("中文简体"), QStringLiteral("Simplified Chinese")},
                       [&]() { look(QStringLiteral("toolsView, open during the change")); });
        ui.waitText(QStringLiteral("connectLabel"), [](const QString &t) { return t == QStringLiteral("点击断开"); }, QStringLiteral("\"点击断开\""));
        look(QStringLiteral("rail_dashboard"));
        for (const QString &rail : rails) {
            ui.tap(rail);
            look(rail);
        }
        // The tools sheet and its rows, opened after the change.
        ui.tap(QStringLiteral("settingsButton"));
        ui.waitFor(QStringLiteral("toolsView"));
        look(QStringLiteral("toolsView"));
        ui.tap(QStringLiteral("backButton"));
        ui.waitGone(QStringLiteral("toolsView"));
        ui.tap(QStringLiteral("rail_dashboard"));
        if (!found.isEmpty())
            DayDriver::fail(QStringLiteral("English texts left after the change to Simplified Chinese:\n    %1").arg(found.join(QStringLiteral("\n    "))));
        chooseLanguage({QStringLiteral("English")});
        ui.waitText(QStringLiteral("connectLabel"), [](const QString &t) { return t == QLatin1String("Click to disconnect"); },
                    QStringLiteral("\"Click to disconnect\""));
    });

    steps.step(9, "disconnect: proxy and DNS as before the day; sign out; quit through the tray: no core left, the exit ends", [&]() {
        ui.tap(QStringLiteral("connectButton"));
        ui.waitText(QStringLiteral("connectLabel"), [](const QString &t) { return t == QLatin1String("Click to connect"); },
                    QStringLiteral("\"Click to connect\""), 20000);
        Json hostNow;
        try {
            ui.waitUntil(
                [&]() {
                    hostNow = networkSettingsOf(run.hostState());
                    return hostNow == hostBefore;
                },
                QStringLiteral("the system proxy and DNS to be as before the day"), 20000);
        } catch (const DayFailure &failure) {
            DayDriver::fail(failure.message + QStringLiteral("\n  before: %1\n  now:    %2")
                                                  .arg(QString::fromStdString(hostBefore.dump()), QString::fromStdString(hostNow.dump())));
        }
        ui.tap(QStringLiteral("rail_profile"));
        ui.scrollTo(QStringLiteral("accountLogout"), 20000);
        ui.tap(QStringLiteral("accountLogout"));
        ui.waitText(QStringLiteral("messageAction1"), [](const QString &t) { return t.startsWith(QLatin1String("Yes")); },
                    QStringLiteral("the sign-out question's \"Yes\""));
        ui.tap(QStringLiteral("messageAction1"));
        ui.waitFor(QStringLiteral("loginPage"), 20000);
        if (corePids().isEmpty())
            DayDriver::fail(QStringLiteral("no core process ran before the quit"));
        // The platform's click on the status-bar menu's "Exit".
        auto *channel = dynamic_cast<RecordingTrayChannel *>(&app->shell()->tray()->channel());
        if (!channel)
            DayDriver::fail(QStringLiteral("the status-bar item has no channel to click"));
        std::optional<qint64> exitId;
        for (const RecordingTrayChannel::Call &call : channel->calls)
            if (call.method == QLatin1String("show"))
                if (const auto id = menuItemId(call.arguments.value("menu", Json::array()), "Exit"))
                    exitId = id;
        if (!exitId)
            DayDriver::fail(QStringLiteral("the status-bar menu shows no \"Exit\""));
        channel->deliver(QStringLiteral("onMenuItemSelected"), Json{{"id", *exitId}});
        ui.waitUntil([&]() { return app->exits > 0; }, QStringLiteral("the exit to reach the process exit"), 20000);
        ui.waitUntil([&]() { return corePids().isEmpty(); }, QStringLiteral("no core process to be left"), 10000);
        DayDriver::settle(300);
        if (app->exits != 1)
            DayDriver::fail(QStringLiteral("the process exit ran %1 times").arg(app->exits));
    });

    // Step 10: the app started again over the same folders.
    if (download)
        run.target.release(QStringLiteral("/day/download"));
    steps.setWindow(nullptr);
    app.reset();
    if (steps.failed())
        return;
    app = std::make_unique<AppStart>();
    ASSERT_TRUE(app->start(1000, 720)) << "the root view did not load a second time";
    steps.setWindow(app->window);
    DayDriver again(app->window);
    steps.step(10, "start again: the session is gone (sign-in shown), the settings kept", [&]() {
        again.waitFor(QStringLiteral("loginPage"), 20000);
        if (again.find(QStringLiteral("dashboardPage")))
            DayDriver::fail(QStringLiteral("the dashboard is shown: the session survived the sign-out"));
        // Signed in again, the stored settings still rule the window: the
        // logs page the settings switched on is in the navigation.
        again.type(QStringLiteral("emailFieldInput"), run.email());
        again.type(QStringLiteral("passwordFieldInput"), QString::fromLatin1(day::kPassword));
        again.tap(QStringLiteral("loginButton"), 20000);
        again.waitFor(QStringLiteral("dashboardPage"), 20000);
        again.waitFor(QStringLiteral("rail_logs"));
    });

    const QString subscribePath = ppanel ? QStringLiteral("/v1/public/user/subscribe") : QStringLiteral("/api/v1/user/getSubscribe");
    steps.step(11, "connected once and signed out, another account without a plan: \"Buy a plan\" at once, nothing of the first "
                   "account's nodes to connect through", [&]() {
        // The first account connects once and disconnects.
        again.waitText(QStringLiteral("proxySelectorCard"), [](const QString &t) { return t.contains(QLatin1String("Day 0")); },
                       QStringLiteral("a node of the profile"), 20000);
        again.tap(QStringLiteral("connectButton"), 20000);
        again.waitText(QStringLiteral("connectLabel"), [](const QString &t) { return t == QLatin1String("Click to disconnect"); },
                       QStringLiteral("\"Click to disconnect\""), 20000);
        // Connected as in step 3: the system proxy points at the core's port
        // and the traffic figures show.
        again.waitUntil([&]() { return wifiProxyPointsAt(run.hostState(), run.mixedPort); },
                        QStringLiteral("the system proxy of Wi-Fi to point at the core's port"), 30000);
        again.waitFor(QStringLiteral("downRateText"), 20000);
        const Fetch before = run.fetch(targetPage, run.mixedPort);
        if (!before.error.isEmpty())
            DayDriver::fail(QStringLiteral("the first account's request through the core's port failed: %1").arg(before.error));
        again.tap(QStringLiteral("connectButton"));
        again.waitText(QStringLiteral("connectLabel"), [](const QString &t) { return t == QLatin1String("Click to connect"); },
                       QStringLiteral("\"Click to connect\""), 20000);
        // Signed out; the newcomer signs in.
        again.tap(QStringLiteral("rail_profile"));
        again.scrollTo(QStringLiteral("accountLogout"), 20000);
        again.tap(QStringLiteral("accountLogout"));
        again.waitText(QStringLiteral("messageAction1"), [](const QString &t) { return t.startsWith(QLatin1String("Yes")); },
                       QStringLiteral("the sign-out question's \"Yes\""));
        again.tap(QStringLiteral("messageAction1"));
        again.waitFor(QStringLiteral("loginPage"), 20000);
        const int asksBefore = run.simCount(subscribePath);
        again.type(QStringLiteral("emailFieldInput"), QString::fromLatin1(day::kNewcomerEmail));
        again.type(QStringLiteral("passwordFieldInput"), QString::fromLatin1(day::kPassword));
        again.tap(QStringLiteral("loginButton"), 20000);
        again.waitFor(QStringLiteral("dashboardPage"), 20000);
        // An empty subscription is an answer: "Buy a plan" comes without the
        // subscription being asked for again (counted below); the bound only
        // allows for a loaded machine.
        again.waitText(QStringLiteral("renewOrBuyButton"), [](const QString &t) { return t.contains(QLatin1String("Buy a plan")); },
                       QStringLiteral("\"Buy a plan\""), 8000);
        DayDriver::settle(3000);
        if (again.find(QStringLiteral("subscriptionLoading")))
            DayDriver::fail(QStringLiteral("the subscription card still shows \"Loading…\""));
        const int asks = run.simCount(subscribePath) - asksBefore;
        if (asks > 2) {
            QStringList seen;
            for (const Json &r : run.simRecord())
                if (QString::fromStdString(r.value("path", std::string())).startsWith(subscribePath))
                    seen << QString::fromStdString(r.dump());
            DayDriver::fail(QStringLiteral("the empty subscription was asked for %1 times\n%2").arg(asks).arg(seen.join(QStringLiteral("\n"))));
        }
        // Nothing of the first account's nodes: not on the node card, not in
        // the status-bar menu, not in the written configuration, and the
        // connect button does not open the core's port.
        const QString card = again.textOf(QStringLiteral("proxySelectorCard"));
        if (card.contains(QLatin1String("Day 0")))
            DayDriver::fail(QStringLiteral("the node card shows the first account's node: %1").arg(card));
        if (QFile::exists(appPath().configFilePath()))
            DayDriver::fail(QStringLiteral("the core's configuration file of the first account is still written"));
        if (auto *channel = dynamic_cast<RecordingTrayChannel *>(&app->shell()->tray()->channel())) {
            Json lastMenu;
            for (const RecordingTrayChannel::Call &call : channel->calls)
                if (call.method == QLatin1String("show"))
                    lastMenu = call.arguments.value("menu", Json::array());
            if (QString::fromStdString(lastMenu.dump()).contains(QLatin1String("Day 0")))
                DayDriver::fail(QStringLiteral("the status-bar menu lists the first account's nodes"));
        }
        again.tap(QStringLiteral("connectButton"));
        DayDriver::settle(2000);
        if (QQuickItem *label = again.find(QStringLiteral("connectLabel")); label && again.textOf(label) == QLatin1String("Click to disconnect"))
            DayDriver::fail(QStringLiteral("the newcomer connected through the first account's configuration"));
        const Fetch through = run.fetch(targetPage, run.mixedPort, 3000);
        if (through.error.isEmpty() && through.body.startsWith("the target site's page"))
            DayDriver::fail(QStringLiteral("the newcomer reached the target site through the core's port"));
        for (const Json &s : run.hostState().value("services", Json::array()))
            if (s.value("web", Json::object()).value("enabled", false))
                DayDriver::fail(QStringLiteral("the system proxy was switched on for the newcomer"));
    });
}

} // namespace

// Each dialect's day in a process of its own (ctest runs one test per
// process), each with its own account and service.
TEST(UsersDay, FirstDialect)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    userDay(QStringLiteral("v2board"), QString::fromLatin1(day::kEmail));
}

TEST(UsersDay, SecondDialect)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    userDay(QStringLiteral("ppanel"), QString::fromLatin1(day::kSecondEmail));
}

// Both dialects one after another in one process, each with its own
// account, service and folders: whatever the first run left in process-wide
// services (the core it launched, the settings it read) must not reach the
// second.
TEST(UsersDay, BothDialectsOneAfterAnotherInOneProcess)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    userDay(QStringLiteral("v2board"), QString::fromLatin1(day::kEmail));
    if (HasFailure())
        return;
    userDay(QStringLiteral("ppanel"), QString::fromLatin1(day::kSecondEmail));
}
