// Qt Quick tests of the about and developer pages: the update source and the
// update flow answered by the test, a real log cell and settings cells, the
// gesture's timers on a fake clock.
#include "foundation/async.h"
#include "providers/logs.h"
#include "support/fake_clock.h"
#include "pages/about/about_page.h"
#include "pages/about/developer_page.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

// Runs the Qt Quick cases against about and developer page models whose default seams all report
// to one probe object, which QML sees as Probe. The seams are installed when the QML engine
// becomes available and taken away again after the last case. Calls from the pages raise counters,
// append toasts or change the settings cell on the probe. In the other direction QML drives the
// pages through it, by moving the clock and by answering a pending update check.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_AboutPlugin)

class AboutProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(int asked MEMBER asked NOTIFY changed)
    Q_PROPERTY(int handled MEMBER handled NOTIFY changed)
    Q_PROPERTY(QStringList toasts MEMBER toasts NOTIFY changed)
public:
    AboutProbe() : clock(std::make_unique<FakeClock>()) {}

    Q_INVOKABLE void answerNoUpdate()
    {
        // The pending promise is taken out and a new one put in its place before completing. If
        // completion resumes the waiting check and the page asks again at once, that new check
        // waits on the fresh promise instead of finding an answered one.
        Promise<std::optional<Json>> pending = answer;
        answer = Promise<std::optional<Json>>();
        pending.complete(std::optional<Json>());
    }
    Q_INVOKABLE void advance(int ms) { clock->advance(ms); }
    Q_INVOKABLE bool developerMode() const { return appSetting->value().developerMode; }
    Q_INVOKABLE bool openLogs() const { return appSetting->value().openLogs; }
    Q_INVOKABLE int logCount() const { return int(logs->value().size()); }
    Q_INVOKABLE QString lastLog() const { return logs->value().isEmpty() ? QString() : logs->value().at(logs->value().size() - 1).payload; }
    Q_INVOKABLE void reset()
    {
        // Only counters, toasts and settings go back to their start. The clock keeps its time, the
        // logs stay, and an update check that was never answered is still waiting in the next
        // case.
        asked = handled = 0;
        toasts.clear();
        appSetting->set(AppSettingProps{});
        emit changed();
    }

    void note(const QString &text)
    {
        toasts.append(text);
        emit changed();
    }

    // Declared first, so the clock exists before the settings cell and the logs are built and
    // outlives them on destruction.
    std::unique_ptr<FakeClock> clock;
    Promise<std::optional<Json>> answer;
    int asked = 0;
    int handled = 0;
    QStringList toasts;
    std::shared_ptr<cells::Cell<AppSettingProps>> appSetting =
        std::make_shared<cells::Cell<AppSettingProps>>(QStringLiteral("appSettingProvider"), AppSettingProps{});
    std::shared_ptr<Logs> logs = std::make_shared<Logs>();

signals:
    void changed();
};

class AboutQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("Probe"), &m_probe);
        Theme::instance()->setReducedMotion(true);
        // The seams below capture this plain pointer, so they may be called only while the setup
        // object that holds the probe exists.
        AboutProbe *probe = &m_probe;

        AboutSeams about;
        about.version = [] { return QStringLiteral("2.0.1"); };
        about.checkForUpdate = [probe]() -> QCoro::Task<std::optional<Json>> {
            ++probe->asked;
            emit probe->changed();
            // The coroutine waits on its own copy, because answerNoUpdate replaces the member
            // while this check is still suspended.
            Promise<std::optional<Json>> answer = probe->answer;
            co_return co_await answer;
        };
        about.checkUpdateResultHandle = [probe](std::optional<Json>) -> QCoro::Task<> {
            ++probe->handled;
            emit probe->changed();
            co_return;
        };
        about.enableDeveloperMode = [probe] {
            probe->appSetting->update([](AppSettingProps next) {
                next.developerMode = true;
                return next;
            });
        };
        about.toast = [probe](const QString &text) { probe->note(text); };
        AboutPageModel::setDefaultSeams(about);

        DeveloperSeams developer;
        developer.appSetting = probe->appSetting;
        // This cell is not reachable through the probe, so QML cases cannot observe changes to it.
        developer.patchClashConfig = std::make_shared<cells::Cell<PatchClashConfig>>(QStringLiteral("patchClashConfigProvider"), PatchClashConfig{});
        developer.logs = probe->logs;
        developer.message = [probe](MessageLevel, const QString &text) { probe->note(text); };
        developer.handleClear = []() -> QCoro::Task<> { co_return; };
        developer.shakingStore = []() -> QCoro::Task<> { co_return; };
        DeveloperPageModel::setDefaultSeams(developer);
    }
    void cleanupTestCase()
    {
        // Default seams are shared by the whole process and hold the probe's pointer, so they are
        // emptied before the probe is destroyed with this object.
        AboutPageModel::setDefaultSeams({});
        DeveloperPageModel::setDefaultSeams({});
    }

private:
    AboutProbe m_probe;
};

QUICK_TEST_MAIN_WITH_SETUP(about_qml, AboutQmlSetup)

#include "about_qml_test_main.moc"
