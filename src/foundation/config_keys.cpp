/*
 * Derives the configuration key from the base secret once and hands out the kept copy from then
 * on.
 */
#include "foundation/config_keys.h"

#include "foundation/app_secrets.h"
#include "foundation/errors.h"

#include <QCryptographicHash>
#include <QMutex>

namespace {
constexpr qsizetype kBaseSecretSize = 32;
} // namespace

QByteArray deriveConfigEncryptionKey(const QByteArray &baseSecret)
{
    return QCryptographicHash::hash(baseSecret, QCryptographicHash::Sha256);
}

QByteArray configEncryptionKey()
{
    static QMutex mutex;
    static QByteArray key;
    QMutexLocker lock(&mutex);
    // The key is filled only after the size check, so a call that throws leaves it empty and the
    // next call reads the secret again.
    if (key.isEmpty()) {
        const QByteArray secret = AppSecrets::bytes(QStringLiteral("configBaseSecret"));
        // The message names the setting, never its value.
        if (secret.size() != kBaseSecretSize)
            throw AppException(QStringLiteral("configuration base secret missing or malformed in ") + AppSecrets::sourcePath());
        key = deriveConfigEncryptionKey(secret);
    }
    return key;
}
