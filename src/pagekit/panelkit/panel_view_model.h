#pragma once
// The base of the store and account view models. A model lives with its
// page; once the page is gone (detach() or destruction) every continuation
// of its waits stops without a message or a change of state. Coroutines copy
// life() before a wait and test it after.

#include "pagekit/panelkit/app_seams.h"
#include "pagekit/panelkit/panel_api.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class PanelViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool mounted READ mounted NOTIFY mountedChanged)
public:
    // A shared flag: true while the page is shown.
    class Life {
    public:
        Life() = default;
        explicit Life(std::shared_ptr<const bool> flag) : m_flag(std::move(flag)) {}
        bool alive() const { return m_flag && *m_flag; }
        explicit operator bool() const { return alive(); }

    private:
        std::shared_ptr<const bool> m_flag;
    };

    // api: null takes the run's panelApi().
    explicit PanelViewModel(PanelApi *api = nullptr, QObject *parent = nullptr);
    ~PanelViewModel() override;

    bool mounted() const { return *m_mounted; }
    Life life() const { return Life(m_mounted); }
    // The page is gone: later continuations change nothing.
    Q_INVOKABLE void detach();

    // None when neither the constructor nor the run gave one.
    PanelApi *api() const { return m_api; }

    // Does nothing once the page is gone. immediate: applies update and
    // announces the change now; otherwise after the next frame, and only if
    // the page is then still shown.
    void safeSetState(std::function<void()> update, bool immediate);

    // A failed action: a lost session goes to sign-in and shows nothing;
    // any other failure is shown in the snack bar (red, 4 s) while the page
    // is shown. Never fails.
    QCoro::Task<> reportFailure(std::exception_ptr error);
    // Shows text in the snack bar while the page is shown.
    void showMessage(const QString &text, MessageTone tone = MessageTone::plain, qint64 durationMs = SnackMessage::kDefaultDurationMs);

protected:
    // The outline of a page's load: nothing when the page is gone or has no
    // panel; otherwise loading is set, error cleared and the change
    // announced before work runs (work applies its result and ends loading,
    // testing life() after its own waits). Gives work's failure; none when
    // work succeeded or did not run.
    struct LoadResult {
        std::exception_ptr failure;
    };
    QCoro::Task<LoadResult> load(bool &loading, std::optional<QString> &error, std::function<QCoro::Task<>(PanelApi &)> work);
    // A failed load's end through funnelError: while the page is shown and
    // the session is not lost, error takes the text and loading ends. Gives
    // that text; none for a lost session (the app goes to sign-in, the page
    // keeps loading) or for a page that is gone.
    QCoro::Task<std::optional<QString>> endFailedLoad(std::exception_ptr failure, bool &loading, std::optional<QString> &error);
    // A lost session goes to sign-in (awaited) and gives true; any other
    // failure gives false.
    QCoro::Task<bool> sendLostSessionToSignIn(std::exception_ptr failure);

    // Announces a change of the shown values while the page is shown.
    void changed()
    {
        if (mounted())
            emit stateChanged();
    }

signals:
    // Any shown value changed (the views re-read their properties).
    void stateChanged();
    void mountedChanged();

private:
    PanelApi *m_api;
    std::shared_ptr<bool> m_mounted = std::make_shared<bool>(true);
};
