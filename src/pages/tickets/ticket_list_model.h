#pragma once
// The ticket list's state: the tickets in the panel's order, the first load,
// refreshes, the error text, the create and close flows and the new-reply
// dots. While the page is shown and the application is in the foreground it
// reloads silently every 15 s: the poll starts after a successful first
// load and when the application returns to the foreground with tickets and
// no error; it stops when the application goes inactive or to the
// background and when the page goes. Create and close share one 2-s guard.
// Every loaded list feeds TicketUnreadState.

#include "pages/tickets/ticket_rows.h"
#include "pages/tickets/ticket_rules.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class TicketListModel : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY stateChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY stateChanged)
    Q_PROPERTY(TicketRows *tickets READ rows CONSTANT)
    // The draft the create dialog starts with (kept after a failed create).
    Q_PROPERTY(QString draftSubject READ draftSubject NOTIFY stateChanged)
    Q_PROPERTY(int draftLevel READ draftLevel NOTIFY stateChanged)
    Q_PROPERTY(QString draftContent READ draftContent NOTIFY stateChanged)
public:
    // Opens a ticket's conversation over context and completes when it closes.
    using DetailOpener = std::function<QCoro::Task<>(qint64 ticketId, QObject *context)>;
    static void setDefaultDetailOpener(DetailOpener opener);

    explicit TicketListModel(QObject *parent = nullptr);
    // api: null takes the run's panelApi(); opener: empty takes the default.
    TicketListModel(PanelApi *api, DetailOpener opener, QObject *parent = nullptr);
    ~TicketListModel() override;

    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    bool hasError() const { return m_error.has_value(); }
    QString errorText() const { return m_error.value_or(QString()); }
    bool empty() const { return m_rows->rowCount() == 0; }
    bool creating() const { return m_creating; }
    bool closing() const { return m_closing; }
    TicketRows *rows() const { return m_rows; }
    QString draftSubject() const { return m_draftSubject; }
    int draftLevel() const { return m_draftLevel; }
    QString draftContent() const { return m_draftContent; }

    const QList<Ticket> &tickets() const { return m_rows->tickets(); }
    const QSet<qint64> &newReplyIds() const { return m_newReplyIds; }
    bool pollRunning() const;
    bool fetching() const { return m_fetching; }
    bool silentPollInFlight() const { return m_polling; }

    // The first load (once).
    Q_INVOKABLE void start();
    // Refresh button, pull and retry: a load that is not the first.
    Q_INVOKABLE void refresh();
    // The floating button: asks for the create dialog (createDialogRequested).
    Q_INVOKABLE void createTicket();
    // The dialog's texts for a field, "" when valid.
    Q_INVOKABLE QString subjectError(const QString &subject) const;
    Q_INVOKABLE QString contentError(const QString &content) const;
    // "Create": false (and nothing happens) while a field is invalid;
    // otherwise sends the trimmed values and answers true (the dialog closes).
    Q_INVOKABLE bool submitCreate(const QString &subject, int level, const QString &content);
    // "Cancel" or any other dismissal of the dialog.
    Q_INVOKABLE void cancelCreate();
    // A card's close button: asks for the confirmation (closeConfirmRequested).
    Q_INVOKABLE void closeTicket(qint64 ticketId);
    Q_INVOKABLE void answerClose(qint64 ticketId, bool confirmed);
    // A tap on a card: clears its dot, opens the conversation and reloads
    // once it closes.
    Q_INVOKABLE void openTicket(qint64 ticketId, QObject *context = nullptr);
    // Qt::ApplicationState: active starts the poll (with tickets and no
    // error), inactive and suspended stop it, hidden changes nothing.
    Q_INVOKABLE void applicationStateChanged(int state);
    // The page goes: the poll stops, later answers change nothing.
    Q_INVOKABLE void dispose();

    QCoro::Task<> fetchTickets(bool initial);
    QCoro::Task<> silentPoll();

signals:
    void createDialogRequested();
    void closeConfirmRequested(qint64 ticketId);

private:
    void applyTickets(const QList<Ticket> &list, bool resetDots);
    QCoro::Task<> runCreate(QString subject, int level, QString content);
    QCoro::Task<> runClose(qint64 ticketId);
    QCoro::Task<> runOpen(qint64 ticketId, QObject *context);

    DetailOpener m_opener;
    TicketRows *m_rows;
    tickets::Poll m_poll;
    tickets::ActionGuard m_guard;
    QSet<qint64> m_newReplyIds;
    std::optional<QString> m_error;
    QString m_draftSubject;
    int m_draftLevel = 0;
    QString m_draftContent;
    quint64 m_generation = 0;
    bool m_started = false;
    bool m_loading = true;
    bool m_refreshing = false;
    bool m_fetching = false;
    bool m_polling = false;
    bool m_creating = false;
    bool m_closing = false;
};
