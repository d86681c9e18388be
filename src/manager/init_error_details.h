#pragma once
// The start-up error screen's copy: "=== ERROR ===\n", the error, "\n\n===
// STACK TRACE ===\n" and the stack trace, joined as they stand.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class InitErrorDetails : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString copyText(const QString &error, const QString &stack);
    // Puts copyText on the clipboard.
    Q_INVOKABLE void copy(const QString &error, const QString &stack) const;
};
