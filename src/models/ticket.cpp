#include "models/ticket.h"

#include "models/record_readers.h"

using namespace recordread;

TicketMessage TicketMessage::fromJson(const Json &json)
{
    requireObject(json, "TicketMessage");
    TicketMessage m;
    m.id = number(json, "id", "TicketMessage");
    m.userId = number(json, "user_id", "TicketMessage");
    m.ticketId = number(json, "ticket_id", "TicketMessage");
    m.message = text(json, "message", "TicketMessage");
    m.createdAt = number(json, "created_at", "TicketMessage");
    m.updatedAt = number(json, "updated_at", "TicketMessage");
    m.isMe = boolean(json, "is_me", "TicketMessage");
    return m;
}

Json TicketMessage::toJson() const
{
    return Json{{"id", id}, {"user_id", userId}, {"ticket_id", ticketId}, {"message", message},
                {"created_at", createdAt}, {"updated_at", updatedAt}, {"is_me", isMe}};
}

Ticket Ticket::fromJson(const Json &json)
{
    requireObject(json, "Ticket");
    Ticket t;
    t.id = number(json, "id", "Ticket");
    t.userId = number(json, "user_id", "Ticket");
    t.subject = text(json, "subject", "Ticket");
    t.level = number(json, "level", "Ticket");
    t.status = number(json, "status", "Ticket");
    t.replyStatus = number(json, "reply_status", "Ticket");
    t.createdAt = number(json, "created_at", "Ticket");
    t.updatedAt = number(json, "updated_at", "Ticket");
    if (const Json *list = field(json, "message")) {
        if (!list->is_array())
            wrongKind("Ticket", "message", "a list");
        QList<TicketMessage> messages;
        for (const Json &item : *list)
            messages.push_back(TicketMessage::fromJson(item));
        t.messages = std::move(messages);
    }
    return t;
}

Json Ticket::toJson() const
{
    Json out{{"id", id}, {"user_id", userId}, {"subject", subject}, {"level", level}, {"status", status},
             {"reply_status", replyStatus}, {"created_at", createdAt}, {"updated_at", updatedAt}};
    if (messages) {
        Json list = Json::array();
        for (const auto &m : *messages)
            list.push_back(m.toJson());
        out["message"] = list;
    } else {
        out["message"] = nullptr;
    }
    return out;
}
