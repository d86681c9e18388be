#pragma once
// What the 28-px header does to its window: a drag moves it, a double tap
// toggles maximising (full screen is left first).

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <QtQml/qqmlregistration.h>

class WindowCaption : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    using QObject::QObject;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    Q_INVOKABLE void startDrag();
    Q_INVOKABLE void toggleMaximized();

signals:
    void windowChanged();

private:
    QPointer<QQuickWindow> m_window;
};
