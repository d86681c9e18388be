/*
 * Checks the decoding of downloaded configs, the refusals before a config is stored, and the
 * encrypted form of files at rest. Small helpers build each wire form from known text, so the
 * tests can compare decoded bytes exactly. Downloads that cannot be accepted decode to an empty
 * array, whereas a damaged file at rest gives nullopt. The writer signals a refusal by throwing
 * ConfigRefusedError. Expiry tests depend on a FakeClock that must be in place before decoding
 * starts.
 */
#include "common/config_encryption.h"

#include "foundation/config_keys.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace ConfigEncryption;

// Holds the markers "proxies:" and "rules:" near the start, which lets it pass as a config
// wherever a test needs valid text.
const QString kYaml = QStringLiteral("mixed-port: 7890\nproxies:\n  - name: a\nrules:\n  - MATCH,DIRECT\n");
const QString kUuid = QStringLiteral("6f1c2d3e-0000-4a5b-8c9d-0123456789ab");

// Twelve bytes, the nonce length that the sealed size below counts on. Being fixed, it makes the
// inputs repeatable.
QByteArray fixedNonce() { return QByteArray("0123456789ab"); }

// Base64 over nonce, ciphertext and 16-byte tag, so even an empty plaintext gives 28 raw bytes.
QString gcmForm(const QByteArray &key, const QByteArray &plain)
{
    return QString::fromLatin1(gcmSeal(key, fixedNonce(), plain).toBase64());
}

// Three parts joined by dots: the SN2 prefix, the expiry in whole seconds, and the sealed text.
// The key is derived from the uuid, so another user's uuid cannot open it.
QString sn2Form(qint64 expiry, const QString &uuid, const QByteArray &plain)
{
    return QStringLiteral("SN2.") + QString::number(expiry) + QLatin1Char('.')
        + gcmForm(configEncryptionKeyV2(uuid), plain);
}

// What the service sends in the substituted form: Base64 written through the
// inverse of the table.
QString substitutedForm(const QByteArray &plain)
{
    // The table maps a received character to its Base64 character. Encoding needs the opposite
    // direction, hence keys and values are swapped.
    QHash<char16_t, char16_t> inverse;
    const auto table = substitutionTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        inverse.insert(it.value(), it.key());
    QString text = QString::fromLatin1(plain.toBase64());
    // A character without an entry in the table passes through unchanged.
    for (QChar &c : text)
        c = QChar(inverse.value(c.unicode(), c.unicode()));
    return text;
}

// The last raw byte belongs to the GCM tag, so changing one bit there makes authentication fail
// while the Base64 stays well formed.
QByteArray flipLastByte(QString base64)
{
    QByteArray raw = QByteArray::fromBase64(base64.toLatin1());
    raw[raw.size() - 1] = static_cast<char>(raw[raw.size() - 1] ^ 0x01);
    return raw.toBase64();
}

TEST(ConfigEncryption, KeysComeFromTheSecretsFile)
{
    EXPECT_EQ(configEncryptionKey().size(), 32);
    EXPECT_EQ(configDiskEncryptionKey().size(), 32);
    EXPECT_EQ(derivedDiskXorKey().size(), 32);
    EXPECT_NE(configDiskEncryptionKey(), derivedDiskXorKey());
    EXPECT_NE(configEncryptionKeyV2(QStringLiteral("a")), configEncryptionKeyV2(QStringLiteral("b")));
    // Base64 has 64 digits, so a smaller table could not cover them all.
    EXPECT_GE(substitutionTable().size(), 64);
}

// A short key repeats: 01 02 03 with key 01 01 gives 00 03 02. The lengths are passed explicitly
// because the result starts with a zero byte, which would otherwise end the literal. An empty key
// leaves the data as it is.
TEST(ConfigEncryption, XorWithKey)
{
    EXPECT_EQ(xorWithKey(QByteArray("\x01\x02\x03", 3), QByteArray("\x01\x01", 2)), QByteArray("\x00\x03\x02", 3));
    EXPECT_EQ(xorWithKey(QByteArray("abc"), QByteArray()), QByteArray("abc"));
    EXPECT_EQ(xorWithKey(QByteArray(), QByteArray("k")), QByteArray());
}

// An empty expected value stands for a refusal, except in the cases where the input or the
// plaintext is itself empty.
struct DecodeCase {
    const char *name;
    QByteArray input;
    QByteArray expected;
};

TEST(ConfigEncryption, DownloadFormsDecodeTable)
{
    // The clock counts milliseconds and stands half a second past 1,800,000,000. An expiry of
    // exactly that second must still be accepted, which shows that the comparison is made in whole
    // seconds.
    FakeClock clock(1'800'000'000'500LL);
    const qint64 now = 1'800'000'000LL;
    const QByteArray plain = kYaml.toUtf8();
    const QString gcm = gcmForm(configEncryptionKey(), plain);
    // Plain text that is recognised as it stands keeps its outer blanks. With 600 blanks in front,
    // the markers lie beyond the 512 characters looked at, so the text is recognised only after
    // trimming and comes back trimmed. The substituted form must also look like a config once
    // decoded, or it is refused.
    const QList<DecodeCase> cases = {
        {"empty stays empty", QByteArray(), QByteArray()},
        {"plain yaml byte for byte", "\n\n" + plain + "\n  \n", "\n\n" + plain + "\n  \n"},
        {"plain yaml found only after trim", QByteArray(600, ' ') + plain, plain.trimmed()},
        {"gcm", gcm.toLatin1(), plain},
        {"gcm with blanks around", ("  \n" + gcm + "\n").toLatin1(), plain},
        {"gcm bad tag", flipLastByte(gcm), QByteArray()},
        {"gcm empty plaintext (28 bytes)", gcmForm(configEncryptionKey(), QByteArray()).toLatin1(), QByteArray()},
        {"sn2 valid", sn2Form(now + 60, kUuid, plain).toLatin1(), plain},
        {"sn2 expiry is the current second", sn2Form(now, kUuid, plain).toLatin1(), plain},
        {"sn2 expired one second ago", sn2Form(now - 1, kUuid, plain).toLatin1(), QByteArray()},
        {"sn2 other user", sn2Form(now + 60, QStringLiteral("someone-else"), plain).toLatin1(), QByteArray()},
        {"sn2 two parts", ("SN2." + gcm).toLatin1(), QByteArray()},
        {"sn2 non-numeric expiry", ("SN2.soon." + gcm).toLatin1(), QByteArray()},
        {"substituted", substitutedForm(plain).toLatin1(), plain},
        {"substituted non-config", substitutedForm("just some words here").toLatin1(), QByteArray()},
        {"json object refused as download", R"({"mode": "rule", "proxies": []})", QByteArray()},
        {"text with mode only refused", "mode: rule\nlog-level: info", QByteArray()},
        {"invalid utf-8", QByteArray("proxies:\xff\xfe rules:"), QByteArray()},
        {"garbage", "hello world, nothing here", QByteArray()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decryptConfigBytes(c.input, kUuid), c.expected) << c.name;
}

// The first call proves that the text is valid and has 100 seconds left, so the empty results that
// follow can only come from the missing or blank uuid.
TEST(ConfigEncryption, Sn2NeedsAUser)
{
    FakeClock clock(1'800'000'000'000LL);
    const QByteArray sn2 = sn2Form(1'800'000'100LL, kUuid, kYaml.toUtf8()).toLatin1();
    EXPECT_EQ(decryptConfigBytes(sn2, kUuid), kYaml.toUtf8());
    EXPECT_EQ(decryptConfigBytes(sn2, std::nullopt), QByteArray());
    EXPECT_EQ(decryptConfigBytes(sn2, QStringLiteral("   ")), QByteArray());
}

TEST(ConfigEncryption, RefusalsBeforeStoring)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profiles/1.yaml"));
    try {
        // The text also contains "proxies:", so the SN2 check has to look past leading blanks and
        // come before the config check.
        writeEncryptedConfigFile(path, QStringLiteral("  SN2.123.abc proxies:"));
        FAIL() << "SN2 text stored";
    } catch (const ConfigRefusedError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("refuse to persist SN2 wire ciphertext as local config"));
    }
    try {
        writeEncryptedConfigFile(path, QStringLiteral("<html>not a config</html>"));
        FAIL() << "non-config stored";
    } catch (const ConfigRefusedError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("refuse to persist non-YAML payload as local config"));
    }
    // Both refusals happen before any file is created.
    EXPECT_FALSE(QFile::exists(path));
    writeEncryptedConfigFile(path, QStringLiteral(" \n\t "));
    EXPECT_FALSE(QFile::exists(path)) << "blank text writes nothing";
    // A JSON object text is stored by the writer (only downloads refuse it).
    writeEncryptedConfigFile(path, QStringLiteral(R"({"mode": "rule"})"));
    EXPECT_EQ(readEncryptedConfigFile(path), QByteArray(R"({"mode": "rule"})"));
}

// The build hands its text over as UTF-8; stored that way, it meets the
// refusals the checks give for the whole text, long texts included (those
// are checked through their head and tail alone).
TEST(ConfigEncryption, Utf8TextsAreStoredAndRefusedAsTheWholeTextIsChecked)
{
    // Each added line is 7 UTF-16 units but 13 UTF-8 bytes, so byte offsets and character offsets
    // drift far apart over 400 repeats.
    const QString longYaml = kYaml + QStringLiteral("# 中文 ✓\n").repeated(400);
    // The no-break space at the end takes two bytes in UTF-8. Trimming ASCII blanks alone would
    // miss the closing brace before it.
    const QString longJson = QStringLiteral("{\"rules\": [\"") + QStringLiteral("é").repeated(3000)
        + QStringLiteral("\"]}  \n\u00a0");
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"short yaml", kYaml},
        {"long yaml with wide characters", longYaml},
        {"long JSON object with Unicode blanks at the end", longJson},
        {"SN2 text after blanks", QStringLiteral("  SN2.123.abc proxies:")},
        {"not a config", QStringLiteral("<html>not a config</html>")},
        {"markers only after a long blank run", QString(3000, QLatin1Char(' ')) + kYaml},
        {"a long text with the marker past the window", QString(600, QLatin1Char('x')) + kYaml + QString(3000, QLatin1Char('x'))},
        {"blanks only", QStringLiteral(" \n\t ")},
        {"long blanks only", QString(5000, QLatin1Char(' ')) + QStringLiteral("\u2003\n")},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Turns a write into a comparable pair: an empty text with the bytes on success, or the
        // refusal text with no bytes. Other exceptions pass through and fail the test.
        const auto outcome = [](auto write) -> std::pair<QString, QByteArray> {
            try {
                return {QString(), write()};
            } catch (const ConfigRefusedError &e) {
                return {e.text(), QByteArray()};
            }
        };
        // A new file name per case keeps a file stored earlier from passing as this case's result.
        const QString viaUtf8 = dir.filePath(QStringLiteral("u%1.yaml").arg(n++));
        // What the checks say of the whole text: nothing stored for a blank
        // one, a refusal, or the text stored as it is.
        const auto asText = outcome([&] {
            // Blank text is not refused but simply not stored, so it is sorted out before the
            // assertion that would judge it.
            if (c.text.trimmed().isEmpty())
                return QByteArray("(nothing)");
            assertSafePlainYamlForDisk(c.text);
            return c.text.toUtf8();
        });
        const auto asUtf8 = outcome([&] {
            writeEncryptedConfigFile(viaUtf8, c.text.toUtf8());
            // The two placeholders differ, so a file that exists but cannot be decrypted is not
            // mistaken for one that was never written.
            return QFile::exists(viaUtf8) ? readEncryptedConfigFile(viaUtf8).value_or("(unreadable)") : QByteArray("(nothing)");
        });
        EXPECT_EQ(asUtf8.first, asText.first);
        EXPECT_EQ(asUtf8.second, asText.second);
        EXPECT_EQ(isBlankConfigText(c.text.toUtf8()), c.text.trimmed().isEmpty());
    }
}

TEST(ConfigEncryption, FilesAtRestDifferEachWriteAndReadBack)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a/config.yaml"));
    const QString b = dir.filePath(QStringLiteral("b/config.yaml"));
    const QString text = kYaml + QStringLiteral("# 中文 ✓\n");
    // With an empty mask, permission bits are not removed by the process, so owner-only access
    // must come from the writer. The mask is process-wide and is put back after the writes.
    const mode_t savedMask = ::umask(0);
    writeEncryptedConfigFile(a, text);
    writeEncryptedConfigFile(b, text);
    ::umask(savedMask);
    // Profiles hold credentials: owner-only whatever the umask.
    EXPECT_EQ(QFile::permissions(a) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
    const QByteArray bytesA = fa.readAll(), bytesB = fb.readAll();
    EXPECT_NE(bytesA, bytesB) << "a fresh nonce for every write";
    // Nonce, text and tag are then written as padded Base64, and the XOR pad keeps the length.
    // Here the text is 75 bytes, sealed is 103, and (103 + 2) / 3 * 4 gives 140.
    const qsizetype sealed = 12 + text.toUtf8().size() + 16;
    EXPECT_EQ(bytesA.size(), (sealed + 2) / 3 * 4);
    EXPECT_EQ(bytesB.size(), bytesA.size());
    EXPECT_FALSE(bytesA.contains("mixed-port"));
    // The pad hides the Base64 alphabet: unpadded, it is plain Base64.
    EXPECT_TRUE(QByteArray::fromBase64Encoding(xorWithKey(bytesA, derivedDiskXorKey()),
                                               QByteArray::AbortOnBase64DecodingErrors));
    EXPECT_EQ(decryptConfigFileBytes(bytesA), text.toUtf8());
    EXPECT_EQ(decryptConfigFileBytes(bytesB), text.toUtf8());
    // After the pad is removed, the changed byte is either no Base64 character or a different one.
    // In the first case decoding fails, in the second the tag check does.
    QByteArray damaged = bytesA;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x04);
    EXPECT_EQ(decryptConfigFileBytes(damaged), std::nullopt);
    EXPECT_EQ(decryptConfigFileBytes(QByteArray()), std::nullopt);
}

// The body is sealed with the disk key and Base64-encoded without the XOR pad, so it opens
// straight after decoding. Empty text stays empty instead of becoming a sealed nothing.
TEST(ConfigEncryption, EncryptConfigBody)
{
    EXPECT_EQ(encryptConfig(QString()), QString());
    const QString body = encryptConfig(kYaml);
    const QByteArray raw = QByteArray::fromBase64(body.toLatin1());
    EXPECT_EQ(gcmOpen(configDiskEncryptionKey(), raw), kYaml.toUtf8());
}

TEST(ConfigEncryption, PlausibilityLooksAtTheFirst512Characters)
{
    EXPECT_FALSE(looksLikeYamlConfig(QStringLiteral("port:")));
    EXPECT_TRUE(looksLikeYamlConfig(QStringLiteral("  port: 80")));
    // The marker starts at index 512, the first position outside the window.
    EXPECT_FALSE(looksLikeYamlConfig(QString(512, QLatin1Char('x')) + QStringLiteral("proxies:")));
    EXPECT_TRUE(isValidConfig(QStringLiteral("[1, 2]")));
    EXPECT_FALSE(isValidConfig(QString()));
}

// The uuid is trimmed, and one that is blank counts as absent. Missing, empty, broken or
// non-object JSON gives nullopt and does not throw.
TEST(ConfigEncryption, CachedUserUuid)
{
    EXPECT_EQ(uuidFromCachedUserInfo(QStringLiteral(R"({"uuid": "  abc  "})")), QStringLiteral("abc"));
    EXPECT_EQ(uuidFromCachedUserInfo(std::nullopt), std::nullopt);
    EXPECT_EQ(uuidFromCachedUserInfo(QString()), std::nullopt);
    EXPECT_EQ(uuidFromCachedUserInfo(QStringLiteral("[1]")), std::nullopt);
    EXPECT_EQ(uuidFromCachedUserInfo(QStringLiteral(R"({"uuid": " "})")), std::nullopt);
    EXPECT_EQ(uuidFromCachedUserInfo(QStringLiteral("{broken")), std::nullopt);
}

} // namespace
