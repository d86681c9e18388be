/*
 * Builds network access managers whose proxy, user agent and certificate decisions are made in one
 * place. A manager asks its proxy rule for a text such as "DIRECT" or "PROXY host:port" and turns
 * that into a Qt proxy. Each reply carries its current hop as a property, which the certificate
 * handlers read to learn the host being judged. The routing state comes from an installed reader,
 * and that reader and the user agent are process-wide values behind one mutex. Both are looked up
 * at the time of use, so changing them also affects managers that already exist.
 */
#include "common/panel/http_overrides.h"

#include "foundation/logging.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslError>

#include <QHostAddress>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <mutex>

namespace {

// Guards both g_reader and g_userAgent. It is not recursive, so code running under it must not
// call back into the functions that take it.
std::mutex g_mutex;
HttpStateReader g_reader;
QString g_userAgent;

// Adapts a text rule to Qt's proxy interface. The rule runs again for each query, so a changed
// routing state is picked up without making a new manager. It must not be empty, since calling an
// empty std::function throws; createHttpClient fills in a default first.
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

// Falls back to the reply's own address as long as no hop has been recorded.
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
        // A request that brings its own User-Agent keeps it, and an empty stored value leaves the
        // header unset here.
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
            // With nothing ignored so far, Qt's own verification still stands for this hop and
            // needs no second look.
            if (!reply->property(kIgnoredErrorsProperty).toBool())
                return;
            const QUrl hop = currentHopOf(reply);
            const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
            if (TervaneHttpOverrides::chainVerifiesForHost(chain, hop.host()))
                return;
            // value(0) yields a null certificate for an empty chain, where at(0) would be out of
            // range. An address without a port counts as 443.
            if (!TervaneHttpOverrides::allowBadCertificate(policy, TervaneHttpOverrides::reader(), chain.value(0), hop.host(), hop.port(443)))
                reply->abort();
        });
        return reply;
    }

private:
    TervaneHttpOverrides::CertificatePolicy m_policy;
};

} // namespace

namespace {

// One deleter for every OpenSSL type held in a unique_ptr below; the overload is picked by pointer
// type. For a stack it frees the certificates in it as well as the stack itself.
struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
    void operator()(X509_STORE *s) const { X509_STORE_free(s); }
    void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); }
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

// Converts through DER and returns a certificate the caller owns, or null when there is no data or
// it does not parse. d2i_X509 advances the pointer it is given, hence the separate variable.
X509 *x509Of(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    const auto *at = reinterpret_cast<const unsigned char *>(der.constData());
    return der.isEmpty() ? nullptr : d2i_X509(nullptr, &at, long(der.size()));
}

// The system's trusted roots: OpenSSL's default places, looked up by the
// issuer's hash when a chain needs a root (one small file), never read whole.
// Made once; OpenSSL guards its lookups, so any thread may use it.
X509_STORE *systemTrustStore()
{
    // Kept for the life of the process, so callers must not free it. It is null if the allocation
    // failed, which chainVerifiesForHost treats as not verified.
    static X509_STORE *const store = [] {
        X509_STORE *made = X509_STORE_new();
        if (made)
            X509_STORE_set_default_paths(made);
        return made;
    }();
    return store;
}

} // namespace

// Verifies the chain again with OpenSSL, independently of what Qt accepted or ignored. The first
// certificate is the leaf and the rest merely help to build a path. Roots that are passed in
// replace the system's store rather than add to it. Every failure on the way, including an empty
// chain or host, gives false.
bool TervaneHttpOverrides::chainVerifiesForHost(const QList<QSslCertificate> &chain, const QString &host, const QList<QSslCertificate> &roots)
{
    if (chain.isEmpty() || host.isEmpty())
        return false;
    std::unique_ptr<X509_STORE, X509Free> own;
    X509_STORE *trust = systemTrustStore();
    if (!roots.isEmpty()) {
        own.reset(X509_STORE_new());
        trust = own.get();
        for (const QSslCertificate &root : roots)
            if (std::unique_ptr<X509, X509Free> x{x509Of(root)})
                X509_STORE_add_cert(trust, x.get());
    }
    if (!trust)
        return false;
    std::unique_ptr<X509, X509Free> leaf{x509Of(chain.first())};
    std::unique_ptr<STACK_OF(X509), X509Free> untrusted{sk_X509_new_null()};
    if (!leaf || !untrusted)
        return false;
    // Starts at 1 because the leaf is passed separately. The stack owns a certificate once the
    // push succeeds; after a failed push it has to be freed here.
    for (qsizetype i = 1; i < chain.size(); ++i)
        if (X509 *x = x509Of(chain.at(i)); x && !sk_X509_push(untrusted.get(), x))
            X509_free(x);
    // The context borrows the store, the leaf and the stack. Being declared last, it is destroyed
    // first, before what it points to.
    std::unique_ptr<X509_STORE_CTX, X509Free> context{X509_STORE_CTX_new()};
    if (!context || X509_STORE_CTX_init(context.get(), trust, leaf.get(), untrusted.get()) != 1)
        return false;
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    // Brackets around an IPv6 address are removed, "[::1]" becoming "::1", because the address
    // parsers take the bare form.
    const QString bare = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) ? host.mid(1, host.size() - 2) : host;
    // An IP address has to match an address entry in the certificate, while a name is compared as
    // a host name in its ASCII (punycode) form. Both are set before X509_verify_cert, which does
    // the matching along with the chain.
    if (QHostAddress address; address.setAddress(bare)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(param, bare.toLatin1().constData()) != 1)
            return false;
    } else {
        const QByteArray name = QUrl::toAce(bare);
        if (name.isEmpty() || X509_VERIFY_PARAM_set1_host(param, name.constData(), std::size_t(name.size())) != 1)
            return false;
    }
    return X509_verify_cert(context.get()) == 1;
}

void TervaneHttpOverrides::install(HttpStateReader reader)
{
    std::lock_guard lock(g_mutex);
    g_reader = std::move(reader);
}

// Returns one lasting wrapper that looks up g_reader on every call, so the reference stays valid
// and a later install takes effect through it. The installed reader runs with g_mutex held: it
// must not call install, setUserAgent or userAgent, or it would deadlock.
const HttpStateReader &TervaneHttpOverrides::reader()
{
    static const HttpStateReader current = [] {
        std::lock_guard lock(g_mutex);
        return g_reader ? g_reader() : HttpRoutingState{};
    };
    return current;
}

// The pattern is matched against the path alone and ignores case, so "/a/logo.PNG?v=2" bypasses
// the proxy but "/a?file=logo.png" does not.
bool TervaneHttpOverrides::shouldBypassProxyForUri(const QUrl &url)
{
    static const QRegularExpression imageResourcePath(QStringLiteral("\\.(png|jpe?g|gif|webp|bmp|svg|avif)(\\?|#|$)"),
                                                      QRegularExpression::CaseInsensitiveOption);
    return url.host() == QLatin1String("127.0.0.1") || imageResourcePath.match(url.path()).hasMatch();
}

QString TervaneHttpOverrides::findProxyForReader(const HttpStateReader &read, const QUrl &url)
{
    // Decided before the state is read, so bypassed addresses neither call the reader nor write a
    // log line.
    if (shouldBypassProxyForUri(url))
        return QStringLiteral("DIRECT");
    const HttpRoutingState state = read ? read() : HttpRoutingState{};
    commonPrint().log(QStringLiteral("find ") + url.toString() + QStringLiteral(" proxy: ") + (state.isStart ? QStringLiteral("true") : QStringLiteral("false")));
    if (!state.isStart || state.suspend)
        return QStringLiteral("DIRECT");
    QString credentials;
    if (state.authenticationEnabled && !state.username.isEmpty())
        credentials = state.username + QLatin1Char(':') + state.password;
    // With port 7890, user "u" and password "p" this gives "PROXY u:p@localhost:7890", the form
    // proxyFromRule takes apart again.
    return QStringLiteral("PROXY ") + (credentials.isEmpty() ? QString() : credentials + QLatin1Char('@')) + QStringLiteral("localhost:") +
           QString::number(state.mixedPort);
}

bool TervaneHttpOverrides::allowBadCertificateForReader(const HttpStateReader &read, const QSslCertificate &certificate, const QString &host, int port)
{
    // Loopback hosts are accepted before the state is read, whatever allowInsecureCertificate
    // says, and without a log line.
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

// Text that is not a "PROXY " rule, or has no port from 1 to 65535, means a direct connection.
QNetworkProxy TervaneHttpOverrides::proxyFromRule(const QString &rule)
{
    const QString text = rule.trimmed();
    if (!text.startsWith(QLatin1String("PROXY ")))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QString target = text.mid(6).trimmed();
    QString user, password;
    // The last "@" ends the credentials, so a password may contain one: "bob:p@ss@localhost:7890"
    // splits into user "bob", password "p@ss" and target "localhost:7890".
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
    // This policy goes by the host alone; the reader is not consulted and allowInsecureCertificate
    // has no effect.
    if (policy == CertificatePolicy::loopbackOnly)
        return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
    return allowBadCertificateForReader(read, certificate, host, port);
}

QNetworkAccessManager *TervaneHttpOverrides::createHttpClient(QObject *parent, ProxyRule rule, CertificatePolicy policy)
{
    auto *manager = new OverriddenAccessManager(parent, policy);
    if (!rule)
        rule = [](const QUrl &url) { return findProxyFor(url); };
    // The manager takes ownership of the factory.
    manager->setProxyFactory(new RuleProxyFactory(std::move(rule)));
    // ignoreSslErrors has to be called while this signal is being handled, so the connection must
    // stay direct. Without that call Qt fails the request. The property set here is what makes the
    // encrypted handler verify this and later hops itself.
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
