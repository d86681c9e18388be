/*
 * Applies the seeds in list order, then builds the joined config over the seeded settings. The
 * current container is a plain pointer without ownership, cleared on destruction only if it still
 * names this one.
 */
#include "providers/state_container.h"

namespace {
StateContainer *g_current = nullptr;
}

StateContainer::StateContainer(const std::vector<CellOverride> &overrides)
{
    for (const CellOverride &override : overrides)
        override.apply(*this);
    config = makeConfigProvider<Config>(settings);
}

std::vector<CellOverride> buildStartupOverrides(const AppState &appState, const Config &config)
{
    std::vector<CellOverride> all = buildAppStateOverrides(appState);
    for (CellOverride &seed : buildConfigOverrides(config))
        all.push_back(std::move(seed));
    return all;
}

StateContainer::~StateContainer()
{
    dispose();
    if (g_current == this)
        g_current = nullptr;
}

void StateContainer::dispose()
{
    if (m_disposed)
        return;
    // Makes the destructor's call harmless after an explicit dispose().
    m_disposed = true;
    // Goes before the settings cells it is derived from.
    config->dispose();
    runtime.dispose();
    settings.dispose();
}

StateContainer *StateContainer::current() { return g_current; }
void StateContainer::setCurrent(StateContainer *container) { g_current = container; }
