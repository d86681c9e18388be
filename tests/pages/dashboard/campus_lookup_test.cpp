// Campus lookups: the profile text scan, and the DNS-over-HTTPS race against
// a local JSON resolver on 127.0.0.1 with the limits on a FakeClock.
#include "foundation/json.h"
#include "support/fake_clock.h"
#include "support/task_result.h"
#include "pages/dashboard/campus_lookup.h"

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// A JSON resolver: one answer per (path, name); "hold" keeps the request
// open without an answer (until the client gives up or cancels).
class LocalDohServer : public QObject {
public:
    // The defaults describe a 200 answer with a null body. With hold set, status and body are
    // never sent.
    struct Answer {
        int status = 200;
        Json body;
        bool hold = false;
    };
    // What one request carried. It is recorded before the answer is looked up, so held and unknown
    // requests count too.
    struct Seen {
        QString path;
        QString name;
        QString type;
        QString subnet;
        QString accept;
    };

    LocalDohServer()
    {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // No port is given, so the system picks a free one; base() reads it back and is useful
        // only after this call.
        m_server.listen(QHostAddress::LocalHost);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The key is path and name joined by a bar, as in "/resolve|a.example". A second call for the
    // same pair replaces the first answer.
    void answer(const QString &path, const QString &name, Answer a) { m_answers[path + QLatin1Char('|') + name] = std::move(a); }
    // Puts an alias record (type 5) before the address record (type 1), so a lookup that simply
    // took the first entry would return "alias." and fail the tests.
    static Answer record(const QString &address)
    {
        return Answer{200, Json{{"Status", 0}, {"Answer", Json::array({Json{{"type", 5}, {"data", "alias."}},
                                                                      Json{{"type", 1}, {"data", address.toStdString()}}})}}};
    }
    static Answer hold() { return Answer{200, nullptr, true}; }

    QList<Seen> seen;
    int open = 0;         // requests in flight (held or not yet answered)
    int maxOpen = 0;
    int droppedHeld = 0;  // held requests the client closed

private:
    void serve(QTcpSocket *socket)
    {
        // Buffer and flags are shared pointers because both lambdas below use them after serve()
        // has returned.
        auto buffer = std::make_shared<QByteArray>();
        ++open;
        maxOpen = std::max(maxOpen, open);
        // True while this socket is included in open. Whichever comes first, the answer or the
        // disconnect, takes it out and clears the flag, so open drops once per socket.
        auto counted = std::make_shared<bool>(true);
        auto held = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, counted, held]() {
            if (*counted) {
                --open;
                *counted = false;
                // A held request is never answered, so it is still counted when the client closes
                // it; that is how a cancelled lookup shows up here.
                if (*held)
                    ++droppedHeld;
            }
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, counted, held]() {
            // The request may arrive in pieces. Nothing is parsed until the blank line that ends
            // the headers is in the buffer.
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Splitting at the line feed leaves a carriage return on each line, hence the
            // trimming. From "GET /resolve?name=a.example HTTP/1.1" the second word is taken as
            // the URL.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            const QUrl url(QString::fromUtf8(requestLine.value(1)));
            const QUrlQuery query(url);
            Seen s{url.path(), query.queryItemValue(QStringLiteral("name")), query.queryItemValue(QStringLiteral("type")),
                   query.queryItemValue(QStringLiteral("edns_client_subnet"), QUrl::FullyDecoded), {}};
            // Header names are matched without regard to case. The colon is part of the match, so
            // Accept-Encoding is not mistaken for Accept; the 7 skips "accept:".
            for (const QByteArray &line : lines)
                if (line.toLower().startsWith("accept:"))
                    s.accept = QString::fromUtf8(line.mid(7).trimmed());
            seen.append(s);
            // A pair nobody prepared gets a 404, so a test only has to set up the resolver that
            // should succeed.
            const Answer a = m_answers.value(s.path + QLatin1Char('|') + s.name, Answer{404, Json{{"error", "none"}}});
            if (a.hold) {
                *held = true;
                // The socket stays open and counted until the client closes it.
                return;
            }
            const QByteArray body = json::dumpBytes(a.body);
            socket->write("HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: application/dns-json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->flush();
            // Taken out of open as soon as the answer is written, so open counts unanswered
            // requests and not sockets still closing.
            if (*counted) {
                --open;
                *counted = false;
            }
            // Closes only after the pending bytes are written, so the body is not cut short.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
};

// Members are destroyed in reverse order: the lookup goes first, while the server and the clock
// still exist.
class CampusLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both resolvers are the same server, told apart by path. The second base ends in a slash
        // on purpose: joining it with "/resolve" must not give a double slash, or the prepared
        // answers would not be found.
        lookup = std::make_unique<CampusDohLookup>(
            CampusResolvers{{server.base(), QStringLiteral("/dns-query")}, {server.base() + QStringLiteral("/"), QStringLiteral("/resolve")}});
    }

    FakeClock clock;
    LocalDohServer server;
    std::unique_ptr<CampusDohLookup> lookup;
};

const QString kFirst = QStringLiteral("/dns-query");
const QString kSecond = QStringLiteral("/resolve");

} // namespace

// Expected from the text: the server before "proxies:" and the one after "rules:" are left out, as
// are both addresses and the US value with a port. The repeated hk name appears once, at its first
// place, and the "server = " form under proxy-groups still counts.
TEST(CampusScan, ProfileTextTable)
{
    const QString yaml = QStringLiteral(
        "port: 7890\n"
        "server: top.level.example\n"
        "proxies:\n"
        "  - {name: HK 01, server: hk.example.com, port: 443, type: ss}\n"
        "  - name: 'JP'\n"
        "    server: 'jp.example.com' # Tokyo\n"
        "  - name: US\n"
        "    server: us.example.com:8443\n"
        "  - {name: v4, server: 203.0.113.5, port: 1}\n"
        "  - {name: v6, server: 2001:db8::1, port: 1}\n"
        "  - {\n"
        "    \"server\": \"sg.example.com\",\n"
        "    \"port\": 1}\n"
        "  - name: again\n"
        "    server: hk.example.com\n"
        "proxy-groups:\n"
        "  - name: G\n"
        "    server = tw.example.com\n"
        "rules:\n"
        "  - server: after.rules.example\n");
    EXPECT_EQ(campus::parseDomainsFromYaml(yaml),
              (QStringList{QStringLiteral("hk.example.com"), QStringLiteral("jp.example.com"), QStringLiteral("sg.example.com"),
                           QStringLiteral("tw.example.com")}));

    // Addresses alone give an empty list, whether plain, quoted or in brackets.
    EXPECT_TRUE(campus::parseDomainsFromYaml(QStringLiteral("proxies:\n  - {server: 1.2.3.4, port: 1}\n  - {server: \"::1\"}\n  - {server: [::2], port: 1}\n")).isEmpty());

    struct Clean {
        const char *in;
        const char *out;
    };
    // A closed pair of quotes ends the value, while an unclosed quote stays part of it. A # cuts
    // the text only after the first character: "a.b#c" gives "a.b", but "#a b" is cut at the blank
    // and gives "#a".
    for (const Clean &c : {Clean{" \"a.b\" x", "a.b"}, Clean{"'a.b", "'a.b"}, Clean{"a.b, port: 1}", "a.b"}, Clean{"a.b#c", "a.b"},
                           Clean{"#a b", "#a"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(campus::cleanServerString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
    // A key with nothing after it gives no value at all, not an empty string.
    EXPECT_EQ(campus::extractJsonStyleServerValue(QStringLiteral("\"server\":")), std::nullopt);
    // Quotes are dropped before commas and braces: the cleaning step removes the rest.
    EXPECT_EQ(campus::extractJsonStyleServerValue(QStringLiteral("\"server\": \"x.y\"")), QStringLiteral("x.y"));
    // The quotes survive here because the text ends in a comma, not a quote, at the moment quotes
    // are dropped.
    EXPECT_EQ(campus::extractJsonStyleServerValue(QStringLiteral("\"server\": \"x.y\",")), QStringLiteral("\"x.y\""));
    EXPECT_EQ(campus::extractJsonStyleServerValue(QStringLiteral("\"server\": \"x.y\"}")), QStringLiteral("\"x.y\""));
    EXPECT_TRUE(campus::isIpv4(QStringLiteral("1.22.255.0")));
    EXPECT_FALSE(campus::isIpv4(QStringLiteral("1.2.3")));
    EXPECT_FALSE(campus::isIpv4(QStringLiteral("1.2.3.4.5")));

    // The address, the number and the second a.example are skipped; a server that is not text must
    // not raise an error.
    const Json core = Json{{"proxies", Json::array({Json{{"server", "a.example"}}, Json{{"server", "1.1.1.1"}}, Json{{"server", 5}},
                                                    Json{{"server", "a.example"}}, Json{{"server", "b.example"}}})}};
    EXPECT_EQ(campus::domainsFromCoreConfig(core), (QStringList{QStringLiteral("a.example"), QStringLiteral("b.example")}));
}

TEST(CampusScan, ProfileFileFirstThenTheCore)
{
    campus::DomainSources sources;
    int coreCalls = 0;
    // A name without a dot is still accepted as a server, so the file alone is enough and the core
    // must not be asked.
    sources.readProfileText = [](const Profile &) -> std::optional<QString> { return QStringLiteral("proxies:\n  - server: \"enc\"\n"); };
    sources.coreConfig = [&coreCalls](qint64 id) -> QCoro::Task<Json> {
        ++coreCalls;
        co_return Json{{"proxies", Json::array({Json{{"server", "core.example"}}})}};
    };
    sources.currentProfileId = []() -> std::optional<qint64> { return 3; };
    auto fromFile = testutil::run(campus::extractServerDomainsFromProfile(Profile{}, sources));
    ASSERT_TRUE(testutil::finish(fromFile));
    EXPECT_EQ(*fromFile->value, QStringList{QStringLiteral("enc")});
    EXPECT_EQ(coreCalls, 0);

    // An encrypted (unscannable) file or a read error: the core's view.
    sources.readProfileText = [](const Profile &) -> std::optional<QString> { throw std::runtime_error("unreadable"); };
    auto fromCore = testutil::run(campus::extractServerDomainsFromProfile(Profile{}, sources));
    ASSERT_TRUE(testutil::finish(fromCore));
    EXPECT_EQ(*fromCore->value, QStringList{QStringLiteral("core.example")});

    sources.coreConfig = [](qint64) -> QCoro::Task<Json> {
        throw std::runtime_error("getConfig has no proxies");
        // Never reached, but it makes the lambda a coroutine, so the exception travels inside the
        // task instead of leaving the call itself.
        co_return Json();
    };
    auto none = testutil::run(campus::extractServerDomainsFromProfile(Profile{}, sources));
    ASSERT_TRUE(testutil::finish(none));
    // When both sources fail, the caller sees an empty list and no error.
    EXPECT_FALSE(none->error);
    EXPECT_TRUE(none->value->isEmpty());
}

// The first resolver never answers, so a result proves that the second was asked without waiting
// for the first.
TEST_F(CampusLookupTest, SecondResolverFirstWinsAndCancelsTheOther)
{
    server.answer(kFirst, QStringLiteral("a.example"), LocalDohServer::hold());
    server.answer(kSecond, QStringLiteral("a.example"), LocalDohServer::record(QStringLiteral("198.51.100.4")));
    auto r = testutil::run(lookup->queryDomainIp(QStringLiteral("a.example"), QStringLiteral("202.96.128.0/24")));
    ASSERT_TRUE(testutil::finish(r));
    EXPECT_EQ(*r->value, QStringLiteral("198.51.100.4"));
    ASSERT_EQ(server.seen.size(), 2);
    for (const auto &s : server.seen) {
        EXPECT_EQ(s.name, QStringLiteral("a.example"));
        EXPECT_EQ(s.type, QStringLiteral("A"));
        EXPECT_EQ(s.subnet, QStringLiteral("202.96.128.0/24"));
        EXPECT_EQ(s.accept, QStringLiteral("application/dns-json"));
    }
    // The held request is closed by the cancellation, well before its limit.
    EXPECT_TRUE(testutil::waitUntil([this] { return server.droppedHeld == 1; }));
    // The fake clock has not moved, so neither the answer nor the cancellation can have come from
    // the time limit.
    EXPECT_EQ(clock.monotonicMs(), 0);

    // No subnet: no parameter; a blank domain asks nobody.
    server.answer(kFirst, QStringLiteral("b.example"), LocalDohServer::record(QStringLiteral("198.51.100.5")));
    // The second resolver answers this name with a 404, which must not beat the usable answer of
    // the first.
    auto plain = testutil::run(lookup->queryDomainIp(QStringLiteral("b.example"), std::nullopt));
    ASSERT_TRUE(testutil::finish(plain));
    EXPECT_EQ(*plain->value, QStringLiteral("198.51.100.5"));
    EXPECT_TRUE(server.seen.last().subnet.isEmpty());
    const qsizetype asked = server.seen.size();
    auto blank = testutil::run(lookup->queryDomainIp(QStringLiteral("  "), std::nullopt));
    ASSERT_TRUE(testutil::finish(blank));
    // Two layers: the outer value says that the task finished, the inner one is the optional
    // address, which is empty here.
    EXPECT_FALSE(*blank->value);
    EXPECT_EQ(server.seen.size(), asked);
}

// The 500 answer carries a well-formed address record, so only its status can rule it out.
TEST_F(CampusLookupTest, UnusableAnswersAndTimeOutsGiveNone)
{
    // A 500 and an answer with only a CNAME: none once both finished.
    server.answer(kFirst, QStringLiteral("c.example"), LocalDohServer::Answer{500, Json{{"Answer", Json::array({Json{{"type", 1}, {"data", "1.1.1.1"}}})}}});
    server.answer(kSecond, QStringLiteral("c.example"),
                  LocalDohServer::Answer{200, Json{{"Answer", Json::array({Json{{"type", 5}, {"data", "x."}}})}}});
    auto bad = testutil::run(lookup->queryDomainIp(QStringLiteral("c.example"), std::nullopt));
    ASSERT_TRUE(testutil::finish(bad));
    EXPECT_FALSE(*bad->value);

    // Type given as the text "1" counts.
    server.answer(kFirst, QStringLiteral("t.example"),
                  LocalDohServer::Answer{200, Json{{"Answer", Json::array({Json{{"type", "1"}, {"data", "192.0.2.8"}}})}}});
    // Held, so the address can only come from the record whose type is text.
    server.answer(kSecond, QStringLiteral("t.example"), LocalDohServer::hold());
    auto text = testutil::run(lookup->queryDomainIp(QStringLiteral("t.example"), std::nullopt));
    ASSERT_TRUE(testutil::finish(text));
    EXPECT_EQ(*text->value, QStringLiteral("192.0.2.8"));

    // Both resolvers silent: nothing until the 5 s limit, then none.
    server.answer(kFirst, QStringLiteral("slow.example"), LocalDohServer::hold());
    server.answer(kSecond, QStringLiteral("slow.example"), LocalDohServer::hold());
    auto slow = testutil::run(lookup->queryDomainIp(QStringLiteral("slow.example"), std::nullopt));
    // Six is two requests for each of the three names. The clock may move only when both slow
    // requests have arrived, or the limit would be tested on requests not yet sent.
    ASSERT_TRUE(testutil::waitUntil([this] { return server.seen.size() >= 6; }));
    clock.advance(CampusDohLookup::kRequestLimitMs - 1);
    // Lets queued work run first, so "not done" means still waiting and not merely undelivered.
    FakeClock::flush();
    EXPECT_FALSE(slow->done);
    clock.advance(1);
    ASSERT_TRUE(testutil::finish(slow));
    EXPECT_FALSE(*slow->value);
}

// Seven names make a group of five and a group of two. The first resolver holds each name and the
// second answers, so a finished name leaves one dropped request behind.
TEST_F(CampusLookupTest, HostsResolvedInGroupsOfFive)
{
    QStringList domains;
    for (int i = 1; i <= 7; ++i) {
        const QString d = QStringLiteral("n%1.example").arg(i);
        domains << d;
        server.answer(kFirst, d, LocalDohServer::hold());
        server.answer(kSecond, d, LocalDohServer::record(QStringLiteral("203.0.113.%1").arg(i)));
    }
    // n3 never answers: its group waits for the limit, the next group waits too.
    server.answer(kSecond, QStringLiteral("n3.example"), LocalDohServer::hold());
    auto r = testutil::run(lookup->buildHostsFromDomains(domains, std::nullopt));
    // Ten is five names at two resolvers each.
    ASSERT_TRUE(testutil::waitUntil([this] { return server.seen.size() == 10; }));
    // The four answered names have cancelled their held requests: only n3 waits.
    ASSERT_TRUE(testutil::waitUntil([this] { return server.droppedHeld == 4; }));
    FakeClock::flush();
    EXPECT_EQ(server.seen.size(), 10); // the second group has not started
    EXPECT_LE(server.maxOpen, 10);
    EXPECT_FALSE(r->done);
    // Ends n3 without an address and lets the second group start; its two names add four requests,
    // 14 in all. They are answered at once, so the clock needs no further move.
    clock.advance(CampusDohLookup::kRequestLimitMs);
    ASSERT_TRUE(testutil::finish(r));
    EXPECT_EQ(server.seen.size(), 14);
    const StringMap hosts = *r->value;
    // Seven names less n3: a name without an address is left out, not stored with an empty value.
    EXPECT_EQ(hosts.size(), 6);
    EXPECT_FALSE(hosts.contains(QStringLiteral("n3.example")));
    EXPECT_EQ(hosts.value(QStringLiteral("n7.example")), QStringLiteral("203.0.113.7"));
    EXPECT_EQ(hosts.keys().first(), QStringLiteral("n1.example"));

    auto empty = testutil::run(lookup->buildHostsFromDomains({}, std::nullopt));
    ASSERT_TRUE(testutil::finish(empty));
    EXPECT_TRUE(empty->value->isEmpty());
}
