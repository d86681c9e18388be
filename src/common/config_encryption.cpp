/*
 * Seals configurations for disk and turns downloaded forms back into plain text. Writing checks
 * the text for plausibility, seals it with AES-256-GCM, encodes it as Base64 and applies the pad;
 * reading undoes these layers in reverse. Downloads are tried as plain YAML, then SN2, GCM and
 * substituted Base64, and a decoded form counts only if it passes isValidConfig. The keys derived
 * here are hashes of one base secret with differing labels, so without that secret writing throws
 * while reading gives none. PipelineConfigStore passes the profile code's calls on to these
 * functions.
 */
#include "common/config_encryption.h"
#include "foundation/file_privacy.h"

#include "common/secure_preferences.h"
#include "foundation/app_secrets.h"
#include "foundation/config_keys.h"
#include "foundation/clock.h"
#include "foundation/json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

namespace {

// A secret of any length but 32 bytes counts as missing, so callers test only for an empty array.
QByteArray baseSecret()
{
    const QByteArray secret = AppSecrets::bytes(QStringLiteral("configBaseSecret"));
    return secret.size() == 32 ? secret : QByteArray();
}

// The key is SHA-256 over secret, a zero byte and label, hence 32 bytes whatever the label's
// length. Another label gives an unrelated key from the same secret. Without a secret the result
// is empty, never a hash of the label alone.
QByteArray labelledKey(const QByteArray &label)
{
    const QByteArray secret = baseSecret();
    if (secret.isEmpty())
        return {};
    QByteArray input = secret;
    input.append('\0');
    input.append(label);
    return QCryptographicHash::hash(input, QCryptographicHash::Sha256);
}

// Turns the empty array of a missing secret into an exception. The writing path needs this because
// xorWithKey returns its data unchanged for an empty key; the reading paths test the size
// themselves and give none.
QByteArray requireKey(const QByteArray &key)
{
    if (key.size() != 32)
        throw MessageException(QStringLiteral("configuration key unavailable: the secrets file has no base secret"));
    return key;
}

// The buffer starts uninitialised, so it may be returned only when RAND_bytes reports 1; otherwise
// a nonce could hold leftover memory.
QByteArray randomBytes(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), size) != 1)
        throw MessageException(QStringLiteral("secure random generator failed"));
    return out;
}

// Gives none on any character outside the alphabet instead of skipping it. "QUI=" decodes to "AB",
// while "QUI" is refused because its length 3 is not a multiple of 4. An empty text gives an empty
// array, not none.
std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    // Qt tolerates a missing padding; the forms require standard Base64.
    if (text.size() % 4 != 0)
        return std::nullopt;
    return *result;
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object and the conversion to QString does the work, so hasError()
    // means something only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Opens a GCM body (nonce, ciphertext, tag) given as Base64; the text with
// malformed UTF-8 replaced, or none.
std::optional<QString> openGcmBase64(const QByteArray &key, const QString &base64)
{
    if (key.size() != 32)
        return std::nullopt;
    const auto raw = strictBase64(base64.toLatin1());
    // Nonce and tag alone take 12 + 16 = 28 bytes; a shorter body cannot be a sealed text.
    if (!raw || raw->size() < ConfigEncryption::kNonceSize + ConfigEncryption::kTagSize)
        return std::nullopt;
    const auto plain = ConfigEncryption::gcmOpen(key, *raw);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

// Tests only for ASCII, which keeps the later toLatin1 lossless; strictBase64 judges the alphabet
// and padding.
bool isAsciiBase64Candidate(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// Reads "SN2.<expiry>.<payload>" with a key derived from the user's uuid, so a payload sealed for
// another user fails its tag. Without a uuid the form cannot be opened and none is returned.
std::optional<QString> decodeSn2(const QString &trimmed, const std::optional<QString> &uuid)
{
    if (!uuid || uuid->trimmed().isEmpty())
        return std::nullopt;
    const QStringList parts = trimmed.split(QLatin1Char('.'));
    if (parts.size() < 3 || parts[0] != QLatin1String("SN2"))
        return std::nullopt;
    const QString &expiryText = parts[1];
    if (expiryText.isEmpty())
        return std::nullopt;
    // isDigit also accepts digits of other scripts, hence the ASCII limit. Signs and blanks, which
    // toLongLong would take, are refused here too.
    for (QChar c : expiryText)
        if (!c.isDigit() || c.unicode() > 0x7F)
            return std::nullopt;
    bool ok = false;
    const qint64 expiry = expiryText.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // The expiry is in seconds and the clock in milliseconds. A payload expiring in the current
    // second still passes: at 5999 ms now is 5, so expiry 5 is accepted and 4 refused.
    const qint64 nowSeconds = Clock::instance().nowMs() / 1000;
    if (expiry < nowSeconds)
        return std::nullopt;
    // Further dots go back into the payload, so "SN2.5.a.b" yields "a.b" and strictBase64 refuses
    // it as a whole rather than a part being dropped.
    const QString payload = parts.mid(2).join(QLatin1Char('.'));
    if (!isAsciiBase64Candidate(payload))
        return std::nullopt;
    return openGcmBase64(ConfigEncryption::configEncryptionKeyV2(*uuid), payload);
}

std::optional<QString> decodeGcm(const QString &trimmed)
{
    if (!isAsciiBase64Candidate(trimmed))
        return std::nullopt;
    QByteArray key;
    try {
        key = configEncryptionKey();
    } catch (const std::exception &) {
        return std::nullopt; // no base secret: the form cannot apply
    }
    return openGcmBase64(key, trimmed);
}

// Each character is replaced at most once, and one without an entry stays as it is: with a→b and
// b→c, "ab" becomes "bc". This form carries no tag, so strict Base64, strict UTF-8 and then
// accepted() are its only tests.
std::optional<QString> decodeSubstituted(const QString &trimmed)
{
    const auto table = ConfigEncryption::substitutionTable();
    QString mapped = trimmed;
    for (QChar &c : mapped) {
        auto it = table.constFind(c.unicode());
        if (it != table.constEnd())
            c = QChar(it.value());
    }
    if (!isAsciiBase64Candidate(mapped))
        return std::nullopt;
    const auto raw = strictBase64(mapped.toLatin1());
    if (!raw)
        return std::nullopt;
    return strictUtf8(*raw);
}

// A decoded form counts when it is a valid configuration other than its input.
bool accepted(const std::optional<QString> &decoded, const QString &trimmed)
{
    return decoded && ConfigEncryption::isValidConfig(*decoded) && *decoded != trimmed;
}

} // namespace

namespace ConfigEncryption {

// Made from the secrets in force at each call (one hash): a key kept from an
// earlier read would outlive a reload of the secrets (a later run in this
// process) and seal files the core, reading the new secrets, cannot open.
QByteArray configDiskEncryptionKey() { return labelledKey(AppSecrets::text(QStringLiteral("configDiskKeyLabel")).toLatin1()); }

// Same derivation as the disk key under a second label, so pad and key differ as long as the
// labels do.
QByteArray derivedDiskXorKey() { return labelledKey(AppSecrets::text(QStringLiteral("configDiskPadLabel")).toLatin1()); }

QByteArray configEncryptionKeyV2(const QString &uuid)
{
    return labelledKey(uuid.toUtf8());
}

// The secret text is read as consecutive pairs: "xAyB" maps x to A and y to B. A lone last
// character is ignored and a repeated wire character takes its last pair. The table is built on
// the first call and kept for the process.
QHash<char16_t, char16_t> substitutionTable()
{
    static const QHash<char16_t, char16_t> table = [] {
        QHash<char16_t, char16_t> map;
            const QString pairs = AppSecrets::text(QStringLiteral("configSubstitutionTable"));
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            map.insert(pairs[i].unicode(), pairs[i + 1].unicode());
        return map;
    }();
    return table;
}

// Applying the same key twice restores the data, so one function serves writing and reading. With
// a 32-byte key, byte 33 is combined with key byte 1.
QByteArray xorWithKey(QByteArray data, const QByteArray &key)
{
    if (data.isEmpty() || key.isEmpty())
        return data;
    const qsizetype n = key.size();
    char *p = data.data();
    const char *k = key.constData();
    for (qsizetype i = 0; i < data.size(); ++i)
        p[i] = static_cast<char>(p[i] ^ k[i % n]);
    return data;
}

// Output is nonce, ciphertext, tag: 10 plain bytes give 12 + 10 + 16 = 38. A nonce must never be
// used twice under one key, since GCM then loses its protection; encryptConfigUtf8 draws a new one
// for each call.
QByteArray gcmSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(nonce.size() + plain.size() + kTagSize, Qt::Uninitialized);
    int len = 0;
    memcpy(out.data(), nonce.constData(), size_t(nonce.size()));
    auto *o = reinterpret_cast<unsigned char *>(out.data()) + nonce.size();
    // The chain stops at the first failure, and its order matters: cipher, nonce length, key with
    // nonce, data, final, and only then the tag, which does not exist earlier.
    const bool ok = ctx && key.size() == 32 && nonce.size() == kNonceSize
        && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData()))
            == 1
        && EVP_EncryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                             static_cast<int>(plain.size()))
            == 1
        && EVP_EncryptFinal_ex(ctx.get(), o + len, &len) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, o + plain.size()) == 1;
    if (!ok)
        throw MessageException(QStringLiteral("configuration encryption failed"));
    return out;
}

std::optional<QByteArray> gcmOpen(const QByteArray &key, const QByteArray &nonceSealed)
{
    // Keeps cipherSize from going negative. Exactly 28 bytes is allowed and stands for an empty
    // plain text.
    if (key.size() != 32 || nonceSealed.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const qsizetype cipherSize = nonceSealed.size() - kNonceSize - kTagSize;
    const auto *in = reinterpret_cast<const unsigned char *>(nonceSealed.constData());
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(cipherSize, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int len = 0;
    QByteArray tag(reinterpret_cast<const char *>(in + kNonceSize + cipherSize), kTagSize);
    // The expected tag must be set before EVP_DecryptFinal_ex, which does the comparison. Until
    // that returns 1, out holds unverified bytes and must not leave this function.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), in)
            == 1
        && EVP_DecryptUpdate(ctx.get(), o, &len, in + kNonceSize, static_cast<int>(cipherSize)) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx.get(), o + len, &len) == 1;
    if (!ok)
        return std::nullopt;
    return out;
}

// Markers count anywhere in the window, not only at the start of a line, so "redir-port: 1"
// matches through "port:".
bool looksLikeYamlConfig(const QString &text)
{
    if (text.size() < 10)
        return false;
    const QString head = text.left(kPlausibilityWindow);
    for (const char *marker : {"proxies:", "proxy-groups:", "rules:", "mixed-port:", "port:"})
        if (head.contains(QLatin1String(marker)))
            return true;
    return false;
}

// Wider than looksLikeYamlConfig: it adds weaker markers without a minimum length, and text
// enclosed in braces or brackets. Only the outer characters are compared and nothing is parsed, so
// "{}" passes.
bool isValidConfig(const QString &text)
{
    if (text.isEmpty())
        return false;
    if (looksLikeYamlConfig(text))
        return true;
    const QString head = text.left(kPlausibilityWindow);
    for (const char *marker : {"socks-port:", "allow-lan:", "mode:"})
        if (head.contains(QLatin1String(marker)))
            return true;
    const QString trimmed = text.trimmed();
    return (trimmed.startsWith(QLatin1Char('{')) && trimmed.endsWith(QLatin1Char('}')))
        || (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')));
}

void assertSafePlainYamlForDisk(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    // Tested ahead of isValidConfig, which finds markers anywhere: "SN2.1.x port:" would pass it.
    if (QStringView(text).mid(start).startsWith(QLatin1String("SN2.")))
        throw ConfigRefusedError(QStringLiteral("refuse to persist SN2 wire ciphertext as local config"));
    if (!isValidConfig(text))
        throw ConfigRefusedError(QStringLiteral("refuse to persist non-YAML payload as local config"));
}

namespace {

// The checks before storing read a text's first kPlausibilityWindow characters
// and its first and last non-blank ones. A long UTF-8 text is checked through
// its decoded head and tail alone; every check reads the same from them as
// from the whole text (the head holds at least kPlausibilityWindow
// characters, and is all of the text's start unless it is blank throughout).
QString checkedParts(const QByteArray &utf8)
{
    // A UTF-8 character takes at most 4 bytes, so 2048 bytes cover the 512-character window. A
    // character cut at the end of the head lies beyond that window.
    constexpr qsizetype kHeadBytes = 4 * kPlausibilityWindow;
    constexpr qsizetype kTailBytes = 64;
    if (utf8.size() <= kHeadBytes + kTailBytes)
        return QString::fromUtf8(utf8);
    const QString head = QString::fromUtf8(utf8.first(kHeadBytes));
    if (head.trimmed().isEmpty())
        return QString::fromUtf8(utf8);
    // The tail starts on a character's first byte.
    qsizetype tailStart = utf8.size() - kTailBytes;
    // Bytes of the form 10xxxxxx continue a character; stepping over them keeps the tail from
    // opening with a broken one.
    while (tailStart < utf8.size() && (static_cast<unsigned char>(utf8[tailStart]) & 0xC0) == 0x80)
        ++tailStart;
    return head + QLatin1Char('\n') + QString::fromUtf8(utf8.sliced(tailStart));
}

} // namespace

bool isBlankConfigText(const QByteArray &utf8) { return checkedParts(utf8).trimmed().isEmpty(); }

// The plausibility check comes first, so refused text never reaches the key or the cipher. The
// random nonce makes two calls with the same text differ. 100 bytes become 128 sealed and 172 as
// Base64.
QByteArray encryptConfigUtf8(const QByteArray &utf8)
{
    if (utf8.isEmpty())
        return utf8;
    assertSafePlainYamlForDisk(checkedParts(utf8));
    const QByteArray key = requireKey(configDiskEncryptionKey());
    const QByteArray nonce = randomBytes(kNonceSize);
    return gcmSeal(key, nonce, utf8).toBase64();
}

QString encryptConfig(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QString::fromLatin1(encryptConfigUtf8(text.toUtf8()));
}

void writeEncryptedConfigFile(const QString &path, const QString &text) { writeEncryptedConfigFile(path, text.toUtf8()); }

void writeEncryptedConfigFile(const QString &path, const QByteArray &utf8)
{
    // A blank text leaves an existing file as it was instead of emptying it.
    if (isBlankConfigText(utf8))
        return;
    // Sealing and both key checks finish before the file is opened, so their exceptions leave the
    // disk untouched.
    QByteArray body = encryptConfigUtf8(utf8);
    const QByteArray bytes = xorWithKey(std::move(body), requireKey(derivedDiskXorKey()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failure in
    // this chain keeps the earlier contents. restrictToOwner runs before the first byte is
    // written. A folder mkpath could not create shows up as a failed open.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !FilePrivacy::restrictToOwner(file) || file.write(bytes) != bytes.size() ||
        !file.commit())
        throw MessageException(QStringLiteral("cannot write configuration file ") + path + QStringLiteral(": ")
                               + file.errorString());
}

// Removes the pad, then the Base64, then the seal. A wrong pad normally already fails as Base64;
// the GCM tag catches what gets through.
std::optional<QByteArray> decryptConfigFileBytes(const QByteArray &fileBytes)
{
    const QByteArray pad = derivedDiskXorKey();
    if (pad.isEmpty() || fileBytes.isEmpty())
        return std::nullopt;
    const auto raw = strictBase64(xorWithKey(fileBytes, pad));
    if (!raw)
        return std::nullopt;
    return gcmOpen(configDiskEncryptionKey(), *raw);
}

// A file that cannot be opened gives none, just like one that cannot be decrypted; callers cannot
// tell the two apart.
std::optional<QByteArray> readEncryptedConfigFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decryptConfigFileBytes(file.readAll());
}

// A form that fails falls through to the next, and text no form fits comes back unchanged. The
// result may therefore still be unreadable, and callers have to test it as decryptConfigBytes
// does.
QString decryptConfig(const QString &text, const std::optional<QString> &uuid)
{
    if (text.isEmpty() || looksLikeYamlConfig(text))
        return text;
    const QString trimmed = text.trimmed();
    // Leading blanks can push the markers out of the window: after 600 line feeds "proxies:" is
    // found only in the trimmed text.
    if (trimmed != text && looksLikeYamlConfig(trimmed))
        return trimmed;
    if (trimmed.startsWith(QLatin1String("SN2."))) {
        const auto sn2 = decodeSn2(trimmed, uuid);
        if (accepted(sn2, trimmed))
            return *sn2;
    }
    const auto gcm = decodeGcm(trimmed);
    if (accepted(gcm, trimmed))
        return *gcm;
    const auto substituted = decodeSubstituted(trimmed);
    if (accepted(substituted, trimmed))
        return *substituted;
    return text;
}

QByteArray decryptConfigBytes(const QByteArray &bytes, const std::optional<QString> &uuid)
{
    if (bytes.isEmpty())
        return bytes;
    try {
        const auto text = strictUtf8(bytes);
        if (!text)
            return {};
        const QString result = decryptConfig(*text, uuid);
        if (!isValidConfig(result))
            return {};
        // Text that came back undecoded must carry a YAML marker. A plain {"a":1} passes
        // isValidConfig by its braces but is refused here, while the same text decoded from a
        // sealed form is accepted.
        if (result == *text && !looksLikeYamlConfig(result))
            return {};
        return result.toUtf8();
    } catch (...) {
        return {};
    }
}

// Exceptions from parsing are not caught here; resolveCachedUserUuid turns them into none.
std::optional<QString> uuidFromCachedUserInfo(const std::optional<QString> &storedJson)
{
    if (!storedJson || storedJson->isEmpty())
        return std::nullopt;
    const Json info = json::parse(*storedJson);
    if (!info.is_object())
        return std::nullopt;
    const Json &uuid = json::at(info, "uuid");
    QString text;
    // A numeric uuid is taken as its JSON text, so 42 gives "42".
    if (uuid.is_string())
        text = uuid.get<QString>();
    else if (uuid.is_number())
        text = QString::fromStdString(uuid.dump());
    else
        return std::nullopt;
    // The uuid goes into the SN2 key byte for byte, so a stray blank would give a different key.
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> resolveCachedUserUuid()
{
    try {
        return uuidFromCachedUserInfo(SecurePreferences::instance().getString(QStringLiteral("cached_user_info")));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace ConfigEncryption

// The ConfigEncryption qualifier is needed in these three methods: the bare name would find the
// member itself and recurse.
std::optional<QString> PipelineConfigStore::resolveCachedUserUuid() { return ConfigEncryption::resolveCachedUserUuid(); }

QByteArray PipelineConfigStore::decryptConfigBytes(const QByteArray &bytes, const std::optional<QString> &userId)
{
    return ConfigEncryption::decryptConfigBytes(bytes, userId);
}

// ConfigRefusedError and MessageException pass through to the caller.
void PipelineConfigStore::writeEncryptedConfigFile(const QString &path, const QByteArray &utf8)
{
    ConfigEncryption::writeEncryptedConfigFile(path, utf8);
}
