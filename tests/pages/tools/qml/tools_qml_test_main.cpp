// Qt Quick tests of the tools and settings pages: the pages read cells made
// here and the added rules of a real database file in a temporary folder;
// toasts are recorded.
#include "database/database.h"
#include "l10n/l10n.h"
#include "l10n/locale_id.h"
#include "models/clash_config.h"
#include "providers/database_cells.h"
#include "providers/notifier.h"
#include "pages/tools/tools_pages.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

// The QML modules are linked in statically. Without these macros their plugins would not be
// registered and the imports in the tests would fail.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ToolsPlugin)

// What the tests change from outside the pages and what they read back.
class ToolsProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList toasts MEMBER toasts NOTIFY changed)
public:
    // Filled in by the setup object when the engine is ready; the methods below use it without a
    // check, so it must be set before QML calls them.
    std::shared_ptr<ToolsSources> sources;
    QString databasePath;
    // Assigning the property from QML emits changed() by itself; code that appends to the member
    // directly has to emit it.
    QStringList toasts;

    Q_INVOKABLE void setDeveloperMode(bool on)
    {
        sources->appSetting->update([on](AppSettingProps p) {
            p.developerMode = on;
            return p;
        });
    }
    // Reads the setting behind the page, so a test can tell that a control really stored its
    // value.
    Q_INVOKABLE double textScale() const { return sources->themeSetting->value().textScale.scale; }
    Q_INVOKABLE bool textScaleEnabled() const { return sources->themeSetting->value().textScale.enable; }
    Q_INVOKABLE void resetTheme() { sources->themeSetting->set(ThemeProps::storedDefault()); }
    Q_INVOKABLE int ruleCount() const { return int(sources->globalRules()->list().size()); }
    // Sets only the action, content and target. The id and the order are left for put() to settle,
    // which rulesStored() can then confirm.
    Q_INVOKABLE void addRule(const QString &content, const QString &target)
    {
        Rule r;
        r.ruleAction = RuleAction::DOMAIN;
        r.content = content;
        r.ruleTarget = target;
        sources->globalRules()->put(r);
    }
    // An id of -1 or a missing order marks a rule that was not fully stored. An empty list gives
    // true, so check ruleCount() as well.
    Q_INVOKABLE bool rulesStored() const
    {
        for (const Rule &r : sources->globalRules()->list())
            if (r.id == -1 || !r.order)
                return false;
        return true;
    }
    // The file refuses deletes from now on.
    Q_INVOKABLE void refuseDeletes()
    {
        {
            // A second connection under its own name, so the application's connection is left
            // alone. The inner block destroys the handles before removeDatabase(), which must not
            // run while they are in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(databasePath);
            db.open();
            // The trigger is part of the database file and so applies to other connections too. It
            // aborts each delete of a rule, while inserts and updates still work. Nothing here
            // removes it, so it lasts for the rest of the run.
            QSqlQuery(db).exec(QStringLiteral("CREATE TRIGGER keep_rules BEFORE DELETE ON rules BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    }
    Q_INVOKABLE void setLanguage(const QString &name) { AppLocalizations::load(LocaleId::fromName(name)); }
    // Returns the text in the current language, so tests can compare without a fixed copy of it.
    Q_INVOKABLE QString insecureCertificateDesc() const { return appLocalizations().allowInsecureCertificateDesc(); }
    Q_INVOKABLE QString databaseWriteFailedTip() const { return appLocalizations().databaseWriteFailedTip(); }
signals:
    void changed();
};

// Qt Quick Test calls the slots by name: the first once an engine exists and before its QML is
// loaded, the second at the end of the run.
class ToolsQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The context property does not take ownership; the probe remains a member of this object.
        engine->rootContext()->setContextProperty(QStringLiteral("Probe"), &m_probe);
        Theme::instance()->setReducedMotion(true);
        // A real file in the temporary folder, so that refuseDeletes() can open the same database
        // a second time.
        m_database = std::make_unique<Database>(m_dir.path());
        m_cells = std::make_unique<DatabaseCells>(*m_database);
        m_rules = m_cells->globalRules();
        auto s = std::make_shared<ToolsSources>();
        s->appSetting = std::make_shared<cells::Cell<AppSettingProps>>(QStringLiteral("appSetting"), AppSettingProps{});
        s->themeSetting = std::make_shared<cells::Cell<ThemeProps>>(QStringLiteral("theme"), ThemeProps::storedDefault());
        s->effectivePrimaryColor = std::make_shared<cells::Cell<std::optional<qint64>>>(QStringLiteral("effective"), 0xFF1976D2);
        s->moreTools = std::make_shared<cells::Cell<MoreToolsSelectorState>>(QStringLiteral("more"), MoreToolsSelectorState{});
        s->patchClashConfig = std::make_shared<cells::Cell<PatchClashConfig>>(QStringLiteral("patch"), PatchClashConfig{});
        // The copy lets the function below hold the rules themselves rather than this object.
        auto rules = m_rules;
        s->globalRules = [rules]() -> std::shared_ptr<RuleListCell> { return rules; };
        ToolsSources::setDefault(s);
        m_probe.sources = s;
        m_probe.databasePath = m_dir.filePath(Database::fileName());
        ToolsProbe *probe = &m_probe;
        // The sink is global and holds a plain pointer to the probe, so it has to be removed
        // before this object goes.
        setToastSink([probe](MessageLevel, const QString &text) {
            probe->toasts << text;
            emit probe->changed();
        });
    }
    // Takes the global hooks away first, so that nothing reaches the rules or cells through them
    // during the shutdown.
    void cleanupTestCase()
    {
        setToastSink(nullptr);
        ToolsSources::setDefault(nullptr);
        m_rules.reset();
        if (m_cells)
            m_cells->dispose();
    }

private:
    // Members are destroyed in reverse order, so the cells go before the database they were built
    // on, and the folder is deleted last.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<DatabaseCells> m_cells;
    std::shared_ptr<GlobalRules> m_rules;
    ToolsProbe m_probe;
};

// Generates main() and creates the setup object. The include below is needed because classes with
// Q_OBJECT are defined in a source file.
QUICK_TEST_MAIN_WITH_SETUP(toolsview_qml, ToolsQmlSetup)

#include "tools_qml_test_main.moc"
