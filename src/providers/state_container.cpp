#include "providers/state_container.h"

namespace {
StateContainer *g_current = nullptr;
}

StateContainer::StateContainer(const std::vector<CellOverride> &overrides)
{
    for (const CellOverride &override : overrides)
        override.apply(*this);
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
    m_disposed = true;
    runtime.dispose();
    settings.dispose();
}

StateContainer *StateContainer::current() { return g_current; }
void StateContainer::setCurrent(StateContainer *container) { g_current = container; }
