/*
 * Holds one process-wide set of chat services, which setCurrent replaces whole and current returns
 * by reference.
 */
#include "pages/chat/chat_services.h"

namespace {
ChatServices &chatServicesSlot()
{
    static ChatServices services;
    return services;
}
} // namespace

void ChatServices::setCurrent(ChatServices services) { chatServicesSlot() = std::move(services); }
const ChatServices &ChatServices::current() { return chatServicesSlot(); }
