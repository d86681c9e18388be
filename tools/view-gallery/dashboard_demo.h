#pragma once
// A dashboard over cells of its own, for the gallery's pictures and the
// dashboard's Quick tests: "signed-out" (no nodes: connecting is blocked),
// "signed-in" (nodes, stopped) or "connected" (running with traffic).

#include "pages/dashboard/dashboard_model.h"

#include <memory>

struct DashboardDemo {
    DashboardCells cells;
    std::unique_ptr<DashboardModel> model;
};

std::unique_ptr<DashboardDemo> makeDashboardDemo(const QString &state);
