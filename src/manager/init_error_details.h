#pragma once
// The start-up error screen's copy: "=== ERROR ===\n", the error, "\n\n===
// STACK TRACE ===\n" and the stack trace, joined as they stand.

#include <QColor>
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
    // The stack trace box: grey 900 in dark mode, grey 200 in light mode,
    // outlined in mid grey at 50 %.
    Q_INVOKABLE static QColor stackBoxColor(bool dark) { return dark ? QColor(0x21, 0x21, 0x21) : QColor(0xEE, 0xEE, 0xEE); }
    Q_INVOKABLE static QColor stackBoxBorder() { return QColor(0x9E, 0x9E, 0x9E, 128); }
};
