// The panel's web client over loopback HTTP(S) against the panel simulator:
// error kinds, time limits on the fake clock, the answer limit, redirects,
// path joining, form encoding, the session token's scope, request slots and
// the error-to-text conversion.
#include "common/panel/api_service.h"
#include "common/panel/http_client.h"

#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/test_util.h"

#include "l10n/l10n.h"

#include <QFile>
#include <QProcess>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using panelsim::PanelSim;
using panelsim::Reply;
using Kind = HttpError::Kind;

namespace {

// What one request came to, shared between the coroutine that runs it and the test body. Until
// done is set, both response and error are empty; afterwards one of them is filled. The test holds
// it through a shared_ptr, so either side may let go first.
struct Outcome {
    std::optional<HttpResponse> response;
    std::exception_ptr error;
    bool done = false;

    // Rethrowing is how the type behind an exception_ptr is recovered. The result is empty without
    // an error, but also for an exception of another type, so an empty result alone does not mean
    // success.
    std::optional<PanelHttpError> failure() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const PanelHttpError &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

// Takes a function that makes the task, not the task itself, so that an exception thrown while the
// task is being made also lands in the Outcome. QCoro tasks run at once up to their first
// suspension, so the request is under way when this returns.
std::shared_ptr<Outcome> start(std::function<QCoro::Task<HttpResponse>()> make)
{
    auto outcome = std::make_shared<Outcome>();
    // The lambda captures nothing on purpose: its closure is a temporary that is gone after this
    // statement, while parameters are kept in the coroutine frame. Holding fn there also keeps
    // alive whatever the caller's lambda captured, until the request settles.
    [](std::function<QCoro::Task<HttpResponse>()> fn, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        try {
            auto task = fn();
            out->response = co_await std::move(task);
        } catch (...) {
            out->error = std::current_exception();
        }
        // Set last and on both paths, so whoever sees done can read response or error at once.
        out->done = true;
    }(std::move(make), outcome);
    return outcome;
}

// The options are copied but the client is held by reference, so it must outlive the request.
std::shared_ptr<Outcome> send(HttpClient &client, RequestOptions options)
{
    return start([&client, options] { return client.send(options); });
}

// True only means that the request settled within ms, be it with an answer or an error; callers
// check which of the two afterwards.
bool finish(const std::shared_ptr<Outcome> &o, int ms = 10000) { return testutil::waitUntil([o] { return o->done; }, ms); }

class PanelHttp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator's port is known only once it runs, so the base address further down has to
        // be set after this. A failed assertion here makes gtest skip the test body.
        ASSERT_TRUE(sim.start());
        // The time limit test advances its clock by exactly these amounts, so the numbers there
        // must change together with these.
        client.options().connectTimeoutMs = 30'000;
        client.options().sendTimeoutMs = 30'000;
        client.options().receiveTimeoutMs = 35'000;
        client.options().maxRedirects = 3;
        client.options().baseUrl = sim.httpBase() + QStringLiteral("/");
    }

    // An ASSERT cannot be used in a function that returns a value, so a missing failure is
    // recorded with EXPECT and unknown is returned. A test that expects Kind::unknown therefore
    // still fails when the request succeeded.
    Kind kindOf(const std::shared_ptr<Outcome> &o)
    {
        const auto f = o->failure();
        EXPECT_TRUE(f.has_value());
        return f ? f->kind() : Kind::unknown;
    }

    // Declared before the client, so it is destroyed after it and the client's connections end
    // while the simulator still exists.
    PanelSim sim;
    HttpClient client;
};

} // namespace

TEST_F(PanelHttp, EachFailureHasItsKind)
{
    // refused: a port nobody listens on
    QTcpServer closed;
    // Listening without a port number makes the system pick a free one. Closing the server again
    // leaves a port number that refuses connections.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 deadPort = closed.serverPort();
    closed.close();
    auto refused = send(client, RequestOptions::get(QStringLiteral("http://127.0.0.1:%1/x").arg(deadPort)));
    ASSERT_TRUE(finish(refused));
    EXPECT_EQ(kindOf(refused), Kind::connectionError);
    EXPECT_TRUE(refused->failure()->isSocketError());

    // an answer the status rule refuses keeps its status and decoded body
    auto bad = send(client, RequestOptions::get(QStringLiteral("/sim/status?code=500&msg=boom")));
    ASSERT_TRUE(finish(bad));
    EXPECT_EQ(kindOf(bad), Kind::badResponse);
    EXPECT_EQ(bad->failure()->statusCode(), 500);
    EXPECT_EQ(bad->failure()->data()["msg"], "boom");
    EXPECT_TRUE(bad->failure()->text().contains(QStringLiteral("HTTP 500")));
    // ... unless the request accepts every status
    RequestOptions all = RequestOptions::get(QStringLiteral("/sim/status?code=500&msg=boom"));
    all.acceptAllStatuses();
    auto answered = send(client, all);
    ASSERT_TRUE(finish(answered));
    ASSERT_TRUE(answered->response);
    EXPECT_EQ(answered->response->statusCode, 500);

    // a broken answer and a closed connection
    auto garbage = send(client, RequestOptions::get(QStringLiteral("/sim/garbage")));
    ASSERT_TRUE(finish(garbage));
    // Only the fact of a PanelHttpError is required here; the kind given to an unreadable answer
    // is left open.
    EXPECT_TRUE(garbage->failure().has_value());
    auto closedConnection = send(client, RequestOptions::get(QStringLiteral("/sim/close")));
    ASSERT_TRUE(finish(closedConnection));
    EXPECT_EQ(kindOf(closedConnection), Kind::connectionError);

    // cancelled while waiting for a held answer
    sim.setOverride(QStringLiteral("/sim/echo"), Reply::of(Reply::Mode::hold));
    RequestOptions held = RequestOptions::get(QStringLiteral("/sim/echo"));
    // send() copies the options, yet cancelling through held below must reach the running request,
    // so the test relies on copies of a token sharing their state.
    held.cancelToken = CancelToken();
    auto cancelled = send(client, held);
    // The request must have arrived before it is cancelled. Without this wait the test could take
    // the cancelled-before-sending path, which is checked separately below.
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount() == 1; }));
    held.cancelToken->cancel(QStringLiteral("resetApiUrl"));
    ASSERT_TRUE(finish(cancelled));
    EXPECT_EQ(kindOf(cancelled), Kind::cancel);
    // a token cancelled before the request sends nothing
    const int before = sim.countOf(QStringLiteral("/sim/echo"));
    auto early = send(client, held);
    ASSERT_TRUE(finish(early));
    EXPECT_EQ(kindOf(early), Kind::cancel);
    EXPECT_EQ(sim.countOf(QStringLiteral("/sim/echo")), before);
}

TEST_F(PanelHttp, BadCertificateOutsideLoopbackEvenWhenTheUserAllowsInsecure)
{
    // A second simulator on another address of the same machine, so the refusal can be provoked
    // without a remote host.
    PanelSim other;
    ASSERT_TRUE(other.start(QStringLiteral("127.0.0.2")));
    HttpRoutingState insecure;
    insecure.allowInsecureCertificate = true;
    TervaneHttpOverrides::install([insecure] { return insecure; });
    auto refused = send(client, RequestOptions::get(other.httpsBase() + QStringLiteral("/sim/echo")));
    ASSERT_TRUE(finish(refused));
    // Taken back before the loopback request below, so that request has to succeed without the
    // user's permission.
    TervaneHttpOverrides::install({});
    EXPECT_EQ(kindOf(refused), Kind::badCertificate);
    // The refusal comes during the TLS handshake: no HTTP request reached the simulator.
    EXPECT_EQ(other.countOf(QStringLiteral("/sim/echo")), 0);

    // the loopback address itself is trusted
    auto ok = send(client, RequestOptions::get(sim.httpsBase() + QStringLiteral("/sim/echo")));
    ASSERT_TRUE(finish(ok));
    ASSERT_TRUE(ok->response) << ok->failure()->text().toStdString();
    EXPECT_EQ(ok->response->data["tls"], true);
}

TEST_F(PanelHttp, PlainHttpIsRefusedOutsideLoopback)
{
    // Names under .invalid do not resolve, so the test needs no network.
    auto refused = send(client, RequestOptions::get(QStringLiteral("http://panel.example.invalid/api/v1/guest/comm/config")));
    ASSERT_TRUE(finish(refused));
    // A failed lookup or connection would be a connectionError; unknown shows that the client
    // itself turned the address down.
    EXPECT_EQ(kindOf(refused), Kind::unknown);
    EXPECT_TRUE(HttpClient::isLoopbackHost(QStringLiteral("127.0.0.5")));
    EXPECT_TRUE(HttpClient::isLoopbackHost(QStringLiteral("localhost")));
    EXPECT_FALSE(HttpClient::isLoopbackHost(QStringLiteral("10.0.0.1")));
}

TEST_F(PanelHttp, TimeLimitsGiveTheirPhase)
{
    // The request limits run on this clock and move only with advance(). The waits whose condition
    // is constantly false let a little real time pass instead, so that the sockets can get on with
    // their work.
    FakeClock clock;
    // connect: TLS is never completed by the silent listener
    auto connect = send(client, RequestOptions::get(QStringLiteral("https://127.0.0.1:%1/").arg(sim.silentPort())));
    testutil::waitUntil([] { return false; }, 200);
    // One second short of the 30 000 ms connect limit the request must still be open; the next 1
    // 000 ms reach the limit exactly, and that is enough to end it.
    clock.advance(29'000);
    EXPECT_FALSE(connect->done);
    clock.advance(1'000);
    ASSERT_TRUE(finish(connect));
    EXPECT_EQ(kindOf(connect), Kind::connectionTimeout);

    // receive: the request went out, no answer comes
    auto receive = send(client, RequestOptions::get(QStringLiteral("/sim/stall")));
    // The request has to be with the simulator before the clock moves. 35 000 ms is also beyond
    // the connect and send limits, so advancing earlier could end the request in one of those
    // phases.
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(QStringLiteral("/sim/stall")) == 1; }));
    testutil::waitUntil([] { return false; }, 100);
    clock.advance(35'000);
    ASSERT_TRUE(finish(receive));
    EXPECT_EQ(kindOf(receive), Kind::receiveTimeout);

    // send: a large body the peer never reads
    RequestOptions upload = RequestOptions::post(QStringLiteral("http://127.0.0.1:%1/upload").arg(sim.silentPort()));
    // 48 MiB, or 50 331 648 bytes, is meant to be more than the socket buffers on both ends take
    // in. The upload then stays unfinished and the send limit is the one still running.
    upload.body = QByteArray(48 * 1024 * 1024, 'x');
    auto sending = send(client, upload);
    testutil::waitUntil([] { return false; }, 700);
    clock.advance(30'000);
    ASSERT_TRUE(finish(sending));
    EXPECT_EQ(kindOf(sending), Kind::sendTimeout);

    // a request's own limits replace the client's
    RequestOptions quick = ApiService::_withInteractiveTimeout(RequestOptions::get(QStringLiteral("/sim/stall")));
    auto interactive = send(client, quick);
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(QStringLiteral("/sim/stall")) == 2; }));
    testutil::waitUntil([] { return false; }, 100);
    // 20 000 ms is below all of the client's own limits (30 000 and 35 000), so only the limit set
    // on this request can have expired.
    clock.advance(20'000);
    ASSERT_TRUE(finish(interactive));
    EXPECT_EQ(kindOf(interactive), Kind::receiveTimeout);
}

TEST_F(PanelHttp, RedirectsFollowedAtMostThreeTimes)
{
    // Three redirects use up the maxRedirects of 3 set in SetUp and still give the final answer;
    // n=4 needs one more and fails. That failure has no kind of its own and comes as unknown.
    auto three = send(client, RequestOptions::get(QStringLiteral("/sim/redirect?n=3")));
    ASSERT_TRUE(finish(three));
    ASSERT_TRUE(three->response);
    EXPECT_EQ(three->response->data["redirected"], true);
    auto four = send(client, RequestOptions::get(QStringLiteral("/sim/redirect?n=4")));
    ASSERT_TRUE(finish(four));
    EXPECT_EQ(kindOf(four), Kind::unknown);
}

// What runs for every client still holding a manager just before the
// application object goes: its requests are dropped unsettled, the manager
// (and its network thread) goes, and a later request makes a new one.
TEST_F(PanelHttp, ReleasingTheManagerDropsItsRequestsAndTheNextRequestMakesANewOne)
{
    auto stalled = send(client, RequestOptions::get(QStringLiteral("/sim/stall")));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(QStringLiteral("/sim/stall")) == 1; }));
    // A QPointer turns null when its object is destroyed. Checking it straight after
    // releaseManager(), with no event loop in between, shows that the manager is deleted at once
    // and not later.
    const QPointer<QNetworkAccessManager> first = client.manager();
    ASSERT_TRUE(first);

    client.releaseManager();
    EXPECT_TRUE(first.isNull());
    // Gives a late completion the chance to arrive. The dropped request must stay unsettled: its
    // coroutine is not resumed, neither with an answer nor with an error.
    testutil::waitUntil([] { return false; }, 200);
    EXPECT_FALSE(stalled->done);
    client.releaseManager(); // nothing left: no effect

    // The relative path works only if the base address outlived the manager, so this also shows
    // that the client's options are kept.
    auto next = send(client, RequestOptions::get(QStringLiteral("/sim/redirect?n=1")));
    ASSERT_TRUE(finish(next));
    ASSERT_TRUE(next->response) << (next->failure() ? next->failure()->message().toStdString() : std::string());
    EXPECT_EQ(next->response->data["redirected"], true);
    EXPECT_TRUE(client.manager() != nullptr);
}

TEST(PanelHttpPaths, JoiningAndFormEncoding)
{
    const struct {
        const char *base, *path, *address;
    } cases[] = {
        {"https://p.example/api/v1/", "/passport/auth/login", "https://p.example/api/v1/passport/auth/login"},
        {"https://p.example/api/v1/", "passport//auth", "https://p.example/api/v1/passport/auth"},
        {"https://p.example/v1/", "auth/login", "https://p.example/v1/auth/login"},
        {"https://p.example/api/v1/", "https://other.example//x", "https://other.example//x"},
        {"http://127.0.0.1:8080//", "//a//b", "http://127.0.0.1:8080/a/b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HttpClient::joinPath(QString::fromLatin1(c.base), QString::fromLatin1(c.path)), QString::fromLatin1(c.address)) << c.path;

    HttpClient client;
    client.options().baseUrl = QStringLiteral("https://p.example/api/v1/");
    RequestOptions o = RequestOptions::get(QStringLiteral("/user/plan/fetch?x=1"));
    // Added after the query the path already has, so x=1 stays first. The space and the ampersand
    // must be escaped, or "a b&c" would split into two parameters.
    o.query = {{QStringLiteral("id"), QStringLiteral("a b&c")}};
    EXPECT_EQ(client.resolveUrl(o).toString(QUrl::FullyEncoded), QStringLiteral("https://p.example/api/v1/user/plan/fetch?x=1&id=a%20b%26c"));

    // Form bodies differ from addresses: a space becomes "+", so a real "+" has to be %2B to
    // survive. Other characters are escaped as UTF-8 bytes, which turns é into %C3%A9.
    EXPECT_EQ(HttpClient::formEncode({{QStringLiteral("email"), QStringLiteral("a+b@x.io")},
                                      {QStringLiteral("password"), QStringLiteral("p w&d=é")}}),
              QByteArray("email=a%2Bb%40x.io&password=p+w%26d%3D%C3%A9"));

    EXPECT_TRUE(HttpClient::isBelow(QUrl(QStringLiteral("https://p.example/api/v1/user")), QStringLiteral("https://p.example/api/v1/")));
    // The base path counts with its closing slash, so /api/v10/ is not below /api/v1/ although the
    // text begins alike. Another port is another server, and with an empty base nothing is below
    // it.
    EXPECT_FALSE(HttpClient::isBelow(QUrl(QStringLiteral("https://p.example/api/v10/user")), QStringLiteral("https://p.example/api/v1/")));
    EXPECT_FALSE(HttpClient::isBelow(QUrl(QStringLiteral("https://p.example:444/api/v1/user")), QStringLiteral("https://p.example/api/v1/")));
    EXPECT_FALSE(HttpClient::isBelow(QUrl(QStringLiteral("https://p.example/api/v1/user")), QString()));
}

// Adds an ApiService whose root is the simulator's /sim path. The service belongs to this class,
// so it is destroyed before the simulator in the base class.
class PanelApiClient : public PanelHttp {
protected:
    void SetUp() override
    {
        PanelHttp::SetUp();
        // Must come before the service is made, since the constructor takes its base address from
        // this setting. The value is given without a closing slash on purpose; the first test
        // below checks that one is added.
        setCurrentApiBaseUrl(sim.httpBase() + QStringLiteral("/sim"));
        api = std::make_unique<ApiService>();
    }
    // The address is shared by the whole process, so it is cleared to keep this simulator's port
    // from reaching a later test.
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    std::unique_ptr<ApiService> api;
};

TEST_F(PanelApiClient, BaseAddressAndDefaultHeaders)
{
    EXPECT_EQ(api->http().options().baseUrl, sim.httpBase() + QStringLiteral("/sim/"));
    // This address already ends in a slash and must not gain a second one.
    setCurrentApiBaseUrl(QStringLiteral("https://p.example/api/v1/"));
    api->_updateBaseUrl();
    EXPECT_EQ(api->http().options().baseUrl, QStringLiteral("https://p.example/api/v1/"));
    setCurrentApiBaseUrl(std::nullopt);
    api->_updateBaseUrl();
    // Without a current address the base becomes an empty string; the address used before must not
    // remain.
    EXPECT_EQ(api->http().options().baseUrl, QString());
    ASSERT_EQ(api->http().options().headers.size(), 3);
    // The headers are an ordered list, so their positions are checked along with their names.
    EXPECT_EQ(api->http().options().headers[0].first, "Content-Type");
    EXPECT_EQ(api->http().options().headers[1].first, "Accept");
    EXPECT_EQ(api->http().options().headers[2].first, "User-Agent");
    EXPECT_EQ(api->http().options().maxRedirects, 3);
    EXPECT_EQ(api->http().options().receiveTimeoutMs, 35'000);
}

TEST_F(PanelApiClient, TokenOnlyBelowTheApiRootAndTheBrowserUserAgentEverywhere)
{
    api->setTokenInMemory(QStringLiteral("raw-token"));
    auto below = send(api->http(), RequestOptions::get(QStringLiteral("/echo")));
    ASSERT_TRUE(finish(below));
    ASSERT_TRUE(below->response);
    const Json headers = below->response->data["headers"];
    // The token is sent exactly as stored, with no scheme word such as Bearer in front.
    EXPECT_EQ(headers["authorization"], "raw-token");
    EXPECT_NE(QString::fromStdString(headers["user-agent"].get<std::string>()).indexOf(QStringLiteral("Quillomar")), -1);
    EXPECT_EQ(headers["content-type"], "application/json");

    // The same simulator and path, but over HTTPS, so scheme and port differ from the API root.
    // That alone must be enough to withhold the token.
    auto outside = send(api->http(), RequestOptions::get(sim.httpsBase() + QStringLiteral("/sim/echo")));
    ASSERT_TRUE(finish(outside));
    ASSERT_TRUE(outside->response);
    EXPECT_FALSE(outside->response->data["headers"].contains("authorization"));

    // a form request sends its own content type and the fields in order
    RequestOptions form = RequestOptions::post(QStringLiteral("/echo"));
    form.setFormBody({{QStringLiteral("email"), QStringLiteral("u@x.io")}, {QStringLiteral("password"), QStringLiteral("a+b c")}});
    auto posted = send(api->http(), form);
    ASSERT_TRUE(finish(posted));
    ASSERT_TRUE(posted->response);
    EXPECT_EQ(posted->response->data["headers"]["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(posted->response->data["body"], "email=u%40x.io&password=a%2Bb+c");
}

TEST_F(PanelApiClient, AnswersAboveTenMebibytesAreRefusedByLengthOrCount)
{
    const QString limit = QString::number(ApiService::kMaxResponseBytes);
    // The limit is inclusive: exactly kMaxResponseBytes is an answer, one byte more is refused.
    // These bodies are large, so finish() gets 30 seconds.
    auto exact = send(api->http(), RequestOptions::get(QStringLiteral("/bytes?n=") + limit));
    ASSERT_TRUE(finish(exact, 30000));
    ASSERT_TRUE(exact->response);
    EXPECT_EQ(exact->response->bytes.size(), ApiService::kMaxResponseBytes);

    auto over = send(api->http(), RequestOptions::get(QStringLiteral("/bytes?n=") + QString::number(ApiService::kMaxResponseBytes + 1)));
    ASSERT_TRUE(finish(over, 30000));
    ASSERT_TRUE(over->failure());
    EXPECT_EQ(over->failure()->kind(), Kind::unknown);
    EXPECT_EQ(over->failure()->errorValue(), appLocalizations().responseDataTooLarge());
    // The reason is carried in errorValue() and the message stays empty. The conversion below
    // therefore shows the general network text after the prefix, not the text about the size.
    EXPECT_TRUE(over->failure()->message().isEmpty());
    EXPECT_EQ(ApiService::_handleError(over->error, QStringLiteral("Failed")),
              QStringLiteral("Failed: ") + appLocalizations().networkRequestFailed());

    // without a length header the bytes received are counted against the same limit
    auto chunked = send(api->http(), RequestOptions::get(QStringLiteral("/bytes?chunked=1&n=") + QString::number(ApiService::kMaxResponseBytes + 1)));
    ASSERT_TRUE(finish(chunked, 30000));
    ASSERT_TRUE(chunked->failure()) << "a chunked answer above the limit was taken";
    EXPECT_EQ(chunked->failure()->kind(), Kind::unknown);
    EXPECT_EQ(chunked->failure()->errorValue(), appLocalizations().responseDataTooLarge());
    // ... in the language shown when the request is made
    const QString english = appLocalizations().responseDataTooLarge();
    // Loaded before the request is sent and kept until it has settled, so the error text can be
    // compared with the Japanese one.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
    auto chunkedJa = send(api->http(), RequestOptions::get(QStringLiteral("/bytes?chunked=1&n=") + QString::number(ApiService::kMaxResponseBytes + 1)));
    ASSERT_TRUE(finish(chunkedJa, 30000));
    const QString japanese = appLocalizations().responseDataTooLarge();
    // English comes back before the comparisons, so a failure in one of them does not leave later
    // tests in Japanese.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    ASSERT_TRUE(chunkedJa->failure());
    EXPECT_NE(japanese, english);
    EXPECT_EQ(chunkedJa->failure()->errorValue(), japanese);
    // ... and one of exactly the limit is still an answer
    auto chunkedExact = send(api->http(), RequestOptions::get(QStringLiteral("/bytes?chunked=1&n=") + limit));
    ASSERT_TRUE(finish(chunkedExact, 30000));
    ASSERT_TRUE(chunkedExact->response);
    EXPECT_EQ(chunkedExact->response->bytes.size(), ApiService::kMaxResponseBytes);
}

TEST_F(PanelApiClient, HandleErrorTable)
{
    const auto l10n = [] { return &appLocalizations(); };
    auto expired = send(api->http(), RequestOptions::get(QStringLiteral("/status?code=403&message=Forbidden%20here")));
    auto msgOnly = send(api->http(), RequestOptions::get(QStringLiteral("/status?code=500&msg=Server%20says%20no")));
    auto html = send(api->http(), RequestOptions::get(QStringLiteral("/html")));
    ASSERT_TRUE(finish(expired) && finish(msgOnly) && finish(html));
    // A 403 is reported as an expired login even though the server sent a message of its own.
    EXPECT_EQ(ApiService::_handleError(expired->error, QStringLiteral("F")), l10n()->loginStatusExpired());
    // A message from the server is shown alone, without the fallback text in front. The HTML
    // answer offers none, so there the fallback is joined with the status: "F: HTTP 502".
    EXPECT_EQ(ApiService::_handleError(msgOnly->error, QStringLiteral("F")), QStringLiteral("Server says no"));
    EXPECT_EQ(ApiService::_handleError(html->error, QStringLiteral("F")), QStringLiteral("F: HTTP 502"));
    // A message of blanks counts as none and leaves only the fallback; other messages are trimmed.
    EXPECT_EQ(ApiService::_handleError(std::make_exception_ptr(MessageException(QStringLiteral("   "))), QStringLiteral("F")),
              QStringLiteral("F"));
    EXPECT_EQ(ApiService::_handleError(std::make_exception_ptr(MessageException(QStringLiteral(" Plan gone "))), QStringLiteral("F")),
              QStringLiteral("Plan gone"));
    // A blank message does not end the search: msg is read next and trimmed to "m". A body that is
    // not an object gives no error text at all.
    EXPECT_EQ(ApiService::_apiErrorFromBody(json::parse(QByteArray(R"({"message": " ", "msg": " m "})"))), QStringLiteral("m"));
    EXPECT_FALSE(ApiService::_apiErrorFromBody(Json("text")).has_value());
}

TEST_F(PanelApiClient, TheEleventhRequestWaitsAndWaitersGoOldestFirst)
{
    // One gate for each request holds its work open until the test settles it. With ten slots,
    // twelve requests leave two waiting. The vector keeps its size because the coroutines refer to
    // it.
    std::vector<Promise<int>> gates(12);
    std::vector<int> startedOrder;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 12; ++i) {
        outcomes.push_back(start([this, i, &gates, &startedOrder]() -> QCoro::Task<HttpResponse> {
            auto run = api->_executeRequest<int>([i, &gates, &startedOrder](CancelToken) -> QCoro::Task<int> {
                // Noted when the work itself begins, not when the request is made, so the list
                // shows the order in which slots were handed out.
                startedOrder.push_back(i);
                const Promise<int> gate = gates[i];
                const int v = co_await gate;
                co_return v;
            });
            const int v = co_await std::move(run);
            HttpResponse r;
            // An Outcome holds an HttpResponse, so the work's number travels in statusCode to be
            // checked at the end.
            r.statusCode = v;
            co_return r;
        }));
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return startedOrder.size() == 10; }));
    // Gives an eleventh request time to start by mistake before the count is checked again.
    testutil::waitUntil([] { return false; }, 50);
    EXPECT_EQ(startedOrder.size(), 10u);
    EXPECT_EQ(api->activeRequestCount(), 10);
    EXPECT_EQ(api->waitingRequestCount(), 2);
    // Frees the slot of request 3, which must go to request 10, the longer waiting of the two.
    gates[3].complete(3);
    ASSERT_TRUE(testutil::waitUntil([&] { return startedOrder.size() == 11; }));
    EXPECT_EQ(startedOrder.back(), 10);
    // Work that throws has to give its slot back just like work that succeeds; otherwise request
    // 11 would stay in the queue.
    gates[0].failWith(MessageException(QStringLiteral("work failed")));
    ASSERT_TRUE(testutil::waitUntil([&] { return startedOrder.size() == 12; }));
    EXPECT_EQ(startedOrder.back(), 11);
    ASSERT_TRUE(finish(outcomes[0]));
    // Read directly, because failure() only recognises a PanelHttpError.
    EXPECT_TRUE(outcomes[0]->error);
    // Gates 0 and 3 are already settled, so the loop relies on a repeated complete() doing no
    // harm.
    for (int i = 0; i < 12; ++i)
        gates[i].complete(i);
    for (auto &o : outcomes)
        ASSERT_TRUE(finish(o));
    EXPECT_EQ(api->activeRequestCount(), 0);
    EXPECT_EQ(outcomes[11]->response->statusCode, 11);
}

TEST(PanelSimProcess, ServesBothDialectsAsAChildProcess)
{
    QTemporaryDir dir;
    const QString fixture = dir.filePath(QStringLiteral("fixture.json"));
    QFile f(fixture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"users": [{"email": "u@x.io", "password": "secret1", "token": "tok-9"}],
                "commConfig": {"is_email_verify": 1}})");
    // Writes out buffered data, so the child process finds a complete fixture.
    f.close();
    QProcess sim;
    sim.start(testutil::binPath(QStringLiteral("panel-sim")), {QStringLiteral("--fixture"), fixture});
    ASSERT_TRUE(sim.waitForStarted(5000));
    // The child picks its ports and prints them as one line of JSON. Waiting for the whole line
    // keeps readLine() from returning a part of it.
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.canReadLine(); }, 10000));
    const Json ports = json::parse(sim.readLine());
    ASSERT_TRUE(ports.is_object());
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(ports["https"].get<int>());

    HttpClient client;
    client.options().baseUrl = base + QStringLiteral("/api/v1/");
    auto config = send(client, RequestOptions::get(QStringLiteral("/guest/comm/config")));
    ASSERT_TRUE(finish(config));
    ASSERT_TRUE(config->response);
    // The value comes from the fixture, which shows that the child has loaded it.
    EXPECT_EQ(config->response->data["data"]["is_email_verify"], 1);

    RequestOptions login = RequestOptions::post(QStringLiteral("/passport/auth/login"));
    login.setFormBody({{QStringLiteral("email"), QStringLiteral("u@x.io")}, {QStringLiteral("password"), QStringLiteral("secret1")}});
    auto signedIn = send(client, login);
    ASSERT_TRUE(finish(signedIn));
    ASSERT_TRUE(signedIn->response);
    EXPECT_EQ(signedIn->response->data["data"]["token"], "tok-9");

    // the second dialect refuses with HTTP 200 and a failing code
    RequestOptions second = RequestOptions::post(base + QStringLiteral("/v1/auth/login"));
    second.setJsonBody(Json{{"email", "u@x.io"}, {"password", "wrong"}});
    auto refused = send(client, second);
    ASSERT_TRUE(finish(refused));
    // Status 200 passes the client's status rule, so the refusal arrives as an ordinary response;
    // only the code in the body tells it from a success.
    ASSERT_TRUE(refused->response);
    EXPECT_EQ(refused->response->statusCode, 200);
    EXPECT_EQ(refused->response->data["code"], 40001);

    sim.terminate();
    // Lets the child end by itself; destroying a QProcess that is still running kills it.
    sim.waitForFinished(5000);
}
