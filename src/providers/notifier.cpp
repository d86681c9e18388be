/*
 * Sends each toast to the one registered sink, looked up at call time, and falls back to the log
 * at info level.
 */
#include "providers/notifier.h"

#include "foundation/logging.h"

namespace {
ToastSink &sink()
{
    static ToastSink instance;
    return instance;
}
} // namespace

void setToastSink(ToastSink s) { sink() = std::move(s); }

void showToast(MessageLevel level, const QString &text)
{
    if (sink())
        sink()(level, text);
    else
        commonPrint().log(QStringLiteral("toast (") + enumName(level) + QStringLiteral("): ") + text, LogLevel::info);
}
