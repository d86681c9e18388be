/*
 * Builds the four actions over one shared environment and ends their common life on disposal.
 */
#include "providers/actions/actions.h"

Actions::Actions(ActionEnv environment)
    : env(std::move(environment)), core(env, *this), setup(env, *this), proxies(env, *this), common(env)
{
    env.life = life.watch();
}

Actions::~Actions() { dispose(); }

void Actions::dispose()
{
    setup.dispose();
    proxies.dispose();
    life.end();
}
