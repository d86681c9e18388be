#pragma once
// The front of the preference store for sensitive values: the session token,
// remembered credentials, the API address, cached panel answers, the remote
// configuration cache, chat states and the core's external-controller secret. Sensitive values are stored in the
// cipher's "enc1:" form; values an older version stored in the clear are
// encrypted when they are first read (or by migrateLegacyPlaintext).

#include "common/preferences.h"
#include "common/prefs_cipher.h"

#include <optional>

class SecurePreferences {
public:
    // With no store or cipher given, the process-wide ones are used at each call.
    explicit SecurePreferences(Preferences *store = nullptr, const PrefsCipher *cipher = nullptr);
    static SecurePreferences &instance();

    static bool isSensitiveKey(const QString &key);

    // None when absent or when a sensitive value cannot be decrypted (the
    // stored text is left as it is).
    std::optional<QString> getString(const QString &key);
    // Whether the store accepted the write; an empty sensitive value removes the key.
    bool setString(const QString &key, const QString &value);
    bool remove(const QString &key);
    // The text as stored (sealed or not), none when absent.
    std::optional<QString> storedText(const QString &key) { return store().getString(key); }
    // Encrypts every sensitive value still stored in the clear.
    void migrateLegacyPlaintext();

private:
    Preferences &store() const;
    const PrefsCipher &cipher() const;
    bool writeEncrypted(const QString &key, const QString &value);

    Preferences *m_store;
    const PrefsCipher *m_cipher;
};
