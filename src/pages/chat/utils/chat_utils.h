#pragma once
// Rules of the customer-service chats that need no web view: where a chat's
// state is kept, the user's facts as the chats receive them, the chat
// language and address of the Chatwoot widget, the token harvest rule, the
// retry schedule and how the service address picks a chat.

#include "models/subscribe_info.h"
#include "models/user_info.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace chat {

using TextPairs = QList<std::pair<QString, QString>>;

// ---- chat-state keys (secure preferences, sensitive prefixes) ----
// URL-safe Base64 with padding of the UTF-8 bytes of text.
QString urlSafeBase64(const QString &text);
// "crisp_chat_state_" + b64(websiteId + "|" + email).
QString crispChatStateKey(const QString &websiteId, const QString &email);
// "chatwoot_conversation_" + b64(base + "|" + token + "|" + identity).
QString chatwootConversationKey(const QString &baseUrl, const QString &websiteToken, const QString &identity);
// The Chatwoot identity: the e-mail, "anonymous" without a user or with an empty e-mail.
QString chatwootIdentity(const std::optional<UserInfo> &user);
// "customer_service_cache_" + b64("salesmartly|" + site + "|" + identity);
// identity: the e-mail, "anonymous" when none is given (an empty one stays empty).
QString buildCustomerServiceCacheKey(const QString &site, const std::optional<QString> &email);

// ---- texts handed to the chats ----
// bytes / 2^30 with two decimals and " GB".
QString formatCustomerServiceTraffic(qint64 bytes);
// "Infinite" (localised) when absent, else the local date yyyy-MM-dd.
QString formatCustomerServiceExpiredAt(const std::optional<qint64> &expiredAt);
// Chatwoot's own: absent "Infinite", before nowMs "Expired!", else the local date.
QString chatwootExpiredText(const std::optional<qint64> &expiredAt, qint64 nowMs);
// symbol + cents / 100 with two decimals.
QString moneyText(const QString &symbol, qint64 cents);
// The type of a picked file by its extension (any case).
QString mimeForExtension(const QString &extension);
// The extensions the chats' file dialog offers.
QStringList pickableExtensions();

// Crisp's "session_data", in its fixed order.
TextPairs crispSessionData(const std::optional<SubscribeInfo> &subscription, const QString &appVersion);
// Chatwoot's custom attributes, in their fixed order.
TextPairs chatwootAttributes(const std::optional<UserInfo> &user, const std::optional<SubscribeInfo> &subscription,
                             const QString &currencySymbol, qint64 nowMs);
// The Chatwoot chat language for a message locale name (none: "en").
QString chatwootLocale(const std::optional<QString> &localeName);
// base + "/widget" ? website_token, locale[, cw_conversation].
QUrl chatwootWidgetUrl(const QString &baseUrl, const QString &websiteToken, const QString &locale,
                       const std::optional<QString> &conversationToken);
// A harvested token: the text trimmed when 8 to 512 characters long.
std::optional<QString> harvestToken(const QString &candidate);

// ---- retries of a failing chat address ----
struct RetryPolicy {
    static constexpr int kMaxRetries = 3;
    // Whether a failure with count retries used schedules another.
    static bool canRetry(int count) { return count < kMaxRetries; }
    // The delay of the retry numbered count (1, 2, 3): 2, 4, 6 s.
    static qint64 delayMs(int count) { return qint64(count) * 2000; }
    // The retry button's label while count retries are used.
    static QString buttonLabel(int count);
};

// ---- the service address ("crisp" of the remote configuration) ----
struct CustomerServiceTarget {
    enum class Kind { none, crisp, chatwoot, salesmartly };
    Kind kind = Kind::none;
    QString baseUrl;      // Chatwoot
    QString websiteToken; // Chatwoot
    QString address;      // Salesmartly
    // The snack bar's key when no chat opens: "onlineCustomerServiceDesc",
    // "chatwootConfigFormatError" or "salesmartlyConfigFormatError".
    QString errorKey;
};
CustomerServiceTarget parseCustomerService(const std::optional<QString> &value);
// A chat address the web view may load: https, or http on a loopback host.
bool isAllowedChatAddress(const QUrl &url);
// scheme://host[:port] of an address ("" when it has none).
QString originOf(const QUrl &url);

} // namespace chat
