#include "common/local_proxy_secret.h"

#include "foundation/logging.h"

namespace localproxysecret {

QString storedPasswordText(const Json &storedConfig)
{
    if (!storedConfig.is_object())
        return {};
    const auto network = storedConfig.find("networkProps");
    if (network == storedConfig.end() || !network->is_object())
        return {};
    const auto auth = network->find("authentication");
    if (auth == network->end() || !auth->is_object())
        return {};
    const auto password = auth->find("password");
    if (password == auth->end() || !password->is_string())
        return {};
    return QString::fromStdString(password->get<std::string>());
}

bool restore(SecurePreferences &secure, const PrefsCipher &cipher, const Json &storedConfig, AuthenticationProps &auth)
{
    const QString stored = storedPasswordText(storedConfig);
    if (stored.isEmpty()) {
        auth.password = secure.getString(QString::fromLatin1(kKey)).value_or(QString());
        return false;
    }
    QString plain = stored;
    if (PrefsCipher::isEncrypted(stored)) {
        try {
            plain = cipher.decrypt(stored);
        } catch (...) {
            plain.clear();
        }
    }
    if (plain.isEmpty()) {
        // Unreadable: the secure key keeps what it has; the stored settings
        // lose the value they cannot use.
        commonPrint().log(QStringLiteral("local proxy password in the settings could not be read"), LogLevel::warning);
        auth.password = secure.getString(QString::fromLatin1(kKey)).value_or(QString());
        return true;
    }
    if (!secure.setString(QString::fromLatin1(kKey), plain)) {
        // Nowhere safe to keep it: the run uses it, the settings keep it
        // until the secure store accepts it.
        auth.password = plain;
        return false;
    }
    auth.password = plain;
    return true;
}

bool store(SecurePreferences &secure, const QString &password)
{
    if (password.isEmpty())
        return secure.remove(QString::fromLatin1(kKey));
    return secure.setString(QString::fromLatin1(kKey), password);
}

} // namespace localproxysecret
