// The record of the started core and the start-up clean-up of a core an
// earlier run left behind, over real processes: the stand-in core started
// apart from this process (its parent is not the recorded starter, as after a
// crash), a core this process still runs, and processes of other programs.

#include "core/desktop/core_launcher.h"
#include "core/desktop/core_process_record.h"
#include "core_test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

namespace {

QString corePath() { return testutil::binPath(QStringLiteral("dravikCore")); }

bool alive(qint64 pid) { return coreprocess::factsOf(pid).has_value(); }

// A stand-in core started apart from this process (reparented at once), as a
// core whose application crashed is; stopped in the end whatever the test did.
class DetachedCore {
public:
    DetachedCore(const QTemporaryDir &dir, const Json &switches)
    {
        m_switches.set(switches);
        QProcess process;
        process.setProgram(corePath());
        process.setArguments({dir.filePath(QStringLiteral("none.sock"))});
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(dir.filePath(QStringLiteral("core.err")));
        m_errPath = dir.filePath(QStringLiteral("core.err"));
        qint64 pid = 0;
        if (process.startDetached(&pid))
            m_pid = pid;
    }
    ~DetachedCore()
    {
        const auto facts = coreprocess::factsOf(m_pid);
        if (facts && facts->executable == QFileInfo(corePath()).canonicalFilePath())
            ::kill(pid_t(m_pid), SIGKILL);
    }
    qint64 pid() const { return m_pid; }
    // The stand-in writes its "stderr" text once its signal handler is set.
    bool waitUntilUp() const
    {
        return testutil::waitUntil([this] {
            QFile err(m_errPath);
            return err.open(QIODevice::ReadOnly) && err.readAll().contains("up");
        });
    }

private:
    StandinSwitches m_switches;
    QString m_errPath;
    qint64 m_pid = 0;
};

class CoreProcessRecordTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("support/core_process.json")); }
    void writeRaw(const Json &json)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(json.dump()));
    }
    LeftoverCore endLeftover(qint64 graceMs = CoreProcessRecord::kTerminateGraceMs)
    {
        return awaitTask(CoreProcessRecord(path()).endLeftover(graceMs));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CoreProcessRecordTest, ACoreLeftByACrashedRunIsEndedAndTheRecordGoes)
{
    struct Case {
        const char *name;
        Json switches;
        LeftoverCore outcome;
    };
    const std::vector<Case> cases = {
        {"ends on SIGTERM", {{"connect", false}, {"stderr", "up\n"}}, LeftoverCore::ended},
        {"ignores SIGTERM", {{"connect", false}, {"ignoreSigterm", true}, {"stderr", "up\n"}}, LeftoverCore::killed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DetachedCore core(dir, c.switches);
        ASSERT_GT(core.pid(), 0);
        ASSERT_TRUE(core.waitUntilUp());
        ASSERT_TRUE(CoreProcessRecord(path()).write(core.pid(), corePath()));
        EXPECT_EQ(QFile::permissions(path()).toInt() & 0x0077, 0) << "the record is the owner's only";
        const auto entry = CoreProcessRecord(path()).read();
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->pid, core.pid());
        EXPECT_EQ(entry->ownerPid, QCoreApplication::applicationPid());

        EXPECT_EQ(endLeftover(300), c.outcome);
        EXPECT_FALSE(alive(core.pid()));
        EXPECT_FALSE(QFile::exists(path()));
    }
}

TEST_F(CoreProcessRecordTest, NothingButTheRecordedCoreIsEverSignalled)
{
    // A record naming a process of another program (the id was reused).
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(CoreProcessRecord(path()).write(other.processId(), corePath()));
    EXPECT_EQ(endLeftover(), LeftoverCore::notOurs);
    EXPECT_TRUE(alive(other.processId()));
    EXPECT_FALSE(QFile::exists(path()));

    // The core's program, but a later process under the recorded id.
    DetachedCore core(dir, {{"connect", false}, {"stderr", "up\n"}});
    ASSERT_TRUE(core.waitUntilUp());
    ASSERT_TRUE(CoreProcessRecord(path()).write(core.pid(), corePath()));
    auto entry = CoreProcessRecord(path()).read();
    ASSERT_TRUE(entry.has_value());
    writeRaw({{"pid", entry->pid}, {"startTime", entry->startTime - 1}, {"owner", 1}, {"executable", entry->executable.toStdString()}});
    EXPECT_EQ(endLeftover(), LeftoverCore::notOurs);
    EXPECT_TRUE(alive(core.pid()));

    // Another executable recorded under the core's id.
    writeRaw({{"pid", entry->pid}, {"startTime", entry->startTime}, {"owner", 1}, {"executable", "/usr/bin/sleep"}});
    EXPECT_EQ(endLeftover(), LeftoverCore::notOurs);
    EXPECT_TRUE(alive(core.pid()));

    // Gone processes, damaged and missing records: nothing to do, the record goes.
    for (const Json &raw : {Json{{"pid", 0x3ffffff0}, {"startTime", 1}, {"owner", 1}, {"executable", corePath().toStdString()}},
                            Json("garbage"), Json{{"pid", "12"}}, Json::object()}) {
        writeRaw(raw);
        EXPECT_EQ(endLeftover(), LeftoverCore::none) << raw.dump();
        EXPECT_FALSE(QFile::exists(path()));
    }
    EXPECT_EQ(endLeftover(), LeftoverCore::none);
    EXPECT_TRUE(alive(core.pid()));
    EXPECT_TRUE(alive(other.processId()));
    other.kill();
    other.waitForFinished();
}

TEST_F(CoreProcessRecordTest, TheLauncherRecordsItsCoreUntilItEndsAndLeavesARunningOneAlone)
{
    StandinSwitches standin(Json{{"connect", false}});
    DirectCoreLauncher launcher(corePath(), [this]() { return path(); });
    auto lease = std::static_pointer_cast<DirectCoreLease>(
        awaitTask(launcher.start(dir.filePath(QStringLiteral("none.sock")), QStringLiteral("feedfacecafebeef"))));
    const auto entry = CoreProcessRecord(path()).read();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->pid, lease->pid());

    // This process still runs it: a second look leaves it and its record.
    EXPECT_EQ(endLeftover(), LeftoverCore::owned);
    EXPECT_FALSE(lease->hasExited());
    EXPECT_TRUE(QFile::exists(path()));

    EXPECT_EQ(awaitTask(lease->stop(10'000)), (CoreProcessStopResult{true, true}));
    ASSERT_TRUE(testutil::waitUntil([&] { return !QFile::exists(path()); }));

    // A core left by an earlier run is ended before the next one starts.
    DetachedCore left(dir, {{"connect", false}, {"stderr", "up\n"}});
    ASSERT_TRUE(left.waitUntilUp());
    ASSERT_TRUE(CoreProcessRecord(path()).write(left.pid(), corePath()));
    auto next = std::static_pointer_cast<DirectCoreLease>(
        awaitTask(launcher.start(dir.filePath(QStringLiteral("none.sock")), QStringLiteral("feedfacecafebeef"))));
    EXPECT_FALSE(alive(left.pid()));
    const auto recorded = CoreProcessRecord(path()).read();
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->pid, next->pid());
    ::kill(pid_t(next->pid()), SIGKILL);
    ASSERT_TRUE(testutil::waitUntil([&] { return next->hasExited(); }));
    EXPECT_FALSE(QFile::exists(path()));
}
