#pragma once
// "PageNavigator" in QML: registers a StackView with the home page under a
// navigator key ("<label>_navigator" for a page, "root" for the root), so
// the back action finds the navigator of the page shown.

#include "pages/home_pager.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class PageNavigator : public QObject, public BackNavigator {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QObject *stack READ stack WRITE setStack NOTIFY stackChanged)
public:
    explicit PageNavigator(QObject *parent = nullptr) : QObject(parent) {}
    ~PageNavigator() override;

    QString key() const { return m_key; }
    void setKey(const QString &key);
    QObject *stack() const { return m_stack; }
    void setStack(QObject *stack);

    // A StackView can pop while it holds more than its first page.
    bool canPop() const override;
    void pop() override;

signals:
    void keyChanged();
    void stackChanged();
    // The QML side pops its StackView (StackView.pop takes script arguments).
    void popRequested();

private:
    QString m_key;
    QPointer<QObject> m_stack;
};
