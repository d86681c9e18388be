/*
 * Turns the held configuration value into a chat target, the target into a controller and the
 * controller into a page in a side sheet. A target that yields no controller ends the flow early
 * with a snack bar text chosen by its error key. Nothing is fetched here, so the outcome depends
 * on the configuration held at the moment of the call.
 */
#include "pages/chat/customer_service.h"

#include "foundation/async.h"
#include "l10n/l10n.h"
#include "pages/chat/chat_controller.h"
#include "pages/chat/chat_services.h"
#include "pagekit/webgate/web_gate.h"
#include "widgets/dialogs.h"

#include <QQmlEngine>

ChatController *makeChatController(const chat::CustomerServiceTarget &target, const std::optional<UserInfo> &user,
                                   const std::optional<SubscribeInfo> &subscription)
{
    using Kind = chat::CustomerServiceTarget::Kind;
    switch (target.kind) {
    case Kind::crisp:
        return new CrispChatController(user, subscription);
    case Kind::chatwoot:
        return new ChatwootChatController(target.baseUrl, target.websiteToken, user, subscription);
    case Kind::salesmartly:
        return new SalesmartlyChatController(target.address, user);
    case Kind::none:
        break;
    }
    // Null is how openCustomerService learns that it must show the target's error text.
    return nullptr;
}

QString customerServiceErrorText(const QString &errorKey)
{
    if (errorKey == QLatin1String("chatwootConfigFormatError"))
        return appLocalizations().chatwootConfigFormatError();
    if (errorKey == QLatin1String("salesmartlyConfigFormatError"))
        return appLocalizations().salesmartlyConfigFormatError();
    // A key other than the two format errors, an empty one included, gets the general text.
    return appLocalizations().onlineCustomerServiceDesc();
}

void openCustomerService(QObject *context, const std::optional<SubscribeInfo> &subscription, const std::optional<UserInfo> &user)
{
    const ChatServices &services = ChatServices::current();
    const std::shared_ptr<const RemoteConfig> held = services.heldConfig ? services.heldConfig() : nullptr;
    // No reader or no loaded configuration gives none, so the parser can tell that from a held but
    // empty value.
    const std::optional<QString> value = held ? std::optional<QString>(held->crisp) : std::nullopt;
    const chat::CustomerServiceTarget target = chat::parseCustomerService(value);
    ChatController *controller = makeChatController(target, user, subscription);
    if (!controller) {
        if (services.showSnack)
            services.showSnack(customerServiceErrorText(target.errorKey));
        return;
    }
    showCustomerServicePage(context, controller);
}

void showCustomerServicePage(QObject *context, ChatController *controller)
{
    // Without this, the QML engine could take ownership and delete the controller while C++ code
    // still uses it.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    // The engine (and the chat's scheme) before the page's web view is compiled.
    webgate::host();
    QmlView page(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Chat/CustomerServiceSheet.qml")),
                 {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller)}});
    ExtendProps props;
    props.maxWidth = 450;
    fireAndForget(showExtend(context, page, props), QStringLiteral("open customer service"));
}
