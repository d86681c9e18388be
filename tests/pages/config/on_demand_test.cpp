// The on-demand page's state over real cells: the Wi-Fi list and this page's
// own selection, and the permission request answered by a scripted
// "wifi_ssid" channel, with its follow-up dialogs on a window-less navigator.
#include "pages/config/on_demand_model.h"

#include "foundation/async.h"
#include "support/task_result.h"
#include "widgets/overlay_host.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Answers requestPermission from a queue; an entry may be an error.
class OnDemandScriptedChannel final : public WifiSsidChannel {
public:
    QCoro::Task<QVariant> call(QString method) override
    {
        // Recorded before the gate, so a test can see that the question was asked while the answer
        // is still outstanding.
        calls << method;
        if (gate) {
            // The coroutine waits on its own copy, which does not depend on the optional staying
            // set. Completing the promise in `gate` still wakes it, since copies share their
            // state.
            Promise<void> wait = *gate;
            co_await wait;
        }
        // An empty queue yields an invalid QVariant. The check before `pop_front()` is needed
        // because popping an empty deque is undefined behaviour.
        QVariant answer = answers.empty() ? QVariant() : answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return answer;
    }
    std::deque<QVariant> answers;
    QStringList calls;
    // When set, answers wait until it is completed.
    std::optional<Promise<void>> gate;
};

// testutil::run wants a value: true once the request has ended.
QCoro::Task<bool> onDemandRequestDone(QCoro::Task<> request)
{
    co_await std::move(request);
    co_return true;
}

// Connects the parts as a request travels: `sources->requestPermission` calls the manager, which
// asks the scripted channel. `channel` is declared before `manager` because the manager keeps its
// address.
struct OnDemandFixture : ::testing::Test {
    QQuickItem window;
    OverlayHost *navigator = nullptr;
    OnDemandScriptedChannel channel;
    WifiSsidManager manager{&channel};
    std::shared_ptr<ConfigSources> sources = ConfigSources::standalone();

    void SetUp() override
    {
        window.setSize(QSizeF(1000, 700));
        navigator = new OverlayHost(&window);
        navigator->setSize(window.size());
        // As the root, this host receives the dialogs the page opens, so the tests can count and
        // inspect them through `navigator`.
        navigator->setRoot(true);
        sources->requestPermission = [this]() { return manager.requestPermission(); };
    }
    // Gives up the root role while the host still exists; TearDown runs before the fixture's
    // members are destroyed.
    void TearDown() override { navigator->setRoot(false); }

    // The cell holds an optional-like value that is dereferenced without a check, so it must be
    // set when a test calls this.
    QStringList list() const { return *sources->excludeSSIDs->value(); }
};

} // namespace

TEST_F(OnDemandFixture, ListOperationsAndASelectionOfItsOwn)
{
    OnDemandModel page(sources);
    // The tester listens to the model's signals and aborts on an inconsistent row insert, move or
    // removal, so each operation below is checked beyond the explicit expectations.
    QAbstractItemModelTester tester(&page, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The first argument is the old name and the second the new one. An invalid old name means
    // "add", an invalid new one means the dialog was dismissed.
    page.submit(QVariant(), QStringLiteral("Home"));
    page.submit(QVariant(), QStringLiteral("Office"));
    page.submit(QVariant(), QStringLiteral("Cafe"));
    page.submit(QVariant(), QVariant()); // dismissed
    EXPECT_EQ(list(), (QStringList{QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Cafe")}));
    // The position depends on the row's neighbours: the first of three is `start`, while a row
    // left alone, as further down, is `startAndEnd`.
    EXPECT_EQ(page.data(page.index(0), OnDemandModel::Position).toInt(), int(ItemPosition::start));

    page.submit(QStringLiteral("Home"), QStringLiteral("Home")); // unchanged: nothing
    EXPECT_EQ(list().first(), QStringLiteral("Home"));
    page.submit(QStringLiteral("Home"), QStringLiteral("House")); // edited: moves to the end
    EXPECT_EQ(list(), (QStringList{QStringLiteral("Office"), QStringLiteral("Cafe"), QStringLiteral("House")}));

    EXPECT_FALSE(page.selecting());
    page.toggleSelected(1);
    EXPECT_TRUE(page.selecting());
    EXPECT_TRUE(page.data(page.index(1), OnDemandModel::Selected).toBool());
    {
        OnDemandModel other(sources); // another opening starts empty
        EXPECT_FALSE(other.selecting());
        // Each opening has its own key, so selections of two pages over the same list do not mix.
        EXPECT_NE(other.selectionKey(), page.selectionKey());
    }
    // Only one of three rows is selected at this point, so the first call completes the selection
    // and the second clears it.
    page.selectAll();
    page.selectAll(); // everything selected: none
    EXPECT_FALSE(page.selecting());
    page.toggleName(QStringLiteral("Office"));
    page.toggleName(QStringLiteral("House"));
    // Removes "Office" and "House" in one go and clears the selection as well, since the selected
    // names no longer exist.
    page.deleteSelected();
    EXPECT_EQ(list(), QStringList{QStringLiteral("Cafe")});
    EXPECT_FALSE(page.selecting());
    EXPECT_EQ(page.data(page.index(0), OnDemandModel::Position).toInt(), int(ItemPosition::startAndEnd));

    page.submit(QVariant(), QStringLiteral("Lab"));
    // The list was Cafe, Lab; moving row 1 to 0 puts "Lab" first.
    page.move(1, 0);
    EXPECT_EQ(list(), (QStringList{QStringLiteral("Lab"), QStringLiteral("Cafe")}));

    // True means the press was used up by clearing the selection. The second press finds nothing
    // selected and returns false, leaving it to the caller.
    page.toggleSelected(0);
    EXPECT_TRUE(page.handleBack()); // back clears the selection first
    EXPECT_FALSE(page.handleBack());
}

TEST_F(OnDemandFixture, PermissionAnswersSetTheStateAndChooseTheFollowUp)
{
    // `asks` tells whether the channel may be called at all. `answer` is queued in every case, so
    // a wrong call would show in the count of calls.
    struct Case {
        WifiSsidPermission before;
        QVariant answer;
        bool asks;
        WifiSsidPermission after;
        const char *dialog; // "" none, "denied", "guide"
    };
    // An answer of 0 grants, 1 denies and 2 denies for good; 7 is no known state and leaves the
    // cell as it was. Only `denied` leads to a question: the other two states are settled, and of
    // these only the permanent denial goes straight to the guide.
    const Case cases[] = {
        {WifiSsidPermission::granted, 1, false, WifiSsidPermission::granted, ""},
        {WifiSsidPermission::permanentlyDenied, 0, false, WifiSsidPermission::permanentlyDenied, "guide"},
        {WifiSsidPermission::denied, 0, true, WifiSsidPermission::granted, ""},
        {WifiSsidPermission::denied, 1, true, WifiSsidPermission::denied, "denied"},
        {WifiSsidPermission::denied, 2, true, WifiSsidPermission::permanentlyDenied, "guide"},
        {WifiSsidPermission::denied, 7, true, WifiSsidPermission::denied, ""}, // invalid state: nothing
    };
    for (const Case &c : cases) {
        const std::string name = "answer " + c.answer.toString().toStdString();
        sources->locationPermission->set(c.before);
        channel.calls.clear();
        // Replaces the whole queue, so an answer left unused by a case that did not ask cannot
        // reach the next one.
        channel.answers = {c.answer};
        OnDemandModel page(sources);
        auto done = testutil::run(onDemandRequestDone(page.runPermissionRequest()));
        const QString dialog = QString::fromUtf8(c.dialog);
        if (dialog.isEmpty()) {
            ASSERT_TRUE(testutil::finish(done)) << name;
            EXPECT_EQ(navigator->count(), 0) << name;
        } else {
            // The denied message is awaited; the guide is not.
            ASSERT_TRUE(testutil::waitUntil([&]() { return navigator->count() == 1; }, 5000)) << name;
        }
        EXPECT_EQ(channel.calls.size(), c.asks ? 1 : 0) << name;
        EXPECT_EQ(sources->locationPermission->value(), c.after) << name;
        if (dialog.isEmpty())
            continue;
        OverlayEntry *entry = navigator->top();
        EXPECT_EQ(entry->properties().value("title").toString(), QStringLiteral("Location Permission Required")) << name;
        const QVariantList labels = entry->properties().value("actionLabels").toList();
        if (dialog == QLatin1String("guide")) {
            EXPECT_EQ(labels, QVariantList{QStringLiteral("Confirm")}) << name;
            const QString message = entry->properties().value("message").toString();
            EXPECT_TRUE(message.contains(QStringLiteral("Find and check Dravik"))) << name;
            // Four breaks separate five lines. The ">" below must arrive escaped, because the
            // message is shown as markup.
            EXPECT_EQ(message.count(QStringLiteral("<br>")), 4) << name; // five lines, one of them empty
            EXPECT_TRUE(message.contains(QStringLiteral("Settings &gt; Privacy"))) << name;
            // The request has ended although the guide is still open. In the other branch it ends
            // only after the dialog is closed below.
            EXPECT_TRUE(done->done) << name;
        } else {
            EXPECT_EQ(labels, (QVariantList{QStringLiteral("Cancel"), QStringLiteral("Go")})) << name;
        }
        entry->close(true);
        ASSERT_TRUE(testutil::finish(done)) << name;
        // The entry may leave the host a little later than `close()` returns. Without this wait
        // the next case could count the old dialog as its own.
        testutil::waitUntil([&]() { return navigator->count() == 0; }, 2000);
    }
}

TEST_F(OnDemandFixture, APageClosedBeforeTheAnswerShowsNoDialog)
{
    // Starting from `denied` makes the request really reach the channel; the other states would
    // end it before the gate.
    sources->locationPermission->set(WifiSsidPermission::denied);
    channel.answers = {2};
    channel.gate = Promise<void>();
    auto page = std::make_unique<OnDemandModel>(sources);
    auto done = testutil::run(onDemandRequestDone(page->runPermissionRequest()));
    // Proves that the request is suspended at the gate, so destroying the page on the next line
    // happens in the middle of it. After that the coroutine may write to the shared cell but must
    // not touch the page.
    ASSERT_EQ(channel.calls.size(), 1);
    page.reset(); // closed while the system is asked
    channel.gate->complete();
    ASSERT_TRUE(testutil::finish(done));
    // The answer is kept; the guide is not shown for a page that is gone.
    EXPECT_EQ(sources->locationPermission->value(), WifiSsidPermission::permanentlyDenied);
    EXPECT_EQ(navigator->count(), 0);
}
