#include "common/prefs_cipher.h"

#include "foundation/config_keys.h"
#include "foundation/errors.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw AppException(QStringLiteral("prefs cipher unavailable"));
    return ctx;
}

const unsigned char *bytesOf(const QByteArray &data) { return reinterpret_cast<const unsigned char *>(data.constData()); }
unsigned char *bytesOf(QByteArray &data) { return reinterpret_cast<unsigned char *>(data.data()); }

constexpr int kKeySize = 32;

} // namespace

PrefsCipher::PrefsCipher(std::function<QByteArray()> keySource) : m_keySource(std::move(keySource)) {}

PrefsCipher &PrefsCipher::instance()
{
    static PrefsCipher cipher(&configEncryptionKey);
    return cipher;
}

bool PrefsCipher::isEncrypted(const QString &text) { return text.startsWith(QLatin1String(kPrefix)); }

const QByteArray &PrefsCipher::key() const
{
    if (m_key.isEmpty()) {
        QByteArray key = m_keySource ? m_keySource() : QByteArray();
        if (key.size() != kKeySize)
            throw AppException(QStringLiteral("prefs cipher key unavailable"));
        m_key = std::move(key);
    }
    return m_key;
}

QString PrefsCipher::encrypt(const QString &text) const
{
    const QByteArray &k = key();
    const QByteArray plain = text.toUtf8();
    QByteArray blob(kNonceSize + plain.size() + kTagSize, Qt::Uninitialized);
    if (RAND_bytes(bytesOf(blob), kNonceSize) != 1)
        throw AppException(QStringLiteral("prefs cipher has no random source"));

    CipherContext ctx = newContext();
    unsigned char *out = bytesOf(blob) + kNonceSize;
    int written = 0;
    int finalLen = 0;
    const bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(k), bytesOf(blob)) == 1
        && (plain.isEmpty() || EVP_EncryptUpdate(ctx.get(), out, &written, bytesOf(plain), int(plain.size())) == 1)
        && EVP_EncryptFinal_ex(ctx.get(), out + written, &finalLen) == 1
        && written + finalLen == plain.size()
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + plain.size()) == 1;
    if (!ok)
        throw AppException(QStringLiteral("prefs cipher encryption failed"));
    return QLatin1String(kPrefix) + QString::fromLatin1(blob.toBase64(QByteArray::Base64UrlEncoding));
}

QString PrefsCipher::decrypt(const QString &text) const
{
    if (!isEncrypted(text))
        return text;
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(int(qstrlen(kPrefix))).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw AppException(QStringLiteral("prefs cipher blob is not Base64"));
    const QByteArray blob = *decoded;
    if (blob.size() < kNonceSize + 1)
        throw AppException(QStringLiteral("prefs cipher blob too short"));
    // The tag sits at the end; anything shorter than nonce + tag cannot verify.
    if (blob.size() < kNonceSize + kTagSize)
        throw AppException(QStringLiteral("prefs cipher authentication failed"));

    const QByteArray &k = key();
    const int cipherLen = int(blob.size()) - kNonceSize - kTagSize;
    QByteArray plain(cipherLen, Qt::Uninitialized);
    QByteArray tag = blob.right(kTagSize);
    CipherContext ctx = newContext();
    int written = 0;
    int finalLen = 0;
    const bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytesOf(k), bytesOf(blob)) == 1
        && (cipherLen == 0 || EVP_DecryptUpdate(ctx.get(), bytesOf(plain), &written, bytesOf(blob) + kNonceSize, cipherLen) == 1)
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytesOf(tag)) == 1
        && EVP_DecryptFinal_ex(ctx.get(), bytesOf(plain) + written, &finalLen) == 1;
    if (!ok)
        throw AppException(QStringLiteral("prefs cipher authentication failed"));
    plain.truncate(written + finalLen);
    // Invalid UTF-8 would be replaced silently; a foreign blob must not pass as text.
    QString result = QString::fromUtf8(plain);
    if (result.toUtf8() != plain)
        throw AppException(QStringLiteral("prefs cipher plaintext is not UTF-8"));
    return result;
}
