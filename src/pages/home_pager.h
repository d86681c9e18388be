#pragma once
// The home page's pager: which page of the current navigation items is
// shown (it jumps, never animates), which pages were built (they stay
// alive), the loading overlay of the subscription loader, the refresh
// signal handed to the loader at most once per tick, the 8 s cold-start
// fallback, and the back action.
//
// The subscription loader lives elsewhere: the home page reaches it through
// HomeLoaderHooks and the loader reaches the page through isValid() and
// setLoading().

#include "models/remote_config.h"
#include "models/runtime.h"
#include "models/view_state.h"
#include "providers/cell.h"
#include "providers/panel_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QUrl>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class Timer;

// The pages built so far, in the order they were first shown; rows are only
// ever appended, so a page's view is made once and kept.
class BuiltPagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home page provides its pages")
public:
    enum Roles { Label = Qt::UserRole + 1, Source };
    Q_ENUM(Roles)
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_labels.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{Label, "label"}, {Source, "source"}}; }
    void append(const QString &label);

private:
    QStringList m_labels;
};
class QQmlEngine;
class QJSEngine;

// What the home page asks of the subscription loader.
struct HomeLoaderHooks {
    std::function<void(PanelRefreshSignalValue)> handlePanelRefresh;
    std::function<void(bool force)> checkAndLoad;
    // Hides the overlay when a profile with an address or groups exist.
    std::function<void()> dismissLoadingIfReady;
    // Teardown: cancels the loader's own timers.
    std::function<void()> dispose;
};

// A navigator the back action may pop (a page's nested stack or the root's).
class BackNavigator {
public:
    virtual ~BackNavigator() = default;
    virtual bool canPop() const = 0;
    virtual void pop() = 0;
};

struct HomePagerDeps {
    std::shared_ptr<cells::Cell<PageLabel>> currentPageLabel;
    std::shared_ptr<cells::Cell<NavigationItemsState>> currentItems;
    std::shared_ptr<cells::Cell<PanelRefreshSignalValue>> refreshSignal;
    std::shared_ptr<cells::Cell<cells::Shared<QList<Group>>>> groups;
    // NavigationAction.toPage.
    std::function<void(PageLabel)> toPage;
    // Whether the panel client holds a session token.
    std::function<bool()> hasSessionToken;
    // The remote configuration held, if any.
    std::function<std::optional<RemoteConfig>()> remoteConfig;
    // SystemAction.handleClose: hide or exit by minimizeOnExit.
    std::function<void()> handleClose;
    std::function<void(std::function<void()>)> afterNextFrame;
};

class HomePager : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Home)
    QML_SINGLETON
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY currentIndexChanged)
    Q_PROPERTY(QStringList builtPages READ builtPages NOTIFY builtPagesChanged)
    Q_PROPERTY(BuiltPagesModel *pages READ pages CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    static constexpr qint64 kColdStartFallbackMs = 8000;

    explicit HomePager(HomePagerDeps deps, QObject *parent = nullptr);
    ~HomePager() override;

    static HomePager *instance();
    static void setInstance(HomePager *pager);
    static HomePager *create(QQmlEngine *, QJSEngine *);

    // The subscription loader's side. Hooks may be set at any time before
    // start(); the loader checks isValid() before touching the page.
    void setLoaderHooks(HomeLoaderHooks hooks) { m_hooks = std::move(hooks); }
    bool isValid() const { return m_started && !m_disposed; }
    void setLoading(bool loading);

    // The pager's creation: initial page, the four watches, the post-frame
    // step and the fallback timer.
    void start();
    // Teardown: disposed, the loader disposed, watches closed, timer cancelled.
    void dispose();

    int currentIndex() const { return m_index; }
    QString currentLabel() const;
    QStringList builtPages() const { return m_built; }
    BuiltPagesModel *pages() { return &m_pagesModel; }

    // The view of a page (a QML file); pages without one show a placeholder
    // with the page's name. Registered once at start-up by the page's owner.
    static void registerPage(PageLabel label, const QUrl &source);
    static QUrl pageSource(const QString &label);
    // The page's name in the current language.
    Q_INVOKABLE static QString pageTitle(const QString &label);
    bool loading() const { return m_loading; }
    std::optional<qint64> lastHandledTick() const { return m_lastTick; }
    bool fallbackArmed() const;

    // The navigators the back action looks for: "<label>_navigator" for the
    // pages in the wide layout, "root" for the root navigator.
    static QString navigatorKey(PageLabel label);
    void registerNavigator(const QString &key, BackNavigator *navigator);
    void unregisterNavigator(const QString &key, BackNavigator *navigator);
    // The back action at the home page: pops the current page's navigator
    // (found by its navigator key) or, without one, the root navigator;
    // otherwise hides or exits through handleClose. mobile: the pages have
    // no navigators of their own.
    Q_INVOKABLE void back(bool mobile);
    // Tapping the overlay's backdrop.
    Q_INVOKABLE void hideLoading();

signals:
    void currentIndexChanged();
    void builtPagesChanged();
    void loadingChanged();

private:
    void jumpToLabel(PageLabel label);
    void jumpToIndex0();
    void onItemsChanged(const NavigationItemsState &previous, const NavigationItemsState &next);
    void onSignal(const PanelRefreshSignalValue &value);
    void afterFirstFrame();
    void armFallback();
    void onFallback();
    void markBuilt(PageLabel label);
    QList<NavigationItem> items() const;

    HomePagerDeps m_deps;
    HomeLoaderHooks m_hooks;
    bool m_started = false;
    bool m_disposed = false;
    bool m_loading = false;
    int m_index = 0;
    QStringList m_built;
    BuiltPagesModel m_pagesModel;
    std::optional<qint64> m_lastTick;
    std::unique_ptr<Timer> m_fallback;
    std::vector<cells::Subscription> m_watches;
    std::map<QString, BackNavigator *> m_navigators;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
