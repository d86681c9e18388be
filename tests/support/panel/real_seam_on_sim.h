#pragma once
// The panel seam of the store, account and support screens as the app builds
// it (support routes, panel state, RealPanelApi), over a client pointed at
// the panel simulator.
#include "common/panel/support_api.h"
#include "providers/panel_state.h"
#include "support/panel_sim_client.h"
#include "pagekit/panelkit/panel_api.h"

#include <memory>

namespace testutil {

struct RealSeamOnSim {
    std::unique_ptr<SupportApi> support;
    std::unique_ptr<PanelState> state;
    std::unique_ptr<RealPanelApi> seam;

    // The state and the seam over the client; the support routes are made
    // here unless a test made its own first.
    void build(PanelSimClient &panel)
    {
        if (!support)
            support = std::make_unique<SupportApi>(*panel.api);
        PanelStateDeps deps;
        deps.api = panel.api.get();
        deps.config = panel.config.get();
        deps.prefs = &panel.prefs;
        deps.secure = &panel.secure;
        state = std::make_unique<PanelState>(deps);
        seam = std::make_unique<RealPanelApi>(RealPanelApiParts{panel.api.get(), support.get(), state.get(), panel.config.get()});
    }
};

} // namespace testutil
