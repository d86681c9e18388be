// Qt Quick tests of the knowledge pages and the article rich text: the
// hand-settled fake panel ("panelFake") and panel-sim serving images
// ("simBase": "/assets/notice-banner.png" loads, other names are 404).
#include "color/color_scheme.h"
#include "color/material_color.h"
#include "l10n/l10n.h"
#include "l10n/locale_id.h"
#include "panel_sim.h"
#include "support/panel/fake_panel_api.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_RichTextPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_KnowledgePlugin)

// The pictures' theme: the default seed, light or dark.
class KnowledgeTestHooks : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void setDark(bool dark)
    {
        Theme::instance()->colors()->setColors(
            MaterialColor::seededScheme(0xFF1976D2, dark ? Brightness::dark : Brightness::light, Theme::instance()->schemeVariant()));
    }
    // "en", "zh_CN", ...
    Q_INVOKABLE void setLanguage(const QString &language, const QString &country = QString())
    {
        AppLocalizations::load(LocaleId(language, country.isEmpty() ? std::nullopt : std::optional<QString>(country)));
    }
};

class KnowledgeQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        m_sim.start();
        setPanelApi(&m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("panelFake"), &m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("hooks"), &m_hooks);
        engine->rootContext()->setContextProperty(QStringLiteral("simBase"), m_sim.httpBase());
        // Where tst_KnowledgeScreens saves its pictures; empty: it saves none.
        engine->rootContext()->setContextProperty(QStringLiteral("shotDir"), qEnvironmentVariable("KNOWLEDGE_SHOT_DIR"));
    }

private:
    FakePanelApi m_panel;
    panelsim::PanelSim m_sim;
    KnowledgeTestHooks m_hooks;
};

QUICK_TEST_MAIN_WITH_SETUP(knowledge_qml, KnowledgeQmlSetup)

#include "knowledge_qml_test_main.moc"
