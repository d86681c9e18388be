/*
 * Holds the steps the login page models share. Typed values pass through one setter that decides
 * when to recheck a message, and tasks are started through one gate that refuses a disposed page.
 * The human check runs before a submit and returns either values to send, a text to show, or the
 * news that the page is gone. Callbacks hold a QPointer to the model, since they can outlive it.
 */
#include "pages/login/sign_in_page_model.h"

#include "foundation/async.h"
#include "l10n/follow_language.h"
#include "l10n/l10n.h"
#include "pages/login/auth_page_ui.h"

#include <QPointer>

bool panelSwitchIsOne(const Json &map, const char *key)
{
    if (!map.is_object())
        return false;
    const auto it = map.find(key);
    // The number 1 or 1.0 is on; true, the string "1" and a missing key are off.
    return it != map.end() && it->is_number() && it->get<double>() == 1.0;
}

StatusText ruleText(std::function<QString()> rule)
{
    return StatusText([rule = std::move(rule)](const AppLocalizations &) { return rule(); });
}

StatusText messageIf(bool shown, QString (AppLocalizations::*message)() const)
{
    return shown ? StatusText(message) : StatusText(QString());
}

SignInPageModel::SignInPageModel(QObject *parent) : QObject(parent) { followLanguage(this); }

std::function<bool()> SignInPageModel::mountedCheck() const
{
    // The QPointer turns null when the model is destroyed, so the returned check can be called
    // after that and answers false.
    QPointer<const SignInPageModel> self(this);
    return [self]() { return self && !self->m_disposed; };
}

void SignInPageModel::startIf(bool ready, const std::function<QCoro::Task<>()> &start, const QString &name)
{
    if (m_disposed || !ready)
        return;
    // The callable is gone once this call returns. It should hand back a member task, as the
    // callers' lambdas do, and not be a coroutine that reads its own captures.
    fireAndForget(start(), name);
}

SignInPageModel::CodeCallbacks SignInPageModel::codeCallbacks(bool &sending, bool quietOnceDisposed)
{
    QPointer<SignInPageModel> self(this);
    auto hears = [self, quietOnceDisposed]() { return self && !(quietOnceDisposed && self->m_disposed); };
    CodeCallbacks callbacks;
    callbacks.onError = [self, hears](std::optional<StatusText> text) {
        if (!hears())
            return;
        self->m_errorText = std::move(text);
        self->changed();
    };
    // sending is held by reference and is written after self is tested, so it must be a member of
    // this same model.
    callbacks.onSending = [self, hears, &sending](bool on) {
        if (!hears())
            return;
        sending = on;
        self->changed();
    };
    return callbacks;
}

void SignInPageModel::setTyped(QString &field, const QString &value, StatusText &error, const std::function<StatusText()> &check, bool live)
{
    // An unchanged value announces nothing, so a page writing back what it just read causes no
    // further round.
    if (value == field)
        return;
    field = value;
    // With live false, a first keystroke in an empty field shows no message. After a submit showed
    // "required", the next change rechecks and can clear it.
    if (live || !error.text().isEmpty())
        error = check();
    emit fieldsChanged();
}

QCoro::Task<> SignInPageModel::loadCaptchaPicture(CaptchaFetch fetch, bool keepOnFailure, bool clearCode)
{
    QPointer<SignInPageModel> self(this);
    ImageCaptchaLoad load;
    load.alive = mountedCheck();
    load.fetch = std::move(fetch);
    load.keepOnFailure = keepOnFailure;
    // This callback and the two below use self untested, so they may run only while load.alive
    // holds.
    load.changed = [self]() { self->changed(); };
    if (clearCode)
        load.loaded = [self]() {
            self->m_captchaCode.clear();
            emit self->fieldsChanged();
        };
    load.failed = [self](std::exception_ptr error) { self->m_errorText = panelErrorStatus(error); };
    co_await loadImageCaptcha(&m_captcha, std::move(load));
}

QCoro::Task<SignInPageModel::HumanCheck> SignInPageModel::humanCheck(bool secondDialect, SwitchLoad loadSwitches, CaptchaFetch fetch,
                                                                     TurnstileDialog dialog)
{
    HumanCheck check;
    if (!secondDialect)
        co_return check;
    const auto alive = mountedCheck();
    if (loadSwitches) {
        auto loading = loadSwitches();
        co_await std::move(loading);
        if (!alive()) {
            check.gone = true;
            co_return check;
        }
    }
    // Read after the wait above, because loadSwitches may have just changed the switches.
    if (m_needsImageCaptcha) {
        check.usingImage = true;
        const QString typed = m_captchaCode.trimmed();
        // Needed even after the form's own check: that one ran before the switches were loaded and
        // may have skipped the captcha field.
        if (typed.isEmpty()) {
            check.stopText = StatusText(&AppLocalizations::pleaseInputAuthCaptcha);
            co_return check;
        }
        if (!m_captcha.id) {
            co_await loadCaptchaPicture(fetch, false, true);
            check.gone = !alive();
            if (check.gone)
                co_return check;
        }
        // Still no id means the load brought no picture, so there is nothing to match a code
        // against.
        if (!m_captcha.id) {
            check.stopText = StatusText(&AppLocalizations::captchaLoadFailedRefresh);
        } else {
            check.captcha = typed;
            check.captchaId = m_captcha.id;
        }
    } else if (m_needsTurnstile && !m_turnstileSiteKey.isEmpty()) {
        std::optional<QString> token;
        if (dialog)
            token = co_await dialog(this, m_turnstileSiteKey);
        check.gone = !alive();
        if (check.gone)
            co_return check;
        // No dialog seam, an unfinished dialog and an empty token all end here, and the submit
        // stops.
        if (!token || token->isEmpty())
            check.stopText = StatusText(&AppLocalizations::securityVerificationRequired);
        else
            check.cfToken = token;
    }
    co_return check;
}
