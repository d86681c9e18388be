/*
 * Finds the JSON object inside a published payload and can produce the encrypted form. Reading
 * tries the forms in a fixed order: JSON as it stands, then the encrypted form, then plain Base64,
 * and a candidate counts only if it parses as a JSON object or array. Each layer reports failure
 * as an empty optional, so a wrong guess simply leads to the next form. Encryption and decryption
 * share one key and IV, read once per process.
 */
#include "common/panel/oss_config_codec.h"

#include "foundation/app_secrets.h"
#include "foundation/utils.h"
#include "foundation/json_errors.h"

#include <QStringDecoder>

#include <openssl/evp.h>

#include <memory>

namespace OssConfigCodec {

namespace {

struct Cipher {
    QByteArray key;
    QByteArray iv;
};

// Created once, on first use.
const Cipher &cipher()
{
    // Latin-1 gives one byte per character, so 16 characters become the 16 bytes the cipher needs.
    // The lengths are checked in aes128Cbc, not here.
    static const Cipher c{AppSecrets::text(QStringLiteral("ossPayloadKey")).toLatin1(),
                          AppSecrets::text(QStringLiteral("ossPayloadIv")).toLatin1()};
    return c;
}

QString withoutWhiteSpace(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            out.append(c);
    return out;
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Must be stored as a QString, not auto: the decoder works lazily, and hasError means
    // something only after the conversion has run. The stateless flag makes a sequence cut off at
    // the end an error too.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> aes128Cbc(const QByteArray &input, bool encrypt, bool padding)
{
    const Cipher &c = cipher();
    // OpenSSL receives bare pointers and reads 16 bytes from each, so a shorter key or IV would be
    // read past its end.
    if (c.key.size() != 16 || c.iv.size() != 16)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    const auto *key = reinterpret_cast<const unsigned char *>(c.key.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(c.iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
    // Padding adds at most one 16-byte block, so 32 spare bytes are enough. The unwritten tail is
    // cut off by the resize below.
    QByteArray out(input.size() + 32, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_CipherUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char *>(input.constData()), int(input.size())) != 1)
        return std::nullopt;
    // When decrypting with padding on, this step checks and removes the outer padding, so a wrong
    // key or damaged text usually fails here.
    if (EVP_CipherFinal_ex(ctx.get(), dst + written, &finalWritten) != 1)
        return std::nullopt;
    out.resize(written + finalWritten);
    return out;
}

QByteArray pkcs7Pad(const QByteArray &bytes)
{
    // A full block is added when the length already fits: 24 bytes get 8 bytes of value 8, 32
    // bytes get 16 of value 16. The last byte therefore always tells how much to remove.
    const int n = 16 - int(bytes.size() % 16);
    return bytes + QByteArray(n, char(n));
}

} // namespace

std::optional<QByteArray> strictBase64Decode(const QString &text)
{
    const QByteArray compact = withoutWhiteSpace(text).toLatin1();
    if (compact.isEmpty())
        return QByteArray();
    // Each alphabet is tried on its own, so a text mixing "+" and "-" fails both. The length test
    // refuses missing padding: "QUI=" gives "AB", "QUI" gives none.
    for (const auto options : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
        auto result = QByteArray::fromBase64Encoding(compact, options | QByteArray::AbortOnBase64DecodingErrors);
        if (result && compact.size() % 4 == 0)
            return *result;
    }
    return std::nullopt;
}

// Bare numbers, strings and null do not count, although they are valid JSON; otherwise a Base64
// text made only of digits would be mistaken for plain JSON.
bool looksLikeJsonText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')) && !trimmed.startsWith(QLatin1Char('[')))
        return false;
    return !json::parseBounded(trimmed).is_discarded();
}

std::optional<QByteArray> pkcs7Unpad(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    const int n = quint8(bytes.back());
    if (n < 1 || n > 16 || bytes.size() < n)
        return std::nullopt;
    for (qsizetype i = bytes.size() - n; i < bytes.size(); ++i)
        if (quint8(bytes[i]) != n)
            return std::nullopt;
    return bytes.left(bytes.size() - n);
}

// Peels the layers from the outside in: Base64, AES with its outer padding, the inner padding, and
// Base64 again. Whole 16-byte blocks are required before the cipher is called.
std::optional<QString> tryDecryptOssAes(const QString &text)
{
    const auto cipherText = strictBase64Decode(text);
    if (!cipherText || cipherText->size() < 16 || cipherText->size() % 16 != 0)
        return std::nullopt;
    const auto plain = aes128Cbc(*cipherText, false, true);
    if (!plain)
        return std::nullopt;
    const auto inner = pkcs7Unpad(*plain);
    if (!inner)
        return std::nullopt;
    const auto base64Text = strictUtf8(*inner);
    if (!base64Text)
        return std::nullopt;
    const auto jsonBytes = strictBase64Decode(*base64Text);
    if (!jsonBytes)
        return std::nullopt;
    return strictUtf8(*jsonBytes);
}

std::optional<QString> tryPlainBase64Decode(const QString &text)
{
    const auto bytes = strictBase64Decode(text);
    if (!bytes)
        return std::nullopt;
    return strictUtf8(*bytes);
}

QString decodeOssRemotePayload(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    if (looksLikeJsonText(trimmed))
        return trimmed;
    if (const auto decrypted = tryDecryptOssAes(trimmed); decrypted && looksLikeJsonText(*decrypted))
        return *decrypted;
    if (const auto decoded = tryPlainBase64Decode(trimmed); decoded && looksLikeJsonText(*decoded))
        return *decoded;
    return trimmed;
}

std::optional<Json> parseOssRemoteJson(const QString &raw)
{
    try {
        const Json decoded = json::parseBounded(decodeOssRemotePayload(raw));
        // An array passes the decoding step but is refused here, since callers need named keys.
        if (!decoded.is_object())
            return std::nullopt;
        return std::optional<Json>(std::in_place, normalizeStringKeyMap(decoded));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Json> parseOssRemoteJson(const Json &raw)
{
    if (raw.is_object())
        return std::optional<Json>(std::in_place, normalizeStringKeyMap(raw));
    if (raw.is_string())
        return parseOssRemoteJson(QString::fromStdString(raw.get<std::string>()));
    return parseOssRemoteJson(json::dump(raw));
}

// Example: 10 bytes of JSON become 16 Base64 characters, 32 bytes with the inner padding, 48 after
// AES with its own, and 64 characters at the end. Without the inner padding the last byte is a
// Base64 character, whose code is above 16, so pkcs7Unpad refuses it. The result is empty if
// encryption fails.
QString encodeOssPayloadAes(const QString &jsonText, bool singlePadding)
{
    QByteArray inner = jsonText.toUtf8().toBase64();
    if (!singlePadding)
        inner = pkcs7Pad(inner);
    const auto encrypted = aes128Cbc(inner, true, true);
    return encrypted ? QString::fromLatin1(encrypted->toBase64()) : QString();
}

} // namespace OssConfigCodec
