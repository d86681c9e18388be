#pragma once
// The update flow's snack bar: one plain message at the foot of the window
// for 3 s; a newer message replaces the shown one and starts the time again.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Timer;

class SnackBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
public:
    static constexpr qint64 kDurationMs = 3000;

    explicit SnackBar(QObject *parent = nullptr);
    ~SnackBar() override;

    QString text() const { return m_text; }
    bool shown() const { return m_shown; }

    // An empty text shows nothing.
    Q_INVOKABLE void show(const QString &text);
    Q_INVOKABLE void hide();

signals:
    void changed();

private:
    QString m_text;
    bool m_shown = false;
    std::unique_ptr<Timer> m_timer;
};
