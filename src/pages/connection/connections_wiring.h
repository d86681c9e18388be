#pragma once
// The connections page's seams in the running app: the core facade's
// connection calls, developer mode from the application settings, the system
// clipboard and the global toasts.

#include "pages/connection/connections_page.h"

#include "models/props.h"
#include "providers/cell.h"

class CoreController;

ConnectionsSeams connectionsSeamsFrom(CoreController &core, std::shared_ptr<cells::Cell<AppSettingProps>> appSetting);
