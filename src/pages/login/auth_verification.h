#pragma once
// The e-mail code step shared by registration and password reset: the
// 60-second countdown that blocks a new request after a successful one, and
// the sending step that reports every outcome through the page's callbacks.

#include "foundation/clock.h"
#include "l10n/status_text.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class EmailCountdownController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    // The send button's label: "59s" while counting, else "Send".
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY secondsLeftChanged)
public:
    static constexpr int kSeconds = 60;

    explicit EmailCountdownController(QObject *parent = nullptr);
    ~EmailCountdownController() override;

    // Starts or restarts the countdown at 60 (one timer at a time).
    Q_INVOKABLE void start();
    Q_INVOKABLE void dispose();
    bool isActive() const { return m_active; }
    int secondsLeft() const { return m_secondsLeft; }
    QString buttonLabel() const;
    // The send button is enabled: no countdown and no request in flight.
    Q_INVOKABLE bool canSend(bool sending) const { return !m_active && !sending; }

signals:
    void secondsLeftChanged();
    void activeChanged();

private:
    void tick();
    void setActive(bool active);

    int m_secondsLeft = 0;
    bool m_active = false;
    std::unique_ptr<Timer> m_timer;
};

// What the sending step reaches: the panel's request and the window's snack bar.
struct EmailCodeServices {
    std::function<QCoro::Task<>(QString email, bool forPasswordReset)> sendEmailVerify;
    std::function<void(const QString &text, qint64 durationMs)> showSnackBar;

    static void setDefault(EmailCodeServices services);
    static const EmailCodeServices &defaults();
};

// Never fails. page is the page's own object: once it is gone (the page was
// closed) neither callback is called any more. An empty address (not
// trimmed here) gives emptyEmailMessage or "Please input email address".
// The messages are put into words when read.
QCoro::Task<> sendAuthEmailVerificationCode(QObject *page, EmailCountdownController *countdown, QString email,
                                            std::function<void(std::optional<StatusText>)> onError, std::function<void(bool)> onSending,
                                            std::optional<StatusText> emptyEmailMessage = std::nullopt, bool forPasswordReset = false,
                                            EmailCodeServices services = EmailCodeServices::defaults());
