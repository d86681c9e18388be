// The web clients against hostile or unusual servers on 127.0.0.1: deeply
// nested JSON, bodies without a length that never end, answers that drip or
// stop short, redirects to other origins, plain http through a local proxy
// (so no address outside the machine is ever reached) and certificates of
// redirect targets.
#include "common/panel/api_service.h"
#include "common/panel/app_update_installer.h"
#include "common/panel/http_client.h"
#include "common/panel/request.h"

#include "l10n/l10n.h"
#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using Kind = HttpError::Kind;
using testutil::finish;
using testutil::run;

namespace {

// One request as a scripted server saw it.
struct Seen {
    // Scripts receive a Seen once the whole body has arrived, and the same copy stays in `seen`
    // for the test to inspect afterwards.
    QByteArray method;
    QByteArray target; // path and query, or the absolute address sent to a proxy
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Header names compare without regard to case, and the first match wins. An absent header
    // gives nullopt while an empty one gives an empty value, so a test can tell "not sent" from
    // "sent empty".
    std::optional<QByteArray> header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return std::nullopt;
    }
};

// Ends with the blank line that closes the head, so the body can be appended directly. No framing
// header is added here: the caller picks Content-Length, chunked or neither, and several tests
// depend on that choice being wrong or absent.
QByteArray head(int status, const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    return out + "\r\n";
}

// nested(3) gives "[[[]]]". The text is well-formed JSON at any depth, so a refusal can come from
// the depth alone.
QByteArray nested(int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); }

// Writes a body of `total` bytes (endless when negative) as the peer reads
// it, never holding more than a few hundred KiB in its own buffer; counts
// what it wrote.
class BodyPump : public QObject {
public:
    // The pump is a child of the socket and is destroyed with it. It starts writing in the
    // constructor, so the head must already have been written to the socket.
    BodyPump(QTcpSocket *socket, qint64 total, bool chunked) : QObject(socket), m_socket(socket), m_total(total), m_chunked(chunked)
    {
        // Each report of written bytes refills the queue, so the pace follows the reader. When the
        // client stops reading, the reports stop and so does the pump.
        connect(socket, &QTcpSocket::bytesWritten, this, &BodyPump::pump);
        pump();
    }
    qint64 sent() const { return m_sent; }

private:
    void pump()
    {
        static const QByteArray block(64 * 1024, 'x');
        // A block is added while less than 256 KiB is queued, so the queue peaks just under 320
        // KiB plus the chunk framing. The connection check ends the loop once the client has let
        // go.
        while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < 256 * 1024) {
            if (m_total >= 0 && m_sent >= m_total) {
                // Writing the last chunk triggers bytesWritten again, and that calls pump() with
                // the body already complete. Without m_ended the terminating chunk would be
                // written a second time.
                if (m_chunked && !m_ended)
                    m_socket->write("0\r\n\r\n");
                m_ended = true;
                return;
            }
            // The last block is cut to what remains: a total of 100 KiB goes out as 65536 and then
            // 36864 bytes. An endless body uses full blocks throughout.
            const qint64 n = m_total < 0 ? block.size() : std::min<qint64>(block.size(), m_total - m_sent);
            // Chunk sizes are hexadecimal, so a full block of 65536 bytes is announced as "10000".
            if (m_chunked)
                m_socket->write(QByteArray::number(n, 16) + "\r\n" + block.left(n) + "\r\n");
            else
                m_socket->write(block.left(n));
            // Counts body bytes handed to the socket, without the chunk framing. Some of them may
            // still be queued and not yet with the client.
            m_sent += n;
        }
    }

    QTcpSocket *m_socket;
    qint64 m_total;
    bool m_chunked;
    qint64 m_sent = 0;
    bool m_ended = false;
};

// A server on 127.0.0.1 whose answers a test writes by hand. It also serves
// as a plain HTTP proxy: a request for an absolute address arrives here with
// that address as its target.
class ScriptServer : public QObject {
public:
    using Script = std::function<void(QTcpSocket *, const Seen &)>;

    ScriptServer()
    {
        // No port is given, so the system picks a free one and several servers can run side by
        // side in one test.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Sockets stay alive until the server is destroyed, even after they are closed. A
                // pointer used as a key in m_buffers therefore cannot be reused by a later
                // connection.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }
    // The script of every request whose target contains `part` (the last match wins).
    void on(const QByteArray &part, Script script) { m_scripts.emplaceBack(part, std::move(script)); }
    // Complete requests in order of arrival, stored before their script runs. A request that found
    // no script is recorded too.
    QList<Seen> seen;

    // Content-Length is computed from the body, so the answer is complete by its framing. The
    // close that follows waits until the queued bytes have been written.
    static void answer(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &type = "application/json",
                       QList<std::pair<QByteArray, QByteArray>> extra = {})
    {
        extra.emplaceBack("Content-Type", type);
        extra.emplaceBack("Content-Length", QByteArray::number(body.size()));
        extra.emplaceBack("Connection", "close");
        socket->write(head(status, extra) + body);
        socket->disconnectFromHost();
    }
    // `location` is sent as given, so it may be an absolute address or a path on the same server.
    // The body is empty with a Content-Length of 0.
    static void redirect(QTcpSocket *socket, int status, const QByteArray &location)
    {
        answer(socket, status, {}, "text/plain", {{"Location", location}});
    }

private:
    // Runs for every fragment that arrives. It collects the bytes per socket and goes on only when
    // head and body are complete, then hands the request to one script.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Until the blank line has arrived the partial head stays in the buffer, and the next
        // readyRead continues from there.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Seen request;
        // Splitting at '\n' leaves a '\r' at the end of the lines, which trimmed() removes below.
        // value() gives an empty result for a part that is not there, so a garbled request line
        // does not index out of range.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.emplaceBack(name, value);
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // The 4 is the length of the blank line's "\r\n\r\n". With the head ending at 100 and a
        // Content-Length of 7, the request is complete at 111 bytes. Without that header the body
        // counts as empty.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // Emptied before the script runs, so that the next request on this connection starts from
        // nothing.
        buffer.clear();
        seen.append(request);
        // Searching from the back lets a test replace an answer by registering the same path
        // again. Matching is by substring, so where one path is contained in another the longer
        // one has to be registered later.
        for (qsizetype i = m_scripts.size() - 1; i >= 0; --i)
            if (request.target.contains(m_scripts[i].first)) {
                m_scripts[i].second(socket, request);
                return;
            }
        answer(socket, 404, R"({"message":"no script"})");
    }

    QTcpServer m_server;
    QList<std::pair<QByteArray, Script>> m_scripts;
    // Bytes received so far on each connection that do not yet form a complete request.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Gives nullopt both when there is no error and when the exception is of another type. A test that
// asserts on the result thus checks that the call failed and that it failed with a PanelHttpError.
std::optional<PanelHttpError> failureOf(const std::exception_ptr &error)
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

// Peak resident memory of this process in bytes, and a reset of that peak
// (false when the system does not allow it).
qint64 peakResidentBytes()
{
    // The file exists on Linux. Where it cannot be opened the result is 0, the same as when the
    // line is not found.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The line gives the value in kB, so "VmHWM:   12345 kB" becomes 12345 * 1024 = 12641280
    // bytes.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

bool resetPeakResident()
{
    // Writing 5 to this file sets the kernel's VmHWM counter back to the current resident size, so
    // a later reading shows the peak since this call.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A fixed environment for a Request, so its answers do not depend on real settings. Without an
// argument it has no IP services, which is enough for the download tests.
RequestEnv plainEnv(QList<IpService> services = {})
{
    RequestEnv env;
    env.browserUserAgent = QStringLiteral("test-browser");
    env.coreUserAgent = [] { return QStringLiteral("core-ua"); };
    env.appVersion = []() -> std::optional<QString> { return QStringLiteral("1.4.0"); };
    env.remoteSubscribeUa = []() -> std::optional<QString> { return std::nullopt; };
    env.uaExtraTag = [] { return QString(); };
    env.ipServices = std::move(services);
    return env;
}

class WebTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The base includes "/api/v1", so a relative "/drip" arrives at the server as
        // "/api/v1/drip". It is set before the ApiService is built, so the address is in place
        // from the start.
        setCurrentApiBaseUrl(server.base() + QStringLiteral("/api/v1"));
        api = std::make_unique<ApiService>();
    }
    void TearDown() override
    {
        // The base address and the overrides are set through global functions and would outlast
        // the fixture. Both are put back here so that the next test does not inherit them.
        setCurrentApiBaseUrl(std::nullopt);
        TervaneHttpOverrides::install({});
    }

    // Addresses outside the loopback range go to the proxy, never out.
    static ProxyRule throughProxy(const ScriptServer &proxy)
    {
        // The rule text is copied into the lambda, which therefore does not hold on to the
        // ScriptServer object. Loopback hosts go direct, so the fixture's own server is still
        // reached without the proxy.
        const QString rule = QStringLiteral("PROXY 127.0.0.1:%1").arg(proxy.port());
        return [rule](const QUrl &url) { return HttpClient::isLoopbackHost(url.host()) ? QStringLiteral("DIRECT") : rule; };
    }

    // Declared before `api`, so it is destroyed after it: the client goes away while its server
    // still exists.
    ScriptServer server;
    std::unique_ptr<ApiService> api;
};

} // namespace

// ---------------------------------------------------------------------------
// nesting

TEST_F(WebTransport, DeeplyNestedAnswersFailAsBadResponsesWithoutCrashing)
{
    // Each pair of depth and status gets its own path, such as "/api/v1/deep20000s500", so no
    // script answers for another case.
    for (const int levels : {20'000, 100'000}) {
        for (const int status : {200, 500}) {
            SCOPED_TRACE(testing::Message() << levels << " levels, status " << status);
            const QByteArray path = "/api/v1/deep" + QByteArray::number(levels) + "s" + QByteArray::number(status);
            server.on(path, [levels, status](QTcpSocket *s, const Seen &) { ScriptServer::answer(s, status, nested(levels)); });
            // mid(7) drops "/api/v1", which the base address adds again.
            auto out = run(api->http().send(RequestOptions::get(QString::fromLatin1(path.mid(7)))));
            ASSERT_TRUE(finish(out));
            const auto failure = failureOf(out->error);
            ASSERT_TRUE(failure);
            // The depth error wins over the status error: a 500 with such a body is a badResponse
            // as well, but its status code is kept. The data stays null, so no partly built tree
            // reaches the caller.
            EXPECT_EQ(failure->kind(), Kind::badResponse);
            EXPECT_EQ(failure->statusCode(), status);
            EXPECT_TRUE(failure->data().is_null());
            // The error must still turn into a text that can be shown to the user.
            EXPECT_FALSE(ApiService::_handleError(out->error, QStringLiteral("Failed")).isEmpty());
        }
    }
    // 512 levels are still an answer
    server.on("/api/v1/deep512", [](QTcpSocket *s, const Seen &) { ScriptServer::answer(s, 200, nested(512)); });
    // This depth is the last one accepted. Together with the refusal of 513 further down it pins
    // the limit from both sides.
    auto fine = run(api->http().send(RequestOptions::get(QStringLiteral("/deep512"))));
    ASSERT_TRUE(finish(fine));
    ASSERT_TRUE(fine->value) << fine->errorText().toStdString();
    EXPECT_TRUE(fine->value->data.is_array());
    // a bracket inside a text does not count
    const QByteArray quoted = "[\"" + QByteArray(2000, '[') + "\\\"\"]";
    Json parsed;
    // The text holds 2000 brackets followed by an escaped quote. A depth count that took the \"
    // for the end of the string, or counted inside it, would misjudge an array that is really one
    // level deep.
    EXPECT_EQ(parseWebJson(quoted, parsed), WebJsonStatus::ok);
    EXPECT_EQ(parseWebJson(nested(513), parsed), WebJsonStatus::tooDeep);
    // Broken JSON of small depth has its own status and must not be confused with tooDeep.
    EXPECT_EQ(parseWebJson("{\"a\":", parsed), WebJsonStatus::malformed);
}

// ---------------------------------------------------------------------------
// size, time and completeness

TEST_F(WebTransport, BodiesWithoutALengthAreCutAtTheLimitWithBoundedMemory)
{
    const qint64 limit = ApiService::kMaxResponseBytes;
    // Each pointer is null until its script has run, and becomes null again if the socket that
    // owns the pump is deleted.
    QPointer<BodyPump> chunkedPump, endlessPump, plainPump;
    server.on("/api/v1/chunked", [&](QTcpSocket *s, const Seen &) {
        s->write(head(200, {{"Content-Type", "application/json"}, {"Transfer-Encoding", "chunked"}}));
        // The 200 MiB are not announced anywhere, so the client can find the size only by counting
        // what arrives.
        chunkedPump = new BodyPump(s, 200LL * 1024 * 1024, true);
    });
    server.on("/api/v1/endless", [&](QTcpSocket *s, const Seen &) {
        // neither a length nor chunks: the body ends when the connection does
        s->write(head(200, {{"Content-Type", "application/octet-stream"}, {"Connection", "close"}}));
        // A negative total has no end, so this request finishes only when the client itself breaks
        // it off.
        endlessPump = new BodyPump(s, -1, false);
    });
    server.on("/api/v1/justright", [&](QTcpSocket *s, const Seen &) {
        s->write(head(200, {{"Content-Type", "application/octet-stream"}, {"Transfer-Encoding", "chunked"}}));
        plainPump = new BodyPump(s, limit, true);
    });

    for (const char *path : {"/chunked", "/endless"}) {
        SCOPED_TRACE(path);
        // The peak is reset for each path, and `before` is read after the reset. Otherwise a peak
        // left by an earlier test could hide the growth caused here.
        const bool resettable = resetPeakResident();
        const qint64 before = peakResidentBytes();
        auto out = run(api->http().send(RequestOptions::get(QString::fromLatin1(path))));
        ASSERT_TRUE(finish(out, 60'000));
        const auto failure = failureOf(out->error);
        ASSERT_TRUE(failure) << "an answer of " << (out->value ? out->value->bytes.size() : 0) << " bytes";
        EXPECT_EQ(failure->kind(), Kind::unknown);
        // The size limit has no kind of its own. It is reported as `unknown`, so the localized
        // text is what identifies it.
        EXPECT_EQ(failure->errorValue(), appLocalizations().responseDataTooLarge());
        const BodyPump *pump = QByteArray(path) == "/chunked" ? chunkedPump.data() : endlessPump.data();
        // The server stopped long before the body's end once the client let
        // go. What it wrote past the limit is what the socket buffers took
        // while the abort was on its way, which grows with the machine's load:
        // the bound only shows the cut, the memory bound below is the check.
        if (pump)
            EXPECT_LT(pump->sent(), limit + 64LL * 1024 * 1024);
#if !defined(__SANITIZE_ADDRESS__)
        // The growth may be one full body plus 8 MiB. The server runs in this same process, so its
        // queue counts too, which is why the pump keeps it small. Without a successful reset the
        // figure would mean nothing and the check is left out.
        if (resettable)
            EXPECT_LT(peakResidentBytes() - before, limit + 8LL * 1024 * 1024);
#else
        // AddressSanitizer keeps memory of its own that would distort the measurement, so under it
        // the values are unused.
        Q_UNUSED(resettable);
        Q_UNUSED(before);
#endif
    }
    // an answer of exactly the limit without a length header is still taken
    auto exact = run(api->http().send(RequestOptions::get(QStringLiteral("/justright"))));
    ASSERT_TRUE(finish(exact, 60'000));
    ASSERT_TRUE(exact->value) << exact->errorText().toStdString();
    // The limit is inclusive: a body of exactly that many bytes arrives whole.
    EXPECT_EQ(exact->value->bytes.size(), limit);
}

TEST_F(WebTransport, ADrippingAnswerEndsWithinTheOverallLimit)
{
    // The time limits are driven by this clock. One step of the loop costs about 10 ms of real
    // time and stands for one second, so minutes pass quickly.
    FakeClock clock;
    QPointer<QTcpSocket> drip;
    server.on("/api/v1/drip", [&](QTcpSocket *s, const Seen &) {
        // With 100000 bytes announced and one sent per step, the body cannot complete within the
        // 200 steps of the loop.
        s->write(head(200, {{"Content-Type", "text/plain"}, {"Content-Length", "100000"}}));
        drip = s;
    });
    // transport() is a single attempt, which isolates the limit of one request. The second half
    // uses send(), where replays come into play.
    auto out = run(api->http().transport(RequestOptions::get(QStringLiteral("/drip"))));
    // The clock must not move before the server has the request, or simulated time would pass
    // before any of the answer was sent.
    ASSERT_TRUE(testutil::waitUntil([&] { return drip != nullptr; }));
    // one byte every second, each well inside the 35 s receive limit
    int seconds = 0;
    while (!out->done && seconds < 200) {
        if (drip)
            drip->write("a");
        // The condition never holds, so this is a plain pause of 10 ms that lets the byte reach
        // the client before the clock moves on.
        testutil::waitUntil([] { return false; }, 10);
        clock.advance(1'000);
        ++seconds;
    }
    ASSERT_TRUE(finish(out, 1'000));
    // One step more than the limit in seconds is allowed, for the step in which the expiry is
    // noticed.
    EXPECT_LE(seconds, ApiService::kRequestTotalLimitMs / 1000 + 1);
    const auto failure = failureOf(out->error);
    ASSERT_TRUE(failure);
    // No single gap between bytes came near the receive limit, yet running out of total time is
    // reported as the same kind.
    EXPECT_EQ(failure->kind(), Kind::receiveTimeout);

    // The whole call, with its replays, within the one call limit: the drip
    // is not replayed past it (it used to be, three times over).
    int answers = 0;
    // The later script replaces the first one for this path, and it also counts how often the
    // request arrives.
    server.on("/api/v1/drip", [&](QTcpSocket *s, const Seen &) {
        s->write(head(200, {{"Content-Type", "text/plain"}, {"Content-Length", "100000"}}));
        drip = s;
        ++answers;
    });
    // The earlier socket still exists, owned by the server. Without this reset the wait below
    // would end at once and the bytes would go to the old connection.
    drip = nullptr;
    auto call = run(api->http().send(RequestOptions::get(QStringLiteral("/drip"))));
    ASSERT_TRUE(testutil::waitUntil([&] { return drip != nullptr; }));
    seconds = 0;
    while (!call->done && seconds < 300) {
        if (drip)
            drip->write("a");
        testutil::waitUntil([] { return false; }, 10);
        clock.advance(1'000);
        ++seconds;
    }
    ASSERT_TRUE(finish(call, 1'000));
    EXPECT_LE(seconds, ApiService::kCallLimitMs / 1000 + 1);
    ASSERT_TRUE(call->error);
    // A replay would have reached the server as a second request and raised the count.
    EXPECT_EQ(answers, 1);
}

TEST_F(WebTransport, AnAnswerCutShortIsAConnectionError)
{
    server.on("/short", [](QTcpSocket *s, const Seen &) {
        // 999 of the 100000 announced bytes arrive before the close.
        s->write(head(200, {{"Content-Type", "application/octet-stream"}, {"Content-Length", "100000"}}) + QByteArray(999, 'p'));
        s->disconnectFromHost();
    });
    server.on("/chunkcut", [](QTcpSocket *s, const Seen &) {
        // The size "10" is hexadecimal for the 16 bytes that follow. The chunk itself is whole,
        // but the final chunk of size 0 is not sent, so the body is not complete.
        s->write(head(200, {{"Content-Type", "text/plain"}, {"Transfer-Encoding", "chunked"}}) + "10\r\n0123456789abcdef\r\n");
        s->disconnectFromHost();
    });
    // Scripts match by substring, so "/short" answers both this path and the bare "/short" used by
    // the download below.
    for (const char *path : {"/api/v1/short", "/api/v1/chunkcut"}) {
        SCOPED_TRACE(path);
        auto out = run(api->http().transport(RequestOptions::get(server.base() + QLatin1String(path))));
        ASSERT_TRUE(finish(out));
        const auto failure = failureOf(out->error);
        ASSERT_TRUE(failure) << "delivered " << (out->value ? out->value->bytes.size() : 0) << " bytes";
        EXPECT_EQ(failure->kind(), Kind::connectionError);
    }
    // a profile download cut short is never handed on as a file
    Request request(plainEnv());
    auto download = run(request.getFileResponseForUrl(server.base() + QStringLiteral("/short")));
    ASSERT_TRUE(finish(download));
    EXPECT_FALSE(download->value);
}

namespace {

// An answer written in pieces, a short pause between them, and then either
// a close or a connection left open (a whole answer must end by its framing).
struct Pieces {
    const char *name;
    QList<QByteArray> parts;
    bool close = true;
};

void writePieces(QTcpSocket *socket, const QList<QByteArray> &parts, bool close, int index = 0)
{
    // An empty list comes straight here, which gives a connection that is closed without a single
    // byte.
    if (index == parts.size()) {
        if (close)
            socket->disconnectFromHost();
        return;
    }
    socket->write(parts[index]);
    // Pushes the piece out now. Together with the pause it keeps neighbouring pieces from being
    // merged into one write.
    socket->flush();
    QPointer<QTcpSocket> alive(socket);
    // The list is copied into the lambda, so the caller's may be gone by then. With the socket as
    // context the timer is dropped when the socket is destroyed.
    QTimer::singleShot(15, socket, [alive, parts, close, index] {
        if (alive)
            writePieces(alive, parts, close, index + 1);
    });
}

QByteArray chunkedHead() { return head(200, {{"Content-Type", "text/plain"}, {"Transfer-Encoding", "chunked"}}); }

} // namespace

TEST_F(WebTransport, ACutAnswerIsNeverASuccessWhereverItBreaks)
{
    // The breaks cover the framing step by step: 8 of 16 bytes in a chunk, a whole chunk with
    // nothing after it, half a size line, and a "0\r\n" without the empty line that ends the
    // trailers. The Content-Length cases deliver 40 and 80 of 100 bytes.
    const QList<Pieces> cut = {
        {"cut inside the first chunk", {chunkedHead() + "10\r\n01234567"}},
        {"cut after a whole chunk", {chunkedHead() + "10\r\n0123456789abcdef\r\n"}},
        {"cut after a whole chunk, sent apart", {chunkedHead(), "10\r\n0123456789abcdef\r\n"}},
        {"cut before a chunk's line end", {chunkedHead() + "10\r\n0123456789abcdef"}},
        {"cut with the framing split", {chunkedHead() + "10\r", "\n0123456789abcdef\r", "\n"}},
        {"cut inside a chunk size line", {chunkedHead() + "10\r\n0123456789abcdef\r\n1"}},
        {"cut after the last chunk, before the end of trailers", {chunkedHead() + "10\r\n0123456789abcdef\r\n0\r\n"}},
        {"Content-Length short", {head(200, {{"Content-Type", "text/plain"}, {"Content-Length", "100"}}) + QByteArray(40, 'c')}},
        {"Content-Length short, in pieces",
         {head(200, {{"Content-Type", "text/plain"}, {"Content-Length", "100"}}), QByteArray(40, 'c'), QByteArray(40, 'd')}},
        {"cut inside the head", {"HTTP/1.1 200 OK\r\nContent-Type: te"}},
        {"closed without an answer", {}},
    };
    for (qsizetype i = 0; i < cut.size(); ++i) {
        SCOPED_TRACE(cut[i].name);
        const QByteArray path = "/cut/" + QByteArray::number(i);
        // "/cut/10" also contains "/cut/1". It still gets its own script, because that one was
        // registered last.
        server.on(path, [pieces = cut[i]](QTcpSocket *s, const Seen &) { writePieces(s, pieces.parts, true); });
        auto out = run(api->http().transport(RequestOptions::get(server.base() + QString::fromLatin1(path))));
        ASSERT_TRUE(finish(out));
        const auto failure = failureOf(out->error);
        ASSERT_TRUE(failure) << "delivered " << (out->value ? out->value->bytes.size() : 0) << " bytes";
        // The kind is the same wherever the break falls, even when the bytes received so far would
        // make a plausible text.
        EXPECT_EQ(failure->kind(), Kind::connectionError);
    }

    // Whole answers, however they are split, end by their framing; only an
    // answer with neither a length nor chunks ends with the connection.
    const QList<std::pair<Pieces, QByteArray>> whole = {
        {{"chunks split anywhere, an extension and a trailer",
          {chunkedHead() + "5;x=y\r\nhel", "lo\r", "\n6\r\n world\r\n0\r\nX-Check: 1\r\n", "\r\n"},
          false},
         "hello world"},
        {{"chunks at once", {chunkedHead() + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"}, false}, "hello world"},
        {{"a length met in pieces", {head(200, {{"Content-Type", "text/plain"}, {"Content-Length", "11"}}) + "hello", " world"}, false},
         "hello world"},
        {{"an interim answer first", {"HTTP/1.1 100 Continue\r\n\r\n", head(200, {{"Content-Length", "5"}}) + "hello"}, false}, "hello"},
        {{"neither length nor chunks, ended by the close", {head(200, {{"Content-Type", "text/plain"}}) + "hello", " world"}, true},
         "hello world"},
    };
    // In the first case the chunk of 5 arrives as "hel" and "lo" and the chunk of 6 is " world",
    // which joins to "hello world"; extension and trailer must not show up in the body. Where
    // `close` is false the server leaves the connection open, so a client that waited for the
    // close would not finish.
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const auto &[pieces, body] = whole[i];
        SCOPED_TRACE(pieces.name);
        const QByteArray path = "/whole/" + QByteArray::number(i);
        server.on(path, [pieces = pieces](QTcpSocket *s, const Seen &) { writePieces(s, pieces.parts, pieces.close); });
        RequestOptions options = RequestOptions::get(server.base() + QString::fromLatin1(path));
        options.responseType = ResponseType::plain;
        auto out = run(api->http().transport(options));
        ASSERT_TRUE(finish(out));
        ASSERT_TRUE(out->value) << out->errorText().toStdString();
        EXPECT_EQ(out->value->bytes, body);
        // In the case with an interim answer this shows that the 100 was skipped and the final
        // status reported.
        EXPECT_EQ(out->value->statusCode, 200);
    }
}

// ---------------------------------------------------------------------------
// redirects

TEST_F(WebTransport, TheSessionTokenStaysWithItsOrigin)
{
    // Same host but another port, which already makes it a different origin.
    ScriptServer other;
    other.on("/", [](QTcpSocket *s, const Seen &) { ScriptServer::answer(s, 200, R"({"ok":true})"); });
    const QByteArray elsewhere = other.base().toLatin1() + "/landing";
    server.on("/api/v1/away", [elsewhere](QTcpSocket *s, const Seen &) { ScriptServer::redirect(s, 302, elsewhere); });
    // This path contains "/api/v1/away", so it has to be registered after it; in the reverse order
    // the 302 script would answer this request as well.
    server.on("/api/v1/away307", [elsewhere](QTcpSocket *s, const Seen &) { ScriptServer::redirect(s, 307, elsewhere); });
    server.on("/api/v1/home", [](QTcpSocket *s, const Seen &) { ScriptServer::redirect(s, 301, "/api/v1/landing"); });
    server.on("/api/v1/landing", [](QTcpSocket *s, const Seen &) { ScriptServer::answer(s, 200, R"({"ok":true})"); });
    api->setTokenInMemory(QStringLiteral("session-token"));

    auto away = run(api->http().send(RequestOptions::get(QStringLiteral("/away"))));
    ASSERT_TRUE(finish(away));
    ASSERT_TRUE(away->value) << away->errorText().toStdString();
    ASSERT_EQ(other.seen.size(), 1);
    EXPECT_FALSE(other.seen[0].header("Authorization"));
    // The last request the first server saw is "/away" itself. It carried the token, so the header
    // was dropped at the redirect and had not been absent from the start.
    EXPECT_EQ(server.seen.back().header("Authorization").value_or(""), "session-token");

    // a 307 keeps the method and the body, not the token
    RequestOptions post = RequestOptions::post(QStringLiteral("/away307"));
    post.setJsonBody(Json{{"a", 1}});
    auto posted = run(api->http().send(post));
    ASSERT_TRUE(finish(posted));
    ASSERT_TRUE(posted->value) << posted->errorText().toStdString();
    ASSERT_EQ(other.seen.size(), 2);
    EXPECT_EQ(other.seen[1].method, "POST");
    EXPECT_EQ(other.seen[1].body, R"({"a":1})");
    EXPECT_FALSE(other.seen[1].header("Authorization"));

    // on the same origin it follows
    auto home = run(api->http().send(RequestOptions::get(QStringLiteral("/home"))));
    ASSERT_TRUE(finish(home));
    ASSERT_TRUE(home->value) << home->errorText().toStdString();
    // The relative Location was resolved against the same server, so its last request is now the
    // landing page and not "/home".
    EXPECT_EQ(server.seen.back().target, "/api/v1/landing");
    EXPECT_EQ(server.seen.back().header("Authorization").value_or(""), "session-token");
    // The result carries the address the redirect led to, not the one asked for.
    EXPECT_EQ(home->value->url.path(), QStringLiteral("/api/v1/landing"));
}

TEST_F(WebTransport, EveryRedirectHopObeysThePlainHttpRule)
{
    ScriptServer proxy;
    // The proxy would answer with success, so a client that followed the redirect would produce a
    // value and the test would notice.
    proxy.on("http://", [](QTcpSocket *s, const Seen &) { ScriptServer::answer(s, 200, R"({"proxied":true})"); });
    api->http().setProxyRule(throughProxy(proxy));
    server.on("/api/v1/out", [](QTcpSocket *s, const Seen &) { ScriptServer::redirect(s, 302, "http://panel.example.invalid/api/v1/x"); });
    auto out = run(api->http().send(RequestOptions::get(QStringLiteral("/out"))));
    ASSERT_TRUE(finish(out));
    const auto failure = failureOf(out->error);
    ASSERT_TRUE(failure) << "followed to a plain http host";
    EXPECT_EQ(failure->kind(), Kind::unknown);
    // The refusal comes before any connection for the second hop is used: the proxy saw no
    // request.
    EXPECT_TRUE(proxy.seen.isEmpty());
}

TEST_F(WebTransport, ACertificateIsJudgedForTheHostOfEachHop)
{
    panelsim::PanelSim trusted, foreign;
    ASSERT_TRUE(trusted.start());
    // Both servers are set up alike except for the address, so what is under test is the
    // certificate of the second hop.
    ASSERT_TRUE(foreign.start(QStringLiteral("127.0.0.2")));
    panelsim::Reply hop = panelsim::Reply::text("", 302);
    hop.headers.emplaceBack("Location", (foreign.httpsBase() + QStringLiteral("/sim/echo")).toLatin1());
    trusted.setOverride(QStringLiteral("/sim/hop"), hop);

    auto out = run(api->http().transport(RequestOptions::get(trusted.httpsBase() + QStringLiteral("/sim/hop"))));
    ASSERT_TRUE(finish(out));
    const auto failure = failureOf(out->error);
    ASSERT_TRUE(failure) << "the other host's certificate was accepted";
    EXPECT_EQ(failure->kind(), Kind::badCertificate);
    // The first hop was accepted and answered, so the certificate error belongs to the redirect
    // target. The count of 0 below shows that no request was handed to that host.
    EXPECT_EQ(trusted.countOf(QStringLiteral("/sim/hop")), 1);
    EXPECT_EQ(foreign.countOf(QStringLiteral("/sim/echo")), 0);

    // the installer download, which lets Qt follow its redirects, judges each hop too
    QTemporaryDir folder;
    InstallerDownload installer;
    // The target is percent-encoded so that its own "://" and slashes stay inside the one query
    // value.
    installer.url = trusted.httpsBase() + QStringLiteral("/redirect?to=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(foreign.httpsBase() + QStringLiteral("/installer/app.dmg")));
    installer.fileName = QStringLiteral("app.dmg");
    installer.sha256 = QString(64, QLatin1Char('0'));
    installer.folder = folder.path();
    auto download = run(downloadInstallerFile(installer));
    ASSERT_TRUE(finish(download));
    EXPECT_FALSE(download->value);
    // A download without a value could have failed for other reasons. The count shows that the
    // file was not requested from the other host.
    EXPECT_EQ(foreign.countOf(QStringLiteral("/installer/app.dmg")), 0);
}

// ---------------------------------------------------------------------------
// plain http and certificates per client

TEST_F(WebTransport, DownloadsAndTheIpServiceMayUsePlainHttpButNeverCarryATokenThere)
{
    ScriptServer proxy;
    // A proxy receives the absolute address as the target, so the scripts match on host and path
    // together.
    proxy.on("http://home.example/sub", [](QTcpSocket *s, const Seen &) { ScriptServer::answer(s, 200, "proxies: []", "text/plain"); });
    proxy.on("http://ip.example/json",
             [](QTcpSocket *s, const Seen &) { ScriptServer::answer(s, 200, R"({"query":"203.0.113.7","countryCode":"NL"})"); });
    Request request(plainEnv(RequestEnv::ipServicesFrom({QStringLiteral("queryCountryCode http://ip.example/json")})));
    // Downloads and general requests use separate clients, and each one needs the rule to have its
    // requests end at the local proxy.
    request.subscriptionClient().setProxyRule(throughProxy(proxy));
    request.generalClient().setProxyRule(throughProxy(proxy));

    auto download = run(request.getFileResponseForUrl(QStringLiteral("http://home.example/sub")));
    ASSERT_TRUE(finish(download));
    ASSERT_TRUE(download->value) << download->errorText().toStdString();
    EXPECT_EQ(download->value->bytes, QByteArray("proxies: []"));

    auto ip = run(request.checkIp(CancelToken()));
    ASSERT_TRUE(finish(ip));
    // The outer value says the task finished without an exception, the inner `data` that an
    // address was actually found.
    ASSERT_TRUE(ip->value && ip->value->data);
    EXPECT_EQ(ip->value->data->countryCode, QStringLiteral("NL"));

    // a token is never sent in the clear outside the loopback range
    RequestOptions withToken = RequestOptions::get(QStringLiteral("http://home.example/sub"));
    withToken.setHeader("Authorization", "session-token");
    auto sent = run(request.subscriptionClient().send(withToken));
    ASSERT_TRUE(finish(sent));
    // The request itself goes through. The header is removed rather than the call refused.
    ASSERT_TRUE(sent->value) << sent->errorText().toStdString();
    EXPECT_FALSE(proxy.seen.back().header("Authorization"));

    // the panel itself stays off plain http outside loopback
    api->http().setProxyRule(throughProxy(proxy));
    // The proxy has already served the requests above, so the check compares with this count
    // instead of expecting none.
    const qsizetype before = proxy.seen.size();
    auto panel = run(api->http().send(RequestOptions::get(QStringLiteral("http://home.example/sub"))));
    ASSERT_TRUE(finish(panel));
    EXPECT_TRUE(panel->error);
    // The same address worked for the subscription client a moment ago, so it is the panel
    // client's own rule that stops the request before the proxy sees it.
    EXPECT_EQ(proxy.seen.size(), before);
}

TEST_F(WebTransport, InsecureCertificatesFollowTheSettingForDownloadsOnly)
{
    panelsim::PanelSim foreign;
    ASSERT_TRUE(foreign.start(QStringLiteral("127.0.0.2")));
    // Served by the simulator under "/sub/a", the address used below.
    foreign.fixture()["subscriptions"]["a"] = Json{{"body", "proxies: []"}};
    const QString address = foreign.httpsBase() + QStringLiteral("/sub/a");

    struct Case {
        bool allowInsecure;
        bool downloaded;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.allowInsecure);
        HttpRoutingState state;
        state.allowInsecureCertificate = c.allowInsecure;
        // The state is captured by value, so the installed function stays valid after this round
        // of the loop. It is installed before the Request is built, and TearDown replaces it.
        TervaneHttpOverrides::install([state] { return state; });
        Request request(plainEnv());
        auto download = run(request.getFileResponseForUrl(address));
        ASSERT_TRUE(finish(download));
        EXPECT_EQ(download->value.has_value(), c.downloaded) << download->errorText().toStdString();
        // the panel never trusts it
        auto panel = run(api->http().transport(RequestOptions::get(foreign.httpsBase() + QStringLiteral("/sim/echo"))));
        ASSERT_TRUE(finish(panel));
        const auto failure = failureOf(panel->error);
        ASSERT_TRUE(failure);
        // Checked in both rounds: with the setting on, the download succeeds while the panel
        // client still refuses the same host.
        EXPECT_EQ(failure->kind(), Kind::badCertificate);
    }
}
