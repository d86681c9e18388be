#pragma once
// The application's web work outside the panel API: profile and subscription
// downloads, a text file from an address the user typed, the public IP check
// and the application update check. Three clients: a general one (browser
// User-Agent, the application's proxy rule), a core-proxied one (the core's
// User-Agent, the proxy rule read through the state reader start-up hands
// over) and a subscription one (subscription User-Agent, never proxied,
// 8 s connect and 18 s receive). Addresses the user gives (profile and
// subscription downloads, a typed text address) and the IP services of the
// shipped settings may use plain http; profile downloads follow the user's
// "Allow insecure certificates" setting.

#include "common/panel/http_client.h"
#include "models/ip_info.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// One public IP-information service: its address and the reader of its answer.
struct IpService {
    QString url;
    std::function<IpInfo(const Json &)> read;
};

// What the download service reads of the running application.
struct RequestEnv {
    // The browser-style User-Agent, read once at construction.
    QString browserUserAgent;
    // The core's User-Agent, read at every request.
    std::function<QString()> coreUserAgent;
    // The running version, the remote configuration's "SubscribeUa" and the
    // User-Agent extra tag, read at every subscription download.
    std::function<std::optional<QString>()> appVersion;
    std::function<std::optional<QString>()> remoteSubscribeUa;
    std::function<QString()> uaExtraTag;
    QList<IpService> ipServices;

    // From GlobalState, ConfigService and the shipped settings file.
    static RequestEnv fromApplication();
    // The settings entry "ipLookupServices": "<reader> <address>" per service,
    // readers "ipCountry", "ipCountryCode", "queryCountryCode", "ipCc".
    static QList<IpService> ipServicesFrom(const QStringList &entries);
};

class Request : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSubscriptionConnectMs = 8'000;
    static constexpr qint64 kSubscriptionReceiveMs = 18'000;
    static constexpr qint64 kIpLookupLimitMs = 10'000;
    // Profiles may be far larger than panel answers, but a profile is handed
    // to the core Base64-encoded in one message (at most 64 MiB): a larger
    // one could never be imported. The download stops at this bound
    // (announced or counted) with "configDataTooLarge" before the profile is
    // held whole.
    static constexpr qint64 kProfileDownloadMaxBytes = 32LL * 1024 * 1024;

    explicit Request(RequestEnv env, QObject *parent = nullptr);
    ~Request() override;

    // The process-wide service, made on first use.
    static Request &instance();

    // Start-up hands over the state reader; until then the core-proxied
    // client goes direct.
    void setStateReader(HttpStateReader reader) { m_stateReader = std::move(reader); }
    // A later run in this process starts as a new process would: with the
    // environment read again (the settings file in force now, its IP
    // services among it) and no state reader until that run hands one over.
    void startOver(RequestEnv env);

    QString subscriptionUserAgent() const;

    // GET with the subscription User-Agent, body as bytes; one more attempt
    // after a time-out or a connection error. Failures are mapped to
    // user-facing texts (MessageException) or passed on as the client error.
    QCoro::Task<HttpResponse> getFileResponseForUrl(QString url);
    // GET through the core-proxied client, body as text; failures passed on.
    QCoro::Task<HttpResponse> getTextResponseForUrl(QString url);
    // Races every IP service; the first IpInfo wins. Success without data
    // when all failed; error "cancelled" when the caller cancelled first.
    // The token is cancelled once the result is in.
    QCoro::Task<Result<IpInfo>> checkIp(CancelToken cancel);
    // The update map of a newer published build, else none (AppUpdateService).
    QCoro::Task<std::optional<Json>> checkForUpdate();

    HttpClient &generalClient() { return *m_general; }
    HttpClient &coreProxiedClient() { return *m_coreProxied; }
    HttpClient &subscriptionClient() { return *m_subscription; }

private:
    QCoro::Task<HttpResponse> subscriptionAttempt(QString url);
    void takeBrowserUserAgent();

    RequestEnv m_env;
    HttpStateReader m_stateReader;
    HttpClient *m_general;
    HttpClient *m_coreProxied;
    HttpClient *m_subscription;
};
