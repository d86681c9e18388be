// The page lists whose rows are worded when read (or remade with their
// texts): after a language change each announces its rows again, and the
// rows read in the new language.
#include "l10n/l10n.h"
#include "pages/connection/connection_list_model.h"
#include "pages/invite/traffic_detail_vm.h"
#include "pages/knowledge/knowledge_models.h"
#include "pages/notice/notice_list_model.h"
#include "pages/store/orders_vm.h"
#include "pages/tickets/ticket_rows.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A list with one row filled, and what keeps it alive.
struct FilledList {
    // Often the list itself, but for the traffic records it is the view model that the list
    // belongs to. Dropping it would leave the pointer below dangling.
    std::shared_ptr<QObject> owner;
    QAbstractItemModel *list = nullptr;
};

// Lets the traffic case's fetch and its answer go through; the other lists are filled directly and
// need no wait.
void settleListRows() { testutil::waitUntil([] { return false; }, 10); }

// Loads a language for the test's span; English again at its end.
struct ShownLanguage {
    explicit ShownLanguage(const char *name) { load(name); }
    // Goes back to English, not to whatever was loaded before, so guards of this type do not nest.
    ~ShownLanguage() { load("en"); }
    static void load(const char *name)
    {
        AppLocalizations::load(LocaleId::fromName(QString::fromLatin1(name)));
        // Runs the events that are waiting before load() returns, so an announcement that a list
        // has queued is already in the spy when the test looks.
        QCoreApplication::processEvents();
    }
};

// Some dataChanged announced every row, for that role (or for every role).
bool announcedEveryRow(const QSignalSpy &spy, const QAbstractItemModel &list, int role)
{
    // The arguments are those of dataChanged: first index, last index and roles, where an empty
    // role list stands for all roles. One signal has to span the whole list: with three rows, 0 to
    // 2 counts, but 0 to 0 followed by 1 to 2 does not.
    for (const QList<QVariant> &signal : spy) {
        const auto from = signal.at(0).value<QModelIndex>();
        const auto to = signal.at(1).value<QModelIndex>();
        const auto roles = signal.at(2).value<QList<int>>();
        if (from.row() == 0 && to.row() == list.rowCount() - 1 && (roles.isEmpty() || roles.contains(role)))
            return true;
    }
    return false;
}

class ListRowsFollowLanguage : public ::testing::Test {
protected:
    void SetUp() override { ShownLanguage::load("en"); }

    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
};

} // namespace

TEST_F(ListRowsFollowLanguage, EveryRowIsAskedAgainAndReadsInTheNewLanguage)
{
    // Ages below are counted back from the fake clock, so they do not drift while the test runs.
    const qint64 nowMs = clock.nowMs();
    // One pending ticket of the default priority.
    const auto oneTicket = [] {
        // Two cases share this filler; each call makes a new model, so neither sees the other's
        // rows.
        auto list = std::make_shared<TicketRows>();
        Ticket ticket;
        ticket.id = 1;
        ticket.status = 0;
        list->setTickets({ticket}, {});
        return FilledList{list, list.get()};
    };
    // Each case only describes its list; fill runs later in the loop, once English is loaded.
    // worded is called twice, first in English and then in Japanese, to give the words to look for
    // in the row.
    const struct {
        const char *name;
        std::function<FilledList()> fill;
        // The role as the views name it.
        const char *role;
        // The worded part of the row's text, in the language of the moment.
        std::function<QString(const AppLocalizations &)> worded;
    } cases[] = {
        {"connection age",
         [&] {
             auto list = std::make_shared<ConnectionListModel>();
             TrackerInfo info;
             info.id = QStringLiteral("c1");
             // 5 minutes and 30 seconds ago, which is cut to 5 minutes and lies half a minute from
             // either neighbour.
             info.start = DateTime::fromMillisecondsSinceEpoch(nowMs - 5 * 60'000 - 30'000, true);
             info.metadata.network = QStringLiteral("tcp");
             list->setConnections({info});
             return FilledList{list, list.get()};
         },
         "subtitle", [](const AppLocalizations &t) { return t.minutesAgo(5); }},
        {"order status",
         [] {
             auto list = std::make_shared<OrderListModel>();
             Order order;
             order.tradeNo = QStringLiteral("T1");
             // Status 0 is the one worded as waiting for payment, so the status text depends on
             // the language alone.
             order.status = 0;
             order.plan = std::make_shared<Plan>();
             list->setOrders({order});
             return FilledList{list, list.get()};
         },
         "statusText", [](const AppLocalizations &t) { return t.waitingPayment(); }},
        {"order without a plan",
         [] {
             auto list = std::make_shared<OrderListModel>();
             Order order;
             order.tradeNo = QStringLiteral("T1");
             order.period = QStringLiteral("month_price");
             order.plan = std::make_shared<Plan>(); // the panel readers' placeholder: no name
             list->setOrders({order});
             return FilledList{list, list.get()};
         },
         "title", [](const AppLocalizations &t) { return t.unknownPlanName(); }},
        {"knowledge article age",
         [&] {
             auto list = std::make_shared<KnowledgeArticleModel>();
             KnowledgeItem item;
             item.id = 1;
             item.title = QStringLiteral("Setup");
             // Update times are in seconds, so the clock is divided by 1000 first; 5 * 60 + 10 =
             // 310 seconds ago reads as 5 minutes.
             item.updatedAt = nowMs / 1000 - 5 * 60 - 10;
             list->setItems({item}, nowMs);
             return FilledList{list, list.get()};
         },
         "timeText", [](const AppLocalizations &t) { return t.minutesAgo(5); }},
        {"ticket status", oneTicket, "statusText", [](const AppLocalizations &t) { return t.ticketStatusPending(); }},
        {"ticket priority", oneTicket, "priorityText", [](const AppLocalizations &t) { return t.priority(); }},
        {"ticket message without a time",
         [] {
             auto list = std::make_shared<TicketMessageRows>();
             TicketMessage message;
             // No time is set on the message, so its time text has to be the worded "unknown" one.
             message.id = 1;
             message.message = QStringLiteral("hello");
             list->setMessages({message});
             return FilledList{list, list.get()};
         },
         "timeText", [](const AppLocalizations &t) { return t.unknownTime(); }},
        {"traffic record rate",
         [this] {
             // This list cannot be filled directly: its rows come from an answered fetch, so the
             // view model has to start and be given one.
             auto vm = std::make_shared<TrafficDetailVM>(&api);
             vm->start();
             settleListRows();
             api.completeJson(QStringLiteral("fetchTrafficLogs"),
                              Json::array({Json{{"u", 1024}, {"d", 0}, {"record_at", 1700172800LL}, {"server_rate", "1.5"}}}));
             settleListRows();
             // The records belong to the view model, so that is what is handed back as the owner.
             return FilledList{vm, vm->records()};
         },
         "rateText", [](const AppLocalizations &t) { return t.magnification(); }},
        {"notice without a title",
         [] {
             auto list = std::make_shared<NoticeListModel>();
             list->setNotices({Json{{"id", 1}, {"content", "text"}}});
             return FilledList{list, list.get()};
         },
         "title", [](const AppLocalizations &t) { return t.noticeCenter(); }},
    };
    // A failed ASSERT leaves the whole test, so the cases after it do not run; a failed EXPECT
    // lets the loop go on.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownLanguage::load("en");
        const FilledList filled = c.fill();
        QAbstractItemModel &list = *filled.list;
        ASSERT_EQ(list.rowCount(), 1);
        // Looks the role up by the name the views use; a name the model does not have gives -1 and
        // stops at the next check.
        const int role = list.roleNames().key(QByteArray(c.role), -1);
        ASSERT_NE(role, -1);
        const QString english = list.data(list.index(0, 0), role).toString();
        // Looks for the words inside the text, since some rows hold more than them, as in
        // "Magnification:1.5x".
        EXPECT_TRUE(english.contains(c.worded(appLocalizations()))) << english.toStdString();

        // Made after the list is filled, so that signals from the filling cannot pass for the
        // announcement.
        QSignalSpy announced(&list, &QAbstractItemModel::dataChanged);
        // Ends with each turn of the loop, before the spy and the list do, so the list is still
        // alive when English comes back.
        ShownLanguage japanese("ja");
        const QString expected = c.worded(appLocalizations());
        // Makes sure that the two languages differ here. If the words were the same, a row that
        // never changed would pass the last check.
        EXPECT_FALSE(english.contains(expected)) << expected.toStdString();
        EXPECT_TRUE(announcedEveryRow(announced, list, role));
        // The same row is read again without filling the list anew, so the new words come from the
        // list's own reaction to the change.
        const QString shown = list.data(list.index(0, 0), role).toString();
        EXPECT_TRUE(shown.contains(expected)) << shown.toStdString();
    }
}
