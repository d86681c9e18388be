// Qt Quick tests of the logs page: a real log cell fed by the test, the
// 300 ms throttle on a fake clock, offscreen, reduced motion.
#include "providers/logs.h"
#include "support/fake_clock.h"
#include "pages/logs/logs_page_model.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

// Hosts the QML tests of the logs view: the setup object hands the scripts a feed under the
// context name LogFeed, and through it they fill the log and move time. Each reset makes a new
// Logs object, shares it with the page model through a static source and restarts the numbering,
// so a script that counts lines calls reset first.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_LogsPlugin)

// Writes lines into the log and moves the fake clock.
class LogFeed : public QObject {
    Q_OBJECT
public:
    LogFeed() : m_clock(std::make_unique<FakeClock>()) { reset(); }
    Q_INVOKABLE void reset()
    {
        m_logs = std::make_shared<Logs>();
        LogsPageModel::setSource(m_logs);
        m_next = 0;
    }
    Q_INVOKABLE void add(int count, const QString &level = QStringLiteral("info"))
    {
        // An unknown level name falls back to info, while the payload still carries the name as
        // given.
        const auto parsed = enumFromWire<LogLevel>(level).value_or(LogLevel::info);
        for (int i = 0; i < count; ++i, ++m_next) {
            Log log;
            log.logLevel = parsed;
            log.payload = QStringLiteral("line %1 of the %2 test").arg(m_next).arg(level);
            log.dateTime = QStringLiteral("2024-05-01 10:%1:%2").arg((m_next / 60) % 60, 2, 10, QChar('0')).arg(m_next % 60, 2, 10, QChar('0'));
            m_logs->addLog(log);
        }
    }
    Q_INVOKABLE int size() const { return int(m_logs->value().size()); }
    Q_INVOKABLE void advance(int ms) { m_clock->advance(ms); }

private:
    std::unique_ptr<FakeClock> m_clock;
    std::shared_ptr<Logs> m_logs;
    int m_next = 0;
};

class LogsQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("LogFeed"), &m_feed);
        Theme::instance()->setReducedMotion(true);
    }
    void cleanupTestCase() { LogsPageModel::setSource(nullptr); }

private:
    LogFeed m_feed;
};

QUICK_TEST_MAIN_WITH_SETUP(logsview_qml, LogsQmlSetup)

#include "logs_qml_test_main.moc"
