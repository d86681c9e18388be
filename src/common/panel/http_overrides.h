#pragma once
// The one place the application's web clients are made. Every client gets the
// same two rules: which proxy a request uses (local addresses and images go
// direct; everything else goes through the core's mixed port while the proxy
// runs) and when a certificate that failed verification is still accepted.
// Clients that need another proxy rule keep the certificate rule and replace
// only the proxy rule.

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>

// What the two rules read of the running state and the settings.
struct HttpRoutingState {
    bool isStart = false;
    bool suspend = false;
    int mixedPort = 7892;
    bool authenticationEnabled = false;
    QString username;
    QString password;
    bool allowInsecureCertificate = false;
};

using HttpStateReader = std::function<HttpRoutingState()>;
// A proxy rule in the usual text form: "DIRECT" or "PROXY [user:pass@]host:port".
using ProxyRule = std::function<QString(const QUrl &url)>;

class TervaneHttpOverrides {
public:
    // Installs the process-wide reader of the state (start-up does this once
    // the state container exists). Without one, requests go direct and only
    // local certificates are accepted.
    static void install(HttpStateReader reader);
    static const HttpStateReader &reader();

    static QString findProxyForReader(const HttpStateReader &read, const QUrl &url);
    static QString findProxyFor(const QUrl &url) { return findProxyForReader(reader(), url); }
    static bool shouldBypassProxyForUri(const QUrl &url);
    static bool allowBadCertificateForReader(const HttpStateReader &read, const QSslCertificate &certificate, const QString &host, int port);
    // Whether chain (leaf first) verifies for host (a name or an address)
    // as a server's: against the system's trusted roots, or only against
    // roots when given (tests). The system's store is made once and reads a
    // root only when a chain names it, so a check never loads the whole
    // store on the calling (GUI) thread.
    static bool chainVerifiesForHost(const QList<QSslCertificate> &chain, const QString &host, const QList<QSslCertificate> &roots = {});

    // Which certificates that fail verification a client still accepts:
    // userSetting follows allowInsecureCertificate (profile downloads);
    // loopbackOnly never does (the panel, remote configuration and updates).
    enum class CertificatePolicy { userSetting, loopbackOnly };
    static bool allowBadCertificate(CertificatePolicy policy, const HttpStateReader &read, const QSslCertificate &certificate,
                                    const QString &host, int port);

    // A web client with both rules; rule replaces the proxy rule when given.
    static QNetworkAccessManager *createHttpClient(QObject *parent = nullptr, ProxyRule rule = {},
                                                   CertificatePolicy policy = CertificatePolicy::userSetting);

    // The User-Agent every client sends unless a request sets its own.
    static void setUserAgent(const QString &userAgent);
    static QString userAgent();

    // Turns a rule text into a proxy for the network stack.
    static QNetworkProxy proxyFromRule(const QString &rule);
};
