// One large answer of the core, end to end: the stand-in core answers a call
// with a message of about 60 MB (one long text, or a list of small objects)
// and the call client hands it to the caller. Prints the peak memory the
// process needed beyond what it held before the call, as a multiple of the
// message, and the longest stall of the event loop while the message came in.

#include "bench_support.h"
#include "core/core_service.h"
#include "foundation/json.h"
#include "native_bridge/native_bridge.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

using benchutil::await;
using benchutil::resetPeakRss;
using benchutil::statusBytes;

// The longest gap between two turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed());
            m_sinceTick.restart();
        });
        m_sinceTick.start();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

void measure(const char *shape, qint64 bytes)
{
    QTemporaryFile switches;
    switches.open();
    const Json config = {{"methods", {{"getConnections", {{"bulkResult", {{"bytes", bytes}, {"shape", shape}}}}}}}};
    switches.write(QByteArray::fromStdString(config.dump()));
    switches.flush();
    qputenv("DRAVIK_STANDIN_CONFIG", QFile::encodeName(switches.fileName()));

    QTemporaryDir dir;
    CoreService::Options options;
    options.corePath = QCoreApplication::applicationDirPath() + QStringLiteral("/dravikCore");
    options.socketPath = dir.filePath(QStringLiteral("dravikSocket_1.sock"));
    CoreEventManager bus;
    options.eventBus = &bus;
    CoreService service(options);
    await(service.start());
    await(service.invokeMethod(CoreMethod::getIsInit, nullptr, 10'000));

    malloc_trim(0);
    const qint64 before = statusBytes("VmRSS");
    resetPeakRss();
    double stallMs = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 items = 0;
    {
        StallMeter meter;
        Json result = await(service.invokeMethod(CoreMethod::getConnections, nullptr, 180'000));
        stallMs = meter.longestMs();
        items = result.is_array() ? qint64(result.size()) : qint64(result.is_string() ? 1 : 0);
    }
    const qint64 callMs = elapsed.elapsed();
    const qint64 peak = statusBytes("VmHWM") - before;
    std::printf("%-5s message %6.1f MB (%lld items): call %5lld ms, peak extra memory %6.1f MB = %4.2f x message, longest event-loop stall %7.1f ms\n",
                shape, double(bytes) / 1e6, static_cast<long long>(items), static_cast<long long>(callMs), double(peak) / 1e6,
                double(peak) / double(bytes), stallMs);
    std::fflush(stdout);
    await(service.close());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NativeBridge::shared().initApp();
    const qint64 bytes = argc > 1 ? QByteArray(argv[1]).toLongLong() * 1'000'000 : 60'000'000;
    measure("text", bytes);
    measure("list", bytes);
    return 0;
}
