/*
 * Supplies a random hex secret that persists across runs. ensureControllerSecret asks the store to
 * load, falls back to generateControllerSecret, and saves the fresh value before returning it.
 * secureControllerSecretStore builds the load and save callbacks over the secure preferences.
 */
#include "common/controller_secret.h"

#include "common/secure_preferences.h"
#include "foundation/errors.h"

#include <openssl/rand.h>

QString generateControllerSecret()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // RAND_bytes reports success with 1 alone; other results throw, so the uninitialised buffer is
    // never turned into a secret.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        throw MessageException(QStringLiteral("secure random generator failed"));
    return QString::fromLatin1(bytes.toHex());
}

// The store is taken by value so its callbacks stay alive in the coroutine frame while load and
// save are suspended.
QCoro::Task<QString> ensureControllerSecret(ControllerSecretStore store)
{
    const std::optional<QString> stored = co_await store.load();
    // A blank stored value counts as missing; a usable one is returned untrimmed.
    if (stored && !stored->trimmed().isEmpty())
        co_return *stored;
    const QString secret = generateControllerSecret();
    co_await store.save(secret);
    co_return secret;
}

ControllerSecretStore secureControllerSecretStore(SecurePreferences *preferences)
{
    // The lookup runs at each load or save, so a given object must outlive the callbacks.
    const auto secure = [preferences]() -> SecurePreferences & { return preferences ? *preferences : SecurePreferences::instance(); };
    const QString key = QString::fromLatin1(kControllerSecretKey);
    return {[secure, key]() -> QCoro::Task<std::optional<QString>> { co_return secure().getString(key); },
            [secure, key](QString secret) -> QCoro::Task<bool> { co_return secure().setString(key, secret); }};
}
