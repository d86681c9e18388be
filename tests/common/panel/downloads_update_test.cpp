// Downloads outside the panel, the public IP race, the More-page links and the
// application update check with the installer download, against the panel
// simulator on 127.0.0.1.
#include "common/panel/app_update.h"
#include "common/panel/app_update_installer.h"
#include "common/panel/config_service.h"
#include "common/panel/more_links.h"
#include "common/panel/oss_config_codec.h"
#include "common/preferences.h"
#include "common/prefs_cipher.h"
#include "common/panel/request.h"
#include "common/secure_preferences.h"
#include "foundation/host_command_runner.h"
#include "l10n/l10n.h"

#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using panelsim::PanelSim;
using panelsim::Reply;

namespace {

// Drives the download, lookup and update coroutines to their end and checks the value or exception
// each leaves, together with the requests in the simulator's log. downloadStart launches a task
// and returns a shared outcome at once, for tests that must act while it runs; downloadAwait adds
// the wait. errorText and httpKind then unpack the stored exception. Fixtures send a service to
// the simulator where an answer is wanted and to a closed port where a refusal is wanted. Answers
// have to be scripted before the task that asks for them is started.
template <typename T>
struct DownloadOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    // Set after value or error has been stored, so a waiter that sees it may read both.
    bool done = false;
};

// Task and outcome go into the inner coroutine as parameters, because parameters are kept in the
// coroutine's own frame. Captures would belong to the temporary lambda, which is gone at the first
// suspension. Caller and frame each hold the outcome through the shared pointer, so a caller may
// stop waiting without leaving the coroutine a dangling target.
template <typename T>
std::shared_ptr<DownloadOutcome<T>> downloadStart(QCoro::Task<T> task)
{
    auto out = std::make_shared<DownloadOutcome<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<DownloadOutcome<T>> r) -> QCoro::Task<> {
        try {
            r->value.emplace(co_await std::move(t));
        } catch (...) {
            r->error = std::current_exception();
        }
        r->done = true;
    }(std::move(task), out);
    return out;
}

// The outcome stores its value in an optional, which cannot hold void. The wrapper turns a normal
// end into true, and an exception passes through to error as before.
std::shared_ptr<DownloadOutcome<bool>> downloadStartVoid(QCoro::Task<> task)
{
    return downloadStart([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    }(std::move(task)));
}

// When the time runs out, the expectation fails and a copy with neither value nor error is
// returned. Callers therefore assert on the one they need before reading it.
template <typename T>
DownloadOutcome<T> downloadAwait(QCoro::Task<T> task, int ms = 15000)
{
    auto out = downloadStart(std::move(task));
    EXPECT_TRUE(testutil::waitUntil([out] { return out->done; }, ms));
    return *out;
}

// Needs a pointer that holds an exception, since rethrowing a null one is undefined. In the
// assertions it is streamed as a message, and that part runs only when the assertion has failed.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return exceptionText(e);
    }
    return {};
}

// Gives nothing for exceptions of another type. The tests use this to tell a raw client error from
// one that was already turned into a text for the user.
std::optional<HttpError::Kind> httpKind(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &e) {
        return e.kind();
    } catch (...) {
    }
    return std::nullopt;
}

QString deadBase()
{
    // Takes a free port and closes it again, so that a connection to the address is refused at
    // once and no test has to sit out a time-out.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Each service entry is the name of an answer shape, a blank and an address, and the name returns
// as the last part of the path. The shape "ipCc" thus becomes "ipCc", a blank and the simulator's
// base followed by /ip/ipCc, which lets a test override each service by its name.
RequestEnv envFor(const PanelSim &sim, const QStringList &shapes)
{
    RequestEnv env;
    env.browserUserAgent = QStringLiteral("test-browser");
    env.coreUserAgent = [] { return QStringLiteral("core-ua"); };
    env.appVersion = []() -> std::optional<QString> { return QStringLiteral("1.4.0"); };
    env.remoteSubscribeUa = []() -> std::optional<QString> { return std::nullopt; };
    env.uaExtraTag = [] { return QString(); };
    QStringList entries;
    for (const QString &shape : shapes)
        entries << shape + QLatin1Char(' ') + sim.httpBase() + QStringLiteral("/ip/") + shape;
    env.ipServices = RequestEnv::ipServicesFrom(entries);
    return env;
}

} // namespace

// ---------------------------------------------------------------------------
// subscription download and the IP race

class DownloadService : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        sim.fixture()["subscriptions"]["a"] =
            Json{{"body", "proxies: []"},
                 {"headers", {{"content-disposition", "attachment; filename=a.yaml"}, {"subscription-userinfo", "upload=1; download=2"}}}};
        // One answer shape per service (the simulator's IP lookup route).
        sim.fixture()["ip"] = Json{{"ipCountry", Json{{"ip", "203.0.113.7"}, {"country", "NL"}}},
                                   {"queryCountryCode", Json{{"query", "203.0.113.7"}, {"countryCode", "NL"}}},
                                   {"ipCc", Json{{"ip", "203.0.113.7"}, {"cc", "NL"}}}};
        request = std::make_unique<Request>(envFor(sim, {"ipCountry", "ipCountryCode", "queryCountryCode", "ipCc"}));
        // Short limits keep the cases with a stalled answer quick: two time-outs in a row cost
        // about 800 ms.
        request->subscriptionClient().options().connectTimeoutMs = 400;
        request->subscriptionClient().options().receiveTimeoutMs = 400;
    }
    QString sub(const char *name) const { return sim.httpBase() + QStringLiteral("/sub/") + QLatin1String(name); }

    PanelSim sim;
    std::unique_ptr<Request> request;
};

TEST_F(DownloadService, SubscriptionDownloadCarriesUserAgentAndHeaders)
{
    const auto out = downloadAwait(request->getFileResponseForUrl(sub("a")));
    ASSERT_TRUE(out.value) << errorText(out.error).toStdString();
    EXPECT_EQ(out.value->bytes, QByteArray("proxies: []"));
    EXPECT_EQ(out.value->header("subscription-userinfo").value_or(""), QByteArray("upload=1; download=2"));
    EXPECT_EQ(out.value->header("content-disposition").value_or(""), QByteArray("attachment; filename=a.yaml"));
    const auto log = sim.requestsTo(QStringLiteral("/sub/a"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(QString::fromUtf8(log[0].request.header("User-Agent")), request->subscriptionUserAgent());
    EXPECT_TRUE(request->subscriptionUserAgent().contains(QStringLiteral("1.4.0")));
}

TEST_F(DownloadService, SubscriptionErrorMap)
{
    const auto &l10n = appLocalizations();
    struct Case {
        const char *name;
        QList<Reply> replies; // overrides, one request each
        int attempts;
        std::optional<QString> text; // thrown text, else the client error
        std::optional<HttpError::Kind> kind;
    };
    Reply ok = Reply::text("second");
    // Over the profile bound, announced: nothing of the body is read, and
    // the user reads why.
    Reply announced = Reply::text("x");
    // One byte over the bound is the smallest length to be refused. The body itself is a single
    // byte, so the refusal can come from the announced length alone.
    announced.declaredLength = Request::kProfileDownloadMaxBytes + 1;
    const QList<Case> cases{
        {"announced over the profile bound", {announced}, 1, l10n.configDataTooLarge(), std::nullopt},
        {"404 after one attempt", {Reply::text("gone", 404)}, 1, l10n.networkException() + QStringLiteral(" (HTTP 404)"), std::nullopt},
        {"time-out then success", {Reply::of(Reply::Mode::stall), ok}, 2, std::nullopt, std::nullopt},
        {"two time-outs", {Reply::of(Reply::Mode::stall), Reply::of(Reply::Mode::stall)}, 2, l10n.networkException() + QStringLiteral(" (timeout)"),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearOverrides();
        // The log is emptied for each case, as the attempts counted below must be its own.
        sim.clearLog();
        // One scripted answer per attempt.
        auto replies = std::make_shared<QList<Reply>>(c.replies);
        // The handler stays registered after the loop turn ends, so it shares ownership of the
        // list instead of referring to a local variable. A request beyond the script is still
        // answered, and the count of attempts then exposes it.
        sim.route("GET", QStringLiteral("/sub/seq"), [replies](const panelsim::Request &) {
            if (replies->isEmpty())
                return Reply::text("second");
            return replies->takeFirst();
        });
        const auto out = downloadAwait(request->getFileResponseForUrl(sub("seq")));
        EXPECT_EQ(sim.countOf(QStringLiteral("/sub/seq")), c.attempts);
        // A row with neither text nor kind expects success. In the time-out row the stalled first
        // attempt is followed by "second", which proves that the retry's body is the one
        // delivered.
        if (!c.text && !c.kind) {
            ASSERT_TRUE(out.value) << errorText(out.error).toStdString();
            EXPECT_EQ(out.value->bytes, QByteArray("second"));
            continue;
        }
        ASSERT_TRUE(out.error);
        if (c.text) {
            EXPECT_EQ(errorText(out.error), *c.text);
            // Status and time-out errors must arrive as readable texts, so no HttpError may be
            // left for the caller.
            EXPECT_FALSE(httpKind(out.error));
        }
        if (c.kind)
            EXPECT_EQ(httpKind(out.error), c.kind);
    }
}

// A profile over the bound without a length is cut as it arrives, before it
// is held whole, with the text the user reads; one just below it imports.
TEST_F(DownloadService, ProfilesOverTheBoundAreRefusedWithTheirMessage)
{
    // The body is now about as large as the bound, and the 400 ms from SetUp could cut it off
    // before the size does.
    request->subscriptionClient().options().receiveTimeoutMs = 20'000;
    Reply counted = Reply::text(QByteArray(Request::kProfileDownloadMaxBytes + 64 * 1024, 'p'));
    // Chunked transfer announces no length, so the size has to be counted while the data arrives.
    // The body is 64 KiB too long; its counterpart below stays 1 KiB under the bound.
    counted.mode = Reply::Mode::chunked;
    sim.setOverride(QStringLiteral("/sub/big"), counted);
    const auto over = downloadAwait(request->getFileResponseForUrl(sub("big")));
    ASSERT_TRUE(over.error);
    EXPECT_EQ(errorText(over.error), appLocalizations().configDataTooLarge());
    // A refusal for size must not be tried again, unlike a time-out.
    EXPECT_EQ(sim.countOf(QStringLiteral("/sub/big")), 1);

    Reply within = Reply::text(QByteArray(Request::kProfileDownloadMaxBytes - 1024, 'p'));
    within.mode = Reply::Mode::chunked;
    sim.setOverride(QStringLiteral("/sub/within"), within);
    const auto taken = downloadAwait(request->getFileResponseForUrl(sub("within")));
    ASSERT_TRUE(taken.value) << errorText(taken.error).toStdString();
    EXPECT_EQ(taken.value->bytes.size(), Request::kProfileDownloadMaxBytes - 1024);
}

TEST_F(DownloadService, ConnectionErrorIsRetriedOnceThenPassedOn)
{
    const auto out = downloadAwait(request->getFileResponseForUrl(deadBase() + QStringLiteral("/sub/a")));
    ASSERT_TRUE(out.error);
    // A connection error keeps its own type and kind, in contrast to the status and time-out
    // errors above, which become texts.
    EXPECT_EQ(httpKind(out.error), HttpError::Kind::connectionError);
}

TEST_F(DownloadService, IpRaceFirstUsableAnswerWins)
{
    // Three services fail (status, unreadable shape, stall); one answers.
    sim.setOverride(QStringLiteral("/ip/ipCountry"), Reply::text("busy", 503));
    sim.setOverride(QStringLiteral("/ip/ipCountryCode"), Reply::json(Json{{"address", "x"}}));
    sim.setOverride(QStringLiteral("/ip/queryCountryCode"), Reply::of(Reply::Mode::stall));
    // The race cancels the caller's token once it has a winner. A token therefore serves one
    // lookup, and each call needs a new one.
    CancelToken token;
    const auto out = downloadAwait(request->checkIp(token));
    ASSERT_TRUE(out.value);
    EXPECT_TRUE(out.value->isSuccess());
    ASSERT_TRUE(out.value->data);
    EXPECT_EQ(out.value->data->ip, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(out.value->data->countryCode, QStringLiteral("NL"));
    EXPECT_TRUE(token.isCancelled()); // the stalled lookup is stopped
}

TEST_F(DownloadService, IpRaceAllFailedAndCancelled)
{
    for (const char *shape : {"ipCountry", "ipCountryCode", "queryCountryCode"})
        sim.setOverride(QStringLiteral("/ip/") + QLatin1String(shape), Reply::text("no", 500));
    sim.setOverride(QStringLiteral("/ip/ipCc"), Reply::text("not json at all", 200));
    const auto all = downloadAwait(request->checkIp(CancelToken()));
    ASSERT_TRUE(all.value);
    // No usable answer still counts as success, with the data left empty. A cancelled lookup,
    // further down, is the case that reports no success, so callers have to test both.
    EXPECT_TRUE(all.value->isSuccess());
    EXPECT_FALSE(all.value->data);

    sim.clearOverrides();
    for (const char *shape : {"ipCountry", "ipCountryCode", "queryCountryCode", "ipCc"})
        sim.setOverride(QStringLiteral("/ip/") + QLatin1String(shape), Reply::of(Reply::Mode::stall));
    CancelToken token;
    auto pending = downloadStart(request->checkIp(token));
    // Waits until the service named last in the list has been asked, so the cancel meets a race
    // that is really running.
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(QStringLiteral("/ip/ipCc")) > 0; }, 5000));
    token.cancel();
    ASSERT_TRUE(testutil::waitUntil([pending] { return pending->done; }, 5000));
    ASSERT_TRUE(pending->value);
    EXPECT_FALSE(pending->value->isSuccess());
    EXPECT_EQ(pending->value->message, QStringLiteral("cancelled"));
}

// ---------------------------------------------------------------------------
// More links and asset addresses

namespace {
Json moreConfig()
{
    return json::parse(QByteArray(R"({"groups": [{"name": "Help", "list": [
        {"text": "Docs", "icon": "", "link": "https://docs.example"},
        {"text": "Chat", "icon": "https://i.example/c.png", "link": "https://chat.example", "needConnected": true}]}]})"));
}
} // namespace

TEST(MoreLinks, ReadingRules)
{
    const auto config = MoreLinkConfig::fromJson(moreConfig());
    ASSERT_TRUE(config);
    ASSERT_EQ(config->groups.size(), 1);
    ASSERT_EQ(config->groups[0].list.size(), 2);
    EXPECT_FALSE(config->groups[0].list[0].needConnected);
    EXPECT_TRUE(config->groups[0].list[1].needConnected);
    // Written out again, the configuration keeps the group, the entry order and the link.
    EXPECT_EQ(config->toJson()["groups"][0]["list"][1]["link"], "https://chat.example");

    // One entry without its icon key makes the whole configuration unreadable; the entry is not
    // just skipped.
    Json noIcon = moreConfig();
    noIcon["groups"][0]["list"][0].erase("icon");
    EXPECT_FALSE(MoreLinkConfig::fromJson(noIcon));
    Json badFlag = moreConfig();
    // The flag may be missing, as in the first entry of the sample, but when present it must be a
    // boolean. The string "yes" is not converted and refuses the whole configuration.
    badFlag["groups"][0]["list"][0]["needConnected"] = "yes";
    EXPECT_FALSE(MoreLinkConfig::fromJson(badFlag));
    EXPECT_FALSE(MoreLinkConfig::fromJson(Json{{"groups", Json::array({1})}}));
}

TEST(MoreLinks, WebAndDnsSources)
{
    PanelSim sim;
    ASSERT_TRUE(sim.start());
    sim.fixture()["oss"]["more"] = Json{{"form", "plain"}, {"config", moreConfig()}};
    sim.fixture()["oss"]["more.dns.example"] = Json{{"form", "base64"}, {"config", moreConfig()}};
    // The first resolver refuses the connection and the second is the simulator, so each DNS name
    // below also exercises the change from one to the other.
    const MoreLinkSettings settings{deadBase(), sim.httpBase()};

    const auto web = downloadAwait(fetchMoreLinkConfig(sim.httpBase() + QStringLiteral("/oss/more"), settings));
    // Two levels are tested here: the outer optional says that the task ended without an
    // exception, the inner one that a configuration was found. A missing source passes the first
    // and fails the second.
    ASSERT_TRUE(web.value && *web.value);
    EXPECT_EQ((*web.value)->groups[0].name, QStringLiteral("Help"));

    const auto missing = downloadAwait(fetchMoreLinkConfig(sim.httpBase() + QStringLiteral("/oss/none"), settings));
    ASSERT_TRUE(missing.value);
    EXPECT_FALSE(*missing.value);

    // Base64 of JSON split into several quoted strings; AliDNS dead, Cloudflare answers.
    const auto dns = downloadAwait(fetchMoreLinkConfig(QStringLiteral("more.dns.example"), settings));
    ASSERT_TRUE(dns.value && *dns.value);
    EXPECT_EQ((*dns.value)->groups[0].list.size(), 2);
    const auto queries = sim.requestsTo(QStringLiteral("/dns-query"));
    ASSERT_FALSE(queries.isEmpty());
    EXPECT_EQ(queries[0].request.header("accept"), QByteArray("application/dns-json"));

    const auto nothing = downloadAwait(fetchMoreLinkConfig(QStringLiteral("unknown.dns.example"), settings));
    ASSERT_TRUE(nothing.value);
    EXPECT_FALSE(*nothing.value);
    EXPECT_FALSE(*downloadAwait(fetchMoreLinkConfig(QString(), settings)).value);
}

TEST(MoreLinks, AssetAddresses)
{
    struct Case {
        std::optional<QString> path;
        std::optional<QString> base;
        std::optional<QString> expected;
    };
    const QString base = QStringLiteral("https://panel.example:8443/api/v1");
    // Data and web addresses pass trimmed and with their case kept, even without a base. Port 8443
    // stays in the result while 443, the default for https, is dropped. A relative path without a
    // base has nothing to resolve against and gives no address.
    const QList<Case> cases{
        {QStringLiteral(" data:image/png;base64,AA "), std::nullopt, QStringLiteral("data:image/png;base64,AA")},
        {QStringLiteral("HTTPS://cdn.example/X.png"), std::nullopt, QStringLiteral("HTTPS://cdn.example/X.png")},
        {QStringLiteral("img/pay.png"), base, QStringLiteral("https://panel.example:8443/img/pay.png")},
        {QStringLiteral("/img/pay.png"), QStringLiteral("https://panel.example:443/api/v1"), QStringLiteral("https://panel.example/img/pay.png")},
        {QStringLiteral("img/pay.png"), std::nullopt, std::nullopt},
        {QStringLiteral("   "), base, std::nullopt},
        {std::nullopt, base, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolvePanelStaticAssetUrlAgainst(c.path, c.base), c.expected) << c.path.value_or("<null>").toStdString();
}

// ---------------------------------------------------------------------------
// update check

TEST(UpdateDescription, PlatformNarrowingAndVersionTable)
{
    const Json base{{"version", "1.3.0"}, {"body", "notes"}, {"download_url", "https://d.example/a.dmg"}, {"forceUpdate", "TRUE"}};
    // A platform table without an entry for macos means no update here, even though the top level
    // has a version and a link of its own. An empty table, below, is treated as if there were
    // none.
    Json onlyOther = base;
    onlyOther["platforms"] = Json{{"windows", Json{{"version", "9.0.0"}}}};
    EXPECT_FALSE(AppUpdateService::updateInfoOrNull(AppUpdateService::extractPlatformSpecificUpdateInfo(onlyOther)));
    Json empty = base;
    empty["platforms"] = Json::object();
    EXPECT_EQ(AppUpdateService::extractPlatformSpecificUpdateInfo(empty)["version"], "1.3.0");
    // The platform entry replaces the link, and the version it lacks comes from the top level. Its
    // forceUpdate of false loses against the "TRUE" outside, which is read as a boolean whatever
    // its case.
    Json mac = base;
    mac["platforms"] = Json{{"macos", Json{{"download_url", "https://d.example/mac.dmg"}, {"forceUpdate", false}}}};
    const Json info = AppUpdateService::extractPlatformSpecificUpdateInfo(mac);
    EXPECT_EQ(info["download_url"], "https://d.example/mac.dmg");
    EXPECT_EQ(info["version"], "1.3.0");
    EXPECT_EQ(info["forceUpdate"], true); // only the top level decides
    EXPECT_EQ(AppUpdateService::extractPlatformSpecificUpdateInfo(Json{{"version", "2"}})["body"],
              appLocalizations().newVersionReleased().toStdString());

    struct Case {
        Json version;
        const char *running;
        bool update;
    };
    // A leading v is ignored and the build number counts, so 1.2.0+5 is newer than 1.2.0+4. Text
    // that is no version gives no update, while the bare number 2 is accepted.
    const QList<Case> table{
        {"v1.2.0", "1.2.0", false}, {"1.2.0+5", "1.2.0+4", true}, {"1.3.0", "1.2.9", true},
        {"1.1.0", "1.2.0", false},  {"beta", "1.2.0", false},     {2, "1.2.0", true},
    };
    for (const Case &c : table) {
        Json information = AppUpdateService::extractPlatformSpecificUpdateInfo(Json{{"version", c.version}, {"forceUpdate", 1}});
        // Decides and converts in one step: an empty result means nothing newer, otherwise the map
        // uses the keys the rest of the update code reads, with the version repeated as tag_name.
        const auto map = AppUpdateService::interfaceMapFor(information, QString::fromLatin1(c.running));
        EXPECT_EQ(map.has_value(), c.update) << c.version.dump() << " vs " << c.running;
        if (map) {
            EXPECT_EQ((*map)["tag_name"], (*map)["version"]);
            EXPECT_EQ((*map)["forceUpdate"], true);
            EXPECT_EQ((*map)["html_url"], "");
            EXPECT_TRUE((*map)["download_url"].is_null());
        }
    }
}

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        dead = deadBase();
    }

    // A remote configuration at /oss/cfg with the given extra keys, and the
    // services reading it.
    std::unique_ptr<AppUpdateService> serviceWith(const Json &extra, const QString &running = QStringLiteral("1.2.0"))
    {
        Json config{{"hosts", Json::array({"https://panel.example"})}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            config[it.key()] = it.value();
        sim.fixture()["oss"]["cfg"] = Json{{"form", "plain"}, {"config", config}};
        ConfigSourceSettings settings;
        settings.sources = {sim.httpBase() + QStringLiteral("/oss/cfg")};
        settings.aliDnsBase = dead;
        settings.dnsPodBase = dead;
        settings.cloudflareBase = sim.httpBase();
        // The update service gets a raw pointer to this object, and the next call of serviceWith
        // replaces it. A test must therefore finish with one service before it builds another.
        config_ = std::make_unique<ConfigService>(settings, &prefs, &secure);
        // The built-in source follows the same pattern as the configured ones: a web address
        // first, then a resolver that refuses and one that is the simulator.
        UpdateSourceSettings sources{sim.httpBase() + QStringLiteral("/oss/fallback"), dead, sim.httpBase()};
        return std::make_unique<AppUpdateService>(sources, config_.get(), [running] { return running; });
    }

    void publish(const char *name, const Json &description, const char *form = "plain")
    {
        sim.fixture()["oss"][name] = Json{{"form", form}, {"config", description}};
    }

    // Flattens two results into one. No update comes back as an empty optional without a failure,
    // while an exception or a wait that ran out fails the expectation first and then looks the
    // same to the caller.
    std::optional<Json> check(AppUpdateService &service)
    {
        const auto out = downloadAwait(service.checkForUpdate());
        EXPECT_TRUE(out.value);
        return out.value ? *out.value : std::nullopt;
    }

    PanelSim sim;
    QString dead;
    QTemporaryDir dir;
    Preferences prefs{dir.path()};
    PrefsCipher cipher{[] { return QByteArray(32, 'k'); }};
    SecurePreferences secure{&prefs, &cipher};
    std::unique_ptr<ConfigService> config_;
};

TEST_F(UpdateCheck, SourcesInOrder)
{
    // The version numbers name the source: 9.0.0 is the embedded description, 1.3.0 the web source
    // and 1.5.0 the built-in one. Since 9.0.0 is the highest, a wrong choice by version instead of
    // by order would show.
    const Json embedded{{"version", "9.0.0"}, {"download_url", "https://d.example/embedded.dmg"}};
    publish("upd", Json{{"version", "1.3.0"}, {"download_url", "https://d.example/web.dmg"}, {"sha256", "ab"}}, "aes");
    publish("noversion", Json{{"body", "x"}});
    publish("fallback", Json{{"version", "1.5.0"}});

    // A web source wins over the embedded description.
    auto web = serviceWith(Json{{"UpdateUrl", (sim.httpBase() + QStringLiteral("/oss/upd")).toStdString()}, {"appUpdate", embedded}});
    auto map = check(*web);
    ASSERT_TRUE(map);
    EXPECT_EQ((*map)["version"], "1.3.0");
    EXPECT_EQ((*map)["sha256"], "ab");
    // The update request carries no panel token and is asked once: no replay.
    EXPECT_EQ(sim.countOf(QStringLiteral("/oss/upd")), 1);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("/oss/upd"))[0].request.header("Authorization"), QByteArray());

    // A web description without a version gives nothing, embedded or not.
    auto noVersion = serviceWith(Json{{"UpdateUrl", (sim.httpBase() + QStringLiteral("/oss/noversion")).toStdString()}, {"appUpdate", embedded}});
    // A web source that answered badly ends the check. The embedded 9.0.0 would be newer than the
    // running 1.2.0, so an empty result proves that it was left alone.
    EXPECT_FALSE(check(*noVersion));

    // An unreachable web source gives nothing and is not failed over.
    auto unreachable = serviceWith(Json{{"UpdateUrl", (dead + QStringLiteral("/u")).toStdString()}, {"appUpdate", embedded}});
    EXPECT_FALSE(check(*unreachable));

    // A DNS name with nothing decodable falls back to the embedded description.
    auto dns = serviceWith(Json{{"UpdateUrl", "nothing.dns.example"}, {"appUpdate", embedded}});
    map = check(*dns);
    ASSERT_TRUE(map);
    EXPECT_EQ((*map)["version"], "9.0.0");

    // A DNS name carrying the description.
    auto dnsHit = serviceWith(Json{{"UpdateUrl", "upd"}});
    map = check(*dnsHit);
    ASSERT_TRUE(map);
    EXPECT_EQ((*map)["download_url"], "https://d.example/web.dmg");

    // Neither: the built-in fallback source.
    auto fallback = serviceWith(Json::object());
    map = check(*fallback);
    ASSERT_TRUE(map);
    EXPECT_EQ((*map)["version"], "1.5.0");
}

// Only a web address leaves the app when the user presses "Update": https
// always, plain http only when the description itself came over http. Files,
// shares, other programs' schemes and scripts are taken out of the answer.
TEST_F(UpdateCheck, OnlyWebDownloadLinksLeaveTheApp)
{
    struct Case {
        const char *link;
        bool overHttps;
        bool overHttp;
    };
    // The second and third columns differ in one row, the plain http link. A description found
    // through a DNS name is held to the https column, as the third check in the loop shows.
    const Case cases[] = {
        {"https://d.example/a.dmg", true, true},
        {"HTTPS://d.example/page", true, true},
        {"http://d.example/a.dmg", false, true},
        {"file:///Applications/Calculator.app", false, false},
        {"smb://share.example/pub/a.dmg", false, false},
        {"ftp://d.example/a.dmg", false, false},
        {"javascript:alert(1)", false, false},
        {"x-other-app://run?cmd=1", false, false},
        {"https:///no-host", false, false},
        {"/relative/a.dmg", false, false},
    };
    for (const Case &c : cases) {
        const QString link = QString::fromLatin1(c.link);
        EXPECT_EQ(AppUpdateService::isAllowedUpdateLink(link, QStringLiteral("https://u.example/update.json")), c.overHttps) << c.link;
        EXPECT_EQ(AppUpdateService::isAllowedUpdateLink(link, QStringLiteral("http://u.example/update.json")), c.overHttp) << c.link;
        EXPECT_EQ(AppUpdateService::isAllowedUpdateLink(link, QStringLiteral("update.dns.example")), c.overHttps) << c.link;
    }

    // Through the service: the http source keeps its http link, a hostile
    // link of the embedded description is dropped as if none were published.
    publish("upd-http", Json{{"version", "1.3.0"}, {"download_url", "http://d.example/web.dmg"}});
    auto overHttp = serviceWith(Json{{"UpdateUrl", (sim.httpBase() + QStringLiteral("/oss/upd-http")).toStdString()}});
    auto map = check(*overHttp);
    ASSERT_TRUE(map);
    EXPECT_EQ((*map)["download_url"], "http://d.example/web.dmg");
    // The plain http link is in this list too. The simulator serves the configuration itself over
    // http, yet an embedded description gets the strict rule.
    for (const char *hostile : {"file:///etc/passwd", "smb://share.example/a.dmg", "x-other-app://run", "javascript:alert(1)",
                                "ftp://d.example/a.dmg", "http://d.example/a.dmg"}) {
        auto embedded = serviceWith(Json{{"appUpdate", Json{{"version", "9.0.0"}, {"download_url", hostile}}}});
        map = check(*embedded);
        ASSERT_TRUE(map) << hostile;
        // Just the link is dropped. The update is still reported, so the user learns of the new
        // version without a download to start.
        EXPECT_TRUE((*map)["download_url"].is_null()) << hostile;
        EXPECT_EQ((*map)["html_url"], "") << hostile;
    }
}

TEST_F(UpdateCheck, VersionCompareAgainstRunning)
{
    struct Case {
        Json description;
        const char *running;
        bool update;
        bool forced;
    };
    // The running version may carry a leading v as well. In the last row forceUpdate stands in the
    // platform entry, where it has no effect, so the update is offered but not forced.
    const QList<Case> cases{
        {Json{{"version", "1.3.0"}}, "1.2.0", true, false},
        {Json{{"version", "v1.2.0"}}, "1.2.0", false, false},
        {Json{{"version", "latest"}}, "1.2.0", false, false},
        {Json{{"version", "1.2.1"}, {"forceUpdate", "TRUE"}}, "v1.2.0", true, true},
        {Json{{"version", "1.2.1"}, {"forceUpdate", 1}}, "1.2.0", true, true},
        {Json{{"version", "1.2.1"}, {"platforms", Json{{"macos", Json{{"forceUpdate", true}}}}}}, "1.2.0", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description.dump());
        publish("upd", c.description);
        auto service = serviceWith(Json{{"UpdateUrl", (sim.httpBase() + QStringLiteral("/oss/upd")).toStdString()}},
                                   QString::fromLatin1(c.running));
        const auto map = check(*service);
        EXPECT_EQ(map.has_value(), c.update);
        if (map)
            EXPECT_EQ((*map)["forceUpdate"], c.forced);
    }
}

namespace {

// Writes each call into one list as text, which lets a test compare order and arguments in a
// single step. The dialog answers at once with accept, so the flow runs through without a window.
class RecordingUi : public UpdateUi {
public:
    void showMessage(const QString &title, const QString &text) override { events << QStringLiteral("message:") + title + QLatin1Char('|') + text; }
    void showMainWindow() override { events << QStringLiteral("window"); }
    QCoro::Task<bool> showAppUpdateDiscoverDialog(QString body, bool force, QString version) override
    {
        events << QStringLiteral("dialog:%1|%2|%3").arg(body, force ? "force" : "optional", version);
        co_return accept;
    }
    QCoro::Task<> handleAppUpdateDownload(QString url, bool force, QString version, QString sha256) override
    {
        // Recorded before the throw, so a download that fails still shows up as attempted.
        events << QStringLiteral("download:%1|%2|%3|%4").arg(url, force ? "force" : "optional", version, sha256);
        if (failDownload)
            throw MessageException(QStringLiteral("disk full"));
        co_return;
    }
    QStringList events;
    bool accept = true;
    bool failDownload = false;
};

} // namespace

TEST(UpdateFlowTest, ResultHandlingAndAutomaticCheck)
{
    const auto &l10n = appLocalizations();
    RecordingUi ui;
    bool autoCheck = true;
    bool silent = true;
    int checks = 0;
    int ensures = 0;
    const Json map{{"version", "1.3.0"}, {"body", "notes"}, {"download_url", "https://d.example/a.dmg"}, {"sha256", "cd"}, {"forceUpdate", true}};
    // The hooks hold references to the locals above. Changing autoCheck or silent later steers the
    // same flow object, and the counters show which hooks it called.
    UpdateFlow flow(&ui, UpdateFlow::Hooks{[&] { return autoCheck; }, [&] { return silent; },
                                           [&]() -> QCoro::Task<> {
                                               ++ensures;
                                               co_return;
                                           },
                                           [&]() -> QCoro::Task<std::optional<Json>> {
                                               ++checks;
                                               co_return std::optional<Json>(map);
                                           }});

    // The coroutine reads flow through the captures of a temporary lambda, which lives to the end
    // of this statement. downloadAwait waits within the same statement; splitting start and wait
    // in two would leave the captures dangling.
    ASSERT_TRUE(downloadAwait(([&]() -> QCoro::Task<bool> { co_await flow.checkUpdateResultHandle(std::nullopt, true); co_return true; })()).value);
    ASSERT_TRUE(downloadAwait(([&]() -> QCoro::Task<bool> { co_await flow.checkUpdateResultHandle(std::nullopt, false); co_return true; })()).value);
    // Two empty results were handled and one message was left, so the flag decides whether the
    // user hears about it.
    EXPECT_EQ(ui.events, QStringList{QStringLiteral("message:") + l10n.checkUpdate() + QLatin1Char('|') + l10n.checkUpdateError()});

    ui.events.clear();
    ui.failDownload = true;
    downloadAwait(([&]() -> QCoro::Task<bool> { co_await flow.checkUpdateResultHandle(std::optional<Json>(map), true); co_return true; })());
    // The failure comes last: window, dialog and download have happened by then, and the thrown
    // text ends up inside the message.
    EXPECT_EQ(ui.events, (QStringList{QStringLiteral("window"), QStringLiteral("dialog:notes|force|1.3.0"),
                                      QStringLiteral("download:https://d.example/a.dmg|force|1.3.0|cd"),
                                      QStringLiteral("message:") + l10n.checkUpdate() + QLatin1Char('|') +
                                          l10n.checkUpdateProcessFailed(QStringLiteral("disk full"))}));

    // The automatic check waits 600 ms, reads the setting, and shows no
    // failure to the user.
    ui.events.clear();
    silent = false;
    FakeClock clock;
    auto automatic = downloadStartVoid(flow.scheduleAutoCheckUpdateAfterUiReady());
    // One millisecond short of the delay, so no check may have run yet. The next step completes
    // the 600 ms.
    clock.advance(599);
    EXPECT_EQ(checks, 0);
    clock.advance(1);
    ASSERT_TRUE(testutil::waitUntil([automatic] { return automatic->done; }, 5000));
    EXPECT_EQ(ensures, 1);
    EXPECT_EQ(checks, 1);
    // failDownload is still set, so this download fails as well. The missing message entry is the
    // point of the comparison.
    EXPECT_EQ(ui.events, (QStringList{QStringLiteral("dialog:notes|force|1.3.0"), QStringLiteral("download:https://d.example/a.dmg|force|1.3.0|cd")}));

    autoCheck = false;
    auto off = downloadStartVoid(flow.scheduleAutoCheckUpdateAfterUiReady());
    clock.advance(600);
    ASSERT_TRUE(testutil::waitUntil([off] { return off->done; }, 5000));
    EXPECT_EQ(checks, 1);
}

// ---------------------------------------------------------------------------
// installer files

TEST(InstallerNames, AddressesAndFileNames)
{
    // Blanks around the address and capitals in the extension are tolerated. The next line shows
    // that a file name in the query counts as well as one in the path.
    EXPECT_TRUE(isDirectInstallerUrl(QStringLiteral(" https://d.example/Dravik.DMG ")));
    EXPECT_TRUE(isDirectInstallerUrl(QStringLiteral("https://d.example/get?filename=setup.pkg")));
    EXPECT_FALSE(isDirectInstallerUrl(QStringLiteral("https://d.example/latest")));
    EXPECT_FALSE(isDirectInstallerUrl(QStringLiteral("ftp://d.example/a.dmg")));
    // Only the last part of the name survives, so the parent folders in "../../x.dmg" cannot lead
    // out of the download folder. The name ".." is no file name at all, and the next parameter is
    // tried instead.
    EXPECT_EQ(installerFileNameFromUrl(QStringLiteral("https://d.example/get?filename=../../x.dmg"), QStringLiteral("f")), QStringLiteral("x.dmg"));
    EXPECT_EQ(installerFileNameFromUrl(QStringLiteral("https://d.example/get?file=..&name=b.dmg"), QStringLiteral("f")), QStringLiteral("b.dmg"));
    EXPECT_EQ(installerFileNameFromUrl(QStringLiteral("https://d.example/dir/"), QStringLiteral("f")), QStringLiteral("f"));
    EXPECT_EQ(installerFileNameFromUrl(QStringLiteral("https://d.example/dl/c.dmg"), QStringLiteral("f")), QStringLiteral("c.dmg"));
    // Letters, digits and dots are kept, while the plus sign, the blank and the slash each become
    // an underscore.
    EXPECT_EQ(installerFallbackFileName(QStringLiteral("1.2.0+5 beta/1")), QStringLiteral("Dravik_1.2.0_5_beta_1.dmg"));
}

class InstallerDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        sim.fixture()["installers"]["app.dmg"] = std::string(payload.constData(), payload.size());
        folder = dir.filePath(QStringLiteral("updates"));
    }
    // Leaving out the digest means the right one for the payload. A case that wants none must
    // change the returned object afterwards, as the "no digest" case does. The progress callback
    // writes into the fixture, so reports add up until a test clears them.
    InstallerDownload make(const QString &url, QString sha = {})
    {
        InstallerDownload d;
        d.url = url;
        d.fileName = QStringLiteral("app.dmg");
        d.sha256 = sha.isEmpty() ? digest : sha;
        d.folder = folder;
        d.progress = [this](qint64 received, qint64 total) { progress.push_back({received, total}); };
        return d;
    }
    QStringList leftovers() const { return QDir(folder).entryList(QDir::Files); }

    PanelSim sim;
    QTemporaryDir dir;
    QString folder;
    QByteArray payload = QByteArray("installer-bytes-").repeated(4096);
    // Computed from payload when the fixture is built, so it has to stay declared after it. The
    // payload is 16 bytes repeated 4096 times, 65,536 in all.
    QString digest = QString::fromLatin1(QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex());
    QList<std::pair<qint64, qint64>> progress;
};

TEST_F(InstallerDownloadTest, VerifiedDownloadReplacesOlderFile)
{
    QDir().mkpath(folder);
    // A file of the same name is already there. The download must replace it, and it must not
    // choose another name or stop.
    QFile old(QDir(folder).filePath(QStringLiteral("app.dmg")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // Through three redirects.
    const QString target = sim.httpsBase() + QStringLiteral("/installer/app.dmg");
    // The target is an address inside a query, so it is percent-encoded to keep its own separators
    // from being read as part of the outer one.
    const QString url = sim.httpsBase() + QStringLiteral("/redirect?left=2&to=") + QString::fromLatin1(QUrl::toPercentEncoding(target));
    const auto out = downloadAwait(downloadInstallerFile(make(url)));
    ASSERT_TRUE(out.value) << errorText(out.error).toStdString();
    EXPECT_EQ(*out.value, QDir(folder).filePath(QStringLiteral("app.dmg")));
    QFile done(*out.value);
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_EQ(done.readAll(), payload);
    // One name in the folder means that the temporary file was renamed and not copied.
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("app.dmg")});
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), (std::pair<qint64, qint64>{payload.size(), payload.size()}));

    // Without a length the total is reported as 0.
    progress.clear();
    const auto chunked = downloadAwait(downloadInstallerFile(make(target + QStringLiteral("?chunked=1"))));
    ASSERT_TRUE(chunked.value) << errorText(chunked.error).toStdString();
    ASSERT_FALSE(progress.isEmpty());
    for (const auto &[received, total] : progress)
        EXPECT_GE(total, 0); // an unknown length is reported as 0
}

TEST_F(InstallerDownloadTest, RefusedDownloadsLeaveNoFile)
{
    const QString good = sim.httpsBase() + QStringLiteral("/installer/app.dmg");
    struct Case {
        const char *name;
        InstallerDownload download;
        const char *text; // expected part of the failure
    };
    const QList<Case> cases{
        {"digest mismatch", make(good, QString(64, QLatin1Char('0'))), "digest mismatch"},
        {"no digest", [&] { auto d = make(good); d.sha256 = QStringLiteral(" "); return d; }(), "digest missing"},
        {"plain http", make(sim.httpBase() + QStringLiteral("/installer/app.dmg")), "https"},
        {"404", make(sim.httpsBase() + QStringLiteral("/installer/none.dmg")), "HTTP 404"},
        {"redirect to plain http",
         make(sim.httpsBase() + QStringLiteral("/redirect?to=") +
              QString::fromLatin1(QUrl::toPercentEncoding(sim.httpBase() + QStringLiteral("/installer/app.dmg")))),
         ""},
        {"too many redirects",
         make(sim.httpsBase() + QStringLiteral("/redirect?left=9&to=") + QString::fromLatin1(QUrl::toPercentEncoding(good))), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = downloadAwait(downloadInstallerFile(c.download));
        ASSERT_TRUE(out.error);
        EXPECT_TRUE(errorText(out.error).contains(QLatin1String(c.text))) << errorText(out.error).toStdString();
        // Checked for each kind of refusal, since some fail before the transfer and the digest
        // mismatch after it, when a complete partial file has to be removed.
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(',').toStdString();
    }
}

TEST_F(InstallerDownloadTest, CancelLeavesNoPartialFile)
{
    sim.setOverride(QStringLiteral("/installer/app.dmg"), Reply::of(Reply::Mode::stall));
    InstallerDownload d = make(sim.httpsBase() + QStringLiteral("/installer/app.dmg"));
    // The token is copied before the download starts. Both copies share one state, so cancelling
    // this one stops the running transfer.
    const CancelToken token = d.cancel;
    auto pending = downloadStart(downloadInstallerFile(d));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(QStringLiteral("/installer/app.dmg")) > 0; }, 10000));
    // While data is awaited, the file carries the suffix .part. The final name is thus not in the
    // folder before the download is complete.
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("app.dmg.part")});
    token.cancel();
    ASSERT_TRUE(testutil::waitUntil([pending] { return pending->done; }, 5000));
    ASSERT_TRUE(pending->error);
    EXPECT_EQ(httpKind(pending->error), HttpError::Kind::cancel);
    EXPECT_TRUE(leftovers().isEmpty());
}

namespace {
// Stands in for the system's command runner: it keeps each command line as text and reports the
// exit code the test has set, so no program is started.
class FakeRunner : public HostCommandRunner {
public:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override
    {
        calls << (QStringList{program} + arguments).join(QLatin1Char(' '));
        CommandResult r;
        r.started = true;
        r.exitCode = exitCode;
        r.standardError = "no handler";
        co_return r;
    }
    QStringList calls;
    int exitCode = 0;
};
} // namespace

TEST(InstallerOpen, OpenAndReveal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dmg"));
    FakeRunner runner;
    auto missing = downloadAwait(([&]() -> QCoro::Task<bool> { co_await launchDownloadedInstaller(path, runner); co_return true; })());
    // The file is looked for before a command is run. The list at the end confirms this, as it has
    // three entries for four calls.
    EXPECT_EQ(errorText(missing.error), QStringLiteral("installer file not found: ") + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(downloadAwait(([&]() -> QCoro::Task<bool> { co_await launchDownloadedInstaller(path, runner); co_return true; })()).value);
    runner.exitCode = 1;
    auto failed = downloadAwait(([&]() -> QCoro::Task<bool> { co_await launchDownloadedInstaller(path, runner); co_return true; })());
    EXPECT_EQ(errorText(failed.error), QStringLiteral("open failed: no handler"));
    // The exit code is still 1, yet showing the folder succeeds. A failure there is not passed on,
    // unlike one while opening the installer.
    EXPECT_TRUE(downloadAwait(([&]() -> QCoro::Task<bool> { co_await openInstallerContainingFolder(path, runner); co_return true; })()).value);
    EXPECT_EQ(runner.calls, (QStringList{QStringLiteral("open ") + path, QStringLiteral("open ") + path, QStringLiteral("open -R ") + path}));
}
