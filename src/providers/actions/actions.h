#pragma once
// The action objects of one state container, created together since they call
// one another: the core, setup, proxies and common actions.

#include "foundation/async.h"
#include "providers/actions/action_env.h"
#include "providers/actions/common_action.h"
#include "providers/actions/core_action.h"
#include "providers/actions/proxies_action.h"
#include "providers/actions/setup_action.h"

class Actions {
public:
    explicit Actions(ActionEnv env);
    ~Actions();
    Actions(const Actions &) = delete;
    Actions &operator=(const Actions &) = delete;

    // Stops the timers and the watches; later work of the actions has no effect
    // on the cells (they are disposed with the container).
    void dispose();

    // Ended by dispose(): work of the actions still suspended then is never
    // resumed (the actions go with their run).
    Lifetime life;
    ActionEnv env;
    CoreAction core;
    SetupAction setup;
    ProxiesAction proxies;
    CommonAction common;
};
