/*
 * Fills a ChatServices value with functions over the run's singletons and seams, makes it the
 * current one, and registers the opener that starts the chat from it. The functions look up
 * preferences, configuration, panel API, messenger and URL opener when they are called, so they
 * see what is in place then. The file picker and the two base addresses are settled at
 * installation instead.
 */
#include "app/customer_service_wiring.h"

#include "app/app_context.h"
#include "common/global_state.h"
#include "common/panel/config_service.h"
#include "common/secure_preferences.h"
#include "foundation/app_secrets.h"
#include "l10n/l10n.h"
#include "pages/chat/chat_services.h"
#include "pages/chat/customer_service.h"
#include "pagekit/panelkit/app_seams.h"
#include "pagekit/panelkit/page_openers.h"
#include "pagekit/panelkit/panel_api.h"
#include "pagekit/panelkit/panel_formats.h"
#include "widgets/dialogs.h"

#include <QFileDialog>

namespace {

class DialogFilePicker final : public FilePicker {
public:
    // Joins the extensions into one Qt name filter: "png" and "jpg" give "(*.png *.jpg)", so they
    // must come without a dot. Qt returns an empty path for a cancelled dialog, which becomes
    // nullopt.
    std::optional<QString> pickFile(const QStringList &extensions) override
    {
        QStringList patterns;
        for (const QString &ext : extensions)
            patterns.append(QStringLiteral("*.") + ext);
        const QString filter = QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }
};

QCoro::Task<bool> confirmChatMedia(QString origin)
{
    MessageOptions options;
    options.cancelable = true;
    // A dialog closed without an answer leaves the optional empty, which counts as a refusal.
    const std::optional<bool> answer = co_await Dialogs::showMessage(appLocalizations().chatMediaPermission() + QStringLiteral("\n") + origin, options);
    co_return answer.value_or(false);
}

QString secretOr(const char *key, const QString &fallback)
{
    const QString value = AppSecrets::text(QString::fromLatin1(key));
    return value.isEmpty() ? fallback : value;
}

} // namespace

void installCustomerService(AppContext &)
{
    ChatServices services;
    services.readSecure = [](const QString &key) { return SecurePreferences::instance().getString(key); };
    services.writeSecure = [](const QString &key, const QString &value) { return SecurePreferences::instance().setString(key, value); };
    services.heldConfig = []() { return ConfigService::instance().currentConfig(); };
    services.fetchConfig = []() { return ConfigService::instance().fetchConfig(); };
    services.currencySymbol = []() { return shownCurrencySymbol(panelApi()); };
    services.appVersion = []() { return globalState().packageInfo().version; };
    services.showSnack = [](const QString &text) {
        // Without a messenger the text is dropped.
        if (Messenger *messenger = appSeams().messenger) {
            SnackMessage message;
            message.text = text;
            messenger->show(message);
        }
    };
    services.openExternally = [](const QUrl &url) {
        UrlOpener *opener = appSeams().urlOpener;
        return opener && opener->open(url);
    };
    services.confirmMedia = [](QString origin) { return confirmChatMedia(std::move(origin)); };
    services.filePicker = std::make_shared<DialogFilePicker>();
    services.currentUser = []() -> std::optional<UserInfo> {
        PanelApi *api = panelApi();
        // The session is checked before the cell is read, so without a token the chat opens
        // without user facts.
        return api && api->hasSessionToken() ? api->userInfo()->value() : std::nullopt;
    };
    services.currentSubscription = []() -> std::optional<SubscribeInfo> {
        PanelApi *api = panelApi();
        return api && api->hasSessionToken() ? api->subscribeInfo()->value() : std::nullopt;
    };
    // The fallback is the field's own default, so an empty secret leaves the address as it was.
    services.crispChatBase = secretOr("crispChatBase", services.crispChatBase);
    services.crispClientBase = secretOr("crispClientBase", services.crispClientBase);
    // Moves services away, so all fields must be set above this point.
    ChatServices::setCurrent(std::move(services));

    // The account page's entry: the chat with the signed-in user's facts.
    PageOpeners::registerOpener(QStringLiteral("customer_service"), [](QObject *context) {
        // Read when the opener runs, not when it is registered. Either user function may be unset,
        // and then counts as nullopt.
        const ChatServices &current = ChatServices::current();
        openCustomerService(context, current.currentSubscription ? current.currentSubscription() : std::nullopt,
                            current.currentUser ? current.currentUser() : std::nullopt);
    });
}
