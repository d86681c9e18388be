#pragma once
// The parts of the stored application settings: behaviour, network, VPN,
// theme, proxies-view style and window. Each is an immutable value record with
// its JSON form; AppSettingProps and ThemeProps are read tolerantly (damage
// gives the part's default and one warning line).

#include "foundation/utils.h"
#include "models/record.h"
#include "models/settings_enums.h"

#include <QSizeF>

#include <functional>
#include <optional>

// ---- the cipher of the stored local proxy password ----

// Texts in this form are encrypted: the prefix, then the cipher's value.
inline constexpr const char *kEncryptedTextPrefix = "enc1:";

// The text cipher of stored secrets, installed by start-up (the secure
// preferences' cipher). encrypt gives the stored form (with the prefix) or
// throws; decrypt gives the plain text of a stored form, or nothing when it
// cannot be decrypted.
struct SettingsSecretCipher {
    std::function<QString(const QString &plain)> encrypt;
    std::function<std::optional<QString>(const QString &stored)> decrypt;
};
void setSettingsSecretCipher(SettingsSecretCipher cipher);
const SettingsSecretCipher &settingsSecretCipher();

// The stored form of the password in the settings JSON: always "" (the
// password lives under its own secure key, common/local_proxy_secret.h).
QString encryptStoredPassword(const QString &plain);
// The password of a stored value: an "enc1:" text is decrypted ("" when it
// cannot be), any other text is a password stored in the clear earlier.
QString decryptStoredPassword(const QString &stored);

struct StoredPasswordCodec : rec::SecretText {
    static QString read(const Json &j) { return decryptStoredPassword(rec::Codec<QString>::read(j)); }
    static Json write(const QString &v) { return encryptStoredPassword(v).toStdString(); }
};

// ---- AppSettingProps ----

// The built-in delay-test address: a public connectivity check answering 204.
inline constexpr const char *kDefaultTestUrl = "http://www.gstatic.com/generate_204";

QList<DashboardWidget> defaultDashboardWidgets();
// The card list read tolerantly: no list or nothing left gives the default
// cards; null entries are dropped; an unknown entry gives the default cards and
// one warning ("dashboard widgets"); the earlier five-card default gains the
// network detection card.
QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json &list);

struct DashboardWidgetsCodec : rec::Codec<QList<DashboardWidget>> {
    static QList<DashboardWidget> read(const Json &j)
    {
        if (!j.is_array())
            throw rec::TypeError(QStringLiteral("List<dynamic>"), j);
        return dashboardWidgetsSafeFormJson(j);
    }
};

struct AppSettingProps {
    std::optional<QString> locale;
    QList<DashboardWidget> dashboardWidgets = defaultDashboardWidgets();
    bool onlyStatisticsProxy = false;
    bool showNotificationStopAction = true;
    bool autoLaunch = false;
    bool silentLaunch = false;
    bool autoRun = false;
    bool openLogs = false;
    bool closeConnections = true;
    QString testUrl = QString::fromLatin1(kDefaultTestUrl);
    bool isAnimateToPage = true;
    bool autoCheckUpdate = true;
    bool allowInsecureCertificate = false;
    bool disclaimerAccepted = false;
    bool batteryOptimizationTip = false;
    bool minimizeOnExit = true;
    bool hidden = false;
    bool developerMode = false;
    bool showTrayTitle = false;
    QString customUserAgent;

    static constexpr auto fields()
    {
        using R = AppSettingProps;
        return std::tuple{
            rec::field("locale", &R::locale),
            rec::field<DashboardWidgetsCodec>("dashboardWidgets", &R::dashboardWidgets),
            rec::field("onlyStatisticsProxy", &R::onlyStatisticsProxy),
            rec::field("showNotificationStopAction", &R::showNotificationStopAction),
            rec::field("autoLaunch", &R::autoLaunch),
            rec::field("silentLaunch", &R::silentLaunch),
            rec::field("autoRun", &R::autoRun),
            rec::field("openLogs", &R::openLogs),
            rec::field("closeConnections", &R::closeConnections),
            rec::field("testUrl", &R::testUrl),
            rec::field("isAnimateToPage", &R::isAnimateToPage),
            rec::field("autoCheckUpdate", &R::autoCheckUpdate),
            rec::field("allowInsecureCertificate", &R::allowInsecureCertificate),
            rec::field("disclaimerAccepted", &R::disclaimerAccepted),
            rec::field("batteryOptimizationTip", &R::batteryOptimizationTip),
            rec::field("minimizeOnExit", &R::minimizeOnExit),
            rec::field("hidden", &R::hidden),
            rec::field("developerMode", &R::developerMode),
            rec::field("showTrayTitle", &R::showTrayTitle),
            rec::field("customUserAgent", &R::customUserAgent),
        };
    }
    DRAVIK_JSON_RECORD(AppSettingProps)

    // Null gives the default; damage gives the default and one warning ("app settings").
    static AppSettingProps safeFromJson(const Json &j);
};

// ---- NetworkProps ----

QStringList defaultBypassDomain();

struct AuthenticationProps {
    bool enable = false;
    QString username;
    QString password; // plain in memory; never in the stored JSON

    static constexpr auto fields()
    {
        using R = AuthenticationProps;
        return std::tuple{
            rec::field("enable", &R::enable),
            rec::field("username", &R::username),
            rec::field<StoredPasswordCodec>("password", &R::password),
        };
    }
    DRAVIK_JSON_RECORD(AuthenticationProps)

    // One "user:password" text when enabled with a user name, else none.
    QStringList credentials() const;
};

struct NetworkProps {
    bool systemProxy = true;
    bool enableProxyGuard = false;
    int proxyGuardDuration = 30;
    QStringList bypassDomain = defaultBypassDomain();
    RouteMode routeMode = RouteMode::config;
    bool autoSetSystemDns = true;
    bool appendSystemDns = false;
    AuthenticationProps authentication;

    static constexpr auto fields()
    {
        using R = NetworkProps;
        return std::tuple{
            rec::field("systemProxy", &R::systemProxy),
            rec::field("enableProxyGuard", &R::enableProxyGuard),
            rec::field("proxyGuardDuration", &R::proxyGuardDuration),
            rec::field("bypassDomain", &R::bypassDomain),
            rec::field("routeMode", &R::routeMode),
            rec::field("autoSetSystemDns", &R::autoSetSystemDns),
            rec::field("appendSystemDns", &R::appendSystemDns),
            rec::field("authentication", &R::authentication),
        };
    }
    DRAVIK_JSON_RECORD(NetworkProps)

    // Copy with the authentication replaced through fn.
    template <typename F>
    NetworkProps withAuthentication(F &&fn) const
    {
        NetworkProps copy = *this;
        fn(copy.authentication);
        return copy;
    }
};

// ---- VpnProps ----

struct AccessControlProps {
    bool enable = false;
    AccessControlMode mode = AccessControlMode::rejectSelected;
    QStringList acceptList;
    QStringList rejectList;
    AccessSortType sort = AccessSortType::none;
    bool isFilterSystemApp = true;
    bool isFilterNonInternetApp = true;

    static constexpr auto fields()
    {
        using R = AccessControlProps;
        return std::tuple{
            rec::field("enable", &R::enable),
            rec::field("mode", &R::mode),
            rec::field("acceptList", &R::acceptList),
            rec::field("rejectList", &R::rejectList),
            rec::field("sort", &R::sort),
            rec::field("isFilterSystemApp", &R::isFilterSystemApp),
            rec::field("isFilterNonInternetApp", &R::isFilterNonInternetApp),
        };
    }
    DRAVIK_JSON_RECORD(AccessControlProps)
};

struct VpnProps {
    bool enable = true;
    bool systemProxy = true;
    bool ipv6 = true;
    bool allowBypass = true;
    bool dnsHijacking = false;
    AccessControlProps accessControlProps;

    static constexpr auto fields()
    {
        using R = VpnProps;
        return std::tuple{
            rec::field("enable", &R::enable),
            rec::field("systemProxy", &R::systemProxy),
            rec::field("ipv6", &R::ipv6),
            rec::field("allowBypass", &R::allowBypass),
            rec::field("dnsHijacking", &R::dnsHijacking),
            rec::field("accessControlProps", &R::accessControlProps),
        };
    }
    DRAVIK_JSON_RECORD(VpnProps)
};

// ---- ThemeProps ----

inline constexpr qint64 kDefaultPrimaryColor = 0xFF1976D2;
QList<qint64> defaultPrimaryColors();

struct TextScale {
    bool enable = false;
    double scale = 1.0;

    static constexpr auto fields()
    {
        using R = TextScale;
        return std::tuple{rec::field("enable", &R::enable), rec::field("scale", &R::scale)};
    }
    DRAVIK_JSON_RECORD(TextScale)
};

struct ThemeProps {
    std::optional<qint64> primaryColor;
    QList<qint64> primaryColors = defaultPrimaryColors();
    ThemeMode themeMode = ThemeMode::system;
    DynamicSchemeVariant schemeVariant = DynamicSchemeVariant::content;
    bool pureBlack = false;
    TextScale textScale;

    static constexpr auto fields()
    {
        using R = ThemeProps;
        return std::tuple{
            rec::field("primaryColor", &R::primaryColor),
            rec::field("primaryColors", &R::primaryColors),
            rec::field("themeMode", &R::themeMode),
            rec::field("schemeVariant", &R::schemeVariant),
            rec::field("pureBlack", &R::pureBlack),
            rec::field("textScale", &R::textScale),
        };
    }
    DRAVIK_JSON_RECORD(ThemeProps)

    // The default of the stored settings: the plain default with the primary colour 0xFF1976D2.
    static ThemeProps storedDefault();
    // Null gives storedDefault(); damage gives storedDefault() and one warning ("theme settings").
    static ThemeProps safeFromJson(const Json &j);

    template <typename F>
    ThemeProps withTextScale(F &&fn) const
    {
        ThemeProps copy = *this;
        fn(copy.textScale);
        return copy;
    }
};

// ---- ProxiesStyleProps ----

struct ProxiesStyleProps {
    ProxiesType type = ProxiesType::tab;
    ProxiesSortType sortType = ProxiesSortType::none;
    ProxiesLayout layout = ProxiesLayout::standard;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::standard;
    ProxyCardType cardType = ProxyCardType::expand;

    static constexpr auto fields()
    {
        using R = ProxiesStyleProps;
        return std::tuple{
            rec::field("type", &R::type),
            rec::field("sortType", &R::sortType),
            rec::field("layout", &R::layout),
            rec::field("iconStyle", &R::iconStyle),
            rec::field("cardType", &R::cardType),
        };
    }
    DRAVIK_JSON_RECORD(ProxiesStyleProps)
};

// ---- WindowProps ----

struct WindowProps {
    double width = 0;
    double height = 0;
    std::optional<double> top;
    std::optional<double> left;

    static constexpr auto fields()
    {
        using R = WindowProps;
        return std::tuple{
            rec::field("width", &R::width),
            rec::field("height", &R::height),
            rec::field("top", &R::top),
            rec::field("left", &R::left),
        };
    }
    DRAVIK_JSON_RECORD(WindowProps)

    // The stored size, or 750 by 600 when either side is 0 or less.
    QSizeF size() const;
};
