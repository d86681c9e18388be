// The user, subscription and statistics reads of the panel client and the two
// subscription-address helpers.
#include "common/panel/api_service.h"

#include "common/panel/config_service.h"
#include "common/panel/panel_route.h"
#include "common/panel/ppanel_account.h"
#include "common/panel/ppanel_adapters.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"
#include "models/remote_config.h"

#include <QPointer>
#include <QUrl>

namespace pa = PpanelAdapters;

namespace {

// Builds a GET whose 4xx answers return as ordinary responses, so the reads below can take the
// server's own message from the body before settling for a generic text.
RequestOptions legacyRead(const QString &path)
{
    RequestOptions o = RequestOptions::get(path);
    // Answers below 500 are judged by the read; 5xx go through the replays.
    o.validateStatus = [](int status) { return status > 0 && status < 500; };
    return o;
}

// Turns waiting for a shared promise into a plain task that withTimeout can take; the value is not
// passed on. The promise comes by value so that the coroutine frame holds its own handle while
// suspended.
template <typename T>
QCoro::Task<> settleOf(Promise<T> p)
{
    co_await p.settled();
}

} // namespace

// ---- user information ----

QCoro::Task<UserInfoResponse> ApiService::fetchUserInfo()
{
    // Tested before the shared read is looked at, so a logged-out caller is refused instead of
    // joining a read that is still running.
    if (!m_token)
        panelroute::fail(appLocalizations().notLoggedInCannotGetUserInfo());
    // Callers of the same session share one running read. An entry with another generation belongs
    // to an earlier session and is replaced, never joined.
    if (m_userInfoRead && m_userInfoRead->generation == m_sessionGeneration) {
        // A local copy, because the caller that started the read may clear the member while this
        // one is suspended.
        const Promise<UserInfoResponse> shared = m_userInfoRead->outcome;
        co_return co_await shared;
    }
    const Promise<UserInfoResponse> mine = promiseOf(_performFetchUserInfo());
    // Stored before the wait below, so that callers arriving during it find the entry.
    m_userInfoRead = InFlight<UserInfoResponse>{mine, m_sessionGeneration};
    co_await mine.settled();
    // Clears only its own entry. A newer session may have put its read here meanwhile, and
    // dropping that one would let the next caller start a duplicate.
    if (m_userInfoRead && m_userInfoRead->outcome == mine)
        m_userInfoRead.reset();
    co_return mine.get();
}

QCoro::Task<UserInfoResponse> ApiService::_performFetchUserInfo()
{
    const auto &l10n = appLocalizations();
    std::exception_ptr failed;
    // The catch-all also takes the failures raised inside this block, such as the server's
    // message; they all leave through failThrough, with the generic text as its second argument.
    try {
        if (!_getToken())
            panelroute::fail(l10n.notLoggedInCannotGetUserInfo());
        if (_isPpanel()) {
            auto call = ppanelHttp().fetchUserInfo();
            co_return co_await std::move(call);
        }
        auto send = m_http->send(legacyRead(QStringLiteral("/user/info")));
        const HttpResponse r = co_await std::move(send);
        if (!r.data.is_object())
            panelroute::fail(l10n.getUserInfoFailedServerError());
        // The server's message is looked for before the status is judged. A 403 object in which
        // messageFailure finds nothing therefore ends in the generic server error.
        if (const auto m = panelroute::messageFailure(r.data))
            panelroute::fail(*m);
        if (r.statusCode == 200)
            co_return UserInfoResponse::fromJson(r.data);
        panelroute::fail(l10n.getUserInfoFailedServerError());
    } catch (...) {
        failed = std::current_exception();
    }
    panelroute::failThrough(failed, l10n.getUserInfoFailed());
}

// ---- subscription ----

QString ApiService::_resolveV2SubscribeApiPath() const
{
    QString s;
    if (m_config)
        if (const auto config = m_config->currentConfig())
            s = config->subPath.trimmed();
    if (s.isEmpty())
        return QStringLiteral("/user/getSubscribe");
    if (!s.startsWith(QLatin1Char('/')))
        s.prepend(QLatin1Char('/'));
    // A single segment is placed under /user/, a longer path is kept. So "abc" becomes "/abc" and
    // then "/user/abc", while "api/abc" becomes "/api/abc" and stays so; a blank setting has
    // already given the default path.
    if (!s.startsWith(QLatin1String("/user/")) && !s.mid(1).contains(QLatin1Char('/')))
        return QStringLiteral("/user/") + s.mid(1);
    return s;
}

// Shares a running read like fetchUserInfo, except when forced: a forced caller wants data
// requested after its call, so it lets the running read end and then starts its own.
QCoro::Task<SubscribeResponse> ApiService::fetchSubscribeInfo(bool force)
{
    if (!m_token)
        panelroute::fail(appLocalizations().notLoggedInCannotGetSubscribe());
    if (m_subscribeRead && m_subscribeRead->generation == m_sessionGeneration) {
        const Promise<SubscribeResponse> running = m_subscribeRead->outcome;
        if (!force)
            co_return co_await running;
        // Only the end of the older read matters here. Its failure or the 30 second limit is
        // ignored, and the new read starts either way.
        try {
            auto wait = withTimeout(settleOf(running), 30'000, QStringLiteral("subscription read"));
            co_await std::move(wait);
        } catch (...) {
        }
    }
    const Promise<SubscribeResponse> mine = promiseOf(_performFetchSubscribeInfoRequest());
    m_subscribeRead = InFlight<SubscribeResponse>{mine, m_sessionGeneration};
    co_await mine.settled();
    // A forced caller may have replaced the entry while this read was running, so the entry is
    // cleared only if it is still this one.
    if (m_subscribeRead && m_subscribeRead->outcome == mine)
        m_subscribeRead.reset();
    co_return mine.get();
}

QCoro::Task<SubscribeResponse> ApiService::_performFetchSubscribeInfoRequest()
{
    const auto &l10n = appLocalizations();
    std::exception_ptr failed;
    try {
        if (!_getToken())
            panelroute::fail(l10n.notLoggedInCannotGetSubscribe());
        if (_isPpanel()) {
            auto call = _fetchPpanelSubscribeInfo();
            co_return co_await std::move(call);
        }
        auto send = m_http->send(legacyRead(_resolveV2SubscribeApiPath()));
        const HttpResponse r = co_await std::move(send);
        if (const auto m = panelroute::messageFailure(r.data))
            panelroute::fail(*m);
        // A null body counts as a server error even with status 200. Any other body that is not an
        // object is a conversion error, which carries its detail to the handler below.
        if (r.statusCode != 200 || r.data.is_null())
            panelroute::fail(l10n.getSubscribeInfoFailedServerError());
        if (!r.data.is_object())
            throwError(SubscribeConversionError("the subscription answer is not an object"));
        co_return SubscribeResponse::fromJson(r.data);
    } catch (const SubscribeConversionError &e) {
        // Adds the detail of the conversion error to the localized text. A throw from this handler
        // is not seen by the catch-all beside it, so the text is not replaced by the generic one.
        panelroute::fail(l10n.getSubscribeInfoFailed() + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        failed = std::current_exception();
    }
    panelroute::failThrough(failed, l10n.getSubscribeInfoFailed());
}

// Gives the held site data, or loads and holds it. A failed load gives none instead of an
// exception, so the subscription read goes on without it.
QCoro::Task<std::optional<Json>> ApiService::_loadPpanelSiteDataIfNeeded()
{
    if (m_config && m_config->ppanelSiteData()) {
        std::optional<Json> held(std::in_place, *m_config->ppanelSiteData());
        co_return held;
    }
    try {
        auto load = ppanelHttp().loadSiteConfigForWithdraw();
        Json site = co_await std::move(load);
        if (m_config)
            m_config->cachePpanelSiteData(site);
        // Moves the data out, so this must stay after the caching above, which still needs it.
        std::optional<Json> out(std::in_place, std::move(site));
        co_return out;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<SubscribeResponse> ApiService::_fetchPpanelSubscribeInfo()
{
    auto load = _loadPpanelSiteDataIfNeeded();
    std::optional<Json> site = co_await std::move(load);
    auto call = ppanelHttp().fetchSubscribeInfo(site);
    co_return co_await std::move(call);
}

// Reads the subscription and, for a running plan without a link, reads it up to three more times.
// A failure of the first or a repeated read passes to the caller; failures of the preparation and
// of the site data refresh do not.
QCoro::Task<SubscribeResponse> ApiService::fetchSubscribeInfoResolvingUrl(bool force, bool sessionPrepared)
{
    if (!sessionPrepared) {
        auto prepare = prepareSubscribeSession();
        co_await std::move(prepare);
    }
    // A link of blanks only counts as missing.
    auto hasUrl = [](const SubscribeResponse &r) { return r.data.subscribeUrl && !r.data.subscribeUrl->trimmed().isEmpty(); };
    auto first = fetchSubscribeInfo(force);
    SubscribeResponse r = co_await std::move(first);
    if (hasUrl(r))
        co_return r;
    // An answer without a plan (an empty subscription, none bought, expired)
    // is the answer: only a running plan whose link could not be made yet is
    // asked for again.
    if (r.data.plan.id == 0 || r.data.isExpired())
        co_return r;
    // the waits may outlive the service (and its configuration service): a
    // retry after either is gone ends with what was read
    const QPointer<ApiService> self(this);
    const QPointer<ConfigService> configService(m_config);
    // Pauses in milliseconds before each retry, 5.8 seconds of waiting in all if no link turns up.
    for (const qint64 pause : {800, 2000, 3000}) {
        auto wait = sleepFor(pause);
        co_await std::move(wait);
        // self has to be tested first: m_config is a member and must not be read once the service
        // is gone.
        if (!self || (m_config && !configService))
            co_return r;
        // Loads the site data afresh instead of through _loadPpanelSiteDataIfNeeded, which would
        // return the held copy. The new data must be cached before the read below, which picks it
        // up from there.
        if (m_config && m_config->currentConfig() && m_config->apiUsesPpanelRoutes()) {
            try {
                auto load = ppanelHttp().loadSiteConfigForWithdraw();
                Json site = co_await std::move(load);
                m_config->cachePpanelSiteData(site);
            } catch (...) {
            }
        }
        // Forced, so that it does not join a read begun before the site data was refreshed.
        auto again = fetchSubscribeInfo(true);
        r = co_await std::move(again);
        if (hasUrl(r))
            co_return r;
    }
    // Still no link after the last retry: the latest answer is returned as it is, not turned into
    // an error.
    co_return r;
}

// Brings configuration, session and site data into place before a subscription read. It is best
// effort: failures are swallowed, and the read itself then reports what is wrong.
QCoro::Task<> ApiService::prepareSubscribeSession()
{
    try {
        if (m_config) {
            auto inFlight = m_config->awaitAvailabilityCheckIfInFlight();
            co_await std::move(inFlight);
        }
        auto ready = awaitStartupSessionReady(8'000);
        co_await std::move(ready);
        if (m_config) {
            const auto config = m_config->currentConfig();
            const auto base = currentApiBaseUrl();
            // One missing piece is enough: a blank subscribeUa asks for a check even when the host
            // is ready.
            const bool needed = !config || config->subscribeUa.trimmed().isEmpty() || !base || base->isEmpty() || !m_config->isHostReady();
            if (needed) {
                // Has a handler of its own so that a failed check, or one longer than 20 seconds,
                // does not skip the site data step below.
                try {
                    const Promise<bool> check = promiseOf(m_config->checkAvailability(false));
                    auto wait = withTimeout(settleOf(check), 20'000, QStringLiteral("availability check"));
                    co_await std::move(wait);
                } catch (...) {
                }
            }
        }
        if (_isPpanel()) {
            auto load = _loadPpanelSiteDataIfNeeded();
            co_await std::move(load);
        }
    } catch (...) {
    }
}

// ---- statistics ----

std::optional<QList<qint64>> ApiService::_coerceIntList(const Json &value)
{
    // All or nothing: one entry that cannot be read discards the whole list, since dropping it
    // would shift the later counters to other positions. An empty array gives an empty list, not
    // none.
    if (!value.is_array())
        return std::nullopt;
    QList<qint64> out;
    for (const Json &item : value) {
        if (item.is_number_integer()) {
            out.append(item.is_number_unsigned() ? qint64(item.get<quint64>()) : item.get<qint64>());
        } else if (item.is_number_float()) {
            // The fraction is cut off, so 2.9 becomes 2.
            out.append(qint64(item.get<double>()));
        } else {
            // counters given as text may carry blanks
            const auto parsed = paneljson::parseIntegerText(paneljson::textForm(item), true);
            if (!parsed)
                return std::nullopt;
            out.append(*parsed);
        }
    }
    return out;
}

QCoro::Task<std::optional<QList<qint64>>> ApiService::fetchUserStat()
{
    using Stat = std::optional<QList<qint64>>;
    // Shares a running read like fetchUserInfo but has no login test in front; without a token the
    // read itself gives none.
    if (m_userStatRead && m_userStatRead->generation == m_sessionGeneration) {
        const Promise<Stat> shared = m_userStatRead->outcome;
        co_return co_await shared;
    }
    const Promise<Stat> mine = promiseOf(_performFetchUserStat());
    m_userStatRead = InFlight<Stat>{mine, m_sessionGeneration};
    co_await mine.settled();
    if (m_userStatRead && m_userStatRead->outcome == mine)
        m_userStatRead.reset();
    co_return mine.get();
}

QCoro::Task<std::optional<QList<qint64>>> ApiService::_performFetchUserStat()
{
    try {
        if (!_getToken())
            co_return std::nullopt;
        // The second dialect's servers keep no such counters: nothing to ask.
        if (_isPpanel())
            co_return std::nullopt;
        auto send = m_http->send(legacyRead(QStringLiteral("/user/getStat")));
        const HttpResponse r = co_await std::move(send);
        const Json &data = json::at(r.data, "data");
        // At least three counters are required: [4, 1] gives none, [4, 1, 9] is returned. A
        // missing token, a failed request and a short list all look the same to the caller.
        if (data.is_array())
            if (auto list = _coerceIntList(data); list && list->size() >= 3)
                co_return list;
    } catch (...) {
    }
    co_return std::nullopt;
}

// ---- address helpers ----

QString replaceSubscribeUrlDomain(const QString &url)
{
    // Moves a subscription link to the scheme, host and port of the current API base and keeps its
    // path, query and fragment. Whenever that cannot be done, the link is returned unchanged.
    const auto base = currentApiBaseUrl();
    if (url.isEmpty() || !base || base->isEmpty())
        return url;
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid()) {
        commonPrint().log(QStringLiteral("URL解析失败: ") + u.errorString());
        return url;
    }
    // A relative address is valid but has no host, so there is nothing to replace.
    if (u.host().isEmpty())
        return url;
    const QUrl b(pa::withHttpsScheme(*base), QUrl::StrictMode);
    if (!b.isValid()) {
        commonPrint().log(QStringLiteral("URL解析失败: ") + b.errorString());
        return url;
    }
    if (b.host().isEmpty())
        return url;
    // port() is -1 when none is written, so an explicit 443 and a missing port count as different
    // and the link is rebuilt. The scheme is not compared.
    if (u.host() == b.host() && u.port() == b.port())
        return url;
    // Built from empty, so parts not set below, such as a user name, do not carry over. A link on
    // host a, port 8080, moved to a base on host b without a port ends up without one.
    QUrl out;
    out.setScheme(b.scheme().isEmpty() ? u.scheme() : b.scheme());
    out.setHost(b.host());
    if (b.port() != -1)
        out.setPort(b.port());
    // The text is already encoded, hence TolerantMode: setPath's default mode takes a percent sign
    // literally and would turn %20 into %2520.
    out.setPath(u.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (u.hasQuery())
        out.setQuery(u.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (!u.fragment().isEmpty())
        out.setFragment(u.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
    return out.toString(QUrl::FullyEncoded);
}

QStringList ossApiHostsForSubscribe(const ConfigService *config)
{
    // Lists the distinct host names, in lower case, of the configured hosts followed by the
    // current API base. Without a configuration the list is empty, and the base is not added
    // either.
    QStringList out;
    if (!config || !config->currentConfig())
        return out;
    auto addEntry = [&out](const std::optional<QString> &entry) {
        if (!entry || entry->trimmed().isEmpty())
            return;
        // The scheme has to be in place before parsing, because QUrl reads a bare host name as a
        // path and would report no host.
        const QUrl url(pa::withHttpsScheme(*entry), QUrl::StrictMode);
        if (!url.isValid())
            return;
        const QString host = url.host().toLower();
        if (!host.isEmpty() && !out.contains(host))
            out.append(host);
    };
    for (const QString &h : config->currentConfig()->hosts)
        addEntry(h);
    addEntry(currentApiBaseUrl());
    return out;
}
