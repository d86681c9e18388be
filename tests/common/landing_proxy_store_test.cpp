/*
 * These tests check how a list of landing proxies is read from stored JSON text, written back, and
 * kept encrypted in preferences. The codec tests pass text straight to the decoder with a fixed
 * time, so the ids it makes up can be predicted. The repository tests run the same format through
 * a cipher and a preference file in a temporary folder. There they look at both the raw stored
 * value and the opened one, to show what is sealed and when a copy of the old value is kept.
 */
#include "common/landing_proxy_store.h"
#include "common/secure_preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kLandingNow = 1700000000000;

// The defaults match what the decoder fills in for an entry that names no port or protocol, so
// expected items can leave them out.
LandingProxyData landingItem(const QString &id, const QString &ip, int port = 1080, const QString &protocol = QStringLiteral("socks5"))
{
    LandingProxyData data;
    data.id = id;
    data.ip = ip;
    data.port = port;
    data.protocol = protocol;
    return data;
}

struct LandingDecodeCase {
    const char *name;
    std::optional<QString> text;
    LandingProxyStore expected;
    // Unreadable means the text as a whole gave no list and the store comes back empty; skipped
    // counts single entries dropped from a list that could be read.
    bool unreadable;
    int skipped;
};

} // namespace

TEST(LandingProxyCodecTest, ReadsWhatCanBeUsedAndCountsTheRest)
{
    // An entry without an id gets the current milliseconds as text. If that number is taken, the
    // next free one is used.
    const QString now = QString::number(kLandingNow);
    const QString next = QString::number(kLandingNow + 1);
    LandingProxyStore good;
    good.activeId = QStringLiteral("a");
    good.items = {landingItem("a", "1.2.3.4", 2080, "http")};
    good.items[0].label = QStringLiteral("US");
    good.items[0].username = QStringLiteral("u");
    good.items[0].password = QStringLiteral("p");

    // An explicit id wins even when it comes later in the list: "b" already holds the time itself,
    // so "a" before it gets time + 1 and "c" gets time + 2. In the mixed row seven entries are
    // dropped: ports "abc", 0 and 65536, the bare 5, the entry with no ip, the protocol vmess and
    // the ip given as a list. "HTTP" is accepted and stored in lower case.
    const LandingDecodeCase cases[] = {
        {"absent", std::nullopt, {}, false, 0},
        {"blank", QStringLiteral("  "), {}, false, 0},
        {"not JSON", QStringLiteral("{items:"), {}, true, 0},
        {"not an object", QStringLiteral("[1,2]"), {}, true, 0},
        {"items not a list", QStringLiteral(R"({"items":{"id":"a"}})"), {}, true, 0},
        {"full entry", QStringLiteral(R"({"activeId":"a","items":[{"id":"a","label":"US","ip":"1.2.3.4","port":2080,)"
                                      R"("username":"u","password":"p","protocol":"http"}]})"),
         good, false, 0},
        {"string port", QStringLiteral(R"({"items":[{"id":"a","ip":"h","port":" 8080 "}]})"), {std::nullopt, {landingItem("a", "h", 8080)}}, false, 0},
        {"no id, protocol or port", QStringLiteral(R"({"items":[{"ip":"h"}]})"), {std::nullopt, {landingItem(now, "h")}}, false, 0},
        {"two without id, one taking the time already", QStringLiteral(R"({"items":[{"ip":"a"},{"id":")") + now +
                                                            QStringLiteral(R"(","ip":"b"},{"ip":"c","id":null}]})"),
         {std::nullopt, {landingItem(next, "a"), landingItem(now, "b"), landingItem(QString::number(kLandingNow + 2), "c")}}, false, 0},
        {"numeric id and active id", QStringLiteral(R"({"activeId":17,"items":[{"id":17,"ip":"h"}]})"),
         {QStringLiteral("17"), {landingItem("17", "h")}}, false, 0},
        {"good and bad mixed",
         QStringLiteral(R"({"activeId":"g","items":[{"id":"b1","ip":"h","port":"abc"},{"id":"g","ip":"h","protocol":"HTTP"},)"
                        R"(5,{"id":"b2","ip":"h","port":0},{"id":"b3","ip":"h","port":65536},{"id":"b4","label":7},)"
                        R"({"id":"b5","ip":"h","protocol":"vmess"},{"id":"b6","ip":["h"]}]})"),
         {QStringLiteral("g"), {landingItem("g", "h", 1080, "http")}}, false, 7},
    };
    for (const LandingDecodeCase &c : cases) {
        const LandingStoreRead read = LandingProxyCodec::decode(c.text, kLandingNow);
        EXPECT_EQ(read.store, c.expected) << c.name;
        EXPECT_EQ(read.unreadable, c.unreadable) << c.name;
        EXPECT_EQ(read.skipped, c.skipped) << c.name;
        EXPECT_EQ(read.lossy(), c.unreadable || c.skipped > 0) << c.name;
    }
}

TEST(LandingProxyCodecTest, EncodesTheStoredFormAndReadsItBack)
{
    LandingProxyStore store;
    store.items = {landingItem("1", "h", 1081, "http"), landingItem("2", "k")};
    // The quote in the password must be escaped on writing, or the text could not be read back.
    store.items[1].password = QStringLiteral("pa\"ss");
    // The whole text is compared, so key order, the null active id and the empty fields are part
    // of the stored form.
    EXPECT_EQ(LandingProxyCodec::encode(store),
              QStringLiteral(R"({"activeId":null,"items":[{"id":"1","label":"","ip":"h","port":1081,"username":"","password":"",)"
                             R"("protocol":"http"},{"id":"2","label":"","ip":"k","port":1080,"username":"","password":"pa\"ss","protocol":"socks5"}]})"));
    store.activeId = QStringLiteral("2");
    const LandingStoreRead back = LandingProxyCodec::decode(LandingProxyCodec::encode(store), kLandingNow);
    EXPECT_EQ(back.store, store);
    EXPECT_EQ(back.store.active()->ip, QStringLiteral("k"));
    // An active id naming no entry marks none.
    store.activeId = QStringLiteral("gone");
    EXPECT_EQ(store.active(), nullptr);
}

TEST(LandingProxyCodecTest, PortText)
{
    // Blanks around the number are trimmed, then only plain digits from 1 to 65535 pass. A sign,
    // an exponent or the padded "000080" is refused even though its value would fit, and eleven
    // digits are refused instead of wrapping round.
    const std::pair<const char *, std::optional<int>> rows[] = {
        {"1", 1}, {"65535", 65535}, {" 1080 ", 1080}, {"0", std::nullopt}, {"65536", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"-1", std::nullopt}, {"+80", std::nullopt},
        {"8e3", std::nullopt}, {"000080", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto &[text, port] : rows)
        EXPECT_EQ(LandingProxyCodec::parsePort(QString::fromLatin1(text)), port) << text;
}

namespace {

class LandingRepositoryTest : public ::testing::Test {
protected:
    // Order matters here: members are built from top to bottom, and each one takes the path or the
    // address of those above it.
    QTemporaryDir dir;
    Preferences prefs{dir.path()};
    // The key is 32 equal bytes; a cipher built with another byte stands for a value sealed
    // elsewhere.
    PrefsCipher cipher{[] { return QByteArray(32, 'k'); }};
    SecurePreferences secure{&prefs, &cipher};
    LandingProxyRepository repository{&secure, [] { return kLandingNow; }};
};

} // namespace

TEST_F(LandingRepositoryTest, WritesSealedAndStillReadsAnEarlierPlainValue)
{
    // The port is text and the protocol is missing, so this also covers the lenient reading of
    // entries.
    const QString plain = QStringLiteral(R"({"activeId":"a","items":[{"id":"a","ip":"h","port":"2080","password":"secret"}]})");
    ASSERT_TRUE(prefs.setString(QStringLiteral("landing_proxy"), plain));
    const LandingStoreRead read = repository.load();
    ASSERT_EQ(read.store.items.size(), 1);
    EXPECT_EQ(read.store.items[0].port, 2080);
    EXPECT_EQ(read.store.items[0].password, QStringLiteral("secret"));
    // Reading sealed the plain value in place.
    EXPECT_TRUE(prefs.getString(QStringLiteral("landing_proxy"))->startsWith(QStringLiteral("enc1:")));

    LandingProxyStore next = read.store;
    next.items.append(landingItem("b", "k"));
    ASSERT_TRUE(repository.save(next));
    const QString stored = *prefs.getString(QStringLiteral("landing_proxy"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("enc1:")));
    EXPECT_FALSE(stored.contains(QStringLiteral("secret")));
    EXPECT_EQ(repository.load().store, next);
    // The plain value was read in full, so replacing it lost nothing and no backup was made.
    EXPECT_FALSE(prefs.contains(QStringLiteral("landing_proxy_backup")));
}

TEST_F(LandingRepositoryTest, KeepsAnUnreadableOrLossyValueBeforeReplacingIt)
{
    struct Row {
        const char *name;
        QString stored;
        // True stores the text through the fixture's cipher. The last row is already sealed with a
        // different key, so it must be written raw or it would open normally.
        bool sealed;
    };
    const Row rows[] = {
        {"not JSON", QStringLiteral("{broken"), true},
        {"one entry unusable", QStringLiteral(R"({"items":[{"id":"a","ip":"h"},{"id":"b","port":"abc"}]})"), true},
        {"sealed under another key", PrefsCipher([] { return QByteArray(32, 'x'); }).encrypt(QStringLiteral("{}")), false},
    };
    for (const Row &row : rows) {
        // An existing backup is never replaced, so one left by the previous row would hide what
        // this row does.
        prefs.remove(QStringLiteral("landing_proxy_backup"));
        ASSERT_TRUE(row.sealed ? secure.setString(QStringLiteral("landing_proxy"), row.stored)
                               : prefs.setString(QStringLiteral("landing_proxy"), row.stored));
        // A fresh repository for each row keeps backedUp() from reporting an earlier row's backup.
        LandingProxyRepository repo(&secure, [] { return kLandingNow; });
        const LandingStoreRead read = repo.load();
        EXPECT_TRUE(read.lossy()) << row.name;
        ASSERT_TRUE(repo.save(read.store)) << row.name;
        EXPECT_TRUE(repo.backedUp()) << row.name;
        // The backup holds the old value exactly as it was found. For the foreign key that is the
        // "enc1:" text itself, sealed once more with the fixture's key.
        EXPECT_EQ(secure.getString(QStringLiteral("landing_proxy_backup")), row.stored) << row.name;
        EXPECT_TRUE(prefs.getString(QStringLiteral("landing_proxy_backup"))->startsWith(QStringLiteral("enc1:"))) << row.name;
        // The backup is made once; a later write keeps it.
        ASSERT_TRUE(repo.save(LandingProxyStore()));
        EXPECT_EQ(secure.getString(QStringLiteral("landing_proxy_backup")), row.stored) << row.name;
    }
}
