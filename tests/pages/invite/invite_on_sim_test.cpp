// The invite page over the application's own panel client and the panel
// simulator's second dialect: codes, statistics and records as that dialect
// sends them (times in milliseconds), and a refused withdrawal and transfer
// (HTTP 200 with a failing code) that keep their dialogs open and show the
// panel's message.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "pages/invite/invite_vm.h"
#include "panel_sim.h"
#include "support/panel/real_seam_on_sim.h"
#include "support/panel/recording_seams.h"
#include "support/panel_sim_client.h"
#include "support/test_util.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

class InviteOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        Json info{{"id", 1}, {"email", "user@dravik.test"}, {"refer_code", "AB12"}, {"balance", 500}, {"commission", 20000},
                  {"created_at", 1700000000000LL}};
        Json user{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}, {"info", info}};
        sim.fixture()["users"] = Json::array({user});
        sim.fixture()["v1Commission"] =
            Json::array({Json{{"id", 9}, {"order_no", "O1"}, {"order_amount", 10000}, {"amount", 1000}, {"timestamp", 1700000000000LL}}});
        sim.fixture()["siteConfig"] = Json{{"site", Json{{"site_name", "Sim"}}},
                                           {"verify", Json::object()},
                                           {"auth", Json{{"email", Json{{"enable_verify", false}}}}},
                                           {"invite", Json{{"withdraw_methods", Json::array({"alipay"})}}}};
        setCurrentApiBaseUrl(std::nullopt);
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", "ppanel"}};
        panel.serve("ppanel", config);
        real.build(panel);
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    bool waitForMessage(int count) { return testutil::waitUntil([&] { return seams.messenger.shown.size() >= count; }, 15000); }

    panelsim::PanelSim sim;
    testutil::PanelSimClient panel{sim};
    testutil::RealSeamOnSim real;
    RecordingSeams seams;
};

} // namespace

TEST_F(InviteOnSimulator, RefusedWithdrawalAndTransferKeepTheirDialogsAndShowThePanelsMessage)
{
    ASSERT_TRUE(panel.checkAndSignIn(QStringLiteral("tok-1")));
    ASSERT_TRUE(real.seam->isSecondDialect());

    InviteVM vm(real.seam.get());
    vm.start();
    ASSERT_TRUE(testutil::waitUntil([&] { return !vm.isLoading(); }, 15000));
    ASSERT_EQ(vm.errorMessageText(), QString());
    ASSERT_EQ(vm.codeCount(), 1);
    EXPECT_EQ(vm.codes()->rows().at(0).value(QStringLiteral("code")).toString(), QStringLiteral("AB12"));
    EXPECT_EQ(vm.commissionBalanceText(), QStringLiteral("¥200.00"));
    EXPECT_EQ(vm.statTexts().at(0), QStringLiteral("4"));

    // Records: the commission log, its millisecond times read as dates.
    vm.selectTab(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return vm.commissionsLoaded() || !vm.commissionErrorText().isEmpty(); }, 15000));
    ASSERT_EQ(vm.commissionCount(), 1) << vm.commissionErrorText().toStdString();
    EXPECT_EQ(vm.commissions()->rows().at(0).value(QStringLiteral("createdText")).toString(),
              QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    EXPECT_EQ(vm.commissions()->rows().at(0).value(QStringLiteral("commissionText")).toString(), QStringLiteral("¥10.00"));

    // The whole commission balance (20000) is more than the panel allows.
    vm.withdraw();
    ASSERT_TRUE(testutil::waitUntil([&] { return vm.withdrawDialogOpen() || !seams.messenger.shown.isEmpty(); }, 15000));
    ASSERT_TRUE(vm.withdrawDialogOpen()) << seams.messenger.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(vm.withdrawMethods(), QStringList{QStringLiteral("alipay")});
    vm.confirmWithdraw(QStringLiteral("me@pay"));
    ASSERT_TRUE(waitForMessage(1));
    EXPECT_EQ(seams.messenger.shown.last().text, QStringLiteral("The withdrawal application failed:Insufficient commission"));
    EXPECT_TRUE(vm.withdrawDialogOpen());
    EXPECT_FALSE(vm.withdrawSubmitting());
    vm.closeWithdrawDialog();

    vm.transfer();
    ASSERT_TRUE(testutil::waitUntil([&] { return vm.transferDialogOpen(); }, 15000));
    vm.confirmTransfer(QStringLiteral("150"));
    ASSERT_TRUE(waitForMessage(2));
    EXPECT_EQ(seams.messenger.shown.last().text, QStringLiteral("Transfer failed: Insufficient commission"));
    EXPECT_TRUE(vm.transferDialogOpen());
    EXPECT_FALSE(vm.transferSubmitting());

    // An accepted transfer closes the dialog and loads the page again.
    vm.confirmTransfer(QStringLiteral("1.5"));
    ASSERT_TRUE(waitForMessage(3));
    EXPECT_EQ(seams.messenger.shown.last().text, QStringLiteral("Transfer success"));
    EXPECT_FALSE(vm.transferDialogOpen());
    ASSERT_TRUE(testutil::waitUntil([&] { return !vm.isLoading(); }, 15000));
}
