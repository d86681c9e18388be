// The local proxy's password under its own secure key: the one-time move out
// of settings an earlier version stored it in, over a real preference file.
#include "common/local_proxy_secret.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LocalProxySecretStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Preferences prefs{dir.path()};
    PrefsCipher cipher{[] { return QByteArray(32, 'p'); }};
    SecurePreferences secure{&prefs, &cipher};

    static Json settingsWithPassword(const QString &password)
    {
        Json config = Json::object();
        config["networkProps"]["authentication"] = {{"enable", true}, {"username", "me"}, {"password", password.toStdString()}};
        return config;
    }
    QByteArray fileText() const
    {
        QFile file(dir.filePath(QStringLiteral("shared_preferences.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(LocalProxySecretStore, APasswordInTheSettingsMovesToTheSecureKeyOnce)
{
    struct Case {
        const char *name;
        QString stored;
    };
    const Case cases[] = {{"clear", QStringLiteral("s3cret-pass")}, {"encrypted", cipher.encrypt(QStringLiteral("s3cret-pass"))}};
    for (const Case &c : cases) {
        secure.remove(QString::fromLatin1(localproxysecret::kKey));
        AuthenticationProps auth;
        EXPECT_TRUE(localproxysecret::restore(secure, cipher, settingsWithPassword(c.stored), auth)) << c.name;
        EXPECT_EQ(auth.password, QStringLiteral("s3cret-pass")) << c.name;
        EXPECT_EQ(secure.getString(QString::fromLatin1(localproxysecret::kKey)), QStringLiteral("s3cret-pass")) << c.name;
        // Stored encrypted: the file never holds the password in the clear.
        EXPECT_FALSE(fileText().contains("s3cret-pass")) << c.name;
        EXPECT_TRUE(fileText().contains("local_proxy_password")) << c.name;

        // The next start finds the settings without it and reads it back.
        AuthenticationProps next;
        EXPECT_FALSE(localproxysecret::restore(secure, cipher, settingsWithPassword(QString()), next)) << c.name;
        EXPECT_EQ(next.password, QStringLiteral("s3cret-pass")) << c.name;
    }
}

TEST_F(LocalProxySecretStore, ChangesAreStoredAndAnUnreadableOldValueIsDropped)
{
    EXPECT_TRUE(localproxysecret::store(secure, QStringLiteral("first")));
    AuthenticationProps auth;
    EXPECT_FALSE(localproxysecret::restore(secure, cipher, Json(), auth));
    EXPECT_EQ(auth.password, QStringLiteral("first"));

    // A foreign "enc1:" value in the settings: the secure key keeps its
    // password, the settings are written again without the value.
    PrefsCipher foreign([] { return QByteArray(32, 'z'); });
    AuthenticationProps damaged;
    EXPECT_TRUE(localproxysecret::restore(secure, cipher, settingsWithPassword(foreign.encrypt(QStringLiteral("x"))), damaged));
    EXPECT_EQ(damaged.password, QStringLiteral("first"));

    EXPECT_TRUE(localproxysecret::store(secure, QString())); // empty removes the key
    EXPECT_EQ(secure.getString(QString::fromLatin1(localproxysecret::kKey)), std::nullopt);
    EXPECT_TRUE(SecurePreferences::isSensitiveKey(QString::fromLatin1(localproxysecret::kKey)));
}
