#include "providers/logs.h"

#include "foundation/app_path.h"
#include "foundation/masking.h"
#include "common/background_tasks.h"
#include "providers/file_offer.h"

Logs::Logs(FixedList<Log> first) : Cell(QStringLiteral("logsProvider"), std::move(first)) {}

void Logs::addLog(const Log &log)
{
    if (isDisposed())
        return;
    Log masked = log;
    masked.payload = filterSensitiveDomains(log.payload);
    update([&](FixedList<Log> list) { return list.append(std::move(masked)); });
}

QCoro::Task<bool> Logs::exportLogs()
{
    QCoro::Task<QString> encoding = encodeLogsTask(value().list());
    const QString text = co_await std::move(encoding);
    const std::optional<QString> location = offerTextForSaving(logFileName(), text);
    co_return location.has_value();
}
