// Qt Quick tests of the sign-in views, offscreen: the toolbar over real
// settings cells, the web checks against the panel simulator's stand-in
// scripts, the dialogs over the kit's root navigator.
#include "foundation/async.h"
#include "pages/login/captcha_views.h"
#include "pages/login/login_toolbar.h"
#include "pages/login/register_view_model.h"
#include "support/panel/fake_panel_api.h"
#include "pagekit/webgate/web_gate.h"
#include "widgets/theme.h"

#include "panel_sim.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

#include <memory>

// Runs the login views' QML tests through Qt Quick Test and prepares what they see. LoginQmlSetup
// receives the engine before a test file is loaded, starts the panel simulator, points the captcha
// pages at it and installs default sources for the toolbar and the registration page. The QML side
// gets two context properties: testSupport, which exposes the settings cells and opens dialogs,
// and fakePanel, whose calls the test answers. The toolbar and testSupport hold the same cells, so
// a change made in the view can be read back by the test. The plugins are imported by name because
// a static plugin nobody refers to would not be linked in.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_LoginPlugin)

// What the QML tests drive and read besides the views.
class LoginTestSupport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY settingsChanged)
    Q_PROPERTY(bool pureBlack READ pureBlack NOTIFY settingsChanged)
    Q_PROPERTY(QString locale READ locale NOTIFY settingsChanged)
    Q_PROPERTY(bool dialogDone MEMBER m_dialogDone NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogResult MEMBER m_dialogResult NOTIFY dialogChanged)
public:
    std::shared_ptr<cells::Cell<AppSettingProps>> app =
        std::make_shared<cells::Cell<AppSettingProps>>(QStringLiteral("appSettingProvider"), AppSettingProps{});
    std::shared_ptr<cells::Cell<ThemeProps>> theme =
        std::make_shared<cells::Cell<ThemeProps>>(QStringLiteral("themeSettingProvider"), ThemeProps{});
    // Change it through setCrisp, since the toolbar learns of a new address only by
    // remoteConfigChanged.
    QString crisp;

    LoginTestSupport()
    {
        // Both cells feed one signal, so a change to either makes QML read the theme mode, the
        // pure black flag and the locale again.
        cells::watchWhileAlive(this, app, [this]() { emit settingsChanged(); });
        cells::watchWhileAlive(this, theme, [this]() { emit settingsChanged(); });
    }
    QString themeMode() const { return LoginToolbar::themeValue(theme->value().themeMode); }
    bool pureBlack() const { return theme->value().pureBlack; }
    // An unset locale reads as an empty string, so QML needs no separate case for it.
    QString locale() const { return app->value().locale.value_or(QString()); }

    // Puts the settings and the address back to their defaults between tests. The dialog fields
    // are left alone, as openDialog clears them itself.
    Q_INVOKABLE void reset()
    {
        app->set(AppSettingProps{});
        theme->set(ThemeProps{});
        setCrisp(QString());
    }
    Q_INVOKABLE void setCrisp(const QString &address)
    {
        crisp = address;
        emit remoteConfigChanged();
    }
    // Whether a Qt WebEngine library is mapped into the test process.
    Q_INVOKABLE bool webEngineMapped() const { return webgate::engineMapped(); }
    Q_INVOKABLE void openDialog(const QString &kind, const QString &siteKey)
    {
        // Cleared before the dialog starts, so a test waiting for dialogDone cannot take the
        // previous dialog's answer for the new one.
        m_dialogDone = false;
        m_dialogResult.clear();
        emit dialogChanged();
        fireAndForget(runDialog(kind, siteKey));
    }

signals:
    void settingsChanged();
    void remoteConfigChanged();
    void dialogChanged();

private:
    // Both strings are taken by value: the coroutine is still waiting for the dialog after
    // openDialog and its reference parameters are gone.
    QCoro::Task<> runDialog(QString kind, QString siteKey)
    {
        std::optional<QString> token;
        // Any kind other than recaptchaV3 opens the Turnstile dialog, a misspelt one included.
        if (kind == QLatin1String("recaptchaV3"))
            token = co_await showPanelRecaptchaV3Dialog(nullptr, siteKey);
        else
            token = co_await showPpanelTurnstileDialog(nullptr, siteKey);
        // A dialog closed without a token leaves an empty result, and dialogDone tells that apart
        // from one still open. Both fields are set before the signal, so QML never sees one
        // without the other.
        m_dialogResult = token.value_or(QString());
        m_dialogDone = true;
        emit dialogChanged();
    }
    bool m_dialogDone = false;
    QString m_dialogResult;
};

class LoginQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        // The simulator must be running before httpBase is used for the addresses below. Without
        // it the web checks could not work, so the whole run is aborted.
        if (!m_sim.start())
            qFatal("panel simulator did not start");
        CaptchaScriptSettings settings;
        settings.recaptchaScript = m_sim.httpBase() + QStringLiteral("/recaptcha/api.js");
        settings.turnstileScript = m_sim.httpBase() + QStringLiteral("/turnstile/v0/api.js");
        // The pages get the same host as their base address as the scripts are loaded from.
        settings.baseUrl = QUrl(m_sim.httpBase() + QStringLiteral("/"));
        CaptchaPages::setSettings(settings);

        // A local pointer the lambdas can capture by value; the object itself is a member of the
        // setup and lives as long as main runs the tests.
        LoginTestSupport *support = &m_support;
        LoginToolbarSources sources;
        sources.appSetting = m_support.app;
        sources.themeSetting = m_support.theme;
        sources.customerServiceAddress = [support]() { return support->crisp; };
        sources.onRemoteConfigChanged = [support](QObject *context, std::function<void()> fn) {
            // Connecting with the caller's context object ends the connection when that object is
            // destroyed.
            return QObject::connect(support, &LoginTestSupport::remoteConfigChanged, context, std::move(fn));
        };
        // Set as defaults because the models are created from QML, where no sources can be passed
        // to a constructor.
        LoginToolbarModel::setDefaultSources(sources);
        engine->rootContext()->setContextProperty(QStringLiteral("testSupport"), &m_support);

        // The registration page over the fake panel; the test settles its calls.
        m_panel.setApiBaseUrl(QStringLiteral("https://panel.test/api/v1"));
        RegisterDeps registration;
        registration.panel = &m_panel;
        RegisterViewModel::setDefaultDeps(registration);
        engine->rootContext()->setContextProperty(QStringLiteral("fakePanel"), &m_panel);
    }

private:
    panelsim::PanelSim m_sim;
    LoginTestSupport m_support;
    FakePanelApi m_panel;
};

int main(int argc, char **argv)
{
    // Must come first, as quick_test_main_with_setup creates the application object.
    webgate::prepareApplication();
    QTEST_SET_MAIN_SOURCE_PATH
    LoginQmlSetup setup;
    return quick_test_main_with_setup(argc, argv, "login_qml", nullptr, &setup);
}

#include "login_qml_test_main.moc"
