/*
 * Hands the header's gestures to a window held by QPointer, so they do nothing once it is
 * destroyed.
 */
#include "manager/window_caption.h"

#include "tray/window_control.h"

void WindowCaption::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    emit windowChanged();
}

void WindowCaption::startDrag()
{
    if (m_window)
        m_window->startSystemMove();
}

void WindowCaption::toggleMaximized()
{
    if (!m_window)
        return;
    // Both wrappers live only for this call.
    QtWindowControl control(m_window);
    AppWindow facade(&control, AppWindowHooks{});
    facade.toggleMaximized();
}
