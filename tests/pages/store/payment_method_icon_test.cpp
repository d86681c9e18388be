// The address the payment-method icon loads: absolute addresses as given,
// paths joined to the API base's origin with its port, none without a base.
#include "pages/store/payment_method_icon.h"

#include "support/panel/fake_panel_api.h"

#include <gtest/gtest.h>

TEST(PaymentMethodIconAddress, ResolvesAgainstTheApiBase)
{
    FakePanelApi api;
    PaymentMethod method;
    // The optionals let a row tell an absent icon from a blank one; std::nullopt in url expects no
    // address.
    struct Row {
        const char *name;
        std::optional<QString> base;
        std::optional<QString> icon;
        std::optional<QString> url;
    } rows[] = {
        {"path with port", QStringLiteral("https://panel.test:8443/api/v1"), QStringLiteral("/img/alipay.png"),
         QStringLiteral("https://panel.test:8443/img/alipay.png")},
        {"path without slash", QStringLiteral("http://127.0.0.1:8080/api/v1"), QStringLiteral("img/a.png"),
         QStringLiteral("http://127.0.0.1:8080/img/a.png")},
        {"absolute kept", QStringLiteral("https://panel.test/api/v1"), QStringLiteral(" HTTPS://cdn.test/a.png "),
         QStringLiteral("HTTPS://cdn.test/a.png")},
        {"no base: none", std::nullopt, QStringLiteral("/img/a.png"), std::nullopt},
        {"empty icon: none", QStringLiteral("https://panel.test/api/v1"), QStringLiteral("  "), std::nullopt},
        {"absent icon: none", QStringLiteral("https://panel.test/api/v1"), std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // One api and one method serve all rows, so both inputs are assigned on each pass, the
        // empty ones included, or a row would inherit the previous one's.
        api.setApiBaseUrl(row.base);
        method.icon = row.icon;
        EXPECT_EQ(paymentMethodIconUrl(method, api), row.url);
    }
}
