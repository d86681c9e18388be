// Qt Quick tests of the proxy card: cards made from QML read plain cells per
// proxy name (delay, pending) and one group's stored and effective names.
#include "pages/proxies/proxies_tab_model.h"
#include "pages/proxies/proxy_card_model.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

#include <map>

// The QML modules are linked in statically. These macros refer to the plugins so that the linker
// keeps them; without them the imports in the QML tests would fail at run time.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ProxiesPlugin)

class ProxiesQmlSetup : public QObject {
    Q_OBJECT
public slots:
    // Qt Quick Test calls this slot by its name and signature once the engine exists and before
    // the test's QML is loaded. The default sources have to be set here, since cards made from QML
    // have no constructor argument to take them from.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        using OptText = cells::Cell<std::optional<QString>>;
        // Nothing is stored while "HK 01" is in effect, so the cards start with a choice made by
        // the core and not by the user.
        m_stored = std::make_shared<OptText>(QStringLiteral("stored"));
        m_effective = std::make_shared<OptText>(QStringLiteral("effective"), QStringLiteral("HK 01"));
        // One name for each look of the chip: 88 is below 600 and 640 above it, -1 is a timeout,
        // and no value means untested. The last two names differ greatly in length.
        const std::map<QString, std::optional<int>> delays{{QStringLiteral("HK 01"), 88}, {QStringLiteral("JP 02"), 640},
                                                            {QStringLiteral("US 03"), -1}, {QStringLiteral("SG 04"), std::nullopt},
                                                            {QStringLiteral("Los Angeles"), 120},
                                                            {QStringLiteral("Los Angeles Premium Relay Node 01"), 130}};
        for (const auto &[name, value] : delays) {
            m_delays[name] = std::make_shared<cells::Cell<std::optional<int>>>(name, value);
            m_pending[name] = std::make_shared<cells::Cell<bool>>(name, false);
        }
        // Kept out of the loop because its pending cell starts as true; its delay cell has no
        // value.
        m_pending[QStringLiteral("TW 05")] = std::make_shared<cells::Cell<bool>>(QStringLiteral("TW 05"), true);
        m_delays[QStringLiteral("TW 05")] = std::make_shared<cells::Cell<std::optional<int>>>(QStringLiteral("TW 05"));

        auto s = std::make_shared<ProxyCardSources>();
        s->storedName = [this](const QString &) { return m_stored; };
        s->effectiveName = [this](const QString &) { return m_effective; };
        // The map is indexed by proxy name, and a name not set up above gets an empty pointer.
        // Cards in the QML tests should therefore use the names listed here.
        s->delay = [this](const QString &p, const std::optional<QString> &) { return m_delays[p]; };
        s->pending = [this](const QString &p, const std::optional<QString> &) { return m_pending[p]; };
        s->tap.storedName = [this](const QString &) { return m_stored->value(); };
        s->tap.effectiveName = [this](const QString &) { return m_effective->value(); };
        // Moves both cells at once, as if the core had accepted the choice immediately, so a
        // tapped card becomes the selected one without further steps.
        s->tap.updateCurrentSelectedMap = [this](const QString &, const QString &n) {
            m_stored->set(n);
            m_effective->set(n);
            return n;
        };
        s->tap.clearComputedGroupFixedSelection = [](QString) { return none(); };
        s->tap.changeProxyDebounce = [](const QString &, const QString &, const QString &) {};
        s->tap.toast = [](const QString &) {};
        // Only marks the proxy as pending. Nothing in this setup sets it back, so a card stays
        // pending after its test was started.
        s->startTest = [this](const Proxy &p, const std::optional<QString> &) { m_pending[p.name]->set(true); };
        ProxyCardModel::setDefaultSources(s);

        // Nine groups of twelve members each, the second group current.
        ProxiesTabState tab;
        for (int g = 0; g < 9; ++g) {
            Group group;
            group.name = QStringLiteral("Group %1").arg(g);
            for (int p = 0; p < 12; ++p) {
                Proxy proxy;
                // The name carries group and member, as in "Node 3-11", so no proxy name occurs in
                // two groups.
                proxy.name = QStringLiteral("Node %1-%2").arg(g).arg(p);
                proxy.type = QStringLiteral("Shadowsocks");
                group.all.append(proxy);
            }
            tab.groups.append(group);
        }
        tab.columns = 2;
        m_tab = std::make_shared<cells::Cell<ProxiesTabState>>(QStringLiteral("tab"), tab);
        auto ts = std::make_shared<ProxiesTabSources>();
        ts->tabState = m_tab;
        ts->mode = [] { return Mode::rule; };
        // The answer is the same for every group, but only Group 0 has this member. It is the last
        // of twelve, index 11, which in two columns puts it in the sixth row.
        ts->selectedName = [](const QString &) { return std::optional<QString>(QStringLiteral("Node 0-11")); };
        // Tab changes are dropped here, so they never come back through the tab cell as a new
        // state.
        ts->updateCurrentGroupName = [](const QString &) {};
        ProxiesTabModel::setDefaultSources(ts);
    }

private:
    // A finished coroutine for the clear callback, which has nothing to release in this setup.
    static QCoro::Task<> none() { co_return; }
    // The card callbacks reach these cells through this object, so it must live as long as any
    // card that uses the default sources.
    std::shared_ptr<cells::Cell<std::optional<QString>>> m_stored, m_effective;
    std::map<QString, std::shared_ptr<cells::Cell<std::optional<int>>>> m_delays;
    std::map<QString, std::shared_ptr<cells::Cell<bool>>> m_pending;
    std::shared_ptr<cells::Cell<ProxiesTabState>> m_tab;
};

// Supplies main() and creates the setup object, whose slot is found through the meta-object; that
// is why the class needs Q_OBJECT and the moc include that follows.
QUICK_TEST_MAIN_WITH_SETUP(proxies_qml, ProxiesQmlSetup)

#include "proxies_qml_test_main.moc"
