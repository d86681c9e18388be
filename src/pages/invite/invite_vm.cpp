/*
 * Runs the invite page: invokables start coroutines that call the panel, store the replies in
 * members, refill the row models and then signal the page. Page loads report through changed(),
 * dialogs through dialogsChanged(), and the two action buttons through setBusy(). A Withdraw or
 * Transfer press runs one flow that opens its dialog and waits on a promise, which closing the
 * dialog or an accepted submission completes. Since the page can go away during any wait, flows
 * take a life token first and test it before touching members again.
 */
#include "pages/invite/invite_vm.h"
#include "pagekit/panelkit/list_view_state.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "pages/invite/invite_rules.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/panel_formats.h"

namespace {

qint64 inviteNowMs() { return Clock::instance().monotonicMs(); }

// With a guard of 2000 ms, a press at 1000 blocks others up to 2999 and one at 3000 passes. No
// earlier press means no guard.
bool guardedRecently(const std::optional<qint64> &last, qint64 guardMs)
{
    return last && inviteNowMs() - *last < guardMs;
}

} // namespace

int InviteVM::view() const
{
    // m_response is not cleared by a later load, so the page counts as having no data only until
    // the first successful one.
    return listview::shown(m_isLoading, m_errorMessage.has_value(), !hasData());
}

int InviteVM::commissionView() const
{
    return listview::shown(m_isLoadingCommissions, m_commissionError.has_value(), commissionCount() == 0);
}

InviteVM::InviteVM(PanelApi *api, QObject *parent)
    : PanelViewModel(api, parent),
      m_codes({"code", "createdText"}),
      m_commissions({"createdText", "orderAmountText", "commissionText"})
{
    // Asks api() of the base class, because the constructor's own parameter is null when QML
    // creates the model. Commission rows hold finished money texts and must be rebuilt when the
    // symbol changes; balances and statistics are formatted on each read, so the signal is enough
    // for them.
    if (auto *panel = this->api())
        cells::watchWhileAlive(this, panel->currencySymbol(), [this](const QString &) {
            fillCommissions();
            changed();
        });
}

InviteVM::~InviteVM()
{
    // Flows waiting on a dialog end (and find the page gone).
    m_withdrawClosed.complete();
    m_transferClosed.complete();
}

void InviteVM::dialogsChanged()
{
    // One signal covers the Withdraw, Transfer and QR dialogs, so several fields can be set first
    // and announced together.
    if (mounted())
        emit dialogChanged();
}

QString InviteVM::currencySymbolText() const { return shownCurrencySymbol(api()); }

QString InviteVM::money(qint64 cents) const { return formatMoney(cents, currencySymbolText()); }

QString InviteVM::balanceText() const { return m_userInfo ? money(m_userInfo->balance) : QString(); }
QString InviteVM::commissionBalanceText() const { return m_userInfo ? money(m_userInfo->commissionBalance) : QString(); }

QString InviteVM::dialogBalanceLine() const
{
    return appLocalizations().currentCommissionBalance() + QLatin1Char(':') + money(m_userInfo ? m_userInfo->commissionBalance : 0);
}

QStringList InviteVM::statTexts() const
{
    const InviteStatTexts t = inviteStatTexts(m_response ? m_response->stat : QList<qint64>(), currencySymbolText());
    // The order is that of the cards, not of the panel's list: the rate from position 3 comes
    // second. Before the first load all four read as dashes.
    return {t.inviteCount, t.commissionRate, t.totalCommission, t.pendingCommission};
}

void InviteVM::fillCodes()
{
    QList<QVariantMap> rows;
    QHash<qint64, int> seen;
    if (m_response)
        for (const auto &c : m_response->codes) {
            // The counter keeps keys unique when an id repeats: ids 7, 7, 9 give "7#0", "7#1",
            // "9#0".
            const QString key = QString::number(c.id) + QLatin1Char('#') + QString::number(seen[c.id]++);
            rows.append({{QStringLiteral("key"), key},
                         {QStringLiteral("code"), c.code},
                         {QStringLiteral("createdText"), formatLocalDate(c.createdAt, QStringLiteral("yyyy-MM-dd HH:mm"))}});
        }
    m_codes.setRows(std::move(rows));
}

void InviteVM::fillCommissions()
{
    QList<QVariantMap> rows;
    QHash<qint64, int> seen;
    if (m_commissionResponse)
        for (const auto &r : m_commissionResponse->data) {
            const QString key = QString::number(r.id) + QLatin1Char('#') + QString::number(seen[r.id]++);
            // Amounts become text here with the current symbol, which is why a symbol change has
            // to run this method again.
            rows.append({{QStringLiteral("key"), key},
                         {QStringLiteral("createdText"), formatLocalDate(r.createdAt, QStringLiteral("yyyy-MM-dd HH:mm"))},
                         {QStringLiteral("orderAmountText"), money(r.orderAmount)},
                         {QStringLiteral("commissionText"), money(r.getAmount)}});
        }
    m_commissions.setRows(std::move(rows));
}

// ---- loads ----

QCoro::Task<> InviteVM::fetchData()
{
    auto loading = load(m_isLoading, m_errorMessage, [this](PanelApi &panel) -> QCoro::Task<> {
        const Life alive = life();
        // Both replies are kept in locals until the second has arrived, so a failure of either
        // leaves the codes and account already shown untouched.
        InviteCodeResponse codes = co_await panel.fetchInviteCodes();
        UserInfoResponse account = co_await panel.fetchUserInfo();
        if (!alive)
            co_return;
        m_response = std::move(codes);
        m_userInfo = std::move(account.data);
        // Cleared before changed(), so the page goes from loading to content in one update.
        m_isLoading = false;
        fillCodes();
        changed();
    });
    const std::exception_ptr failure = (co_await std::move(loading)).failure;
    if (failure)
        co_await endFailedLoad(failure, m_isLoading, m_errorMessage);
}

QCoro::Task<> InviteVM::fetchCommissionRecords()
{
    auto alive = life();
    auto loading = load(m_isLoadingCommissions, m_commissionError, [this, alive](PanelApi &panel) -> QCoro::Task<> {
        CommissionRecordsResponse records = co_await panel.fetchCommissionDetails();
        if (!alive)
            co_return;
        m_commissionResponse = std::move(records);
        m_isLoadingCommissions = false;
        fillCommissions();
        changed();
    });
    const std::exception_ptr failure = (co_await std::move(loading)).failure;
    if (!failure)
        co_return;
    // The records load handles its failure itself, so it needs its own life check after this wait.
    const std::optional<QString> text = co_await funnelError(*api(), failure);
    if (!alive)
        co_return;
    // A lost session shows nothing here: the app is on its way to sign-in.
    m_commissionError = text.value_or(QString());
    // An empty text must become no error at all, because commissionView() tests whether a value is
    // present, not what it says.
    if (m_commissionError->isEmpty())
        m_commissionError.reset();
    m_isLoadingCommissions = false;
    changed();
}

QCoro::Task<> InviteVM::createInviteCode()
{
    const auto &t = appLocalizations();
    if (guardedRecently(m_lastCreateMs, kCreateGuardMs)) {
        showMessage(t.createInviteCodeBusy());
        co_return;
    }
    // Stamped before the request, so a failed creation also holds off the next try for 3 seconds.
    m_lastCreateMs = inviteNowMs();
    auto alive = life();
    if (!alive || !api())
        co_return;
    auto creating = load(m_isLoading, m_errorMessage, [](PanelApi &panel) -> QCoro::Task<> { co_await panel.createInviteCode(); });
    const std::exception_ptr failure = (co_await std::move(creating)).failure;
    if (!failure) {
        // The list is reloaded first, so the new code can be on screen when the message appears. A
        // failed reload does not change the message, because the code itself was created.
        co_await fetchData();
        if (alive)
            showMessage(t.createInviteCodeSuccess(), MessageTone::success);
        co_return;
    }
    const std::optional<QString> text = co_await endFailedLoad(failure, m_isLoading, m_errorMessage);
    if (text)
        showMessage(t.createInviteCodeFailed() + QStringLiteral(": ") + *text, MessageTone::error);
}

QCoro::Task<> InviteVM::handlePullRefresh()
{
    auto alive = life();
    // A second pull during a running one is dropped, so the flag is cleared only by the pull that
    // set it.
    if (!alive || m_pullRefreshing)
        co_return;
    m_pullRefreshing = true;
    changed();
    co_await fetchData();
    // The life test must come first, since m_commissionResponse belongs to a model that may be
    // gone. Records never opened are not fetched here.
    if (alive && m_commissionResponse)
        co_await fetchCommissionRecords();
    if (!alive)
        co_return;
    m_pullRefreshing = false;
    changed();
}

// ---- copy and QR ----

void InviteVM::copyCode(const QString &code)
{
    const auto &t = appLocalizations();
    auto *panel = api();
    const auto config = panel ? panel->remoteConfig() : nullptr;
    // Without a configuration it is unknown whether a link or the bare code should be copied, so
    // nothing is copied.
    if (!config) {
        showMessage(t.copyInviteCodeFailed() + QStringLiteral(": ") + t.cannotGetConfigError(), MessageTone::error);
        return;
    }
    const QString text = inviteCopyText(code, *config, panel->currentApiBaseUrl());
    Clipboard *clipboard = appSeams().clipboard;
    if (!clipboard || !clipboard->setText(text)) {
        showMessage(t.copyInviteCodeFailed(), MessageTone::error);
        return;
    }
    showMessage(t.copyInviteCodeSuccess(), MessageTone::success);
}

void InviteVM::openQr(const QString &code, bool dark, const QColor &surface, const QColor &outline)
{
    auto *panel = api();
    const auto config = panel ? panel->remoteConfig() : nullptr;
    m_qrCode = code;
    // Unlike a copy, this works without a configuration: the link then comes from the API address,
    // or the QR code holds just the invite code.
    m_qrLink = generateInviteLink(code, config.get(), panel ? panel->currentApiBaseUrl() : std::nullopt);
    InviteQrStyle style;
    if (dark) {
        style.box = surface;
        style.modules = Qt::white;
    }
    style.outline = outline;
    // A text that cannot be encoded leaves a null image; with the dialog open, that makes
    // qrFailed() true.
    m_qrImage = renderInviteQrBox(m_qrLink, style).value_or(QImage());
    m_qrOpen = true;
    dialogsChanged();
}

void InviteVM::closeQr()
{
    if (!m_qrOpen)
        return;
    m_qrOpen = false;
    m_qrImage = QImage();
    dialogsChanged();
}

void InviteVM::saveQr()
{
    if (!m_qrOpen || m_qrImage.isNull())
        return;
    const auto &t = appLocalizations();
    const QByteArray png = inviteQrPng(m_qrImage);
    if (png.isEmpty())
        return;
    AppCore *core = appSeams().appCore;
    std::optional<QString> place;
    QString error;
    try {
        // Thrown inside the try so that a missing core reaches the user through the same error
        // path as a failed save.
        if (!core)
            throwError(MessageException(t.saveFailed()));
        place = core->saveFile(QStringLiteral("invite_code_") + m_qrCode + QStringLiteral(".png"), png);
    } catch (...) {
        error = userErrorText(std::current_exception());
    }
    // Tested again after the save: once the page or the dialog has gone, no outcome is shown.
    if (!mounted() || !m_qrOpen)
        return;
    // From here there are three outcomes: an error text, a returned place, or neither, which is
    // reported as a failure without a reason.
    closeQr();
    if (!error.isEmpty())
        showMessage(t.saveFailed() + QStringLiteral(": ") + error, MessageTone::error);
    else if (place)
        showMessage(t.saveSuccess(), MessageTone::success);
    else
        showMessage(t.saveFailed(), MessageTone::error);
}

// ---- Withdraw and Transfer ----

void InviteVM::setBusy(bool &flag, bool on)
{
    if (flag == on)
        return;
    flag = on;
    if (mounted())
        emit busyChanged();
}

// A button's press: refused within its guard after the last press and while
// its flow runs; busy until the flow (its dialog included) ends.
QCoro::Task<> InviteVM::runGuardedButton(std::optional<qint64> &lastPressMs, bool &busy, QCoro::Task<> (InviteVM::*flow)(), const char *what)
{
    // The guard is tested before the busy flag, so a quick second press gets a message, while a
    // press after 2 seconds with the dialog still open is ignored silently.
    if (guardedRecently(lastPressMs, kActionGuardMs)) {
        showMessage(appLocalizations().operationTooFrequent(), MessageTone::plain, kTooFrequentMessageMs);
        co_return;
    }
    if (busy)
        co_return;
    auto alive = life();
    // Only an accepted press is stamped; refused ones do not extend the guard.
    lastPressMs = inviteNowMs();
    setBusy(busy, true);
    try {
        co_await (this->*flow)();
    } catch (...) {
        commonPrint().log(QLatin1String(what) + QStringLiteral(" flow failed: ") + exceptionText(std::current_exception()));
    }
    // busy refers to a member of this model, so it may be written only while the model lives.
    // Catching above makes sure a failed flow still frees the button.
    if (alive)
        setBusy(busy, false);
}

QCoro::Task<> InviteVM::handleWithdrawButtonClick()
{
    return runGuardedButton(m_lastWithdrawMs, m_isWithdrawing, &InviteVM::showWithdrawDialog, "withdraw");
}

QCoro::Task<> InviteVM::handleTransferButtonClick()
{
    // the second dialect's servers have no transfer: nothing to open
    if (!transferOffered())
        co_return;
    co_await runGuardedButton(m_lastTransferMs, m_isTransferring, &InviteVM::showTransferDialog, "transfer");
}

QCoro::Task<> InviteVM::showWithdrawDialog()
{
    const auto &t = appLocalizations();
    auto alive = life();
    auto *panel = api();
    if (!alive || !panel)
        co_return;
    std::optional<QStringList> methods;
    Json config;
    std::exception_ptr failure;
    try {
        config = co_await panel->fetchWithdrawConfig();
        methods = withdrawMethodsFrom(config);
        // A malformed configuration is turned into a failure, so it takes the same reporting path
        // as a failed request.
        if (!methods)
            failure = std::make_exception_ptr(MessageException(t.getWithdrawConfigFailedFormatError()));
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled after the try block because C++ does not allow co_await inside a catch handler.
    if (failure) {
        const std::optional<QString> text = co_await funnelError(*panel, failure);
        if (alive && text)
            showMessage(t.getWithdrawConfigFailed() + QLatin1Char(':') + *text, MessageTone::error);
        co_return;
    }
    if (!alive)
        co_return;
    // A list with entries wins over the free text flag. An empty list opens the dialog only when
    // the flag is true; otherwise the user is told that withdrawal is disabled.
    const bool freeText = methods->isEmpty() && withdrawTakesFreeText(config);
    if (methods->isEmpty() && !freeText) {
        showMessage(t.disableWithdraw());
        co_return;
    }
    m_withdrawFreeText = freeText;
    m_methods = *methods;
    m_selectedMethod = 0;
    m_accountError.clear();
    m_withdrawSubmitting = false;
    // Each opening needs a new promise: the one from the last opening is already completed and
    // would end the wait below at once.
    m_withdrawClosed = Promise<>();
    m_withdrawOpen = true;
    dialogsChanged();
    // Waiting here keeps runGuardedButton() suspended, so the button stays busy for as long as the
    // dialog is open.
    co_await m_withdrawClosed.settled();
}

// With no panel the transfer counts as offered; only a panel of the second dialect hides it.
bool InviteVM::transferOffered() const { return !(api() && api()->isSecondDialect()); }

QString InviteVM::accountPlaceholder() const
{
    const auto &t = appLocalizations();
    return m_withdrawFreeText ? t.withdrawContentHint() : t.collectionAccount();
}

QCoro::Task<> InviteVM::showTransferDialog()
{
    if (!life())
        co_return;
    m_transferSubmitting = false;
    m_transferClosed = Promise<>();
    m_transferOpen = true;
    dialogsChanged();
    co_await m_transferClosed.settled();
}

void InviteVM::closeWithdrawDialog()
{
    // A running application keeps its dialog, so its outcome is always shown.
    if (!m_withdrawOpen || m_withdrawSubmitting)
        return;
    m_withdrawOpen = false;
    dialogsChanged();
    // Completed last, so the flow that resumes finds the dialog already closed.
    m_withdrawClosed.complete();
}

void InviteVM::closeTransferDialog()
{
    if (!m_transferOpen || m_transferSubmitting)
        return;
    m_transferOpen = false;
    dialogsChanged();
    m_transferClosed.complete();
}

void InviteVM::selectMethod(int index)
{
    // Also covers free text mode, where the list is empty and every index is out of range.
    if (index < 0 || index >= m_methods.size())
        return;
    m_selectedMethod = index;
    m_accountError.clear();
    dialogsChanged();
}

void InviteVM::accountEdited()
{
    // Leaves early so that typing without a shown error sends no signal.
    if (m_accountError.isEmpty())
        return;
    m_accountError.clear();
    dialogsChanged();
}

// One dialog's submission once its input is checked: the dialog stays open
// and busy while the panel answers; an accepted submission closes it, shows
// success and reloads the page; a refusal or failure shows its message and
// leaves the dialog open for another try.
QCoro::Task<> InviteVM::runDialogSubmission(DialogSubmission dialog, QCoro::Task<bool> action)
{
    auto alive = life();
    auto *panel = api();
    std::exception_ptr failure;
    bool accepted = false;
    try {
        accepted = co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<QString> text;
    // The panel is used unchecked here; both callers return early when it is null.
    if (failure)
        text = co_await funnelError(*panel, failure);
    // Life is tested first because the pointers in dialog lead to members of this model.
    if (!alive || !*dialog.open)
        co_return;
    *dialog.submitting = false;
    if (!failure && accepted) {
        *dialog.open = false;
        dialogsChanged();
        dialog.closed->complete();
        showMessage(dialog.successText, MessageTone::success);
        // Started without waiting, so the dialog's end does not depend on the reload that brings
        // the new balance.
        fireAndForget(fetchData(), QStringLiteral("invite page reload"));
        co_return;
    }
    dialogsChanged();
    // A plain refusal has no detail to add. A failure for which funnelError() gives no text shows
    // nothing, but the dialog can be used again.
    if (!failure)
        showMessage(dialog.failedText, MessageTone::error);
    else if (text)
        showMessage(dialog.failedText + dialog.separator + *text, MessageTone::error);
}

QCoro::Task<> InviteVM::submitWithdraw(QString input)
{
    const auto &t = appLocalizations();
    auto *panel = api();
    if (!life() || !panel || !m_withdrawOpen || m_withdrawSubmitting)
        co_return;
    const QString account = input.trimmed();
    if (account.isEmpty()) {
        m_accountError = t.pleaseInputCollectionAccount();
        dialogsChanged();
        co_return;
    }
    // In free text mode the list is empty, so value() yields an empty method and the account text
    // carries everything.
    const QString method = m_methods.value(m_selectedMethod);
    // Set before the request is made: from here a second confirmation returns early and the dialog
    // refuses to close.
    m_withdrawSubmitting = true;
    m_accountError.clear();
    dialogsChanged();
    co_await runDialogSubmission({&m_withdrawOpen, &m_withdrawSubmitting, &m_withdrawClosed, t.withdrawSubmit(), t.withdrawFailed(), QStringLiteral(":")},
                                 panel->submitWithdraw(account, method));
}

QCoro::Task<> InviteVM::submitTransfer(QString input)
{
    const auto &t = appLocalizations();
    auto *panel = api();
    if (!life() || !panel || !m_transferOpen || m_transferSubmitting)
        co_return;
    // With no account held the balance counts as 0, so every amount is refused.
    const TransferAmount amount = parseTransferAmount(input, m_userInfo ? m_userInfo->commissionBalance : 0);
    if (!amount.cents) {
        showMessage(amount.error, MessageTone::error);
        co_return;
    }
    m_transferSubmitting = true;
    dialogsChanged();
    co_await runDialogSubmission({&m_transferOpen, &m_transferSubmitting, &m_transferClosed, t.transferSuccess(), t.transferFailed(), QStringLiteral(": ")},
                                 panel->transferCommission(*amount.cents));
}

// ---- invokables ----

void InviteVM::start()
{
    // Later calls do nothing, so showing the page again does not repeat the first load.
    if (m_started)
        return;
    m_started = true;
    reload();
}

void InviteVM::reload() { fireAndForget(fetchData(), QStringLiteral("invite page load")); }

void InviteVM::refresh()
{
    if (!refreshEnabled())
        return;
    // Records are reloaded only if they were loaded before. Both loads are started together, while
    // a pull runs them one after the other.
    const bool withRecords = m_commissionResponse.has_value();
    fireAndForget(fetchData(), QStringLiteral("invite page load"));
    if (withRecords)
        fireAndForget(fetchCommissionRecords(), QStringLiteral("commission load"));
}

void InviteVM::pullRefresh() { fireAndForget(handlePullRefresh(), QStringLiteral("invite page pull")); }
void InviteVM::reloadCommissions() { fireAndForget(fetchCommissionRecords(), QStringLiteral("commission load")); }

void InviteVM::selectTab(int index)
{
    // Both the tab bar and the swiped view report a change; it counts once.
    if (index < 0 || index > 1 || index == m_currentTab)
        return;
    m_currentTab = index;
    changed();
    // A failed first load leaves no response, so choosing the tab again retries it.
    if (index == 1 && !m_commissionResponse)
        reloadCommissions();
}

void InviteVM::createCode() { fireAndForget(createInviteCode(), QStringLiteral("invite code creation")); }
void InviteVM::withdraw() { fireAndForget(handleWithdrawButtonClick(), QStringLiteral("withdraw")); }
void InviteVM::transfer() { fireAndForget(handleTransferButtonClick(), QStringLiteral("transfer")); }
// submitWithdraw() takes its text by value, so the coroutine keeps its own copy after this
// reference has ended; the transfer below works the same way.
void InviteVM::confirmWithdraw(const QString &account) { fireAndForget(submitWithdraw(account), QStringLiteral("withdraw application")); }
void InviteVM::confirmTransfer(const QString &amount) { fireAndForget(submitTransfer(amount), QStringLiteral("commission transfer")); }
