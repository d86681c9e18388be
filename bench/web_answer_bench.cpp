// The panel client taking large and hostile answers from a local server: a
// 9 MiB JSON answer (just under the 10 MiB limit) and a chunked 200 MB
// answer cut at the limit. Reported per run: the longest time the GUI event
// loop went without turning (goal: under 50 ms) and the growth of the peak
// resident memory (goal for the cut answer: under the limit plus a few MB).

#include "common/panel/api_service.h"
#include "common/panel/http_client.h"

#include "bench_support.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Serves one kind of answer to every request: a JSON list of `jsonBytes`
// bytes with its length (built before the runs), or a chunked body of `chunkedBytes` written as the
// peer reads it.
class AnswerServer : public QObject {
public:
    qint64 jsonBytes = 0;
    qint64 chunkedBytes = 0;

    AnswerServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_heads[socket] += socket->readAll();
                    if (m_heads[socket].contains("\r\n\r\n"))
                        answer(socket);
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Builds the JSON answer of about `bytes` bytes, outside any measurement.
    void prepareJson(qint64 bytes)
    {
        jsonBytes = bytes;
        m_json = "[";
        const QByteArray item = R"({"id":12345,"name":"node-name","server":"203.0.113.7"},)";
        while (m_json.size() + item.size() + 1 < jsonBytes)
            m_json += item;
        m_json.chop(1);
        m_json += "]";
    }

private:
    void answer(QTcpSocket *socket)
    {
        m_heads.remove(socket);
        if (jsonBytes > 0) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(m_json.size()) +
                          "\r\nConnection: close\r\n\r\n" + m_json);
            socket->disconnectFromHost();
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        auto sent = std::make_shared<qint64>(0);
        auto pump = [socket, sent, total = chunkedBytes] {
            static const QByteArray block(64 * 1024, ' ');
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024 && *sent < total) {
                socket->write(QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n");
                *sent += block.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_heads;
    QByteArray m_json;
};

// Runs one request while a 1 ms timer measures the longest pause of the loop.
void runRequest(benchmark::State &state, AnswerServer &server)
{
    setCurrentApiBaseUrl(server.base() + QStringLiteral("/api/v1"));
    ApiService api;
    qint64 longestStallMs = 0;
    qint64 peakGrowth = 0;
    for (auto _ : state) {
        benchutil::resetPeakRss();
        const qint64 before = benchutil::statusBytes("VmHWM");
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        ticker.start();
        // The answer is dropped only after the measurement: freeing it is the caller's work.
        std::optional<HttpResponse> answer;
        try {
            answer = benchutil::await(api.http().send(RequestOptions::get(QStringLiteral("/answer"))));
        } catch (...) {
            // the cut answer fails by design
        }
        ticker.stop();
        longestStallMs = std::max(longestStallMs, longest);
        peakGrowth = std::max(peakGrowth, benchutil::statusBytes("VmHWM") - before);
    }
    state.counters["longest_gui_stall_ms"] = double(longestStallMs);
    state.counters["peak_rss_growth_mib"] = double(peakGrowth) / (1024.0 * 1024.0);
    setCurrentApiBaseUrl(std::nullopt);
}

void largeJsonAnswer(benchmark::State &state)
{
    AnswerServer server;
    server.prepareJson(9LL * 1024 * 1024);
    runRequest(state, server);
}

void chunkedAnswerCutAtTheLimit(benchmark::State &state)
{
    AnswerServer server;
    server.chunkedBytes = 200LL * 1000 * 1000;
    runRequest(state, server);
}

} // namespace

BENCHMARK(largeJsonAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(chunkedAnswerCutAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
