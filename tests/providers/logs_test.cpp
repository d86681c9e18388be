/*
 * Exercises the log cell from adding a line to saving it: payload masking, the cap on stored
 * lines, adds after disposal, and export through a file picker. Each test builds its own Logs,
 * feeds it through addLog where it needs lines, and reads back the value or the exported bytes.
 * The export tests set up a temporary home and a fake picker before the call, which lets them
 * check what is left on disk afterwards.
 */
#include "providers/logs.h"

#include "providers_fixture.h"
#include "support/fake_clock.h"

#include <QFile>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using providers_test::FakePicker;
using providers_test::TempHome;

namespace {

Log line(const QString &payload, LogLevel level = LogLevel::info, const QString &time = "2024-05-01 10:00:00")
{
    Log log;
    log.logLevel = level;
    log.payload = payload;
    log.dateTime = time;
    return log;
}

} // namespace

TEST(Logs, MasksThePayloadAndKeepsLevelAndTime)
{
    Logs logs;
    int calls = 0;
    auto sub = logs.listen([&] { ++calls; });
    logs.addLog(line("fetch https://example.com/sub?token=abc failed", LogLevel::debug, "2024-01-02 03:04:05"));
    logs.addLog(line("fetch https://example.com/sub?token=abc failed", LogLevel::debug, "2024-01-02 03:04:05"));

    const QList<Log> items = logs.value().list();
    ASSERT_EQ(items.size(), 2); // debug lines are kept; equal lines both stored
    // Listeners run once per add, even when the new line equals the previous one.
    EXPECT_EQ(calls, 2);
    // The mask takes the whole URL including its query, so the token goes with it.
    EXPECT_EQ(items[0].payload, "fetch **** failed");
    EXPECT_EQ(items[0].logLevel, LogLevel::debug);
    EXPECT_EQ(items[0].dateTime, "2024-01-02 03:04:05");
}

TEST(Logs, KeepsTheNewestFiveThousandLines)
{
    Logs logs;
    // The bound is inclusive: 5001 adds against a cap of 5000 push out exactly one line, "0", and
    // leave "1" at index 0.
    for (int i = 0; i <= 5000; ++i)
        logs.addLog(line(QString::number(i)));
    EXPECT_EQ(logs.value().size(), 5000);
    EXPECT_EQ(logs.value().at(0).payload, "1");
    EXPECT_EQ(logs.value().at(4999).payload, "5000");

    // A reset to a new empty list (as a full setup does) leaves only later lines.
    logs.set(FixedList<Log>(Logs::kCapacity));
    logs.addLog(line("after"));
    ASSERT_EQ(logs.value().size(), 1);
    EXPECT_EQ(logs.value().at(0).payload, "after");
}

TEST(Logs, DisposedCellDropsLines)
{
    Logs logs;
    logs.dispose();
    logs.addLog(line("late"));
    EXPECT_TRUE(logs.value().isEmpty());
}

TEST(Logs, ExportWritesTheLinesThroughTheSaveDialog)
{
    TempHome home;
    // Local noon is twelve hours from either midnight, so the offered name carries 2024-03-09.
    FakeClock clock(QDateTime(QDate(2024, 3, 9), QTime(12, 0)).toMSecsSinceEpoch());
    FakePicker dialog(home.path("chosen"));
    Logs logs;
    logs.addLog(line("one 8.8.8.8", LogLevel::warning));
    logs.addLog(line("two"));

    EXPECT_TRUE(QCoro::waitFor(logs.exportLogs()));
    EXPECT_EQ(dialog.offeredName(), "Dravik_2024-03-09.log");
    QFile saved(home.path("chosen/Dravik_2024-03-09.log"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(saved.readAll()).split('\n');
    // A newline after the last line would make split return a third, empty element.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(" [warning] ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("8.***.***.*8")) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains("8.8.8.8"));
    EXPECT_TRUE(lines[1].contains("two"));
    EXPECT_TRUE(home.tempFiles().isEmpty());
    // Exporting reads the list without emptying it.
    EXPECT_EQ(logs.value().size(), 2);
}

TEST(Logs, CancelledExportLeavesNoTemporaryFile)
{
    TempHome home;
    FakePicker dialog; // cancels
    Logs logs;         // an empty list offers an empty file
    EXPECT_FALSE(QCoro::waitFor(logs.exportLogs()));
    // One offer shows that the false result came from the cancelled dialog and not from an early
    // return on the empty list.
    EXPECT_EQ(dialog.offers(), 1);
    EXPECT_TRUE(dialog.offeredBytes().isEmpty());
    EXPECT_TRUE(home.tempFiles().isEmpty());
}
