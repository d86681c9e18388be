#pragma once
// Opens once the window that shows it has put out a frame with it: the parts
// of a page its first frame can do without (bound to `open`) are made right
// after that frame instead of before it.

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

class FirstFrameGate : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // False until the window showing the gate has swapped a frame since the
    // gate entered it; then true for good.
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
public:
    explicit FirstFrameGate(QQuickItem *parent = nullptr);
    ~FirstFrameGate() override;

    bool isOpen() const { return m_open; }

signals:
    void openChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void watch(QQuickWindow *window);
    void openNow();

    bool m_open = false;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frame;
};
