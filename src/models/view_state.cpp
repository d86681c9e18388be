/*
 * Works out how long a toast stays and which navigation entry is current.
 */
#include "models/view_state.h"

std::chrono::milliseconds CommonMessage::durationFor(MessageLevel level, bool hasAction)
{
    using namespace std::chrono_literals;
    // Also the result for a value outside the listed levels.
    std::chrono::milliseconds duration = 3s;
    switch (level) {
    case MessageLevel::info:
    case MessageLevel::success: duration = 3s; break;
    case MessageLevel::warning: duration = 5s; break;
    case MessageLevel::error: duration = 6s; break;
    }
    return hasAction ? std::max<std::chrono::milliseconds>(duration, 6s) : duration;
}

NavigationState NavigationState::make(PageLabel pageLabel, QList<NavigationItem> items, ViewMode viewMode,
                                      std::optional<QString> locale)
{
    int index = 0;
    // No early exit, so a later duplicate wins: labels A, B, A with A wanted give index 2.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].label == pageLabel)
            index = i;
    return {pageLabel, std::move(items), viewMode, std::move(locale), index};
}
