/*
 * Forwards each shell request to the window or tray held in a QPointer, so a request made after
 * that object is destroyed finishes without effect.
 */
#include "manager/window_shell.h"

QCoro::Task<> WindowTrayShell::updateTray(Traffic traffic, TrayState state)
{
    if (m_tray)
        co_await m_tray->update(std::move(traffic), std::move(state));
}

QCoro::Task<> WindowTrayShell::shutdownTray()
{
    if (m_tray)
        co_await m_tray->shutdown();
}

QCoro::Task<> WindowTrayShell::showClosing()
{
    if (m_tray)
        co_await m_tray->showClosing();
}

QCoro::Task<> WindowTrayShell::back()
{
    co_await hideWindow();
}

QCoro::Task<> WindowTrayShell::hideWindow()
{
    if (!m_window)
        co_return;
    Promise<> hidden = m_window->hide();
    co_await hidden;
}

QCoro::Task<> WindowTrayShell::closeWindow()
{
    if (m_window)
        m_window->close();
    // This statement makes the function a coroutine; close() is called directly and nothing is
    // awaited.
    co_return;
}

std::optional<WindowProps> WindowTrayShell::captureNormalGeometry(const WindowProps &current)
{
    return m_window ? m_window->captureNormalGeometry(current) : std::nullopt;
}
