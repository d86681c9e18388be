#pragma once
// "Routes" in QML: the root route the window shows ("/" until the first
// route is chosen, then "/home" or "/login"). The sign-in pages replace it;
// "/register" and "/reset_password" are pushed over it as pages.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

class AppRoutes : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Routes)
    QML_SINGLETON
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
public:
    static AppRoutes *instance();
    static AppRoutes *create(QQmlEngine *, QJSEngine *);

    QString current() const { return m_current; }
    // The shown route becomes route (the one below it stays: "replace").
    Q_INVOKABLE void replace(const QString &route);
    // Route alone on the stack ("resetStack"): also closes pushed pages.
    Q_INVOKABLE void resetTo(const QString &route);
    // Pushes a page route over the current one.
    Q_INVOKABLE void push(const QString &route);

    // How a pushed route is shown; by default a placeholder page on the root navigator.
    static void setPushHandler(std::function<void(const QString &)> handler);
    // How pushed pages are closed on resetTo.
    static void setClearHandler(std::function<void()> handler);

signals:
    void currentChanged();

private:
    // Only the one instance (Qt 6.4 would construct a second one for QML
    // when a default constructor is public).
    AppRoutes() = default;
    QString m_current = QStringLiteral("/");
};
