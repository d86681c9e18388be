#pragma once
// The checkout dialog's rules: the user who pays outside the app says the
// payment is made ("I have paid", checked with the owner's status function,
// then a 10-second countdown started once) or gives up ("Think again":
// checked first, then the cancel confirmation). No polling. The dialog
// closes itself (closeRequested) before it calls the owner's paid or cancel
// callback; once torn down nothing more is applied.

#include "pages/store/checkout_flow.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Timer;

class CheckoutDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the checkout")
    Q_PROPERTY(bool qrMode READ qrMode CONSTANT)
    // The body holds the QR code (QR mode with content, even empty).
    Q_PROPERTY(bool showsQrCode READ showsQrCode CONSTANT)
    Q_PROPERTY(QString qrContent READ qrContent CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    // What the status area shows (StatusArea).
    Q_PROPERTY(int statusArea READ statusArea NOTIFY changed)
    Q_PROPERTY(int countdown READ countdown NOTIFY changed)
    Q_PROPERTY(QString paidLabel READ paidLabel NOTIFY changed)
    Q_PROPERTY(bool paidEnabled READ paidEnabled NOTIFY changed)
    Q_PROPERTY(bool cancelEnabled READ cancelEnabled NOTIFY changed)
    Q_PROPERTY(bool confirmingCancel READ confirmingCancel NOTIFY changed)
    // The orange of the status note and the cancel confirmation.
    Q_PROPERTY(QColor warningColor READ warningColor CONSTANT)
public:
    enum StatusArea { None = 0, Checking = 1, Message = 2, ScanHint = 3 };
    Q_ENUM(StatusArea)
    static constexpr int kCountdownSeconds = 10;

    explicit CheckoutDialogModel(CheckoutDialogSetup setup, QObject *parent = nullptr);
    ~CheckoutDialogModel() override;

    bool qrMode() const { return m_setup.isQrCode; }
    bool showsQrCode() const { return m_setup.isQrCode && m_setup.qrCodeUrl.has_value(); }
    QString qrContent() const { return m_setup.qrCodeUrl.value_or(QString()); }
    QString title() const;
    bool checking() const { return m_checking; }
    QString statusMessage() const { return m_statusMessage.value_or(QString()); }
    int statusArea() const;
    int countdown() const { return m_countdown; }
    QString paidLabel() const;
    bool paidEnabled() const { return m_countdown <= 0 && !m_checking; }
    bool cancelEnabled() const { return !m_checking; }
    bool confirmingCancel() const { return m_confirmingCancel; }
    bool disposed() const { return m_disposed; }
    static QColor warningColor() { return QColor(0xFB, 0x8C, 0x00); }

    // "I have paid".
    Q_INVOKABLE void confirmPayment();
    // "Think again".
    Q_INVOKABLE void cancelPressed();
    // The cancel confirmation's answer: 1 continue cancel, 0 return, -1 dismissed.
    Q_INVOKABLE void answerCancelConfirm(int answer);
    // The dialog is gone: the countdown stops and later answers are dropped.
    Q_INVOKABLE void teardown();

signals:
    void changed();
    // The dialog closes itself (no result).
    void closeRequested();

private:
    QCoro::Task<> handleConfirmPayment();
    QCoro::Task<> handleCancelPressed();
    void startCountdownOnce();
    void safeSetState(const std::function<void()> &change);
    void close();
    void message(const QString &text);

    CheckoutDialogSetup m_setup;
    bool m_checking = false;
    bool m_disposed = false;
    bool m_closed = false;
    std::optional<QString> m_statusMessage;
    int m_countdown = 0;
    bool m_countdownStarted = false;
    std::unique_ptr<Timer> m_countdownTimer;
    bool m_confirmingCancel = false;
    // Copies of this flag outlive the model: a continuation tests it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
