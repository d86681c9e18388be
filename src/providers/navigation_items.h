#pragma once
// The navigation entries of the home page and where each shows, and the
// subscription status the dashboard's connect button reports.

#include "models/view_state.h"
#include "providers/subscription_status.h"

#include <functional>
#include <optional>

namespace Navigation {

// dashboard, connections, resources, logs, plans, more and profile, in that
// order, each with the layouts showing it: logs on the desktop and in "more"
// only with openLogs, plans on the desktop and mobile only with hasStore,
// more on the desktop and mobile only with hasMore.
QList<NavigationItem> getItems(bool hasMore = false, bool hasStore = true, bool openLogs = false);

// The shell attaches each page's builder here; without one the entries carry
// no builder. Set once at start-up, before the cells are made.
using ItemDecorator = std::function<NavigationItem(NavigationItem)>;
void setItemDecorator(ItemDecorator decorator);

} // namespace Navigation

