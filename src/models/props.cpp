/*
 * Supplies the defaults of the stored settings and the reads that fall back to them. Null gives a
 * default directly, whereas a decoding that throws goes through decodeOrRestoreDefault. Stored
 * passwords pass through one cipher shared by the whole process, so setSettingsSecretCipher has to
 * run before settings with an encrypted password are read; until then such a password reads as
 * empty.
 */
#include "models/props.h"

#include "foundation/logging.h"
#include "foundation/utils.h"

namespace {

// The function-local static is built on first use, so a caller running during static
// initialisation still finds it constructed. The setter and the getter both work on this one
// object.
SettingsSecretCipher &cipherSlot()
{
    static SettingsSecretCipher cipher;
    return cipher;
}

// Compared by content and order: the same five cards in another order count as the user's own
// arrangement and are kept.
const QList<DashboardWidget> kEarlierDefaultWidgets{
    DashboardWidget::outboundMode, DashboardWidget::trafficUsage, DashboardWidget::systemProxyButton,
    DashboardWidget::tunButton, DashboardWidget::landingProxyButton,
};

} // namespace

void setSettingsSecretCipher(SettingsSecretCipher cipher) { cipherSlot() = std::move(cipher); }

const SettingsSecretCipher &settingsSecretCipher() { return cipherSlot(); }

QString encryptStoredPassword(const QString &)
{
    // Never written with the settings: a secret in the plain settings JSON
    // is readable by any process of the user.
    return {};
}

QString decryptStoredPassword(const QString &stored)
{
    // The prefix alone decides. A text like "abc" comes back unchanged even with no cipher
    // installed.
    if (!stored.startsWith(QLatin1String(kEncryptedTextPrefix)))
        return stored;
    const auto &cipher = settingsSecretCipher();
    if (!cipher.decrypt)
        return {};
    try {
        // The cipher gets the whole stored text, prefix included. No value and a throw both end as
        // an empty password, so one unreadable password does not fail the read of the record
        // around it.
        return cipher.decrypt(stored).value_or(QString());
    } catch (...) {
        return {};
    }
}

QList<DashboardWidget> defaultDashboardWidgets()
{
    return {DashboardWidget::outboundMode,  DashboardWidget::trafficUsage,       DashboardWidget::systemProxyButton,
            DashboardWidget::tunButton,     DashboardWidget::landingProxyButton, DashboardWidget::networkDetection};
}

QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json &list)
{
    return decodeOrRestoreDefault(
        QStringLiteral("dashboard widgets"),
        [&]() -> QList<DashboardWidget> {
            if (list.is_null())
                return defaultDashboardWidgets();
            // Thrown rather than answered with the default here, so that the damage takes the
            // warning path.
            if (!list.is_array())
                throw rec::TypeError(QStringLiteral("List<dynamic>"), list);
            QList<DashboardWidget> widgets;
            for (const auto &item : list) {
                if (item.is_null())
                    continue;
                // A throw here also discards the cards already read; no partial list is kept.
                widgets.append(rec::Codec<DashboardWidget>::read(item));
            }
            // Reached for [] and for [null]. Neither counts as damage, so no warning is due.
            if (widgets.isEmpty())
                return defaultDashboardWidgets();
            // The earlier five-card default gains the network detection card.
            if (widgets == kEarlierDefaultWidgets)
                return defaultDashboardWidgets();
            return widgets;
        },
        [] { return defaultDashboardWidgets(); });
}

AppSettingProps AppSettingProps::safeFromJson(const Json &j)
{
    if (j.is_null())
        return {};
    return decodeOrRestoreDefault(QStringLiteral("app settings"), [&] { return fromJson(j); }, [] { return AppSettingProps{}; });
}

QStringList defaultBypassDomain()
{
    return {
        QStringLiteral("*.apple.com"),     QStringLiteral("*.icloud.com"),     QStringLiteral("*.mzstatic.com"),
        QStringLiteral("*.cdn-apple.com"), QStringLiteral("*.microsoft.com"),  QStringLiteral("*.windowsupdate.com"),
        QStringLiteral("*.msftconnecttest.com"), QStringLiteral("captive.apple.com"),
        QStringLiteral("localhost"),       QStringLiteral("*.local"),          QStringLiteral("127.*"),
        QStringLiteral("10.*"),            QStringLiteral("172.16.*"),         QStringLiteral("172.17.*"),
        QStringLiteral("172.18.*"),        QStringLiteral("172.19.*"),         QStringLiteral("172.2*"),
        QStringLiteral("172.30.*"),        QStringLiteral("172.31.*"),         QStringLiteral("192.168.*"),
    };
}

QStringList AuthenticationProps::credentials() const
{
    // Only the name is required: user "ann" with an empty password gives "ann:".
    if (!enable || username.isEmpty())
        return {};
    return {username + QLatin1Char(':') + password};
}

QList<qint64> defaultPrimaryColors()
{
    // Each value exceeds the range of a signed 32-bit int and would turn negative there, hence
    // qint64.
    return {0xFF795548, 0xFFD8C0C3, 0xFFFFFF00, 0xFFBBC9CC, 0xFFABD397, 0xFF1976D2, 0xFF665390};
}

ThemeProps ThemeProps::storedDefault()
{
    // A plain ThemeProps leaves primaryColor unset, so it is not equal to this default.
    ThemeProps props;
    props.primaryColor = kDefaultPrimaryColor;
    return props;
}

ThemeProps ThemeProps::safeFromJson(const Json &j)
{
    if (j.is_null())
        return storedDefault();
    return decodeOrRestoreDefault(QStringLiteral("theme settings"), [&] { return fromJson(j); }, [] { return storedDefault(); });
}

QSizeF WindowProps::size() const
{
    // Both sides fall back together: 800 by 0 gives 750 by 600, not 800 by 600.
    if (width <= 0 || height <= 0)
        return QSizeF(750, 600);
    return QSizeF(width, height);
}
