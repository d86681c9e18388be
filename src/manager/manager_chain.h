#pragma once
// The fixed chain of managers wrapped around every route, outermost first.
// Each manager is a small object made by a factory installed under its name;
// a slot nobody filled passes through (the managers of other parts of the
// shell, e.g. the toasts, the window and the tray, install themselves into
// their slots). Managers are made outermost first and torn down innermost
// first.

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>

namespace manager_names {
inline constexpr std::array<const char *, 12> kChain{
    "TvInputScope",       "AppEnvManager",   "LocaleManager", "StatusManager",   "ThemeManager",        "WindowManager",
    "TrayManager",        "ProxyManager",    "AppStateManager", "CoreManager", "ConnectivityManager", "WindowHeaderContainer",
};
} // namespace manager_names

class ManagerChain {
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;

    ManagerChain() = default;
    ~ManagerChain();
    ManagerChain(const ManagerChain &) = delete;
    ManagerChain &operator=(const ManagerChain &) = delete;

    // The names of the chain, outermost first.
    static QStringList names();

    // Installs the factory of a slot; throws std::invalid_argument for a name
    // outside the chain and std::logic_error once the chain is built.
    void install(const QString &name, Factory factory);
    // Makes every installed manager, outermost first. Once.
    void build();
    // Tears the managers down, innermost first.
    void teardown();

    bool isBuilt() const { return m_built; }
    // The slots that hold a manager, outermost first.
    QStringList filled() const;
    QObject *manager(const QString &name) const;

private:
    std::map<QString, Factory> m_factories;
    std::vector<std::pair<QString, std::unique_ptr<QObject>>> m_managers;
    bool m_built = false;
};
