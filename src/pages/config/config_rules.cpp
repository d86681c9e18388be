/*
 * Checks and converts the texts typed into the settings forms, and computes new lists, selections
 * and records from old ones. The functions keep no state of their own: they return a result, and
 * the caller stores it. Numbers go through parseWhole(), whose 64-bit result lets the range tests
 * run before a value is narrowed to int.
 */
#include "pages/config/config_rules.h"

#include "foundation/utils.h"
#include "l10n/l10n.h"

#include <algorithm>
#include <limits>

namespace configrules {

namespace {

// A whole number of decimal digits with an optional sign, as a 64-bit value.
std::optional<qint64> parseWhole(const QString &text)
{
    bool ok = false;
    // Blanks around the digits are accepted, so " 7892 " reads as 7892. Empty text, letters and
    // values beyond 64 bits clear ok.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QStringList portLabels()
{
    const AppLocalizations &t = appLocalizations();
    return {t.mixedPort(), t.port(), t.socksPort(), t.redirPort(), t.tproxyPort()};
}

QString validatePort(int index, const QStringList &texts)
{
    const AppLocalizations &t = appLocalizations();
    const QString label = portLabels().value(index);
    // value() gives an empty text for an index outside the list, so a list that is too short is
    // reported as an empty field.
    const QString text = texts.value(index);
    if (text.isEmpty())
        return t.emptyTip(label);
    const std::optional<qint64> value = parseWhole(text);
    if (!value)
        return t.numberTip(label);
    // This must come before the range test, since 0 lies below kMinPort, and before the conflict
    // loop, so that several ports can be 0 together.
    if (portAcceptsZero(index) && *value == 0)
        return {};
    if (*value < kMinPort || *value > kMaxPort)
        return t.portTip(label);
    for (int other = 0; other < kPortCount; ++other) {
        if (other == index)
            continue;
        // A field that does not parse cannot conflict; its own validation reports it.
        const std::optional<qint64> otherValue = parseWhole(texts.value(other));
        if (otherValue && *otherValue == *value)
            return t.portConflictTip();
    }
    return {};
}

std::optional<std::array<int, kPortCount>> parsePorts(const QStringList &texts)
{
    std::array<int, kPortCount> ports{};
    for (int i = 0; i < kPortCount; ++i) {
        if (!validatePort(i, texts).isEmpty())
            return std::nullopt;
        // The dereference holds because validatePort() gives an empty message only after the text
        // has parsed, and a value of at most kMaxPort fits an int.
        ports[size_t(i)] = int(*parseWhole(texts.value(i)));
    }
    return ports;
}

PatchClashConfig withPorts(PatchClashConfig config, const std::array<int, kPortCount> &ports)
{
    config.mixedPort = ports[0];
    config.port = ports[1];
    config.socksPort = ports[2];
    config.redirPort = ports[3];
    config.tproxyPort = ports[4];
    return config;
}

PatchClashConfig withDefaultPorts(PatchClashConfig config)
{
    return withPorts(std::move(config), {kDefaultMixedPort, 0, 0, 0, 0});
}

QString keepAliveError(const QString &text)
{
    const AppLocalizations &t = appLocalizations();
    if (text.isEmpty())
        return t.emptyTip(t.interval());
    if (!parseKeepAlive(text))
        return t.numberTip(t.interval());
    return {};
}

std::optional<int> parseKeepAlive(const QString &text)
{
    const std::optional<qint64> value = parseWhole(text);
    // "2147483648" parses as a 64-bit value but is one above the largest int, so it is refused
    // here instead of wrapping.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

QString testUrlError(const QString &text)
{
    const AppLocalizations &t = appLocalizations();
    if (text.isEmpty())
        return t.emptyTip(t.testUrl());
    if (!StringExtension::isUrl(text))
        return t.urlTip(t.testUrl());
    return {};
}

QString normaliseAccount(const QString &text) { return text.trimmed().remove(QLatin1Char(':')); }

QString normalisePassword(const QString &text) { return text.trimmed(); }

AuthenticationProps switchAuthentication(AuthenticationProps props, bool on, const SecretSource &secret)
{
    props.enable = on;
    // An existing user name keeps its password as well, and switching off leaves both in place, so
    // switching on again brings back the same pair.
    if (on && props.username.isEmpty()) {
        props.username = secret(kUserNameLength);
        props.password = secret(kPasswordLength);
    }
    return props;
}

QString maskHostName(const QString &host)
{
    if (host.isEmpty())
        return QStringLiteral("****");
    QStringList parts = host.split(QLatin1Char('.'));
    // The number of labels stays visible: "a.example.com" becomes "****.****.****".
    for (QString &part : parts)
        part = QStringLiteral("****");
    return parts.join(QLatin1Char('.'));
}

QString maskHostAddress(const QString &address)
{
    if (address.isEmpty())
        return QStringLiteral("***");
    if (address.contains(QLatin1Char(':')))
        return QStringLiteral("****:****:****:****");
    return QStringLiteral("***.***.***.***");
}

QString guardIntervalError(const QString &text)
{
    const AppLocalizations &t = appLocalizations();
    if (text.isEmpty())
        return t.emptyTip(t.proxyGuardInterval());
    const std::optional<qint64> value = parseWhole(text);
    if (!value)
        return t.numberTip(t.proxyGuardInterval());
    if (*value < kGuardMin || *value > kGuardMax)
        return t.proxyGuardIntervalDesc();
    return {};
}

std::optional<int> guardIntervalValue(const QString &text)
{
    const std::optional<qint64> value = parseWhole(text);
    if (!value)
        return std::nullopt;
    // Where guardIntervalError() reports a value outside the range, this pulls it in: 3 gives 5
    // and 1000 gives 600.
    return int(std::clamp<qint64>(*value, kGuardMin, kGuardMax));
}

QString normaliseInterfaceName(const QString &text) { return text.trimmed(); }

QString ssidError(const QStringList &list, const QString &text, const std::optional<QString> &editing)
{
    const AppLocalizations &t = appLocalizations();
    const QString label = QStringLiteral("SSID");
    if (text.isEmpty())
        return t.emptyTip(label);
    // Submitting the edited name unchanged is not a duplicate of itself.
    if (list.contains(text) && !(editing && *editing == text))
        return t.existsTip(label);
    return {};
}

std::optional<QStringList> ssidsAfterSubmit(const QStringList &list, const std::optional<QString> &editing,
                                            const std::optional<QString> &text)
{
    if (!text || (editing && *editing == *text))
        return std::nullopt;
    QStringList next;
    // With the list A, B, A, editing B and the text C, the first A is kept, B is dropped as the
    // edited name, the second A is dropped as a repeat, and C is appended: A, C.
    for (const QString &name : list)
        if (!next.contains(name) && !(editing && name == *editing))
            next << name;
    // A name that is already listed moves to the end instead of appearing twice.
    next.removeAll(*text);
    next << *text;
    return next;
}

QSet<QString> toggledSelection(QSet<QString> selection, const QString &name)
{
    // remove() returns false when the name was not in the set, which is the case where it has to
    // be added.
    if (!selection.remove(name))
        selection.insert(name);
    return selection;
}

QSet<QString> selectAllToggled(const QSet<QString> &selection, const QStringList &list)
{
    const QSet<QString> all(list.begin(), list.end());
    // This is a superset test, so selected names that are no longer in the list do not prevent
    // clearing. An empty list also gives an empty selection.
    if (selection.contains(all))
        return {};
    return all;
}

QStringList withoutSelected(const QStringList &list, const QSet<QString> &selection)
{
    QStringList next;
    for (const QString &name : list)
        if (!selection.contains(name))
            next << name;
    return next;
}

QStringList movedSsid(QStringList list, int from, int to)
{
    if (from < 0 || from >= list.size())
        return list;
    // The target counts positions after the removal: moving 0 to 2 in A, B, C leaves B, C, and
    // inserting at 2 gives B, C, A. A target past the end is clamped to the end.
    const QString name = list.takeAt(from);
    list.insert(std::clamp(to, 0, int(list.size())), name);
    return list;
}

LocationPermissionFollowUp followUpFor(WifiSsidPermission answer)
{
    switch (answer) {
    case WifiSsidPermission::granted: return LocationPermissionFollowUp::none;
    case WifiSsidPermission::denied: return LocationPermissionFollowUp::showDeniedMessage;
    case WifiSsidPermission::permanentlyDenied: return LocationPermissionFollowUp::openSettings;
    }
    // Reached only by a value outside the listed enumerators.
    return LocationPermissionFollowUp::none;
}

} // namespace configrules
