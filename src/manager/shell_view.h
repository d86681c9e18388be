#pragma once
// "Shell" in QML: what the root view, the side bar and the tab bar bind to:
// the layout (mobile or not, measured or not), the navigation model, page
// switches, the view size and content width reports, and the hover wake-up.
// The composition root makes the one instance and installs it.

#include "manager/navigation_model.h"
#include "providers/cell.h"

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;
class ThemeManager;
class AppStateManager;

struct ShellViewDeps {
    std::shared_ptr<cells::Cell<QSizeF>> viewSize;
    std::shared_ptr<cells::Cell<ViewMode>> viewMode;
    std::shared_ptr<cells::Cell<double>> sideWidth;
    std::shared_ptr<cells::Cell<NavigationState>> navigationState;
    // NavigationAction.toPage.
    std::function<void(PageLabel)> toPage;
    std::function<void(std::function<void()>)> afterNextFrame;
    // overlayTopOffsetProvider and versionProvider (the OS's major version).
    std::shared_ptr<cells::Cell<double>> overlayTopOffset;
    std::shared_ptr<cells::Cell<int>> version;
    // Opens the tools page beside the pages (showExtend, at most 350 wide).
    std::function<void()> openSettings;
    ThemeManager *themeManager = nullptr;
    AppStateManager *appStateManager = nullptr;
};

class ShellView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON
    Q_PROPERTY(bool mobile READ mobile NOTIFY layoutChanged)
    Q_PROPERTY(QString viewMode READ viewModeName NOTIFY layoutChanged)
    Q_PROPERTY(bool viewSizeEmpty READ viewSizeEmpty NOTIFY viewSizeChanged)
    Q_PROPERTY(NavigationModel *navigation READ navigation CONSTANT)
    Q_PROPERTY(QString currentPage READ currentPage NOTIFY currentPageChanged)
    // Where overlays (the toasts) start below the top of the window.
    Q_PROPERTY(double overlayTopOffset READ overlayTopOffset NOTIFY layoutChanged)
    // The 28-px window header: only in the mobile layout above macOS 10.
    Q_PROPERTY(bool windowHeaderVisible READ windowHeaderVisible NOTIFY layoutChanged)
    Q_PROPERTY(double windowHeaderHeight READ windowHeaderHeight CONSTANT)
public:
    static constexpr double kSettingsWidth = 350;

    explicit ShellView(ShellViewDeps deps, QObject *parent = nullptr);
    ~ShellView() override;

    static ShellView *instance();
    static void setInstance(ShellView *view);
    static ShellView *create(QQmlEngine *, QJSEngine *);

    bool mobile() const;
    QString viewModeName() const;
    bool viewSizeEmpty() const;
    NavigationModel *navigation() { return &m_navigation; }
    QString currentPage() const;
    double overlayTopOffset() const;
    bool windowHeaderVisible() const;
    double windowHeaderHeight() const;

    // Asks for the page of that label (its name, e.g. "plans").
    Q_INVOKABLE void toPage(const QString &label);
    // The window content's size (ThemeManager's view size layout).
    Q_INVOKABLE void layout(double width, double height, double physicalWidth = 0, double physicalHeight = 0,
                            double devicePixelRatio = 0);
    // The page area's width beside the side bar: sideWidthProvider follows
    // after the next frame.
    Q_INVOKABLE void reportContentWidth(double width);
    Q_INVOKABLE void hovered();
    Q_INVOKABLE void openSettings();

signals:
    void layoutChanged();
    void viewSizeChanged();
    void currentPageChanged();

private:
    ShellViewDeps m_deps;
    NavigationModel m_navigation;
    std::optional<double> m_lastContentWidth;
    std::vector<cells::Subscription> m_watches;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
