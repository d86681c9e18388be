#include "providers/actions/actions.h"

Actions::Actions(ActionEnv environment)
    : env(std::move(environment)), core(env, *this), setup(env, *this), proxies(env, *this), common(env)
{
}

Actions::~Actions() { dispose(); }

void Actions::dispose()
{
    setup.dispose();
    proxies.dispose();
}
