// Whole-process start-up figures of the Dravik executable (offscreen, in a
// temporary support folder): time from launch to the first frame, resident
// memory after 10 s idle with the window shown, and CPU time over 30 s idle
// with the window hidden (silent launch).
//
//   startup_bench [runs]      (default 5 launches for the first-frame time)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

QString binary() { return QCoreApplication::applicationDirPath() + "/Dravik"; }

struct Launch {
    QTemporaryDir dir;
    QProcess process;

    explicit Launch(bool silent)
    {
        QDir(dir.path()).mkpath("support");
        if (silent) {
            QFile f(dir.filePath("support/shared_preferences.json"));
            f.open(QIODevice::WriteOnly);
            // "config" holds the settings record as JSON text.
            f.write(R"({"version":1,"config":"{\"appSettingProps\":{\"silentLaunch\":true}}"})");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", env.value("QT_QPA_PLATFORM", "offscreen"));
        env.insert("DRAVIK_SUPPORT_DIR", dir.filePath("support"));
        env.insert("DRAVIK_TEMP_DIR", dir.path());
        env.insert("DRAVIK_CACHE_DIR", dir.path());
        env.insert("DRAVIK_HOST_STATE", dir.filePath("host-state.json"));
        env.insert("DRAVIK_HOST_TOOLS_DIR", QCoreApplication::applicationDirPath() + "/../host-standins");
        env.insert("XDG_CONFIG_HOME", dir.filePath("xdg"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Launch()
    {
        // The orderly exit (SIGTERM), so nothing it started still writes
        // into the folder when it goes.
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Milliseconds from start() to the first-frame line, or -1.
    qint64 startAndWait(const char *marker, int limitMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        process.start(binary(), {});
        QByteArray out;
        while (t.elapsed() < limitMs) {
            process.waitForReadyRead(5);
            out += process.readAll();
            if (out.contains(marker))
                return t.elapsed();
            if (process.state() == QProcess::NotRunning)
                break;
        }
        std::fprintf(stderr, "no '%s' line; output:\n%s\n", marker, out.constData());
        return -1;
    }
    QByteArray proc(const char *name) const
    {
        QFile f(QStringLiteral("/proc/%1/%2").arg(process.processId()).arg(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    qint64 rssKiB() const
    {
        for (const QByteArray &line : proc("status").split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        return -1;
    }
    // utime + stime in milliseconds.
    qint64 cpuMs() const
    {
        const QByteArray stat = proc("stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        const long tick = sysconf(_SC_CLK_TCK);
        return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / tick;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QList<qint64> frames;
    for (int i = 0; i < runs; ++i) {
        Launch launch(false);
        const qint64 ms = launch.startAndWait("first frame");
        if (ms < 0)
            return 1;
        frames << ms;
    }
    std::sort(frames.begin(), frames.end());
    std::printf("launch to first frame: median %lld ms, min %lld ms, max %lld ms (%d runs)\n",
                static_cast<long long>(frames.at(frames.size() / 2)), static_cast<long long>(frames.first()),
                static_cast<long long>(frames.last()), runs);

    {
        Launch shown(false);
        if (shown.startAndWait("first frame") < 0)
            return 1;
        QThread::sleep(10);
        std::printf("resident memory after 10 s idle, window shown: %.1f MiB\n", shown.rssKiB() / 1024.0);
    }
    {
        Launch hidden(true);
        if (hidden.startAndWait("silent launch") < 0)
            return 1;
        const qint64 before = hidden.cpuMs();
        QThread::sleep(30);
        const qint64 used = hidden.cpuMs() - before;
        std::printf("CPU time over 30 s idle, window hidden: %lld ms (%.2f %%)\n", static_cast<long long>(used),
                    used / 300.0);
    }
    return 0;
}
