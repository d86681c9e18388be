#include "common/panel/http_overrides.h"

#include "foundation/logging.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslError>

#include <mutex>

namespace {

std::mutex g_mutex;
HttpStateReader g_reader;
QString g_userAgent;

class RuleProxyFactory final : public QNetworkProxyFactory {
public:
    explicit RuleProxyFactory(ProxyRule rule) : m_rule(std::move(rule)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return {TervaneHttpOverrides::proxyFromRule(m_rule(query.url()))};
    }

private:
    ProxyRule m_rule;
};

// The address a reply is connected to now: Qt follows redirects inside one
// reply, and the certificate of each hop is judged for that hop's host.
const char *const kCurrentHopProperty = "dravikCurrentHop";
// Set once certificate errors were ignored for some hop of the reply: Qt keeps
// ignoring the same errors on later hops without asking again.
const char *const kIgnoredErrorsProperty = "dravikIgnoredCertificateErrors";

QUrl currentHopOf(const QNetworkReply *reply)
{
    const QVariant hop = reply->property(kCurrentHopProperty);
    return hop.isValid() ? hop.toUrl() : reply->url();
}

class OverriddenAccessManager final : public QNetworkAccessManager {
public:
    OverriddenAccessManager(QObject *parent, TervaneHttpOverrides::CertificatePolicy policy)
        : QNetworkAccessManager(parent), m_policy(policy)
    {
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *data) override
    {
        QNetworkRequest request(original);
        const QString ua = TervaneHttpOverrides::userAgent();
        if (!ua.isEmpty() && !request.hasRawHeader("User-Agent"))
            request.setHeader(QNetworkRequest::UserAgentHeader, ua);
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
        reply->setProperty(kCurrentHopProperty, reply->url());
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &next) {
            reply->setProperty(kCurrentHopProperty, currentHopOf(reply).resolved(next));
        });
        // After the handshake of each hop, before anything is sent: a chain
        // that does not verify for this hop's host is refused unless the
        // policy accepts it there, whatever an earlier hop was allowed.
        const auto policy = m_policy;
        QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, policy] {
            if (!reply->property(kIgnoredErrorsProperty).toBool())
                return;
            const QUrl hop = currentHopOf(reply);
            const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
            if (QSslCertificate::verify(chain, hop.host()).isEmpty())
                return;
            if (!TervaneHttpOverrides::allowBadCertificate(policy, TervaneHttpOverrides::reader(), chain.value(0), hop.host(), hop.port(443)))
                reply->abort();
        });
        return reply;
    }

private:
    TervaneHttpOverrides::CertificatePolicy m_policy;
};

} // namespace

void TervaneHttpOverrides::install(HttpStateReader reader)
{
    std::lock_guard lock(g_mutex);
    g_reader = std::move(reader);
}

const HttpStateReader &TervaneHttpOverrides::reader()
{
    static const HttpStateReader current = [] {
        std::lock_guard lock(g_mutex);
        return g_reader ? g_reader() : HttpRoutingState{};
    };
    return current;
}

bool TervaneHttpOverrides::shouldBypassProxyForUri(const QUrl &url)
{
    static const QRegularExpression imageResourcePath(QStringLiteral("\\.(png|jpe?g|gif|webp|bmp|svg|avif)(\\?|#|$)"),
                                                      QRegularExpression::CaseInsensitiveOption);
    return url.host() == QLatin1String("127.0.0.1") || imageResourcePath.match(url.path()).hasMatch();
}

QString TervaneHttpOverrides::findProxyForReader(const HttpStateReader &read, const QUrl &url)
{
    if (shouldBypassProxyForUri(url))
        return QStringLiteral("DIRECT");
    const HttpRoutingState state = read ? read() : HttpRoutingState{};
    commonPrint().log(QStringLiteral("find ") + url.toString() + QStringLiteral(" proxy: ") + (state.isStart ? QStringLiteral("true") : QStringLiteral("false")));
    if (!state.isStart || state.suspend)
        return QStringLiteral("DIRECT");
    QString credentials;
    if (state.authenticationEnabled && !state.username.isEmpty())
        credentials = state.username + QLatin1Char(':') + state.password;
    return QStringLiteral("PROXY ") + (credentials.isEmpty() ? QString() : credentials + QLatin1Char('@')) + QStringLiteral("localhost:") +
           QString::number(state.mixedPort);
}

bool TervaneHttpOverrides::allowBadCertificateForReader(const HttpStateReader &read, const QSslCertificate &certificate, const QString &host, int port)
{
    if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    const HttpRoutingState state = read ? read() : HttpRoutingState{};
    if (!state.allowInsecureCertificate)
        return false;
    commonPrint().log(QStringLiteral("untrusted certificate for %1:%2 issued by %3, allowInsecureCertificate=true")
                          .arg(host)
                          .arg(port)
                          .arg(certificate.issuerDisplayName()),
                      LogLevel::warning);
    return true;
}

QNetworkProxy TervaneHttpOverrides::proxyFromRule(const QString &rule)
{
    const QString text = rule.trimmed();
    if (!text.startsWith(QLatin1String("PROXY ")))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QString target = text.mid(6).trimmed();
    QString user, password;
    const int at = target.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString credentials = target.left(at);
        target = target.mid(at + 1);
        const int colon = credentials.indexOf(QLatin1Char(':'));
        user = colon >= 0 ? credentials.left(colon) : credentials;
        password = colon >= 0 ? credentials.mid(colon + 1) : QString();
    }
    const int colon = target.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon >= 0 ? target.mid(colon + 1).toInt(&ok) : 0;
    if (!ok || port <= 0 || port > 65535)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, target.left(colon), quint16(port), user, password);
}

bool TervaneHttpOverrides::allowBadCertificate(CertificatePolicy policy, const HttpStateReader &read, const QSslCertificate &certificate,
                                               const QString &host, int port)
{
    if (policy == CertificatePolicy::loopbackOnly)
        return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
    return allowBadCertificateForReader(read, certificate, host, port);
}

QNetworkAccessManager *TervaneHttpOverrides::createHttpClient(QObject *parent, ProxyRule rule, CertificatePolicy policy)
{
    auto *manager = new OverriddenAccessManager(parent, policy);
    if (!rule)
        rule = [](const QUrl &url) { return findProxyFor(url); };
    manager->setProxyFactory(new RuleProxyFactory(std::move(rule)));
    QObject::connect(manager, &QNetworkAccessManager::sslErrors, manager, [policy](QNetworkReply *reply, const QList<QSslError> &errors) {
        const QUrl url = currentHopOf(reply);
        const QSslCertificate certificate = errors.isEmpty() ? QSslCertificate() : errors.first().certificate();
        if (allowBadCertificate(policy, reader(), certificate, url.host(), url.port(443))) {
            reply->setProperty(kIgnoredErrorsProperty, true);
            reply->ignoreSslErrors(errors);
        }
    });
    return manager;
}

void TervaneHttpOverrides::setUserAgent(const QString &userAgent)
{
    std::lock_guard lock(g_mutex);
    g_userAgent = userAgent;
}

QString TervaneHttpOverrides::userAgent()
{
    std::lock_guard lock(g_mutex);
    return g_userAgent;
}
