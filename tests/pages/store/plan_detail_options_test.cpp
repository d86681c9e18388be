// The plan detail page's options as a pure function of plan, subscription,
// previews and loading marks: fixed periods, second-dialect billing options
// and previews, the reset-traffic offer, the default choice, the choice kept
// current, the amount to pay, badge and grid values.
#include "pages/store/plan_detail_options.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

// Shared by the default arguments of optionsOf and by calls to discountedPrice that want no
// preview to match. Previews and loading marks are both keyed by billing quantity, so {3, ...}
// concerns the option ppanel_q_3.
const QMap<qint64, PpanelOrderPre> kNoPreviews;
const QSet<qint64> kNoLoading;

// An absent `info` means the subscription is not known yet, which differs from a known
// subscription to another plan: the first lists the reset offer as checking, the second drops it.
QList<PriceOption> optionsOf(const PlanDetail &plan, const std::optional<SubscribeInfo> &info = std::nullopt,
                             const QMap<qint64, PpanelOrderPre> &previews = kNoPreviews, const QSet<qint64> &loading = kNoLoading)
{
    const PlanOptionInputs in{plan, info, previews, loading};
    return buildPriceOptions(in);
}

// Reduces the options to their types in list order, so one ASSERT_EQ settles both count and order
// before a test indexes into the list.
QStringList types(const QList<PriceOption> &options)
{
    QStringList out;
    for (const auto &o : options)
        out << o.type;
    return out;
}

// Sets months to the quantity whatever the unit says, and derives the type from it: billing(3,
// "Month", 2700) has months 3 and type ppanel_q_3. The list price and percent stay unset unless
// given, so a test can choose where a discount comes from.
PlanBillingOption billing(qint64 quantity, const char *unit, qint64 price, std::optional<qint64> listPrice = std::nullopt,
                          std::optional<double> percent = std::nullopt)
{
    PlanBillingOption bo;
    bo.quantity = quantity;
    bo.unitTime = QString::fromUtf8(unit);
    bo.price = price;
    bo.listPrice = listPrice;
    bo.months = quantity;
    bo.type = QStringLiteral("ppanel_q_%1").arg(quantity);
    bo.tierDiscountOffPercent = percent;
    return bo;
}

// A preview without a coupon: the tier's discount is the whole difference.
PpanelOrderPre preview(qint64 price, qint64 amount)
{
    PpanelOrderPre p;
    p.price = price;
    p.amount = amount;
    // preview(12000, 9000) gives 3000, a quarter of the price, hence the 25% expected further
    // down.
    p.discount = price - amount;
    return p;
}

// Expiry is set relative to the FakeClock, so "running" and "expired" do not depend on the real
// time of the test run.
class PlanOptions : public ::testing::Test {
protected:
    FakeClock clock;

    // A subscriber of plan 9 with `leftPercent` of 1000 bytes left.
    SubscribeInfo subscriber(qint64 planId, qint64 leftPercent, qint64 expiryOffsetSeconds = 86400)
    {
        SubscribeInfo info = SubscribeInfo::empty();
        info.plan.id = planId;
        info.transferEnable = 1000;
        // Traffic is expressed as bytes used: 10 percent left gives u = 1000 - 100 = 900, and 11
        // percent gives 890. The two values lie on either side of the reset offer's limit.
        info.u = 1000 - leftPercent * 10;
        // Expiry is in seconds while the clock counts milliseconds, hence the division. A negative
        // offset makes a subscription that has already run out.
        info.expiredAt = clock.nowMs() / 1000 + expiryOffsetSeconds;
        return info;
    }
    // Has exactly one fixed period, so a list of two options means that the reset offer was added
    // after month_price. The eligibility test relies on that count.
    PlanDetail resetPlan()
    {
        PlanDetail plan;
        plan.id = 9;
        plan.monthPrice = 1000;
        plan.resetPrice = 500;
        return plan;
    }
};

} // namespace

TEST_F(PlanOptions, FixedPeriodsListPresentPricesWithListPricesFromTheUnitPrice)
{
    PlanDetail plan;
    // Zero is a price, not a missing one: the month must still be listed, at 0 against a list
    // price of 1000, which makes 100% off. Periods without a value are left out.
    plan.monthPrice = 0;
    plan.yearPrice = 10000;
    plan.onetimePrice = 30000;
    // The list price is the unit price times the months: 12 x 1000 = 12000 for the year. Paying
    // 10000 saves 2000 of 12000, 16.666...%, rounded to 16.67.
    plan.unitPrice = 1000;
    const auto options = optionsOf(plan);
    ASSERT_EQ(types(options), (QStringList{"month_price", "year_price", "onetime_price"}));
    EXPECT_EQ(options[0].period, QStringLiteral("Monthly"));
    EXPECT_EQ(options[0].price, 0);
    EXPECT_EQ(options[0].tierListPrice, 1000);
    EXPECT_EQ(options[0].tierDiscountOffPercent, 100.0);
    const auto &year = options[1];
    EXPECT_EQ(year.period, QStringLiteral("Yearly"));
    EXPECT_EQ(year.months, 12);
    EXPECT_EQ(year.tierListPrice, 12000);
    ASSERT_TRUE(year.tierDiscountOffPercent);
    EXPECT_DOUBLE_EQ(*year.tierDiscountOffPercent, 16.67);
    EXPECT_EQ(formatTierDiscountBadge(*year.tierDiscountOffPercent), QStringLiteral("-16.67% Sale"));
    // A one-time purchase has no months to multiply, so it gets neither a list price nor a badge
    // even though a unit price is set.
    EXPECT_EQ(options[2].months, 0);
    EXPECT_FALSE(options[2].tierListPrice);
    EXPECT_TRUE(anyOptionHasBadge(options));
    // One badge anywhere makes the rows taller: 82 instead of 70 with two columns, 88 instead of
    // 75 with three.
    EXPECT_EQ(optionGridRowHeight(optionGridColumns(600), true), 82);
    EXPECT_EQ(optionGridRowHeight(optionGridColumns(601), true), 88);

    // A unit price of 0 gives no list price at all. Treating it as a real one would compare the
    // year's 10000 with a list price of 0.
    plan.unitPrice = 0;
    const auto plain = optionsOf(plan);
    EXPECT_FALSE(plain[1].tierListPrice);
    EXPECT_FALSE(anyOptionHasBadge(plain));
}

TEST_F(PlanOptions, AmountToPayAndStruckPricesFollowPreviewsAndCoupon)
{
    PlanDetail plan;
    plan.yearPrice = 10000;
    const auto options = optionsOf(plan);
    Coupon coupon;
    // With type 2 the value acts as a percentage: 15 takes 1500 off 10000 and leaves 8500.
    coupon.type = 2;
    coupon.value = 15;
    EXPECT_EQ(discountedPrice(options[0], false, kNoPreviews, std::nullopt), 10000);
    EXPECT_EQ(discountedPrice(options[0], false, kNoPreviews, coupon), 8500);

    PlanDetail second;
    second.billingOptions = QList<PlanBillingOption>{billing(1, "Month", 1000), billing(3, "Month", 2700)};
    const QMap<qint64, PpanelOrderPre> previews{{3, preview(3000, 2400)}};
    const auto tiers = optionsOf(second, std::nullopt, previews);
    // A preview's amount is final and the coupon is not taken off again; doing so would give 2040
    // instead of 2400.
    EXPECT_EQ(discountedPrice(tiers[1], true, previews, coupon), 2400);
    // Quantity 1 has no preview, so the coupon is applied to the option's own price: 1000 less 15%
    // is 850.
    EXPECT_EQ(discountedPrice(tiers[0], true, previews, coupon), 850);
}

TEST_F(PlanOptions, SecondDialectOptionsReadTheirUnitsAndPreviews)
{
    struct Row {
        qint64 quantity;
        const char *unit;
        const char *label;
    } rows[] = {{3, "Month", "3 / Monthly"}, {7, "Day", "7 / Day"}, {2, "Season", "2 / Quarterly"},
                {1, "quarter", "1 / Quarterly"}, {1, " Year ", "1 / Yearly"}, {6, "", "6 / Monthly"},
                {12, "Hour", "12 / Hour"}, {30, "Minute", "30 / Minute"}, {1, "NoLimit", "No time limit"}, {2, "Fortnight", "2 / Fortnight"}};
    // The rows fix how units are read: case and surrounding spaces do not matter, Season and
    // quarter mean the same, and a missing unit counts as months. An unknown unit is shown as it
    // came, and NoLimit drops the quantity from the label.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ppanelPeriodLabel(row.quantity, QString::fromUtf8(row.unit)), QString::fromUtf8(row.label));
    }

    PlanDetail plan;
    plan.monthPrice = 999; // ignored: billing options win
    // Each tier has a different basis for its discount. The first has no list price and so no
    // percent; the second has only a list price, 2700 of 3000, hence 10%; the third has a stored
    // percent and also gets a preview. Its own 9600 of 12000 would be 20%, so the expected 25
    // cannot come from those prices.
    plan.billingOptions = QList<PlanBillingOption>{billing(1, "Month", 1000), billing(3, "Month", 2700, 3000),
                                                   billing(12, "Month", 9600, 12000, 25.0)};
    const QMap<qint64, PpanelOrderPre> previews{{12, preview(12000, 9000)}};
    const QSet<qint64> loading{3};
    const auto options = optionsOf(plan, std::nullopt, previews, loading);
    ASSERT_EQ(types(options), (QStringList{"ppanel_q_1", "ppanel_q_3", "ppanel_q_12"}));
    EXPECT_FALSE(options[0].tierDiscountOffPercent);
    EXPECT_FALSE(options[0].isPreLoading);
    EXPECT_EQ(options[1].tierDiscountOffPercent, 10.0); // from its own list price
    EXPECT_TRUE(options[1].isPreLoading);
    EXPECT_EQ(options[1].ppanelQuantity, 3);
    EXPECT_EQ(options[2].price, 9000); // the preview replaces price and list price
    EXPECT_EQ(options[2].tierListPrice, 12000);
    EXPECT_EQ(options[2].tierDiscountOffPercent, 25.0);
    EXPECT_EQ(ppanelQuantityFromOption(options[2]), 12);
    // a coupon in the preview lowers the price, never the tier's badge
    PpanelOrderPre withCoupon = preview(12000, 9000);
    // The coupon is 15% of the 9000 left after the tier discount: 9000 - 1350 = 7650. The discount
    // field keeps its 3000 of 12000, so the badge stays at 25%. Taking it from price and amount
    // would count the coupon too and show 36.25%.
    withCoupon.couponDiscount = 1350;
    withCoupon.amount = 7650;
    const auto couponed = optionsOf(plan, std::nullopt, QMap<qint64, PpanelOrderPre>{{12, withCoupon}}, {});
    EXPECT_EQ(couponed[2].price, 7650);
    EXPECT_EQ(couponed[2].tierDiscountOffPercent, 25.0);
    // Only the type is set, so the quantity has to be read from the number at its end. Zero is no
    // valid quantity and yields nothing.
    PriceOption bare;
    bare.type = QStringLiteral("ppanel_q_4");
    EXPECT_EQ(ppanelQuantityFromOption(bare), 4);
    bare.type = QStringLiteral("ppanel_q_0");
    EXPECT_FALSE(ppanelQuantityFromOption(bare));
}

TEST_F(PlanOptions, ResetOptionOnlyForARunningSubscriberOfThisPlanLowOnTraffic)
{
    const auto plan = resetPlan();
    struct Row {
        const char *name;
        std::optional<SubscribeInfo> info;
        bool listed;
        bool checking;
    };
    auto expired = subscriber(9, 5, -60);
    auto noExpiry = subscriber(9, 5);
    // An expiry of 0 does not count as a running subscription here, so the offer is withheld even
    // with 5% left.
    noExpiry.expiredAt = 0;
    // The limit is inclusive: 10% left gets the offer, 11% does not. The last three rows have only
    // 5% left, so it is the plan or the expiry that rules them out, not the traffic.
    const Row rows[] = {
        {"unknown: checking", std::nullopt, true, true},
        {"10% left", subscriber(9, 10), true, false},
        {"11% left", subscriber(9, 11), false, false},
        {"other plan", subscriber(8, 5), false, false},
        {"expired", expired, false, false},
        {"no expiry", noExpiry, false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto options = optionsOf(plan, row.info);
        // The reset offer has to come last, after the month. Checking size and type together also
        // keeps an unexpected extra option from passing as listed.
        const bool listed = options.size() == 2 && options.last().type == kResetPriceType;
        EXPECT_EQ(listed, row.listed);
        if (listed) {
            EXPECT_EQ(options.last().isLoading, row.checking);
            EXPECT_EQ(options.last().period, QStringLiteral("Reset-traffic"));
            EXPECT_EQ(options.last().price, 500);
            EXPECT_FALSE(options.last().tierListPrice);
        }
    }
    auto free = resetPlan();
    // Unlike a month price of 0, which is listed as free, a reset price of 0 means there is no
    // offer.
    free.resetPrice = 0;
    EXPECT_FALSE(shouldShowResetPackage(free, subscriber(9, 5)));
}

TEST_F(PlanOptions, DefaultChoiceByTypeThenMonthsThenFirst)
{
    PlanDetail plan = resetPlan();
    plan.quarterPrice = 2800;
    plan.yearPrice = 10000;
    plan.onetimePrice = 20000;
    const auto options = optionsOf(plan); // month, quarter, year, onetime, reset
    // The first row's hints disagree: 12 months alone would pick year_price, but the type goes
    // first. Months are tried only when the type matches nothing, and the first option is taken
    // when both fail.
    struct Row {
        const char *name;
        DefaultOptionHints hints;
        const char *type;
    } rows[] = {
        {"period type", {QStringLiteral("quarter_price"), 12}, "quarter_price"},
        {"months 12 when the type matches nothing", {QStringLiteral("two_year_price"), 12}, "year_price"},
        {"months 0: one-time before reset", {std::nullopt, 0}, "onetime_price"},
        {"nothing given", {}, "month_price"},
        {"nothing matches", {QStringLiteral("x"), 5}, "month_price"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto chosen = resolveDefaultOption(options, row.hints);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->type, QString::fromUtf8(row.type));
    }
    // With no options there is no first one to fall back to, so the result is empty and callers
    // must check it.
    EXPECT_FALSE(resolveDefaultOption({}, {}));
}

TEST_F(PlanOptions, SyncAppliesTheDefaultOnceAndFollowsFreshOptions)
{
    const auto plan = resetPlan();
    const DefaultOptionHints hints{QStringLiteral("reset_price"), std::nullopt};
    const auto unknown = optionsOf(plan); // month, reset (checking)
    // Each call takes the previous choice and returns the next one, so the result has to be passed
    // back in. The default may land on the reset option while its eligibility is still being
    // checked.
    OptionChoice choice = syncSelectedOption({}, unknown, hints);
    ASSERT_TRUE(choice.selected);
    EXPECT_EQ(choice.selected->type, kResetPriceType);
    EXPECT_TRUE(choice.didApplyDefault);

    // Same options: nothing changes.
    EXPECT_EQ(syncSelectedOption(choice, unknown, hints), choice);

    // The subscription shows another plan: the reset choice vanishes, nothing is chosen,
    // and the default is not applied a second time.
    const auto known = optionsOf(plan, subscriber(8, 5));
    choice = syncSelectedOption(choice, known, hints);
    EXPECT_FALSE(choice.selected);
    EXPECT_TRUE(choice.didApplyDefault);
    // The hints still name reset_price and nothing is selected, yet didApplyDefault keeps the
    // default from running again. Without that flag a later refresh would choose something the
    // user had not.
    EXPECT_FALSE(syncSelectedOption(choice, known, hints).selected);

    // No options: nothing at all.
    EXPECT_EQ(syncSelectedOption(OptionChoice{}, {}, hints), OptionChoice{});
}

TEST_F(PlanOptions, SyncCarriesAFreshPreviewPriceAndFallsBackToTheFirst)
{
    PlanDetail plan;
    plan.billingOptions = QList<PlanBillingOption>{billing(1, "Month", 1000), billing(3, "Month", 2700)};
    const DefaultOptionHints hints{QStringLiteral("ppanel_q_3"), std::nullopt};
    const QSet<qint64> loading{1, 3};
    // Both tiers are marked as loading, so the chosen option starts with its plan price of 2700
    // and the mark set.
    OptionChoice choice = syncSelectedOption({}, optionsOf(plan, std::nullopt, kNoPreviews, loading), hints);
    ASSERT_TRUE(choice.selected);
    EXPECT_TRUE(choice.selected->isPreLoading);

    const QMap<qint64, PpanelOrderPre> previews{{3, preview(3000, 2500)}};
    // The choice holds a copy of the option, so it has to be replaced by the fresh one of the same
    // type. Otherwise it would keep the price 2700 and its loading mark after the preview brought
    // 2500.
    choice = syncSelectedOption(choice, optionsOf(plan, std::nullopt, previews), hints);
    EXPECT_EQ(choice.selected->type, QStringLiteral("ppanel_q_3"));
    EXPECT_EQ(choice.selected->price, 2500);
    EXPECT_FALSE(choice.selected->isPreLoading);

    // A chosen type that no longer exists (not the reset one): the first option.
    PriceOption gone;
    gone.type = QStringLiteral("ppanel_q_6");
    // The choice is already past its default, so the first option comes from the fallback and not
    // from the hints, which would pick ppanel_q_3. Only a vanished reset choice ends up empty.
    const auto fallback = syncSelectedOption({gone, true}, optionsOf(plan), hints);
    EXPECT_EQ(fallback.selected->type, QStringLiteral("ppanel_q_1"));
}

TEST_F(PlanOptions, BadgeGridAndNotice)
{
    // Whole percents are written without decimals and others with exactly two, so 12.5 becomes
    // 12.50.
    EXPECT_EQ(formatTierDiscountBadge(15), QStringLiteral("-15% Sale"));
    EXPECT_EQ(formatTierDiscountBadge(12.5), QStringLiteral("-12.50% Sale"));
    // A width of 600 still gets two columns; the third starts at 601.
    EXPECT_EQ(optionGridColumns(600), 2);
    EXPECT_EQ(optionGridColumns(601), 3);
    EXPECT_EQ(optionGridRowHeight(2, false), 70);
    EXPECT_EQ(optionGridRowHeight(3, false), 75);
    // The notice depends on the type and on the flag together: year_price without the flag and
    // onetime_price with it both give no text.
    EXPECT_TRUE(planNoticeText(kResetPriceType, false).startsWith(QStringLiteral("Traffic reset package")));
    EXPECT_TRUE(planNoticeText(QStringLiteral("year_price"), false).isEmpty());
    EXPECT_TRUE(planNoticeText(QStringLiteral("ppanel_q_3"), true).startsWith(QStringLiteral("Renewal does not reset")));
    EXPECT_TRUE(planNoticeText(QStringLiteral("onetime_price"), true).isEmpty());
}
