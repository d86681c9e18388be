// The plan list's pure rules: reading a plan description, feature lines and
// support values, the rich text prepared for rendering, the price options,
// money, stock and chip values, the card height estimate, filter
// membership and the page layout.
#include "pages/store/content_services.h"
#include "pages/store/plan_catalogue.h"
#include "pages/store/plan_content.h"
#include "pages/store/plans_vm.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks value-in, value-out functions against tables and literal plans, so nothing here waits or
// builds a view model. The checks follow a card's data: a description text becomes ParsedContent,
// its entries become drawn lines and a line count, and that count together with the number of
// price options gives the estimated height from which the grid takes its row height. Prices are
// whole hundredths held in optionals, and an unset price means something different from a price of
// zero.
Json catalogueJson(const char *text) { return Json::parse(text); }

} // namespace

TEST(PlanDescription, ParsesEachAcceptedForm)
{
    using Kind = ParsedContent::Kind;
    // For html rows only html and estimateLines are compared; for features rows entries,
    // drawnLines, lead and estimateLines are. The zeros and nullopt in the html rows are fillers.
    struct Case {
        const char *name;
        QString text;
        Kind kind;
        QString html;        // Kind::html
        int entries;         // Kind::features
        int drawnLines;      // feature entries that are objects
        std::optional<QString> lead;
        int estimateLines;
    };
    // Valid JSON, but neither an array nor an object with description or features, so the whole
    // text has to come back unchanged as html. The quoted string below is the same case for a
    // non-object.
    const QString noKey = QStringLiteral(R"({"title": "Pro", "speed": 100})");
    const QString quoted = QStringLiteral(R"("just a string")");
    const Case cases[] = {
        {"empty array", QStringLiteral("[]"), Kind::features, {}, 0, 0, std::nullopt, 0},
        {"two numbers with blanks", QStringLiteral("  [1, 2]  "), Kind::features, {}, 2, 0, std::nullopt, 2},
        {"description with empty features", QStringLiteral(R"({"description": "  Fast lines  ", "features": []})"), Kind::html,
         QStringLiteral("Fast lines"), 0, 0, std::nullopt, 6},
        {"blank feature with label 5", QStringLiteral(R"({"features": [{"feature": "   ", "label": 5}]})"), Kind::features, {}, 1, 1,
         std::nullopt, 1},
        {"lead text and lines", QStringLiteral(R"({"description": " Best ", "features": [{"feature": "A"}, "skip"]})"), Kind::features, {}, 2, 1,
         QStringLiteral("Best"), 2},
        {"neither key", noKey, Kind::html, noKey, 0, 0, std::nullopt, 6},
        {"a JSON string", quoted, Kind::html, quoted, 0, 0, std::nullopt, 6},
        {"blanks only", QStringLiteral("   "), Kind::html, QString(), 0, 0, std::nullopt, 6},
        {"leading blanks, not JSON", QStringLiteral("   <p>Hi</p>"), Kind::html, QStringLiteral("   <p>Hi</p>"), 0, 0, std::nullopt, 6},
        {"broken JSON", QStringLiteral("[1, "), Kind::html, QStringLiteral("[1, "), 0, 0, std::nullopt, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedContent parsed = ParsedContent::from(c.text);
        EXPECT_EQ(parsed.kind, c.kind);
        if (c.kind == Kind::html) {
            EXPECT_EQ(parsed.html, c.html);
        } else {
            // The two sizes differ on purpose. All array entries are kept when parsing, but only
            // objects become lines: "[1, 2]" keeps two entries and draws none, and the "skip"
            // string beside feature A is kept but not drawn.
            EXPECT_EQ(parsed.features.size(), c.entries);
            EXPECT_EQ(featureLines(parsed).size(), c.drawnLines);
            EXPECT_EQ(parsed.description, c.lead);
        }
        // The estimate counts kept entries, not drawn lines, so "[1, 2]" still counts 2. Any html
        // counts as a flat 6, even when it is empty as in the blanks-only row.
        EXPECT_EQ(planContentFeatureCount(parsed), c.estimateLines);
    }
    // No parsed content at all counts 0, unlike an empty html text, which counts 6.
    EXPECT_EQ(planContentFeatureCount(std::nullopt), 0);
}

TEST(PlanDescription, FeatureLineTextAndSupportValues)
{
    // A feature made of blanks counts as missing, so the text falls back to the label, and the
    // number 5 is turned into the string "5".
    const ParsedContent parsed = ParsedContent::from(QStringLiteral(R"({"features": [{"feature": "   ", "label": 5}]})"));
    const QVariantMap line = featureLines(parsed).value(0).toMap();
    EXPECT_EQ(line.value(QStringLiteral("text")).toString(), QStringLiteral("5"));
    EXPECT_TRUE(line.value(QStringLiteral("supported")).toBool());

    // A usable feature wins over the label and is trimmed.
    EXPECT_EQ(featureLineText(catalogueJson(R"({"feature": "  Netflix  ", "label": "x"})")), QStringLiteral("Netflix"));
    // The label is taken as it stands, so its outer blanks survive, unlike those of a feature.
    EXPECT_EQ(featureLineText(catalogueJson(R"({"feature": null, "label": " keep "})")), QStringLiteral(" keep "));
    EXPECT_EQ(featureLineText(catalogueJson(R"({"support": true})")), QString());

    struct Case {
        const char *json;
        bool supported;
    };
    // Unsupported are false, a numeric zero, and the words off, no, 0 and false after trimming and
    // ignoring case, so "OFF " and " no" both count. The other values count as supported,
    // including null, the empty string and empty containers.
    const Case cases[] = {
        {"null", true},   {"false", false},     {"true", true},   {"0", false},    {"0.0", false},     {"1", true},
        {"2", true},      {"[]", true},         {"{}", true},     {R"("OFF ")", false}, {R"(" no")", false}, {R"("0")", false},
        {R"("False")", false}, {R"("yes")", true}, {R"("")", true}, {R"("true")", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(planFeatureIsSupported(catalogueJson(c.json)), c.supported);
    }
    // An entry without "support" counts as supported; other values as read.
    const ParsedContent marks = ParsedContent::from(QStringLiteral(R"([{"feature": "a"}, {"feature": "b", "support": "off"}])"));
    // The bare array is accepted as the feature list itself, without an object around it.
    const QVariantList lines = featureLines(marks);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].toMap().value(QStringLiteral("supported")).toBool());
    EXPECT_FALSE(lines[1].toMap().value(QStringLiteral("supported")).toBool());
}

TEST(PlanDescription, RichTextIsPreparedForRendering)
{
    // Empty or blank input still yields a paragraph, so the renderer gets valid markup rather than
    // an empty string.
    EXPECT_EQ(resolveRichHtmlData(QString()), QStringLiteral("<p></p>"));
    EXPECT_EQ(resolveRichHtmlData(QStringLiteral("   ")), QStringLiteral("<p></p>"));
    // A lone < or > does not make the text HTML. It is trimmed, its special characters are escaped
    // and it is wrapped in one paragraph, so it shows as typed.
    EXPECT_EQ(resolveRichHtmlData(QStringLiteral("  a < b & c > d ")), QStringLiteral("<p>a &lt; b &amp; c &gt; d</p>"));

    // A full page with a leading byte order mark. The mark, the doctype, the head and the body tag
    // all have to go for the result to start with the paragraph, as checked next.
    const QString page = QStringLiteral("\xFEFF<!DOCTYPE html><html><head><title>T</title><style>p{}</style></head>"
                                        "<body><p>Hi</p><script>alert(1)</script><a href=\"https://x.test\"><button>Go</button></a></body></html>");
    const QString cleaned = resolveRichHtmlData(page);
    EXPECT_TRUE(cleaned.startsWith(QStringLiteral("<p>Hi</p>"))) << cleaned.toStdString();
    // "alert" is in the list to show that a script's content is removed along with its tags, not
    // left behind as visible text.
    for (const char *gone : {"script", "alert", "<title", "<style", "DOCTYPE", "<body", "<button"})
        EXPECT_FALSE(cleaned.contains(QLatin1String(gone), Qt::CaseInsensitive)) << gone;
    // The button inside the link loses its own tag; the result carries the look as a class
    // instead.
    EXPECT_TRUE(cleaned.contains(QStringLiteral("class=\"html-btn\"")));
    EXPECT_TRUE(cleaned.contains(QStringLiteral("html-import-btn")));

    // Text with Markdown marks takes a third path: it is converted, so the asterisks vanish while
    // the list and the link become tags.
    const QString markdown = resolveRichHtmlData(QStringLiteral("# Fast\n\n- **HD** streaming\n- [Help](https://x.test)"));
    EXPECT_FALSE(markdown.contains(QStringLiteral("**")));
    EXPECT_TRUE(markdown.contains(QStringLiteral("<li")));
    EXPECT_TRUE(markdown.contains(QStringLiteral("href=\"https://x.test\"")));
}

TEST(PlanDescription, OnlyAbsoluteWebAndMailLinksOpen)
{
    const struct {
        const char *address;
        bool opens;
    } cases[] = {
        {"https://x.test/help", true}, {"http://x.test", true},     {"mailto:help@x.test", true}, {"HTTPS://X.TEST", true},
        {"/relative/path", false},     {"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"x-app://open", false},
        {"", false},                   {"https://", false},         {"mailto:", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlansVM::isOpenableLink(QUrl(QString::fromUtf8(c.address))), c.opens) << c.address;
}

TEST(PlanCardRules, PriceOptionsMoneyAndStock)
{
    // All eight prices are set but only seven options are expected: the reset price is not a
    // period that can be bought. The options come in a fixed order from short to long, with the
    // one-time price last and its months at 0.
    Plan all;
    all.monthPrice = 100;
    all.quarterPrice = 300;
    all.halfYearPrice = 600;
    all.yearPrice = 1200;
    all.twoYearPrice = 2400;
    all.threeYearPrice = 3600;
    all.onetimePrice = 5000;
    all.resetPrice = 10;
    const auto seven = priceOptionsFor(all);
    QStringList keys;
    QList<int> months;
    for (const auto &o : seven) {
        keys << o.periodKey;
        months << o.months;
    }
    EXPECT_EQ(keys, (QStringList{"month_price", "quarter_price", "half_year_price", "year_price", "two_year_price", "three_year_price",
                                 "onetime_price"}));
    EXPECT_EQ(months, (QList<int>{1, 3, 6, 12, 24, 36, 0}));
    EXPECT_EQ(seven.first().suffix, QStringLiteral("/Monthly"));
    // From 280 wide the seven chips stand 4 + 3; narrower 3 a row.
    EXPECT_EQ(periodChipColumns(280), 4);
    EXPECT_EQ(periodChipColumns(279.5), 3);

    // Zero is a real price: a free one-time plan still gets its option, while the unset prices get
    // none. This is why presence has to be tested on the optional and not on the amount.
    Plan onetimeFree;
    onetimeFree.onetimePrice = 0;
    const auto one = priceOptionsFor(onetimeFree);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].periodKey, QStringLiteral("onetime_price"));
    EXPECT_EQ(one[0].months, 0);
    EXPECT_EQ(fmtPlanPrice(one[0].price, QStringLiteral("¥")) + one[0].suffix, QStringLiteral("¥0.00/One-time"));

    // A reset price alone leaves the list empty, so such a plan has nothing to choose.
    Plan resetOnly;
    resetOnly.resetPrice = 500;
    EXPECT_TRUE(priceOptionsFor(resetOnly).isEmpty());

    // a day pass is offered in days, never by the month
    Plan dayPass;
    // Sets months to the quantity although the unit is a day. The texts therefore have to follow
    // unitTime: reading months would turn the 7 day option into seven months.
    auto days = [](qint64 quantity, qint64 price) {
        PlanBillingOption o;
        o.quantity = quantity;
        o.unitTime = QStringLiteral("Day");
        o.price = price;
        o.months = quantity;
        o.type = QStringLiteral("ppanel_q_") + QString::number(quantity);
        return o;
    };
    dayPass.unitTime = QStringLiteral("Day");
    dayPass.billingOptions = QList<PlanBillingOption>{days(1, 300), days(7, 1890)};
    const auto dayOptions = priceOptionsFor(dayPass);
    ASSERT_EQ(dayOptions.size(), 2);
    EXPECT_EQ(dayOptions[0].label, QStringLiteral("1 / Day"));
    // The suffix has a singular and a plural form, "1 day" and "7 days", while the label keeps the
    // bare unit name for both.
    EXPECT_EQ(fmtPlanPrice(dayOptions[0].price, QStringLiteral("¥")) + dayOptions[0].suffix, QStringLiteral("¥3.00/1 day"));
    EXPECT_EQ(dayOptions[1].label, QStringLiteral("7 / Day"));
    EXPECT_EQ(fmtPlanPrice(dayOptions[1].price, QStringLiteral("¥")) + dayOptions[1].suffix, QStringLiteral("¥18.90/7 days"));
    EXPECT_EQ(dayOptions[1].periodKey, QStringLiteral("ppanel_q_7"));
    EXPECT_TRUE(hasPeriodicPrice(dayPass));
    // period prices, when a plan has them, stay what the card offers
    Plan monthly = dayPass;
    // This plan carries a month price and the two day options copied from dayPass. One option
    // comes back, so the billing options are used only when no period price is there.
    monthly.monthPrice = 990;
    ASSERT_EQ(priceOptionsFor(monthly).size(), 1);
    EXPECT_EQ(priceOptionsFor(monthly)[0].periodKey, QStringLiteral("month_price"));

    // Amounts are in hundredths with two decimals kept: 1250 reads 12.50 and 5 reads 0.05. A minus
    // sign stands after the currency symbol.
    EXPECT_EQ(fmtPlanPrice(1250, QStringLiteral("¥")), QStringLiteral("¥12.50"));
    EXPECT_EQ(fmtPlanPrice(5, QStringLiteral("$")), QStringLiteral("$0.05"));
    EXPECT_EQ(fmtPlanPrice(-5, QStringLiteral("¥")), QStringLiteral("¥-0.05"));

    // A kept choice beyond a shorter list chooses the last option.
    EXPECT_EQ(clampOptionIndex(5, 2), 1);
    EXPECT_EQ(clampOptionIndex(1, 2), 1);
    // An empty list has no last option, so the result is -1, meaning no choice. Code that indexes
    // with it has to check first.
    EXPECT_EQ(clampOptionIndex(0, 0), -1);

    EXPECT_EQ(stockStateOf(0), StockState::soldOut);
    EXPECT_EQ(stockBadgeText(0), QStringLiteral("Sold out"));
    EXPECT_EQ(stockBadgeText(3), QStringLiteral("Remaining 3"));
    // A negative stock and an unset one both read as in stock; only zero is sold out, and a
    // positive number is shown as what remains.
    EXPECT_EQ(stockBadgeText(-1), QStringLiteral("In stock"));
    EXPECT_EQ(stockBadgeText(std::nullopt), QStringLiteral("In stock"));
}

TEST(PlanCardRules, HeightEstimates)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The expected values fit a base of 200, plus 32 a feature for at most 40 features, plus 52
    // once there are two or more options: 50 features and 2 options give 200 + 1280 + 52 = 1532. A
    // negative count acts as none. The maximum applies only when it is finite and above zero, and
    // it can only lower the estimate: 412 becomes 368, but stays 412 under 600.
    const struct {
        int features;
        int options;
        std::optional<double> maxHeight;
        double expected;
    } cases[] = {
        {50, 1, std::nullopt, 1480}, {50, 2, std::nullopt, 1532}, {6, 1, std::nullopt, 392}, {6, 3, std::nullopt, 444},
        {0, 0, std::nullopt, 200},   {0, 2, std::nullopt, 252},   {5, 3, std::nullopt, 412}, {5, 3, 368.0, 368},
        {5, 3, 0.0, 412},            {5, 3, -10.0, 412},          {5, 3, inf, 412},          {5, 3, 600.0, 412},
        {-3, 1, std::nullopt, 200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(planCardEstimatedHeight(c.features, c.options, c.maxHeight), c.expected) << c.features << "/" << c.options;
}

TEST(PlanListRules, FiltersAndLayout)
{
    // A month price of zero still places the plan under the periodic filter, by the same presence
    // rule as for the options.
    Plan monthFree;
    monthFree.monthPrice = 0;
    EXPECT_TRUE(hasPeriodicPrice(monthFree));
    EXPECT_FALSE(hasOnetimePrice(monthFree));
    Plan resetOnly;
    // A plan with only a reset price belongs to neither filter.
    resetOnly.resetPrice = 100;
    EXPECT_FALSE(hasPeriodicPrice(resetOnly));
    EXPECT_FALSE(hasOnetimePrice(resetOnly));
    Plan both;
    both.yearPrice = 1;
    both.onetimePrice = 2;
    EXPECT_TRUE(hasPeriodicPrice(both) && hasOnetimePrice(both));

    // The width of 600 still belongs to the single column; the second starts just above it.
    EXPECT_EQ(planGridColumns(600), 1);
    EXPECT_EQ(planGridColumns(601), 2);
    // The values fit the available height less 32 with a floor of 280: 500 gives 468, while 300
    // would give 268 and is raised. An unbounded height falls back to the floor.
    EXPECT_EQ(planGridMaxCardHeight(300), 280);
    EXPECT_EQ(planGridMaxCardHeight(500), 468);
    EXPECT_EQ(planGridMaxCardHeight(std::numeric_limits<double>::infinity()), 280);

    // With the estimate above, big is 412 and small is 200. The row takes its tallest card,
    // limited by the cap and raised to at least 280: a cap of 368 cuts 412, a cap of 600 leaves
    // it, and two small cards or no card give 280.
    const double big = planCardEstimatedHeight(5, 3);
    const double small = planCardEstimatedHeight(0, 1);
    EXPECT_EQ(planGridRowHeight({big, small}, 368), 368);
    EXPECT_EQ(planGridRowHeight({big, small}, 600), 412);
    EXPECT_EQ(planGridRowHeight({small, small}, 600), 280);
    EXPECT_EQ(planGridRowHeight({}, 600), 280);
}

// The rules the cards and the filter bar take from the model: which tab tap
// turns the pager, which card is drawn bounded, when Buy is enabled.
TEST(PlanListRules, FilterTapsBoundedCardsAndBuy)
{
    // The position is the pager's page as a fraction, so 1.2 is a page in motion, and a target of
    // -1 means leave the pager alone. Tabs run from 0 to 2. A tap on the current tab still acts
    // while the pager is more than a hundredth away from it.
    const struct {
        double position;
        int tapped;
        double width;
        int target;
    } taps[] = {
        {0, 1, 400, 1},     // another page
        {1, 1, 400, -1},    // already there
        {1.005, 1, 400, -1}, // at rest within a hundredth
        {1.2, 1, 400, 1},   // moving: settle on the tapped page
        {0.6, 1, 400, 1},
        {0, 2, 0, -1},      // no width yet
        {0, 3, 400, -1},    // no such tab
    };
    for (const auto &t : taps)
        EXPECT_EQ(planFilterSwitchTarget(t.position, t.tapped, t.width), t.target) << t.position << " " << t.tapped;

    EXPECT_TRUE(planCardBounded(2, 100, 400));   // the grid: always
    EXPECT_FALSE(planCardBounded(1, 400, 400));  // one column: only taller than the cap
    EXPECT_TRUE(planCardBounded(1, 401, 400));

    EXPECT_TRUE(planCardBuyEnabled(false, 0));
    EXPECT_FALSE(planCardBuyEnabled(true, 0));
    // The index -1 is what clampOptionIndex returns for an empty list, so a card without price
    // options cannot be bought.
    EXPECT_FALSE(planCardBuyEnabled(false, -1));
}
