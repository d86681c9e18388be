/*
 * Reads the location permission into the state cells and, when the exclusion list needs it, asks
 * the user for it. The member flags carry over between checks so that overlapping or repeated ones
 * do not ask again. The battery check only writes its cells and waits for nothing.
 */
#include "wifi_ssid/permissions.h"

#include "foundation/async.h"
#include "foundation/logging.h"

Permissions::Permissions(WifiSsidManager &manager) : m_manager(manager) {}

Permissions &Permissions::instance()
{
    static Permissions permissions;
    return permissions;
}

// Each coroutine takes its own copy of cells, as it may still run after this returns.
void Permissions::check(PermissionCells cells)
{
    fireAndForget(checkLocationPermissions(cells), QStringLiteral("checkLocationPermissions"));
    fireAndForget(checkBatteryOptimizationDisable(cells), QStringLiteral("checkBatteryOptimizationDisable"));
}

QCoro::Task<> Permissions::checkLocationPermissions(PermissionCells cells)
{
    const WifiSsidPermission state = co_await m_manager.checkPermission();
    // A permanent refusal is only lifted by a grant.
    if (!(cells.locationPermission() == WifiSsidPermission::permanentlyDenied && state != WifiSsidPermission::granted))
        cells.setLocationPermission(state);

    const bool nonEmpty = cells.hasExcludedSsids();
    // Filling an empty list allows one more request, even if an earlier one was refused.
    if (nonEmpty && !m_listWasNonEmpty)
        m_asked = false;
    m_listWasNonEmpty = nonEmpty;

    // m_requesting stops a second check that arrives while the first still awaits the user's
    // answer.
    if (state != WifiSsidPermission::denied || !nonEmpty || m_asked || m_requesting)
        co_return;
    m_requesting = true;
    try {
        const WifiSsidPermission answer = co_await m_manager.requestPermission();
        // Set only once an answer came, so a request that throws may be repeated by a later check.
        m_asked = true;
        cells.setLocationPermission(answer);
        if (answer == WifiSsidPermission::granted)
            cells.setCurrentSsid(co_await m_manager.getSsid());
    } catch (const PlatformException &e) {
        commonPrint().log(QStringLiteral("requestPermission error ") + e.text(), LogLevel::warning);
    } catch (...) {
        // Cleared before rethrowing, or no later check could ask again.
        m_requesting = false;
        throw;
    }
    m_requesting = false;
}

QCoro::Task<> Permissions::checkBatteryOptimizationDisable(PermissionCells cells)
{
    try {
        // No service on this platform reports battery optimisation.
        cells.setBatteryOptimizationDisable(false);
    } catch (...) {
        cells.stopBatteryOptimizationLoading();
        throw;
    }
    cells.stopBatteryOptimizationLoading();
    co_return;
}
