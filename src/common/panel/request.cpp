/*
 * Sets up three HTTP clients that differ in proxy rule, User-Agent and limits, and runs downloads,
 * text fetches and IP lookups over them as coroutines. What depends on the running application
 * comes in through RequestEnv, largely as functions called per request, so later values are picked
 * up without rebuilding a client. A subscription download passes through subscriptionAttempt once
 * or twice and its last failure through rethrowSubscriptionFailure. The IP check starts one
 * coroutine per service and joins them through a shared promise and a failure counter. startOver
 * swaps the environment and drops the state reader but keeps the clients.
 */
#include "common/panel/request.h"

#include "common/panel/app_update.h"
#include "common/panel/config_service.h"
#include "common/global_state.h"
#include "common/user_agent.h"
#include "foundation/app_secrets.h"
#include "foundation/async.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "l10n/l10n.h"

namespace {

// Being noreturn lets the switch cases in rethrowSubscriptionFailure end in a call to it without a
// break and without falling through.
[[noreturn]] void throwText(const QString &text) { throw MessageException(text); }

// Decides whether getFileResponseForUrl tries again. Kinds not listed, such as badResponse,
// badCertificate and cancel, count as final, so a refusal by the server or a cancelled download is
// not repeated.
bool isTransient(HttpError::Kind kind)
{
    switch (kind) {
    case HttpError::Kind::connectionTimeout:
    case HttpError::Kind::sendTimeout:
    case HttpError::Kind::receiveTimeout:
    case HttpError::Kind::connectionError:
        return true;
    default:
        return false;
    }
}

// The failure of a subscription download as the caller sees it.
[[noreturn]] void rethrowSubscriptionFailure(std::exception_ptr error)
{
    const auto &l10n = appLocalizations();
    try {
        // Rethrowing is how the concrete type behind the exception_ptr is reached. What one
        // handler throws is not caught by its sibling handlers, so the texts thrown below leave
        // the function instead of ending in catch (...).
        std::rethrow_exception(error);
    } catch (const HttpError &e) {
        switch (e.kind()) {
        case HttpError::Kind::connectionTimeout:
        case HttpError::Kind::sendTimeout:
        case HttpError::Kind::receiveTimeout:
            throwText(l10n.networkException() + QStringLiteral(" (timeout)"));
        case HttpError::Kind::badResponse:
            // Status 404 gives the network text followed by " (HTTP 404)"; without a positive
            // status the text stands alone.
            if (e.statusCode() > 0)
                throwText(l10n.networkException() + QStringLiteral(" (HTTP %1)").arg(e.statusCode()));
            throwText(l10n.networkException());
        case HttpError::Kind::cancel:
        case HttpError::Kind::badCertificate:
        case HttpError::Kind::connectionError:
            // Passes the original exception on with its kind intact, so the caller can still tell
            // a cancel or a certificate failure apart. A connection error arrives here only after
            // the second attempt has failed as well.
            throw;
        // The size limit is recognised by its text, the one subscriptionAttempt sets as
        // responseTooLargeText, so both places must keep using the same string. Other unknown
        // failures leave the switch for the general text.
        case HttpError::Kind::unknown:
            // A profile over the bound says so.
            if (const auto *own = dynamic_cast<const PanelHttpError *>(&e); own && own->errorValue() == l10n.configDataTooLarge())
                throwText(own->errorValue());
            break;
        }
        throwText(l10n.unknownNetworkError());
    } catch (...) {
        throwText(l10n.unknownNetworkError());
    }
}

} // namespace

// Entries that do not fit are skipped silently, so one bad line never costs the others; the result
// keeps the order of the input and may be empty, which checkIp handles.
QList<IpService> RequestEnv::ipServicesFrom(const QStringList &entries)
{
    QList<IpService> out;
    for (const QString &entry : entries) {
        // simplified() trims the ends and folds runs of whitespace, so a reader name and an
        // address with several spaces between them still give two parts. An empty entry gives one
        // part and is dropped, as is an entry of three words.
        const QStringList parts = entry.simplified().split(QLatin1Char(' '));
        if (parts.size() != 2)
            continue;
        std::function<IpInfo(const Json &)> read;
        if (parts[0] == QLatin1String("ipCountry"))
            read = &IpInfo::fromIpCountryJson;
        else if (parts[0] == QLatin1String("ipCountryCode"))
            read = &IpInfo::fromIpCountryCodeJson;
        else if (parts[0] == QLatin1String("queryCountryCode"))
            read = &IpInfo::fromQueryCountryCodeJson;
        else if (parts[0] == QLatin1String("ipCc"))
            read = &IpInfo::fromIpCcJson;
        else
            continue;
        out.push_back({parts[1], std::move(read)});
    }
    return out;
}

RequestEnv RequestEnv::fromApplication()
{
    // The browser User-Agent and the IP services are copied now and stay fixed until startOver
    // brings another environment; the lambdas ask the singletons again at each call.
    RequestEnv env;
    GlobalState &global = GlobalState::instance();
    env.browserUserAgent = global.browserUserAgent();
    env.coreUserAgent = [] { return GlobalState::instance().ua(); };
    env.appVersion = []() -> std::optional<QString> {
        // A failure to get the package information becomes "no version", so it cannot make a
        // subscription download fail.
        try {
            return GlobalState::instance().packageInfo().version;
        } catch (...) {
            return std::nullopt;
        }
    };
    env.remoteSubscribeUa = []() -> std::optional<QString> {
        const auto config = ConfigService::instance().currentConfig();
        if (!config)
            return std::nullopt;
        return config->subscribeUa;
    };
    env.uaExtraTag = [] { return GlobalState::instance().uaExtraTag(); };
    env.ipServices = ipServicesFrom(AppSecrets::list(QStringLiteral("ipLookupServices")));
    return env;
}

Request::Request(RequestEnv env, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_general(new HttpClient(this)), m_coreProxied(new HttpClient(this)),
      m_subscription(new HttpClient(this))
{
    // The clients are children of this object, which therefore owns them. Bytes is only the
    // default answer type: getTextResponseForUrl and checkIp override it per request.
    for (HttpClient *client : {m_general, m_coreProxied, m_subscription}) {
        client->options().responseType = ResponseType::bytes;
        client->options().maxRedirects = 5;
    }
    takeBrowserUserAgent();
    // The rule looks at m_stateReader when it is called, not when it is installed, so
    // setStateReader and startOver take effect without setting it again.
    m_coreProxied->setProxyRule([this](const QUrl &url) {
        if (!m_stateReader)
            return QStringLiteral("DIRECT");
        return TervaneHttpOverrides::findProxyForReader(m_stateReader, url);
    });
    m_subscription->setProxyRule([](const QUrl &) { return QStringLiteral("DIRECT"); });
    // 32 MiB is 33,554,432 bytes, which Base64 turns into 44,739,244, about 42.7 MiB and so below
    // the 64 MiB message bound.
    m_subscription->options().maxContentLength = kProfileDownloadMaxBytes;
    m_subscription->options().certificatePolicy = TervaneHttpOverrides::CertificatePolicy::userSetting;
    for (HttpClient *client : {m_general, m_coreProxied, m_subscription})
        client->options().refusePlainHttpOutsideLoopback = false;
    m_subscription->options().connectTimeoutMs = kSubscriptionConnectMs;
    m_subscription->options().receiveTimeoutMs = kSubscriptionReceiveMs;
}

Request::~Request() = default;

void Request::startOver(RequestEnv env)
{
    // m_env has to be replaced before takeBrowserUserAgent, which copies the header value out of
    // it.
    m_env = std::move(env);
    m_stateReader = {};
    takeBrowserUserAgent();
}

// The general client's User-Agent is the environment's browser one.
void Request::takeBrowserUserAgent()
{
    auto &headers = m_general->options().headers;
    // The old header goes first; otherwise every startOver would add another User-Agent beside the
    // previous one.
    headers.removeIf([](const auto &header) { return header.first == "User-Agent"; });
    headers.push_back({"User-Agent", m_env.browserUserAgent.toUtf8()});
}

Request &Request::instance()
{
    // The static pointer is initialised once, even with concurrent first calls, and the object is
    // not deleted here, so its destructor does not run during static teardown at exit.
    static Request *request = new Request(RequestEnv::fromApplication());
    return *request;
}

QString Request::subscriptionUserAgent() const
{
    // Each function may be unset in a hand-made RequestEnv, and calling an empty std::function
    // throws, hence the checks.
    const std::optional<QString> version = m_env.appVersion ? m_env.appVersion() : std::nullopt;
    const std::optional<QString> remote = m_env.remoteSubscribeUa ? m_env.remoteSubscribeUa() : std::nullopt;
    const QString tag = m_env.uaExtraTag ? m_env.uaExtraTag() : QString();
    return resolveSubscriptionUserAgent(version, remote, tag);
}

QCoro::Task<HttpResponse> Request::subscriptionAttempt(QString url)
{
    RequestOptions options = RequestOptions::get(url);
    // Built anew for each attempt, so a retry also picks up a changed version, remote value or
    // tag.
    options.setHeader("User-Agent", subscriptionUserAgent().toUtf8());
    options.responseType = ResponseType::bytes;
    // In the language shown now.
    m_subscription->options().responseTooLargeText = appLocalizations().configDataTooLarge();
    auto send = m_subscription->send(options);
    co_return co_await std::move(send);
}

QCoro::Task<HttpResponse> Request::getFileResponseForUrl(QString url)
{
    std::exception_ptr failure;
    try {
        auto first = subscriptionAttempt(url);
        co_return co_await std::move(first);
    } catch (const HttpError &e) {
        // Leaving failure empty is the signal to retry. The second attempt cannot start here
        // because C++ forbids co_await inside a catch handler.
        if (!isTransient(e.kind()))
            failure = std::current_exception();
        else
            commonPrint().log(QStringLiteral("订阅下载瞬时失败，重试一次: ") + compactError(e), LogLevel::warning);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            auto second = subscriptionAttempt(url);
            co_return co_await std::move(second);
        } catch (...) {
            // A second failure is final whatever its kind, so there are at most two attempts.
            failure = std::current_exception();
        }
    }
    commonPrint().log(QStringLiteral("getFileResponseForUrl error ") + compactError(failure), LogLevel::warning);
    rethrowSubscriptionFailure(failure);
}

QCoro::Task<HttpResponse> Request::getTextResponseForUrl(QString url)
{
    RequestOptions options = RequestOptions::get(url);
    // Without the function no header is set here and the client's own options decide.
    if (m_env.coreUserAgent)
        options.setHeader("User-Agent", m_env.coreUserAgent().toUtf8());
    options.responseType = ResponseType::plain;
    std::exception_ptr failure;
    try {
        auto send = m_coreProxied->send(options);
        co_return co_await std::move(send);
    } catch (...) {
        failure = std::current_exception();
    }
    commonPrint().log(QStringLiteral("getTextResponseForUrl error ") + compactError(failure), LogLevel::warning);
    // The caller gets the same exception that was caught, neither mapped to a text nor retried.
    std::rethrow_exception(failure);
}

QCoro::Task<Result<IpInfo>> Request::checkIp(CancelToken cancel)
{
    using R = Result<IpInfo>;
    const Promise<R> winner;
    const int total = int(m_env.ipServices.size());
    auto failures = std::make_shared<int>(0);
    // With no services nothing would ever complete the winner, and the co_await below would wait
    // forever.
    if (total == 0)
        co_return R::success(std::nullopt);
    for (const IpService &service : m_env.ipServices) {
        // The lambda captures nothing and takes everything by value, since the coroutine runs on
        // after the lambda object and the loop variable are gone. Its arguments live in the
        // coroutine frame, and the counter is shared through the pointer.
        [](HttpClient *client, IpService svc, CancelToken token, Promise<R> done, std::shared_ptr<int> failed,
           int count) -> QCoro::Task<> {
            // Each service keeps its own completion; only the last failure of
            // all may end the race without data.
            const Promise<R> own;
            auto allFailed = [&] {
                // With three services the first two failures bring the counter to 1 and 2 and
                // complete nothing; the third makes it 3 and ends the race without data.
                if (*failed == count)
                    own.complete(R::success(std::nullopt));
            };
            try {
                RequestOptions options = RequestOptions::get(svc.url);
                options.responseType = ResponseType::json;
                options.cancelToken = token;
                // Other statuses then arrive as responses and are counted by the 200 check below
                // instead of being thrown.
                options.acceptAllStatuses();
                auto send = withTimeout(client->send(options), kIpLookupLimitMs, QStringLiteral("checkIp"));
                const HttpResponse response = co_await std::move(send);
                Json body = response.data;
                // A JSON answer sent as text is read with the same depth limit.
                if (body.is_string() && parseWebJson(QByteArray::fromStdString(body.get<std::string>()), body) == WebJsonStatus::tooDeep)
                    body = nullptr;
                if (response.statusCode == 200 && !body.is_null()) {
                    // read runs before complete, so if it throws a std::exception, own is still
                    // open and the handler below counts the service as failed.
                    own.complete(R::success(svc.read(body)));
                } else {
                    commonPrint().log(QStringLiteral("checkIp data empty"), LogLevel::info);
                    ++*failed;
                    allFailed();
                }
            } catch (const HttpError &e) {
                ++*failed;
                if (e.kind() == HttpError::Kind::cancel) {
                    // A cancel ends the race at once, without waiting for the other services to
                    // fail.
                    own.complete(R::error(QStringLiteral("cancelled")));
                } else {
                    commonPrint().log(QStringLiteral("checkIp error ") + exceptionText(e), LogLevel::warning);
                    allFailed();
                }
            } catch (const std::exception &e) {
                ++*failed;
                commonPrint().log(QStringLiteral("checkIp error ") + exceptionText(e), LogLevel::warning);
                allFailed();
            }
            // A service that failed while others are still running leaves own open and must not
            // touch the shared promise.
            if (own.isCompleted())
                done.complete(co_await own);
        }(m_general, service, cancel, winner, failures, total);
    }
    R result = co_await winner;
    // Stops the lookups still running; the result is already held, so their cancel errors cannot
    // change it.
    cancel.cancel(QStringLiteral("checkIp done"));
    co_return result;
}

QCoro::Task<std::optional<Json>> Request::checkForUpdate()
{
    auto check = AppUpdateService::instance().checkForUpdate();
    co_return co_await std::move(check);
}
