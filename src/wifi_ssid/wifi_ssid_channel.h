#pragma once
// The "wifi_ssid" channel: method calls by name to the platform side that reads
// the current Wi-Fi name and the location permission needed for it.
//   "getSsid"           -> the name, or no value
//   "checkPermission"   -> 0 granted, 1 denied, 2 permanently denied
//   "requestPermission" -> the same after asking the user
// A failed call throws PlatformException.

#include "foundation/errors.h"

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>

// An error reported by a platform channel: a code, a message and details.
class PlatformException : public AppException {
public:
    PlatformException(QString code, QString message, QVariant details = {});
    QString kindName() const override { return QStringLiteral("PlatformException"); }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QVariant &details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

class WifiSsidChannel {
public:
    virtual ~WifiSsidChannel() = default;
    virtual QCoro::Task<QVariant> call(QString method) = 0;

    static constexpr const char *kName = "wifi_ssid";

    // The process-wide channel (the Linux stand-in below); setInstance(nullptr)
    // restores it.
    static WifiSsidChannel &instance();
    static void setInstance(WifiSsidChannel *channel);
};

// Linux stand-in: the Wi-Fi name from "nmcli" when it is installed, else none;
// there is no location permission to ask for, so it is always granted.
class NmcliWifiSsidChannel final : public WifiSsidChannel {
public:
    QCoro::Task<QVariant> call(QString method) override;
    // The active network's name in nmcli's terse "ACTIVE,SSID" listing.
    static std::optional<QString> parseActiveSsid(const QString &terseOutput);
};
