#pragma once
// QML access to the notice text rules (singleton NoticeText).

#include <QObject>
#include <QtQml/qqmlregistration.h>

class NoticeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit NoticeText(QObject *parent = nullptr) : QObject(parent) {}
    // A notice's content as HTML (Markdown converted, HTML as it is, plain
    // text as one paragraph).
    Q_INVOKABLE QString prepare(const QString &content) const;
};
