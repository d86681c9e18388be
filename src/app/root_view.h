#pragma once
// The application's QML root: the shell's root view, and the pages it can
// open at start.

#include <QUrl>

#include <memory>

class Bootstrap;
class DashboardModel;
class DashboardRoot;
class QQmlApplicationEngine;
class ShellRoot;
class Theme;
struct ViewOptions;

// The loaded root view; keeps the shell alive for the run.
class RootView {
public:
    RootView();
    RootView(RootView &&) noexcept;
    RootView &operator=(RootView &&) noexcept;
    ~RootView();

    bool loaded() const { return m_loaded; }
    ShellRoot *shell() const { return m_shell.get(); }
    // The home page's dashboard model and its parts (the shell only).
    DashboardModel *dashboard() const;
    DashboardRoot *dashboardRoot() const { return m_dashboard.get(); }

private:
    friend RootView loadRootView(QQmlApplicationEngine &, Bootstrap &, Theme *, const ViewOptions &);
    bool m_loaded = false;
    // Goes after the shell (members are destroyed in reverse order).
    std::unique_ptr<DashboardRoot> m_dashboard;
    std::unique_ptr<ShellRoot> m_shell;
};

// True for a page the app opens at start (--page): "home", "login" or a
// page label of the home page. The gallery's pages are tools/view-gallery's.
bool isAppPage(const QString &page);

// Loads the root view (its window created hidden) with the view options as
// its initial properties, then starts the attach phase after the shell's
// post-frame start. Not loaded when nothing could be loaded.
RootView loadRootView(QQmlApplicationEngine &engine, Bootstrap &bootstrap, Theme *theme, const ViewOptions &options);
