/*
 * Drives the chain proxy page and its form against a real encrypted preference file, with the
 * profile setup, the delete question and the clock replaced by seams. A test writes JSON through
 * `store()`, lets the page load and act, then reads the result back through `stored()`, which goes
 * through a repository of its own rather than the page's copy. `applies` counts the setups, and
 * the exact counts matter: only a change of the active entry may cause one. The page's tasks are
 * coroutines and have to be finished before the stored state is final, except where a test
 * deliberately holds the setup open.
 */
#include "pages/config/landing_proxy_page.h"

#include "common/secure_preferences.h"
#include "foundation/async.h"
#include "support/task_result.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A real preference file with its cipher; the setup and the delete question
// are counted and answered by the test.
class LandingPageTest : public ::testing::Test {
protected:
    // The order of these members carries meaning: `prefs` works in the path of `dir`, and `secure`
    // points to `prefs` and `cipher`. Destruction runs in reverse, so nothing loses what it points
    // to.
    QTemporaryDir dir;
    Preferences prefs{dir.path()};
    PrefsCipher cipher{[] { return QByteArray(32, 'k'); }};
    SecurePreferences secure{&prefs, &cipher};
    int applies = 0;
    // Holds the setup open until the test completes it.
    std::optional<Promise<>> holdApply;
    QStringList questions;
    // Read when the question is asked, so a test can change the answer between two deletes on the
    // same page.
    bool confirm = true;

    // The lambdas capture the fixture, so a page made from these seams must not outlive it. The
    // tests keep their pages as locals for that reason.
    LandingSeams seams()
    {
        LandingSeams s;
        s.repository = [this]() { return std::make_shared<LandingProxyRepository>(&secure, [] { return qint64(1000); }); };
        s.applyProfile = [this]() -> QCoro::Task<> {
            // Counted before the wait, so a setup that is still held open already shows in
            // `applies`.
            ++applies;
            if (holdApply)
                co_await *holdApply;
        };
        s.confirmDelete = [this](QString message) -> QCoro::Task<bool> {
            questions.append(message);
            co_return confirm;
        };
        s.nowMs = [] { return qint64(5000); };
        return s;
    }
    // A failed ASSERT leaves only this helper, not the calling test, which would then go on
    // without the stored value.
    void store(const QString &json) { ASSERT_TRUE(secure.setString(QStringLiteral("landing_proxy"), json)); }
    LandingProxyStore stored() { return LandingProxyRepository(&secure).load().store; }
};

// The second entry covers the lenient cases: its port is a string, its label is empty and it has a
// user name. Neither entry names a protocol.
const QString kTwoLanding = QStringLiteral(R"({"activeId":"a","items":[{"id":"a","label":"US","ip":"1.1.1.1","port":1080},)"
                                    R"({"id":"b","label":"","ip":"2.2.2.2","port":"8080","username":"u"}]})");

} // namespace

TEST_F(LandingPageTest, EnableDisableAndDeleteSetTheProfileUpOnlyWhenTheActiveEntryChanges)
{
    store(kTwoLanding);
    LandingProxyPage page(seams());
    EXPECT_TRUE(page.loading());
    page.load();
    EXPECT_FALSE(page.loading());
    ASSERT_EQ(page.items().size(), 2);
    const QVariantMap second = page.items()[1].toMap();
    // With an empty label the title falls back to "ip:port". The missing protocol reads as SOCKS5,
    // and the user name alone is enough for "Requires auth".
    EXPECT_EQ(second.value(QStringLiteral("title")), QStringLiteral("2.2.2.2:8080"));
    EXPECT_EQ(second.value(QStringLiteral("subtitle")), QStringLiteral("SOCKS5 · 2.2.2.2:8080 · Requires auth"));
    EXPECT_TRUE(page.items()[0].toMap().value(QStringLiteral("active")).toBool());

    // Enable "b" while "a" is active: exactly one active, set up once.
    ASSERT_TRUE(testutil::finish(testutil::runVoid(page.activateTask(QStringLiteral("b")))));
    EXPECT_EQ(stored().activeId, QStringLiteral("b"));
    EXPECT_EQ(applies, 1);
    // Disable it: none active.
    ASSERT_TRUE(testutil::finish(testutil::runVoid(page.activateTask(QStringLiteral("b")))));
    EXPECT_FALSE(stored().activeId.has_value());
    EXPECT_EQ(applies, 2);

    // Editing the active entry stores it without a setup.
    ASSERT_TRUE(testutil::finish(testutil::runVoid(page.activateTask(QStringLiteral("a")))));
    // The map comes from `entry()` and so carries the id. Together with `editing` it makes `put()`
    // replace the stored entry instead of adding another.
    QVariantMap edited = page.entry(QStringLiteral("a"));
    edited.insert(QStringLiteral("ip"), QStringLiteral("9.9.9.9"));
    edited.insert(QStringLiteral("editing"), true);
    page.put(edited);
    EXPECT_EQ(stored().items[0].ip, QStringLiteral("9.9.9.9"));
    // The three are "b" on, "b" off and "a" on. The edit added none, although "a" is active.
    EXPECT_EQ(applies, 3);

    // Deleting the inactive entry: no setup; the question names its ip.
    ASSERT_TRUE(testutil::finish(testutil::runVoid(page.removeTask(QStringLiteral("b")))));
    EXPECT_EQ(questions.last(), QStringLiteral("Are you sure you want to delete \"2.2.2.2\"?"));
    EXPECT_EQ(stored().items.size(), 1);
    EXPECT_EQ(applies, 3);
    // Refused: nothing changes.
    confirm = false;
    ASSERT_TRUE(testutil::finish(testutil::runVoid(page.removeTask(QStringLiteral("a")))));
    EXPECT_EQ(stored().items.size(), 1);
    // Deleting the active one clears activeId in the same write and sets up.
    confirm = true;
    ASSERT_TRUE(testutil::finish(testutil::runVoid(page.removeTask(QStringLiteral("a")))));
    EXPECT_EQ(questions.last(), QStringLiteral("Are you sure you want to delete \"US\"?"));
    // Equality with a default store covers both parts at once: no items left, and no `activeId`
    // pointing to a deleted entry.
    EXPECT_EQ(stored(), LandingProxyStore());
    EXPECT_EQ(applies, 4);
    EXPECT_TRUE(page.empty());
}

TEST_F(LandingPageTest, TheButtonStaysBusyUntilTheSetupEnds)
{
    store(kTwoLanding);
    LandingProxyPage page(seams());
    page.load();
    // Has to be set before the tap, because `applyProfile` looks at it when it is called. The task
    // then runs as far as this promise and stops there, with the new `activeId` already stored.
    holdApply = Promise<>();
    auto running = testutil::runVoid(page.activateTask(QStringLiteral("b")));
    EXPECT_EQ(page.busyId(), QStringLiteral("b"));
    EXPECT_EQ(stored().activeId, QStringLiteral("b")) << "written before the setup";
    // A second tap meanwhile does nothing.
    ASSERT_TRUE(testutil::finish(testutil::runVoid(page.activateTask(QStringLiteral("a")))));
    EXPECT_EQ(applies, 1);
    holdApply->complete();
    ASSERT_TRUE(testutil::finish(running));
    EXPECT_EQ(page.busyId(), QString());
}

TEST_F(LandingPageTest, AddsWithUniqueIdsAndKeepsAnUnreadableValue)
{
    // The value cannot be parsed, so the page opens empty with a notice. Adding entries later
    // overwrites the key, which is why the original text has to be found under the backup key at
    // the end.
    store(QStringLiteral("{not json"));
    LandingProxyPage page(seams());
    page.load();
    EXPECT_TRUE(page.empty());
    EXPECT_FALSE(page.notice().isEmpty());
    LandingProxyForm form;
    const QVariantMap added = form.submit(QStringLiteral(" Home "), QStringLiteral("http"), QStringLiteral(" h.example "),
                                          QStringLiteral(" 3128 "), QStringLiteral(" me "), QStringLiteral(" pw "));
    page.put(added);
    // The same map twice must give two entries. Both clocks of the seams stand still, so time
    // alone cannot tell the ids apart.
    page.put(added);
    const LandingProxyStore now = stored();
    ASSERT_EQ(now.items.size(), 2);
    EXPECT_NE(now.items[0].id, now.items[1].id);
    EXPECT_EQ(now.items[0].label, QStringLiteral("Home"));
    EXPECT_EQ(now.items[0].ip, QStringLiteral("h.example"));
    EXPECT_EQ(now.items[0].port, 3128);
    EXPECT_EQ(now.items[0].username, QStringLiteral("me"));
    EXPECT_EQ(now.items[0].password, QStringLiteral("pw"));
    EXPECT_EQ(now.items[0].protocol, QStringLiteral("http"));
    EXPECT_FALSE(now.activeId.has_value()) << "a new entry is not activated";
    EXPECT_EQ(applies, 0);
    EXPECT_EQ(secure.getString(QStringLiteral("landing_proxy_backup")), QStringLiteral("{not json"));
}

TEST_F(LandingPageTest, FormChecksServerAndPort)
{
    LandingProxyForm form;
    EXPECT_EQ(form.title(), QStringLiteral("Add chain proxy"));
    EXPECT_EQ(form.initial().value(QStringLiteral("port")), QStringLiteral("1080"));
    // 0 and 65536 lie just outside the range, 1 and 65535 on its edges. Blank input gets a message
    // of its own, distinct from that for a wrong number.
    const std::pair<const char *, const char *> ports[] = {
        {"0", "Please enter valid port (1-65535)"}, {"65536", "Please enter valid port (1-65535)"},
        {"abc", "Please enter valid port (1-65535)"}, {"", "Please enter port"}, {"  ", "Please enter port"},
        {"1", ""}, {"65535", ""},
    };
    for (const auto &[port, error] : ports) {
        EXPECT_EQ(form.portError(QString::fromUtf8(port)), QString::fromUtf8(error)) << port;
        const QVariantMap result = form.submit({}, QStringLiteral("socks5"), QStringLiteral("h"), QString::fromUtf8(port), {}, {});
        // `submit()` has to agree with `portError()`: any message means an empty map. For "65536"
        // the error text is not empty, so the result must be; for "1" both are the other way
        // round.
        EXPECT_EQ(result.isEmpty(), *error != '\0') << port;
    }
    EXPECT_EQ(form.serverError(QStringLiteral("   ")), QStringLiteral("Please enter server address"));
    EXPECT_TRUE(form.submit({}, QStringLiteral("socks5"), QStringLiteral("  "), QStringLiteral("80"), {}, {}).isEmpty());

    LandingProxyData item;
    item.id = QStringLiteral("keep");
    item.ip = QStringLiteral("x");
    // Passing an existing entry switches the form to editing. The id travels through `submit()`
    // unchanged, so the page can find the entry to replace.
    form.init(LandingRules::toMap(item));
    EXPECT_EQ(form.title(), QStringLiteral("Edit chain proxy"));
    const QVariantMap edited = form.submit({}, QStringLiteral("socks5"), QStringLiteral("y"), QStringLiteral("81"), {}, {});
    EXPECT_EQ(edited.value(QStringLiteral("id")), QStringLiteral("keep"));
    EXPECT_TRUE(edited.value(QStringLiteral("editing")).toBool());
}
