#pragma once
// Typed calls on the "wifi_ssid" channel.

#include "wifi_ssid/wifi_ssid_channel.h"

#include <optional>

enum class WifiSsidPermission { granted, denied, permanentlyDenied };

// "WifiSsidPermission." + the member's name.
QString toString(WifiSsidPermission permission);

class WifiSsidManager {
public:
    // With no channel given, the process-wide one is used at each call.
    explicit WifiSsidManager(WifiSsidChannel *channel = nullptr);
    static WifiSsidManager &instance();

    QCoro::Task<std::optional<QString>> getSsid();
    QCoro::Task<WifiSsidPermission> requestPermission();
    QCoro::Task<WifiSsidPermission> checkPermission();

    // 0 granted, 2 permanently denied, 1 or no value denied; anything else
    // throws PlatformException "INVALID_PERMISSION_STATE".
    static WifiSsidPermission decodePermission(const QVariant &value);

private:
    WifiSsidChannel &channel() const;
    WifiSsidChannel *m_channel;
};
