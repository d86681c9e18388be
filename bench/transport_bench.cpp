// Throughput of core events through the control socket: the stand-in core
// floods log events as fast as it can, measured once through the native
// bridge and the transport (frames delivered as messages), once through the
// whole event path (transport, decoding, the event bus and a listener that
// receives each log record) and once on a bare local socket that only splits
// the byte stream (the raw ceiling). The end prints the whole path against
// the raw socket for each event size.

#include "bench_support.h"
#include "core/core_message_codec.h"
#include "core/core_service.h"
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

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Floods finish well within a minute; a longer wait means the core is stuck.
constexpr int kTransportWaitMs = 60'000;

bool pumpUntil(const std::function<bool()> &done) { return benchutil::pumpUntil(done, kTransportWaitMs); }

template <typename T>
T await(QCoro::Task<T> task)
{
    return benchutil::await(std::move(task), kTransportWaitMs);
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

// Events per second of each run of each path, by (path, event count, event
// bytes), for the comparison printed at the end.
std::map<std::tuple<std::string, qint64, qint64>, std::vector<double>> &floodRates()
{
    static std::map<std::tuple<std::string, qint64, qint64>, std::vector<double>> rates;
    return rates;
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs one flood per iteration through `request` and reports the rates.
void measureFloods(benchmark::State &state, FloodCounter &counter, const std::function<void(const QByteArray &request)> &request,
                   const char *path, const std::function<bool()> &finished = {})
{
    const qint64 count = state.range(0);
    const qint64 payload = state.range(1);
    qint64 id = 0;
    qint64 totalMessages = 0;
    qint64 totalBytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        counter = {};
        QElapsedTimer timer;
        timer.start();
        request(floodRequest(++id, count, payload));
        if (!pumpUntil([&] { return finished ? finished() : counter.answered; })) {
            state.SkipWithError("flood did not finish");
            break;
        }
        const double iteration = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(iteration);
        seconds += iteration;
        totalMessages += counter.messages;
        totalBytes += counter.bytes;
    }
    if (seconds > 0)
        floodRates()[{path, count, payload}].push_back(double(totalMessages) / seconds);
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

    measureFloods(state, counter, [&](const QByteArray &request) { await(transport->send(request)); }, "transport");
    await(transport->close());
    await(lease->stop(10'000));
}

// Receives the log records the bus delivers.
class FloodLogListener : public CoreEventListener {
public:
    void onLog(const Log &log) override
    {
        ++logs;
        bytes += log.payload.size();
        stamped += log.dateTime.size() == 19 ? 1 : 0;
    }
    qint64 logs = 0;
    qint64 bytes = 0;
    qint64 stamped = 0;
};

// The whole event path: the core service (native bridge, transport, call
// client and message decoding) hands the events to its bus, whose listener
// receives each one as a log record. The flood's answer carries an id no call
// waits for, so the service drops it; an iteration ends with the last record.
void BM_EventPathFlood(benchmark::State &state)
{
    QTemporaryDir dir;
    CoreService::Options options;
    options.corePath = corePath();
    options.socketPath = dir.filePath(QStringLiteral("dravikSocket_3.sock"));
    CoreEventManager bus;
    options.eventBus = &bus;
    FloodLogListener listener;
    bus.addListener(&listener);
    CoreService service(options);
    await(service.start());
    await(service.invokeMethod(CoreMethod::getIsInit, nullptr, 10'000));

    FloodCounter counter;
    const qint64 count = state.range(0);
    measureFloods(
        state, counter,
        [&](const QByteArray &request) {
            listener = {};
            await(service.binding()->send(request));
        },
        "event path",
        [&]() {
            // The records are what counts here.
            counter.messages = listener.logs;
            counter.bytes = listener.bytes;
            return listener.logs >= count;
        });
    if (listener.stamped != listener.logs)
        state.SkipWithError("log records without a time stamp");
    bus.removeListener(&listener);
    await(service.close());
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

    measureFloods(state, counter, [&](const QByteArray &request) { socket->write(ipc::encodeMessage(request)); }, "raw");
    socket->abort();
    await(lease->stop(10'000));
}

// Reading one log callback of the core, as the flood sends it, into its
// records: the decoding part of the event path on its own.
void BM_DecodeLogCallback(benchmark::State &state)
{
    const Json event = {{"type", "log"}, {"data", {{"LogLevel", "info"}, {"Payload", std::string(std::size_t(state.range(0)), 'x')}}}};
    Json callback = Json::object();
    callback["method"] = "message";
    callback["arguments"] = event;
    const QByteArray bytes = QByteArray::fromStdString(callback.dump());
    for (auto _ : state) {
        DecodedCoreMessage message = decodeCoreMessage(bytes);
        benchmark::DoNotOptimize(message);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_DecodeLogCallback)->Arg(64)->Arg(4096);
BENCHMARK(BM_TransportFlood)->Args({20'000, 64})->Args({5'000, 4096})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventPathFlood)->Args({20'000, 64})->Args({5'000, 4096})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSocketFlood)->Args({20'000, 64})->Args({5'000, 4096})->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

// The whole event path and the transport against the raw socket, per size:
// medians of the runs (interleaved, so a change of the machine's load hits
// every path alike).
void printFloodComparison()
{
    const auto &rates = floodRates();
    std::printf("\nEvents per second against the raw socket, medians of the runs (aim for the whole event path: within 3x):\n");
    for (const auto &[key, rawRuns] : rates) {
        const auto &[path, count, bytes] = key;
        if (path != "raw")
            continue;
        const double raw = medianOf(rawRuns);
        for (const char *other : {"transport", "event path"}) {
            const auto found = rates.find({other, count, bytes});
            if (found == rates.end())
                continue;
            const double rate = medianOf(found->second);
            if (rate <= 0)
                continue;
            std::printf("  %-10s %5lld-byte events: %9.0f/s, raw socket %9.0f/s, raw/%s = %.2fx (%zu runs)\n", other,
                        static_cast<long long>(bytes), rate, raw, other, raw / rate, found->second.size());
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NativeBridge::shared().initApp();
    // Five interleaved runs of each unless the command line says otherwise.
    std::vector<char *> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregates});
    argc = int(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printFloodComparison();
    benchmark::Shutdown();
    return 0;
}
