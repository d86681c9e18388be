/*
 * Keeps the shown page in step with the current label and the navigation items, and passes refresh
 * signals to the subscription loader. start() subscribes to the cells and also applies their
 * present values, so label changes end in jumpToLabel() and signals in onSignal(). Work for the
 * loader is gated by isValid(), which holds between start() and dispose(). A timer covers the case
 * where no real signal arrives, and dispose() ends the watches for good.
 */
#include "pages/home_pager.h"
#include "l10n/follow_language.h"

#include "enums/enums.h"
#include "foundation/clock.h"
#include "foundation/logging.h"
#include "l10n/l10n_labels.h"

#include <QQmlEngine>
#include <QTimer>

namespace {
HomePager *g_homePager = nullptr;

// Created on first use, so a page can be registered during static initialisation without depending
// on the order of source files.
std::map<QString, QUrl> &homePageSources()
{
    static std::map<QString, QUrl> sources;
    return sources;
}

// A login with tick 0 counts as no signal yet: onSignal() skips it and onFallback() still acts on
// it.
bool isInitialSignal(const PanelRefreshSignalValue &value)
{
    return value.kind == PanelRefreshKind::login && value.tick == 0;
}
} // namespace

// The source is looked up on reading, not stored with the row, so a label without a registered
// page yields the placeholder.
QVariant BuiltPagesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_labels.size())
        return {};
    if (role == Label)
        return m_labels[index.row()];
    if (role == Source)
        return HomePager::pageSource(m_labels[index.row()]);
    return {};
}

void BuiltPagesModel::append(const QString &label)
{
    // First and last row are both the old size, since one row is added at the end: with two
    // labels, row 2.
    beginInsertRows({}, int(m_labels.size()), int(m_labels.size()));
    m_labels.append(label);
    endInsertRows();
}

void HomePager::registerPage(PageLabel label, const QUrl &source) { homePageSources()[enumName(label)] = source; }

QUrl HomePager::pageSource(const QString &label)
{
    auto it = homePageSources().find(label);
    return it != homePageSources().end() ? it->second : QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Pages/PlaceholderPage.qml"));
}

// Text that is no known page label is returned unchanged.
QString HomePager::pageTitle(const QString &label)
{
    const auto page = enumFromWire<PageLabel>(label);
    return page ? PageLabelL10n::label(*page) : label;
}

HomePager::HomePager(HomePagerDeps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) { followLanguage(this); }

HomePager::~HomePager()
{
    dispose();
    *m_alive = false;
    // Only clears the pointer if it is still this pager; a successor set through setInstance()
    // stays in place.
    if (g_homePager == this)
        g_homePager = nullptr;
}

HomePager *HomePager::instance() { return g_homePager; }

void HomePager::setInstance(HomePager *pager) { g_homePager = pager; }

HomePager *HomePager::create(QQmlEngine *, QJSEngine *)
{
    if (!g_homePager)
        g_homePager = new HomePager(HomePagerDeps{}); // views without a root (tests)
    // Without this the QML engine would own the singleton and delete it on its own teardown,
    // leaving the global pointer to C++ code dangling.
    QQmlEngine::setObjectOwnership(g_homePager, QQmlEngine::CppOwnership);
    return g_homePager;
}

QList<NavigationItem> HomePager::items() const
{
    return m_deps.currentItems ? m_deps.currentItems->value().value : QList<NavigationItem>{};
}

QString HomePager::currentLabel() const
{
    const auto list = items();
    // The index can lie outside the list when the items have shrunk or are empty; the label is
    // then an empty string.
    return m_index >= 0 && m_index < list.size() ? enumName(list[m_index].label) : QString();
}

bool HomePager::fallbackArmed() const { return m_fallback && m_fallback->isActive(); }

void HomePager::start()
{
    if (m_started || m_disposed)
        return;
    // Set before the watches and the first onSignal(), which does nothing while isValid() is
    // false. It is never reset, so a pager starts once.
    m_started = true;
    if (m_deps.currentPageLabel) {
        m_watches.push_back(m_deps.currentPageLabel->listen([this](PageLabel label) { jumpToLabel(label); }));
        jumpToLabel(m_deps.currentPageLabel->value());
    }
    if (m_deps.currentItems)
        m_watches.push_back(m_deps.currentItems->listen(
            [this](const NavigationItemsState &previous, const NavigationItemsState &next) { onItemsChanged(previous, next); }));
    if (m_deps.refreshSignal) {
        m_watches.push_back(m_deps.refreshSignal->listen(
            [this](const PanelRefreshSignalValue &previous, const PanelRefreshSignalValue &next) {
                if (isValid() && previous.tick != next.tick)
                    onSignal(next);
            }));
        // Picks up a signal sent before the watch existed. The fallback timer doesn't exist yet at
        // this point, which is why onSignal() tests m_fallback.
        onSignal(m_deps.refreshSignal->value());
    }
    if (m_deps.groups)
        m_watches.push_back(m_deps.groups->listen([this]() {
            if (m_hooks.dismissLoadingIfReady)
                m_hooks.dismissLoadingIfReady();
        }));
    // The frame callback may outlive the pager. m_alive is the only owner of the flag, so the weak
    // pointer expires with the pager and the callback then leaves it alone.
    std::weak_ptr<bool> alive = m_alive;
    auto afterFrame = [this, alive]() {
        if (!alive.expired())
            afterFirstFrame();
    };
    if (m_deps.afterNextFrame)
        m_deps.afterNextFrame(std::move(afterFrame));
    else
        QTimer::singleShot(0, this, std::move(afterFrame));
    armFallback();
}

void HomePager::dispose()
{
    if (m_disposed)
        return;
    // Set before the loader's hook runs, so a setLoading() or a second dispose() from inside it
    // has no effect. The destructor calls dispose() again, which is then a no-op.
    m_disposed = true;
    if (m_hooks.dispose)
        m_hooks.dispose();
    m_watches.clear();
    m_fallback.reset();
}

void HomePager::jumpToLabel(PageLabel label)
{
    if (m_disposed)
        return;
    const auto list = items();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].label != label)
            continue;
        // The page joins the model before the index changes, so its row exists when views hear of
        // the new index.
        markBuilt(label);
        if (i != m_index) {
            m_index = i;
            emit currentIndexChanged();
        }
        return;
    }
    // The label is not among the items (it left them, or was asked for while
    // hidden): show the first item and make it the current page, so the
    // page shown, the rail and the tab bar agree.
    if (list.isEmpty())
        return;
    // The index isn't touched on this path; it follows when the label cell changes and its watch
    // calls this method again. Without toPage the pager moves to index 0 by itself.
    if (m_deps.toPage && list.first().label != label)
        m_deps.toPage(list.first().label);
    else
        jumpToIndex0();
}

// The item list must not be empty; jumpToLabel() checks that first.
void HomePager::jumpToIndex0()
{
    markBuilt(items().first().label);
    if (m_index != 0) {
        m_index = 0;
        emit currentIndexChanged();
    }
}

void HomePager::onItemsChanged(const NavigationItemsState &, const NavigationItemsState &)
{
    if (!m_deps.currentPageLabel)
        return;
    // The current label's index may have moved, or the label may be gone.
    const int before = m_index;
    jumpToLabel(m_deps.currentPageLabel->value());
    // Emitted only if the index stayed, as a move has already been announced. If the page at index
    // 0 is replaced by another, the index is still 0 but currentLabel differs.
    if (before == m_index)
        emit currentIndexChanged(); // the label at the index may differ
}

void HomePager::markBuilt(PageLabel label)
{
    const QString name = enumName(label);
    // Keeps m_built and the model free of duplicates and in the same order, so returning to a page
    // reuses its row.
    if (m_built.contains(name))
        return;
    m_built.append(name);
    m_pagesModel.append(name);
    emit builtPagesChanged();
}

void HomePager::onSignal(const PanelRefreshSignalValue &value)
{
    if (!isValid())
        return;
    // start(), the watch and the first frame can all deliver the same value. If tick 3 was handled
    // in start(), the first frame finds 3 here and stops.
    if (m_lastTick && *m_lastTick == value.tick)
        return;
    // Returns before the tick is recorded and the timer stopped, so the fallback stays armed while
    // only the initial value is there.
    if (isInitialSignal(value))
        return;
    m_lastTick = value.tick;
    if (m_fallback)
        m_fallback->stop();
    if (m_hooks.handlePanelRefresh)
        m_hooks.handlePanelRefresh(value);
}

void HomePager::afterFirstFrame()
{
    if (!isValid())
        return;
    // Without a session there is nothing to load, so the overlay is hidden at once.
    if (!m_deps.hasSessionToken || !m_deps.hasSessionToken()) {
        setLoading(false);
        return;
    }
    if (m_deps.refreshSignal)
        onSignal(m_deps.refreshSignal->value());
    if (m_hooks.dismissLoadingIfReady)
        m_hooks.dismissLoadingIfReady();
}

void HomePager::armFallback()
{
    m_fallback = Clock::instance().createTimer(this);
    m_fallback->setSingleShot(true);
    connect(m_fallback.get(), &Timer::timeout, this, [this]() { onFallback(); });
    m_fallback->start(kColdStartFallbackMs);
}

void HomePager::onFallback()
{
    if (!isValid() || !m_deps.hasSessionToken || !m_deps.hasSessionToken())
        return;
    // A real signal has already gone to onSignal(). This also covers one handled in start() before
    // the timer was armed.
    if (m_deps.refreshSignal && !isInitialSignal(m_deps.refreshSignal->value()))
        return;
    commonPrint().log(QStringLiteral("[订阅更新] 启动信号缺失，触发冷启动兜底检查"), LogLevel::info);
    const std::optional<RemoteConfig> remote = m_deps.remoteConfig ? m_deps.remoteConfig() : std::nullopt;
    // Forces the check unless a remote configuration is held and sets updateSubscribeOnLaunch to
    // 0; with no configuration it is forced.
    const bool force = !remote || remote->updateSubscribeOnLaunch != 0;
    if (m_hooks.checkAndLoad)
        m_hooks.checkAndLoad(force);
}

void HomePager::setLoading(bool loading)
{
    if (!isValid() || loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void HomePager::hideLoading() { setLoading(false); }

QString HomePager::navigatorKey(PageLabel label) { return enumName(label) + QStringLiteral("_navigator"); }

// The pointer is not owned: its owner must unregister it before deleting the navigator, or back()
// would use a dangling pointer. Registering a key again replaces the entry.
void HomePager::registerNavigator(const QString &key, BackNavigator *navigator) { m_navigators[key] = navigator; }

void HomePager::unregisterNavigator(const QString &key, BackNavigator *navigator)
{
    auto it = m_navigators.find(key);
    // The pointer is compared too, so an old view that goes away late doesn't remove the navigator
    // a newer one registered under the same key.
    if (it != m_navigators.end() && it->second == navigator)
        m_navigators.erase(it);
}

void HomePager::back(bool mobile)
{
    const auto list = items();
    BackNavigator *navigator = nullptr;
    if (!mobile && m_index >= 0 && m_index < list.size()) {
        auto it = m_navigators.find(navigatorKey(list[m_index].label));
        if (it != m_navigators.end())
            navigator = it->second;
    }
    // The root is tried only if no page navigator was found. A page navigator that can't pop leads
    // straight to handleClose, not to the root.
    if (!navigator) {
        auto root = m_navigators.find(QStringLiteral("root"));
        if (root != m_navigators.end())
            navigator = root->second;
    }
    if (navigator && navigator->canPop()) {
        navigator->pop();
        return;
    }
    if (m_deps.handleClose)
        m_deps.handleClose();
}
