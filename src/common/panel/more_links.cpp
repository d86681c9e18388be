/*
 * Turns the operator's published link list into typed groups, and panel asset paths into absolute
 * addresses. A source value becomes a MoreLinkConfig by one of two routes: a DNS name is put to
 * two resolvers, a web address is fetched over HTTP. Both routes pass the text through
 * OssConfigCodec and then the strict fromJson, so a caller gets a complete configuration or none.
 * The asset functions stand apart and share no state with the links.
 */
#include "common/panel/more_links.h"

#include "common/panel/api_service.h"
#include "common/panel/http_client.h"
#include "common/panel/oss_config_codec.h"
#include "foundation/app_secrets.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"

#include <QUrl>

#include <memory>

namespace {

// Thrown at whatever depth a field is wrong and caught in MoreLinkConfig::fromJson, so one bad
// link abandons the whole parse without each loop having to pass a failure up.
struct BadConfig {};

QString requiredText(const Json &object, const char *key)
{
    const Json &value = json::at(object, key);
    if (!value.is_string())
        throw BadConfig{};
    return QString::fromStdString(value.get<std::string>());
}

// Checks each item before the caller sees the list, so the loops in fromJson can read keys without
// testing for an object again. The result refers into the given object, which must outlive the
// loop over it.
const Json &requiredObjectList(const Json &object, const char *key)
{
    const Json &value = json::at(object, key);
    if (!value.is_array())
        throw BadConfig{};
    for (const Json &item : value)
        if (!item.is_object())
            throw BadConfig{};
    return value;
}

// Runs fromJson only to accept or refuse the answer and hands back the raw JSON, so a TXT text
// that decodes but is no link configuration yields none, just like an undecodable one.
std::optional<Json> decodeMoreConfig(const QString &text)
{
    const auto map = OssConfigCodec::parseOssRemoteJson(text);
    if (!map || !MoreLinkConfig::fromJson(*map))
        return std::nullopt;
    return map;
}

} // namespace

Json MoreLink::toJson() const
{
    return Json{{"text", text.toStdString()}, {"icon", icon.toStdString()}, {"link", link.toStdString()}, {"needConnected", needConnected}};
}

Json MoreLinkGroup::toJson() const
{
    // Starts as an array so that a group without links is written as [] and not as null, which
    // fromJson would refuse.
    Json links = Json::array();
    for (const MoreLink &l : list)
        links.push_back(l.toJson());
    return Json{{"name", name.toStdString()}, {"list", links}};
}

Json MoreLinkConfig::toJson() const
{
    Json out = Json::array();
    for (const MoreLinkGroup &g : groups)
        out.push_back(g.toJson());
    return Json{{"groups", out}};
}

std::optional<MoreLinkConfig> MoreLinkConfig::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    try {
        MoreLinkConfig config;
        for (const Json &g : requiredObjectList(json, "groups")) {
            MoreLinkGroup group;
            group.name = requiredText(g, "name");
            for (const Json &l : requiredObjectList(g, "list")) {
                MoreLink link;
                link.text = requiredText(l, "text");
                link.icon = requiredText(l, "icon");
                link.link = requiredText(l, "link");
                // The one lenient key: null keeps the default false, while a number or a text such
                // as "true" still rejects the whole configuration.
                const Json &connected = json::at(l, "needConnected");
                if (connected.is_boolean())
                    link.needConnected = connected.get<bool>();
                else if (!connected.is_null())
                    throw BadConfig{};
                group.list.push_back(std::move(link));
            }
            config.groups.push_back(std::move(group));
        }
        return config;
    } catch (const BadConfig &) {
        return std::nullopt;
    }
}

MoreLinkSettings MoreLinkSettings::fromAppSecrets()
{
    // Filled by position, so the order must match the fields: AliDNS first, Cloudflare second.
    return {AppSecrets::text(QStringLiteral("dohAliDnsBase")), AppSecrets::text(QStringLiteral("dohCloudflareBase"))};
}

// The parameters are taken by value because the coroutine then owns them across each co_await;
// references could dangle once the caller has moved on.
QCoro::Task<std::optional<MoreLinkConfig>> fetchMoreLinkConfig(QString more, MoreLinkSettings settings)
{
    if (more.isEmpty())
        co_return std::nullopt;
    if (!more.startsWith(QLatin1String("http://")) && !more.startsWith(QLatin1String("https://"))) {
        // The AliDNS resolver is asked without an "accept" header.
        const QList<DohResolver> resolvers{{settings.aliDnsBase, QStringLiteral("/resolve"), false},
                                           {settings.cloudflareBase, QStringLiteral("/dns-query"), true}};
        auto race = doh::raceTxt(more, resolvers, DohQueryLimits{}, &decodeMoreConfig);
        const std::optional<Json> map = co_await std::move(race);
        if (!map)
            co_return std::nullopt;
        co_return MoreLinkConfig::fromJson(*map);
    }
    auto client = std::make_unique<HttpClient>();
    try {
        RequestOptions options = RequestOptions::get(more);
        options.connectTimeoutMs = 8'000;
        options.receiveTimeoutMs = 10'000;
        options.sendTimeoutMs = 8'000;
        options.responseType = ResponseType::plain;
        // Error statuses must come back as ordinary responses for the check below to log the
        // number with a readable message.
        options.acceptAllStatuses();
        auto send = client->send(options);
        const HttpResponse response = co_await std::move(send);
        if (response.statusCode != 200)
            throw MessageException(appLocalizations().serverReturnedError() + QStringLiteral(": ") + QString::number(response.statusCode));
        // The codec is given text here, so a body that arrived as structured JSON is encoded again
        // first.
        const QString body = response.data.is_string() ? QString::fromStdString(response.data.get<std::string>())
                                                       : QString::fromUtf8(json::dumpBytes(response.data));
        const auto map = OssConfigCodec::parseOssRemoteJson(body);
        if (!map)
            throw MessageException(appLocalizations().configParseFailed());
        auto config = MoreLinkConfig::fromJson(*map);
        if (!config)
            throw MessageException(QStringLiteral("invalid more link config"));
        co_return config;
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("获取更多链接配置失败: ") + exceptionText(e), LogLevel::info);
    }
    co_return std::nullopt;
}

std::optional<QString> resolvePanelStaticAssetUrlAgainst(const std::optional<QString> &path, const std::optional<QString> &base)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The lowered copy serves the comparison only. The trimmed original is returned, because case
    // matters in the Base64 part of a "data:" address.
    const QString lower = trimmed.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")) || lower.startsWith(QLatin1String("data:")))
        return trimmed;
    if (!base || base->isEmpty())
        return std::nullopt;
    const QUrl url(*base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    // Only scheme, host and a non-default port survive from the base. With a base on https, port
    // 8443 and path "/api/v1", the asset "img/a.png" gets the origin with ":8443" and then
    // "/img/a.png"; port 443 would be left out.
    QString origin = scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    if (url.port() != -1 && url.port() != defaultPort)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin + (trimmed.startsWith(QLatin1Char('/')) ? trimmed : QLatin1Char('/') + trimmed);
}

std::optional<QString> resolvePanelStaticAssetUrl(const std::optional<QString> &path)
{
    return resolvePanelStaticAssetUrlAgainst(path, currentApiBaseUrl());
}
