/*
 * Fetches user info, subscription, notices and statistics from the panel and reshapes the JSON
 * into the form the app's models parse. The coroutines at the end send the requests, refuse failed
 * envelopes and pass good bodies to the converters above them. For a subscription, one row of the
 * list is chosen and turned into a "data" envelope; if it carries no link, one is built from its
 * token, the site's domains and the API base. Choosing a row also stores it and its id in static
 * members of PpanelHttp, which all its objects share.
 */
#include "common/panel/ppanel_account.h"

#include "common/panel/panel_route.h"
#include "common/panel/ppanel_adapters.h"
#include "common/panel/ppanel_http.h"
#include "foundation/clock.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace pa = PpanelAdapters;

namespace {

// An absent number becomes JSON null, which keeps "not given" distinct from 0.
Json optInt(std::optional<qint64> v)
{
    return v ? Json(*v) : Json();
}

// Only null takes the fallback; an empty string stays empty and other types go through textForm.
QString textOr(const Json &v, const QString &fallback = {})
{
    return v.is_null() ? fallback : paneljson::textForm(v);
}

// "https://" or "http://" at the start of entry, or "".
QString schemeOf(const QString &entry)
{
    if (entry.startsWith(QLatin1String("http://")))
        return QStringLiteral("http://");
    if (entry.startsWith(QLatin1String("https://")))
        return QStringLiteral("https://");
    return {};
}

// Days until the next traffic reset given as an epoch time (the server sends
// milliseconds); none for no time, 0 once it has passed.
std::optional<qint64> resetDaysFromTime(const Json &value)
{
    const auto at = PpanelAdapters::timeMillis(value);
    if (!at || *at <= 0)
        return std::nullopt;
    constexpr qint64 dayMs = 86'400'000;
    const qint64 left = *at - Clock::instance().nowMs();
    // Rounds up to whole days: 1 ms left gives 1, exactly 86,400,000 ms gives 1, and one ms more
    // gives 2.
    return left <= 0 ? 0 : (left + dayMs - 1) / dayMs;
}

// The prefix test is case-sensitive like the one in schemeOf, so both agree on what counts as a
// scheme. Callers read the scheme first, since it is lost here.
QString stripScheme(QString entry)
{
    if (entry.startsWith(QLatin1String("http://")))
        entry = entry.mid(7);
    else if (entry.startsWith(QLatin1String("https://")))
        entry = entry.mid(8);
    return entry;
}

} // namespace

namespace PpanelAdapters {

UserInfoResponse userToUserInfoResponse(const Json &body)
{
    const Json &d = json::at(body, "data");
    // Data that is not an object is read as an empty one, giving zero balances rather than an
    // error. Callers must therefore check the envelope beforehand.
    const Json data = d.is_object() ? d : Json::object();
    UserInfo u;
    u.email = resolveUserEmailFromPanelJson(data);
    u.balance = ni(json::at(data, "balance")).value_or(0);
    u.commissionBalance = ni(paneljson::firstNonNull(data, {"commission_balance", "commissionBalance", "commission"})).value_or(0);
    return UserInfoResponse{u};
}

// Prefers the first object row whose status is 1 or cannot be read as a number, and otherwise
// falls back to the first object row. Statuses 3, 1 pick the second row; 3, 2 pick the first.
// Entries that are not objects are passed over, and a list without any gives none.
std::optional<Json> _firstSubscribeRow(const std::optional<Json> &rows)
{
    if (!rows || !rows->is_array() || rows->empty())
        return std::nullopt;
    std::optional<Json> firstObject;
    for (const Json &item : *rows) {
        if (!item.is_object())
            continue;
        if (!firstObject)
            firstObject.emplace(item);
        const auto status = ni(json::at(item, "status"));
        // Constructing in place stores the row itself and leaves no choice between the broad
        // implicit constructors of Json and those of optional.
        if (!status || *status == 1)
            return std::optional<Json>(std::in_place, item);
    }
    return firstObject;
}

SubscribeResponse userSubscribeListToSubscribeResponse(const Json &body, const QString &base, const std::optional<Json> &siteData)
{
    const auto row = _firstSubscribeRow(extractListEnvelope(body));
    if (!row)
        return SubscribeResponse{SubscribeInfo::empty()};
    // Id and row are replaced together so that they describe the same subscription. When no row
    // was found, the return above leaves the earlier values standing.
    PpanelHttp::cachedUserSubscribeId = ni(json::at(*row, "id"));
    PpanelHttp::cachedUserSubscribeRow.emplace(*row);
    return SubscribeResponse::fromJson(subscribeEnvelopeFromRow(*row, base, siteData));
}

// Values below 1 mean no expiry time. The number is passed on in the unit the row uses.
std::optional<qint64> _expiredAtFromRow(const Json &row)
{
    const auto v = ni(paneljson::firstNonNull(row, {"expired_at", "expired_time", "expire_time"}));
    if (!v || *v < 1)
        return std::nullopt;
    return v;
}

// A nested object under "plan", or else "subscribe", is the main source, with the row filling in a
// missing id or price. Without such an object the plan is read from the row's flat fields. An id
// found nowhere becomes 0, and a missing price stays null.
Json _planMapFromRow(const Json &row)
{
    const Json *plan = nullptr;
    for (const char *k : {"plan", "subscribe"})
        if (const Json &v = json::at(row, k); v.is_object()) {
            // The pointer outlives this loop, so json::at has to return a reference into the row
            // and not a copy.
            plan = &v;
            break;
        }
    Json out = Json::object();
    if (plan) {
        auto id = ni(paneljson::firstNonNull(*plan, {"id", "plan_id"}));
        if (!id)
            id = ni(paneljson::firstNonNull(row, {"subscribe_id", "plan_id"}));
        out["id"] = id.value_or(0);
        out["name"] = textOr(json::at(*plan, "name"));
        // The steps test for null, not for zero, so a price of 0 is kept. With a null month_price
        // and a unit_price of 500 the result is 500, and the row is not asked.
        Json price = json::at(*plan, "month_price");
        if (price.is_null())
            price = json::at(*plan, "unit_price");
        if (price.is_null())
            price = json::at(row, "month_price");
        out["month_price"] = optInt(ni(price));
    } else {
        out["id"] = ni(paneljson::firstNonNull(row, {"plan_id", "subscribe_id"})).value_or(0);
        out["name"] = textOr(json::at(row, "plan_name"));
        out["month_price"] = optInt(ni(paneljson::firstNonNull(row, {"month_price", "plan_month_price"})));
    }
    return out;
}

Json subscribeEnvelopeFromRow(const Json &row, const QString &base, const std::optional<Json> &siteData)
{
    // A usable link in the row wins. One is built from the token only when all three keys fail and
    // a base is known; otherwise the link stays null.
    Json url;
    for (const char *k : {"subscribe_url", "subscription_url", "sub_url"})
        if (const auto u = optionalUrl(json::at(row, k))) {
            url = *u;
            break;
        }
    if (url.is_null() && !base.trimmed().isEmpty())
        if (const auto r = resolveSubscribeUrl(normalizePpanelApiBase(base), row, siteData))
            url = *r;
    // The row's own limit overrides that of the nested object, even when it is 0, because only an
    // unreadable or absent value leads on to the second lookup.
    auto deviceLimit = ni(json::at(row, "device_limit"));
    if (!deviceLimit)
        if (const Json &s = json::at(row, "subscribe"); s.is_object())
            deviceLimit = ni(json::at(s, "device_limit"));
    Json data = Json::object();
    // The first key that is not null decides, so a "u" of 0 is kept even if "upload" holds a
    // larger number.
    data["u"] = ni(paneljson::firstNonNull(row, {"u", "upload", "used_upload"})).value_or(0);
    data["d"] = ni(paneljson::firstNonNull(row, {"d", "download", "used_download"})).value_or(0);
    data["transfer_enable"] = ni(paneljson::firstNonNull(row, {"transfer_enable", "total_traffic", "traffic"})).value_or(0);
    data["expired_at"] = optInt(_expiredAtFromRow(row));
    data["plan"] = _planMapFromRow(row);
    data["subscribe_url"] = url;
    // "reset_day" counts days; "reset_time" is the time of the next reset
    const Json &resetDay = json::at(row, "reset_day");
    // The reset time is consulted only when "reset_day" is null; a "reset_day" that cannot be read
    // as a number gives null and no second attempt.
    data["reset_day"] = optInt(resetDay.is_null() ? resetDaysFromTime(json::at(row, "reset_time")) : ni(resetDay));
    data["device_limit"] = optInt(deviceLimit);
    data["alive_ip"] = optInt(ni(paneljson::firstNonNull(row, {"alive_ip", "alive_ip_count"})));
    data["allow_new_period"] = truthy(json::at(row, "allow_new_period"));
    return Json{{"data", data}};
}

// Gives the bare host, without scheme, port or path, or none for a base that is blank or does not
// parse.
std::optional<QString> _hostFromApiBase(const QString &baseIn)
{
    QString base = baseIn.trimmed();
    if (base.isEmpty())
        return std::nullopt;
    // Without a scheme QUrl would not see the leading name as a host, so one is put in front just
    // for parsing.
    if (!base.startsWith(QLatin1String("http://")) && !base.startsWith(QLatin1String("https://")))
        base.prepend(QLatin1String("https://"));
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url.host();
}

// The order is significant: the site's configured domains come first, then the API's origin, then
// the extra hosts. resolveSubscribeUrl takes the first link built from this list.
QStringList _collectSubscribeDomains(const QString &base, const QStringList &extraHosts, const std::optional<Json> &siteData)
{
    // entries keep a scheme they name ("https://" is assumed for the others)
    QStringList hosts;
    auto addHost = [&hosts](const QString &entry) {
        const QString trimmed = entry.trimmed();
        const QString scheme = schemeOf(trimmed);
        QString h = stripScheme(trimmed);
        const int slash = h.indexOf(QLatin1Char('/'));
        if (slash >= 0)
            h = h.left(slash);
        h = h.trimmed();
        if (h.isEmpty())
            return;
        h = (scheme == QLatin1String("https://") ? QString() : scheme) + h;
        if (!hosts.contains(h))
            hosts.append(h);
    };
    if (siteData)
        if (const Json &s = json::at(*siteData, "subscribe"); s.is_object()) {
            const Json &domains = json::at(s, "subscribe_domain");
            const QString text = domains.is_null() ? QString() : paneljson::textForm(domains);
            // A run of separators splits only once, and blank parts from spaces or a leading
            // separator are discarded by addHost.
            if (!text.trimmed().isEmpty())
                for (const QString &part : text.split(QRegularExpression(QStringLiteral("[\\n\\r,;]+"))))
                    addHost(part);
        }
    // the API's own origin: its scheme and port too
    if (!base.trimmed().isEmpty()) {
        const QUrl api(withHttpsScheme(base), QUrl::StrictMode);
        if (api.isValid() && !api.host().isEmpty())
            addHost(originOf(api));
    }
    for (const QString &h : extraHosts)
        addHost(h);
    return hosts;
}

// In pan-domain mode the token and type become subdomains, as in token.type.host, and the path is
// not used. Otherwise they go into the query after the path. An entry without a host gives none.
std::optional<QString> _buildSubscribeUrlForDomain(const QString &hostEntry, bool panDomain, const QString &path, const QString &token,
                                                   const std::optional<QString> &type)
{
    QString scheme = schemeOf(hostEntry);
    if (scheme.isEmpty())
        scheme = QStringLiteral("https://");
    QString host = stripScheme(hostEntry);
    const int slash = host.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        host = host.left(slash);
    if (host.isEmpty())
        return std::nullopt;
    const bool hasType = type && !type->isEmpty();
    if (panDomain) {
        // Token and type must each be a valid DNS label: 1 to 63 letters, digits or hyphens (1 +
        // 61 + 1), with no hyphen at either end. A token with an underscore therefore yields no
        // link in this mode.
        static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
        if (!label.match(token).hasMatch() || (hasType && !label.match(*type).hasMatch()))
            return std::nullopt;
        // The multi-argument form of arg fills all places in one pass, so a percent sign in the
        // host is not mistaken for a placeholder.
        return hasType ? scheme + QStringLiteral("%1.%2.%3").arg(token, *type, host) : scheme + QStringLiteral("%1.%2").arg(token, host);
    }
    // Encoding keeps reserved characters inside the value: a token "a&b" is sent as "a%26b" and
    // does not start a second parameter.
    QString url = scheme + host + path + QStringLiteral("?token=") + QString::fromLatin1(QUrl::toPercentEncoding(token));
    if (hasType)
        url += QStringLiteral("&type=") + QString::fromLatin1(QUrl::toPercentEncoding(*type));
    return url;
}

// The prefix taken from the base replaces "/v1" as a whole: for a prefix "/api/v1" the result is
// "/api/v1/client/subscribe".
QString defaultSubscribeClientPath(const QString &base)
{
    const QString prefix = apiPathPrefixFromBase(normalizePpanelApiBase(base));
    return prefix.isEmpty() ? QStringLiteral("/v1/client/subscribe") : prefix + QStringLiteral("/client/subscribe");
}

// Gives one link per usable domain, in the order the domains were collected. The list is empty
// without a token, and can also be empty in pan-domain mode when the token does not fit a DNS
// label.
QStringList resolveSubscribeUrlCandidates(const QString &base, const QStringList &extraHosts, const Json &row,
                                          const std::optional<Json> &siteData, const std::optional<QString> &subscribeType)
{
    const Json &tokenValue = json::at(row, "token");
    const QString token = tokenValue.is_null() ? QString() : paneljson::textForm(tokenValue).trimmed();
    if (token.isEmpty())
        return {};
    const Json *s = nullptr;
    if (siteData)
        if (const Json &v = json::at(*siteData, "subscribe"); v.is_object())
            s = &v;
    // A configured path may lack its leading slash, which must be added because the host is joined
    // directly in front of it. A blank path falls back to the default for this base.
    QString path = s ? textOr(json::at(*s, "subscribe_path")).trimmed() : QString();
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    if (path.isEmpty())
        path = defaultSubscribeClientPath(base);
    const bool pan = s && truthy(json::at(*s, "pan_domain"));
    std::optional<QString> type;
    if (subscribeType)
        type = subscribeType->trimmed();
    QStringList out;
    for (const QString &host : _collectSubscribeDomains(base, extraHosts, siteData))
        if (const auto url = _buildSubscribeUrlForDomain(host, pan, path, token, type); url && !out.contains(*url))
            out.append(*url);
    return out;
}

std::optional<QString> resolveSubscribeUrl(const QString &base, const Json &row, const std::optional<Json> &siteData)
{
    const QStringList list = resolveSubscribeUrlCandidates(base, {}, row, siteData, QStringLiteral("clash"));
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// Builds a notice object in which missing texts are empty, missing numbers 0 and a missing image
// null, while "pinned" and "popup" pass through as the server sent them.
Json announcementRowToLegacyNoticeJson(const Json &row)
{
    Json tags = Json::array();
    auto addTag = [&tags](const QString &t) {
        if (!t.isEmpty() && std::find(tags.begin(), tags.end(), Json(t)) == tags.end())
            tags.push_back(t);
    };
    const Json &rawTags = json::at(row, "tags");
    // Tags may arrive as an array or as a single string; other types are ignored. A string is
    // taken as one tag and is not split.
    if (rawTags.is_array()) {
        for (const Json &t : rawTags)
            if (!t.is_null())
                addTag(paneljson::textForm(t).trimmed());
    } else if (rawTags.is_string()) {
        addTag(QString::fromStdString(rawTags.get<std::string>()).trimmed());
    }
    const bool pinned = truthy(json::at(row, "pinned"));
    // Either flag is enough for this tag, and addTag keeps it from appearing twice when the server
    // already sent it.
    if (truthy(json::at(row, "popup")) || pinned)
        addTag(QStringLiteral("Pelnox"));
    if (pinned)
        tags.push_back("pinned");
    const Json &img = json::at(row, "img_url");
    Json out = Json::object();
    out["id"] = ni(json::at(row, "id")).value_or(0);
    out["title"] = textOr(json::at(row, "title"));
    out["content"] = textOr(json::at(row, "content"));
    out["show"] = truthy(json::at(row, "show")) ? 1 : 0;
    out["img_url"] = img.is_null() ? Json() : Json(paneljson::textForm(img));
    out["created_at"] = ni(json::at(row, "created_at")).value_or(0);
    out["updated_at"] = ni(json::at(row, "updated_at")).value_or(0);
    out["pinned"] = json::at(row, "pinned");
    out["popup"] = json::at(row, "popup");
    out["tags"] = tags;
    return out;
}

// A body without a list gives the same empty array as a list without notices, so a caller that
// must tell failure apart checks the envelope first.
Json announcementRowsFromEnvelope(const Json &body)
{
    Json out = Json::array();
    const auto rows = listFromEnvelope(body);
    if (!rows)
        return out;
    for (const Json &row : *rows) {
        if (!row.is_object())
            continue;
        // A row without "show" is kept; only one that has it with a false value is left out. The
        // contains test must come first, since the const operator[] may not be used with a missing
        // key.
        if (row.contains("show") && !truthy(row["show"]))
            continue;
        out.push_back(announcementRowToLegacyNoticeJson(row));
    }
    return out;
}

} // namespace PpanelAdapters

// ---- routes ----

QCoro::Task<UserInfoResponse> PpanelHttp::fetchUserInfo()
{
    auto send = sendChecked(readOptions(QStringLiteral("GET"), QStringLiteral("public/user/info")));
    const HttpResponse r = co_await std::move(send);
    // Checked before the status so that the server's own message is preferred to the general text
    // below.
    if (const auto m = panelroute::messageFailure(r.data))
        panelroute::refuse(*m, r.data);
    if (r.statusCode == 200 && r.data.is_object() && pa::isOkEnvelope(r.data))
        co_return pa::userToUserInfoResponse(r.data);
    // refuse must throw: no co_return follows, and running off the end of a coroutine that yields
    // a value is undefined.
    panelroute::refuse(appLocalizations().getUserInfoFailedServerError(), r.data);
}

// Hands out the envelope's map unconverted, for callers that need fields UserInfoResponse does not
// carry. A wrong status and a body without a map end in the same error.
QCoro::Task<Json> PpanelHttp::_fetchUserRawMap()
{
    auto send = sendChecked(readOptions(QStringLiteral("GET"), QStringLiteral("public/user/info")));
    const HttpResponse r = co_await std::move(send);
    if (r.statusCode == 200)
        if (auto m = pa::mapFromEnvelope(r.data))
            co_return std::move(*m);
    panelroute::refuse(appLocalizations().getUserInfoFailedServerError(), r.data);
}

QCoro::Task<SubscribeResponse> PpanelHttp::fetchSubscribeInfo(std::optional<Json> siteData)
{
    // Must be read before the load below fills siteData, as it records whether the caller supplied
    // the site data.
    const bool hadSite = siteData.has_value();
    if (!siteData) {
        try {
            auto load = loadSiteConfigForWithdraw();
            siteData.emplace(co_await std::move(load));
        } catch (...) {
            // A failed load is not fatal: the row may carry its own link, and the API's origin can
            // still serve as a domain.
            siteData.reset();
        }
    }
    auto send = sendChecked(readOptions(QStringLiteral("GET"), QStringLiteral("public/user/subscribe")));
    const HttpResponse r = co_await std::move(send);
    if (const auto m = panelroute::messageFailure(r.data))
        panelroute::refuse(*m, r.data);
    if (r.statusCode != 200 || !r.data.is_object() || !pa::isOkEnvelope(r.data))
        panelroute::refuse(pa::failureMessage(r.data).value_or(appLocalizations().getSubscribeInfoFailedServerError()), r.data);
    const QString base = pa::normalizePpanelApiBase(m_client.options().baseUrl);
    SubscribeResponse first = pa::userSubscribeListToSubscribeResponse(r.data, base, siteData);
    // A second load is tried only if the first one failed and the response has no link. The
    // subscription body already received is converted again, without another request for it, and
    // if this load fails too the first result is returned.
    if ((!first.data.subscribeUrl || first.data.subscribeUrl->isEmpty()) && !hadSite && !siteData) {
        try {
            auto load = loadSiteConfigForWithdraw();
            std::optional<Json> again(std::in_place, co_await std::move(load));
            co_return pa::userSubscribeListToSubscribeResponse(r.data, base, again);
        } catch (...) {
        }
    }
    co_return first;
}

QCoro::Task<Json> PpanelHttp::fetchNotices()
{
    // The server pages announcements in table order (oldest first): every
    // page is read before the newest are put first.
    Json rows = Json::array();
    // The callback writes into rows by reference, so rows must stay alive until the awaited task
    // has finished.
    auto readAll = readAllPages(QStringLiteral("public/announcement/list"), [&rows](const HttpResponse &r) {
        // a refused envelope is a failure, never an empty list of notices
        if (!(r.statusCode == 200 && r.data.is_object() && pa::isOkEnvelope(r.data))) {
            if (const auto m = pa::failureMessage(r.data))
                panelroute::refuse(*m, r.data);
            if (r.statusCode == 200)
                panelroute::refuse(appLocalizations().getNoticeFailedServerError(), r.data);
            // Only a status other than 200 is appended to the text, as in ": HTTP 502".
            panelroute::fail(appLocalizations().getNoticeFailedServerError() + QStringLiteral(": HTTP ") + QString::number(r.statusCode));
        }
        for (const Json &row : pa::announcementRowsFromEnvelope(r.data))
            rows.push_back(row);
        // Counts the rows as the server sent them, including hidden ones filtered out above, so a
        // page with hidden notices is not reported as shorter than it was.
        return qint64(pa::listFromEnvelope(r.data).value_or(Json::array()).size());
    });
    co_await std::move(readAll);
    // Sorts newest first: times 30, 0, 50 become 50, 30, 0, so notices without a time go last. The
    // stable sort keeps the server's order among equal times.
    std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
        return pa::ni(json::at(a, "created_at")).value_or(0) > pa::ni(json::at(b, "created_at")).value_or(0);
    });
    co_return rows;
}

QCoro::Task<std::optional<QList<qint64>>> PpanelHttp::fetchUserStat()
{
    auto send = sendChecked(readOptions(QStringLiteral("GET"), QStringLiteral("public/user/getStat")));
    const HttpResponse r = co_await std::move(send);
    // An empty answer means there are no statistics, while any other body that is not an object is
    // an error.
    if (r.data.is_null())
        co_return std::nullopt;
    if (!r.data.is_object())
        panelroute::fail(QStringLiteral("getStat: unexpected body"));
    const Json &data = json::at(r.data, "data");
    if (!data.is_array() || data.size() < 3)
        co_return std::nullopt;
    QList<qint64> out;
    // Values are identified by position, so one bad entry rejects the whole list: [3, true, 7]
    // gives none, as [3, 7] would shift the 7. Entries beyond the third are returned too.
    for (const Json &v : data) {
        const auto n = pa::ni(v);
        if (!n || v.is_boolean())
            co_return std::nullopt;
        out.append(*n);
    }
    co_return out;
}
