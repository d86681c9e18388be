/*
 * Gathers cells, callbacks and managers behind one object that QML binds to. Getters read the
 * cells' current values, listeners made in the constructor turn cell changes into notify signals,
 * and calls from QML are forwarded to the injected targets. Dependencies may be absent: getters
 * then give a default and forwarded calls do nothing. A process-wide pointer hands the same object
 * to C++ and QML.
 */
#include "manager/shell_view.h"
#include "manager/window_manager.h"

#include "enums/enums.h"
#include "manager/app_state_manager.h"
#include "manager/theme_manager.h"

#include <QQmlEngine>
#include <QTimer>

namespace {
ShellView *g_shellView = nullptr;
}

ShellView::ShellView(ShellViewDeps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    if (m_deps.viewMode)
        m_watches.push_back(m_deps.viewMode->listen([this]() { emit layoutChanged(); }));
    if (m_deps.overlayTopOffset)
        m_watches.push_back(m_deps.overlayTopOffset->listen([this]() { emit layoutChanged(); }));
    if (m_deps.version)
        m_watches.push_back(m_deps.version->listen([this]() { emit layoutChanged(); }));
    if (m_deps.viewSize)
        m_watches.push_back(m_deps.viewSize->listen([this](const QSizeF &previous, const QSizeF &next) {
            // Only a crossing between empty and measured is signalled, since viewSizeEmpty is all
            // that depends on it: 0x0 to 800x600 emits, 800x600 to 900x600 does not.
            const bool wasEmpty = !(previous.width() > 0 && previous.height() > 0);
            const bool isEmpty = !(next.width() > 0 && next.height() > 0);
            if (wasEmpty != isEmpty)
                emit viewSizeChanged();
        }));
    if (m_deps.navigationState) {
        m_navigation.follow(m_deps.navigationState);
        m_watches.push_back(m_deps.navigationState->listen([this](const NavigationState &previous, const NavigationState &next) {
            // Changes to the items or the index alone reach views through the navigation model
            // instead.
            if (previous.pageLabel != next.pageLabel)
                emit currentPageChanged();
        }));
    }
}

ShellView::~ShellView()
{
    *m_alive = false;
    // The pointer may already name a newer instance, which the end of an older one must not clear.
    if (g_shellView == this)
        g_shellView = nullptr;
}

ShellView *ShellView::instance() { return g_shellView; }

void ShellView::setInstance(ShellView *view) { g_shellView = view; }

ShellView *ShellView::create(QQmlEngine *, QJSEngine *)
{
    if (!g_shellView)
        g_shellView = new ShellView(ShellViewDeps{}); // views without a root (tests)
    // Without this the QML engine would own the singleton and delete it along with itself, leaving
    // g_shellView dangling.
    QQmlEngine::setObjectOwnership(g_shellView, QQmlEngine::CppOwnership);
    return g_shellView;
}

bool ShellView::mobile() const { return m_deps.viewMode && m_deps.viewMode->value() == ViewMode::mobile; }

QString ShellView::viewModeName() const
{
    return m_deps.viewMode ? enumName(m_deps.viewMode->value()) : enumName(ViewMode::desktop);
}

bool ShellView::viewSizeEmpty() const
{
    if (!m_deps.viewSize)
        return true;
    const QSizeF size = m_deps.viewSize->value();
    return !(size.width() > 0 && size.height() > 0);
}

QString ShellView::currentPage() const
{
    return m_deps.navigationState ? enumName(m_deps.navigationState->value().pageLabel) : QString();
}

void ShellView::toPage(const QString &label)
{
    const auto page = enumFromWire<PageLabel>(label);
    // A label that matches no page is dropped silently.
    if (page && m_deps.toPage)
        m_deps.toPage(*page);
}

void ShellView::layout(double width, double height, double physicalWidth, double physicalHeight, double devicePixelRatio)
{
    if (m_deps.themeManager)
        m_deps.themeManager->layout(width, height, physicalWidth, physicalHeight, devicePixelRatio);
}

void ShellView::reportContentWidth(double width)
{
    // Repeated reports of one width schedule nothing. The width is remembered when reported, not
    // when written.
    if (m_lastContentWidth && *m_lastContentWidth == width)
        return;
    m_lastContentWidth = width;
    std::weak_ptr<bool> alive = m_alive;
    auto write = [this, alive, width]() {
        if (alive.expired() || !m_deps.sideWidth || !m_deps.viewSize)
            return;
        // The view width is read when the write runs, not when it was scheduled. A view of 1000
        // with content of 920 gives a side width of 80.
        m_deps.sideWidth->set(m_deps.viewSize->value().width() - width);
    };
    // The callback may be held past this object's life, so the closure carries the token and tests
    // it before using a member. Without a frame hook, the write waits for the event loop instead.
    if (m_deps.afterNextFrame)
        m_deps.afterNextFrame(std::move(write));
    else
        QTimer::singleShot(0, this, std::move(write));
}

void ShellView::hovered()
{
    if (m_deps.appStateManager)
        m_deps.appStateManager->hovered();
}

void ShellView::openSettings()
{
    if (m_deps.openSettings)
        m_deps.openSettings();
}

double ShellView::overlayTopOffset() const { return m_deps.overlayTopOffset ? m_deps.overlayTopOffset->value() : 56.0; }

// Depends on the version and the view mode; both cells emit layoutChanged, so the binding follows
// either.
bool ShellView::windowHeaderVisible() const
{
    return WindowHeaderRule::showsHeader(m_deps.version ? m_deps.version->value() : 0, mobile());
}

double ShellView::windowHeaderHeight() const { return WindowHeaderRule::kHeaderHeight; }
