/*
 * Compares the colours cardColors returns with tables of expected values. Each row pairs a card
 * state with scheme roles, some passed through an opacity helper, so one seeded scheme supplies
 * both the input and the expectation. The border table uses a light scheme, the fill and text
 * table a dark one.
 */
#include "color/color_ext.h"
#include "color/material_color.h"
#include "widgets/card_style.h"

#include <gtest/gtest.h>

using namespace ColorExt;

TEST(CardStyle, BorderTable)
{
    const SchemeColors s = MaterialColor::seededScheme(0xFF1976D2u, Brightness::light, DynamicSchemeVariant::content);
    const QRgb error = s[ColorRole::error], primary = s[ColorRole::primary];
    struct Case {
        bool error;
        CardType type;
        bool selected;
        // Border wanted when the last member of the state is true, then when it is false; nullopt
        // stands for no border.
        std::optional<QRgb> active, idle;
    };
    // An error wins over primary. A filled card then has the full error colour whether selected or
    // not, while a plain one steps from 80 and 60 per cent when selected down to 38 and 30.
    const Case cases[] = {
        {true, CardType::filled, true, error, error},
        {true, CardType::filled, false, error, error},
        {true, CardType::plain, true, opacity80(error), opacity60(error)},
        {true, CardType::plain, false, opacity38(error), opacity30(error)},
        {false, CardType::filled, true, std::nullopt, std::nullopt},
        {false, CardType::filled, false, std::nullopt, std::nullopt},
        {false, CardType::plain, true, opacity80(primary), primary},
        {false, CardType::plain, false, opacity60(primary), s[ColorRole::surfaceContainerHighest]},
    };
    for (const auto &c : cases) {
        const auto name = ::testing::Message() << "error " << c.error << " filled " << (c.type == CardType::filled)
                                               << " selected " << c.selected;
        EXPECT_EQ(cardColors(s, {c.type, c.selected, c.error, true}).border, c.active) << name;
        EXPECT_EQ(cardColors(s, {c.type, c.selected, c.error, false}).border, c.idle) << name;
    }
}

TEST(CardStyle, FillAndTextColours)
{
    const SchemeColors s = MaterialColor::seededScheme(0xFF4CAF50u, Brightness::dark, DynamicSchemeVariant::tonalSpot);
    struct Case {
        CardState state;
        QRgb background, foreground, icon;
    };
    // An error recolours text and icon but not the background: the selected plain card keeps
    // secondaryContainer with or without it.
    const Case cases[] = {
        {{CardType::filled, true, false}, opacity80(s[ColorRole::secondaryContainer]),
         s[ColorRole::onSecondaryContainer], s[ColorRole::primary]},
        {{CardType::plain, true, false}, s[ColorRole::secondaryContainer], s[ColorRole::onSecondaryContainer],
         s[ColorRole::primary]},
        {{CardType::filled, false, false}, s[ColorRole::surfaceContainerHigh], s[ColorRole::onSurfaceVariant],
         s[ColorRole::primary]},
        {{CardType::plain, false, true}, s[ColorRole::surfaceContainerLow], s[ColorRole::error], s[ColorRole::error]},
        {{CardType::plain, true, true}, s[ColorRole::secondaryContainer], s[ColorRole::error], s[ColorRole::error]},
    };
    for (const auto &c : cases) {
        // The rows leave active out, so both values run against the same expectations: these three
        // colours must not depend on it.
        for (bool active : {false, true}) {
            CardState state = c.state;
            state.active = active;
            const CardColors colors = cardColors(s, state);
            EXPECT_EQ(colors.background, c.background);
            EXPECT_EQ(colors.foreground, c.foreground);
            EXPECT_EQ(colors.icon, c.icon);
        }
    }
}
