// Entry of the stand-in proxy core: `dravikCore <socket path>`.

#include "standin_core.h"
#include "standin_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries signals into the event loop: the handler writes to end 1 and the notifier watches end 0.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where few calls are permitted; write() is one of them. The pipe is
// non-blocking, so a full one cannot hang the process here.
void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &byte, 1);
}

// An unset path, an unreadable file and JSON that is not an object all give an empty object, so
// each switch falls back to its default.
Json loadSwitches()
{
    const QByteArray path = qgetenv("DRAVIK_STANDIN_CONFIG");
    if (path.isEmpty())
        return Json::object();
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "stand-in core: cannot read %s\n", path.constData());
        return Json::object();
    }
    Json config = json::parse(file.readAll());
    return config.is_object() ? config : Json::object();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: dravikCore <socket path>\n");
        return 64;
    }
    const Json config = loadSwitches();

    // SIGTERM ends the process, or with "ignoreSigterm" is only reported on
    // standard error (one line per signal, so tests can count them).
    const bool ignoreSigterm = config.value("ignoreSigterm", false);
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [ignoreSigterm]() {
            char buffer[64];
            // Each signal left one byte, so n is the number of lines to print. Bytes beyond the 64
            // read here wake the notifier again.
            const auto n = ::read(g_signalPipe[0], buffer, sizeof(buffer));
            if (!ignoreSigterm) {
                QCoreApplication::exit(0);
                return;
            }
            for (ssize_t i = 0; i < n; ++i)
                fputs("stand-in core: SIGTERM ignored\n", stderr);
            fflush(stderr);
        });
        // Installed only after the pipe and its reader exist, since the handler writes to the
        // pipe.
        struct sigaction action {};
        action.sa_handler = onTerminate;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
    }

    StandinCore core(QString::fromLocal8Bit(argv[1]), config);
    // The engine takes the core by reference, so it is declared second and destroyed first. Both
    // are built before the core begins.
    StandinEngine engine(core, config);
    core.begin();
    return app.exec();
}
