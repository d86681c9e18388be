#pragma once
// The dashboard over the run's state container, derived cells and actions:
// what the composition root hands to DashboardModel. The public-address cell
// is owned by whoever made it (it needs the account client's lookup).

#include "pages/dashboard/connect_road.h"
#include "pages/dashboard/dashboard_model.h"

class Actions;
class DerivedCells;
class NetworkDetection;
class StateContainer;

DashboardCells dashboardCellsFrom(StateContainer &state, DerivedCells &derived, Actions &actions,
                                  std::shared_ptr<NetworkDetection> detection, QString version);
// Toasts go to globalState().showNotifier, the confirmation to its showMessage.
DashboardRoadDeps dashboardRoadDepsFrom(StateContainer &state, DerivedCells &derived, Actions &actions);
