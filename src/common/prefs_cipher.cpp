/*
 * Seals short texts with a key that is fetched late and kept for the life of the object. encrypt
 * and decrypt both go through key(), so a missing key shows up as an exception on first real use
 * and not at construction. decrypt tells sealed from plain text by the prefix alone, which lets
 * values stored before encryption still be read.
 */
#include "common/prefs_cipher.h"

#include "foundation/config_keys.h"
#include "foundation/errors.h"

#include "common/config_encryption.h"

#include <openssl/rand.h>

namespace {
constexpr int kKeySize = 32;
} // namespace

PrefsCipher::PrefsCipher(std::function<QByteArray()> keySource) : m_keySource(std::move(keySource)) {}

PrefsCipher &PrefsCipher::instance()
{
    // Built on the first call; the key source is only stored here and is not asked until a text is
    // sealed or opened.
    static PrefsCipher cipher(&configEncryptionKey);
    return cipher;
}

bool PrefsCipher::isEncrypted(const QString &text) { return text.startsWith(QLatin1String(kPrefix)); }

const QByteArray &PrefsCipher::key() const
{
    if (m_key.isEmpty()) {
        QByteArray key = m_keySource ? m_keySource() : QByteArray();
        // The size is checked before m_key is set, so a failed attempt caches nothing and the next
        // call asks the source again.
        if (key.size() != kKeySize)
            throw AppException(QStringLiteral("prefs cipher key unavailable"));
        m_key = std::move(key);
    }
    return m_key;
}

QString PrefsCipher::encrypt(const QString &text) const
{
    const QByteArray &k = key();
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceSize) != 1)
        throw AppException(QStringLiteral("prefs cipher has no random source"));
    const QByteArray blob = ConfigEncryption::gcmSeal(k, nonce, text.toUtf8());
    return QLatin1String(kPrefix) + QString::fromLatin1(blob.toBase64(QByteArray::Base64UrlEncoding));
}

QString PrefsCipher::decrypt(const QString &text) const
{
    // Only one layer is removed: encrypt does not look for the prefix, so sealing an already
    // sealed text needs two decrypt calls.
    if (!isEncrypted(text))
        return text;
    // Without the abort option Qt would skip bad characters and decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(int(qstrlen(kPrefix))).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw AppException(QStringLiteral("prefs cipher blob is not Base64"));
    const QByteArray &blob = *decoded;
    if (blob.size() < kNonceSize + 1)
        throw AppException(QStringLiteral("prefs cipher blob too short"));
    const std::optional<QByteArray> plain = ConfigEncryption::gcmOpen(key(), blob);
    if (!plain)
        throw AppException(QStringLiteral("prefs cipher authentication failed"));
    // Invalid UTF-8 would be replaced silently; a foreign blob must not pass as text.
    QString result = QString::fromUtf8(*plain);
    if (result.toUtf8() != *plain)
        throw AppException(QStringLiteral("prefs cipher plaintext is not UTF-8"));
    return result;
}
