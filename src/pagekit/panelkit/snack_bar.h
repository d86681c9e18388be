#pragma once
// The window's snack bar as the store and account screens use it: one
// message at a time (a new one replaces the one shown and its countdown),
// shown for its duration on the process clock, plain, green or red, with an
// optional action that also closes it. The shell draws it from the properties.

#include "foundation/clock.h"
#include "pagekit/panelkit/app_seams.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>
#include <utility>

// The colour roles of a tone, background then text: success on the theme's
// success green, errors on the error colour, plain messages on a surface
// colour, primary on the primary colour ("success"/"onSuccess" are Theme
// colours, the others roles of the colour scheme).
std::pair<QString, QString> snackToneRoles(MessageTone tone);

// Where the bar goes (its top, in window coordinates): at the foot of the
// window, unless it would cover the span [avoidTop, avoidBottom] of the
// control that raised it; then just above that control.
double snackBarTop(double windowHeight, double barHeight, std::optional<std::pair<double, double>> avoid);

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
    // The tone's colour roles (see snackToneRoles).
    Q_PROPERTY(QString surfaceRole READ surfaceRole NOTIFY changed)
    Q_PROPERTY(QString contentRole READ contentRole NOTIFY changed)
public:
    static constexpr double kMargin = 16;
    static constexpr double kGap = 8;
    // Without an origin: the band around the last press that is kept clear.
    static constexpr double kPressBand = 28;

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
    QString surfaceRole() const { return snackToneRoles(m_message.tone).first; }
    QString contentRole() const { return snackToneRoles(m_message.tone).second; }

    // The bar's top for a window and bar height, clear of the control that
    // raised the shown message (taken when it was shown).
    Q_INVOKABLE double placeTop(double windowHeight, double barHeight) const;
    // The window whose presses are followed (the message's fallback origin).
    void watchWindow(QObject *window);

    // The action button: runs the action and closes the bar.
    Q_INVOKABLE void triggerAction();
    Q_INVOKABLE void dismiss() { hideCurrent(); }

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackMessage m_message;
    std::optional<QPointF> m_lastPress;
    std::optional<std::pair<double, double>> m_avoid;
    bool m_shown = false;
    std::unique_ptr<Timer> m_timer;
};
