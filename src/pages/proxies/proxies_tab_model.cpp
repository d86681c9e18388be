/*
 * Turns the stored tab state into tabs, built pages and one row model per group for QML. A new
 * state enters through onState, which asks proxy_card::tabSync whether the tabs must be made anew
 * and then refreshes the row models by group name; a mode change refreshes only the rows. A remake
 * and a tab shown in QML both call writeCurrentGroup, which stores the group's name from a zero
 * timer. Scroll offsets live outside the models, in a map shared by the whole process.
 */
#include "pages/proxies/proxies_tab_model.h"

#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

namespace {

// A model made with only a parent copies this pointer when it is constructed. setDefaultSources
// must therefore run first; a later call does not reach models that already exist.
std::shared_ptr<ProxiesTabSources> &defaultProxiesTabSources()
{
    static std::shared_ptr<ProxiesTabSources> sources;
    return sources;
}

QHash<QString, double> &pageOffsets()
{
    static QHash<QString, double> offsets;
    return offsets;
}

} // namespace

ProxiesTabModel::ProxiesTabModel(QObject *parent) : ProxiesTabModel(defaultProxiesTabSources(), parent) {}

ProxiesTabModel::ProxiesTabModel(std::shared_ptr<ProxiesTabSources> sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
    if (m_sources && m_sources->tabState) {
        m_watch = m_sources->tabState->listen([this]() { onState(); });
        // Loads the value the cell already holds, so the first tabs do not wait for a change. No
        // row models exist yet, so m_mode can be set afterwards.
        onState();
    }
    m_mode = currentMode();
    if (m_sources && m_sources->watchMode)
        m_modeWatch = m_sources->watchMode([this]() { onModeMaybeChanged(); });
}

Mode ProxiesTabModel::currentMode() const { return m_sources && m_sources->mode ? m_sources->mode() : Mode::rule; }

void ProxiesTabModel::onModeMaybeChanged()
{
    const Mode mode = currentMode();
    if (mode == m_mode)
        return;
    m_mode = mode;
    updateGroupModels();
}

void ProxiesTabModel::setDefaultSources(std::shared_ptr<ProxiesTabSources> sources)
{
    defaultProxiesTabSources() = std::move(sources);
}

void ProxiesTabModel::onState()
{
    m_state = m_sources->tabState->value();
    proxy_card::TabSyncValue next;
    for (const Group &group : m_state.groups)
        next.names.append(group.name);
    next.current = m_state.currentGroupName;
    const std::optional<proxy_card::TabRemake> remake = proxy_card::tabSync(m_lastSync, next);
    const bool namesChanged = !m_lastSync || m_lastSync->names != next.names;
    // Replaced even when the tabs stay. An empty list is thus remembered, and when the names A and
    // B return after it they count as changed and the tabs are made anew. If only the current name
    // differs there is no remake, so storing the tab in front does not move the tabs.
    m_lastSync = next;
    if (remake) {
        // Names, index and visited set are all in place before the first signal, because handlers
        // read them back. The visited set starts over, since an old index may now stand for
        // another group.
        m_names = next.names;
        m_hasTabs = true;
        m_visited = {remake->initial};
        m_currentIndex = remake->initial;
        emit tabsChanged();
        emit currentIndexChanged();
        ++m_pagesRevision;
        emit pagesChanged();
        writeCurrentGroup(remake->initial);
    } else if (namesChanged) {
        // No groups: the old tabs stay, and nothing is written.
        emit tabsChanged();
    }
    updateGroupModels();
    emit stateChanged();
}

void ProxiesTabModel::fillGroupModel(ProxyGroupModel &model, const Group &group) const
{
    model.setGroup(group.name, group.type, group.testUrl.value_or(QString()), proxy_card::shownProxies(group, currentMode()));
}

void ProxiesTabModel::updateGroupModels()
{
    // The rows of groups still listed follow their record; those of groups
    // gone stay as they were until their tab goes.
    for (const Group &group : std::as_const(m_state.groups))
        if (ProxyGroupModel *model = m_groupModels.value(group.name))
            fillGroupModel(*model, group);
    // m_names decides what goes, not the groups of the state: when the state has no groups the old
    // tabs stay, and so do their models. deleteLater puts off the deletion until control returns
    // to the event loop, as QML may still hold the pointer.
    for (auto it = m_groupModels.begin(); it != m_groupModels.end();) {
        if (m_names.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        it = m_groupModels.erase(it);
    }
}

void ProxiesTabModel::writeCurrentGroup(int index)
{
    if (index < 0 || index >= m_state.groups.size() || !m_sources || !m_sources->updateCurrentGroupName)
        return;
    // The name is captured instead of the index, because the groups may have changed by the time
    // the timer fires.
    const QString name = m_state.groups.at(index).name;
    QPointer<ProxiesTabModel> self(this);
    // After the current frame, and only while the view is still there.
    QTimer::singleShot(0, this, [self, name]() {
        if (self)
            self->m_sources->updateCurrentGroupName(name);
    });
}

void ProxiesTabModel::setCurrentIndex(int index)
{
    if (index < 0)
        return;
    const bool moved = index != m_currentIndex;
    m_currentIndex = index;
    const bool newVisit = !m_visited.contains(index);
    m_visited.insert(index);
    if (moved)
        emit currentIndexChanged();
    // An index can be current and still unvisited: before any tabs are made, 0 is current and the
    // set is empty. The write below runs even when nothing moved.
    if (moved || newVisit) {
        ++m_pagesRevision;
        emit pagesChanged();
    }
    writeCurrentGroup(index);
}

bool ProxiesTabModel::jumpTo(const QString &name)
{
    const int index = int(m_names.indexOf(name));
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

bool ProxiesTabModel::isPageBuilt(int index) const { return proxy_card::pageBuilt(index, m_currentIndex, m_visited); }

ProxyGroupModel *ProxiesTabModel::groupModel(int index)
{
    if (index < 0 || index >= m_state.groups.size())
        return nullptr;
    const Group &group = m_state.groups.at(index);
    // The lookup inserts a null for a new name, and the reference lets the new model be written
    // straight into that slot. The explicit ownership keeps the QML engine from deleting it.
    ProxyGroupModel *&model = m_groupModels[group.name];
    if (!model) {
        model = new ProxyGroupModel(this);
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
        fillGroupModel(*model, group);
    }
    return model;
}

double ProxiesTabModel::scrollTarget(int index, double cellHeight, double maxExtent) const
{
    if (index < 0 || index >= m_state.groups.size())
        return -1;
    const Group &group = m_state.groups.at(index);
    const QList<Proxy> shown = proxy_card::shownProxies(group, currentMode());
    const std::optional<QString> selected = m_sources && m_sources->selectedName ? m_sources->selectedName(group.name) : std::nullopt;
    // Without a selected name the index is 0, so the grid goes to its top and not to -1. As
    // columns() is at least 1, -1 comes from here only when maxExtent is 0 or below.
    const std::optional<double> target =
        proxy_card::scrollToSelectedTarget(proxy_card::selectedIndex(shown, selected), columns(), cellHeight, maxExtent);
    return target ? *target : -1;
}

double ProxiesTabModel::sheetItemHeight(double bodyMedium) const
{
    proxy_card::TextMetrics metrics;
    // The other metrics stay 0, as the sheet height depends on this one alone.
    metrics.bodyMedium = bodyMedium;
    return proxy_card::getSheetItemHeight(m_state.proxyCardType, metrics);
}

double ProxiesTabModel::savedOffset(const QString &groupName) const
{
    // Without a profile the offset is kept under a key of its own. A group with nothing saved
    // reads as 0, the top.
    const std::optional<qint64> id = m_sources && m_sources->currentProfileId ? m_sources->currentProfileId() : std::nullopt;
    return pageOffsets().value(proxy_card::pageStoreKey(id, groupName), 0);
}

void ProxiesTabModel::saveOffset(const QString &groupName, double offset)
{
    const std::optional<qint64> id = m_sources && m_sources->currentProfileId ? m_sources->currentProfileId() : std::nullopt;
    pageOffsets().insert(proxy_card::pageStoreKey(id, groupName), offset);
}
