/*
 * Passes window, tray and update calls on to whatever implementation is installed, and otherwise
 * falls back to the bare root window or the log. The choice is made afresh on each call, so
 * installing or removing an implementation affects the next call, not one already awaiting. The
 * update slot holds a plain pointer, so its target must outlive any call still suspended in it.
 */
#include "app/app_shell.h"

#include "foundation/logging.h"

namespace app_detail {

bool ShellSlot::hasWindow() const { return m_installed ? m_installed->hasWindow() : !m_window.isNull(); }

bool ShellSlot::hasTray() const { return m_installed && m_installed->hasTray(); }

QCoro::Task<> ShellSlot::updateTray(Traffic traffic, TrayState state)
{
    // The local copy lives in the coroutine frame and keeps the shell alive across the await, even
    // if install() replaces m_installed meanwhile.
    if (std::shared_ptr<DesktopShell> shell = m_installed) {
        QCoro::Task<> updating = shell->updateTray(std::move(traffic), std::move(state));
        co_await std::move(updating);
    }
}

QCoro::Task<> ShellSlot::shutdownTray()
{
    if (std::shared_ptr<DesktopShell> shell = m_installed) {
        QCoro::Task<> stopping = shell->shutdownTray();
        co_await std::move(stopping);
    }
}

QCoro::Task<> ShellSlot::back()
{
    if (std::shared_ptr<DesktopShell> shell = m_installed) {
        QCoro::Task<> going = shell->back();
        co_await std::move(going);
        // Returning here keeps the fallback from also hiding the root window.
        co_return;
    }
    if (m_window)
        m_window->hide();
}

QCoro::Task<> ShellSlot::hideWindow()
{
    if (std::shared_ptr<DesktopShell> shell = m_installed) {
        QCoro::Task<> hiding = shell->hideWindow();
        co_await std::move(hiding);
        co_return;
    }
    if (m_window)
        m_window->hide();
}

QCoro::Task<> ShellSlot::closeWindow()
{
    if (std::shared_ptr<DesktopShell> shell = m_installed) {
        QCoro::Task<> closing = shell->closeWindow();
        co_await std::move(closing);
        co_return;
    }
    // The window's close request is what starts the exit: the exit itself
    // only destroys it.
    if (QPointer<QQuickWindow> window = m_window) {
        // Cleared first, so hasWindow() is already false while hide() runs and a second close
        // finds nothing. deleteLater() leaves the deletion to the event loop, so window code still
        // on the stack can finish.
        m_window = nullptr;
        window->hide();
        window->deleteLater();
    }
}

std::optional<WindowProps> ShellSlot::captureNormalGeometry(const WindowProps &current)
{
    if (m_installed)
        return m_installed->captureNormalGeometry(current);
    if (!m_window)
        return std::nullopt;
    const Qt::WindowStates states = m_window->windowStates();
    // The states are flags that can combine, hence the mask: a maximized 1920x1080 window yields
    // nullopt, not 1920x1080 as its normal size.
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return std::nullopt;
    if (m_window->width() <= 0 || m_window->height() <= 0)
        return std::nullopt;
    // Starting from the caller's value keeps every field except width and height.
    WindowProps props = current;
    props.width = m_window->width();
    props.height = m_window->height();
    return props;
}

void UpdateUiSlot::showMessage(const QString &title, const QString &text)
{
    if (m_installed)
        m_installed->showMessage(title, text);
    else
        commonPrint().log(title + QStringLiteral(": ") + text, LogLevel::info);
}

void UpdateUiSlot::showMainWindow()
{
    // Calling an empty std::function would throw, so showWindow is tested first.
    if (m_installed)
        m_installed->showMainWindow();
    else if (showWindow)
        showWindow();
}

QCoro::Task<bool> UpdateUiSlot::showAppUpdateDiscoverDialog(QString body, bool force, QString version)
{
    if (UpdateUi *ui = m_installed) {
        QCoro::Task<bool> asking = ui->showAppUpdateDiscoverDialog(std::move(body), force, std::move(version));
        co_return co_await std::move(asking);
    }
    commonPrint().log(QStringLiteral("update available: ") + version, LogLevel::info);
    // With nobody to ask, the answer is false even when force is set.
    co_return false;
}

QCoro::Task<> UpdateUiSlot::handleAppUpdateDownload(QString url, bool force, QString version, QString sha256)
{
    if (UpdateUi *ui = m_installed) {
        QCoro::Task<> downloading = ui->handleAppUpdateDownload(std::move(url), force, std::move(version), std::move(sha256));
        co_await std::move(downloading);
    }
}

} // namespace app_detail
