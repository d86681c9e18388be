/*
 * Reports presses and pointer exits of a whole window through an event filter on it. The filter
 * follows the item: each scene change moves it to the new window, and destruction removes it.
 * Events are only observed, so the window still handles them.
 */
#include "widgets/pointer_watch.h"

#include <QEvent>
#include <QQuickWindow>

WindowPointerWatch::WindowPointerWatch(QQuickItem *parent) : QQuickItem(parent) {}

WindowPointerWatch::~WindowPointerWatch()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void WindowPointerWatch::itemChange(ItemChange change, const ItemChangeData &value)
{
    // The base class needs to see each change as well, not just the scene changes used here.
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watch(value.window);
}

void WindowPointerWatch::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool WindowPointerWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            emit pointerPressed();
            break;
        case QEvent::Leave:
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            emit pointerLeft();
            break;
        default:
            break;
        }
    }
    return QQuickItem::eventFilter(watched, event);
}
