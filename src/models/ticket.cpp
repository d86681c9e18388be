/*
 * Converts support tickets and their messages between JSON and records. Reading is strict: the
 * object is checked first, then each field goes through a reader that is given the record and key
 * names for its error. A ticket reads its nested messages with the message reader, so one bad
 * message makes the whole ticket fail. Writing uses the same keys.
 */
#include "models/ticket.h"

#include "models/record_readers.h"

TicketMessage TicketMessage::fromJson(const Json &json)
{
    recordread::requireObject(json, "TicketMessage");
    TicketMessage m;
    m.id = recordread::number(json, "id", "TicketMessage");
    m.userId = recordread::number(json, "user_id", "TicketMessage");
    m.ticketId = recordread::number(json, "ticket_id", "TicketMessage");
    m.message = recordread::text(json, "message", "TicketMessage");
    m.createdAt = recordread::number(json, "created_at", "TicketMessage");
    m.updatedAt = recordread::number(json, "updated_at", "TicketMessage");
    m.isMe = recordread::boolean(json, "is_me", "TicketMessage");
    return m;
}

Json TicketMessage::toJson() const
{
    return Json{{"id", id}, {"user_id", userId}, {"ticket_id", ticketId}, {"message", message},
                {"created_at", createdAt}, {"updated_at", updatedAt}, {"is_me", isMe}};
}

Ticket Ticket::fromJson(const Json &json)
{
    recordread::requireObject(json, "Ticket");
    Ticket t;
    t.id = recordread::number(json, "id", "Ticket");
    t.userId = recordread::number(json, "user_id", "Ticket");
    t.subject = recordread::text(json, "subject", "Ticket");
    t.level = recordread::number(json, "level", "Ticket");
    t.status = recordread::number(json, "status", "Ticket");
    t.replyStatus = recordread::number(json, "reply_status", "Ticket");
    t.createdAt = recordread::number(json, "created_at", "Ticket");
    t.updatedAt = recordread::number(json, "updated_at", "Ticket");
    // The key "message" holds a list in a ticket but a text in a message. An empty array gives a
    // present, empty list, which differs from the none left when the field is not found.
    if (const Json *list = recordread::field(json, "message")) {
        if (!list->is_array())
            recordread::wrongKind("Ticket", "message", "a list");
        // Filled in the order received and moved into the ticket only once every item has been
        // read.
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
        // Null records that no list was loaded; an empty array would claim a conversation without
        // messages.
        out["message"] = nullptr;
    }
    return out;
}
