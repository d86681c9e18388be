#include "foundation/logging.h"
#include "support/fake_clock.h"
#include "support/test_util.h"

#include <QDateTime>

#include "print_qt.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Entry {
    LogLevel level;
    QString line;
    QString dateTime;
};

// Records what reaches the in-app log list; keeps the console quiet.
class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override { m_previousHandler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); }
    void TearDown() override
    {
        commonPrint().setSink(nullptr);
        FakeClock::flush();
        qInstallMessageHandler(m_previousHandler);
    }

    void attach()
    {
        commonPrint().setStampedSink([this](LogLevel level, const QString &line, const QString &dateTime) {
            std::lock_guard lock(m_mutex);
            m_entries.push_back({level, line, dateTime});
        });
    }
    std::vector<Entry> entries()
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    QtMessageHandler m_previousHandler = nullptr;
};

QString localStamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST(CommonPrintFormat, MasksUrlsAndAddressesAndPrefixes)
{
    EXPECT_EQ(CommonPrint::formatLine(QStringLiteral("fetch http://panel.example/api?token=abc from 8.8.4.4")),
              QStringLiteral("[APP] fetch **** from 8.***.***.*4"));
    EXPECT_EQ(CommonPrint::formatLine(QStringLiteral("GET HTTPS://PANEL.EXAMPLE/x")), QStringLiteral("[APP] GET ****"));
    EXPECT_EQ(CommonPrint::formatLine(QStringLiteral("plain")), QStringLiteral("[APP] plain"));
    // Lines of the core's standard error arrive here as they are: credentials go.
    EXPECT_EQ(CommonPrint::formatLine(QStringLiteral("level=warning msg=\"dial trojan://s3cret@10.0.0.9:443 failed\" password=hunter2")),
              QStringLiteral("[APP] level=warning msg=\"dial trojan://****@10.0.0.9:443 failed\" password=****"));
}

TEST_F(LoggingTest, LinesBeforeAttachNeverReachTheList)
{
    FakeClock clock;
    EXPECT_FALSE(commonPrint().isAttached());
    commonPrint().log(QStringLiteral("early"));
    FakeClock::flush();
    attach();
    FakeClock::flush();
    EXPECT_TRUE(entries().empty());
}

TEST_F(LoggingTest, AttachedLinesArriveAfterTheEventLoopInOrderStampedAtAppend)
{
    FakeClock clock;
    attach();
    commonPrint().log(QStringLiteral("one via 1.1.1.1"), LogLevel::warning);
    commonPrint().log(QStringLiteral("two"));
    commonPrint().log(QStringLiteral("three"), LogLevel::error);
    EXPECT_TRUE(entries().empty()) << "the append is deferred, never inline";

    clock.setWallOffset(90'000); // the stamp is the time of the append, not of the call
    FakeClock::flush();
    const auto got = entries();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].line, QStringLiteral("[APP] one via 1.***.***.*1"));
    EXPECT_EQ(got[0].level, LogLevel::warning);
    EXPECT_EQ(got[1].line, QStringLiteral("[APP] two"));
    EXPECT_EQ(got[1].level, LogLevel::info);
    EXPECT_EQ(got[2].level, LogLevel::error);
    for (const auto &e : got)
        EXPECT_EQ(e.dateTime, localStamp(clock.nowMs()));
}

TEST_F(LoggingTest, DetachBeforeTheAppendDropsQueuedLines)
{
    FakeClock clock;
    attach();
    commonPrint().log(QStringLiteral("queued"));
    commonPrint().setSink({});
    FakeClock::flush();
    EXPECT_TRUE(entries().empty());
}

TEST_F(LoggingTest, TwoArgumentSinkStillReceivesLines)
{
    std::vector<QString> lines;
    commonPrint().setSink([&lines](LogLevel, const QString &line) { lines.push_back(line); });
    commonPrint().log(QStringLiteral("x"));
    FakeClock::flush();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], QStringLiteral("[APP] x"));
}

TEST_F(LoggingTest, ManyThreadsLogWithoutLossAndKeepEachThreadsOrder)
{
    attach();
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                commonPrint().log(QStringLiteral("t%1 line %2 from 203.0.113.9").arg(t).arg(i));
        });
    }
    for (auto &th : threads)
        th.join();
    ASSERT_TRUE(testutil::waitUntil([&] { return entries().size() == size_t(kThreads * kLines); }));

    std::vector<int> next(kThreads, 0);
    for (const auto &e : entries()) {
        const int t = e.line.mid(7, 1).toInt();
        EXPECT_EQ(e.line, QStringLiteral("[APP] t%1 line %2 from 203.***.***.*9").arg(t).arg(next[t]));
        ++next[t];
    }
}

TEST_F(LoggingTest, ThrowingSinkDoesNotReachTheCaller)
{
    commonPrint().setSink([](LogLevel, const QString &) { throw std::runtime_error("sink failed"); });
    EXPECT_NO_THROW(commonPrint().log(QStringLiteral("x")));
    EXPECT_NO_THROW(FakeClock::flush());
}

} // namespace
