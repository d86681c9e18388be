// The dashboard's pure rules: the card registry and feature sheet, the
// connect button's gating and palette, the rate text and the flag of a
// country code.

#include "l10n/l10n.h"
#include "pages/dashboard/connect_button_rules.h"
#include "pages/dashboard/dashboard_model.h"
#include "pages/dashboard/dashboard_widgets.h"
#include "pages/dashboard/network_card_rules.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Keeps the order of the entries, so comparing the result with a literal list checks which cards
// are offered and also in what sequence. Names rather than enum values make a failed comparison
// readable.
QStringList dashboardNames(const QList<DashboardWidgetEntry> &entries)
{
    QStringList out;
    for (const auto &entry : entries)
        out << dashboardWidgetName(entry.widget);
    return out;
}

} // namespace

TEST(DashboardRegistry, TheSheetOffersTheRegisteredCardsOfThePlatformInDeclarationOrder)
{
    // The two lists differ by platform: macOS has tunButton, systemProxyButton and campusNetwork,
    // Android has vpnButton in their place. The cards they share keep the same relative order, so
    // a card moved in the registry breaks both expectations.
    EXPECT_EQ(dashboardNames(featureSheetWidgets(SupportPlatform::MacOS)),
              (QStringList{"networkDetection", "tunButton", "systemProxyButton", "intranetIp", "campusNetwork",
                           "landingProxyButton", "addedRulesButton", "overrideScriptsButton"}));
    EXPECT_EQ(dashboardNames(featureSheetWidgets(SupportPlatform::Android)),
              (QStringList{"networkDetection", "vpnButton", "intranetIp", "landingProxyButton", "addedRulesButton",
                           "overrideScriptsButton"}));
    // The stored-only values are never offered and have no registry entry.
    for (DashboardWidget stored : {DashboardWidget::outboundModeV2, DashboardWidget::outboundMode, DashboardWidget::trafficUsage})
        EXPECT_FALSE(dashboardWidgetEntry(stored).has_value()) << dashboardWidgetName(stored).toStdString();
    // Every value has a platform list, and every card takes half the grid.
    for (DashboardWidget widget : allDashboardWidgets()) {
        EXPECT_FALSE(dashboardWidgetPlatforms(widget).isEmpty());
        // The stored-only values also pass through this loop. They do have a platform list but no
        // entry, so the width check has to be skipped for them.
        if (const auto entry = dashboardWidgetEntry(widget))
            EXPECT_EQ(entry->columns, 4);
    }
    EXPECT_EQ(featureSheetWidgets(currentPlatform()), featureSheetWidgets(SupportPlatform::MacOS));
}

TEST(DashboardRegistry, HalfWidthCardsFillTwoUnevenColumns)
{
    const QList<DashboardWidgetEntry> entries = featureSheetWidgets(SupportPlatform::MacOS);
    // Inner width 408: columns of (408 - 7 * 8) / 8 = 44, a card 4 * 44 + 3 * 8 = 200 wide.
    const QList<double> heights{90, 120, 120, 90, 140, 120, 120, 120};
    // Each card goes to the column that ends higher up, with 8 between cards. After the first four
    // cards both columns end at 226, and the tie goes left: the 140 card lands at {0, 226} and
    // pushes the left column to 374. The next two cards then go right, at 226 and 354, which
    // brings that side to 482, so the last one returns to the left at 374.
    const GridGeometry grid = featureSheetLayout(entries, heights, 408);
    // Stops here on a wrong count, since the comparisons below only make sense with one place for
    // each entry.
    ASSERT_EQ(grid.places.size(), entries.size());
    // One column plus one gap: 44 + 8.
    EXPECT_DOUBLE_EQ(grid.stride, 52);
    const QList<GridSlot> expected{{0, 0}, {4, 0}, {0, 98}, {4, 128}, {0, 226}, {4, 226}, {4, 354}, {0, 374}};
    EXPECT_EQ(grid.places, expected);
    // The lowest card edge without a trailing gap: the last left card ends at 374 + 120 = 494, the
    // last right one at 354 + 120 = 474.
    EXPECT_DOUBLE_EQ(grid.height, 494);
    // No card: an empty grid.
    EXPECT_TRUE(featureSheetLayout({}, {}, 408).places.isEmpty());
}

TEST(ConnectButton, GatingTable)
{
    const AppLocalizations &t = appLocalizations();
    struct Row {
        const char *name;
        // Filled by position below. The rows differ, in order, in initialised, running, core
        // connected, can connect and window focused; the last value is the message shown when
        // blocked.
        ConnectButtonInputs in;
        bool enabled, tappable, animate;
        double opacity;
        std::optional<QString> inner, blocked;
    };
    const QString blocked = QStringLiteral("Your plan has expired");
    // An input that blocks the button outranks the ones after it: without initialisation there is
    // no text at all, even though connecting is possible. A missing core leaves the button enabled
    // and labelled but not tappable, at 0.78. An unfocused window stops only the animation. Where
    // blocked is set, inner stays empty.
    const std::vector<Row> rows{
        {"not initialised, can connect", {false, false, true, true, true}, false, false, false, 0.62, {}, {}},
        {"no node and stopped", {true, false, true, false, true, false, t.clickToUpdateNodes()}, false, false, false, 0.75, {},
         t.clickToUpdateNodes()},
        {"blocked without a message", {true, false, true, false, true}, false, false, false, 0.75, {}, t.noPlan()},
        {"blocked by the subscription", {true, false, true, false, true, false, blocked}, false, false, false, 0.75, {}, blocked},
        {"core not connected", {true, false, false, true, true}, true, false, true, 0.78, t.openConnect(), {}},
        {"ready, window unfocused", {true, false, true, true, false}, true, true, false, 1.0, t.openConnect(), {}},
        {"ready", {true, false, true, true, true}, true, true, true, 1.0, t.openConnect(), {}},
        {"running", {true, true, true, true, true}, true, true, true, 1.0, t.disconnecting(), {}},
    };
    for (const Row &row : rows) {
        const ConnectButtonLook look = connectButtonLook(row.in, t);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(look.enabled, row.enabled);
        EXPECT_EQ(look.tappable, row.tappable);
        EXPECT_EQ(look.animate, row.animate);
        EXPECT_DOUBLE_EQ(look.opacity, row.opacity);
        EXPECT_EQ(look.innerLabel, row.inner);
        EXPECT_EQ(look.blockedText, row.blocked);
    }
    ConnectButtonInputs running{true, true, true, true, true};
    EXPECT_EQ(connectButtonLook(running, t).cycleMs, kAuraRunningCycleMs);
    EXPECT_TRUE(connectButtonLook(running, t).runningShown);
    // Width is an input of its own, so the larger sizes can be checked without a window.
    running.wide = true;
    const ConnectButtonLook wide = connectButtonLook(running, t);
    EXPECT_DOUBLE_EQ(wide.diameter, 156);
    EXPECT_DOUBLE_EQ(wide.auraSide, 220);
    EXPECT_DOUBLE_EQ(wide.ringRadius, 92);
    // 800 is not wide; 0 widths fall back to 800.
    EXPECT_DOUBLE_EQ(dashboardWidth(0, 0), 800);
    EXPECT_DOUBLE_EQ(dashboardWidth(0, 801), 801);
    // A non-zero first width wins even when the second is larger; the second counts only when the
    // first is 0, as with 801 above.
    EXPECT_DOUBLE_EQ(dashboardWidth(640, 1200), 640);
}

// The bottom card's dividers: the page spacing (8 at text scale 1) held to 8..10.
TEST(DashboardPage, DividerSpacingIsThePageSpacingClampedTo8To10)
{
    // Only the first pair spells out its type, and the bare braces after it take the type deduced
    // from that one. 6.4 is raised to 8, 11.2 is cut to 10, and 9.2 passes through unchanged.
    for (const auto &[spacing, expected] : {std::pair{6.4, 8.0}, {8.0, 8.0}, {9.2, 9.2}, {10.0, 10.0}, {11.2, 10.0}})
        EXPECT_DOUBLE_EQ(dividerSpacing(spacing), expected) << spacing;
}

TEST(ConnectButton, PaletteByState)
{
    // Six different colours, so an expectation can match only the role it names.
    const ConnectSchemeRoles roles{QColor(100, 0, 0), QColor(200, 100, 0), QColor(0, 0, 200), QColor(50, 50, 50),
                                   QColor(10, 10, 10), QColor(20, 20, 20)};
    // The flags are running, dark and enabled, in that order. Disabled wins over the brightness:
    // the accent falls back to the outline and nothing glows.
    const ConnectPalette off = connectPalette(false, true, false, roles);
    EXPECT_EQ(off.accent, roles.outline);
    EXPECT_EQ(off.first, roles.surfaceContainerHigh);
    // One sum stands for three zeros, which works as long as none of the parts is negative.
    EXPECT_DOUBLE_EQ(off.glowBase + off.glowPulse + off.ripple, 0);
    const ConnectPalette stoppedLight = connectPalette(false, false, true, roles);
    EXPECT_EQ(stoppedLight.accent, roles.primary);
    // rgb() leaves the alpha out, so only the mixed colour is compared.
    EXPECT_EQ(stoppedLight.second.rgb(), mixColors(roles.primary, *roles.primaryContainer, 0.38).rgb());
    EXPECT_DOUBLE_EQ(stoppedLight.ripple, 0.28);
    const ConnectPalette runningDark = connectPalette(true, true, true, roles);
    EXPECT_EQ(runningDark.accent, roles.tertiary);
    // QColor stores alpha as an integer, so a fraction such as 0.78 comes back rounded and needs a
    // tolerance.
    EXPECT_NEAR(runningDark.first.alphaF(), 0.78, 0.01);
    EXPECT_NEAR(runningDark.second.alphaF(), 0.58, 0.01);
    EXPECT_DOUBLE_EQ(runningDark.glowBase, 0.24);
    // Without a primary container the primary stands for it.
    ConnectSchemeRoles bare = roles;
    bare.primaryContainer.reset();
    EXPECT_EQ(connectPalette(false, false, true, bare).second.rgb(), roles.primary.rgb());
}

TEST(DashboardTexts, RatesAndFlags)
{
    // Units step by 1024: 1536 / 1024 = 1.5. A negative rate is shown as zero instead of with a
    // minus sign.
    EXPECT_EQ(dashboardRateText(1536), QStringLiteral("1.5KB/s"));
    EXPECT_EQ(dashboardRateText(0), QStringLiteral("0B/s"));
    EXPECT_EQ(dashboardRateText(-20), QStringLiteral("0B/s"));
    EXPECT_EQ(countryCodeToEmoji(QStringLiteral("us")), QString::fromUtf8("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8"));
    EXPECT_EQ(countryCodeToEmoji(QStringLiteral("US")), countryCodeToEmoji(QStringLiteral("us")));
    EXPECT_EQ(countryCodeToEmoji(QString()), QString());
    // Only a two-letter code becomes a flag; a code of another length comes back as upper-case
    // text.
    EXPECT_EQ(countryCodeToEmoji(QStringLiteral("usa")), QStringLiteral("USA"));
}
