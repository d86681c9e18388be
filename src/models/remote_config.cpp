/*
 * Turns JSON into a RemoteConfig and back, and tells whether two configs differ in a chosen subset
 * of fields. Reading normalises the map first, then passes the fields through helpers that decide
 * the default and how strictly bad input is treated: malformed proxies or appUpdate fail the whole
 * read, while malformed banners and lists are dropped. Writing has a plain form and a cache form
 * that extends it. The comparison works on dumped text built from trimmed values.
 */
#include "models/remote_config.h"

#include "foundation/utils.h"
#include "models/panel_json.h"

#include <stdexcept>

namespace {

// Null becomes an empty text. Other kinds are not rejected here but handed to paneljson::textForm.
QString ossString(const Json &map, const char *key)
{
    const Json &value = json::at(map, key);
    if (value.is_null())
        return {};
    return paneljson::textForm(value);
}

// Lenient: anything but an array gives an empty list, and null items or items blank after trimming
// are left out, so the result can be shorter than the JSON array.
QStringList ossStringList(const Json &map, const char *key)
{
    const Json &value = json::at(map, key);
    QStringList out;
    if (!value.is_array())
        return out;
    for (const Json &item : value) {
        if (item.is_null())
            continue;
        const QString text = paneljson::textForm(item).trimmed();
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

// Null takes whenAbsent if one is given. With std::nullopt even null goes on to
// paneljson::boolToInt, which then decides the result.
qint64 ossSwitch(const Json &map, const char *key, std::optional<qint64> whenAbsent)
{
    const Json &value = json::at(map, key);
    if (value.is_null() && whenAbsent)
        return *whenAbsent;
    return paneljson::boolToInt(value);
}

// Strict, unlike the banner list: null means no proxies, but another non-array value or a single
// non-object item throws, and no partial list is returned.
QList<Json> ossProxies(const Json &map)
{
    const Json &value = json::at(map, "proxies");
    QList<Json> out;
    if (value.is_null())
        return out;
    if (!value.is_array())
        throw std::invalid_argument("RemoteConfig: \"proxies\" is not a list");
    for (const Json &item : value) {
        if (!item.is_object())
            throw std::invalid_argument("RemoteConfig: a \"proxies\" item is not an object");
        out.append(normalizeStringKeyMap(item));
    }
    return out;
}

QList<Carousel> ossCarousel(const Json &map)
{
    const Json &value = json::at(map, "Carousel");
    QList<Carousel> out;
    if (!value.is_array())
        return out;
    for (const Json &item : value) {
        if (!item.is_object())
            continue;
        // A banner that fails to convert is skipped on its own, so the remaining banners and the
        // rest of the config still load.
        try {
            out.append(Carousel::fromJson(normalizeStringKeyMap(item)));
        } catch (...) {
        }
    }
    return out;
}

// A missing, non-string or blank type falls back to "v2board", so the returned text is never
// empty.
QString ossApiType(const Json &map)
{
    const Json &value = json::at(map, "type");
    if (value.is_string()) {
        const QString trimmed = QString::fromStdString(value.get<std::string>()).trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QStringLiteral("v2board");
}

Json stringArray(const QStringList &list)
{
    Json out = Json::array();
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace

Carousel Carousel::fromJson(const Json &map)
{
    Carousel c;
    c.carouselImages = ossString(map, "Carouselimages");
    c.carouselAddress = ossString(map, "Carouseladdress");
    return c;
}

Json Carousel::toJson() const
{
    // Each inner pair starts with a string, so the JSON library builds an object with two keys
    // here, not an array of arrays.
    return Json{{"Carouselimages", carouselImages.toStdString()}, {"Carouseladdress", carouselAddress.toStdString()}};
}

// Throws std::invalid_argument when proxies or appUpdate has the wrong shape, so callers get
// either a complete config or an exception.
RemoteConfig RemoteConfig::fromJson(const Json &value)
{
    const Json map = normalizeStringKeyMap(value);
    RemoteConfig c;
    c.hostSource = ossString(map, "host_source");
    c.customer = ossString(map, "Customer");
    c.crisp = ossString(map, "crisp");
    c.inviteLink = ossString(map, "InviteLink");
    c.updateUrl = ossString(map, "UpdateUrl");
    c.exchange = ossSwitch(map, "exchange", std::nullopt);
    c.trafficDetails = ossSwitch(map, "TrafficDetails", std::nullopt);
    c.onlineTicket = ossSwitch(map, "OnlineTicket", std::nullopt);
    // The last argument is the value used for null: this switch and Store then read as 1, while
    // renewalTrafficNotice and checkIn read as 0.
    c.knowledgeCenter = ossSwitch(map, "KnowledgeCenter", 1);
    c.store = ossSwitch(map, "Store", 1);
    c.hosts = ossStringList(map, "hosts");
    c.proxies = ossProxies(map);
    c.carousel = ossCarousel(map);
    c.campusHosts = ossStringList(map, "campusHosts");
    c.more = ossString(map, "More");
    // Kept as raw JSON without looking inside. Null leaves the optional empty, and toJson() writes
    // that back as null.
    const Json &update = json::at(map, "appUpdate");
    if (!update.is_null()) {
        if (!update.is_object())
            throw std::invalid_argument("RemoteConfig: \"appUpdate\" is not an object");
        c.appUpdate = update;
    }
    c.renewalTrafficNotice = ossSwitch(map, "renewalTrafficNotice", 0);
    c.checkIn = ossSwitch(map, "checkIn", 0);
    c.type = ossApiType(map);
    c.subscribeUa = ossString(map, "SubscribeUa");
    c.subPath = ossString(map, "SubPath");
    c.testUrl = ossString(map, "TestUrl");
    c.primaryColor = ossString(map, "PrimaryColor");
    c.closeProxySheetOnSelect = ossSwitch(map, "CloseProxySheetOnSelect", 1);
    c.updateSubscribeOnLaunch = ossSwitch(map, "UpdateSubscribeOnLaunch", 1);
    return c;
}

// Leaves out subscribeUa, subPath, testUrl and primaryColor, which only toOssCacheJson() adds. A
// config stored through this form loses those four values.
Json RemoteConfig::toJson() const
{
    Json out = Json::object();
    out["host_source"] = hostSource.toStdString();
    out["Customer"] = customer.toStdString();
    out["crisp"] = crisp.toStdString();
    out["InviteLink"] = inviteLink.toStdString();
    out["UpdateUrl"] = updateUrl.toStdString();
    out["exchange"] = exchange;
    out["TrafficDetails"] = trafficDetails;
    out["OnlineTicket"] = onlineTicket;
    out["KnowledgeCenter"] = knowledgeCenter;
    out["Store"] = store;
    out["hosts"] = stringArray(hosts);
    Json proxyList = Json::array();
    for (const Json &p : proxies)
        proxyList.push_back(p);
    out["proxies"] = proxyList;
    Json banners = Json::array();
    for (const Carousel &c : carousel)
        banners.push_back(c.toJson());
    out["Carousel"] = banners;
    out["campusHosts"] = stringArray(campusHosts);
    out["More"] = more.toStdString();
    out["appUpdate"] = appUpdate ? *appUpdate : Json(nullptr);
    out["renewalTrafficNotice"] = renewalTrafficNotice;
    out["checkIn"] = checkIn;
    out["type"] = type.toStdString();
    out["CloseProxySheetOnSelect"] = closeProxySheetOnSelect;
    out["UpdateSubscribeOnLaunch"] = updateSubscribeOnLaunch;
    return out;
}

// Adds the four fields that toJson() omits, each only when it is not empty, so an unset one leaves
// no key behind.
Json RemoteConfig::toOssCacheJson() const
{
    Json out = toJson();
    if (!subscribeUa.isEmpty())
        out["SubscribeUa"] = subscribeUa.toStdString();
    if (!subPath.isEmpty())
        out["SubPath"] = subPath.toStdString();
    if (!testUrl.isEmpty())
        out["TestUrl"] = testUrl.toStdString();
    if (!primaryColor.isEmpty())
        out["PrimaryColor"] = primaryColor.toStdString();
    return out;
}

// Trimming keeps surrounding spaces from counting as a change. Hosts stay in list order, so
// swapping two of them gives a different text. A field that is not copied here, such as Customer,
// has no effect on the result.
QString ossSubscriptionSyncFingerprint(const RemoteConfig &config)
{
    Json hosts = Json::array();
    for (const QString &h : config.hosts)
        hosts.push_back(h.trimmed().toStdString());
    Json out = Json::object();
    out["hosts"] = hosts;
    out["type"] = config.type.trimmed().toStdString();
    out["host_source"] = config.hostSource.trimmed().toStdString();
    out["SubscribeUa"] = config.subscribeUa.trimmed().toStdString();
    out["SubPath"] = config.subPath.trimmed().toStdString();
    return json::dump(out);
}

// With no previous config there is nothing to compare, so the first one loaded reports no change.
bool ossSubscriptionSyncFieldsChanged(const std::optional<RemoteConfig> &previous, const RemoteConfig &next)
{
    if (!previous)
        return false;
    return ossSubscriptionSyncFingerprint(*previous) != ossSubscriptionSyncFingerprint(next);
}
