// The notice centre's model over the fake panel and a fake clock: the
// creation load (never refused, no 2-s window), forced loads through the
// client notices, the 2-s guard, cards closed by every success, the error
// view over an earlier list, a page that went away, and the card list under
// QAbstractItemModelTester.
#include "pages/notice/client_notices.h"
#include "pages/notice/notice_center_model.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

void settleCentre() { testutil::waitUntil([] { return false; }, 10); }

const QString kList = QStringLiteral(R"([
    {"id": 1, "title": "Tokyo", "show": 1, "tags": ["Pelnox"], "created_at": 1741348800, "content": "**bold**", "img_url": "http://127.0.0.1:9/a.png"},
    {"id": 2, "title": null, "show": true, "tags": ["Android"], "content": "<p>html</p>"},
    {"id": 3, "title": "Hidden", "show": 0}])");

class NoticeCentre : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
    ClientNotices notices{&api};
    std::unique_ptr<NoticeCenterModel> model = std::make_unique<NoticeCenterModel>(&api, &notices);
    QAbstractItemModelTester tester{model->notices(), QAbstractItemModelTester::FailureReportingMode::Fatal};

    int fetches(bool forced) const
    {
        int n = 0;
        for (int i = 0; i < api.callCount(QStringLiteral("fetchNotices")); ++i)
            n += api.args(QStringLiteral("fetchNotices"), i) == QVariantList{forced};
        return n;
    }
    // Completes the pending fetches of one forced load: the client notices'
    // refresh first, then the centre's own read.
    void completeForced(const QString &list)
    {
        settleCentre();
        ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), list));
        settleCentre();
        ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), list));
        settleCentre();
    }
};

} // namespace

TEST_F(NoticeCentre, CreationLoadListsEveryPublishedNoticeInPanelOrder)
{
    EXPECT_TRUE(model->loading());
    model->start();
    model->start();
    settleCentre();
    ASSERT_EQ(api.callCount(QStringLiteral("fetchNotices")), 1);
    EXPECT_EQ(fetches(false), 1);
    ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), kList));
    settleCentre();
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->hasError());
    NoticeListModel *list = model->notices();
    ASSERT_EQ(list->rowCount(), 2);
    const QModelIndex first = list->index(0);
    EXPECT_EQ(first.data(NoticeListModel::Title).toString(), QStringLiteral("Tokyo"));
    EXPECT_EQ(first.data(NoticeListModel::DateText).toString(), QStringLiteral("2025-03-07"));
    EXPECT_EQ(first.data(NoticeListModel::ImageUrl).toString(), QStringLiteral("http://127.0.0.1:9/a.png"));
    EXPECT_TRUE(first.data(NoticeListModel::ContentHtml).toString().contains(QStringLiteral("<strong>bold</strong>")));
    // Another client's notice is listed here; without a title it shows the centre's name.
    const QModelIndex second = list->index(1);
    EXPECT_EQ(second.data(NoticeListModel::Title).toString(), QStringLiteral("Notice center"));
    EXPECT_EQ(second.data(NoticeListModel::DateText).toString(), QString());
    EXPECT_EQ(second.data(NoticeListModel::ContentHtml).toString(), QStringLiteral("<p>html</p>"));
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
}

TEST_F(NoticeCentre, TwoSecondGuardOnForcedLoadsOnly)
{
    model->start();
    settleCentre();
    // The creation load opens no window: a refresh right away goes ahead.
    model->refresh();
    settleCentre();
    EXPECT_TRUE(model->refreshing());
    EXPECT_EQ(fetches(true), 1);
    EXPECT_TRUE(seams.messenger.shown.isEmpty());

    clock.advance(1999);
    model->refresh();
    settleCentre();
    EXPECT_EQ(fetches(true), 1);
    ASSERT_EQ(seams.messenger.texts(), QStringList{QStringLiteral("Do not refresh frequently")});
    EXPECT_EQ(seams.messenger.shown.first().durationMs, 4000);

    clock.advance(1);
    model->refresh();
    settleCentre();
    EXPECT_EQ(fetches(true), 2);
    EXPECT_EQ(seams.messenger.shown.size(), 1);
}

TEST_F(NoticeCentre, CardsCloseAfterEverySuccessAndErrorsKeepTheEarlierList)
{
    model->start();
    settleCentre();
    ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), kList));
    settleCentre();
    model->toggleExpanded(1);
    EXPECT_TRUE(model->notices()->index(1).data(NoticeListModel::Expanded).toBool());
    model->toggleExpanded(5);

    // A forced load over the list: no loading view, the refreshing flag.
    model->refresh();
    EXPECT_FALSE(model->loading());
    EXPECT_TRUE(model->refreshing());
    completeForced(kList);
    EXPECT_FALSE(model->refreshing());
    EXPECT_FALSE(model->notices()->index(1).data(NoticeListModel::Expanded).toBool());

    // A failure: the error text without "Exception: ", the list kept behind it.
    model->toggleExpanded(0);
    clock.advance(2000);
    model->refresh();
    settleCentre();
    ASSERT_TRUE(api.fail(QStringLiteral("fetchNotices"), QStringLiteral("Exception: Failed to get notice info")));
    settleCentre();
    ASSERT_TRUE(api.fail(QStringLiteral("fetchNotices"), QStringLiteral("Exception: Failed to get notice info")));
    settleCentre();
    EXPECT_TRUE(model->hasError());
    EXPECT_EQ(model->errorText(), QStringLiteral("Failed to get notice info"));
    EXPECT_EQ(model->notices()->rowCount(), 2);
    EXPECT_TRUE(model->notices()->index(0).data(NoticeListModel::Expanded).toBool());
    EXPECT_EQ(notices.peek().state, ClientNoticesValue::Error);

    // Retry: the earlier list with the refreshing flag, then the new one.
    clock.advance(2000);
    model->refresh();
    EXPECT_FALSE(model->hasError());
    EXPECT_FALSE(model->loading());
    completeForced(QStringLiteral("[]"));
    EXPECT_TRUE(model->empty());
    EXPECT_FALSE(model->hasError());
}

TEST_F(NoticeCentre, FirstLoadFailureAndAPageThatWentAway)
{
    model->start();
    settleCentre();
    ASSERT_TRUE(api.fail(QStringLiteral("fetchNotices"), QStringLiteral("Network request failed")));
    settleCentre();
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(model->errorText(), QStringLiteral("Network request failed"));

    // Retry with nothing listed shows the loading view again.
    model->refresh();
    EXPECT_TRUE(model->loading());
    settleCentre();
    model->detach();
    ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), kList));
    settleCentre();
    // The client notices still follow; the closed page changes nothing.
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchNotices")), 0);
    EXPECT_TRUE(model->loading());
    EXPECT_EQ(model->notices()->rowCount(), 0);
}
