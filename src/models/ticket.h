#pragma once
// Support tickets and their conversation. Readers throw std::invalid_argument
// when a value has the wrong kind. Status: 0 open, 1 closed, 2 processed;
// level: 0 low, 1 medium, 2 high; replyStatus 1: support answered.

#include "foundation/json.h"

#include <QList>
#include <QString>

#include <optional>

struct TicketMessage {
    qint64 id = 0;
    qint64 userId = 0;
    qint64 ticketId = 0;
    QString message;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    bool isMe = false;

    static TicketMessage fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const TicketMessage &) const = default;
};

struct Ticket {
    qint64 id = 0;
    qint64 userId = 0;
    QString subject;
    qint64 level = 0;
    qint64 status = 0;
    qint64 replyStatus = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    // None when the answer carried no "message" list.
    std::optional<QList<TicketMessage>> messages;

    static Ticket fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const Ticket &) const = default;
};
