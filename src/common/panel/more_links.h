#pragma once
// The link groups of the account centre's More page, published by the operator
// at a web address or in DNS TXT records (plain JSON, Base64 of JSON or the
// encrypted payload form), and the absolute address of a panel asset path.

#include "common/panel/doh_txt.h"
#include "foundation/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct MoreLink {
    QString text;
    QString icon;
    QString link;
    bool needConnected = false;
    Json toJson() const;
};

struct MoreLinkGroup {
    QString name;
    QList<MoreLink> list;
    Json toJson() const;
};

struct MoreLinkConfig {
    QList<MoreLinkGroup> groups;
    // Strict: any missing or mistyped key makes the whole configuration
    // unreadable (none); groups and links keep their order.
    static std::optional<MoreLinkConfig> fromJson(const Json &json);
    Json toJson() const;
};

struct MoreLinkSettings {
    QString aliDnsBase;
    QString cloudflareBase;
    // "dohAliDnsBase", "dohCloudflareBase".
    static MoreLinkSettings fromAppSecrets();
};

// The configuration behind the remote configuration's "More" value; none for
// every failure (web failures are logged).
QCoro::Task<std::optional<MoreLinkConfig>> fetchMoreLinkConfig(QString more,
                                                               MoreLinkSettings settings = MoreLinkSettings::fromAppSecrets());

// An asset path of the panel as an absolute address on the current API host:
// absolute and "data:" addresses as given (trimmed); relative paths joined to
// the base's origin (its path dropped). None when it cannot be shown.
std::optional<QString> resolvePanelStaticAssetUrl(const std::optional<QString> &path);
// The same against an explicit base address.
std::optional<QString> resolvePanelStaticAssetUrlAgainst(const std::optional<QString> &path, const std::optional<QString> &base);
