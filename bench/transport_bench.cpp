// Throughput of core events through the control socket: the stand-in core
// floods log events as fast as it can, measured once through the native
// bridge and the transport (frames delivered as messages) and once on a bare
// local socket that only splits the byte stream (the raw ceiling).

#include "core/desktop/core_launcher.h"
#include "core/desktop/desktop_transport.h"
#include "foundation/json.h"
#include "native_bridge/ipc_framing.h"
#include "native_bridge/native_bridge.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <stdexcept>

namespace {

bool pumpUntil(const std::function<bool()> &done, int timeoutMs = 60'000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> inner, auto *out, std::exception_ptr *err, bool *finished) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                *out = true;
            } else {
                *out = co_await std::move(inner);
            }
        } catch (...) {
            *err = std::current_exception();
        }
        *finished = true;
    }(std::move(task), &value, &error, &done);
    if (!pumpUntil([&] { return done; }))
        throw std::runtime_error("timed out");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return *value;
}

QString corePath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/dravikCore"); }

QByteArray floodRequest(qint64 id, qint64 count, qint64 bytes)
{
    const Json request = {{"id", std::to_string(id)}, {"method", "flood"}, {"arguments", {{"count", count}, {"bytes", bytes}}}};
    return QByteArray::fromStdString(request.dump());
}

// Counts the events of one flood until its answer arrives.
struct FloodCounter {
    qint64 messages = 0;
    qint64 bytes = 0;
    bool answered = false;

    void onMessage(const QByteArray &message)
    {
        if (message.startsWith("{\"id\"")) {
            answered = true;
            return;
        }
        ++messages;
        bytes += message.size();
    }
};

// Runs one flood per iteration through `request` and reports the rates.
void measureFloods(benchmark::State &state, FloodCounter &counter, const std::function<void(const QByteArray &request)> &request)
{
    const qint64 count = state.range(0);
    const qint64 payload = state.range(1);
    qint64 id = 0;
    qint64 totalMessages = 0;
    qint64 totalBytes = 0;
    for (auto _ : state) {
        counter = {};
        QElapsedTimer timer;
        timer.start();
        request(floodRequest(++id, count, payload));
        if (!pumpUntil([&] { return counter.answered; })) {
            state.SkipWithError("flood did not finish");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        totalMessages += counter.messages;
        totalBytes += counter.bytes;
    }
    state.counters["msgs_per_s"] = benchmark::Counter(double(totalMessages), benchmark::Counter::kIsRate);
    state.counters["bytes_per_s"] = benchmark::Counter(double(totalBytes), benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

void BM_TransportFlood(benchmark::State &state)
{
    QTemporaryDir dir;
    auto transport = IPCCoreTransport::create(dir.filePath(QStringLiteral("dravikSocket_1.sock")), nativeIpcServerOperations());
    FloodCounter counter;
    Subscription frames = transport->frames().listen([&](const QByteArray &message) { counter.onMessage(message); });
    await(transport->open());
    DirectCoreLauncher launcher(corePath());
    auto lease = await(launcher.start(transport->socketPath(), QStringLiteral("0000000000000001")));
    await(transport->waitUntilConnected(10'000));

    measureFloods(state, counter, [&](const QByteArray &request) { await(transport->send(QString::fromUtf8(request))); });
    await(transport->close());
    await(lease->stop(10'000));
}

void BM_RawSocketFlood(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raw.sock"));
    QLocalServer server;
    if (!server.listen(path)) {
        state.SkipWithError("listen failed");
        return;
    }
    DirectCoreLauncher launcher(corePath());
    auto lease = await(launcher.start(path, QStringLiteral("0000000000000002")));
    if (!pumpUntil([&] { return server.hasPendingConnections(); })) {
        state.SkipWithError("core did not connect");
        return;
    }
    QLocalSocket *socket = server.nextPendingConnection();
    ipc::MessageDecoder decoder;
    FloodCounter counter;
    QObject::connect(socket, &QLocalSocket::readyRead, [&]() {
        decoder.append(socket->readAll());
        while (auto message = decoder.next())
            counter.onMessage(*message);
    });

    measureFloods(state, counter, [&](const QByteArray &request) { socket->write(ipc::encodeMessage(request)); });
    socket->abort();
    await(lease->stop(10'000));
}

} // namespace

BENCHMARK(BM_TransportFlood)->Args({20'000, 64})->Args({5'000, 4096})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSocketFlood)->Args({20'000, 64})->Args({5'000, 4096})->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NativeBridge::shared().initApp();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
