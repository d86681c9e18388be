/*
 * Exercises subscription profiles from parsing to storage. The early tests are pure: header text
 * or JSON goes in, and the resulting record, label or key is compared. The ProfileUpdateTest cases
 * drive the real update call over a loopback HTTP server: the download fake fetches a body, the
 * store fake decodes and writes it, a validator can reject it, and the test reads the file back
 * from a temporary support directory. Both fakes and the directory are process-wide state,
 * installed in SetUp before the first update and withdrawn in TearDown so that later tests start
 * without them.
 */
#include "model_test_util.h"
#include "foundation/app_path.h"
#include "foundation/errors.h"
#include "models/profile.h"
#include "support/fake_clock.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTemporaryDir>

#include <QCoroNetworkReply>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

Json parseProfileJson(const char *text) { return Json::parse(text); }

// ---- subscription header ----

TEST(SubscriptionInfoHeader, Table)
{
    struct Case { std::optional<QString> text; SubscriptionInfo expected; };
    // Expected values stand in the order upload, download, total, expire. A later duplicate key
    // wins even when its value can't be read: "upload=1; upload=x" ends at 0, not 1. Keys are
    // case-sensitive, spaces around keys and values are dropped, and a part with two equals signs
    // counts as nothing, so "upload=1=2" leaves 0. Hexadecimal and negative integers are accepted
    // (0x10 becomes 16), a fraction gives 0, and 9223372036854775808, one above the largest signed
    // 64-bit value, gives 0 as well.
    const Case cases[] = {
        {std::nullopt, {}},
        {QStringLiteral(""), {}},
        {QStringLiteral("total=100"), {0, 0, 100, 0}},
        {QStringLiteral("upload = 5; ;=7; download=; total=abc; expire=0"), {5, 0, 0, 0}},
        {QStringLiteral("upload=1; upload=2"), {2, 0, 0, 0}},
        {QStringLiteral("upload=1; upload=x"), {0, 0, 0, 0}},
        {QStringLiteral("Upload=1"), {0, 0, 0, 0}},
        {QStringLiteral("upload=0x10;download=1.5;total=-3;expire=1767225600"), {16, 0, -3, 1767225600}},
        {QStringLiteral("upload=9223372036854775807; download=9223372036854775808"), {9223372036854775807LL, 0, 0, 0}},
        {QStringLiteral("upload=1=2; total=3;"), {0, 0, 3, 0}},
        {QStringLiteral("upload=123456789012; download=98765432109; total=1099511627776; expire=1735689600"),
         {123456789012LL, 98765432109LL, 1099511627776LL, 1735689600}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SubscriptionInfo::formHString(c.text), c.expected) << qPrintable(c.text.value_or("<none>"));
    EXPECT_EQ(SubscriptionInfo{}.toString(), QStringLiteral("SubscriptionInfo(upload: 0, download: 0, total: 0, expire: 0)"));
}

// ---- records ----

TEST(ProfileRecord, JsonRoundTripAndDefaults)
{
    // The id and the update interval are the two required keys. The interval is stored in
    // microseconds: 86400000000 / 1000000 = 86400 seconds, which is 24 hours.
    const Json minimal = parseProfileJson(R"({"id": 5, "autoUpdateDuration": 86400000000})");
    const Profile p = Profile::fromJson(minimal);
    EXPECT_EQ(p.id, 5);
    EXPECT_EQ(p.autoUpdateDuration, std::chrono::hours(24));
    EXPECT_EQ(p.overwriteType, OverwriteType::standard);
    EXPECT_TRUE(p.autoUpdate);
    EXPECT_TRUE(p.selectedMap.isEmpty());
    EXPECT_TRUE(p.unfoldSet.isEmpty());
    EXPECT_EQ(p.label, QString());

    Profile full = p;
    full.label = QStringLiteral("Home");
    full.currentGroupName = QStringLiteral("Proxy");
    full.url = QStringLiteral("https://example.invalid/sub");
    full.lastUpdateDate = DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(12, 30, 15, 250)));
    full.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    full.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("HK 01")}};
    full.unfoldSet = {QStringLiteral("Proxy"), QStringLiteral("Auto")};
    full.overwriteType = OverwriteType::script;
    // This id is above 2^53, so it would lose digits if the reader or writer passed it through a
    // double.
    full.scriptId = 1234567890123456789LL;
    full.order = 3;
    const Json written = full.toJson();
    // A local time is written without a zone suffix and with three fraction digits when it holds
    // whole milliseconds.
    EXPECT_EQ(written["lastUpdateDate"], "2026-03-01T12:30:15.250");
    EXPECT_EQ(written["scriptId"], 1234567890123456789LL);
    EXPECT_EQ(written["autoUpdateDuration"], 86400000000LL);
    EXPECT_TRUE(written["matchTarget"].is_null());
    // Unset optional fields are still written, as null, so the key count does not depend on the
    // content. A new field in the record changes this number.
    EXPECT_EQ(written.size(), 14u);
    // Going through dump and parse compares against what a reader gets from text, not just from
    // the in-memory JSON tree.
    EXPECT_EQ(Profile::fromJson(Json::parse(written.dump())), full);

    // A UTC time must keep both its "Z" and its six fraction digits. QDateTime stops at
    // milliseconds, so a detour through it would cut .123456 to .123.
    const Profile utc = Profile::fromJson(parseProfileJson(R"({"id":1,"autoUpdateDuration":0,"lastUpdateDate":"2026-03-01T10:00:00.123456Z"})"));
    EXPECT_EQ(utc.toJson()["lastUpdateDate"], "2026-03-01T10:00:00.123456Z");
}

TEST(ProfileRecord, ReaderErrors)
{
    // In order: missing id, null id, missing interval, unreadable date, numeric date, unknown enum
    // text, numeric label, and an id given as text. The exception type is left open here, because
    // the cases fail in different ways.
    const char *bad[] = {
        R"({"autoUpdateDuration": 1})",
        R"({"id": null, "autoUpdateDuration": 1})",
        R"({"id": 1})",
        R"({"id": 1, "autoUpdateDuration": 1, "lastUpdateDate": "yesterday"})",
        R"({"id": 1, "autoUpdateDuration": 1, "lastUpdateDate": 12})",
        R"({"id": 1, "autoUpdateDuration": 1, "overwriteType": "merge"})",
        R"({"id": 1, "autoUpdateDuration": 1, "label": 3})",
        R"({"id": "1", "autoUpdateDuration": 1})",
    };
    for (const char *text : bad)
        EXPECT_ANY_THROW(Profile::fromJson(parseProfileJson(text))) << text;
}

TEST(ProfileRecord, LabelsAndLinks)
{
    // Builds a record with just the two fields that the label functions compare.
    auto make = [](qint64 id, const char *label) {
        Profile p;
        p.id = id;
        p.label = QString::fromUtf8(label);
        return p;
    };
    const QList<Profile> one{make(1, "Work")};
    const QList<Profile> two{make(1, "Work"), make(2, "Work(1)")};
    // The last argument is the id of the profile that wants the label. A label held by a different
    // id is a clash and gets a counter.
    EXPECT_EQ(ProfilesExt::getLabel(one, QStringLiteral("Work"), 9), QStringLiteral("Work(1)"));
    // The wish is trimmed to "Work" first. Both "Work" and "Work(1)" are taken, so the counter
    // moves on to 2.
    EXPECT_EQ(ProfilesExt::getLabel(two, QStringLiteral("  Work "), 9), QStringLiteral("Work(2)"));
    // Profile 1 already owns "Work", and a profile does not clash with itself, so saving it again
    // leaves the name alone.
    EXPECT_EQ(ProfilesExt::getLabel(one, QStringLiteral("Work"), 1), QStringLiteral("Work"));
    // An existing counter is raised instead of a second one being appended: "Work(9)" becomes
    // "Work(10)", not "Work(9)(1)".
    EXPECT_EQ(ProfilesExt::getLabel({make(1, "Work(9)")}, QStringLiteral("Work(9)"), 2), QStringLiteral("Work(10)"));
    EXPECT_EQ(ProfilesExt::getLabel({make(1, "Work(100)")}, QStringLiteral("Work(100)"), 2), QStringLiteral("Work(101)"));
    // The counter has twenty nines, which is more than an unsigned 64-bit integer can hold, so
    // raising it must not rely on a built-in integer type.
    EXPECT_EQ(ProfilesExt::getLabel({make(1, "W(99999999999999999999)")}, QStringLiteral("W(99999999999999999999)"), 2),
              QStringLiteral("W(100000000000000000000)"));
    // A blank wish falls back to the id as text. Here "7" belongs to profile 7 itself; in the next
    // check profile 3 holds it, so profile 7 gets "7(1)".
    EXPECT_EQ(ProfilesExt::getLabel({make(7, "7")}, QStringLiteral(" "), 7), QStringLiteral("7"));
    EXPECT_EQ(ProfilesExt::getLabel({make(3, "7")}, QString(), 7), QStringLiteral("7(1)"));
    EXPECT_EQ(ProfilesExt::optimizeLabel(one, make(4, "Work")).label, QStringLiteral("Work(1)"));
    EXPECT_EQ(ProfilesExt::getProfile(two, 2)->label, QStringLiteral("Work(1)"));
    EXPECT_FALSE(ProfilesExt::getProfile(two, 3).has_value());
    // realLabel applies the same fallback to the id for display and trims the label, without
    // looking at other profiles.
    EXPECT_EQ(make(5, "  ").realLabel(), QStringLiteral("5"));
    EXPECT_EQ(make(5, " Home ").realLabel(), QStringLiteral("Home"));

    // The key joins the parts that are present with underscores. The second link shows that its
    // last field, "a0", does not enter the key, so changing that value keeps the link's identity.
    EXPECT_EQ((ProfileRuleLink{12, 7, RuleScene::added, std::nullopt}.key()), QStringLiteral("12_7_added"));
    EXPECT_EQ((ProfileRuleLink{std::nullopt, 7, std::nullopt, QStringLiteral("a0")}.key()), QStringLiteral("7"));
    EXPECT_EQ((ProfileRuleLink{std::nullopt, 7, RuleScene::custom, std::nullopt}.key()), QStringLiteral("7_custom"));
}

// ---- download, check and store against a local HTTP server ----

// The service client's download, over a plain QNetworkAccessManager.
class LocalDownloadService : public ProfileDownloadService {
public:
    // Turns true after the first configuration load, which lets the update code skip later loads.
    // The success test relies on this when it expects one load after two updates.
    bool hasSubscribeUserAgent() const override { return userAgentLoaded; }
    QCoro::Task<> ensureOssConfigLoaded() override
    {
        ++remoteConfigLoads;
        userAgentLoaded = true;
        co_return;
    }
    // The address is taken by value, so the coroutine owns its copy while it is suspended on the
    // network reply.
    QCoro::Task<FileResponse> getFileResponseForUrl(QString url) override
    {
        QNetworkRequest request{QUrl(url)};
        // The network manager leaves deletion of the reply to the caller. Owning it here frees it
        // on the normal return and on the throw below.
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        co_await reply.get();
        // Qt reports HTTP statuses such as 404 as reply errors too, so this branch covers refused
        // connections and error pages alike. Without a response the status attribute is empty and
        // toInt gives 0.
        if (reply->error() != QNetworkReply::NoError)
            throw HttpError(HttpError::Kind::badResponse, reply->errorString(),
                            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        FileResponse response;
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append(pair);
        // An empty body leaves the response's body field untouched, so the update code sees "no
        // body" and not an empty one.
        const QByteArray body = reply->readAll();
        if (!body.isEmpty())
            response.body = body;
        co_return response;
    }
    QNetworkAccessManager manager;
    bool userAgentLoaded = false;
    int remoteConfigLoads = 0;
};

// Stands in for the pipeline's at-rest forms: plain YAML passes, "garbage"
// decodes to nothing, files are written atomically with an "ENC:" marker.
class MarkerConfigStore : public ProfileConfigStore {
public:
    std::optional<QString> resolveCachedUserUuid() override { return QStringLiteral("user-1"); }
    QByteArray decryptConfigBytes(const QByteArray &bytes, const std::optional<QString> &userId) override
    {
        // Kept so that a test can check that the cached user id reached the decoding step.
        lastUserId = userId;
        return bytes.startsWith("garbage") ? QByteArray() : bytes;
    }
    void writeEncryptedConfigFile(const QString &path, const QByteArray &utf8) override
    {
        // QSaveFile writes to a temporary file and replaces the target on commit. If a throw
        // leaves this method before that, the old file stays as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write");
        // The marker proves that a file was written through this store, since a direct write would
        // lack it.
        file.write("ENC:" + utf8);
        if (!file.commit())
            throw std::runtime_error("cannot commit");
    }
    std::optional<QString> lastUserId;
};

// Fixture that gives each test its own directory, server, clock and pair of fakes. Tests choose
// the response through the last part of the address and the headers list, then run an update and
// look at the record, the file and the counters.
class ProfileUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("DRAVIK_SUPPORT_DIR", home.path().toUtf8());
        // The paths are read again after the variable is set; without this step files would not
        // land in the temporary directory.
        AppPath::reload();
        downloads = std::make_shared<LocalDownloadService>();
        store = std::make_shared<MarkerConfigStore>();
        setProfileDownloadService(downloads);
        setProfileConfigStore(store);
        // The handler looks up bodies and headers at request time, so a test may change them
        // between two updates. An unknown name is answered with an empty body and not with an
        // error status, which is how the "empty" case works.
        server.route(QStringLiteral("/sub/<arg>"), [this](const QString &name) {
            ++requests;
            const auto it = bodies.find(name);
            QHttpServerResponse response(QByteArray("text/plain"), it == bodies.end() ? QByteArray() : it->second);
            for (const auto &[key, value] : headers)
                response.setHeader(key, value);
            return response;
        });
        // No port is given, so the system picks a free one and parallel runs do not collide. A
        // result of 0 means that listening failed.
        port = server.listen(QHostAddress::LocalHost);
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        setProfileDownloadService(nullptr);
        setProfileConfigStore(nullptr);
        // Same order as in SetUp: change the variable first, then let the paths be resolved again.
        qunsetenv("DRAVIK_SUPPORT_DIR");
        AppPath::reload();
    }
    QString url(const char *name) const { return QStringLiteral("http://127.0.0.1:%1/sub/%2").arg(port).arg(name); }
    Profile profile(qint64 id, const char *label, const char *name) const
    {
        Profile p;
        p.id = id;
        p.label = QString::fromUtf8(label);
        p.url = url(name);
        p.autoUpdateDuration = std::chrono::hours(24);
        // Non-zero usage makes a reset visible: if an update left the old numbers in place, the
        // record would still show nines.
        p.subscriptionInfo = SubscriptionInfo{9, 9, 9, 9};
        return p;
    }
    // The "<missing>" text keeps a file that can't be opened apart from one that is empty.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Accepts every configuration but those containing "bad".
    static ConfigValidator validator()
    {
        // An empty string means accepted; other text is the reason for rejection. The lambda
        // captures nothing, so the coroutine does not depend on the closure staying alive.
        return [](QByteArray bytes) -> QCoro::Task<QString> {
            co_return bytes.contains("bad") ? QStringLiteral("yaml: line 1: bad proxy") : QString();
        };
    }

    // Declared first, so it is destroyed last: the directory outlives the server and the fakes.
    QTemporaryDir home;
    // Starts at 08:00 local time on 1 March 2026, which makes the update time in the success test
    // predictable.
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(8, 0)).toMSecsSinceEpoch()};
    std::shared_ptr<LocalDownloadService> downloads;
    std::shared_ptr<MarkerConfigStore> store;
    QHttpServer server;
    quint16 port = 0;
    int requests = 0;
    // The byte 0xE9 in "latin" is not valid UTF-8 when a line break follows it, which forces the
    // replacement path.
    std::map<QString, QByteArray> bodies{{QStringLiteral("ok"), "proxies:\n  - name: a\n"},
                                         {QStringLiteral("bad"), "proxies: bad\n"},
                                         {QStringLiteral("garbage"), "garbage!!"},
                                         {QStringLiteral("latin"), "proxies:\n  - name: caf\xe9\n"}};
    QList<std::pair<QByteArray, QByteArray>> headers;
};

TEST_F(ProfileUpdateTest, SuccessStoresTheFileAndTakesLabelAndUsageFromHeaders)
{
    // The label is blank in this update, so the file name is used. Its extended form is
    // percent-encoded: "Travel%20Plan.yaml" decodes to "Travel Plan.yaml".
    headers = {{"Subscription-Userinfo", "upload=1; download=2; total=1073741824; expire=1767225600"},
               {"Content-Disposition", "attachment; filename*=UTF-8''Travel%20Plan.yaml"}};
    const Profile updated = awaitTask(ProfileExtension::update(profile(42, "  ", "ok"), validator()));
    EXPECT_EQ(updated.label, QStringLiteral("Travel Plan.yaml"));
    EXPECT_EQ(updated.subscriptionInfo, (SubscriptionInfo{1, 2, 1073741824, 1767225600}));
    EXPECT_EQ(updated.lastUpdateDate, DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 1), QTime(8, 0))));
    EXPECT_EQ(readFile(home.filePath(QStringLiteral("profiles/42.yaml"))), "ENC:proxies:\n  - name: a\n");
    EXPECT_EQ(downloads->remoteConfigLoads, 1);
    EXPECT_EQ(store->lastUserId, QStringLiteral("user-1"));

    // A non-blank label is kept; a response without usage resets it to zeros.
    headers = {{"Content-Disposition", "attachment; filename=other.yaml"}};
    const Profile again = awaitTask(ProfileExtension::update(profile(43, "Home", "ok"), validator()));
    EXPECT_EQ(again.label, QStringLiteral("Home"));
    EXPECT_EQ(again.subscriptionInfo, SubscriptionInfo{});
    // Still one load: the service already reports a user agent on the second update.
    EXPECT_EQ(downloads->remoteConfigLoads, 1);

    // With neither a label nor a file name to use, the id becomes the label.
    headers = {};
    EXPECT_EQ(awaitTask(ProfileExtension::update(profile(44, "", "ok"), validator())).label, QStringLiteral("44"));

    // A malformed UTF-8 sequence is stored as the replacement character.
    awaitTask(ProfileExtension::update(profile(45, "", "latin"), validator()));
    EXPECT_EQ(readFile(home.filePath(QStringLiteral("profiles/45.yaml"))), "ENC:proxies:\n  - name: caf\xef\xbf\xbd\n");

    // The subscription profile is written under its fixed name.
    awaitTask(ProfileExtension::update(profile(999999, "", "ok"), validator()));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("profiles/fa9b5c73b8c0213d.dat"))));
}

TEST_F(ProfileUpdateTest, EmptyOrUndecodableBodyFailsWithoutWritingAFile)
{
    // The first name decodes to nothing and the second is not in the map, so its response has no
    // body. Both must end in the same message.
    for (const char *name : {"garbage", "empty"}) {
        try {
            awaitTask(ProfileExtension::update(profile(42, "Home", name), validator()));
            FAIL() << name;
        } catch (const MessageException &e) {
            EXPECT_EQ(e.text(), QStringLiteral("subscription decrypt failed"));
        }
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("profiles/42.yaml")))) << name;
    }
}

TEST_F(ProfileUpdateTest, RejectedConfigurationKeepsTheOldFile)
{
    // A good file has to exist first, otherwise the comparison at the end would not show that a
    // rejected update leaves it alone.
    awaitTask(ProfileExtension::update(profile(42, "Home", "ok"), validator()));
    const QString path = home.filePath(QStringLiteral("profiles/42.yaml"));
    const QByteArray before = readFile(path);
    try {
        awaitTask(ProfileExtension::update(profile(42, "Home", "bad"), validator()));
        FAIL();
    } catch (const MessageException &e) {
        EXPECT_EQ(e.text(), QStringLiteral("yaml: line 1: bad proxy"));
    }
    // Equal bytes show that the validator's verdict comes before the stored file is replaced.
    EXPECT_EQ(readFile(path), before);
}

TEST_F(ProfileUpdateTest, CheckAndUpdateDownloadsOnlyAMissingFileWithAnAddress)
{
    Profile withoutUrl = profile(50, "x", "ok");
    withoutUrl.url.clear();
    EXPECT_FALSE(awaitTask(ProfileExtension::checkAndUpdateAndCopy(withoutUrl, validator())).has_value());
    // The request counter proves that the call returned early and did not merely fail to download.
    EXPECT_EQ(requests, 0);

    const auto first = awaitTask(ProfileExtension::checkAndUpdateAndCopy(profile(50, "x", "ok"), validator()));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(requests, 1);
    // The previous call stored 50.yaml, so the file is no longer missing: no value comes back and
    // the counter stays at 1.
    EXPECT_FALSE(awaitTask(ProfileExtension::checkAndUpdateAndCopy(profile(50, "x", "ok"), validator())).has_value());
    EXPECT_EQ(requests, 1);
}

TEST_F(ProfileUpdateTest, DownloadFailurePassesThroughUnchanged)
{
    Profile p = profile(60, "x", "ok");
    // This path lies outside the /sub/ route, so the server answers with an error status. The
    // service's HttpError must reach the caller with its own type, not wrapped in a
    // MessageException.
    p.url = QStringLiteral("http://127.0.0.1:%1/missing").arg(port);
    EXPECT_THROW(awaitTask(ProfileExtension::update(p, validator())), HttpError);
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("profiles/60.yaml"))));
}

} // namespace
