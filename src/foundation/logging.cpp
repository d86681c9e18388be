#include "foundation/logging.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/masking.h"

#include <QDateTime>
#include <QDebug>

#include <memory>
#include <mutex>

namespace {

const QString kPrefix = QStringLiteral("[APP] ");

std::mutex g_sinkMutex;
std::shared_ptr<const CommonPrint::StampedSink> g_sink;

// Serialises console output so lines from several threads never interleave.
std::mutex g_consoleMutex;
CommonPrint::Sink g_consoleObserver;

std::shared_ptr<const CommonPrint::StampedSink> currentSink()
{
    std::lock_guard lock(g_sinkMutex);
    return g_sink;
}

void installSink(std::shared_ptr<const CommonPrint::StampedSink> sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

QString localStamp()
{
    return QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs())
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void deliver(LogLevel level, const QString &line)
{
    // Delivered only while a sink is attached at the moment it runs.
    try {
        const auto sink = currentSink();
        if (sink && *sink)
            (*sink)(level, line, localStamp());
    } catch (...) {
        // A failing log list must not take the caller down.
    }
}

} // namespace

CommonPrint &commonPrint()
{
    static CommonPrint instance;
    return instance;
}

QString CommonPrint::formatLine(const QString &text)
{
    // filterUrls gives the text itself back when it holds no link.
    return kPrefix + filterSensitiveDomains(filterUrls(text));
}

void CommonPrint::log(const QString &text, LogLevel level)
{
    try {
        const QString line = formatLine(text);
        {
            std::lock_guard lock(g_consoleMutex);
            // The printf form formats inside Qt: no QDebug stream is built
            // here, so a line logged while every file descriptor is taken
            // (the preference store's open failure) passes the sanitizer
            // build's type checks, which probe memory through a pipe.
            qDebug("%s", qUtf8Printable(line));
            if (g_consoleObserver)
                g_consoleObserver(level, line);
        }
        if (isAttached())
            postToEventLoop([level, line]() { deliver(level, line); });
    } catch (...) {
        // Logging never fails its caller.
    }
}

void CommonPrint::setSink(Sink sink)
{
    if (!sink) {
        installSink(nullptr);
        return;
    }
    installSink(std::make_shared<const StampedSink>(
        [sink = std::move(sink)](LogLevel level, const QString &line, const QString &) { sink(level, line); }));
}

void CommonPrint::setStampedSink(StampedSink sink)
{
    installSink(sink ? std::make_shared<const StampedSink>(std::move(sink)) : nullptr);
}

void CommonPrint::setConsoleObserver(Sink observer)
{
    std::lock_guard lock(g_consoleMutex);
    g_consoleObserver = std::move(observer);
}

bool CommonPrint::isAttached() const { return currentSink() != nullptr; }
