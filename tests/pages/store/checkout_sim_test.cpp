// The payment page's submission against the panel simulator through the
// real panel seam: the QR road (the drawn code decodes to the checkout's
// data), a second-dialect refusal sent as HTTP 200 with a failing code, and
// a second-dialect balance payment that ends on the dashboard.
#include "checkout_fakes.h"
#include "common/panel/api_service.h"
#include "l10n/l10n.h"
#include "pages/store/payment_vm.h"
#include "panel_sim.h"
#include "support/panel/recording_seams.h"
#include "support/panel/real_seam_on_sim.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"
#include "widgets/qr_code.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

namespace {

Json simJson(const char *text)
{
    return Json::parse(text);
}

// The text of the first QR code ZXing finds in the picture; empty for none.
QString decodeQrPicture(const QImage &image)
{
    // One byte per pixel, the layout that ImageFormat::Lum expects.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view borrows the pixels, so gray must stay alive while it is read. The row stride is
    // passed because QImage pads rows to four bytes: 237 pixels take 240.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

// Runs the real panel seam against a simulator holding data for two dialects: plan 1 with a QR
// method for "xboard", and subscribe 7 with a balance method for "ppanel". A test calls connect()
// first, then readyPage().
class CheckoutOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        // The token must match the one connect() signs in with.
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
        sim.fixture()["plans"] = simJson(R"([{"id": 1, "group_id": 1, "name": "Basic", "show": true, "renew": true, "month_price": 1000}])");
        sim.fixture()["paymentMethods"] = simJson(R"([{"id": 1, "name": "Alipay", "payment": "AlipayF2F", "kind": "qr"},
            {"id": 2, "name": "Card", "payment": "Stripe", "kind": "link"}])");
        sim.fixture()["subscribes"] = simJson(R"([{"id": 7, "name": "Monthly", "unit_price": 1000, "unit_time": "Month", "show": true, "sell": true}])");
        sim.fixture()["v1PaymentMethods"] = simJson(R"([{"id": 1, "name": "Balance", "platform": "balance"},
            {"id": 2, "name": "Alipay", "platform": "alipay_f2f"}])");
        // The base address is process-wide, so it is cleared before and after each test.
        setCurrentApiBaseUrl(std::nullopt);
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    void connect(const char *type)
    {
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", type}};
        // Serve, build, sign in: later calls through the seam need a signed-in panel.
        panel.serve(type, config);
        real.build(panel);
        ASSERT_TRUE(panel.checkAndSignIn(QStringLiteral("tok-1")));
    }
    std::unique_ptr<PaymentVM> readyPage(PaymentPageParams p, qint64 methodId)
    {
        auto vm = std::make_unique<PaymentVM>(std::move(p), real.seam.get());
        vm->start();
        // Waits up to 15 s for the page to load, and the method is chosen only after that. EXPECT
        // is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(testutil::waitUntil([&] { return vm->view() == PaymentVM::Ready; }, 15000)) << vm->errorMessageText().toStdString();
        vm->selectMethod(methodId);
        return vm;
    }

    // Declared before the client that refers to it, and so destroyed after it.
    panelsim::PanelSim sim;
    testutil::PanelSimClient panel{sim};
    testutil::RealSeamOnSim real;
    RecordingSeams seams;
    FakeCheckoutSurfaces surfaces;
};

} // namespace

TEST_F(CheckoutOnSimulator, TheDrawnQrCodeReadsAsTheCheckoutData)
{
    connect("xboard");
    auto created = testutil::run(real.seam->createOrder(1, QStringLiteral("month_price"), std::nullopt));
    ASSERT_TRUE(testutil::finish(created));
    ASSERT_TRUE(created->value) << created->errorText().toStdString();
    const QString tradeNo = *created->value;

    PaymentPageParams p;
    // The order exists already, so the page pays it rather than creating one.
    p.orderNo = tradeNo;
    p.planId = 1;
    p.periodType = QStringLiteral("month_price");
    p.originalPrice = p.finalPrice = 1000;
    auto vm = readyPage(p, 1);
    vm->pay();
    ASSERT_TRUE(testutil::waitUntil([&] { return !surfaces.dialogs.empty(); }, 15000)) << seams.messenger.texts().join('|').toStdString();
    auto *dialog = surfaces.lastDialog();
    ASSERT_TRUE(dialog->showsQrCode());
    EXPECT_EQ(dialog->qrContent(), QStringLiteral("qr://pay/") + tradeNo);

    const auto matrix = encodeQr(dialog->qrContent());
    ASSERT_TRUE(matrix);
    // A round trip: the drawn picture, read by an independent decoder, must give the same text.
    EXPECT_EQ(decodeQrPicture(renderQr(*matrix, 236, Qt::black, Qt::white, 8)), dialog->qrContent());
    // Encoding what cannot be a code fails instead of drawing nothing.
    EXPECT_FALSE(encodeQr(QString()));
    // Far beyond the largest QR code, which holds 2953 bytes.
    EXPECT_FALSE(encodeQr(QString(8000, QLatin1Char('x'))));

    // The order is still to be paid: the dialog stays with its note.
    dialog->confirmPayment();
    // The check is a real request to the simulator, so its note arrives later.
    ASSERT_TRUE(testutil::waitUntil([&] { return !dialog->statusMessage().isEmpty(); }, 15000));
    EXPECT_EQ(dialog->statusMessage(), appLocalizations().orderPaidWaiting());
    EXPECT_TRUE(surfaces.lastDialogOpen());
}

TEST_F(CheckoutOnSimulator, ASecondDialectRefusalShowsThePanelsMessage)
{
    // An order with status 2, which the simulator refuses to check out.
    sim.fixture()["v1Orders"] = simJson(R"([{"order_no": "DONE1", "status": 2, "type": 1, "amount": 1000, "payment_id": 2,
        "subscribe_id": 7, "quantity": 1, "created_at": 1700000000, "updated_at": 1700000000}])");
    connect("ppanel");
    PaymentPageParams p;
    p.orderNo = QStringLiteral("DONE1");
    p.planId = 7;
    p.periodType = QStringLiteral("ppanel_q_1");
    p.originalPrice = p.finalPrice = 1000;
    auto vm = readyPage(p, 2);
    vm->pay();
    // The refusal opens no dialog, so the message is what the test waits for.
    ASSERT_TRUE(testutil::waitUntil([&] { return !seams.messenger.shown.isEmpty(); }, 15000));
    EXPECT_EQ(seams.messenger.shown.last().text, QStringLiteral("Payment failed: Order status error"));
    // The page must be usable again after the refusal.
    EXPECT_FALSE(vm->processing());
    EXPECT_TRUE(surfaces.dialogs.empty());
}

TEST_F(CheckoutOnSimulator, ASecondDialectBalancePaymentEndsOnTheDashboard)
{
    connect("ppanel");
    auto signal = real.state->refreshSignal;
    // Kept to prove that the payment sends a new refresh, not that an old one is still there.
    const auto before = signal->value();
    PaymentPageParams p;
    // No order number is set: paying has to create the order, whose number effectiveOrderNo() then
    // returns.
    p.planId = 7;
    p.periodType = QStringLiteral("ppanel_q_1");
    p.ppanelQuantity = 1;
    p.originalPrice = p.finalPrice = 1000;
    auto vm = readyPage(p, 1);
    vm->pay();
    ASSERT_TRUE(testutil::waitUntil([&] { return !seams.navigator.pages.isEmpty(); }, 15000)) << seams.messenger.texts().join('|').toStdString();
    EXPECT_EQ(seams.navigator.pages, QList<PageLabel>{PageLabel::dashboard});
    EXPECT_NE(signal->value(), before);
    EXPECT_EQ(signal->value().kind, PanelRefreshKind::payment);
    EXPECT_TRUE(surfaces.dialogs.empty());
    EXPECT_FALSE(vm->effectiveOrderNo().isEmpty());
    EXPECT_EQ(seams.messenger.shown.last().text, appLocalizations().paymentSuccess());
    // One order only.
    EXPECT_EQ(sim.fixture()["v1Orders"].size(), 1u);
}
