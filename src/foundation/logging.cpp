#include "foundation/logging.h"

#include <QDebug>

#include <mutex>

namespace {
std::mutex g_mutex;
CommonPrint::Sink g_sink;
} // namespace

CommonPrint &commonPrint()
{
    static CommonPrint instance;
    return instance;
}

void CommonPrint::log(const QString &text, LogLevel level)
{
    const QString line = QStringLiteral("[APP] ") + text;
    qDebug().noquote() << line;
    Sink sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_sink;
    }
    if (sink)
        sink(level, line);
}

void CommonPrint::setSink(Sink sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

bool CommonPrint::isAttached() const
{
    std::lock_guard lock(g_mutex);
    return bool(g_sink);
}
