#pragma once
// The proxies tab view's state for QML: the tabs follow the group names (made
// anew only when the names change), the pages area follows currentIndex, a
// page is built once visited or when next to the current one, and the tab in
// front is stored as the profile's current group after the frame. Each
// group's grid reads a ProxyGroupModel that changes by rows, so a new group
// list (after a delay test, a sort or a reload) touches only what differs.

#include "pages/proxies/proxy_card_rules.h"
#include "models/view_state.h"
#include "providers/cell.h"
#include "pages/proxies/proxy_group_model.h"

#include <QObject>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

struct ProxiesTabSources {
    std::shared_ptr<cells::Cell<ProxiesTabState>> tabState;
    std::function<Mode()> mode;
    // Calls back whenever the mode may have changed; the model compares.
    std::function<cells::Subscription(std::function<void()>)> watchMode;
    std::function<std::optional<QString>(const QString &group)> selectedName;
    std::function<void(const QString &group)> updateCurrentGroupName;
    std::function<std::optional<qint64>()> currentProfileId;
};

class ProxiesTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList groupNames READ groupNames NOTIFY tabsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int columns READ columns NOTIFY stateChanged)
    Q_PROPERTY(int cardType READ cardType NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    // Raised whenever the set of built pages may have changed.
    Q_PROPERTY(int pagesRevision READ pagesRevision NOTIFY pagesChanged)
public:
    explicit ProxiesTabModel(QObject *parent = nullptr);
    ProxiesTabModel(std::shared_ptr<ProxiesTabSources> sources, QObject *parent = nullptr);
    static void setDefaultSources(std::shared_ptr<ProxiesTabSources> sources);

    QStringList groupNames() const { return m_names; }
    int currentIndex() const { return m_currentIndex; }
    int columns() const { return std::max(1, m_state.columns); }
    int cardType() const { return int(m_state.proxyCardType); }
    bool empty() const { return m_state.groups.isEmpty() || !m_hasTabs; }
    int pagesRevision() const { return m_pagesRevision; }

    // The tab controller's listener: a new index shown.
    Q_INVOKABLE void setCurrentIndex(int index);
    // The group picker: a name still among the tabs becomes current.
    Q_INVOKABLE bool jumpTo(const QString &name);
    Q_INVOKABLE bool isPageBuilt(int index) const;
    // The rows of the group at index (owned by this model, kept while the
    // group's name is among the tabs): its shown proxies follow the state
    // and the mode (GLOBAL hides DIRECT and REJECT in global mode). Null
    // for an index out of range.
    Q_INVOKABLE ProxyGroupModel *groupModel(int index);
    // The grid's scroll target for the group's selected proxy (-1: stay).
    Q_INVOKABLE double scrollTarget(int index, double cellHeight, double maxExtent) const;
    Q_INVOKABLE double sheetItemHeight(double bodyMedium) const;
    // Each group grid's scroll position, per profile and group, for the life
    // of the process (kept across rebuilds and openings of the sheet).
    Q_INVOKABLE double savedOffset(const QString &groupName) const;
    Q_INVOKABLE void saveOffset(const QString &groupName, double offset);

    QSet<int> visited() const { return m_visited; }

signals:
    void tabsChanged();
    void currentIndexChanged();
    void stateChanged();
    void pagesChanged();

private:
    void onState();
    void writeCurrentGroup(int index);
    void onModeMaybeChanged();
    Mode currentMode() const;
    void fillGroupModel(ProxyGroupModel &model, const Group &group) const;
    void updateGroupModels();

    std::shared_ptr<ProxiesTabSources> m_sources;
    cells::Subscription m_watch;
    cells::Subscription m_modeWatch;
    Mode m_mode = Mode::rule;
    QHash<QString, ProxyGroupModel *> m_groupModels;
    ProxiesTabState m_state;
    std::optional<proxy_card::TabSyncValue> m_lastSync;
    QStringList m_names;
    bool m_hasTabs = false;
    int m_currentIndex = 0;
    QSet<int> m_visited;
    int m_pagesRevision = 0;
};
