// Qt Quick tests of the home page, offscreen: the shell's singletons over
// real runtime cells and the navigation items of the current width.
#include "manager/shell_view.h"
#include "manager/theme_manager.h"
#include "pages/home_pager.h"
#include "providers/app_cells.h"
#include "providers/navigation_items.h"
#include "widgets/theme.h"

#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

// The plugins are linked statically, so each needs an import here: without it the linker may drop
// the plugin and its QML module cannot be found.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ManagerPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_PagesPlugin)

class HomeQmlSetup : public QObject {
    Q_OBJECT
public slots:
    // Quick Test calls this slot by name before it loads the test's QML. The singletons must exist
    // by the time the QML reads them, so they are built here from the cells upward.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);

        m_items = cells::Derived<NavigationItemsState>::create(
            QStringLiteral("currentNavigationItemsStateProvider"),
            [](double width) {
                NavigationItemsState out;
                // A width of exactly 600 is still mobile; 601 is desktop.
                const auto mode = width <= 600 ? NavigationItemMode::mobile : NavigationItemMode::desktop;
                for (const NavigationItem &item : Navigation::getItems(false, true, true))
                    if (item.modes.contains(mode))
                        out.value << item;
                return out;
            },
            m_runtime.viewWidth);
        // Takes m_items as a source, so a width change reaches the navigation state through the
        // item list.
        m_navigation = cells::Derived<NavigationState>::create(
            QStringLiteral("navigationStateProvider"),
            [](PageLabel page, const NavigationItemsState &items, ViewMode mode) {
                return NavigationState::make(page, items.value, mode, std::nullopt);
            },
            m_runtime.currentPageLabel, m_items, m_runtime.viewMode);

        ThemeManagerDeps themeDeps;
        auto viewSize = m_runtime.viewSize;
        themeDeps.updateViewSize = [viewSize](QSizeF size) { viewSize->set(size); };
        m_theme = std::make_unique<ThemeManager>(themeDeps);

        auto label = m_runtime.currentPageLabel;
        ShellViewDeps shellDeps;
        shellDeps.viewSize = m_runtime.viewSize;
        shellDeps.viewMode = m_runtime.viewMode;
        shellDeps.sideWidth = m_runtime.sideWidth;
        shellDeps.navigationState = m_navigation;
        shellDeps.toPage = [label](PageLabel page) { label->set(page); };
        // A raw pointer: m_theme keeps ownership and is declared before m_shell, so it is
        // destroyed after it.
        shellDeps.themeManager = m_theme.get();
        m_shell = std::make_unique<ShellView>(shellDeps);
        ShellView::setInstance(m_shell.get());

        HomePagerDeps homeDeps;
        homeDeps.currentPageLabel = label;
        homeDeps.currentItems = m_items;
        homeDeps.toPage = shellDeps.toPage;
        m_home = std::make_unique<HomePager>(homeDeps);
        HomePager::setInstance(m_home.get());
        m_home->start();
    }
    void cleanupTestCase()
    {
        // The registered pointers are not owning; they are cleared before the unique_ptr members
        // free the objects.
        HomePager::setInstance(nullptr);
        ShellView::setInstance(nullptr);
    }

private:
    // Destruction runs from the bottom up, so the pager and the shell go before the cells they
    // use.
    RuntimeCells m_runtime;
    std::shared_ptr<cells::Derived<NavigationItemsState>> m_items;
    std::shared_ptr<cells::Derived<NavigationState>> m_navigation;
    std::unique_ptr<ThemeManager> m_theme;
    std::unique_ptr<ShellView> m_shell;
    std::unique_ptr<HomePager> m_home;
};

QUICK_TEST_MAIN_WITH_SETUP(pages_qml, HomeQmlSetup)

#include "qml_test_main.moc"
