/*
 * Gathers helpers on top of Qt: text, number and date formatting, loosely typed JSON, header and
 * version parsing, file writes and deletes, network interface listing and a cache read that
 * refreshes stale files. The helpers keep no state of their own apart from two replaceable hooks,
 * the interface lister behind a mutex and the picker pointer. File writes pass through
 * safeWriteAsBytes and deletions through removeEntry, and both throw AppException when the system
 * refuses. The header, locale and version parsers answer nullopt for input they cannot use.
 */
#include "foundation/utils.h"
#include "foundation/file_privacy.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/local_stamp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

const QString kAlphanumeric = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// Adds one to a decimal digit string of any length, read as a number:
// leading zeros go ("007" gives "8").
QString incrementDecimal(QString digits)
{
    qsizetype zeros = 0;
    // Stops one short of the end so that a digit is left: "000" becomes "0" and then "1".
    while (zeros + 1 < digits.size() && digits[zeros] == QLatin1Char('0'))
        ++zeros;
    digits.remove(0, zeros);
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        // A nine turns to zero and the carry moves left: "199" passes through "190" and "100" to
        // "200".
        digits[i] = QLatin1Char('0');
    }
    // Reached when no digit could absorb the carry: "99" has become "00" and gives "100".
    return QLatin1Char('1') + digits;
}

} // namespace

// ---- texts ----

namespace StringExtension {

// Needs both a listed scheme and a host, so "example.com" without a scheme and "mailto:" links are
// refused.
bool isUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
        && !url.host().isEmpty();
}

bool isSvg(const QString &text)
{
    // Case-sensitive and tied to the very end: "a.SVG" and "a.svg?x=1" do not count.
    return text.endsWith(QLatin1String(".svg"));
}

QString toMd5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace StringExtension

namespace StringNullExt {

// Text of nothing but white space counts as missing. The result is trimmed, and empty when no
// candidate is left.
QString takeFirstValid(const std::optional<QString> &text, const QList<std::optional<QString>> &others)
{
    if (!isBlank(text))
        return text->trimmed();
    for (const auto &other : others)
        if (!isBlank(other))
            return other->trimmed();
    return {};
}

} // namespace StringNullExt

QString generateRandomSecret(int length)
{
    QString out;
    // Draws from the operating system's random source, unlike generateRandomString, which uses the
    // global generator. A length of zero or less gives an empty string.
    for (int i = 0; i < length; ++i)
        out += kAlphanumeric[int(QRandomGenerator::system()->bounded(quint32(kAlphanumeric.size())))];
    return out;
}

QString generateRandomString()
{
    auto *random = QRandomGenerator::global();
    // bounded(181) yields 0 to 180, so the length lies between 20 and 200.
    const int length = 20 + int(random->bounded(181));
    QString out;
    for (int i = 0; i < length; ++i) {
        // An even chance per character picks a letter or digit, or else a code point from U+4E00
        // to U+9FA5, both ends included. That range fits in one UTF-16 unit, so a single QChar
        // holds it.
        if (random->bounded(2) == 0)
            out += kAlphanumeric[int(random->bounded(quint32(kAlphanumeric.size())))];
        else
            out += QChar(char16_t(0x4E00 + random->bounded(0x9FA5 - 0x4E00 + 1)));
    }
    return out;
}

// ---- numbers ----

namespace NumExt {

double ap(double value, double textScale)
{
    // Follows half of the text scale's distance from 1: at scale 1.4 the factor is 1.2, so 10
    // becomes 12.
    return value * ((textScale - 1) * 0.5 + 1);
}

double mAp(double value, double textScale)
{
    // Same factor as ap, capped at 1, so values shrink but do not grow: 10 stays 10 at scale 1.4
    // and becomes 9 at 0.8.
    return value * std::min((textScale - 1) * 0.5 + 1, 1.0);
}

QString fixed(double value)
{
    // Rounds to one decimal, then drops a useless ending: 2.56 gives "2.6" and 10.0 gives "10".
    // The dot stops the loop before it reaches the zeros of the whole number.
    QString text = QString::number(value, 'f', 1);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace NumExt

// ---- dates ----

namespace DateTimeExtension {

QString show(const DateTime &value)
{
    return value.toString().left(10);
}

QString showFull(const DateTime &value)
{
    if (!value.isUtc()) {
        const qint64 us = value.microsecondsSinceEpoch();
        // Rounds down to whole milliseconds, since integer division would round negative times
        // towards zero: -1500 us gives -2 ms, not -1.
        return localStampText(us / 1000 - (us % 1000 < 0 ? 1 : 0));
    }
    return value.toString().left(19);
}

bool isBeforeNow(const DateTime &value)
{
    return value.isBefore(DateTime::now());
}

TimeAgo lastUpdateTimeAgo(const DateTime &value)
{
    // A year of 1970 or earlier is taken to mean that no update time is known.
    if (value.year() <= 1970)
        return {TimeAgo::Unit::unknown, 0};
    const qint64 diffUs = DateTime::now().microsecondsSinceEpoch() - value.microsecondsSinceEpoch();
    // Each division drops the remainder, and the largest unit that fits wins: 45 days read as 1
    // month, 364 days as 12 months. A time in the future gives zero or negative minutes and ends
    // as justNow.
    const qint64 minutes = diffUs / (60LL * 1000 * 1000);
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (days >= 365)
        return {TimeAgo::Unit::yearsAgo, days / 365};
    if (days >= 30)
        return {TimeAgo::Unit::monthsAgo, days / 30};
    if (days >= 1)
        return {TimeAgo::Unit::daysAgo, days};
    if (hours >= 1)
        return {TimeAgo::Unit::hoursAgo, hours};
    if (minutes < 1)
        return {TimeAgo::Unit::justNow, 0};
    return {TimeAgo::Unit::minutesAgo, minutes};
}

} // namespace DateTimeExtension

qint64 unixEpochToMillis(qint64 value)
{
    // Tells seconds from milliseconds by size: up to eleven digits are seconds, so 1700000000
    // becomes 1700000000000, while 1700000000000 passes unchanged. The bound also keeps the
    // multiplication from overflowing.
    if (value > 99999999999LL || value < -99999999999LL)
        return value;
    return value * 1000;
}

DateTime dateTimeFromUnixEpoch(qint64 value)
{
    // A hundred million days either side of the epoch, 8.64e15 ms. Even as microseconds, 8.64e18,
    // this fits in qint64.
    constexpr qint64 kLimitMs = 100000000LL * 24 * 3600 * 1000;
    return DateTime::fromMillisecondsSinceEpoch(std::clamp(unixEpochToMillis(value), -kLimitMs, kLimitMs), false);
}

// ---- loosely typed data ----

namespace {
// Calls normalizeStringKeyMap for objects, which calls back here for each value, so the recursion
// goes as deep as the data is nested. Scalars and null come back as they are.
Json normalizeJsonValue(const Json &value)
{
    if (value.is_object())
        return normalizeStringKeyMap(value);
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &item : value)
            out.push_back(normalizeJsonValue(item));
        return out;
    }
    return value;
}
} // namespace

// Builds a new object and leaves the input alone. Anything but an object gives an empty object,
// not an error.
Json normalizeStringKeyMap(const Json &value)
{
    Json out = Json::object();
    if (!value.is_object())
        return out;
    for (auto it = value.begin(); it != value.end(); ++it)
        out[it.key()] = normalizeJsonValue(it.value());
    return out;
}

// ---- Utils ----

namespace Utils {

QString getOverwriteLabel(const QString &label)
{
    // Matches a number in parentheses at the end of the label: "x" gives "x(1)", "x(9)" gives
    // "x(10)". The number stays text, so a long one cannot overflow.
    static const QRegularExpression re(QStringLiteral("\\((\\d+)\\)$"));
    const auto m = re.match(label);
    if (!m.hasMatch())
        return label + QStringLiteral("(1)");
    return label.left(m.capturedStart()) + QLatin1Char('(') + incrementDecimal(m.captured(1)) + QLatin1Char(')');
}

namespace {

// Splits a header value "value; a=b; c="d"" into lower-cased parameter names
// and their (unquoted) values.
QList<std::pair<QString, QString>> headerParameters(const QString &header)
{
    QList<std::pair<QString, QString>> params;
    // What stands before the first semicolon is the value itself and is skipped; without a
    // semicolon there are no parameters.
    qsizetype i = header.indexOf(QLatin1Char(';'));
    if (i < 0)
        return params;
    ++i;
    const qsizetype n = header.size();
    while (i < n) {
        while (i < n && (header[i] == QLatin1Char(' ') || header[i] == QLatin1Char('\t') || header[i] == QLatin1Char(';')))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && header[i] != QLatin1Char('=') && header[i] != QLatin1Char(';'))
            ++i;
        const QString name = header.mid(nameStart, i - nameStart).trimmed().toLower();
        QString value;
        if (i < n && header[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && header[i] == QLatin1Char(' '))
                ++i;
            if (i < n && header[i] == QLatin1Char('"')) {
                ++i;
                while (i < n && header[i] != QLatin1Char('"')) {
                    // A backslash makes the next character literal, so an escaped quote does not
                    // end the value. A backslash that is the last character is kept.
                    if (header[i] == QLatin1Char('\\') && i + 1 < n)
                        ++i;
                    value += header[i++];
                }
                ++i; // closing quote
                // Skips stray text up to the next semicolon. If the quote was not closed, i is now
                // n + 1, which the i < n tests here and in the outer loop allow for.
                while (i < n && header[i] != QLatin1Char(';'))
                    ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < n && header[i] != QLatin1Char(';'))
                    ++i;
                value = header.mid(valueStart, i - valueStart).trimmed();
            }
        }
        // A parameter without "=" is kept with an empty value; one without a name is dropped.
        if (!name.isEmpty())
            params.append({name, value});
    }
    return params;
}

} // namespace

std::optional<QString> getFileNameForDisposition(const std::optional<QString> &header)
{
    if (!header)
        return std::nullopt;
    const auto params = headerParameters(*header);
    for (const auto &[name, value] : params) {
        // The extended form is searched first, so it wins over a plain filename wherever the two
        // stand. "UTF-8''a%20b.txt" gives "a b.txt"; a value without two adjacent single quotes is
        // passed over.
        if (name == QLatin1String("filename*")) {
            const qsizetype first = value.indexOf(QLatin1String("''"));
            if (first >= 0) {
                QString encoded = value.mid(first + 2);
                const qsizetype second = encoded.indexOf(QLatin1String("''"));
                if (second >= 0)
                    encoded = encoded.left(second);
                return QUrl::fromPercentEncoding(encoded.toUtf8());
            }
        }
    }
    for (const auto &[name, value] : params)
        if (name == QLatin1String("filename"))
            return value;
    return std::nullopt;
}

QString getTrayIconPath(TrayIconColor color)
{
    if (color == TrayIconColor::default_)
        return QStringLiteral("assets/images/icon.png");
    return QStringLiteral("assets/images/icon_") + enumName(color) + QStringLiteral(".png");
}

std::optional<QLocale> getLocaleForString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char('_'));
    // Takes one to three parts, such as "en", "en_US" or "zh_Hans_CN". An unknown name is not
    // refused here: QLocale falls back to the C locale.
    if (parts.size() < 1 || parts.size() > 3)
        return std::nullopt;
    return QLocale(parts.join(QLatin1Char('_')));
}

QString getTimeText(qint64 milliseconds)
{
    if (milliseconds < 0)
        return QStringLiteral("00:00:00");
    // Example: 90061000 ms are 90061 s, which give "1d 01:01:01". Part seconds are dropped, and
    // the day prefix appears from 24 hours on.
    const qint64 totalSeconds = milliseconds / 1000;
    const qint64 days = totalSeconds / 86400;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString clock = two((totalSeconds / 3600) % 24) + QLatin1Char(':') + two((totalSeconds / 60) % 60) + QLatin1Char(':')
        + two(totalSeconds % 60);
    if (days == 0)
        return clock;
    return QString::number(days) + QStringLiteral("d ") + clock;
}

bool parseForceUpdateFlag(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<qint64>() == 1;
    // The fraction is cut off before comparing, so 1.9 counts as set and 2.0 does not.
    if (value.is_number_float())
        return std::trunc(value.get<double>()) == 1.0;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
        return text == QLatin1String("1") || text == QLatin1String("true");
    }
    // Null, arrays and objects count as not set.
    return false;
}

namespace {

// Fields absent from the text stay 0, so "1.2" compares equal to "1.2.0".
struct VersionParts {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    qint64 build = 0;
};

std::optional<VersionParts> parseVersionParts(const QString &input)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression leadingV(QStringLiteral("^[vV]+"));
    text.remove(leadingV);
    VersionParts parts;
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    // The build number comes off before the dotted part is read. One that is not a number counts
    // as 0 and does not make the version invalid.
    if (plus >= 0) {
        bool ok = false;
        const qint64 build = text.mid(plus + 1).trimmed().toLongLong(&ok);
        parts.build = ok ? build : 0;
        text = text.left(plus);
    }
    // Anchored at the start but not at the end, so a suffix is ignored: "1.2.3-beta" reads as
    // 1.2.3.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+(?:\\.\\d+)*)"));
    const auto m = numbers.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QStringList fields = m.captured(1).split(QLatin1Char('.'));
    qint64 *targets[] = {&parts.major, &parts.minor, &parts.patch};
    // Numbers after the third are ignored.
    for (int i = 0; i < 3 && i < fields.size(); ++i)
        *targets[i] = fields[i].toLongLong();
    return parts;
}

} // namespace

std::optional<int> compareVersions(const QString &a, const QString &b)
{
    const auto left = parseVersionParts(a);
    const auto right = parseVersionParts(b);
    if (!left || !right)
        return std::nullopt;
    const qint64 l[] = {left->major, left->minor, left->patch, left->build};
    const qint64 r[] = {right->major, right->minor, right->patch, right->build};
    // The first differing field decides, compared as numbers: "1.10.0" is above "1.9.9", and
    // "1.2.3+5" is above "1.2.3+4".
    for (int i = 0; i < 4; ++i)
        if (l[i] != r[i])
            return l[i] < r[i] ? -1 : 1;
    return 0;
}

} // namespace Utils

// ---- files ----

namespace {

void ensureParentFolder(const QString &path)
{
    // mkpath also succeeds when the folder is already there, so callers need not check first.
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        throw AppException(QStringLiteral("Cannot create folder %1").arg(parent));
}

void removeEntry(const QString &path, bool recursive)
{
    const QFileInfo info(path);
    // A link is removed itself, never what it points to.
    if (info.isSymLink() || !info.isDir()) {
        if (!QFile::remove(path))
            throw AppException(QStringLiteral("Cannot delete %1").arg(path));
        return;
    }
    // rmdir refuses a folder that still has entries, so without recursive such a folder raises the
    // exception below.
    const bool ok = recursive ? QDir(path).removeRecursively() : QDir().rmdir(path);
    if (!ok)
        throw AppException(QStringLiteral("Cannot delete %1").arg(path));
}

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone; the second test lets such
    // a link be deleted too.
    return info.exists() || info.isSymLink();
}

} // namespace

namespace FileSystemEntityExt {

void safeDelete(const QString &path, bool recursive)
{
    // A path that is already gone is no error.
    if (entryExists(path))
        removeEntry(path, recursive);
}

} // namespace FileSystemEntityExt

void safeDeletePath(const QString &path)
{
    if (entryExists(path))
        removeEntry(path, true);
}

namespace FileExt {

// The checks run in order: access is narrowed before the first byte is written, and commit() puts
// the new file in place last. If a step fails, the uncommitted QSaveFile is discarded and an
// existing target keeps its content.
QString safeWriteAsBytes(const QString &path, const QByteArray &bytes)
{
    // The temporary file is created beside the target, so the folder has to exist before open().
    ensureParentFolder(path);
    // Written to a temporary file and renamed, so a failed write never leaves
    // a half-written file behind.
    QSaveFile file(path);
    // What the program stores may hold secrets: owner-only whatever the umask.
    if (!file.open(QIODevice::WriteOnly) || !FilePrivacy::restrictToOwner(file) || file.write(bytes) != bytes.size() ||
        !file.commit())
        throw AppException(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return path;
}

QString safeWriteAsString(const QString &path, const QString &text)
{
    return safeWriteAsBytes(path, text.toUtf8());
}

void safeCopy(const QString &path, const QString &target)
{
    // A missing source is created empty, and the target is then left untouched.
    if (!QFileInfo::exists(path)) {
        safeWriteAsBytes(path, {});
        return;
    }
    ensureParentFolder(target);
    // QFile::copy does not overwrite, so an existing target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw AppException(QStringLiteral("Cannot replace %1").arg(target));
    if (!QFile::copy(path, target))
        throw AppException(QStringLiteral("Cannot copy %1 to %2").arg(path, target));
}

std::optional<FileStat> getFileInfo(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    FileStat stat;
    stat.size = info.size();
    const QDateTime modified = info.lastModified();
    // A modification date before 1971 leaves lastModified as FileStat sets it, in line with
    // lastUpdateTimeAgo, which reads 1970 as unknown.
    if (modified.isValid() && modified.date().year() >= 1971)
        stat.lastModified = DateTime::fromQDateTime(modified);
    return stat;
}

} // namespace FileExt

// ---- network interfaces ----

namespace {

// Guards g_listInterfaces, the replacement lister; while that is empty the platform's own list is
// used.
std::mutex g_interfacesMutex;
ListNetworkInterfaces g_listInterfaces;

QList<NetworkInterfaceInfo> platformInterfaces(bool includeLoopback)
{
    QList<NetworkInterfaceInfo> out;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!includeLoopback && (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        NetworkInterfaceInfo info;
        info.name = iface.name();
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            info.addresses.append(entry.ip());
        out.append(info);
    }
    return out;
}

} // namespace

QList<NetworkInterfaceInfo> listNetworkInterfaces(bool includeLoopback)
{
    ListNetworkInterfaces fn;
    {
        // The function is copied under the lock and called outside it, so a slow lister holds up
        // nobody, and one that calls setListNetworkInterfaces does not deadlock.
        std::lock_guard lock(g_interfacesMutex);
        fn = g_listInterfaces;
    }
    return fn ? fn(includeLoopback) : platformInterfaces(includeLoopback);
}

// Passing an empty function brings back the platform's list.
void setListNetworkInterfaces(ListNetworkInterfaces fn)
{
    std::lock_guard lock(g_interfacesMutex);
    g_listInterfaces = std::move(fn);
}

namespace NetworkInterfaceExt {

bool isWifi(const NetworkInterfaceInfo &info)
{
    const QString name = info.name.toLower();
    // "wlan" and "wi-fi" may stand anywhere in the name, but "en0" and "eth0" must match whole, so
    // "eth01" does not count.
    return name.contains(QLatin1String("wlan")) || name.contains(QLatin1String("wi-fi")) || name == QLatin1String("en0")
        || name == QLatin1String("eth0");
}

bool includesIPv4(const NetworkInterfaceInfo &info)
{
    return std::any_of(info.addresses.begin(), info.addresses.end(),
                       [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
}

} // namespace NetworkInterfaceExt

QString getLocalIpAddress()
{
    QList<NetworkInterfaceInfo> interfaces = listNetworkInterfaces(false);
    // Puts interfaces that isWifi accepts first, then those with an IPv4 address; the stable sort
    // keeps the listed order among equals. The name outranks the address type: wlan0 with just
    // IPv6 comes before eth1 with IPv4.
    std::stable_sort(interfaces.begin(), interfaces.end(), [](const NetworkInterfaceInfo &a, const NetworkInterfaceInfo &b) {
        const bool wa = NetworkInterfaceExt::isWifi(a);
        const bool wb = NetworkInterfaceExt::isWifi(b);
        if (wa != wb)
            return wa;
        return NetworkInterfaceExt::includesIPv4(a) && !NetworkInterfaceExt::includesIPv4(b);
    });
    for (const auto &iface : interfaces) {
        if (iface.addresses.isEmpty())
            continue;
        QList<QHostAddress> addresses = iface.addresses;
        // Within the chosen interface IPv4 addresses move to the front, so an IPv6 address is
        // returned when there is no IPv4 one.
        std::stable_sort(addresses.begin(), addresses.end(), [](const QHostAddress &a, const QHostAddress &b) {
            return a.protocol() == QAbstractSocket::IPv4Protocol && b.protocol() != QAbstractSocket::IPv4Protocol;
        });
        QHostAddress first = addresses.first();
        // Drops the interface suffix of link-local IPv6 addresses: "fe80::1%wlan0" prints as
        // "fe80::1".
        first.setScopeId(QString());
        return first.toString();
    }
    return {};
}

// ---- seams ----

namespace {
// Null until setPicker is called. The pointer is not owned: replacing it deletes nothing, so
// whoever sets it must keep the object alive while it is in use.
Picker *g_picker = nullptr;
} // namespace

Picker *picker()
{
    return g_picker;
}

void setPicker(Picker *p)
{
    g_picker = p;
}

std::optional<QString> Picker::saveFileWithPath(const QString &fileName, const QString &path)
{
    // Uses up the file at path: it is offered to saveFile as bytes and then deleted, whether the
    // user chose a place, cancelled or the save failed. A missing file is created and offered as
    // empty content.
    if (!QFileInfo::exists(path))
        FileExt::safeWriteAsBytes(path, {});
    QFile file(path);
    QByteArray bytes;
    // If the file cannot be opened, the bytes stay empty and the save still goes ahead.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    file.close();
    std::optional<QString> chosen;
    try {
        chosen = saveFile(fileName, bytes);
    } catch (...) {
        FileSystemEntityExt::safeDelete(path);
        throw;
    }
    FileSystemEntityExt::safeDelete(path);
    return chosen;
}

namespace CacheManagerExt {

// Calls onFile up to twice: with the cached file at once, then with a fresh one if the cached file
// has expired. The cache is held by reference and must outlive the task; the URL and callbacks are
// copied into the coroutine.
QCoro::Task<void> getFileStreamV2(CacheFileSource &cache, QString url, std::function<void(const CacheFileSource::CachedFile &)> onFile,
                                  std::function<void()> onFirstDownload)
{
    std::optional<CacheFileSource::CachedFile> cached;
    try {
        cached = co_await cache.lookup(url);
    } catch (...) {
        // A failed lookup is handled as a miss, so the download below still gets its chance.
        cached.reset();
    }
    if (cached)
        onFile(*cached);
    // A cached file without an expiry time counts as current and is not downloaded again.
    const bool expired = cached && cached->validTill && DateTimeExtension::isBeforeNow(*cached->validTill);
    if (!cached || expired) {
        try {
            const auto fresh = co_await cache.download(url);
            onFile(fresh);
            // Runs after a first download, not after a refresh. Exceptions from both callbacks
            // inside this try are swallowed like a failed download, whereas one from onFile with
            // the cached file reaches the caller.
            if (!cached && onFirstDownload)
                onFirstDownload();
        } catch (...) {
            // A failed download only means one record fewer.
        }
    }
}

} // namespace CacheManagerExt
