// The proxy and certificate rules every web client of the application gets,
// against local servers: a self-signed HTTPS server and a plain HTTP proxy.
#include "common/panel/http_overrides.h"

#include "support/test_util.h"

#include <QFile>
#include <QNetworkReply>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// The lambda holds its own copy of the state, so changing the caller's variable afterwards has no
// effect on a reader already handed out. A test that wants other settings builds a new reader, as
// the rule table does for each variation.
HttpStateReader stateReader(HttpRoutingState state)
{
    return [state] { return state; };
}

// An unreadable file gives an empty array instead of an error, so a missing fixture first shows up
// as a null certificate or key. The chain test asserts on isNull() for that reason.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(DRAVIK_SOURCE_DIR "/tests/common/panel/fixtures/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers every request on the connection with a fixed body, then closes.
void answerOnce(QTcpSocket *socket, QByteArray *seenRequest)
{
    // The socket is also the context object of the connection, so the handler goes away with it.
    // The request buffer belongs to the caller and collects the bytes across calls.
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket, seenRequest] {
        *seenRequest += socket->readAll();
        // TCP may deliver the request in pieces. The blank line marks the end of the headers, and
        // answering before it would leave the tests with a partial request to inspect.
        if (!seenRequest->contains("\r\n\r\n"))
            return;
        // The length of 2 matches the body "ok". disconnectFromHost() sends the bytes still
        // waiting to be written before it closes, so the answer is not cut off.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        socket->disconnectFromHost();
    });
}

// The caller takes over the reply. Client and server run in the same thread, so the wait must keep
// events flowing for the server to answer. After 10 seconds the reply is returned whether or not
// it has finished.
QNetworkReply *getAndWait(QNetworkAccessManager *manager, const QUrl &url)
{
    QNetworkReply *reply = manager->get(QNetworkRequest(url));
    testutil::waitUntil([reply] { return reply->isFinished(); }, 10000);
    return reply;
}

} // namespace

TEST(HttpOverrides, ProxyRuleTable)
{
    HttpRoutingState running;
    running.isStart = true;
    running.mixedPort = 7892;
    const QUrl panel(QStringLiteral("https://panel.example.com/api/v1/user/info"));
    EXPECT_EQ(TervaneHttpOverrides::findProxyForReader(stateReader(running), panel), QStringLiteral("PROXY localhost:7892"));
    // Loopback addresses go direct even while the proxy runs.
    EXPECT_EQ(TervaneHttpOverrides::findProxyForReader(stateReader(running), QUrl(QStringLiteral("http://127.0.0.1:9090/x"))), QStringLiteral("DIRECT"));
    // The image suffix is matched on the path, without regard to case or the query: "logo.PNG?v=2"
    // goes direct. A directory called "png", as in the next check, is no suffix and keeps the
    // proxy.
    EXPECT_EQ(TervaneHttpOverrides::findProxyForReader(stateReader(running), QUrl(QStringLiteral("https://cdn.example.com/a/logo.PNG?v=2"))),
              QStringLiteral("DIRECT"));
    EXPECT_EQ(TervaneHttpOverrides::findProxyForReader(stateReader(running), QUrl(QStringLiteral("https://cdn.example.com/png/list"))),
              QStringLiteral("PROXY localhost:7892"));

    HttpRoutingState withAuth = running;
    withAuth.authenticationEnabled = true;
    withAuth.username = QStringLiteral("user");
    withAuth.password = QStringLiteral("p@ss");
    EXPECT_EQ(TervaneHttpOverrides::findProxyForReader(stateReader(withAuth), panel), QStringLiteral("PROXY user:p@ss@localhost:7892"));
    // A password without a user name is dropped: the rule falls back to the plain host and port
    // although authentication is still enabled.
    withAuth.username.clear();
    EXPECT_EQ(TervaneHttpOverrides::findProxyForReader(stateReader(withAuth), panel), QStringLiteral("PROXY localhost:7892"));

    // Suspension wins over isStart, which is still true in this copy.
    HttpRoutingState suspended = running;
    suspended.suspend = true;
    EXPECT_EQ(TervaneHttpOverrides::findProxyForReader(stateReader(suspended), panel), QStringLiteral("DIRECT"));
    EXPECT_EQ(TervaneHttpOverrides::findProxyForReader(stateReader(HttpRoutingState{}), panel), QStringLiteral("DIRECT"));
}

TEST(HttpOverrides, RuleTextBecomesANetworkProxy)
{
    // The password itself contains "@", so the credentials must end at the last one:
    // "user:p@ss@localhost:7892" splits into user "user", password "p@ss", host "localhost" and
    // port 7892. Cutting at the first "@" would give the host "ss@localhost".
    const QNetworkProxy withAuth = TervaneHttpOverrides::proxyFromRule(QStringLiteral("PROXY user:p@ss@localhost:7892"));
    EXPECT_EQ(withAuth.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(withAuth.hostName(), QStringLiteral("localhost"));
    EXPECT_EQ(withAuth.port(), 7892);
    EXPECT_EQ(withAuth.user(), QStringLiteral("user"));
    EXPECT_EQ(withAuth.password(), QStringLiteral("p@ss"));
    EXPECT_EQ(TervaneHttpOverrides::proxyFromRule(QStringLiteral("DIRECT")).type(), QNetworkProxy::NoProxy);
    // Port 0 cannot be connected to, so such a rule counts as no proxy.
    EXPECT_EQ(TervaneHttpOverrides::proxyFromRule(QStringLiteral("PROXY localhost:0")).type(), QNetworkProxy::NoProxy);
}

TEST(HttpOverrides, RequestsGoThroughTheMixedPortWhileRunning)
{
    // No port is given to listen(), so the system picks a free one, which is then passed on as
    // mixedPort. Listening on Any lets "localhost" reach the server over IPv4 or IPv6.
    QTcpServer proxyServer;
    ASSERT_TRUE(proxyServer.listen(QHostAddress::Any));
    QByteArray seen;
    QObject::connect(&proxyServer, &QTcpServer::newConnection, [&] { answerOnce(proxyServer.nextPendingConnection(), &seen); });
    HttpRoutingState running;
    running.isStart = true;
    running.mixedPort = proxyServer.serverPort();
    TervaneHttpOverrides::install(stateReader(running));
    TervaneHttpOverrides::setUserAgent(QStringLiteral("Dravik/1.0 test"));

    std::unique_ptr<QNetworkAccessManager> client(TervaneHttpOverrides::createHttpClient());
    // Names under .test are reserved and do not resolve publicly, so an answer shows that the
    // request went to the local proxy. The reply is declared after the client and is therefore
    // destroyed first; the manager is its parent and would otherwise delete it too.
    std::unique_ptr<QNetworkReply> reply(getAndWait(client.get(), QUrl(QStringLiteral("http://panel.dravik.test/api/v1/guest/comm/config"))));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    // A client sends the full URL in the request line only when it talks to a proxy. A direct
    // request would read "GET /api/v1/guest/comm/config".
    EXPECT_TRUE(seen.startsWith("GET http://panel.dravik.test/api/v1/guest/comm/config HTTP/1.1")) << seen.constData();
    EXPECT_TRUE(seen.contains("User-Agent: Dravik/1.0 test"));
    // The reader and the user agent are static settings that outlive this client, so both are
    // reset for the tests that follow.
    TervaneHttpOverrides::install({});
    TervaneHttpOverrides::setUserAgent({});
}

TEST(HttpOverrides, SelfSignedCertificatesOnlyForLocalHostsUnlessAllowed)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(fixture("example-cert.pem")));
    tls.setPrivateKey(QSslKey(fixture("example-key.pem"), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(tls);
    // 127.0.0.2 is this machine too, but not one of the hosts always trusted.
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    QByteArray seen;
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] { answerOnce(server.nextPendingConnection(), &seen); });
    const QUrl url(QStringLiteral("https://127.0.0.2:%1/").arg(server.serverPort()));

    std::unique_ptr<QNetworkAccessManager> client(TervaneHttpOverrides::createHttpClient());
    // No reader is installed at this point, so the default rule applies and the handshake with the
    // self-signed certificate fails.
    std::unique_ptr<QNetworkReply> refused(getAndWait(client.get(), url));
    EXPECT_EQ(refused->error(), QNetworkReply::SslHandshakeFailedError);

    HttpRoutingState insecure;
    insecure.allowInsecureCertificate = true;
    // The client created earlier is used again, so the permission has to be looked up at
    // connection time. Reading it only in createHttpClient() would make the next request fail.
    TervaneHttpOverrides::install(stateReader(insecure));
    std::unique_ptr<QNetworkReply> accepted(getAndWait(client.get(), url));
    EXPECT_EQ(accepted->error(), QNetworkReply::NoError) << accepted->errorString().toStdString();
    EXPECT_EQ(accepted->readAll(), QByteArray("ok"));
    TervaneHttpOverrides::install({});

    // With an empty reader and a null certificate only the host can decide the outcome: the local
    // names pass and example.com does not.
    EXPECT_TRUE(TervaneHttpOverrides::allowBadCertificateForReader({}, QSslCertificate(), QStringLiteral("localhost"), 443));
    EXPECT_TRUE(TervaneHttpOverrides::allowBadCertificateForReader({}, QSslCertificate(), QStringLiteral("::1"), 443));
    EXPECT_FALSE(TervaneHttpOverrides::allowBadCertificateForReader({}, QSslCertificate(), QStringLiteral("example.com"), 443));
}

// The certificate check after a redirected hop: the chain against trusted
// roots and the hop's host, without Qt's whole-store load (which read every
// system root on each check, on the GUI thread).
TEST(HttpOverrides, ChainsVerifyForTheirHostAgainstTrustedRoots)
{
    const QSslCertificate root(fixture("test-root-cert.pem"));
    const QSslCertificate leaf(fixture("test-root-leaf-cert.pem"));
    const QSslCertificate selfSigned(fixture("example-cert.pem"));
    // Null certificates would let the cases that expect a refusal pass for the wrong reason, so
    // loading is checked first.
    ASSERT_FALSE(root.isNull());
    ASSERT_FALSE(leaf.isNull());
    // withTestRoot chooses between handing over the test root and an empty list, which leaves only
    // the system's roots to vouch for the chain.
    struct Case {
        QList<QSslCertificate> chain;
        const char *host;
        bool withTestRoot;
        bool verifies;
    };
    const Case cases[] = {
        {{leaf}, "panel.dravik.test", true, true},
        {{leaf, root}, "PANEL.dravik.test", true, true},
        {{leaf}, "127.0.0.2", true, true},
        {{leaf}, "[::1]", true, false},
        {{leaf}, "other.dravik.test", true, false},
        {{leaf}, "panel.dravik.test", false, false}, // the system does not know this root
        {{selfSigned}, "example", true, false},
        {{}, "panel.dravik.test", true, false},
        {{leaf}, "", true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TervaneHttpOverrides::chainVerifiesForHost(c.chain, QString::fromLatin1(c.host),
                                                             c.withTestRoot ? QList<QSslCertificate>{root} : QList<QSslCertificate>{}),
                  c.verifies)
            << c.host << " chain of " << c.chain.size() << (c.withTestRoot ? " with the test root" : " with the system roots");
}
