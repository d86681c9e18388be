/*
 * Serves tickets and the messages of one ticket to QML as two flat, read-only list models. The
 * setters take a complete new list, compare it with the stored one and signal either a narrow
 * change (rows updated or appended) or a full reset. Texts are not stored: data() formats them
 * through the tickets functions at each request, so after a language change it is enough that
 * views ask again.
 */
#include "pages/tickets/ticket_rows.h"

#include "l10n/follow_language.h"
#include "pages/tickets/ticket_rules.h"

#include <algorithm>

TicketRows::TicketRows(QObject *parent) : QAbstractListModel(parent) { followLanguage(this); }

int TicketRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_tickets.size()); }

QVariant TicketRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Ticket &t = m_tickets.at(index.row());
    switch (role) {
    case TicketId: return t.id;
    case Subject: return t.subject;
    case PriorityText: return tickets::priorityText(t.level);
    case Tint: return int(tickets::levelTint(t.level));
    case Status: return t.status;
    case StatusText: return tickets::statusText(t.status);
    // Only status 0 counts as open; a processed ticket (2) and a closed one (1) both answer false.
    case IsOpen: return t.status == 0;
    case CreatedText: return tickets::listTimeText(t.createdAt);
    case LastMessage: return tickets::lastMessageText(t);
    case NewReply: return m_newReplyIds.contains(t.id);
    default: return {};
    }
}

QHash<int, QByteArray> TicketRows::roleNames() const
{
    return {{TicketId, "ticketId"},       {Subject, "subject"},         {PriorityText, "priorityText"}, {Tint, "tint"},
            {Status, "status"},           {StatusText, "statusText"},   {IsOpen, "isOpen"},             {CreatedText, "createdText"},
            {LastMessage, "lastMessage"}, {NewReply, "newReply"}};
}

void TicketRows::setTickets(const QList<Ticket> &list, const QSet<qint64> &newReplyIds)
{
    // The size test comes first because the loop reads both lists at the same position. Two empty
    // lists count as equal, so no reset is sent for them.
    bool sameIds = list.size() == m_tickets.size();
    for (qsizetype i = 0; sameIds && i < list.size(); ++i)
        sameIds = list.at(i).id == m_tickets.at(i).id;
    if (!sameIds) {
        beginResetModel();
        m_tickets = list;
        m_newReplyIds = newReplyIds;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        const bool dotChanged = m_newReplyIds.contains(list.at(i).id) != newReplyIds.contains(list.at(i).id);
        if (list.at(i) == m_tickets.at(i) && !dotChanged)
            continue;
        m_tickets[i] = list.at(i);
        m_newReplyIds = newReplyIds;
        emit dataChanged(index(int(i)), index(int(i)));
    }
    m_newReplyIds = newReplyIds;
}

// Hands the model its own list, so the ids match and the reset branch cannot be taken: views keep
// their position.
void TicketRows::setNewReplyIds(const QSet<qint64> &ids) { setTickets(m_tickets, ids); }

TicketMessageRows::TicketMessageRows(QObject *parent) : QAbstractListModel(parent) { followLanguage(this); }

int TicketMessageRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_messages.size()); }

QVariant TicketMessageRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TicketMessage &m = m_messages.at(index.row());
    switch (role) {
    case Text: return m.message;
    case TimeText: return tickets::conversationTimeText(m.createdAt);
    case IsMe: return m.isMe;
    default: return {};
    }
}

QHash<int, QByteArray> TicketMessageRows::roleNames() const { return {{Text, "text"}, {TimeText, "timeText"}, {IsMe, "isMe"}}; }

void TicketMessageRows::setMessages(const QList<TicketMessage> &messages)
{
    const qsizetype old = m_messages.size();
    // std::equal reads as many elements from the new list as the old one holds, so the size test
    // must precede it. An empty old list is a prefix of any list, which makes the first load an
    // insert.
    const bool appended = messages.size() >= old && std::equal(m_messages.cbegin(), m_messages.cend(), messages.cbegin());
    if (!appended) {
        beginResetModel();
        m_messages = messages;
        endResetModel();
        return;
    }
    // Without this return an unchanged list would announce the rows old to old - 1, a range that
    // beginInsertRows does not accept.
    if (messages.size() == old)
        return;
    // The last row is inclusive: going from 3 messages to 5 announces rows 3 to 4.
    beginInsertRows(QModelIndex(), int(old), int(messages.size() - 1));
    m_messages = messages;
    endInsertRows();
}
