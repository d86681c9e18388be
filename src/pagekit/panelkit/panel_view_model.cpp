/*
 * Keeps page work from touching a model that is gone. The mounted flag is shared with every Life
 * copy, so a resumed coroutine can test it even after the model is destroyed. load() hands a
 * failure back as a value, which endFailedLoad() can turn into the page's error text;
 * reportFailure() shows a failed action in the snack bar instead.
 */
#include "pagekit/panelkit/panel_view_model.h"
#include "l10n/follow_language.h"
#include "l10n/l10n.h"

#include "providers/actions/ui_actions.h"
#include "pagekit/panelkit/error_funnel.h"

// The panel is resolved once, here; a later setPanelApi() does not reach an existing model.
PanelViewModel::PanelViewModel(PanelApi *api, QObject *parent) : QObject(parent), m_api(api ? api : panelApi())
{
    // Texts are read in the language of the moment: a change redraws them.
    followLanguage(this);
}

PanelViewModel::~PanelViewModel()
{
    *m_mounted = false;
}

void PanelViewModel::detach()
{
    // A repeated call emits no second mountedChanged.
    if (!*m_mounted)
        return;
    *m_mounted = false;
    emit mountedChanged();
}

void PanelViewModel::safeSetState(std::function<void()> update, bool immediate)
{
    if (!mounted())
        return;
    if (immediate) {
        if (update)
            update();
        emit stateChanged();
        return;
    }
    // Taken now because this may dangle by the next frame; the callback tests it before using any
    // member.
    const Life alive = life();
    ThemeAction::afterNextFrameRun([this, alive, update = std::move(update)]() {
        if (!alive)
            return;
        if (update)
            update();
        emit stateChanged();
    });
}

QCoro::Task<> PanelViewModel::reportFailure(std::exception_ptr error)
{
    if (!m_api)
        co_return;
    const Life alive = life();
    const std::optional<QString> text = co_await funnelError(*m_api, std::move(error));
    // No text means nothing to show, as for a lost session. alive is tested first, since
    // showMessage() reads the model.
    if (text && alive)
        showMessage(*text, MessageTone::error);
}

QCoro::Task<PanelViewModel::LoadResult> PanelViewModel::load(bool &loading, std::optional<QString> &error, std::function<QCoro::Task<>(PanelApi &)> work)
{
    const Life alive = life();
    if (!alive || !m_api)
        co_return LoadResult{};
    loading = true;
    error.reset();
    changed();
    std::exception_ptr failure;
    try {
        // work stays in this coroutine's frame until the task ends, so a coroutine lambda's
        // captures remain valid across its waits.
        auto run = work(*m_api);
        co_await std::move(run);
    } catch (...) {
        // Kept for after the handler, where co_await is not allowed. Nothing below touches the
        // model, which may be gone by now.
        failure = std::current_exception();
    }
    co_return LoadResult{failure};
}

QCoro::Task<std::optional<QString>> PanelViewModel::endFailedLoad(std::exception_ptr failure, bool &loading, std::optional<QString> &error)
{
    const Life alive = life();
    // Needs a panel; a failure from load() implies one.
    auto funnel = funnelError(*m_api, std::move(failure));
    const std::optional<QString> text = co_await std::move(funnel);
    // Tested before error and loading are written, as these references may belong to a destroyed
    // model.
    if (!alive || !text)
        co_return std::nullopt;
    error = *text;
    loading = false;
    changed();
    co_return text;
}

QCoro::Task<bool> PanelViewModel::sendLostSessionToSignIn(std::exception_ptr failure)
{
    if (!PanelApi::isSessionInvalidApiError(failure))
        co_return false;
    // The model may go during this wait, so callers test life() before using it again.
    co_await m_api->navigateToLoginAfterSessionExpired();
    co_return true;
}

void PanelViewModel::showMessage(const QString &text, MessageTone tone, qint64 durationMs)
{
    if (!mounted())
        return;
    if (auto *messenger = appSeams().messenger) {
        SnackMessage message;
        message.text = text;
        message.tone = tone;
        message.durationMs = durationMs;
        messenger->show(std::move(message));
    }
}
