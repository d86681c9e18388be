#pragma once
// The change password page's state and rules: three password fields with
// their checks (nothing trimmed), the change, and after a success the end of
// the local session and a fresh start at "/" (the gate then opens sign-in).
// ChangePasswordPage.qml draws it.

#include "pages/login/sign_in_page_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

class PanelApi;

struct ChangePasswordDeps {
    PanelApi *panel = nullptr;
    std::function<void(const QString &text, qint64 durationMs)> showSnackBar;
    // No unread ticket, both counts back to -1.
    std::function<void()> resetTicketUnread;
    std::function<void()> updateTray;
    // The remembered sign-in password: true when the store accepted it.
    std::function<bool(const QString &password)> rememberPassword;
    std::function<void()> forgetPassword;
    // "/" with every route removed.
    std::function<void()> restartAtGate;
};

class ChangePasswordViewModel : public SignInPageModel, public SignInSeams<ChangePasswordDeps> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString currentError READ currentError NOTIFY fieldsChanged)
    Q_PROPERTY(QString newError READ newError NOTIFY fieldsChanged)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY fieldsChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY stateChanged)
public:
    static constexpr int kMinLength = 6;

    // Over the process-wide parts (setDefaultDeps); for QML.
    explicit ChangePasswordViewModel(QObject *parent = nullptr);
    ChangePasswordViewModel(ChangePasswordDeps deps, QObject *parent = nullptr);

    // The three checks; "" when the value passes.
    static QString currentPasswordMessage(const QString &value);
    static QString newPasswordMessage(const QString &value);
    static QString confirmPasswordMessage(const QString &value, const QString &newPassword);

    QString currentPassword() const { return m_current; }
    void setCurrentPassword(const QString &v);
    QString newPassword() const { return m_new; }
    void setNewPassword(const QString &v);
    QString confirmPassword() const { return m_confirm; }
    void setConfirmPassword(const QString &v);
    QString currentError() const { return m_currentError.text(); }
    QString newError() const { return m_newError.text(); }
    QString confirmError() const { return m_confirmError.text(); }
    bool submitting() const { return m_submitting; }

    Q_INVOKABLE bool validate();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void dispose() { m_disposed = true; }
    QCoro::Task<> handleSubmit();

private:
    QString m_current;
    QString m_new;
    QString m_confirm;
    StatusText m_currentError = QString();
    StatusText m_newError = QString();
    StatusText m_confirmError = QString();
    bool m_submitting = false;
};
