#include "providers/logs.h"

#include "foundation/app_path.h"
#include "foundation/masking.h"
#include "providers/file_offer.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>


Logs::Logs(FixedList<Log> first) : Cell(QStringLiteral("logsProvider"), std::move(first)) {}

void Logs::addLog(const Log &log)
{
    if (isDisposed())
        return;
    Log masked = log;
    masked.payload = filterSensitiveDomains(log.payload);
    update([&](FixedList<Log> list) { return list.append(std::move(masked)); });
}

QCoro::Task<std::optional<QString>> Logs::exportLogs()
{
    // The future is made in its own statement: temporaries inside a co_await
    // expression are not safe with this compiler.
    QFuture<QString> encoding = QtConcurrent::run(encodeLogs, value().list());
    const QString text = co_await encoding;
    co_return offerTextForSaving(logFileName(), text);
}
