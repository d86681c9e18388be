/*
 * Fills a fixed list of named slots with objects made by installed factories. Factories are
 * collected first, one build runs them in chain order, and teardown destroys the results in
 * reverse. Lookups see only what build made, so they find nothing before it or after teardown.
 */
#include "manager/manager_chain.h"

#include <stdexcept>

ManagerChain::~ManagerChain() { teardown(); }

QStringList ManagerChain::names()
{
    QStringList out;
    for (const char *name : manager_names::kChain)
        out << QString::fromLatin1(name);
    return out;
}

void ManagerChain::install(const QString &name, Factory factory)
{
    if (!names().contains(name))
        throw std::invalid_argument(("not a manager of the chain: " + name).toStdString());
    if (m_built)
        throw std::logic_error("the manager chain is already built");
    m_factories[name] = std::move(factory);
}

void ManagerChain::build()
{
    if (m_built)
        return;
    // Set before any factory runs, so a factory that calls build again returns at once. Teardown
    // leaves it set, so a chain is built once in its life.
    m_built = true;
    for (const QString &name : names()) {
        auto it = m_factories.find(name);
        if (it == m_factories.end() || !it->second)
            continue;
        m_managers.emplace_back(name, it->second());
    }
}

void ManagerChain::teardown()
{
    while (!m_managers.empty())
        m_managers.pop_back();
}

QStringList ManagerChain::filled() const
{
    QStringList out;
    for (const auto &entry : m_managers)
        out << entry.first;
    return out;
}

QObject *ManagerChain::manager(const QString &name) const
{
    for (const auto &entry : m_managers)
        if (entry.first == name)
            return entry.second.get();
    return nullptr;
}
