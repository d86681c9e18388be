/*
 * Builds the entry list afresh on each call and passes each entry through the decorator on its way
 * out, so a decorator set later affects only lists built after that. An entry with an empty mode
 * list stays in the result, which keeps the positions fixed.
 */
#include "providers/navigation_items.h"

namespace Navigation {

namespace {
// Held inside a function so it is constructed on first use, whatever the order of static
// initialisation.
ItemDecorator &decorator()
{
    static ItemDecorator instance;
    return instance;
}

NavigationItem item(const char *icon, PageLabel label, QList<NavigationItemMode> modes)
{
    NavigationItem out;
    out.icon = QString::fromLatin1(icon);
    out.label = label;
    out.modes = std::move(modes);
    return decorator() ? decorator()(std::move(out)) : out;
}
} // namespace

void setItemDecorator(ItemDecorator fn) { decorator() = std::move(fn); }

QList<NavigationItem> getItems(bool hasMore, bool hasStore, bool openLogs)
{
    using M = NavigationItemMode;
    const QList<M> shown{M::desktop, M::mobile};
    return {
        item("dashboard", PageLabel::dashboard, {M::mobile, M::desktop}),
        item("connections", PageLabel::connections, {M::more}),
        item("resources", PageLabel::resources, {M::more}),
        item("logs", PageLabel::logs, openLogs ? QList<M>{M::desktop, M::more} : QList<M>{}),
        item("plans", PageLabel::plans, hasStore ? shown : QList<M>{}),
        item("more", PageLabel::more, hasMore ? shown : QList<M>{}),
        item("profile", PageLabel::profile, shown),
    };
}

} // namespace Navigation
