// Qt Quick tests of the proxy settings pages: the rows and dialogs over
// fresh cells of their own, which the tests read and set through "cells".
#include "views/config/config_settings.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConfigPlugin)

// What a test sets up or checks in the cells behind the pages.
class ConfigTestCells : public QObject {
    Q_OBJECT
public:
    explicit ConfigTestCells(std::shared_ptr<ConfigSources> sources) : m_sources(std::move(sources)) {}

    Q_INVOKABLE void reset()
    {
        m_sources->patchClashConfig->set(PatchClashConfig());
        m_sources->networkSetting->set(NetworkProps());
        m_sources->campusEnabled->set(false);
    }
    Q_INVOKABLE QVariantList ports() const
    {
        const PatchClashConfig &p = m_sources->patchClashConfig->value();
        return {p.mixedPort, p.port, p.socksPort, p.redirPort, p.tproxyPort};
    }
    Q_INVOKABLE void setSocksPort(int port)
    {
        m_sources->patchClashConfig->update([port](PatchClashConfig p) {
            p.socksPort = port;
            return p;
        });
    }
    Q_INVOKABLE void setCampus(bool on) { m_sources->campusEnabled->set(on); }
    Q_INVOKABLE void setHost(const QString &name, const QString &address)
    {
        m_sources->patchClashConfig->update([&](PatchClashConfig p) {
            p.hosts.insert(name, address);
            return p;
        });
    }
    Q_INVOKABLE QStringList hostNames() const { return m_sources->patchClashConfig->value().hosts.keys(); }

private:
    std::shared_ptr<ConfigSources> m_sources;
};

class ConfigQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        auto sources = ConfigSources::standalone();
        ConfigSettings::install(sources);
        m_cells = std::make_unique<ConfigTestCells>(sources);
        engine->rootContext()->setContextProperty(QStringLiteral("cells"), m_cells.get());
    }

private:
    std::unique_ptr<ConfigTestCells> m_cells;
};

QUICK_TEST_MAIN_WITH_SETUP(configview_qml, ConfigQmlSetup)

#include "config_qml_test_main.moc"
