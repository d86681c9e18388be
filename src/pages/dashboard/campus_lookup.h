#pragma once
// Campus network mode's discovery: the server domain names of a profile (a
// line scan of its YAML text, else the core's view of the configuration) and
// their IPv4 addresses through two JSON DNS-over-HTTPS resolvers raced per
// name, five names at a time. Nothing here throws or writes: every operation
// answers a list or a map, possibly empty.

#include "foundation/json.h"
#include "models/profile.h"
#include "models/record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class HttpClient;

namespace campus {

// Four groups of one to three decimal digits joined by dots, nothing else.
bool isIpv4(const QString &text);
// A server text without quotes, trailing comments, ports after a blank or
// further flow-style entries.
QString cleanServerString(const QString &text);
// The value after the first ":" of a JSON-style line ("server": "a.b"), its
// quotes, commas and closing braces removed; none when nothing is left.
std::optional<QString> extractJsonStyleServerValue(const QString &line);
// Whether a cleaned server text is a domain worth resolving: not empty, not
// an IPv4 address and not an IPv6 address (":" in a text longer than two).
bool isResolvableServer(const QString &server);
// The distinct server domains of the proxies section of a YAML text, in order
// of appearance.
QStringList parseDomainsFromYaml(const QString &text);
// The distinct server domains of the core's configuration answer ("proxies":
// maps with "server").
QStringList domainsFromCoreConfig(const Json &config);
// The address of a resolver's JSON answer: the "data" of the first "Answer"
// element of type 1 (number or text); none otherwise.
std::optional<QString> addressFromDohAnswer(const Json &answer);

// Where the profile's domains come from. Defaults: the profile's file read as
// text, the core facade's getConfig and no current profile id.
struct DomainSources {
    std::function<std::optional<QString>(const Profile &)> readProfileText;
    std::function<QCoro::Task<Json>(qint64)> coreConfig;
    std::function<std::optional<qint64>()> currentProfileId;

    static DomainSources standard(std::function<std::optional<qint64>()> currentProfileId);
};

// The profile's file scanned first; when that gives nothing (or fails), the
// core's configuration of the current profile. Never throws.
QCoro::Task<QStringList> extractServerDomainsFromProfile(Profile profile, DomainSources sources);

} // namespace campus

// One resolver: its base address and the path of its JSON endpoint.
struct CampusResolver {
    QString base;
    QString path;
};

// The two resolvers raced per lookup. The shipped settings name their hosts:
// "dohCloudflareBase" (path "/dns-query") first, "dohAliDnsBase" ("/resolve")
// second.
struct CampusResolvers {
    CampusResolver first;
    CampusResolver second;
    static CampusResolvers fromAppSecrets();
};

// The lookups: one HTTP client for all of them, made on first use and kept
// (5 s connect, send and receive limits on the clock, up to 3 redirects,
// every status an answer, the application's own routing).
class CampusDohLookup {
public:
    static constexpr qint64 kRequestLimitMs = 5'000;
    static constexpr int kMaxRedirects = 3;
    static constexpr int kGroupSize = 5;

    explicit CampusDohLookup(CampusResolvers resolvers);
    ~CampusDohLookup();

    // Both resolvers asked at once (the first's request first); the first A
    // record wins and cancels the other request; none when both finished
    // without one. Blank domains give none at once.
    QCoro::Task<std::optional<QString>> queryDomainIp(QString domain, std::optional<QString> subnet);
    // The domains in groups of five, each group resolved at the same time and
    // awaited whole before the next; failed or empty answers give no entry.
    QCoro::Task<StringMap> buildHostsFromDomains(QStringList domains, std::optional<QString> subnet);

    const CampusResolvers &resolvers() const { return m_resolvers; }

private:
    std::shared_ptr<HttpClient> client();

    CampusResolvers m_resolvers;
    std::shared_ptr<HttpClient> m_client;
};
