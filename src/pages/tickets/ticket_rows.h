#pragma once
// The rows of the ticket list and of a ticket's conversation, display-ready.
// A new list with the same ids in the same order updates the rows in place,
// so a silent reload keeps the list's position.

#include "models/ticket.h"

#include <QAbstractListModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class TicketRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows of a TicketListModel")
public:
    enum Roles {
        TicketId = Qt::UserRole + 1,
        Subject,
        PriorityText,
        Tint,
        Status,
        StatusText,
        IsOpen,
        CreatedText,
        LastMessage,
        NewReply,
    };
    Q_ENUM(Roles)

    // Follows the language: the rows are asked for their texts again.
    explicit TicketRows(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setTickets(const QList<Ticket> &tickets, const QSet<qint64> &newReplyIds);
    void setNewReplyIds(const QSet<qint64> &ids);
    const QList<Ticket> &tickets() const { return m_tickets; }

private:
    QList<Ticket> m_tickets;
    QSet<qint64> m_newReplyIds;
};

class TicketMessageRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows of a TicketDetailModel")
public:
    enum Roles { Text = Qt::UserRole + 1, TimeText, IsMe };
    Q_ENUM(Roles)

    // Follows the language, as TicketRows does.
    explicit TicketMessageRows(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appended messages are inserted; any other change rebuilds the rows.
    void setMessages(const QList<TicketMessage> &messages);

private:
    QList<TicketMessage> m_messages;
};
