#include "pages/dashboard/first_frame_gate.h"

#include <QQuickWindow>

FirstFrameGate::FirstFrameGate(QQuickItem *parent) : QQuickItem(parent)
{
    // Made with a parent already in a window, the scene change reached only
    // the base class: the window is taken on the event loop's next turn.
    if (parent)
        QMetaObject::invokeMethod(this, [this]() { watch(window()); }, Qt::QueuedConnection);
}

FirstFrameGate::~FirstFrameGate() { QObject::disconnect(m_frame); }

void FirstFrameGate::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemSceneChange)
        watch(data.window);
    QQuickItem::itemChange(change, data);
}

void FirstFrameGate::watch(QQuickWindow *window)
{
    if (m_open || window == m_window)
        return;
    QObject::disconnect(m_frame);
    m_window = window;
    if (!window)
        return;
    // The swap may be reported from the render thread: the gate opens on the
    // GUI thread, on the event loop's next turn after that frame.
    m_frame = connect(window, &QQuickWindow::frameSwapped, this, &FirstFrameGate::openNow, Qt::QueuedConnection);
    window->update();
}

void FirstFrameGate::openNow()
{
    if (m_open)
        return;
    QObject::disconnect(m_frame);
    m_open = true;
    emit openChanged();
}
