#pragma once
// The permission checks run once at start-up: the location permission without
// which the Wi-Fi name stays hidden (needed for the Wi-Fi exclusion list), and
// the battery-optimisation mark. The state cells they read and write are
// reached through PermissionCells, which start-up wires to the state container.

#include "wifi_ssid/wifi_ssid_manager.h"

#include <functional>

struct PermissionCells {
    std::function<std::optional<WifiSsidPermission>()> locationPermission;
    std::function<void(WifiSsidPermission)> setLocationPermission;
    // Whether the Wi-Fi exclusion list is non-empty.
    std::function<bool()> hasExcludedSsids;
    std::function<void(std::optional<QString>)> setCurrentSsid;
    std::function<void(bool)> setBatteryOptimizationDisable;
    // Switches off the battery-optimisation loading mark.
    std::function<void()> stopBatteryOptimizationLoading;
};

class Permissions {
public:
    explicit Permissions(WifiSsidManager &manager = WifiSsidManager::instance());
    static Permissions &instance();

    // Starts both checks without waiting for them.
    void check(PermissionCells cells);
    QCoro::Task<> checkLocationPermissions(PermissionCells cells);
    QCoro::Task<> checkBatteryOptimizationDisable(PermissionCells cells);

    bool isRequesting() const { return m_requesting; }
    bool hasAsked() const { return m_asked; }

private:
    WifiSsidManager &m_manager;
    bool m_requesting = false;
    bool m_asked = false;
    bool m_listWasNonEmpty = false;
};
