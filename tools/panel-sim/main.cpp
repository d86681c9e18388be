// panel-sim: runs the panel simulator until stopped.
//   panel-sim [--fixture file.json] [--host 127.0.0.1] [--http-port N] [--https-port N] [--cert pem --key pem]
// Prints one JSON line {"http": port, "https": port, "silent": port} once listening.
#include "panel_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// Reads the options and an optional fixture, starts the simulator, reports its ports on standard
// output and then serves from the Qt event loop. The order matters to a calling script: the port
// line appears only after listening has succeeded, so reading it also means the simulator is
// ready. A bad fixture ends the program with 2 and a failed start with 1, both before anything is
// printed there.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("fixture"), QStringLiteral("Fixture data (JSON file)."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("host"), QStringLiteral("Address to listen on."), QStringLiteral("address"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("http-port"), QStringLiteral("Plain HTTP port (0: any)."), QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("https-port"), QStringLiteral("HTTPS port (0: any)."), QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("cert"), QStringLiteral("Certificate (PEM)."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("key"), QStringLiteral("Private key (PEM)."), QStringLiteral("file")});
    parser.process(app);

    // Without --fixture the simulator gets an empty object.
    panelsim::Json fixture = panelsim::Json::object();
    if (parser.isSet(QStringLiteral("fixture"))) {
        QFile f(parser.value(QStringLiteral("fixture")));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "panel-sim: cannot read the fixture\n");
            return 2;
        }
        const QByteArray bytes = f.readAll();
        // Exceptions are off, so malformed text gives a discarded value; the object check below
        // catches that as well as valid JSON of another kind, such as an array.
        fixture = panelsim::Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!fixture.is_object()) {
            std::fprintf(stderr, "panel-sim: the fixture is no JSON object\n");
            return 2;
        }
    }
    panelsim::PanelSim sim(fixture);
    // Text that is no number converts to 0, the same as the default port.
    if (!sim.start(parser.value(QStringLiteral("host")), quint16(parser.value(QStringLiteral("http-port")).toUInt()),
                   quint16(parser.value(QStringLiteral("https-port")).toUInt()), parser.value(QStringLiteral("cert")),
                   parser.value(QStringLiteral("key")))) {
        std::fprintf(stderr, "panel-sim: cannot listen\n");
        return 1;
    }
    std::printf("{\"http\": %d, \"https\": %d, \"silent\": %d}\n", sim.httpPort(), sim.httpsPort(), sim.silentPort());
    // Output to a pipe is buffered and exec() blocks, so without this flush a waiting reader might
    // not see the line until the program ends.
    std::fflush(stdout);
    return app.exec();
}
