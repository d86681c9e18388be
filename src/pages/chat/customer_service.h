#pragma once
// The one way the application opens its customer-service chat: the held
// remote configuration's "crisp" value picks the Crisp, Chatwoot or
// Salesmartly page, shown in a side sheet at most 450 wide (a pushed page in
// the mobile layout), or a snack bar says why none opens.

#include "models/subscribe_info.h"
#include "models/user_info.h"
#include "pages/chat/utils/chat_utils.h"

#include <QString>

#include <optional>

class QObject;
class ChatController;

// The controller of the chat a target opens (none for a target that opens none).
ChatController *makeChatController(const chat::CustomerServiceTarget &target, const std::optional<UserInfo> &user,
                                   const std::optional<SubscribeInfo> &subscription);
// The snack bar's text of a target that opens no chat.
QString customerServiceErrorText(const QString &errorKey);

// Opens the chat for the held service address; the sign-in page passes no user data.
void openCustomerService(QObject *context, const std::optional<SubscribeInfo> &subscription = std::nullopt,
                         const std::optional<UserInfo> &user = std::nullopt);
// Shows a chat's page framed with the "Online customer service" title.
void showCustomerServicePage(QObject *context, ChatController *controller);
