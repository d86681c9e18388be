#pragma once
// The secret of the core's external controller. When the controller is open
// on 127.0.0.1:9090 any local process could steer the core; a random secret,
// made once and kept in the secure preferences, closes that door. The final
// build writes it as "secret" (MakeRealProfileInput::controllerSecret) and the
// settings view shows it so the user can hand it to a dashboard.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class SecurePreferences;

// Secure preference key of the secret (a sensitive key: stored encrypted, a
// value an older release stored in the clear is encrypted when first read).
inline constexpr const char *kControllerSecretKey = "external_controller_secret";

// Where the secret is kept; the caller wires it to the secure preferences.
struct ControllerSecretStore {
    std::function<QCoro::Task<std::optional<QString>>()> load;
    std::function<QCoro::Task<bool>(QString secret)> save;
};

// The secret kept under kControllerSecretKey in the given secure preferences
// (the process-wide ones when none is given).
ControllerSecretStore secureControllerSecretStore(SecurePreferences *preferences = nullptr);

// 32 bytes from the secure random generator, as 64 lower-case hex digits.
QString generateControllerSecret();

// The stored secret; when none (or a blank one) is stored, a new one is made
// and saved. A failed save still gives the new secret (used for this run).
QCoro::Task<QString> ensureControllerSecret(ControllerSecretStore store);
