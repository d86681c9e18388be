// The order list's text rules: period texts, titles in both dialects and
// status texts with their colour roles.
#include "pages/store/order_rules.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The Plan object is attached in every case. With nullopt only its name is a null QString, so the
// "no plan" rows below exercise a missing plan name, not a null plan pointer.
Order orderRuleCase(qint64 type, const char *period, std::optional<const char *> planName)
{
    Order o;
    o.type = type;
    o.period = QString::fromUtf8(period);
    auto plan = std::make_shared<Plan>();
    plan->name = planName ? QString::fromUtf8(*planName) : QString();
    o.plan = plan;
    return o;
}

} // namespace

TEST(OrderRules, PeriodTexts)
{
    // The number after the ppanel_q_ prefix is read as a value, so 007 gives 7 months; a missing
    // or non-numeric tail gives the unknown text instead of a zero count. Matching is
    // case-sensitive: month_price is known, Month_price is not.
    const struct {
        const char *period;
        const char *text;
    } cases[] = {
        {"ppanel_q_3", "3 months"},       {"ppanel_q_007", "7 months"},   {"ppanel_q_", "Unknown period"},
        {"ppanel_qx", "Unknown period"},  {"ppanel_q_abc", "Unknown period"}, {"", "Unknown period"},
        {"deposit", "Balance top-up"},    {"ppanel_recharge", "Balance top-up"}, {"ppanel_new", "New purchase"},
        {"ppanel_renew", "Renewal"},      {"month_price", "Monthly"},     {"three_year_price", "Three-yearly"},
        {"onetime_price", "One-time"},    {"reset_price", "Reset-traffic"}, {"Month_price", "Unknown period"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orderPeriodText(QString::fromUtf8(c.period)), QString::fromUtf8(c.text)) << c.period;

    // a plan sold by another unit reads in that unit, never in months
    const struct {
        const char *period;
        // Passed as the second argument of orderPeriodText; the table above leaves it out and gets
        // months. Quarter is converted, so 2 quarters read as 6 months, NoLimit drops the number
        // altogether, and a count of 1 takes the singular.
        const char *unit;
        const char *text;
    } units[] = {
        {"ppanel_q_7", "Day", "7 days"},   {"ppanel_q_1", "Day", "1 day"},         {"ppanel_q_12", "Hour", "12 hours"},
        {"ppanel_q_30", "Minute", "30 minutes"}, {"ppanel_q_1", "Month", "1 month"}, {"ppanel_q_2", "Year", "2 years"},
        {"ppanel_q_2", "Quarter", "6 months"}, {"ppanel_q_1", "NoLimit", "No time limit"}, {"ppanel_q_3", "Week", "3 weeks"},
    };
    for (const auto &c : units)
        EXPECT_EQ(orderPeriodText(QString::fromUtf8(c.period), QString::fromUtf8(c.unit)), QString::fromUtf8(c.text)) << c.period << c.unit;
}

TEST(OrderRules, TitlesInBothDialects)
{
    const struct {
        const char *name;
        Order order;
        // True selects the second dialect. There a plan name wins over type 3, and the type only
        // fills in when the name is missing. In the primary dialect type 9 or a deposit period
        // wins over the name Pro, and a plan named DEPOSIT counts as unknown, while the second
        // dialect shows such a name as it is.
        bool second;
        const char *title;
    } cases[] = {
        {"second, no plan, type 3", orderRuleCase(3, "ppanel_q_1", std::nullopt), true, "Reset-traffic"},
        {"second, no plan, type 7", orderRuleCase(7, "ppanel_q_1", std::nullopt), true, "Unknown plan"},
        {"second, no plan, type 1", orderRuleCase(1, "", std::nullopt), true, "New purchase"},
        {"second, type 4", orderRuleCase(4, "", ""), true, "Balance top-up"},
        {"second, named plan", orderRuleCase(3, "", "  Pro  "), true, "Pro"},
        {"second, plan named deposit", orderRuleCase(1, "", "deposit"), true, "deposit"},
        {"primary, type 9", orderRuleCase(9, "month_price", "Pro"), false, "Balance top-up"},
        {"primary, deposit period", orderRuleCase(1, "deposit", "Pro"), false, "Balance top-up"},
        {"primary, plan named DEPOSIT", orderRuleCase(1, "month_price", "DEPOSIT"), false, "Unknown plan"},
        {"primary, blank name", orderRuleCase(1, "month_price", "   "), false, "Unknown plan"},
        {"primary, named plan", orderRuleCase(1, "month_price", " Pro "), false, "Pro"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orderTitle(c.order, c.second), QString::fromUtf8(c.title)) << c.name;
}

TEST(OrderRules, StatusTextsAndColours)
{
    const struct {
        // Statuses 0 to 4 have their own style; -1 and 5 sit just outside that range on either
        // side and must both fall back to the error roles.
        qint64 status;
        const char *text;
        const char *accent;
        const char *header;
    } cases[] = {
        {0, "Waiting payment", "tertiary", "tertiaryContainer"}, {1, "Opening service", "primary", "secondaryContainer"},
        {2, "Canceled", "onSurfaceVariant", "surfaceContainerHighest"}, {3, "Completed", "primary", "primaryContainer"},
        {4, "Deduction", "onSurfaceVariant", "secondaryContainer"}, {-1, "Unknown", "error", "errorContainer"},
        {5, "Unknown", "error", "errorContainer"},
    };
    for (const auto &c : cases) {
        // All three fields are compared because one alone does not tell statuses apart: 1 and 3
        // share the primary accent, 2 and 4 share onSurfaceVariant, and only text and header role
        // separate them.
        const auto style = orderStatusStyle(c.status);
        EXPECT_EQ(style.text, QString::fromUtf8(c.text)) << c.status;
        EXPECT_EQ(style.accentRole, QString::fromUtf8(c.accent)) << c.status;
        EXPECT_EQ(style.headerRole, QString::fromUtf8(c.header)) << c.status;
    }
}
