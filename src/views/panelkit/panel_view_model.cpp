/*
 * Gates state changes, messages and failure reports by a mounted flag, which detach() and the
 * destructor clear for good. Work that finishes later checks a life() token taken before the wait.
 */
#include "views/panelkit/panel_view_model.h"
#include "l10n/follow_language.h"
#include "l10n/l10n.h"

#include "providers/actions/ui_actions.h"
#include "views/panelkit/error_funnel.h"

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
    if (!*m_mounted)
        return;
    *m_mounted = false;
    emit mountedChanged();
}

void PanelViewModel::safeSetState(std::function<void()> update, bool immediate)
{
    if (!mounted())
        return;
    // An immediate change runs and signals within this call, while others wait for the next frame.
    // Either way an empty update still signals, which forces a redraw.
    if (immediate) {
        if (update)
            update();
        emit stateChanged();
        return;
    }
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
    // No text means the user was sent to the login page, so there is nothing to show. The token is
    // tested first because the model may have gone during the wait.
    if (text && alive)
        showMessage(*text, MessageTone::error);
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
