#pragma once
// Core configuration files at rest and the forms a downloaded profile may
// arrive in.
//
// At rest (each profile file and "config.yaml"): a fresh 12-byte nonce and the
// AES-256-GCM seal (ciphertext + 16-byte tag) of the UTF-8 text under the disk
// key, Base64-encoded, every byte of the Base64 text combined by exclusive-or
// with the 32-byte pad. The proxy core reads these files with
// decryptConfigFileBytes below.
//
// Downloads: plain YAML, "SN2.<expiry>.<payload>" bound to the signed-in user,
// a Base64 AES-GCM body, or Base64 written through a substitution table.
//
// Every key derives from one base secret; the secret, the two labels and the
// substitution table come from the app's secrets file (AppSecrets), shared
// with the proxy core and the service.

#include "foundation/errors.h"
#include "models/profile.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// A configuration the program refuses to store.
class ConfigRefusedError : public AppException {
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("StateError"); }
};

namespace ConfigEncryption {

inline constexpr qsizetype kNonceSize = 12;
inline constexpr qsizetype kTagSize = 16;
inline constexpr qsizetype kPlausibilityWindow = 512;

// Keys (32 bytes each; configEncryptionKey, the GCM download key, is the
// shared one of foundation/config_keys.h). An empty array when the secrets
// file lacks the base secret. The disk key and pad are computed once.
QByteArray configDiskEncryptionKey();
QByteArray derivedDiskXorKey();
QByteArray configEncryptionKeyV2(const QString &uuid);

// data[i] ^ key[i % key.size()]; a plain copy when either is empty.
QByteArray xorWithKey(QByteArray data, const QByteArray &key);

// AES-256-GCM. Seal gives nonce, ciphertext and tag in one array (made at its
// final size: a large configuration is not copied to put the nonce in
// front); open takes that array and gives none when the tag fails.
QByteArray gcmSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain);
std::optional<QByteArray> gcmOpen(const QByteArray &key, const QByteArray &nonceSealed);

// Plausibility tests over the first 512 characters.
bool looksLikeYamlConfig(const QString &text);
bool isValidConfig(const QString &text);

// Throws ConfigRefusedError for "SN2." ciphertext and for text that is not a
// plausible configuration.
void assertSafePlainYamlForDisk(const QString &text);

// The Base64 body of the at-rest form (before the pad); an empty text is
// returned unchanged. Throws ConfigRefusedError as above. The UTF-8 form
// takes the text as it is built, without a UTF-16 copy.
QString encryptConfig(const QString &text);
QByteArray encryptConfigUtf8(const QByteArray &utf8);

// Whether a UTF-8 text is empty or blanks only.
bool isBlankConfigText(const QByteArray &utf8);

// Writes the at-rest form of text to path (parent folders created, whole file
// replaced atomically). Writes nothing for a blank text. Throws
// ConfigRefusedError before touching the file, MessageException when the
// file cannot be written.
void writeEncryptedConfigFile(const QString &path, const QString &text);
void writeEncryptedConfigFile(const QString &path, const QByteArray &utf8);

// The plain configuration text of a file at rest, or none when the bytes are
// not in that form (wrong pad, bad Base64, tag mismatch).
std::optional<QByteArray> decryptConfigFileBytes(const QByteArray &fileBytes);
std::optional<QByteArray> readEncryptedConfigFile(const QString &path);

// The first download form that decodes to a valid configuration, else the
// text as received.
QString decryptConfig(const QString &text, const std::optional<QString> &uuid);

// Downloaded bytes → plain configuration bytes, or an empty array. Empty input
// comes back unchanged. Never throws.
QByteArray decryptConfigBytes(const QByteArray &bytes, const std::optional<QString> &uuid);

// The trimmed "uuid" member of the JSON kept under the secure preference
// "cached_user_info", given that preference's stored text; none when it is
// missing, blank, not an object or has no usable uuid.
std::optional<QString> uuidFromCachedUserInfo(const std::optional<QString> &storedJson);
// The same, read from the secure preferences; none on any failure.
std::optional<QString> resolveCachedUserUuid();

// The substitution table of the substituted download form: wire code unit →
// Base64 code unit.
QHash<char16_t, char16_t> substitutionTable();

} // namespace ConfigEncryption

// The stored forms of configurations for the profile records (installed at
// start-up with setProfileConfigStore).
class PipelineConfigStore : public ProfileConfigStore {
public:
    std::optional<QString> resolveCachedUserUuid() override;
    QByteArray decryptConfigBytes(const QByteArray &bytes, const std::optional<QString> &userId) override;
    void writeEncryptedConfigFile(const QString &path, const QByteArray &utf8) override;
};
