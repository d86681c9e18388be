/*
 * Puts encryption between callers and the preference store for a fixed set of keys, and passes
 * other keys through unchanged. Reads and writes ask isSensitiveKey first, then go through the
 * cipher. A sensitive value found in the clear is returned and encrypted on the way, so old stores
 * convert themselves as they are used.
 */
#include "common/secure_preferences.h"

#include <array>

namespace {

// A key added here has its clear values converted at the next read. Taking one out makes getString
// return the stored encrypted text as it is.
constexpr std::array kSensitiveKeys{
    "auth_token", "email", "password", "api_base_url", "cached_user_info", "cached_subscribe_info", "cached_remote_config",
    // The core's external-controller secret (controller_secret.h).
    "external_controller_secret",
    // The local proxy's password (local_proxy_secret.h).
    "local_proxy_password",
    // The landing proxies with their passwords (landing_proxy_store.h), and
    // the copy kept of a value that could not be read whole.
    "landing_proxy", "landing_proxy_backup",
};
constexpr std::array kSensitivePrefixes{"chatwoot_conversation_", "crisp_chat_state_", "customer_service_cache_"};

} // namespace

SecurePreferences::SecurePreferences(Preferences *store, const PrefsCipher *cipher) : m_store(store), m_cipher(cipher) {}

SecurePreferences &SecurePreferences::instance()
{
    static SecurePreferences secure;
    return secure;
}

Preferences &SecurePreferences::store() const { return m_store ? *m_store : Preferences::instance(); }

const PrefsCipher &SecurePreferences::cipher() const { return m_cipher ? *m_cipher : PrefsCipher::instance(); }

bool SecurePreferences::isSensitiveKey(const QString &key)
{
    for (const char *sensitive : kSensitiveKeys)
        if (key == QLatin1String(sensitive))
            return true;
    for (const char *prefix : kSensitivePrefixes)
        if (key.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

bool SecurePreferences::writeEncrypted(const QString &key, const QString &value)
{
    try {
        return store().setString(key, cipher().encrypt(value));
    } catch (const std::exception &) {
        // When encryption throws, the store has not been touched, so the earlier value stays.
        return false;
    }
}

std::optional<QString> SecurePreferences::getString(const QString &key)
{
    std::optional<QString> stored = store().getString(key);
    if (!stored || stored->isEmpty() || !isSensitiveKey(key))
        return stored;
    if (PrefsCipher::isEncrypted(*stored)) {
        try {
            return cipher().decrypt(*stored);
        } catch (const std::exception &) {
            // Damaged or written under another key: treated as absent, kept as stored.
            return std::nullopt;
        }
    }
    // The result is ignored on purpose of the read: the caller gets its value even if the rewrite
    // fails.
    writeEncrypted(key, *stored);
    return stored;
}

bool SecurePreferences::setString(const QString &key, const QString &value)
{
    if (!isSensitiveKey(key))
        return store().setString(key, value);
    // An empty value is stored as an absent key, so a later read gives none, not an empty text.
    if (value.isEmpty())
        return store().remove(key);
    return writeEncrypted(key, value);
}

bool SecurePreferences::remove(const QString &key) { return store().remove(key); }

void SecurePreferences::migrateLegacyPlaintext()
{
    Preferences &prefs = store();
    if (!prefs.isInit())
        return;
    for (const QString &key : prefs.keys()) {
        if (!isSensitiveKey(key))
            continue;
        const std::optional<QString> value = prefs.getString(key);
        // Values already encrypted are skipped, so a second run does not encrypt them twice.
        if (value && !value->isEmpty() && !PrefsCipher::isEncrypted(*value))
            writeEncrypted(key, *value);
    }
}
