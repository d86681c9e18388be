/*
 * Turns the browser's events and the user's answers into page state and signals for the view. Each
 * address reported by a navigation request, load start or load stop goes through one success
 * check, and the first match marks the payment handled and asks the page to close with true. State
 * changes end in update(), which recomputes the spinner and emits changed; progress steps have
 * their own signal. The closed and disposed flags are shared by the handlers, so events that
 * arrive late leave the result alone.
 */
#include "pages/store/payment_web_view_model.h"

#include "l10n/l10n.h"
#include "pagekit/panelkit/app_seams.h"
#include "pagekit/panelkit/web_navigation.h"

PaymentWebViewModel::PaymentWebViewModel(QUrl url, QObject *parent) : QObject(parent), m_url(std::move(url)) {}

bool PaymentWebViewModel::isPaymentSuccessUrl(const std::optional<QString> &url)
{
    if (!url || url->isEmpty())
        return false;
    // Lower-casing first lets the lower-case marks match any spelling, so
    // "TRADE_STATUS=TRADE_SUCCESS" in an address counts.
    const QString lower = url->toLower();
    for (const char *mark : {"/pay/success", "/payment/success", "/order/success", "success=1", "status=success",
                             "trade_status=trade_success", "resultcode=success"}) {
        if (lower.contains(QLatin1String(mark)))
            return true;
    }
    return false;
}

QString PaymentWebViewModel::featureLabel(int feature)
{
    const auto &t = appLocalizations();
    switch (feature) {
    case Camera: return t.webPermissionCamera();
    case Microphone: return t.webPermissionMicrophone();
    case CameraAndMicrophone: return t.webPermissionCameraAndMicrophone();
    case Location: return t.webPermissionLocation();
    case Notifications: return t.webPermissionNotifications();
    case ScreenCapture: return t.webPermissionScreen();
    default: return t.webPermissionDevice();
    }
}

void PaymentWebViewModel::update()
{
    // A snapshot, because loadProgress() does not come through here: a load that starts at 0.0
    // keeps the spinner on through its progress steps until the next update(), for example the one
    // in loadStopped().
    m_spinner = m_loading && !m_errorMessage && m_progress < 0.1;
    emit changed();
}

void PaymentWebViewModel::onUrlChanged(const QString &url)
{
    if (m_paymentHandled || m_disposed)
        return;
    if (!isPaymentSuccessUrl(url))
        return;
    m_paymentHandled = true;
    update();
    // The changed signal just emitted may lead a slot to call back(), which closes with true by
    // itself once the payment is handled; this test keeps closeRequested from going out a second
    // time.
    if (!m_closed) {
        m_closed = true;
        emit closeRequested(true);
    }
}

void PaymentWebViewModel::loadStarted(const QString &url)
{
    if (!m_disposed) {
        m_loading = true;
        m_progress = 0.0;
        emit progressChanged();
        update();
    }
    onUrlChanged(url);
}

void PaymentWebViewModel::loadProgress(int percent)
{
    if (m_disposed)
        return;
    m_progress = percent / 100.0;
    emit progressChanged();
}

void PaymentWebViewModel::loadStopped(const QString &url)
{
    if (!m_disposed) {
        m_loading = false;
        update();
    }
    onUrlChanged(url);
}

void PaymentWebViewModel::loadFailed(bool mainFrame, const QString &kind, const QString &description)
{
    if (!mainFrame || m_disposed)
        return;
    m_loading = false;
    // Keeps only the part after the last dot: "a.b.Timeout" gives "Timeout", and a kind without a
    // dot stays whole.
    const QString name = kind.section(QLatin1Char('.'), -1);
    m_errorMessage = name + QStringLiteral(": ") + description;
    update();
}

bool PaymentWebViewModel::navigationRequested(const QString &url)
{
    onUrlChanged(url);
    return true;
}

bool PaymentWebViewModel::allowNavigation(const QString &url, bool mainFrame)
{
    const QUrl target(url);
    switch (webNavigationFor(target, mainFrame)) {
    case WebNavigation::follow: return !m_disposed;
    case WebNavigation::openOutside:
        if (!m_disposed && appSeams().urlOpener)
            appSeams().urlOpener->open(target);
        return false;
    case WebNavigation::refuse: return false;
    }
    return false;
}

void PaymentWebViewModel::permissionRequested(const QString &origin, int feature)
{
    if (m_disposed) {
        // A request that arrives after teardown is still answered, with a refusal, so the asker is
        // not left waiting.
        emit permissionAnswered(origin, feature, false);
        return;
    }
    Permission p{origin, feature};
    if (m_permission) {
        // One request is shown at a time; later ones wait in order of arrival.
        m_waitingPermissions.append(p);
        return;
    }
    m_permission = p;
    update();
}

void PaymentWebViewModel::answerPermission(bool granted)
{
    if (!m_permission)
        return;
    // Copied before the slot is reused. The next waiting request is already in place when the
    // answer is emitted, so a slot that reacts to it sees the new state.
    const Permission p = *m_permission;
    m_permission.reset();
    if (!m_waitingPermissions.isEmpty())
        m_permission = m_waitingPermissions.takeFirst();
    update();
    emit permissionAnswered(p.origin, p.feature, granted);
}

void PaymentWebViewModel::back(bool canGoBack)
{
    if (m_disposed || m_closed)
        return;
    if (m_paymentHandled) {
        m_closed = true;
        emit closeRequested(true);
        return;
    }
    if (canGoBack) {
        emit goBackRequested();
        return;
    }
    if (m_askingLeave)
        return;
    m_askingLeave = true;
    update();
}

void PaymentWebViewModel::answerLeave(int action)
{
    if (!m_askingLeave)
        return;
    // Cleared for every answer, even on a page already closed. Cancel and -1 match neither branch
    // below, so they only put the dialog away.
    m_askingLeave = false;
    update();
    if (m_disposed || m_closed)
        return;
    if (action == Paid) {
        m_paymentHandled = true;
        update();
        m_closed = true;
        emit closeRequested(true);
    } else if (action == Leave) {
        m_closed = true;
        emit closeRequested(false);
    }
}

void PaymentWebViewModel::reload()
{
    if (m_disposed)
        return;
    // The error, loading flag and progress are all reset before update(), since the spinner is
    // computed from the three of them.
    m_errorMessage.reset();
    m_loading = true;
    m_progress = 0.0;
    emit progressChanged();
    update();
    emit reloadRequested();
}
