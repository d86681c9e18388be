// "Buy now" on the plan detail page against the panel simulator's second
// dialect through the real panel seam: Buy now hands the chosen option to
// the payment page without an order, Pay creates exactly one order and
// reaches the checkout; a refused purchase shows the panel's message and
// creates nothing.
#include "checkout_fakes.h"
#include "l10n/l10n.h"
#include "pages/store/payment_vm.h"
#include "pages/store/plan_detail_vm.h"
#include "panel_sim.h"
#include "support/panel/real_seam_on_sim.h"
#include "support/panel/recording_seams.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Runs the whole purchase path with only the checkout surfaces and the messages faked. SetUp seeds
// the simulator's JSON fixture and signs in; buyNow() drives the detail view model and returns the
// parameters it hands to the payment opener; payWith() feeds those to a payment view model and
// presses Pay. The fixture JSON is shared, live state: a test may change it between the two steps,
// and orders() reads the result back from it. The simulator answers asynchronously, so each step
// waits on a condition before the next one starts.
class PlanBuyOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
        sim.fixture()["subscribes"] =
            Json::parse(R"([{"id": 7, "name": "Monthly", "unit_price": 1000, "unit_time": "Month", "show": true, "sell": true}])");
        sim.fixture()["v1PaymentMethods"] =
            Json::parse(R"([{"id": 1, "name": "Balance", "platform": "balance"}, {"id": 2, "name": "Alipay", "platform": "alipay_f2f"}])");
        // Cleared here and again in TearDown, so an API address chosen by one test does not carry
        // over into the next.
        setCurrentApiBaseUrl(std::nullopt);
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", "ppanel"}};
        // The order matters: the config carries the running simulator's address and the type that
        // selects the dialect, the seam is built on it, and the sign-in needs both as well as the
        // seeded token tok-1.
        panel.serve("ppanel", config);
        real.build(panel);
        ASSERT_TRUE(panel.checkAndSignIn(QStringLiteral("tok-1")));
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    // The plan as the store fetches it, its page after Buy now: what it handed over.
    std::optional<PaymentPageParams> buyNow()
    {
        auto fetched = testutil::run(real.seam->fetchPlanDetail(7));
        EXPECT_TRUE(testutil::finish(fetched));
        if (!fetched->value) {
            ADD_FAILURE() << fetched->errorText().toStdString();
            return std::nullopt;
        }
        // Kept in a member so that the detail page's view model outlives this call, while the
        // caller goes on to Pay.
        detail = std::make_unique<PlanDetailVM>(*fetched->value, DefaultOptionHints(), real.seam.get());
        std::optional<PaymentPageParams> handed;
        detail->setPaymentOpener([&handed](QObject *, PaymentPageParams p) { handed = std::move(p); });
        detail->start();
        // Both conditions are needed: Buy now is pressed only once it is enabled and no price
        // preview is still outstanding.
        EXPECT_TRUE(testutil::waitUntil([&] { return detail->buyEnabled() && detail->previewsLoading().isEmpty(); }, 15000));
        detail->buyNow();
        EXPECT_TRUE(testutil::waitUntil([&] { return handed.has_value(); }, 15000)) << seams.messenger.texts().join('|').toStdString();
        return handed;
    }
    // Returns right after pay() without waiting for its outcome. The caller keeps the view model
    // alive and waits for the dialog or the message itself.
    std::unique_ptr<PaymentVM> payWith(PaymentPageParams p, qint64 methodId)
    {
        auto vm = std::make_unique<PaymentVM>(std::move(p), real.seam.get());
        vm->start();
        EXPECT_TRUE(testutil::waitUntil([&] { return vm->view() == PaymentVM::Ready; }, 15000)) << vm->errorMessageText().toStdString();
        vm->selectMethod(methodId);
        vm->pay();
        return vm;
    }
    // SetUp seeds no v1Orders, so a missing or non-array value counts as zero orders.
    size_t orders() { return sim.fixture()["v1Orders"].is_array() ? sim.fixture()["v1Orders"].size() : 0; }

    panelsim::PanelSim sim;
    testutil::PanelSimClient panel{sim};
    testutil::RealSeamOnSim real;
    RecordingSeams seams;
    FakeCheckoutSurfaces surfaces;
    std::unique_ptr<PlanDetailVM> detail;
};

} // namespace

TEST_F(PlanBuyOnSimulator, BuyNowThenPayCreatesOneOrderAndReachesTheCheckout)
{
    const auto handed = buyNow();
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->orderNo.isEmpty());
    EXPECT_EQ(handed->planId, 7);
    EXPECT_EQ(handed->ppanelQuantity, std::optional<qint64>(1));
    // One unit at the seeded unit_price of 1000, which is 10.00 in hundredths.
    EXPECT_EQ(handed->finalPrice, 1000);
    EXPECT_EQ(orders(), 0u); // nothing ordered before Pay

    // Method 2 is the seeded alipay_f2f entry, whose checkout is expected to show a QR code;
    // method 1 would pay from the balance.
    auto vm = payWith(*handed, 2);
    ASSERT_TRUE(testutil::waitUntil([&] { return !surfaces.dialogs.empty(); }, 15000)) << seams.messenger.texts().join('|').toStdString();
    EXPECT_TRUE(surfaces.lastDialog()->showsQrCode());
    EXPECT_EQ(orders(), 1u);
    EXPECT_EQ(surfaces.lastDialog()->qrContent().isEmpty(), false);
}

TEST_F(PlanBuyOnSimulator, ARefusedPurchaseShowsThePanelsMessage)
{
    const auto handed = buyNow();
    ASSERT_TRUE(handed);
    // Sold out between the detail and Pay: the panel refuses the purchase.
    sim.fixture()["subscribes"][0]["sell"] = false;
    auto vm = payWith(*handed, 2);
    // Waiting for processing to end as well makes the two checks below final: no dialog or order
    // can still be on its way from this payment.
    ASSERT_TRUE(testutil::waitUntil([&] { return !seams.messenger.shown.isEmpty() && !vm->processing(); }, 15000));
    EXPECT_TRUE(seams.messenger.shown.last().text.contains(PanelApi::localizePanelOrderMessage(QString::fromUtf8("该订阅已售罄，请更换其它订阅"))))
        << seams.messenger.texts().join('|').toStdString();
    EXPECT_TRUE(surfaces.dialogs.empty());
    EXPECT_EQ(orders(), 0u);
}
