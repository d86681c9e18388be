#pragma once
// The service's remote configuration: API hosts and dialect, subscription
// download settings, links, fallback proxies and feature switches. Read
// tolerantly from the published JSON; written in two forms, the plain one and
// the cache form (which also carries the four texts the plain one leaves out).

#include "foundation/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct Carousel {
    QString carouselImages;  // "Carouselimages"
    QString carouselAddress; // "Carouseladdress"

    static Carousel fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const Carousel &) const = default;
};

struct RemoteConfig {
    QString hostSource;      // "host_source"
    QString customer;        // "Customer"
    QString crisp;           // "crisp"
    QString inviteLink;      // "InviteLink"
    QString updateUrl;       // "UpdateUrl"
    qint64 exchange = 0;     // "exchange"
    qint64 trafficDetails = 0;
    qint64 onlineTicket = 0;
    qint64 knowledgeCenter = 1;
    qint64 store = 1;
    QStringList hosts;             // "hosts"
    QList<Json> proxies;           // "proxies": objects in the core's format
    QList<Carousel> carousel;      // "Carousel"
    QStringList campusHosts;       // "campusHosts"
    QString more;                  // "More"
    std::optional<Json> appUpdate; // "appUpdate": an object
    qint64 renewalTrafficNotice = 0;
    qint64 checkIn = 0;
    QString type = QStringLiteral("v2board");
    QString subscribeUa;  // "SubscribeUa"
    QString subPath;      // "SubPath"
    QString testUrl;      // "TestUrl"
    QString primaryColor; // "PrimaryColor"
    qint64 closeProxySheetOnSelect = 1;
    qint64 updateSubscribeOnLaunch = 1;

    // Any decoded JSON value; a value that is not an object gives the
    // defaults. Throws std::invalid_argument when "proxies" or "appUpdate"
    // has a value of the wrong kind.
    static RemoteConfig fromJson(const Json &value);
    // The 21 plain entries, in their fixed order.
    Json toJson() const;
    // toJson followed by "SubscribeUa", "SubPath", "TestUrl", "PrimaryColor"
    // when not empty: the stored form.
    Json toOssCacheJson() const;

    // Content equality (the cells compare values; the configuration service
    // tells records apart by identity).
    bool operator==(const RemoteConfig &) const = default;
};

// Compact JSON of {"hosts" (each trimmed), "type", "host_source",
// "SubscribeUa", "SubPath"} (each trimmed): the fields whose change requires
// the subscription to be synchronised again.
QString ossSubscriptionSyncFingerprint(const RemoteConfig &config);
// False without a previous configuration; else whether the fingerprints differ.
bool ossSubscriptionSyncFieldsChanged(const std::optional<RemoteConfig> &previous, const RemoteConfig &next);
