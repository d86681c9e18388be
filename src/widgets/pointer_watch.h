#pragma once
// Follows the pointer of the window an item is in: a press anywhere in it,
// and the pointer leaving it (or the window losing activation). The root
// navigator closes tooltips on these, so a tooltip never outlives the press
// on its button or stays behind when the pointer has gone elsewhere.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class WindowPointerWatch : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit WindowPointerWatch(QQuickItem *parent = nullptr);
    ~WindowPointerWatch() override;

signals:
    void pointerPressed();
    void pointerLeft();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickWindow> m_window;
};
