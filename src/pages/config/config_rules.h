#pragma once
// The rules of the proxy settings pages, apart from any view: validators of
// the input dialogs, the ports form, the authentication switch, the masks of
// campus mode, the switch and option maps and the Wi-Fi exclusion list.
// Each validator gives the message to show, or an empty text when valid.

#include "models/clash_config.h"
#include "models/props.h"
#include "wifi_ssid/wifi_ssid_manager.h"

#include <QSet>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace configrules {

// ---- ports ----

inline constexpr int kPortCount = 5;
inline constexpr int kDefaultMixedPort = 7892;
inline constexpr int kMinPort = 1024;
inline constexpr int kMaxPort = 49151;

// Labels in form order: mixed, HTTP, SOCKS, redir, tproxy.
QStringList portLabels();
// Only the mixed port (index 0) must be on.
inline bool portAcceptsZero(int index) { return index != 0; }
// The message for field index given all five texts (hidden fields count
// too): empty, not a number, out of range, or the same port as another
// field. Ports compare by value, so "07892" and "7892" conflict; zeros never do.
QString validatePort(int index, const QStringList &texts);
// The five ports when every field is valid.
std::optional<std::array<int, kPortCount>> parsePorts(const QStringList &texts);
PatchClashConfig withPorts(PatchClashConfig config, const std::array<int, kPortCount> &ports);
// The confirmed reset: 7892 and four zeros.
PatchClashConfig withDefaultPorts(PatchClashConfig config);

// ---- general rows ----

inline constexpr int kKeepAliveMaxLength = 10;
inline constexpr int kTestUrlMaxLength = 2048;
inline constexpr int kAccountMaxLength = 128;
inline constexpr int kPasswordMaxLength = 512;
inline constexpr int kUserNameLength = 8;
inline constexpr int kPasswordLength = 16;

// Empty: emptyTip(interval); not an integer, or beyond the field: numberTip(interval).
QString keepAliveError(const QString &text);
std::optional<int> parseKeepAlive(const QString &text);
// Empty: emptyTip(testUrl); not an http/https/ftp address: urlTip(testUrl).
QString testUrlError(const QString &text);
// Trimmed, every ":" removed (a user name cannot hold the separator).
QString normaliseAccount(const QString &text);
QString normalisePassword(const QString &text);

// The authentication switch: on with an empty user name draws a user name of
// 8 and a password of 16 characters; otherwise only enable changes.
using SecretSource = std::function<QString(int length)>;
AuthenticationProps switchAuthentication(AuthenticationProps props, bool on, const SecretSource &secret);

// Campus mode masks: each label "****" (an empty name "****"); an address
// "***" when empty, "****:****:****:****" for IPv6, else "***.***.***.***".
QString maskHostName(const QString &host);
QString maskHostAddress(const QString &address);

// Switch rows over enumerations.
inline bool findProcessOn(FindProcessMode mode) { return mode == FindProcessMode::always; }
inline FindProcessMode findProcessFor(bool on) { return on ? FindProcessMode::always : FindProcessMode::off; }
inline bool geodataLowMemoryOn(GeodataLoader loader) { return loader == GeodataLoader::memconservative; }
inline GeodataLoader geodataLoaderFor(bool on) { return on ? GeodataLoader::memconservative : GeodataLoader::standard; }

// ---- network rows ----

inline constexpr int kGuardMin = 5;
inline constexpr int kGuardMax = 600;
inline constexpr int kGuardDefault = 30;
inline constexpr int kInterfaceNameMaxLength = 64;

// Empty: emptyTip; not an integer: numberTip (both for "Guard interval");
// outside 5..600: proxyGuardIntervalDesc.
QString guardIntervalError(const QString &text);
// The stored value of a returned text: clamped to 5..600 (none when not a number).
std::optional<int> guardIntervalValue(const QString &text);
QString normaliseInterfaceName(const QString &text);

// ---- on-demand Wi-Fi exclusions ----

inline constexpr int kSsidMaxLength = 32;

// Empty: emptyTip("SSID"); a name already listed (other than the one being
// edited): existsTip("SSID"). Blanks are part of a name.
QString ssidError(const QStringList &list, const QString &text, const std::optional<QString> &editing);
// The list after a dialog returned text for editing (none: a new name):
// none when nothing changes (no text, or the edited name unchanged);
// otherwise the list without repeats, without the edited name, and the new
// name at the end.
std::optional<QStringList> ssidsAfterSubmit(const QStringList &list, const std::optional<QString> &editing,
                                            const std::optional<QString> &text);
QSet<QString> toggledSelection(QSet<QString> selection, const QString &name);
// Everything selected already: none; otherwise all names.
QSet<QString> selectAllToggled(const QSet<QString> &selection, const QStringList &list);
QStringList withoutSelected(const QStringList &list, const QSet<QString> &selection);
// Moves the name at from to position to of the shortened list.
QStringList movedSsid(QStringList list, int from, int to);

enum class LocationPermissionFollowUp { none, showDeniedMessage, openSettings };
LocationPermissionFollowUp followUpFor(WifiSsidPermission answer);

} // namespace configrules
