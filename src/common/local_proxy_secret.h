#pragma once
// The local proxy's password lives under its own sensitive key of the secure
// preferences; the stored settings ("config") keep only the switch and the
// user name. A password left in the stored settings by an earlier version
// (in the clear or as "enc1:") moves to the secure key once, at start-up.

#include "common/secure_preferences.h"
#include "foundation/json.h"
#include "models/props.h"

namespace localproxysecret {

inline constexpr const char *kKey = "local_proxy_password";

// The password text found in a stored settings object (networkProps ->
// authentication -> password), as stored; empty when there is none.
QString storedPasswordText(const Json &storedConfig);

// Start-up, after the settings are read: a password still in the stored
// settings is decrypted with cipher (when encrypted), written to the secure
// key and kept in auth; otherwise auth's password comes from the secure key.
// True when the stored settings hold a password and must be written again.
bool restore(SecurePreferences &secure, const PrefsCipher &cipher, const Json &storedConfig, AuthenticationProps &auth);

// Each change of the password: written to the secure key (empty removes it).
bool store(SecurePreferences &secure, const QString &password);

} // namespace localproxysecret
