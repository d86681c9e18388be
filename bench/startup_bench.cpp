// Whole-process start-up figures of the Dravik executable (offscreen, in a
// temporary support folder): time from launch to the first frame (and the
// GUI thread's CPU time by then, steadier on a loaded machine), resident
// memory after 10 s idle with the window shown, CPU time and wake-ups over
// 10 s idle after that, and CPU time and wake-ups over 30 s idle with the
// window hidden (silent launch), 10 s after the launch. A wake-up is a context switch of the
// process (voluntary or not), counted for the GUI thread and for all
// threads. Outside addresses of the shipped settings point at a closed local
// port unless DRAVIK_SECRETS_FILE names a settings file.
//
// With DRAVIK_BENCH_SIGNED_IN_DIR naming a run folder of a signed-in user
// whose profile is imported (support/, cache/, … as scripts/perf-figures.sh
// prepares it against panel-sim, with DRAVIK_BENCH_SIGNED_IN_SECRETS naming
// the settings file that points at that panel-sim),
// each launch starts from a copy of it, and two more figures follow: the
// time to the first frame of that user, and the CPU time and wake-ups while
// connected (the proxy started at launch through the stand-in core) and idle
// with the window hidden, plus the resident memory then: over a first window
// that still holds the automatic delay test after connecting, and over the
// window after it.
//
// Beside each start-up figure stands the floor, a bare Qt Quick window of
// the same size, style and fonts (bare_window), and the app's ratio to it:
// the sign-in window's size for the figures without a session, the main
// window's for those of the signed-in user.
//
//   startup_bench [runs] [--idle-seconds=N]   (default 9 rounds of launches
//                                              for the first-frame times,
//                                              after one uncounted; 60 s of
//                                              connected idling)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

QString appBinary() { return QCoreApplication::applicationDirPath() + "/Dravik"; }
// The floor: a bare Qt Quick window of the same size, style and fonts.
QString bareBinary() { return QCoreApplication::applicationDirPath() + "/bare_window"; }
// The main window's default size (the signed-in user's window); the bare
// window's own default is the sign-in window's.
const QString kMainWindowSize = QStringLiteral("--size=1000x760");

// A copy of the shipped settings whose outside addresses all point at a
// closed local port, so the measured app never leaves this machine.
bool writeLocalSecrets(const QString &path)
{
    QFile in(QStringLiteral(DRAVIK_SOURCE_DIR "/resources/secrets.json"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QRegularExpression(QStringLiteral("https?://[^/\" ]+")), QStringLiteral("http://127.0.0.1:9"));
    text.replace(QRegularExpression(QStringLiteral("\"[a-z0-9.-]+\\.example\"")), QStringLiteral("\"127.0.0.1\""));
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) > 0;
}

// The QML disk cache of the launches: one folder for the whole run, filled
// by the uncounted first round, so each counted start finds it as a user's
// start does, whatever other builds of the app run meanwhile (they share
// the user's cache folder, and a start of another build replaces the
// cached files this build's start would read).
QString qmlCacheHome()
{
    static QTemporaryDir dir;
    return dir.path();
}

struct Launch {
    QTemporaryDir dir;
    QProcess process;
    QString binary = appBinary();
    QStringList arguments;
    qint64 guiCpuMs = -1;

    // from: a run folder to start from (a copy of it); connect: the proxy
    // starts at launch.
    explicit Launch(bool silent, const QString &from = QString(), bool connect = false)
    {
        if (!from.isEmpty())
            copyTree(from, dir.path());
        QDir(dir.path()).mkpath("support");
        if (silent || connect)
            setAppSettings(dir.filePath("support/shared_preferences.json"), silent, connect);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", env.value("QT_QPA_PLATFORM", "offscreen"));
        env.insert("DRAVIK_SUPPORT_DIR", dir.filePath("support"));
        QDir(dir.path()).mkpath("tmp");
        QDir(dir.path()).mkpath("cache");
        env.insert("DRAVIK_TEMP_DIR", dir.filePath("tmp"));
        env.insert("DRAVIK_CACHE_DIR", dir.filePath("cache"));
        env.insert("DRAVIK_HOST_STATE", dir.filePath("host-state.json"));
        env.insert("DRAVIK_HOST_TOOLS_DIR", QCoreApplication::applicationDirPath() + "/../host-standins");
        env.insert("XDG_CONFIG_HOME", dir.filePath("xdg"));
        env.insert("XDG_CACHE_HOME", qmlCacheHome());
        env.insert("DRAVIK_DOWNLOADS_DIR", dir.filePath("downloads"));
        // The signed-in user's service (panel-sim) for launches from its folder.
        if (!from.isEmpty() && env.contains("DRAVIK_BENCH_SIGNED_IN_SECRETS"))
            env.insert("DRAVIK_SECRETS_FILE", env.value("DRAVIK_BENCH_SIGNED_IN_SECRETS"));
        if (!env.contains("DRAVIK_SECRETS_FILE") && writeLocalSecrets(dir.filePath("secrets.json")))
            env.insert("DRAVIK_SECRETS_FILE", dir.filePath("secrets.json"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    static void copyTree(const QString &from, const QString &to)
    {
        QDir source(from);
        QDir().mkpath(to);
        for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString target = to + QLatin1Char('/') + entry.fileName();
            if (entry.isDir())
                copyTree(entry.filePath(), target);
            else if (QFile::copy(entry.filePath(), target)) // writable, so the folder can go afterwards
                QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        }
    }
    // The stored settings record ("config", JSON text) with silentLaunch and
    // autoRun set, the rest kept.
    static void setAppSettings(const QString &path, bool silent, bool connect)
    {
        QFile f(path);
        QJsonObject prefs;
        if (f.open(QIODevice::ReadOnly))
            prefs = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QJsonObject config = QJsonDocument::fromJson(prefs.value("config").toString().toUtf8()).object();
        QJsonObject app = config.value("appSettingProps").toObject();
        if (silent)
            app.insert("silentLaunch", true);
        if (connect)
            app.insert("autoRun", true);
        config.insert("appSettingProps", app);
        if (!prefs.contains("version"))
            prefs.insert("version", 1);
        prefs.insert("config", QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QJsonDocument(prefs).toJson(QJsonDocument::Compact));
    }
    // Whether a child process named name runs under the app.
    bool childRuns(const QString &name) const
    {
        const QString pid = QString::number(process.processId());
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const qsizetype close = text.lastIndexOf(')');
            const QList<QByteArray> fields = text.mid(close + 2).split(' ');
            if (fields.value(1) == pid.toLatin1() && text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1) == name.toLatin1())
                return true;
        }
        return false;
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
    // Milliseconds from start() to the first-frame line, or -1. The GUI
    // thread's CPU time by then goes to guiCpuMs: unlike the wall time it
    // hardly moves with the machine's load.
    qint64 startAndWait(const char *marker, int limitMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        process.start(binary, arguments);
        QByteArray out;
        while (t.elapsed() < limitMs) {
            process.waitForReadyRead(5);
            out += process.readAll();
            if (out.contains(marker)) {
                const qint64 elapsed = t.elapsed();
                guiCpuMs = cpuMs(QStringLiteral("task/%1/stat").arg(process.processId()));
                return elapsed;
            }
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
    // Voluntary plus involuntary context switches of one thread's status.
    static qint64 switchesIn(const QByteArray &status)
    {
        qint64 sum = 0;
        for (const QByteArray &line : status.split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                sum += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        return sum;
    }
    // Context switches per thread id; the GUI thread's id is the process's.
    QHash<qint64, qint64> switches() const
    {
        QHash<qint64, qint64> out;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(process.processId());
        for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
            if (f.open(QIODevice::ReadOnly)) // else a thread that just ended
                out.insert(tid.toLongLong(), switchesIn(f.readAll()));
        }
        return out;
    }
    // CPU time and wake-ups over seconds of idling, printed under label.
    void idle(int seconds, const char *label) const
    {
        const qint64 cpuBefore = cpuMs();
        const QHash<qint64, qint64> before = switches();
        QThread::sleep(seconds);
        const qint64 used = cpuMs() - cpuBefore;
        const QHash<qint64, qint64> after = switches();
        // Threads that ended in between are not counted; new ones from 0.
        qint64 all = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            all += it.value() - before.value(it.key(), 0);
        const qint64 gui = after.value(process.processId()) - before.value(process.processId());
        std::printf("CPU time over %d s idle, %s: %lld ms (%.2f %%)\n", seconds, label, static_cast<long long>(used),
                    used / (10.0 * seconds));
        std::printf("wake-ups over %d s idle, %s: %.1f/s GUI thread, %.1f/s all threads\n", seconds, label,
                    double(gui) / seconds, double(all) / seconds);
    }
    // utime + stime in milliseconds, of the process or of the /proc entry named.
    qint64 cpuMs(const QString &entry = QStringLiteral("stat")) const
    {
        const QByteArray stat = proc(qPrintable(entry));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        const long tick = sysconf(_SC_CLK_TCK);
        return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / tick;
    }
};

// Median, least and most of a figure over the runs.
void printSpread(const char *label, QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%s: median %lld ms, min %lld ms, max %lld ms (%lld runs)\n", label,
                static_cast<long long>(values.at(values.size() / 2)), static_cast<long long>(values.first()),
                static_cast<long long>(values.last()), static_cast<long long>(values.size()));
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void printRatio(const char *label, double app, double floor)
{
    std::printf("%s: app/bare %.2fx\n", label, floor > 0 ? app / floor : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 9;
    int idleSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--idle-seconds="))
            idleSeconds = std::max(1, arg.mid(15).toInt());
        else
            runs = std::max(1, arg.toInt());
    }
    const QString signedIn = qEnvironmentVariable("DRAVIK_BENCH_SIGNED_IN_DIR");

    // First frames, launched in rounds: the app signed out, the floor (a
    // bare Qt Quick window of the same size, style and fonts) and, with a
    // signed-in folder, the app signed in, one after the other in each
    // round, so a change of the machine's state during the run (load, the
    // page cache, the clock) falls on all three alike. One round first is
    // not counted: it fills the page cache and the QML disk cache after a
    // build, which a user's start finds filled.
    // One launch's time to the first frame and GUI-thread CPU time by then,
    // kept when counted; false when it never showed one.
    struct FirstFrames {
        QList<qint64> wall;
        QList<qint64> cpu;
        bool launch(Launch &launch, bool counted)
        {
            const qint64 ms = launch.startAndWait("first frame");
            if (ms < 0)
                return false;
            if (counted) {
                wall << ms;
                cpu << launch.guiCpuMs;
            }
            return true;
        }
    };
    FirstFrames appFrames;
    FirstFrames bareFrames;
    FirstFrames signedFrames;
    FirstFrames bareMainFrames;
    for (int i = -1; i < runs; ++i) {
        const bool counted = i >= 0;
        {
            Launch launch(false);
            if (!appFrames.launch(launch, counted))
                return 1;
        }
        {
            Launch launch(false);
            launch.binary = bareBinary();
            if (!bareFrames.launch(launch, counted))
                return 1;
        }
        if (!signedIn.isEmpty()) {
            Launch launch(false, signedIn);
            if (!signedFrames.launch(launch, counted))
                return 1;
            Launch bare(false);
            bare.binary = bareBinary();
            bare.arguments = {kMainWindowSize};
            if (!bareMainFrames.launch(bare, counted))
                return 1;
        }
    }
    printSpread("launch to first frame", appFrames.wall);
    printSpread("GUI-thread CPU time to first frame", appFrames.cpu);
    printSpread("launch to first frame, bare Qt Quick window", bareFrames.wall);
    printSpread("GUI-thread CPU time to first frame, bare Qt Quick window", bareFrames.cpu);
    printRatio("first frame, signed out", median(appFrames.wall), median(bareFrames.wall));

    // The floor's resident memory 10 s after its first frame (a negative
    // value when it showed none), printed under label.
    const auto bareMemory = [](const QStringList &arguments, const char *label) {
        Launch bare(false);
        bare.binary = bareBinary();
        bare.arguments = arguments;
        if (bare.startAndWait("first frame") < 0)
            return -1.0;
        QThread::sleep(10);
        const double mib = bare.rssKiB() / 1024.0;
        std::printf("resident memory after 10 s idle, %s: %.1f MiB\n", label, mib);
        return mib;
    };
    const double bareMiB = bareMemory({}, "bare Qt Quick window");
    if (bareMiB < 0)
        return 1;
    {
        Launch shown(false);
        if (shown.startAndWait("first frame") < 0)
            return 1;
        QThread::sleep(10);
        const double shownMiB = shown.rssKiB() / 1024.0;
        std::printf("resident memory after 10 s idle, window shown: %.1f MiB\n", shownMiB);
        printRatio("resident memory after 10 s, signed out", shownMiB, bareMiB);
        shown.idle(10, "window shown");
    }
    {
        Launch hidden(true);
        if (hidden.startAndWait("silent launch") < 0)
            return 1;
        // Past the start-up's own work and the render pause (5 s after the
        // hide).
        QThread::sleep(10);
        hidden.idle(30, "window hidden");
    }
    if (signedIn.isEmpty()) {
        std::printf("(signed-in figures skipped: DRAVIK_BENCH_SIGNED_IN_DIR not set)\n");
        return 0;
    }
    printSpread("launch to first frame, signed in with the large profile", signedFrames.wall);
    printSpread("GUI-thread CPU time to first frame, signed in with the large profile", signedFrames.cpu);
    printSpread("launch to first frame, bare Qt Quick window of the main window's size", bareMainFrames.wall);
    printSpread("GUI-thread CPU time to first frame, bare Qt Quick window of the main window's size", bareMainFrames.cpu);
    printRatio("first frame, signed in", median(signedFrames.wall), median(bareMainFrames.wall));
    const double bareMainMiB = bareMemory({kMainWindowSize}, "bare Qt Quick window of the main window's size");
    if (bareMainMiB < 0)
        return 1;
    {
        Launch shown(false, signedIn);
        if (shown.startAndWait("first frame") < 0)
            return 1;
        QThread::sleep(10);
        const double shownMiB = shown.rssKiB() / 1024.0;
        std::printf("resident memory after 10 s idle, signed in with the large profile, window shown: %.1f MiB\n", shownMiB);
        printRatio("resident memory after 10 s, signed in", shownMiB, bareMainMiB);
    }
    {
        Launch connected(true, signedIn, true);
        if (connected.startAndWait("silent launch") < 0)
            return 1;
        // Past the start-up, the core's start and the render pause.
        QThread::sleep(10);
        std::printf("core running: %s\n", connected.childRuns(QStringLiteral("dravikCore")) ? "yes" : "NO");
        std::printf("resident memory after 10 s idle, connected, window hidden: %.1f MiB\n", connected.rssKiB() / 1024.0);
        connected.idle(idleSeconds, "connected, window hidden");
        // The first window holds the one-off work after connecting (the
        // automatic delay test over the preferred group, here 10,000
        // proxies); the next one is the steady state.
        connected.idle(idleSeconds, "connected, window hidden, the next window");
    }
    return 0;
}
