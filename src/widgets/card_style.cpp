/*
 * Maps a card's type and state to its colours in the scheme. An error outranks selection for
 * foreground, icon and border, while the background ignores it.
 */
#include "widgets/card_style.h"

#include "color/color_ext.h"

using namespace ColorExt;

CardColors cardColors(const SchemeColors &s, const CardState &state)
{
    const bool filled = state.type == CardType::filled;
    CardColors out;
    if (state.selected)
        out.background = filled ? opacity80(s[ColorRole::secondaryContainer]) : s[ColorRole::secondaryContainer];
    else
        out.background = filled ? s[ColorRole::surfaceContainerHigh] : s[ColorRole::surfaceContainerLow];
    out.foreground = state.error      ? s[ColorRole::error]
                     : state.selected ? s[ColorRole::onSecondaryContainer]
                                      : s[ColorRole::onSurfaceVariant];
    out.icon = state.error ? s[ColorRole::error] : s[ColorRole::primary];

    const QRgb error = s[ColorRole::error], primary = s[ColorRole::primary];
    // A filled card without an error matches neither branch and keeps an empty border. On plain
    // cards active works in opposite directions: a selected one goes from full primary to
    // opacity80, an unselected one from surfaceContainerHighest to opacity60 of primary.
    if (state.error) {
        if (filled)
            out.border = error;
        else if (state.selected)
            out.border = state.active ? opacity80(error) : opacity60(error);
        else
            out.border = state.active ? opacity38(error) : opacity30(error);
    } else if (!filled) {
        if (state.selected)
            out.border = state.active ? opacity80(primary) : primary;
        else
            out.border = state.active ? opacity60(primary) : s[ColorRole::surfaceContainerHighest];
    }
    return out;
}
