/*
 * Answers named method calls with QVariants, taking the Wi-Fi name from the output of nmcli.
 * Callers reach the channel through instance(), which prefers the override over a built-in object
 * created on first use. A getSsid call awaits the host command and passes its output to
 * parseActiveSsid; permission calls finish without running anything.
 */
#include "wifi_ssid/wifi_ssid_channel.h"

#include "foundation/host_command_runner.h"

namespace {
// Not owned: whoever sets it keeps the object alive until it is replaced or reset to null.
WifiSsidChannel *g_override = nullptr;
} // namespace

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details))
{
    setText(QStringLiteral("PlatformException(%1, %2, %3)").arg(m_code, m_message, m_details.isValid() ? m_details.toString() : QStringLiteral("null")));
}

WifiSsidChannel &WifiSsidChannel::instance()
{
    if (g_override)
        return *g_override;
    static NmcliWifiSsidChannel standIn;
    return standIn;
}

void WifiSsidChannel::setInstance(WifiSsidChannel *channel) { g_override = channel; }

std::optional<QString> NmcliWifiSsidChannel::parseActiveSsid(const QString &terseOutput)
{
    for (const QString &line : terseOutput.split(QLatin1Char('\n'))) {
        // Terse fields are separated by ':'; a ':' or '\' inside a field is escaped with '\'.
        QStringList fields{QString()};
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            // For example, yes:Cafe\:5G splits into "yes" and "Cafe:5G". A backslash that ends the
            // line has nothing to escape and is kept as text.
            if (c == QLatin1Char('\\') && i + 1 < line.size())
                fields.last() += line.at(++i);
            else if (c == QLatin1Char(':'))
                fields.append(QString());
            else
                fields.last() += c;
        }
        // An active network with an empty name is passed over, so the search goes on to later
        // lines.
        if (fields.size() == 2 && fields.at(0) == QLatin1String("yes") && !fields.at(1).isEmpty())
            return fields.at(1);
    }
    return std::nullopt;
}

QCoro::Task<QVariant> NmcliWifiSsidChannel::call(QString method)
{
    // This platform asks nobody: granted, unless DRAVIK_LOCATION_PERMISSION
    // names the answer a Mac would give (0, 1 or 2) for manual checks.
    if (method == QLatin1String("checkPermission") || method == QLatin1String("requestPermission")) {
        bool given = false;
        // Unset or non-numeric text leaves given false and yields 0. Other numbers pass unchecked;
        // decodePermission rejects those outside 0 to 2.
        const int answer = qEnvironmentVariableIntValue("DRAVIK_LOCATION_PERMISSION", &given);
        co_return QVariant(given ? answer : 0);
    }
    if (method != QLatin1String("getSsid"))
        throw PlatformException(QStringLiteral("NOT_IMPLEMENTED"), QStringLiteral("Unknown wifi_ssid method ") + method);
    const QString program = QStringLiteral("nmcli");
    const QStringList arguments{QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("ACTIVE,SSID"), QStringLiteral("dev"), QStringLiteral("wifi")};
    const CommandResult result = co_await HostCommandRunner::instance().run(program, arguments);
    if (!result.ok())
        co_return QVariant();
    const std::optional<QString> ssid = parseActiveSsid(result.out());
    co_return ssid ? QVariant(*ssid) : QVariant();
}
