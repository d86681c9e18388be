#pragma once
// One ticket's conversation: the header, the messages, the reply being typed
// and the close action. While the ticket is open, the page is shown and the
// application is in the foreground it reloads silently every 8 s and asks
// the view to scroll to the end when the number of messages grew. Of loads
// that overlap, the latest started wins. Reply and close share one 2-s
// guard; a refused reply keeps the typed text, a refused close keeps the
// page open and polling.

#include "pages/tickets/ticket_rows.h"
#include "pages/tickets/ticket_rules.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class TicketDetailModel : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 ticketId READ ticketId WRITE setTicketId NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool hasTicket READ hasTicket NOTIFY stateChanged)
    Q_PROPERTY(QString subject READ subject NOTIFY stateChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(QString priorityText READ priorityText NOTIFY stateChanged)
    // 0 primary (shown on the surface), 1 secondary, 2 error.
    Q_PROPERTY(int levelTint READ levelTint NOTIFY stateChanged)
    Q_PROPERTY(QString createdText READ createdText NOTIFY stateChanged)
    Q_PROPERTY(bool hasMessages READ hasMessages NOTIFY stateChanged)
    Q_PROPERTY(TicketMessageRows *messages READ messages CONSTANT)
    Q_PROPERTY(bool submitting READ submitting NOTIFY stateChanged)
    Q_PROPERTY(QString replyText READ replyText WRITE setReplyText NOTIFY replyTextChanged)
public:
    explicit TicketDetailModel(QObject *parent = nullptr);
    // api: null takes the run's panelApi().
    TicketDetailModel(PanelApi *api, qint64 ticketId, QObject *parent = nullptr);
    ~TicketDetailModel() override;

    qint64 ticketId() const { return m_ticketId; }
    void setTicketId(qint64 id);
    bool loading() const { return m_loading; }
    bool hasError() const { return m_error.has_value(); }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasTicket() const { return m_ticket.has_value(); }
    QString subject() const { return m_ticket ? m_ticket->subject : QString(); }
    bool isOpen() const { return m_ticket && m_ticket->status == 0; }
    QString statusText() const;
    QString priorityText() const;
    int levelTint() const;
    QString createdText() const;
    bool hasMessages() const { return m_messages->rowCount() > 0; }
    TicketMessageRows *messages() const { return m_messages; }
    bool submitting() const { return m_submitting; }
    QString replyText() const { return m_replyText; }
    void setReplyText(const QString &text);

    const std::optional<Ticket> &ticket() const { return m_ticket; }
    int lastMessageCount() const { return m_lastMessageCount; }
    bool pollRunning() const;

    // The first load (once).
    Q_INVOKABLE void start();
    // Refresh, pull and retry.
    Q_INVOKABLE void refresh();
    // "Send" and the text field's send key.
    Q_INVOKABLE void submitReply();
    // The close action (no confirmation).
    Q_INVOKABLE void closeTicket();
    // Qt::ApplicationState: active starts the poll (a loaded open ticket),
    // inactive and suspended stop it, hidden changes nothing.
    Q_INVOKABLE void applicationStateChanged(int state);
    Q_INVOKABLE void dispose();

    QCoro::Task<> fetchTicketDetail(bool initial);
    QCoro::Task<> silentPoll();

signals:
    void replyTextChanged();
    // After the next frame, the view scrolls the conversation to its end.
    void scrollToEndRequested();
    // The page closes with this result (true after this page closed the ticket).
    void closeRequested(bool result);

private:
    void applyTicket(const Ticket &ticket);
    QCoro::Task<> runReply(QString text);
    QCoro::Task<> runClose();

    qint64 m_ticketId = 0;
    TicketMessageRows *m_messages;
    tickets::Poll m_poll;
    tickets::ActionGuard m_guard;
    std::optional<Ticket> m_ticket;
    std::optional<QString> m_error;
    QString m_replyText;
    quint64 m_generation = 0;
    int m_lastMessageCount = 0;
    bool m_started = false;
    bool m_loading = true;
    bool m_polling = false;
    bool m_submitting = false;
};
