/*
 * Turns the channel's loosely typed answers into an optional name or a permission value. Each
 * request awaits the channel picked by channel() at that moment; both permission requests then
 * pass the answer through decodePermission. Exceptions from the channel or the decoding reach
 * whoever awaits the task.
 */
#include "wifi_ssid/wifi_ssid_manager.h"

QString toString(WifiSsidPermission permission)
{
    switch (permission) {
    case WifiSsidPermission::granted: return QStringLiteral("WifiSsidPermission.granted");
    case WifiSsidPermission::denied: return QStringLiteral("WifiSsidPermission.denied");
    case WifiSsidPermission::permanentlyDenied: return QStringLiteral("WifiSsidPermission.permanentlyDenied");
    }
    return {};
}

WifiSsidManager::WifiSsidManager(WifiSsidChannel *channel) : m_channel(channel) {}

WifiSsidManager &WifiSsidManager::instance()
{
    static WifiSsidManager manager;
    return manager;
}

// Resolved per call, so a later WifiSsidChannel::setInstance also affects a manager built without
// a channel. A channel that was given is not owned and must outlive the manager.
WifiSsidChannel &WifiSsidManager::channel() const { return m_channel ? *m_channel : WifiSsidChannel::instance(); }

WifiSsidPermission WifiSsidManager::decodePermission(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return WifiSsidPermission::denied;
    bool isInt = false;
    const int state = value.toInt(&isInt);
    // toInt also converts strings and booleans, so the stored type is checked as well: the text
    // "1" converts to 1 but still ends in the exception.
    const bool integral = isInt && (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong
                                    || value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong);
    if (integral && state == 0)
        return WifiSsidPermission::granted;
    if (integral && state == 1)
        return WifiSsidPermission::denied;
    if (integral && state == 2)
        return WifiSsidPermission::permanentlyDenied;
    throw PlatformException(QStringLiteral("INVALID_PERMISSION_STATE"), QStringLiteral("Native wifi_ssid returned an invalid permission state."),
                            value);
}

QCoro::Task<std::optional<QString>> WifiSsidManager::getSsid()
{
    const QVariant value = co_await channel().call(QStringLiteral("getSsid"));
    // Without this check toString would turn a missing name into an empty string, which callers
    // could not tell from an answer.
    if (!value.isValid() || value.isNull())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<WifiSsidPermission> WifiSsidManager::requestPermission()
{
    co_return decodePermission(co_await channel().call(QStringLiteral("requestPermission")));
}

QCoro::Task<WifiSsidPermission> WifiSsidManager::checkPermission()
{
    co_return decodePermission(co_await channel().call(QStringLiteral("checkPermission")));
}
