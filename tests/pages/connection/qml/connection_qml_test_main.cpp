// Qt Quick tests of the connections page: pages made from QML read a fake
// core with three connections; copies and toasts are recorded. A bare
// connection list model (Probe.rows) lets a test drive the row list itself.
#include "pages/connection/connections_page.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

// Runs the QML tests of the connections page inside Qt Quick Test, with the page cut off from a
// real core. The runner calls the setup object's slot once for each QML test file, on a fresh
// engine, before that file loads; the slot fills the probe, publishes it to QML as Probe and
// installs the default seams. From then on page reads come from the probe's list, while copies and
// toasts are appended to its string lists. The probe outlives the single engines, so its records
// and read count carry over between test files.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConnectionPlugin)

namespace {

// Only id, traffic, host and chains vary; the rest is the same for each sample. Upload is an
// integer quarter of download: 4096 gives 1024, and 10 gives 2.
TrackerInfo sampleConnection(const QString &id, qint64 down, const QString &host, const QStringList &chains)
{
    TrackerInfo t;
    t.id = id;
    t.download = down;
    t.upload = down / 4;
    t.start = DateTime::now();
    t.metadata.network = QStringLiteral("tcp");
    t.metadata.host = host;
    t.metadata.destinationIP = QStringLiteral("93.184.216.34");
    t.metadata.destinationPort = QStringLiteral("443");
    t.metadata.sourceIP = QStringLiteral("192.168.1.20");
    t.metadata.sourcePort = QStringLiteral("52311");
    t.metadata.process = QStringLiteral("chrome");
    t.chains = chains;
    t.rule = QStringLiteral("DomainSuffix");
    t.rulePayload = QStringLiteral("example.org");
    return t;
}

} // namespace

// What the fake core and the clipboard saw.
class ConnectionsProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList copied MEMBER copied NOTIFY changed)
    Q_PROPERTY(QStringList toasts MEMBER toasts NOTIFY changed)
    Q_PROPERTY(int reads MEMBER reads NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *rows READ rowModel CONSTANT)
public:
    QStringList copied, toasts;
    int reads = 0;
    QList<TrackerInfo> list;
    ConnectionListModel rows;

    // CONSTANT holds because the address of the member never changes; only the rows inside the
    // model do.
    QAbstractItemModel *rowModel() { return &rows; }
    // Shows connections of those ids, in that order.
    Q_INVOKABLE void showRows(const QStringList &ids)
    {
        QList<TrackerInfo> shown;
        for (const QString &id : ids)
            shown << sampleConnection(id, 1000, id + QStringLiteral(".example.org"), {QStringLiteral("Proxy")});
        rows.setConnections(shown);
    }
signals:
    void changed();
};

class ConnectionQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("Probe"), &m_probe);
        Theme::instance()->setReducedMotion(true);
        // The third entry has neither host nor chains, so the page also has to show a connection
        // without them.
        m_probe.list = {sampleConnection(QStringLiteral("c1"), 4096, QStringLiteral("www.example.org"), {QStringLiteral("HK 01"), QStringLiteral("Pick")}),
                        sampleConnection(QStringLiteral("c2"), 1 << 20, QStringLiteral("api.example.com"), {QStringLiteral("DIRECT")}),
                        sampleConnection(QStringLiteral("c3"), 10, QString(), {})};
        ConnectionsSeams seams;
        ConnectionsProbe *probe = &m_probe;
        // The seams outlive this call, so the lambdas copy the pointer instead of referring to the
        // local variable.
        seams.getConnections = [probe]() { return read(probe); };
        seams.closeConnections = []() { return nothing(); };
        seams.closeConnection = [](QString) { return nothing(); };
        seams.developerMode = [] { return false; };
        seams.copyText = [probe](const QString &text) {
            probe->copied << text;
            emit probe->changed();
        };
        seams.toast = [probe](const QString &text) {
            probe->toasts << text;
            emit probe->changed();
        };
        ConnectionsPage::setDefaultSeams(seams);
    }

private:
    static QCoro::Task<QList<TrackerInfo>> read(ConnectionsProbe *probe)
    {
        // Counted before the answer is given, so a test can wait on reads to see that the page
        // asked.
        ++probe->reads;
        emit probe->changed();
        // The page gets a copy, so the probe keeps its list for the next read.
        QList<TrackerInfo> answer = probe->list;
        co_return answer;
    }
    // Stands in for both close calls. It leaves the probe's list alone, so a closed connection is
    // still there on the next read.
    static QCoro::Task<> nothing() { co_return; }
    ConnectionsProbe m_probe;
};

QUICK_TEST_MAIN_WITH_SETUP(connection_qml, ConnectionQmlSetup)

#include "connection_qml_test_main.moc"
