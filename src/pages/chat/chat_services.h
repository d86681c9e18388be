#pragma once
// What the chat pages use of the application: secure preferences, the held
// and fetched remote configuration, the currency symbol, the version, the
// file dialog, the snack bar and the permission question. Start-up installs
// the run's services; tests install their own.

#include "models/remote_config.h"
#include "models/subscribe_info.h"
#include "models/user_info.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The system's file-open dialog for one file.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen local path; none when cancelled.
    virtual std::optional<QString> pickFile(const QStringList &extensions) = 0;
};

struct ChatServices {
    std::function<std::optional<QString>(const QString &key)> readSecure;
    std::function<bool(const QString &key, const QString &value)> writeSecure;
    // The remote configuration held now (none before the first load).
    std::function<std::shared_ptr<const RemoteConfig>()> heldConfig;
    std::function<QCoro::Task<RemoteConfig>()> fetchConfig;
    std::function<QString()> currencySymbol;
    std::function<QString()> appVersion;
    std::function<void(const QString &text)> showSnack;
    // Hands an http, https or mailto address to the system (a link of
    // another host, a mail address); false when nothing opened it.
    std::function<bool(const QUrl &url)> openExternally;
    // Asks the user whether origin may use the camera or microphone.
    std::function<QCoro::Task<bool>(QString origin)> confirmMedia;
    std::shared_ptr<FilePicker> filePicker;
    // The signed-in user's facts for the account page's entry (none signed out).
    std::function<std::optional<UserInfo>()> currentUser;
    std::function<std::optional<SubscribeInfo>()> currentSubscription;
    // The Crisp service's hosts: the embed page ("/chat/embed/") and the loader ("/l.js").
    QString crispChatBase = QStringLiteral("https://go.crisp.chat");
    QString crispClientBase = QStringLiteral("https://client.crisp.chat");

    static void setCurrent(ChatServices services);
    static const ChatServices &current();
};

// Largest file the chats' file bridge reads (20 MiB).
inline constexpr qint64 kChatFileLimitBytes = 20LL * 1024 * 1024;
