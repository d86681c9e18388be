/*
 * Checks the three password fields, sends the change to the panel and, once it is accepted, clears
 * the local session and restarts at the gate. The setters take the typed text and refresh messages
 * already on show, while validate works out all three. submit guards the call and starts
 * handleSubmit, which then runs on its own. Messages are stored as rules over copied values, and
 * m_submitting keeps submit from starting a second change while one is under way.
 */
#include "pages/login/change_password_view_model.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/panel_api.h"

ChangePasswordViewModel::ChangePasswordViewModel(QObject *parent) : ChangePasswordViewModel(defaultDeps(), parent) {}

ChangePasswordViewModel::ChangePasswordViewModel(ChangePasswordDeps deps, QObject *parent)
    : SignInPageModel(parent), SignInSeams(std::move(deps))
{
}

QString ChangePasswordViewModel::currentPasswordMessage(const QString &value)
{
    return value.isEmpty() ? appLocalizations().pleaseInputCurrentPassword() : QString();
}

QString ChangePasswordViewModel::newPasswordMessage(const QString &value)
{
    if (value.isEmpty())
        return appLocalizations().pleaseInputNewPassword();
    // size() counts UTF-16 units and nothing is trimmed: "abcde" with 5 is refused, "abcdef" with
    // 6 passes.
    if (value.size() < kMinLength)
        return appLocalizations().passwordLengthCannotBeLessThan6();
    return QString();
}

QString ChangePasswordViewModel::confirmPasswordMessage(const QString &value, const QString &newPassword)
{
    // Tested first, so that two empty fields do not pass as a match.
    if (value.isEmpty())
        return appLocalizations().confirmNewPassword();
    if (value != newPassword)
        return appLocalizations().inputNewPasswordAgainError();
    return QString();
}

namespace {

// The checks' messages, put into words when read.
StatusText currentCheck(const QString &value)
{
    return ruleText([value] { return ChangePasswordViewModel::currentPasswordMessage(value); });
}
StatusText newCheck(const QString &value)
{
    return ruleText([value] { return ChangePasswordViewModel::newPasswordMessage(value); });
}
StatusText confirmCheck(const QString &value, const QString &newPassword)
{
    return ruleText([value, newPassword] { return ChangePasswordViewModel::confirmPasswordMessage(value, newPassword); });
}

} // namespace

// A field shows its message again while the user types once it showed one.
void ChangePasswordViewModel::setCurrentPassword(const QString &v)
{
    setTyped(m_current, v, m_currentError, [&v] { return currentCheck(v); });
}
void ChangePasswordViewModel::setNewPassword(const QString &v)
{
    // The confirm message on show carries a copy of the earlier new password, so it is rebuilt
    // against v. With "abcdef" in the confirm field, going from "abcde" to "abcdef" here clears
    // the mismatch at once.
    if (v != m_new && !confirmError().isEmpty())
        m_confirmError = confirmCheck(m_confirm, v);
    setTyped(m_new, v, m_newError, [&v] { return newCheck(v); });
}
void ChangePasswordViewModel::setConfirmPassword(const QString &v)
{
    setTyped(m_confirm, v, m_confirmError, [this, &v] { return confirmCheck(v, m_new); });
}

bool ChangePasswordViewModel::validate()
{
    m_currentError = currentCheck(m_current);
    m_newError = newCheck(m_new);
    m_confirmError = confirmCheck(m_confirm, m_new);
    emit fieldsChanged();
    return currentError().isEmpty() && newError().isEmpty() && confirmError().isEmpty();
}

void ChangePasswordViewModel::submit()
{
    // handleSubmit uses panel without testing it, so a null one has to stop here.
    if (m_disposed || m_submitting || !m_deps.panel)
        return;
    fireAndForget(handleSubmit(), QStringLiteral("change password"));
}

QCoro::Task<> ChangePasswordViewModel::handleSubmit()
{
    if (!validate())
        co_return;
    const auto alive = mountedCheck();
    m_submitting = true;
    emit stateChanged();
    // Copied into the coroutine because the page may close during a later wait. Cleanup that has
    // begun then goes on without touching members, and only the restart is left out.
    const QString newPassword = m_new;
    ChangePasswordDeps deps = m_deps;
    std::exception_ptr failure;
    try {
        const bool changed = co_await deps.panel->changePassword(m_current, m_new);
        if (changed && alive()) {
            if (deps.showSnackBar)
                deps.showSnackBar(appLocalizations().changePasswordSuccess(), 4000);
            co_await deps.panel->clearLocalPanelSession();
            if (deps.resetTicketUnread)
                deps.resetTicketUnread();
            co_await deps.panel->clearSubscriptionProfile();
            // The sign-in page offers the new password, never the old one.
            if (deps.rememberPassword && !deps.rememberPassword(newPassword) && deps.forgetPassword)
                deps.forgetPassword();
            if (deps.updateTray)
                deps.updateTray();
            if (alive() && deps.restartAtGate)
                deps.restartAtGate();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Members are left alone once the page is gone. That holds for a failure too: it is then
    // dropped without a message.
    if (!alive())
        co_return;
    if (failure && deps.showSnackBar)
        deps.showSnackBar(exceptionText(failure), 4000);
    m_submitting = false;
    emit stateChanged();
}
