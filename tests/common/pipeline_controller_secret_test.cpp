/*
 * Checks that a controller secret is generated once, saved through a ControllerSecretStore and
 * then reused. One test uses a store in memory that counts its saves, the other the real encrypted
 * preferences, including a secret first written in the clear.
 */
#include "common/controller_secret.h"
#include "common/secure_preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The lambdas from store() capture this, so the MemoryStore has to outlive every store made from
// it.
struct MemoryStore {
    std::optional<QString> value;
    int saves = 0;
    ControllerSecretStore store()
    {
        return {[this]() -> QCoro::Task<std::optional<QString>> { co_return value; },
                [this](QString secret) -> QCoro::Task<bool> {
                    value = secret;
                    ++saves;
                    co_return true;
                }};
    }
};

TEST(ControllerSecret, MadeOnceThenReused)
{
    MemoryStore memory;
    // A blank value counts as no secret, so the first call generates one and makes the single save
    // expected below.
    memory.value = QStringLiteral("  ");
    const QString first = QCoro::waitFor(ensureControllerSecret(memory.store()));
    EXPECT_EQ(first.size(), 64);
    EXPECT_EQ(memory.value, first);
    EXPECT_EQ(QCoro::waitFor(ensureControllerSecret(memory.store())), first);
    EXPECT_EQ(memory.saves, 1);
    EXPECT_NE(generateControllerSecret(), generateControllerSecret());
}

TEST(ControllerSecret, KeptEncryptedInTheSecurePreferencesAndAClearOneMigrated)
{
    QTemporaryDir dir;
    Preferences prefs(dir.path());
    PrefsCipher cipher([] { return QByteArray(32, 'k'); });
    SecurePreferences secure(&prefs, &cipher);
    const QString key = QString::fromLatin1(kControllerSecretKey);

    const QString made = QCoro::waitFor(ensureControllerSecret(secureControllerSecretStore(&secure)));
    // Reading through the plain Preferences shows the stored text without decryption.
    const QString stored = prefs.getString(key).value_or(QString());
    EXPECT_TRUE(PrefsCipher::isEncrypted(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(made));
    EXPECT_EQ(QCoro::waitFor(ensureControllerSecret(secureControllerSecretStore(&secure))), made);

    // A secret an older release wrote in the clear is kept and encrypted.
    const QString clear = QString(64, QLatin1Char('a'));
    // Writing past SecurePreferences leaves the text unencrypted until the migration runs.
    ASSERT_TRUE(prefs.setString(key, clear));
    secure.migrateLegacyPlaintext();
    EXPECT_EQ(cipher.decrypt(prefs.getString(key).value_or(QString())), clear);
    EXPECT_EQ(QCoro::waitFor(ensureControllerSecret(secureControllerSecretStore(&secure))), clear);
}

} // namespace
