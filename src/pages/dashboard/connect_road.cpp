/*
 * Runs the dashboard's two tap actions as coroutines: starting or stopping the connection, and
 * restarting the core after a confirmation. Both copy what they need later before they first
 * suspend, because the road may be destroyed while they wait. An exception from the awaited start,
 * stop or restart is stored, turned into text, logged as a warning and shown as a toast.
 */
#include "pages/dashboard/connect_road.h"

#include "common/global_state.h"
#include "foundation/async.h"
#include "foundation/logging.h"
#include "foundation/timing.h"
#include "l10n/error_texts.h"
#include "l10n/l10n.h"

DashboardRoad::DashboardRoad(DashboardRoadDeps deps) : m_deps(std::move(deps)) {}

// A waiting coroutine shares ownership of this flag, so it can still read it after the road is
// gone.
DashboardRoad::~DashboardRoad() { *m_alive = false; }

void DashboardRoad::toast(const QString &text) const
{
    if (m_deps.toast)
        m_deps.toast(text);
    else
        globalState().showNotifier(text);
}

QCoro::Task<> DashboardRoad::quickConnectTap(bool wasRunning)
{
    if (!wasRunning) {
        if (!m_deps.canConnect()) {
            // blockedMessage may be unset, and calling an empty std::function throws, so it is
            // tested first. The no-plan text covers both an unset function and an answer without a
            // value.
            const std::optional<QString> reason = m_deps.blockedMessage ? m_deps.blockedMessage() : std::nullopt;
            toast(reason.value_or(appLocalizations().noPlan()));
            co_return;
        }
        if (!m_deps.networkSetting->value().systemProxy) {
            m_deps.networkSetting->update([](const NetworkProps &props) -> std::optional<NetworkProps> {
                NetworkProps next = props;
                next.systemProxy = true;
                return next;
            });
        }
    }
    // Cancelled before the new request, so that an older delayed status change cannot run after
    // this tap and undo it.
    debouncer().cancel(TaskKey(FunctionTag::updateStatus));
    // The road's owner may go while the start runs; the toast texts need
    // nothing of it, so the deps are copied.
    const auto toastFn = m_deps.toast;
    std::exception_ptr error;
    try {
        auto changing = m_deps.updateStatus(!wasRunning);
        co_await std::move(changing);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        const QString text = userFacingErrorMessage(error, appLocalizations());
        commonPrint().log(QStringLiteral("dashboard ") + (wasRunning ? QStringLiteral("stop") : QStringLiteral("start")) +
                              QStringLiteral(" failed: ") + text,
                          LogLevel::warning);
        // toast() would read m_deps, which may be gone after the await; only the local copy is
        // used here.
        if (toastFn)
            toastFn(text);
        else
            globalState().showNotifier(text);
    }
}

QCoro::Task<> DashboardRoad::coreStatusTap()
{
    const CoreStatus status = m_deps.coreStatus();
    if (status == CoreStatus::connecting)
        co_return;
    const QString message =
        status == CoreStatus::connected ? appLocalizations().forceRestartCoreTip() : appLocalizations().restartCoreTip();
    const std::shared_ptr<bool> alive = m_alive;
    const auto toastFn = m_deps.toast;
    const auto restart = m_deps.restartCore;
    auto asking = m_deps.confirm(message);
    const std::optional<bool> answer = co_await std::move(asking);
    // A dismissed dialog (no value) and a cancelled one (false) both differ from true and stop
    // here. The flag is read after the wait, before anything is restarted.
    if (answer != true || !*alive)
        co_return;
    std::exception_ptr error;
    bool restarted = false;
    try {
        auto restarting = restart();
        restarted = co_await std::move(restarting);
    } catch (...) {
        error = std::current_exception();
    }
    // Failure comes in two forms: an exception, or a plain false, which carries no message and so
    // gets the core status text.
    if (!error && restarted)
        co_return;
    const QString text = error ? userFacingErrorMessage(error, appLocalizations()) : appLocalizations().coreStatus() +
                                                                                          QStringLiteral(": ") +
                                                                                          appLocalizations().disconnected();
    commonPrint().log(QStringLiteral("dashboard core restart failed: ") + text, LogLevel::warning);
    if (toastFn)
        toastFn(text);
    else
        globalState().showNotifier(text);
}

void DashboardRoad::onQuickConnectTap(bool wasRunning)
{
    fireAndForget(quickConnectTap(wasRunning), QStringLiteral("dashboard connect"));
}

void DashboardRoad::onCoreStatusTap() { fireAndForget(coreStatusTap(), QStringLiteral("dashboard core restart")); }
