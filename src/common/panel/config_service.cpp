/*
 * Fetches the remote configuration from several sources at once, then finds an API host from it
 * that answers, and keeps both current for the rest of the application. A source is a web address
 * or a DNS name with TXT records; each configuration that decodes is applied early and followed by
 * a parallel probe of its hosts. Callers mostly enter through checkAvailability, which joins fetch
 * and host search and records an error code. Running operations are shared through stored
 * promises. Resetting raises m_hostGeneration, and host searches compare it after waiting so that
 * outdated answers are dropped.
 */
#include "common/panel/config_service.h"

#include "common/panel/api_service.h"
#include "common/panel/comm_config.h"
#include "common/global_state.h"
#include "common/panel/oss_config_codec.h"
#include "common/panel/ppanel_adapters.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "common/user_agent.h"
#include "foundation/app_secrets.h"
#include "foundation/clock.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"
#include "foundation/json_errors.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

const char *kCacheKey = "cached_remote_config";
const char *kPanelKindKey = "api_uses_ppanel_routes";

// Falls back to the free function when the global state throws, so a request can be built even if
// that state is not available.
QString configBrowserAgent()
{
    try {
        return GlobalState::instance().browserUserAgent();
    } catch (...) {
        return browserUserAgent();
    }
}

QString configStripTrailingSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

[[noreturn]] void configThrowText(const QString &text) { throw MessageException(text); }

[[noreturn]] void throwBadResponse(const QString &message, int status)
{
    throw PanelHttpError(HttpError::Kind::badResponse, message, status);
}

// Rethrows the stored exception to sort it by type. HttpError comes first because its kind gives a
// better text than its message; the others pass through the sanitizer, so the result can be shown
// to users.
QString errorTextOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &e) {
        return ConfigService::dioErrorMessage(e);
    } catch (const std::exception &e) {
        return ConfigService::sanitizeUserFacingError(exceptionText(e));
    } catch (...) {
        return ConfigService::sanitizeUserFacingError(QString());
    }
}

// Unlike errorTextOf, this keeps the message as it is, without removing addresses.
QString plainErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        const auto *message = dynamic_cast<const MessageException *>(&e);
        return message ? message->text() : e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Completes when any of the promises completes (whatever its outcome).
Promise<> anyOf(const QList<Promise<>> &promises)
{
    Promise<> any;
    for (const Promise<> &p : promises) {
        if (p.isCompleted()) {
            any.complete();
            return any;
        }
    }
    // One detached coroutine per promise. The lambda has no captures and gets all it needs as
    // parameters, because parameters live in the coroutine's frame while captures would go with
    // the temporary lambda. Several of them may complete the same target, so a repeated completion
    // has to be harmless.
    for (const Promise<> &p : promises)
        [](Promise<> watched, Promise<> target) -> QCoro::Task<> {
            try {
                co_await watched;
            } catch (...) {
            }
            target.complete();
        }(p, any);
    return any;
}

} // namespace

// Case, spaces, underscores and hyphens do not matter: " P-Panel " becomes "ppanel". A missing or
// unknown type means v2board.
PanelKind panelKindFromOssType(const std::optional<QString> &type)
{
    QString text = type.value_or(QString()).trimmed().toLower();
    text.remove(QRegularExpression(QStringLiteral("[\\s_-]")));
    return text == QLatin1String("ppanel") ? PanelKind::ppanel : PanelKind::v2board;
}

// A lower index is a source listed earlier and is preferred, but a working host counts more than
// position: with host {2, 3} and without host {0} the result is 2. Nothing in either list gives no
// value.
std::optional<int> preferredOssSourceIndex(const QList<int> &withHost, const QList<int> &withoutHost)
{
    if (!withHost.isEmpty())
        return *std::min_element(withHost.begin(), withHost.end());
    if (!withoutHost.isEmpty())
        return *std::min_element(withoutHost.begin(), withoutHost.end());
    return std::nullopt;
}

ConfigSourceSettings ConfigSourceSettings::fromAppSecrets()
{
    ConfigSourceSettings s;
    s.sources = AppSecrets::list(QStringLiteral("remoteConfigSources"));
    s.aliDnsBase = AppSecrets::text(QStringLiteral("dohAliDnsBase"));
    s.dnsPodBase = AppSecrets::text(QStringLiteral("dohDnsPodBase"));
    s.cloudflareBase = AppSecrets::text(QStringLiteral("dohCloudflareBase"));
    return s;
}

// ---------------------------------------------------------------------------
// construction

ConfigService::ConfigService(ConfigSourceSettings settings, Preferences *preferences, SecurePreferences *secure, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_prefs(preferences), m_secure(secure), m_http(new HttpClient(this))
{
    auto &options = m_http->options();
    options.connectTimeoutMs = 15'000;
    options.sendTimeoutMs = 15'000;
    options.receiveTimeoutMs = 20'000;
    options.headers = {{"content-type", "application/json"}, {"accept", "application/json"}, {"User-Agent", configBrowserAgent().toUtf8()}};
    HttpInterceptor interceptor;
    // The user agent is set anew for each request because it may change after construction.
    // Requests without a token of their own get the shared one, so resetApiUrl can cancel them
    // together. Host probes stay out of this; their late answers are dropped by generation
    // instead.
    interceptor.onRequest = [this](RequestOptions &request) {
        request.setHeader("User-Agent", configBrowserAgent().toUtf8());
        if (!request.extraIsTrue("hostProbe") && !request.cancelToken)
            request.cancelToken = m_sharedCancelToken;
    };
    // Measures the body in whichever form it arrived: text by its bytes, parsed JSON by writing it
    // out again, otherwise the raw bytes. A body of exactly kMaxConfigBytes still passes.
    interceptor.onResponse = [](const HttpResponse &response) {
        qint64 size = 0;
        if (response.data.is_string())
            size = qint64(response.data.get_ref<const std::string &>().size());
        else if (!response.data.is_null())
            size = json::dumpBytes(response.data).size();
        else
            size = response.bytes.size();
        if (size > kMaxConfigBytes)
            throw PanelHttpError(HttpError::Kind::unknown, appLocalizations().configDataTooLarge());
    };
    m_http->addInterceptor(std::move(interceptor));
}

// Marks the service as gone before its members are destroyed. Coroutines that outlive the call
// which started them hold a watch on m_life for this purpose.
ConfigService::~ConfigService()
{
    m_life.end();
}

ConfigService &ConfigService::instance()
{
    // Created on first use and never deleted, so the destructor does not run for this instance
    // when the process exits.
    static ConfigService *service = new ConfigService(ConfigSourceSettings::fromAppSecrets());
    return *service;
}

namespace {
// A null pointer from the constructor stands for the shared instance, looked up on each use.
Preferences &prefsOf(Preferences *p) { return p ? *p : Preferences::instance(); }
SecurePreferences &secureOf(SecurePreferences *s) { return s ? *s : SecurePreferences::instance(); }
} // namespace

void ConfigService::cacheCommConfig(const Json &map, bool fromPpanel)
{
    m_cachedCommConfig = map;
    m_cachedCommConfigFromPpanel = fromPpanel;
}

// An installed hook replaces the direct setter, it does not run in addition to it. No value clears
// the address.
void ConfigService::handBaseUrl(const std::optional<QString> &root)
{
    if (m_hooks.updateBaseUrl)
        m_hooks.updateBaseUrl(root);
    else
        setCurrentApiBaseUrl(root);
}

// ---------------------------------------------------------------------------
// pure helpers

bool ConfigService::ossDeclaresPpanel(const RemoteConfig *config)
{
    return config && panelKindFromOssType(config->type) == PanelKind::ppanel;
}

QString ConfigService::httpsOrigin(const QString &entry)
{
    if (entry.startsWith(QLatin1String("http://")) || entry.startsWith(QLatin1String("https://")))
        return entry;
    return QStringLiteral("https://") + entry;
}

bool ConfigService::hostEntryHasPath(const QString &entry)
{
    if (entry.startsWith(QLatin1String("http://")))
        return entry.indexOf(QLatin1Char('/'), 7) >= 0;
    if (entry.startsWith(QLatin1String("https://")))
        return entry.indexOf(QLatin1Char('/'), 8) >= 0;
    return entry.contains(QLatin1Char('/'));
}

QString ConfigService::apiRootForHostEntry(const QString &entry, const RemoteConfig &config)
{
    const QString trimmed = configStripTrailingSlashes(entry.trimmed());
    if (hostEntryHasPath(trimmed))
        return trimmed;
    if (ossDeclaresPpanel(&config))
        return PpanelAdapters::ppanelApiRootForOrigin(httpsOrigin(trimmed));
    return httpsOrigin(trimmed) + QStringLiteral("/api/v1");
}

// The one form in which roots are compared: validation, exclusion and the search in the host list
// all rely on it. Comparing a root that has not been through here can miss a match.
QString ConfigService::canonicalApiBaseUrl(const QString &url, const RemoteConfig *config)
{
    const QString trimmed = configStripTrailingSlashes(url.trimmed());
    return ossDeclaresPpanel(config) ? PpanelAdapters::normalizePpanelApiBase(trimmed) : trimmed;
}

bool ConfigService::hostListContainsCanonical(const RemoteConfig &config, const QString &canonical)
{
    for (const QString &entry : config.hosts)
        if (!entry.trimmed().isEmpty() && canonicalApiBaseUrl(apiRootForHostEntry(entry, config), &config) == canonical)
            return true;
    return false;
}

// Order counts: the same hosts in another order are a different list. Spaces around an entry do
// not matter.
bool ConfigService::sameOssHostList(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].trimmed() != b[i].trimmed())
            return false;
    return true;
}

QString ConfigService::preferredTestUrlForApiRoot(const QString &root, const RemoteConfig &config)
{
    const QString base = configStripTrailingSlashes(root);
    return ossDeclaresPpanel(&config) ? PpanelAdapters::siteConfigUrl(base) : base + QStringLiteral("/guest/comm/config");
}

// Removes addresses and host names from a text before users see it. The pattern for names takes
// anything with a dot and two or more letters behind it, so a file name such as "config.json" goes
// as well. If nothing is left, the fixed text for an unknown error is returned.
QString ConfigService::sanitizeUserFacingError(const QString &input)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return QStringLiteral("未知错误");
    static const QRegularExpression urls(QStringLiteral("https?://[^\\s，。；;]*"));
    static const QRegularExpression domains(QStringLiteral("\\b[A-Za-z0-9_.-]+\\.[A-Za-z]{2,}(/\\S*)?"));
    static const QRegularExpression arrows(QStringLiteral("\\s*[→:：]\\s*"));
    static const QRegularExpression spaces(QStringLiteral("\\s{2,}"));
    text.remove(urls);
    text.remove(domains);
    text.replace(arrows, QStringLiteral(" "));
    text.replace(spaces, QStringLiteral(" "));
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("未知错误") : text;
}

// For known kinds the text comes from the kind alone. Only an unknown error shows its own message,
// after sanitizing.
QString ConfigService::dioErrorMessage(const HttpError &error)
{
    switch (error.kind()) {
    case HttpError::Kind::connectionTimeout:
    case HttpError::Kind::sendTimeout:
    case HttpError::Kind::receiveTimeout: return QStringLiteral("连接超时");
    case HttpError::Kind::badCertificate: return QStringLiteral("证书校验失败");
    case HttpError::Kind::badResponse:
        return error.statusCode() > 0 ? QStringLiteral("HTTP %1").arg(error.statusCode()) : QStringLiteral("HTTP 错误");
    case HttpError::Kind::cancel: return QStringLiteral("请求已取消");
    case HttpError::Kind::connectionError: return QStringLiteral("无法连接");
    case HttpError::Kind::unknown: break;
    }
    return sanitizeUserFacingError(error.message().isEmpty() ? QStringLiteral("unknown") : error.message());
}

QString ConfigService::cacheBustedOssUrl(const QString &source) const
{
    QUrl url(source);
    QUrlQuery query(url);
    // An older "_oss" value is removed first, so the address holds just one. The current time in
    // milliseconds makes the address differ between calls, which keeps caches from answering with
    // an old copy.
    query.removeAllQueryItems(QStringLiteral("_oss"));
    query.addQueryItem(QStringLiteral("_oss"), QString::number(Clock::instance().nowMs()));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// ---------------------------------------------------------------------------
// fetching

struct ConfigService::FetchRun {
    // Keyed by source index. A source with a decoded configuration first stands in withoutHost and
    // moves to withHost once a host answers, so it is not in both after its run.
    QHash<int, std::pair<ConfigPtr, QString>> withHost;
    QHash<int, ConfigPtr> withoutHost;
    QStringList errors;
    // 1 << 20 is 1048576, larger than any index of a realistic source list, so the first
    // configuration that arrives gets applied.
    int bestApplied = 1 << 20;
    int finished = 0;
    int total = 0;
    Promise<> anyConfig, anyHost, source0Host, allFinished;
};

// Without force a configuration already held is returned at once, provided no fetch is running.
// Otherwise callers share the running fetch, so its failure reaches all who joined it.
QCoro::Task<RemoteConfig> ConfigService::fetchConfig(bool forceRefresh)
{
    if (!forceRefresh && m_current && !m_fetchInFlight) {
        RemoteConfig held = *m_current;
        co_return held;
    }
    if (m_fetchInFlight) {
        const Promise<RemoteConfig> running = *m_fetchInFlight;
        // A plain caller can join any running fetch, but a forced one joins only a forced one.
        if (!forceRefresh || m_fetchForced) {
            RemoteConfig shared = co_await running;
            co_return shared;
        }
        // A forced caller behind a plain fetch waits for it and ignores how it ended. Another
        // forced caller may have waited too and started first, so the slot is looked at again
        // before a new fetch begins.
        try {
            co_await running;
        } catch (...) {
        }
        if (m_fetchInFlight && m_fetchForced) {
            const Promise<RemoteConfig> joined = *m_fetchInFlight;
            RemoteConfig shared = co_await joined;
            co_return shared;
        }
    }
    const Promise<RemoteConfig> run = promiseOf(fetchConfigImpl());
    m_fetchInFlight = run;
    m_fetchForced = forceRefresh;
    // Clears the slot when the fetch ends, on success or failure. The comparison is needed because
    // resetApiUrl may have emptied the slot meanwhile and a newer fetch may stand in it, which
    // must not be removed.
    [](ConfigService *self, std::weak_ptr<const void> alive, Promise<RemoteConfig> p) -> QCoro::Task<> {
        try {
            co_await guarded(alive, p);
        } catch (...) {
        }
        if (self->m_fetchInFlight && *self->m_fetchInFlight == p) {
            self->m_fetchInFlight.reset();
            self->m_fetchForced = false;
        }
    }(this, m_life.watch(), run);
    RemoteConfig result = co_await run;
    co_return result;
}

QCoro::Task<HttpResponse> ConfigService::send(const RequestOptions &options)
{
    return whileAlive(m_http->send(options));
}

// Starts all sources at once and returns as soon as a good enough answer is there. Sources still
// running go on afterwards, and a source with a lower index can then still replace what was
// applied.
QCoro::Task<RemoteConfig> ConfigService::fetchConfigImpl()
{
    if (m_settings.sources.isEmpty())
        configThrowText(appLocalizations().cannotGetConfig());
    auto run = std::make_shared<FetchRun>();
    run->total = int(m_settings.sources.size());
    for (int i = 0; i < run->total; ++i)
        fireAndForget(runSource(run, i, m_settings.sources[i]), QStringLiteral("config source"));

    const Promise<> first = anyOf({run->anyConfig, run->anyHost, run->allFinished});
    co_await first;
    // The first source is preferred, so if another one was faster and nothing has come from source
    // 0 yet, it gets kSourceZeroGraceMs to deliver a working host. A timeout here is no failure;
    // the choice is then made from what has arrived.
    if (!run->allFinished.isCompleted() && !run->withHost.contains(0) && !run->withoutHost.contains(0)) {
        const Promise<> sourceZero = anyOf({run->source0Host, run->allFinished});
        try {
            auto wait = whileAlive(withTimeout([](Promise<> p) -> QCoro::Task<> { co_await p; }(sourceZero), kSourceZeroGraceMs));
            co_await std::move(wait);
        } catch (...) {
        }
    }
    if (!run->allFinished.isCompleted() && run->withHost.isEmpty() && run->withoutHost.isEmpty()) {
        const Promise<> all = run->allFinished;
        co_await all;
    }
    // Chosen from what is recorded at this moment, by the rule of preferredOssSourceIndex.
    const std::optional<int> chosen = preferredOssSourceIndex(run->withHost.keys(), run->withoutHost.keys());
    if (chosen) {
        m_lastConfigError.reset();
        ConfigPtr config;
        std::optional<QString> root;
        if (run->withHost.contains(*chosen)) {
            config = run->withHost.value(*chosen).first;
            root = run->withHost.value(*chosen).second;
        } else {
            config = run->withoutHost.value(*chosen);
        }
        applyIfBetter(*run, *chosen, config, root);
        persistRemoteConfigCache(*config);
        RemoteConfig out = *config;
        co_return out;
    }
    m_lastErrorCode = QStringLiteral("CONFIG_ERROR");
    QStringList distinct;
    // Several sources often fail in the same way, and once addresses are removed their texts
    // become equal, so each text is listed only once.
    for (const QString &e : run->errors) {
        const QString s = sanitizeUserFacingError(e);
        if (!s.isEmpty() && !distinct.contains(s))
            distinct.append(s);
    }
    m_lastConfigError = distinct.isEmpty() ? QStringLiteral("所有配置源都失败") : distinct.join(QLatin1Char('\n'));
    configThrowText(appLocalizations().cannotGetConfig());
}

// A lower index replaces a higher one, not the other way round. After source 1 was applied, source
// 2 is ignored while 0 is applied. An equal index passes, which lets a source apply its
// configuration again once its host is known.
void ConfigService::applyIfBetter(FetchRun &run, int index, const ConfigPtr &config, const std::optional<QString> &root)
{
    if (index > run.bestApplied)
        return;
    run.bestApplied = index;
    applyRemoteConfig(config, root);
}

// The run is held by shared_ptr because this coroutine can outlast fetchConfigImpl. Failures are
// collected as texts in the run, so one bad source does not stop the others.
QCoro::Task<> ConfigService::runSource(std::shared_ptr<FetchRun> run, int index, QString source)
{
    auto fetch = fetchFromUrl(source);
    const SourceOutcome outcome = co_await std::move(fetch);
    if (!outcome.error.isEmpty())
        run->errors.append(outcome.error);
    if (outcome.config) {
        // Recorded and applied before the host search, which can take long, so that waiting
        // callers can go on with a configuration that has no host yet.
        run->withoutHost.insert(index, outcome.config);
        applyIfBetter(*run, index, outcome.config, std::nullopt);
        run->anyConfig.complete();
        std::optional<QString> root;
        bool searchFailed = false;
        try {
            auto search = firstAvailableHostUrl(*outcome.config, {});
            root = co_await std::move(search);
        } catch (...) {
            searchFailed = true;
        }
        if (searchFailed) {
            run->withoutHost.insert(index, outcome.config);
            applyIfBetter(*run, index, outcome.config, std::nullopt);
            run->anyConfig.complete();
            run->errors.append(QStringLiteral("校验主机失败"));
        } else if (!root) {
            run->errors.append(QStringLiteral("配置已拉取，但 API 主机均不可用"));
        } else {
            // Moved before anyHost completes, so whoever wakes on that promise finds the source in
            // the right map.
            run->withoutHost.remove(index);
            run->withHost.insert(index, {outcome.config, *root});
            applyIfBetter(*run, index, outcome.config, root);
            run->anyHost.complete();
            if (index == 0)
                run->source0Host.complete();
        }
    }
    // Counted last, after results and errors are stored: allFinished then means that the run holds
    // everything its sources had to give.
    if (++run->finished == run->total)
        run->allFinished.complete();
}

// A source without an http or https scheme is taken as a DNS name. The outcome holds either a
// configuration or a text for the user, and failures of the request come back that way rather than
// as exceptions.
QCoro::Task<ConfigService::SourceOutcome> ConfigService::fetchFromUrl(QString source)
{
    if (!source.startsWith(QLatin1String("http://")) && !source.startsWith(QLatin1String("https://"))) {
        auto dns = fetchFromDnsTxtRecord(source);
        ConfigPtr config = co_await std::move(dns);
        co_return SourceOutcome{config, config ? QString() : QStringLiteral("DNS TXT 无有效配置")};
    }
    RequestOptions options = RequestOptions::get(cacheBustedOssUrl(source));
    options.setHeader("accept", "*/*");
    options.setHeader("Cache-Control", "no-cache");
    options.setHeader("Pragma", "no-cache");
    options.responseType = ResponseType::plain;
    // All statuses are accepted so that one other than 200 becomes an outcome with its number
    // here, instead of an exception from the client.
    options.acceptAllStatuses();
    std::optional<HttpResponse> response;
    std::exception_ptr error;
    try {
        auto send = this->send(options);
        response = co_await std::move(send);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return SourceOutcome{nullptr, errorTextOf(error)};
    if (response->statusCode != 200)
        co_return SourceOutcome{nullptr, QStringLiteral("HTTP %1").arg(response->statusCode > 0 ? QString::number(response->statusCode) : QStringLiteral("?"))};
    const auto map = OssConfigCodec::parseOssRemoteJson(response->data.is_string() ? QString::fromStdString(response->data.get<std::string>())
                                                                                     : QString::fromUtf8(response->bytes));
    if (!map) {
        commonPrint().log(QStringLiteral("OSS payload decode failed: ") + source);
        co_return SourceOutcome{nullptr, QStringLiteral("配置解密或解析失败")};
    }
    try {
        co_return SourceOutcome{std::make_shared<const RemoteConfig>(RemoteConfig::fromJson(*map)), QString()};
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("OSS RemoteConfig.fromJson failed: ") + source + QStringLiteral(" → ") + QString::fromUtf8(e.what()));
    }
    co_return SourceOutcome{nullptr, QStringLiteral("配置字段解析失败")};
}

// Any scheme in front is dropped, leaving the name to query. The two providers of the race come
// first with 6 seconds each; only if neither gives a configuration is the third asked, with 12
// seconds. An exception on the way ends as null.
QCoro::Task<ConfigService::ConfigPtr> ConfigService::fetchFromDnsTxtRecord(QString name)
{
    if (name.startsWith(QLatin1String("https://")))
        name = name.mid(8);
    else if (name.startsWith(QLatin1String("http://")))
        name = name.mid(7);
    try {
        auto race = raceDomesticDnsTxt(name);
        ConfigPtr domestic = co_await std::move(race);
        if (domestic)
            co_return domestic;
        auto cloudflare = fetchFromDnsProvider(name, m_settings.cloudflareBase, QStringLiteral("/dns-query"), 12'000);
        ConfigPtr fallback = co_await std::move(cloudflare);
        co_return fallback;
    } catch (...) {
    }
    co_return ConfigPtr();
}

QCoro::Task<ConfigService::ConfigPtr> ConfigService::raceDomesticDnsTxt(QString name)
{
    const Promise<ConfigPtr> winner;
    // Must equal the number of providers below, since the countdown decides when to give up. A
    // larger number would leave the caller waiting after all queries had failed.
    auto remaining = std::make_shared<int>(2);
    const QList<std::pair<QString, QString>> providers{{m_settings.aliDnsBase, QStringLiteral("/resolve")},
                                                       {m_settings.dnsPodBase, QStringLiteral("/dns-query")}};
    for (const auto &[base, path] : providers)
        [](ConfigService *self, std::weak_ptr<const void> alive, QString n, QString b, QString p, Promise<ConfigPtr> w,
           std::shared_ptr<int> left) -> QCoro::Task<> {
            ConfigPtr config;
            try {
                auto query = guarded(alive, self->fetchFromDnsProvider(n, b, p, 6'000));
                config = co_await std::move(query);
            } catch (...) {
            }
            // The first usable configuration wins. A provider that fails only counts down, so a
            // quick failure does not beat a slower success. The last one to end also completes
            // with null, which must have no effect if a winner is already set.
            if (config)
                w.complete(config);
            if (--*left == 0)
                w.complete(nullptr);
        }(this, m_life.watch(), name, base, path, winner, remaining);
    ConfigPtr result = co_await winner;
    co_return result;
}

QCoro::Task<ConfigService::ConfigPtr> ConfigService::fetchFromDnsProvider(QString name, QString base, QString path, qint64 limitMs)
{
    // An empty base address switches this provider off without a request; the caller treats null
    // like a failed query.
    if (base.trimmed().isEmpty())
        co_return ConfigPtr();
    RequestOptions options = RequestOptions::get(configStripTrailingSlashes(base.trimmed()) + path);
    options.query = {{QStringLiteral("name"), name}, {QStringLiteral("type"), QStringLiteral("TXT")}};
    options.setHeader("accept", "application/dns-json");
    options.responseType = ResponseType::json;
    options.acceptAllStatuses();
    options.connectTimeoutMs = limitMs;
    options.sendTimeoutMs = limitMs;
    options.receiveTimeoutMs = limitMs;
    auto send = this->send(options);
    const HttpResponse response = co_await std::move(send);
    if (response.statusCode != 200)
        co_return ConfigPtr();
    Json body = response.data;
    // The answer may arrive as text if the client did not parse it, and is then parsed here.
    if (body.is_string())
        body = json::parseBounded(QByteArray::fromStdString(body.get<std::string>()));
    if (!body.is_object())
        co_return ConfigPtr();
    // Status 0 is the DNS code for success; other codes, such as 3 for a name that does not exist,
    // give null.
    const Json &status = json::at(body, "Status");
    if (!status.is_number_integer() || status.get<qint64>() != 0)
        co_return ConfigPtr();
    co_return processDnsTxtResponse(body);
}

// Joins the TXT records in the order of the answer and decodes the result as one payload. Any
// failure, also an exception from decoding, gives null.
ConfigService::ConfigPtr ConfigService::processDnsTxtResponse(const Json &answer) const
{
    try {
        const Json &list = json::at(answer, "Answer");
        if (!list.is_array() || list.empty())
            return nullptr;
        QString joined;
        for (const Json &item : list) {
            // A malformed entry rejects the whole answer, because leaving out a piece would damage
            // the joined payload. Records of another type are merely skipped: 16 is TXT, while a
            // CNAME in the same answer is normal.
            if (!item.is_object())
                return nullptr;
            const Json &type = json::at(item, "type");
            if (!type.is_number_integer() || type.get<qint64>() != 16)
                continue;
            const Json &data = json::at(item, "data");
            if (!data.is_string())
                return nullptr;
            QString text = QString::fromStdString(data.get<std::string>());
            // Long TXT data comes as several quoted strings, and taking out quotes and spaces
            // joins them: "abc" "def" turns into abcdef.
            text.remove(QLatin1Char('"'));
            text.remove(QLatin1Char(' '));
            joined += text;
        }
        if (joined.isEmpty())
            return nullptr;
        const auto map = OssConfigCodec::parseOssRemoteJson(joined);
        if (!map) {
            commonPrint().log(QStringLiteral("OSS DNS TXT payload decode failed"));
            return nullptr;
        }
        return std::make_shared<const RemoteConfig>(RemoteConfig::fromJson(*map));
    } catch (...) {
        return nullptr;
    }
}

// The configuration must not be null, as it is dereferenced below. The previous one is kept first
// because the change check at the end needs both. With persistCache false, as when loading from
// the cache, neither the cache is written nor the follow-up for network data started.
void ConfigService::applyRemoteConfig(const ConfigPtr &config, const std::optional<QString> &availableHostUrl, bool persistCache)
{
    const ConfigPtr previous = m_current;
    m_current = config;
    // Compares pointers, not contents: applying the same object again, now with its host, sends no
    // second notification.
    if (previous != config)
        m_notifier.setCurrent(config ? std::optional<RemoteConfig>(*config) : std::nullopt);
    persistOssPanelKind(*config);
    if (availableHostUrl) {
        m_availableHostUrl = availableHostUrl;
        markHostValidated(canonicalApiBaseUrl(*availableHostUrl, config.get()));
    }
    if (persistCache) {
        persistRemoteConfigCache(*config);
        onRemoteConfigFetchedFromNetwork(previous, config);
    }
}

void ConfigService::onRemoteConfigFetchedFromNetwork(const ConfigPtr &previous, const ConfigPtr &next)
{
    // Compared in the form that goes into the cache. If that is equal, all cached panel data stays
    // valid and nothing is searched again.
    if (previous && json::dump(previous->toOssCacheJson()) == json::dump(next->toOssCacheJson()))
        return;
    m_cachedCommConfig.reset();
    m_ppanelSiteData.reset();
    m_cachedCommConfigFromPpanel = false;
    // Only sets a mark; nothing is synchronised from here.
    if (ossSubscriptionSyncFieldsChanged(previous ? std::optional<RemoteConfig>(*previous) : std::nullopt, *next)) {
        m_syncDirty = true;
        commonPrint().log(QStringLiteral("[OSS] 订阅关键字段已更新，将在会话就绪后同步节点配置"));
    }
    // With the same hosts and the same panel kind the earlier host validation still holds. The
    // kind matters because the same entry leads to another API root under the other kind.
    if (previous && sameOssHostList(previous->hosts, next->hosts) && ossDeclaresPpanel(previous.get()) == ossDeclaresPpanel(next.get()))
        return;
    // The list changed but still contains the validated root, so that root is kept and no new
    // search is needed.
    if (m_validatedApiRoot && hostListContainsCanonical(*next, *m_validatedApiRoot)) {
        m_availableHostUrl = m_validatedApiRoot;
        return;
    }
    clearHostValidation();
    m_availableHostUrl.reset();
    // Runs in the background, so applying a configuration does not wait for probes. The old
    // validation was cleared just before, so nothing takes the removed host for a valid one.
    fireAndForget(findAvailableHost(true), QStringLiteral("host search after a new configuration"));
}

void ConfigService::persistRemoteConfigCache(const RemoteConfig &config)
{
    // A failure to store is ignored: the configuration in memory remains usable and only the copy
    // for a later start is lost.
    try {
        secureOf(m_secure).setString(QString::fromLatin1(kCacheKey), json::dump(config.toOssCacheJson()));
    } catch (...) {
    }
}

void ConfigService::persistOssPanelKind(const RemoteConfig &config)
{
    // Set in memory first, so the current session has the right kind even if storing it fails.
    m_cachedUsesPpanelRoutes = ossDeclaresPpanel(&config);
    try {
        prefsOf(m_prefs).setBool(QString::fromLatin1(kPanelKindKey), m_cachedUsesPpanelRoutes);
    } catch (...) {
    }
}

void ConfigService::loadCachedOssPanelKind()
{
    m_cachedUsesPpanelRoutes = prefsOf(m_prefs).getBool(QString::fromLatin1(kPanelKindKey)).value_or(false);
}

// True means that a configuration is now held, whether it was there before or came from the cache.
// An empty or unreadable cache gives false, and the caller has to fetch.
bool ConfigService::loadCachedRemoteConfig()
{
    if (m_current)
        return true;
    try {
        const auto text = secureOf(m_secure).getString(QString::fromLatin1(kCacheKey));
        if (!text || text->isEmpty())
            return false;
        const Json decoded = json::parseBounded(*text);
        if (!decoded.is_object())
            return false;
        applyRemoteConfig(std::make_shared<const RemoteConfig>(RemoteConfig::fromJson(decoded)), std::nullopt, false);
        return true;
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("loadCachedRemoteConfig failed: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

// Callers share one refresh, and failures are swallowed, so completion does not tell whether new
// data came. The slot is emptied before the promise completes, so that a caller woken by it can
// start a new refresh.
QCoro::Task<> ConfigService::refreshRemoteConfigSilently()
{
    if (m_silentRefresh) {
        const Promise<> running = *m_silentRefresh;
        co_await running;
        co_return;
    }
    const Promise<> mine;
    m_silentRefresh = mine;
    try {
        auto fetch = fetchConfig(true);
        co_await std::move(fetch);
    } catch (...) {
    }
    if (m_silentRefresh && *m_silentRefresh == mine)
        m_silentRefresh.reset();
    mine.complete();
}

// The cache is tried first so that there is something to work with if the network is slow. The
// forced fetch that follows is limited to kEnsureLoadedLimitMs. Nothing is thrown, so callers must
// check whether a configuration is held afterwards.
QCoro::Task<> ConfigService::ensureOssConfigLoaded()
{
    if (!m_current)
        loadCachedRemoteConfig();
    try {
        auto bounded = withTimeout(fetchConfig(true), kEnsureLoadedLimitMs);
        co_await std::move(bounded);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// hosts

void ConfigService::markHostValidated(const QString &canonical)
{
    m_validatedAtMs = Clock::instance().nowMs();
    m_validatedApiRoot = canonical;
    m_availableHostUrl = canonical;
}

// Valid only for exactly this root and only while its age is below kValidationMs. The argument
// must be in canonical form, or the comparison fails.
bool ConfigService::isHostValidationFresh(const QString &canonical) const
{
    return m_validatedAtMs && m_validatedApiRoot && *m_validatedApiRoot == canonical &&
           Clock::instance().nowMs() - *m_validatedAtMs < kValidationMs;
}

void ConfigService::clearHostValidation()
{
    m_validatedAtMs.reset();
    m_validatedApiRoot.reset();
}

RequestOptions ConfigService::hostProbeRequestOptions(const QString &address, bool quick) const
{
    RequestOptions options = RequestOptions::get(address);
    // The mark read by the request interceptor, which then leaves the shared cancel token off this
    // request.
    options.extra["hostProbe"] = true;
    options.responseType = ResponseType::json;
    options.acceptAllStatuses();
    // A quick probe checks a host that worked before and waits 4 seconds; a probe in a full search
    // waits 8.
    options.sendTimeoutMs = quick ? 4'000 : 8'000;
    options.receiveTimeoutMs = quick ? 4'000 : 8'000;
    return options;
}

QCoro::Task<HostProbeResult> ConfigService::probeApiRoot(QString root, RemoteConfig config, bool quick)
{
    if (ossDeclaresPpanel(&config)) {
        auto probe = probePpanelApiRoot(root, quick);
        HostProbeResult r = co_await std::move(probe);
        co_return r;
    }
    auto probe = probeGuestApiRoot(root, quick);
    HostProbeResult r = co_await std::move(probe);
    co_return r;
}

// Status 200 alone makes the host count as reachable. Without a "data" object the result just
// carries no settings, and those cached earlier stay.
QCoro::Task<HostProbeResult> ConfigService::probeGuestApiRoot(QString root, bool quick)
{
    const QString base = configStripTrailingSlashes(root);
    auto send = this->send(hostProbeRequestOptions(base + QStringLiteral("/guest/comm/config"), quick));
    const HttpResponse response = co_await std::move(send);
    if (response.statusCode != 200)
        throwBadResponse(QStringLiteral("HTTP %1").arg(response.statusCode), response.statusCode);
    HostProbeResult result;
    result.apiRoot = base;
    if (response.data.is_object() && json::at(response.data, "data").is_object())
        result.commConfig = CommConfig::processCommConfig(json::at(response.data, "data"));
    co_return result;
}

QCoro::Task<HostProbeResult> ConfigService::probePpanelApiRoot(QString root, bool quick)
{
    const QString base = configStripTrailingSlashes(root);
    auto send = this->send(hostProbeRequestOptions(PpanelAdapters::siteConfigUrl(base), quick));
    const HttpResponse response = co_await std::move(send);
    if (response.statusCode != 200)
        throwBadResponse(QStringLiteral("HTTP %1").arg(response.statusCode), response.statusCode);
    const Json &data = json::at(response.data, "data");
    // Stricter than the guest probe: a 200 without a valid envelope and "data" object is rejected,
    // so a page from some other server does not pass for the panel.
    if (!response.data.is_object() || !data.is_object() || !PpanelAdapters::isOkEnvelope(response.data))
        throwBadResponse(QStringLiteral("site/config invalid"), response.statusCode);
    HostProbeResult result;
    result.apiRoot = base;
    result.fromPpanel = true;
    result.siteData = data;
    result.commConfig = CommConfig::siteConfigDataToLegacyCommConfig(data);
    co_return result;
}

// Overwrites only what the probe delivered; a result without settings leaves the cached ones in
// place.
void ConfigService::applyHostProbeResult(const HostProbeResult &result)
{
    if (result.commConfig) {
        m_cachedCommConfig = result.commConfig;
        m_cachedCommConfigFromPpanel = result.fromPpanel;
    }
    if (result.siteData)
        m_ppanelSiteData = result.siteData;
}

// The outcome has three forms: a result, an error text, or neither when the entry is blank or the
// generation is outdated. The last one adds no error to the search.
QCoro::Task<ConfigService::HostCheck> ConfigService::checkHost(QString entry, RemoteConfig config, qint64 generation)
{
    if (entry.trimmed().isEmpty() || generation != m_hostGeneration)
        co_return HostCheck{};
    const QString root = configStripTrailingSlashes(apiRootForHostEntry(entry, config));
    QString errorText;
    try {
        auto probe = probeApiRoot(root, config, false);
        HostProbeResult result = co_await std::move(probe);
        co_return HostCheck{std::nullopt, result};
    } catch (...) {
        errorText = errorTextOf(std::current_exception());
    }
    bool proxyOn = false;
    // The direct probe failed, so the embedded proxy gets a chance and the same root is probed
    // once more. Without the hook, or if it reports no success, the first error is final.
    if (m_hooks.enableEmbeddedProxy) {
        try {
            auto enable = whileAlive(m_hooks.enableEmbeddedProxy(preferredTestUrlForApiRoot(root, config), config));
            proxyOn = co_await std::move(enable);
        } catch (...) {
        }
    }
    if (!proxyOn)
        co_return HostCheck{errorText, std::nullopt};
    // Starting the proxy takes time in which a reset may have happened; the second probe is then
    // pointless.
    if (generation != m_hostGeneration)
        co_return HostCheck{};
    try {
        auto probe = probeApiRoot(root, config, false);
        HostProbeResult result = co_await std::move(probe);
        co_return HostCheck{std::nullopt, result};
    } catch (...) {
        errorText = errorTextOf(std::current_exception());
    }
    co_return HostCheck{errorText, std::nullopt};
}

// Probes all remaining hosts at once and returns the first that answers, not the first in the
// list. Excluded roots must be canonical, since the entries are converted to that form before they
// are compared.
QCoro::Task<std::optional<QString>> ConfigService::firstAvailableHostUrl(RemoteConfig config, QSet<QString> excluded)
{
    if (config.hosts.isEmpty())
        co_return std::nullopt;
    const qint64 generation = m_hostGeneration;
    QStringList candidates;
    for (const QString &entry : config.hosts)
        if (!entry.trimmed().isEmpty() && !excluded.contains(canonicalApiBaseUrl(apiRootForHostEntry(entry, config), &config)))
            candidates.append(entry);
    if (candidates.isEmpty())
        co_return std::nullopt;

    // Shared by the probes of one search. Once closed is set the answer is fixed, and probes that
    // end later leave without touching the service's state.
    struct Search {
        bool closed = false;
        int finished = 0;
        QStringList errors;
        Promise<std::optional<QString>> result;
    };
    auto search = std::make_shared<Search>();
    const int total = int(candidates.size());
    for (const QString &entry : candidates)
        [](ConfigService *self, std::weak_ptr<const void> alive, QString e, RemoteConfig c, qint64 gen, int count,
           std::shared_ptr<Search> s) -> QCoro::Task<> {
            HostCheck check;
            try {
                auto run = guarded(alive, self->checkHost(e, c, gen));
                check = co_await std::move(run);
            } catch (...) {
                check.error = QStringLiteral("探测异常");
            }
            if (s->closed)
                co_return;
            // A reset happened during the probe, so even a good answer belongs to the old state.
            // The search ends without a host rather than storing it.
            if (self->m_hostGeneration != gen) {
                s->closed = true;
                s->result.complete(std::nullopt);
                co_return;
            }
            if (check.result) {
                s->closed = true;
                self->applyHostProbeResult(*check.result);
                const QString canonical = canonicalApiBaseUrl(check.result->apiRoot, &c);
                self->markHostValidated(canonical);
                s->result.complete(canonical);
                co_return;
            }
            if (check.error)
                s->errors.append(*check.error);
            // Only the last failure ends the search without a host. A single error is shown as it
            // is; with three hosts and three errors the text names 3 attempts and the latest
            // error.
            if (++s->finished == count) {
                s->closed = true;
                if (s->errors.size() == 1)
                    self->m_lastHostError = sanitizeUserFacingError(s->errors.front());
                else if (s->errors.size() > 1)
                    self->m_lastHostError = QStringLiteral("已尝试 %1 个地址均失败，最近：").arg(count) + sanitizeUserFacingError(s->errors.back());
                s->result.complete(std::nullopt);
            }
        }(this, m_life.watch(), entry, config, generation, total, search);
    // The answer may come after this service went (its resumption is queued):
    // then nothing of the service is touched.
    std::optional<QString> found = co_await whileAlive(search->result);
    co_return found;
}

// Returns a host and hands it to the application, or no value. Unless forced, the host known so
// far is tried before all others are searched. Exceptions end as no value too, so callers need not
// catch.
QCoro::Task<std::optional<QString>> ConfigService::findAvailableHost(bool force, QStringList excludeUrls)
{
    try {
        if (!m_current)
            loadCachedRemoteConfig();
        if (!m_current) {
            try {
                auto fetch = whileAlive(fetchConfig(false));
                co_await std::move(fetch);
            } catch (...) {
            }
        }
        // The local pointer keeps this configuration alive across the waits below, even if
        // m_current is replaced meanwhile.
        const ConfigPtr config = m_current;
        if (!config || config->hosts.isEmpty())
            co_return std::nullopt;
        QSet<QString> excluded;
        for (const QString &url : excludeUrls)
            excluded.insert(canonicalApiBaseUrl(url, config.get()));
        if (!force) {
            std::optional<QString> candidate;
            if (m_availableHostUrl)
                candidate = canonicalApiBaseUrl(*m_availableHostUrl, config.get());
            else if (const auto base = currentApiBaseUrl(); base && !base->trimmed().isEmpty())
                candidate = canonicalApiBaseUrl(*base, config.get());
            if (candidate && !excluded.contains(*candidate)) {
                // Validated recently enough, so no request is made at all.
                if (isHostValidationFresh(*candidate)) {
                    handBaseUrl(*candidate);
                    co_return candidate;
                }
                const qint64 generation = m_hostGeneration;
                bool probed = false;
                std::optional<HostProbeResult> result;
                try {
                    auto probe = whileAlive(probeApiRoot(*candidate, *config, true));
                    result = co_await std::move(probe);
                    probed = true;
                } catch (...) {
                }
                // The answer counts only if no reset came in between. If one did, the search below
                // goes on with the candidate still allowed, because the probe itself succeeded.
                if (probed && generation == m_hostGeneration) {
                    applyHostProbeResult(*result);
                    markHostValidated(*candidate);
                    handBaseUrl(*candidate);
                    co_return candidate;
                }
                // The known host has just failed, so its validation is dropped and it is kept out
                // of the search, which would otherwise wait for it again.
                if (!probed) {
                    m_availableHostUrl.reset();
                    clearHostValidation();
                    excluded.insert(*candidate);
                }
            }
        }
        auto search = whileAlive(firstAvailableHostUrl(*config, excluded));
        const std::optional<QString> root = co_await std::move(search);
        if (root)
            handBaseUrl(*root);
        co_return root;
    } catch (...) {
    }
    co_return std::nullopt;
}

// For leaving a host that stopped working: the old validation goes first, then a forced search
// runs with that host excluded. Without a configuration, held or cached, there is no list to
// choose from and no value is returned.
QCoro::Task<std::optional<QString>> ConfigService::findNextAvailableHost(QString current)
{
    if (!m_current)
        loadCachedRemoteConfig();
    if (!m_current)
        co_return std::nullopt;
    m_availableHostUrl.reset();
    clearHostValidation();
    auto find = findAvailableHost(true, {current});
    std::optional<QString> root = co_await std::move(find);
    co_return root;
}

// Answers from stored state without a request. Any recorded error code makes it false, even if the
// validation is recent. Without a configuration the base address cannot be made canonical, so only
// the age of the last validation counts.
bool ConfigService::isHostReady() const
{
    const auto base = currentApiBaseUrl();
    if (!base || base->isEmpty() || m_lastErrorCode)
        return false;
    if (m_current)
        return isHostValidationFresh(canonicalApiBaseUrl(*base, m_current.get()));
    return m_validatedApiRoot && isHostValidationFresh(*m_validatedApiRoot);
}

// Callers arriving during a check share its result, and their own forceRefresh then has no effect.
QCoro::Task<bool> ConfigService::checkAvailability(bool forceRefresh)
{
    if (m_availabilityCheck) {
        const Promise<bool> running = *m_availabilityCheck;
        const bool shared = co_await running;
        co_return shared;
    }
    const Promise<bool> check = promiseOf(checkAvailabilityImpl(forceRefresh));
    // A check that finished at once is not stored; the slot is only for checks others can still
    // join. The detached coroutine empties it at the end, if it still holds this check.
    if (!check.isCompleted()) {
        m_availabilityCheck = check;
        [](ConfigService *self, std::weak_ptr<const void> alive, Promise<bool> p) -> QCoro::Task<> {
            try {
                co_await guarded(alive, p);
            } catch (...) {
            }
            if (self->m_availabilityCheck && *self->m_availabilityCheck == p)
                self->m_availabilityCheck.reset();
        }(this, m_life.watch(), check);
    }
    const bool ok = co_await check;
    co_return ok;
}

QCoro::Task<> ConfigService::awaitAvailabilityCheckIfInFlight()
{
    if (!m_availabilityCheck)
        co_return;
    const Promise<bool> running = *m_availabilityCheck;
    try {
        co_await running;
    } catch (...) {
    }
}

// Returns true only with a host found, and otherwise leaves an error code behind that tells a
// missing configuration from hosts that do not answer. Exceptions are turned into a code as well.
QCoro::Task<bool> ConfigService::checkAvailabilityImpl(bool forceRefresh)
{
    try {
        if (!m_current)
            loadCachedRemoteConfig();
        std::exception_ptr configFailure;
        bool fetch = false;
        // Three cases: a forced check forgets the host and fetches, a check without a
        // configuration fetches too, and with one at hand the fetch runs in the background while
        // the check goes on with what is held.
        if (forceRefresh) {
            m_availableHostUrl.reset();
            clearHostValidation();
            fetch = true;
        } else if (!m_current) {
            fetch = true;
        } else {
            fireAndForget(refreshRemoteConfigSilently(), QStringLiteral("silent configuration refresh"));
        }
        if (fetch) {
            try {
                auto bounded = whileAlive(withTimeout(fetchConfig(true), kEnsureLoadedLimitMs));
                co_await std::move(bounded);
            } catch (...) {
                configFailure = std::current_exception();
            }
        }
        // A failed fetch is fatal only without any configuration; with a cached one the host
        // search still runs.
        if (configFailure && !m_current) {
            m_lastErrorCode = QStringLiteral("CONFIG_ERROR");
            if (!m_lastConfigError || m_lastConfigError->isEmpty()) {
                const QString text = plainErrorText(configFailure).trimmed();
                // The general message says no more than the error code, so the text about all
                // sources failing replaces it. A more detailed text set by the fetch itself is
                // kept by the check above.
                m_lastConfigError = (text.isEmpty() || text == appLocalizations().cannotGetConfig()) ? QStringLiteral("所有配置源都失败") : text;
            }
            co_return false;
        }
        auto find = findAvailableHost(forceRefresh);
        const std::optional<QString> root = co_await std::move(find);
        if (root) {
            // The code has to go on success, as isHostReady stays false while one is set.
            m_lastErrorCode.reset();
            m_lastHostError.reset();
            m_lastConfigError.reset();
            co_return true;
        }
        m_lastErrorCode = QStringLiteral("API_HOST_ERROR");
        co_return false;
    } catch (...) {
        m_lastErrorCode = QStringLiteral("UNKNOWN_ERROR");
        m_lastConfigError = plainErrorText(std::current_exception());
    }
    co_return false;
}

// The reset comes first, so requests made with the old sources are cancelled before the new
// settings take their place. Unlike resetApiUrl alone, this also drops the held configuration, and
// listeners are told only if there was one.
void ConfigService::startOver(ConfigSourceSettings settings)
{
    resetApiUrl();
    m_settings = std::move(settings);
    m_cachedUsesPpanelRoutes = false;
    m_syncDirty = false;
    if (m_current) {
        m_current.reset();
        m_notifier.setCurrent(std::nullopt);
    }
}

void ConfigService::resetApiUrl()
{
    // Raised before anything is cancelled, so that whatever wakes up because of the cancel already
    // sees itself as outdated.
    ++m_hostGeneration;
    try {
        m_sharedCancelToken.cancel(QStringLiteral("resetApiUrl"));
    } catch (...) {
    }
    // A cancelled token stays cancelled, so later requests need a new one.
    m_sharedCancelToken = CancelToken();
    handBaseUrl(std::nullopt);
    // The configuration and its cache stay: a failover that finds nothing
    // (the network is down) must not leave the next start without one.
    m_availableHostUrl.reset();
    clearHostValidation();
    m_silentRefresh.reset();
    m_lastErrorCode.reset();
    m_lastHostError.reset();
    m_lastConfigError.reset();
    m_cachedCommConfig.reset();
    m_ppanelSiteData.reset();
    m_cachedCommConfigFromPpanel = false;
    // Emptying the slots does not stop the coroutines behind them; it only keeps new callers from
    // joining old work. When those end, they compare their promise with the slot and leave a newer
    // one alone.
    m_fetchInFlight.reset();
    m_fetchForced = false;
    m_availabilityCheck.reset();
    if (m_hooks.disableEmbeddedProxy)
        m_hooks.disableEmbeddedProxy();
}
