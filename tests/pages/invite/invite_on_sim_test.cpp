// The invite page over the application's own panel client and the panel
// simulator's second dialect: codes, statistics and records as that dialect
// sends them (times in milliseconds); a refused withdrawal (HTTP 200 with a
// failing code) that keeps its dialog open and shows the panel's message; a
// free-text withdrawal where the site sends no methods; no transfer, which
// that dialect's servers do not have.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "l10n/l10n.h"
#include "pages/invite/invite_vm.h"
#include "panel_sim.h"
#include "support/panel/real_seam_on_sim.h"
#include "support/panel/recording_seams.h"
#include "support/panel_sim_client.h"
#include "support/test_util.h"

#include <QCoreApplication>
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

    // The servers of this dialect have no transfer to the balance: not
    // offered, and pressing it anyway opens nothing and sends nothing.
    EXPECT_FALSE(vm.transferOffered());
    const int sent = sim.countOf(QStringLiteral("/v1/public/user/commission_withdraw"));
    vm.transfer();
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm.transferDialogOpen());
    EXPECT_EQ(sim.countOf(QStringLiteral("/v1/public/user/commission_withdraw")), sent);
}

TEST_F(InviteOnSimulator, WithoutMethodsTheWithdrawalIsOneFreeTextAndFilesARequest)
{
    sim.fixture()["siteConfig"].erase("invite");
    sim.fixture()["users"][0]["info"]["commission"] = 5000;
    ASSERT_TRUE(panel.checkAndSignIn(QStringLiteral("tok-1")));

    InviteVM vm(real.seam.get());
    vm.start();
    ASSERT_TRUE(testutil::waitUntil([&] { return !vm.isLoading(); }, 15000));
    ASSERT_TRUE(vm.actionsEnabled());
    vm.withdraw();
    ASSERT_TRUE(testutil::waitUntil([&] { return vm.withdrawDialogOpen() || !seams.messenger.shown.isEmpty(); }, 15000));
    ASSERT_TRUE(vm.withdrawDialogOpen()) << seams.messenger.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(vm.withdrawFreeText());
    EXPECT_TRUE(vm.withdrawMethods().isEmpty());
    EXPECT_EQ(vm.accountPlaceholder(), appLocalizations().withdrawContentHint());
    vm.confirmWithdraw(QStringLiteral("USDT TRC20 TXyz"));
    ASSERT_TRUE(waitForMessage(1));
    EXPECT_EQ(seams.messenger.shown.last().text, appLocalizations().withdrawSubmit());
    EXPECT_FALSE(vm.withdrawDialogOpen());
    // the server filed the request with the text as written and debited the commission
    const Json requests = sim.fixture()["v1Withdrawals"];
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["content"], "USDT TRC20 TXyz");
    EXPECT_EQ(requests[0]["amount"], 5000);
    EXPECT_EQ(sim.fixture()["users"][0]["info"]["commission"], 0);
    EXPECT_EQ(sim.fixture()["users"][0]["info"]["balance"], 500);
}
