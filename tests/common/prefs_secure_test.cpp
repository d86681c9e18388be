/*
 * Exercises the cipher that seals preference texts and the wrapper that applies it to sensitive
 * keys, from the layout of one blob up to the migration of a whole store. A PrefsCipher takes a
 * function that supplies its key, so each cipher case can pick a matching key, a wrong one or an
 * empty one. The fixture cases put a real store in a temporary folder beneath the secure wrapper
 * and keep hold of both layers. They write through one and look through the other, which tells the
 * stored text from what callers see.
 */
#include "common/secure_preferences.h"
#include "foundation/config_keys.h"
#include "foundation/errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray testKey(char fill) { return QByteArray(32, fill); }

// Members are built from top to bottom: the folder exists before the store opens in it, and prefs
// and cipher exist before secure takes their addresses. Destruction runs the other way, so secure
// goes first and the folder last. Keep this order when adding members.
class SecureStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Preferences prefs{dir.path()};
    PrefsCipher cipher{[] { return testKey('k'); }};
    SecurePreferences secure{&prefs, &cipher};
};

TEST(PrefsCipherTest, RoundTripUsesAFreshNonceAndTheFixedLayout)
{
    PrefsCipher cipher([] { return testKey('k'); });
    // The texts cover zero bytes, plain ASCII and multi-byte UTF-8, including a character that
    // takes two UTF-16 units.
    for (const QString &plain : {QString(), QStringLiteral("token-123"), QStringLiteral("пароль 密码 🔑")}) {
        const QString first = cipher.encrypt(plain);
        const QString second = cipher.encrypt(plain);
        ASSERT_TRUE(first.startsWith(QStringLiteral("enc1:")));
        // A nonce used twice under one key would give equal texts equal ciphertext and so reveal
        // that two values match.
        EXPECT_NE(first, second);
        EXPECT_EQ(cipher.decrypt(first), plain);
        EXPECT_EQ(cipher.decrypt(second), plain);
        // nonce (12) + ciphertext (UTF-8 length) + tag (16), URL-safe Base64 with padding.
        const QByteArray blob = QByteArray::fromBase64(first.mid(5).toLatin1(), QByteArray::Base64UrlEncoding);
        // Sizes count UTF-8 bytes, not QString units: the empty text gives 28 bytes, token-123
        // gives 12 + 9 + 16 = 37.
        EXPECT_EQ(blob.size(), 12 + plain.toUtf8().size() + 16);
        // Padded Base64 has a length divisible by four, so the five-character prefix alone sets
        // the remainder: 37 bytes become 52 characters, 57 with the prefix, and 57 % 4 is 1.
        EXPECT_EQ(first.size() % 4, (5 % 4));
        EXPECT_FALSE(first.mid(5).contains(QLatin1Char('+')) || first.mid(5).contains(QLatin1Char('/')));
    }
    // Text without the prefix passes through.
    EXPECT_EQ(cipher.decrypt(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(PrefsCipherTest, DamagedShortOrForeignValuesThrow)
{
    PrefsCipher cipher([] { return testKey('k'); });
    PrefsCipher other([] { return testKey('x'); });
    const QString good = cipher.encrypt(QStringLiteral("secret"));
    QByteArray blob = QByteArray::fromBase64(good.mid(5).toLatin1(), QByteArray::Base64UrlEncoding);
    QByteArray flipped = blob;
    // Index 14 lies past the 12 nonce bytes, in the third of the six ciphertext bytes. The length
    // stays right, so only the tag can give the change away.
    flipped[14] = char(flipped[14] ^ 0x01);
    const auto stored = [](const QByteArray &bytes) { return QStringLiteral("enc1:") + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding)); };
    const QString damaged[] = {
        stored(flipped),              // ciphertext changed
        stored(blob.left(12)),        // nonce only
        stored(blob.left(20)),        // tag cut short
        QStringLiteral("enc1:@@@@"),  // not Base64
    };
    for (const QString &text : damaged)
        EXPECT_THROW(cipher.decrypt(text), AppException) << text.toStdString();
    EXPECT_THROW(other.decrypt(good), AppException);
    try {
        // The loop above already requires this input to throw. Here the message is compared: 12
        // bytes are fewer than the 28 that nonce and tag take, so the length is what gets
        // reported.
        cipher.decrypt(stored(blob.left(12)));
    } catch (const AppException &e) {
        EXPECT_EQ(e.text(), QStringLiteral("prefs cipher blob too short"));
    }
}

TEST(PrefsCipherTest, AMissingKeyFailsInsteadOfEncryptingWithAnEmptyKey)
{
    // Construction stands outside the EXPECT_THROW: the failure is expected when the key is
    // needed, not when the cipher is made.
    PrefsCipher cipher([] { return QByteArray(); });
    EXPECT_THROW(cipher.encrypt(QStringLiteral("x")), AppException);
}

TEST(ConfigKeys, KeyIsTheDigestOfTheBaseSecretFromTheSettingsFile)
{
    QFile file(QStringLiteral(DRAVIK_SOURCE_DIR "/resources/secrets.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json secrets = json::parse(file.readAll());
    // The secret is kept as 64 hex digits. fromHex skips characters that are not hex, so the size
    // check is what catches a mistyped or shortened one.
    const QByteArray base = QByteArray::fromHex(QByteArray::fromStdString(secrets["configBaseSecret"].get<std::string>()));
    ASSERT_EQ(base.size(), 32);
    EXPECT_EQ(configEncryptionKey(), QCryptographicHash::hash(base, QCryptographicHash::Sha256));
    EXPECT_EQ(configEncryptionKey().size(), 32);
    // The process-wide cipher works with it.
    EXPECT_EQ(PrefsCipher::instance().decrypt(PrefsCipher::instance().encrypt(QStringLiteral("v"))), QStringLiteral("v"));
}

TEST(SecureKeys, SensitiveKeysAndPrefixes)
{
    for (const char *key : {"auth_token", "email", "password", "api_base_url", "cached_user_info", "cached_subscribe_info",
                            "cached_remote_config", "external_controller_secret", "chatwoot_conversation_1", "crisp_chat_state_site-42", "customer_service_cache_x",
                            "crisp_chat_state_"})
        EXPECT_TRUE(SecurePreferences::isSensitiveKey(QString::fromLatin1(key))) << key;
    // Near misses: matching is case-sensitive, exact names take no extra text on either side, and
    // a prefix needs its final underscore, so crisp_chat_state is plain while crisp_chat_state_ is
    // sensitive.
    for (const char *key : {"config", "version", "crisp_chat", "crisp_chat_state", "Email", "auth_token_2", "my_auth_token"})
        EXPECT_FALSE(SecurePreferences::isSensitiveKey(QString::fromLatin1(key))) << key;
}

TEST_F(SecureStore, SensitiveValuesAreStoredEncryptedAndReadBack)
{
    ASSERT_TRUE(secure.setString(QStringLiteral("auth_token"), QStringLiteral("tok")));
    const QString storedOnce = *prefs.getString(QStringLiteral("auth_token"));
    EXPECT_TRUE(storedOnce.startsWith(QStringLiteral("enc1:")));
    EXPECT_FALSE(storedOnce.contains(QStringLiteral("tok")));
    ASSERT_TRUE(secure.setString(QStringLiteral("auth_token"), QStringLiteral("tok")));
    // Setting the same value again still changes the stored text, because every encryption draws a
    // new nonce.
    EXPECT_NE(*prefs.getString(QStringLiteral("auth_token")), storedOnce);
    EXPECT_EQ(secure.getString(QStringLiteral("auth_token")), QStringLiteral("tok"));

    // Empty value removes the key.
    EXPECT_TRUE(secure.setString(QStringLiteral("auth_token"), QString()));
    EXPECT_FALSE(prefs.contains(QStringLiteral("auth_token")));
    EXPECT_EQ(secure.getString(QStringLiteral("auth_token")), std::nullopt);
}

TEST_F(SecureStore, PlainKeysPassThroughEvenWhenTheyLookEncrypted)
{
    // The key decides, not the text: config is not sensitive, so its value is neither sealed on
    // writing nor opened on reading.
    ASSERT_TRUE(secure.setString(QStringLiteral("config"), QStringLiteral("enc1:not-really")));
    EXPECT_EQ(prefs.getString(QStringLiteral("config")), QStringLiteral("enc1:not-really"));
    EXPECT_EQ(secure.getString(QStringLiteral("config")), QStringLiteral("enc1:not-really"));
    // Under a plain key an empty string is a value like others, whereas under a sensitive key it
    // removes the entry.
    ASSERT_TRUE(secure.setString(QStringLiteral("theme"), QString()));
    EXPECT_EQ(secure.getString(QStringLiteral("theme")), QString());
}

TEST_F(SecureStore, ACleartextSecretIsUpgradedWhenRead)
{
    prefs.setString(QStringLiteral("email"), QStringLiteral("a@example.org"));
    // This read also writes: it returns the cleartext and puts the sealed form in its place.
    EXPECT_EQ(secure.getString(QStringLiteral("email")), QStringLiteral("a@example.org"));
    const QString stored = *prefs.getString(QStringLiteral("email"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("enc1:")));
    EXPECT_EQ(cipher.decrypt(stored), QStringLiteral("a@example.org"));
    // An empty stored text reads as "" and is left alone.
    prefs.setString(QStringLiteral("password"), QString());
    EXPECT_EQ(secure.getString(QStringLiteral("password")), QString());
    EXPECT_EQ(prefs.getString(QStringLiteral("password")), QString());
}

TEST_F(SecureStore, DamagedValuesReadAsNoneAndStayStored)
{
    PrefsCipher foreign([] { return testKey('z'); });
    const QString cases[] = {
        QStringLiteral("enc1:") + QString::fromLatin1(QByteArray(12, 'n').toBase64(QByteArray::Base64UrlEncoding)),
        foreign.encrypt(QStringLiteral("other key")),
        QStringLiteral("enc1:%%%"),
    };
    for (const QString &text : cases) {
        prefs.setString(QStringLiteral("cached_user_info"), text);
        EXPECT_EQ(secure.getString(QStringLiteral("cached_user_info")), std::nullopt);
        // The caller cannot tell a damaged value from a missing one, but the store can.
        // Overwriting or removing the text would lose a value that the right key could still open.
        EXPECT_EQ(prefs.getString(QStringLiteral("cached_user_info")), text);
    }
}

TEST_F(SecureStore, MigrationEncryptsOnlySensitiveCleartextValues)
{
    prefs.setString(QStringLiteral("config"), QStringLiteral("{}"));
    prefs.setString(QStringLiteral("password"), QStringLiteral("hunter2"));
    prefs.setString(QStringLiteral("crisp_chat_state_abc"), QStringLiteral("{\"open\":true}"));
    prefs.setString(QStringLiteral("api_base_url"), QString());
    // A sensitive key holding a bool: migration deals with texts and must leave the value and its
    // type alone.
    prefs.setBool(QStringLiteral("email"), true);
    // Sealing this again would give a different text, so finding it unchanged afterwards shows
    // that migration skipped it.
    const QString already = cipher.encrypt(QStringLiteral("t"));
    prefs.setString(QStringLiteral("auth_token"), already);

    secure.migrateLegacyPlaintext();

    EXPECT_EQ(prefs.getString(QStringLiteral("config")), QStringLiteral("{}"));
    EXPECT_EQ(cipher.decrypt(*prefs.getString(QStringLiteral("password"))), QStringLiteral("hunter2"));
    EXPECT_EQ(cipher.decrypt(*prefs.getString(QStringLiteral("crisp_chat_state_abc"))), QStringLiteral("{\"open\":true}"));
    EXPECT_EQ(prefs.getString(QStringLiteral("api_base_url")), QString());
    EXPECT_EQ(prefs.getBool(QStringLiteral("email")), true);
    EXPECT_EQ(prefs.getString(QStringLiteral("auth_token")), already);
}

TEST(SecureStoreUnavailable, ReadsNoneAndWritesFail)
{
    QTemporaryDir dir;
    // A folder under the store's file name keeps the store from opening.
    QDir(dir.path()).mkdir(QString::fromLatin1(Preferences::kFileName));
    Preferences prefs(dir.path());
    PrefsCipher cipher([] { return testKey('k'); });
    SecurePreferences secure(&prefs, &cipher);
    EXPECT_FALSE(secure.setString(QStringLiteral("auth_token"), QStringLiteral("t")));
    EXPECT_EQ(secure.getString(QStringLiteral("auth_token")), std::nullopt);
    secure.migrateLegacyPlaintext();
}

} // namespace
