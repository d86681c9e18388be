#pragma once
// The window's snack bar as the store and account screens use it: one
// message at a time (a new one replaces the one shown and its countdown),
// shown for its duration on the process clock, plain, green or red, with an
// optional action that also closes it. The shell draws it from the properties.

#include "foundation/clock.h"
#include "views/panelkit/app_seams.h"

#include <QColor>
#include <QObject>

#include <memory>

class SnackBarModel : public QObject, public Messenger {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // 0 plain, 1 success (green), 2 error (red), 3 primary, 4 alert (fixed red).
    Q_PROPERTY(int tone READ tone NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    // Stays until its action or a dismissal closes it.
    Q_PROPERTY(bool persistent READ persistent NOTIFY changed)
    // The alert tone's fixed colours.
    Q_PROPERTY(QColor alertColor READ alertColor CONSTANT)
    Q_PROPERTY(QColor alertTextColor READ alertTextColor CONSTANT)
public:
    explicit SnackBarModel(QObject *parent = nullptr);
    ~SnackBarModel() override;

    void show(SnackMessage message) override;
    void hideCurrent() override;

    bool shown() const { return m_shown; }
    QString text() const { return m_message.text; }
    int tone() const { return int(m_message.tone); }
    QString actionLabel() const { return m_message.actionLabel; }
    bool persistent() const { return m_message.persistent; }
    static constexpr QRgb kAlertColor = 0xFFF44336;
    QColor alertColor() const { return QColor::fromRgba(kAlertColor); }
    QColor alertTextColor() const { return QColor(Qt::white); }

    // The action button: runs the action and closes the bar.
    Q_INVOKABLE void triggerAction();
    Q_INVOKABLE void dismiss() { hideCurrent(); }

signals:
    void changed();

private:
    SnackMessage m_message;
    bool m_shown = false;
    std::unique_ptr<Timer> m_timer;
};
