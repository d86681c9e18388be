#include "foundation/memory_release.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr bool kAllocatorHandsBack = true;
#else
constexpr bool kAllocatorHandsBack = false;
#endif

// Resident anonymous memory of this process in KiB.
qint64 residentAnonKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong();
    return -1;
}

// About 32 MiB in small pieces, as a parsed document leaves them, of which
// one piece in 64 stays: the freed ones lie between kept ones, so the
// allocator cannot shrink its heap by itself and keeps the pages.
struct Scattered {
    std::vector<std::unique_ptr<char[]>> kept;
    Scattered()
    {
        std::vector<std::unique_ptr<char[]>> all;
        all.reserve(128 * 1024);
        for (int i = 0; i < 128 * 1024; ++i) {
            all.emplace_back(new char[240]);
            std::fill_n(all.back().get(), 240, char(i));
        }
        for (std::size_t i = 0; i < all.size(); i += 64)
            kept.push_back(std::move(all[i]));
    }
};

TEST(MemoryReleaseTest, FreedPiecesBetweenKeptOnesGoBackToTheSystem)
{
    if (!kAllocatorHandsBack)
        GTEST_SKIP() << "no hand-back call in this C library or under this sanitizer";
    const Scattered pieces;
    const qint64 held = residentAnonKiB();
    releaseFreedMemory();
    const qint64 after = residentAnonKiB();
    // A good part of the 31 MiB freed is handed back: only whole pages inside
    // a free run go, and pages with a kept piece stay (16 to 20 MiB seen).
    EXPECT_LT(after, held - 12 * 1024) << "held " << held << " KiB, after " << after << " KiB";
}

TEST(MemoryReleaseTest, CallsFromAnyThreadJoinOneLaterRunOnTheEventLoop)
{
    if (!kAllocatorHandsBack)
        GTEST_SKIP() << "no hand-back call in this C library or under this sanitizer";
    const Scattered pieces;
    const qint64 held = residentAnonKiB();
    std::unique_ptr<QThread> worker(QThread::create([]() {
        for (int i = 0; i < 5; ++i)
            releaseFreedMemorySoon();
    }));
    worker->start();
    worker->wait();
    releaseFreedMemorySoon();
    QCoreApplication::processEvents();
    // Not at once: the work of the moment may still free more.
    EXPECT_GT(residentAnonKiB(), held - 8 * 1024);
    EXPECT_TRUE(QTest::qWaitFor([held]() { return residentAnonKiB() < held - 12 * 1024; }, 5000))
        << "held " << held << " KiB, now " << residentAnonKiB() << " KiB";
}

} // namespace
