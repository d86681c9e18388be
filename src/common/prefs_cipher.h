#pragma once
// The one text cipher of stored secrets. The stored form is "enc1:" followed
// by the URL-safe Base64 (with padding) of nonce (12 bytes), AES-256-GCM
// ciphertext and the 16-byte tag. Values written by one run are read by the
// next, so this form never changes.

#include <QByteArray>
#include <QString>

#include <functional>

class PrefsCipher {
public:
    static constexpr const char *kPrefix = "enc1:";
    static constexpr int kNonceSize = 12;
    static constexpr int kTagSize = 16;

    // keySource gives the 32-byte key; asked once, at the first use.
    explicit PrefsCipher(std::function<QByteArray()> keySource);
    // The process-wide cipher under configEncryptionKey().
    static PrefsCipher &instance();

    static bool isEncrypted(const QString &text);

    // The stored form of text, under a fresh random nonce. Throws AppException
    // when no key or no random bytes are available.
    QString encrypt(const QString &text) const;
    // The plain text of a stored form; text without the prefix comes back
    // unchanged. Throws AppException on a damaged or foreign value.
    QString decrypt(const QString &text) const;

private:
    const QByteArray &key() const;

    std::function<QByteArray()> m_keySource;
    mutable QByteArray m_key;
};
