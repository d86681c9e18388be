#pragma once
// Small shared helpers on texts, numbers, dates, collections, loosely typed
// JSON, versions, files and network interfaces. Each group is named after the
// type it acts on (StringExtension, NumExt, ...); the rest live in Utils.

#include "foundation/date_time.h"
#include "foundation/json.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "enums/enums.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

// The tolerant reading of one stored block: the result of decode, or, when
// decode fails in any way, one warning "Discarded damaged <label> and restored
// defaults: <error>" and the result of restore.
template <typename Decode, typename Restore>
auto decodeOrRestoreDefault(const QString &label, Decode &&decode, Restore &&restore) -> decltype(decode())
{
    try {
        return decode();
    } catch (...) {
        commonPrint().log(QStringLiteral("Discarded damaged ") + label + QStringLiteral(" and restored defaults: ")
                              + compactError(std::current_exception()),
                          LogLevel::warning);
    }
    return restore();
}

// ---- texts ----

namespace StringExtension {
// A URI with scheme http, https or ftp and a non-empty host.
bool isUrl(const QString &text);
// Ends with ".svg" (exact case).
bool isSvg(const QString &text);
// MD5 of the UTF-8 bytes, 32 lower-case hex digits.
QString toMd5(const QString &text);
} // namespace StringExtension

namespace StringNullExt {
// The text trimmed when present and not blank; else the first such entry of
// others, trimmed; else "".
QString takeFirstValid(const std::optional<QString> &text, const QList<std::optional<QString>> &others = {});
} // namespace StringNullExt

// length characters from [a-zA-Z0-9], drawn by the secure random generator.
QString generateRandomSecret(int length);
// 20 to 200 characters, each a letter/digit or a CJK ideograph (test log lines).
QString generateRandomString();

// ---- numbers ----

namespace NumExt {
// The value times ((textScale - 1) * 0.5 + 1).
double ap(double value, double textScale);
// The same, never larger than the value itself.
double mAp(double value, double textScale);
// One decimal, trailing zeros and a trailing "." dropped: 1.0 -> "1", 100.04 -> "100".
QString fixed(double value);
} // namespace NumExt

// ---- dates ----

namespace DateTimeExtension {
// "yyyy-MM-dd".
QString show(const DateTime &value);
// "yyyy-MM-dd HH:mm:ss" (the stamp of log lines).
QString showFull(const DateTime &value);
bool isBeforeNow(const DateTime &value);

// How long ago a time lies, as the unit of its localised text and a count.
struct TimeAgo {
    enum class Unit { unknown, yearsAgo, monthsAgo, daysAgo, hoursAgo, minutesAgo, justNow };
    Unit unit = Unit::unknown;
    qint64 count = 0;
    bool operator==(const TimeAgo &) const = default;
};
TimeAgo lastUpdateTimeAgo(const DateTime &value);

// The localised text of lastUpdateTimeAgo; texts has the methods unknown(),
// justNow(), yearsAgo(n), monthsAgo(n), daysAgo(n), hoursAgo(n), minutesAgo(n).
template <typename Texts>
QString getLastUpdateTimeDesc(const DateTime &value, const Texts &texts)
{
    const TimeAgo ago = lastUpdateTimeAgo(value);
    switch (ago.unit) {
    case TimeAgo::Unit::unknown: return texts.unknown();
    case TimeAgo::Unit::yearsAgo: return texts.yearsAgo(int(ago.count));
    case TimeAgo::Unit::monthsAgo: return texts.monthsAgo(int(ago.count));
    case TimeAgo::Unit::daysAgo: return texts.daysAgo(int(ago.count));
    case TimeAgo::Unit::hoursAgo: return texts.hoursAgo(int(ago.count));
    case TimeAgo::Unit::minutesAgo: return texts.minutesAgo(int(ago.count));
    case TimeAgo::Unit::justNow: break;
    }
    return texts.justNow();
}
} // namespace DateTimeExtension

// A magnitude above 99999999999 is milliseconds already; anything else seconds.
qint64 unixEpochToMillis(qint64 value);
// Local time of unixEpochToMillis(value), clamped to +-100 000 000 days.
DateTime dateTimeFromUnixEpoch(qint64 value);

// ---- collections ----

namespace ListExt {
// Removes the oldest items (from the front) until at most maxLength remain;
// a maxLength of 0 means unbounded.
template <typename Container>
void truncate(Container &list, qsizetype maxLength)
{
    if (maxLength <= 0)
        return;
    const auto size = qsizetype(list.size());
    if (size > maxLength)
        list.erase(list.begin(), list.begin() + (size - maxLength));
}
// A copy with the first entry passing test replaced by item, or item put first.
template <typename T, typename Test>
QList<T> copyAndPut(const QList<T> &list, const T &item, Test &&test)
{
    QList<T> out = list;
    for (auto &entry : out)
        if (test(entry)) {
            entry = item;
            return out;
        }
    out.prepend(item);
    return out;
}
// A copy with the entry at oldIndex moved to newIndex (counted after removal).
template <typename T>
QList<T> copyAndReorder(const QList<T> &list, qsizetype oldIndex, qsizetype newIndex)
{
    QList<T> out = list;
    T item = out.takeAt(oldIndex);
    out.insert(newIndex, std::move(item));
    return out;
}
// The last entry, or fallback for an empty list.
template <typename T>
T safeLast(const QList<T> &list, const T &fallback = T())
{
    return list.isEmpty() ? fallback : list.last();
}
} // namespace ListExt

namespace MapExt {
// Stores builder() under key when it is missing (or holds nothing); returns the value under key.
template <typename K, typename V, typename Builder>
V updateCacheValue(QMap<K, std::optional<V>> &map, const K &key, Builder &&builder)
{
    auto it = map.find(key);
    if (it == map.end() || !it.value())
        it = map.insert(key, builder());
    return *it.value();
}
template <typename K, typename V, typename Builder>
V updateCacheValue(QMap<K, V> &map, const K &key, Builder &&builder)
{
    auto it = map.find(key);
    if (it == map.end())
        it = map.insert(key, builder());
    return it.value();
}
} // namespace MapExt

namespace IterableExt {
// The entries with separator between each two neighbours.
template <typename T>
QList<T> separated(const QList<T> &list, const T &separator)
{
    QList<T> out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(list[i]);
    }
    return out;
}
} // namespace IterableExt

namespace SetExt {
// Removes value when present, else adds it.
template <typename T>
void addOrRemove(QSet<T> &set, const T &value)
{
    if (!set.remove(value))
        set.insert(value);
}
} // namespace SetExt

// ---- loosely typed data ----

// A copy with text keys; anything but an object gives an empty object.
Json normalizeStringKeyMap(const Json &value);

// ---- Utils ----

namespace Utils {
// "Home" -> "Home(1)", "Home(9)" -> "Home(10)".
QString getOverwriteLabel(const QString &label);
// The file name of a "content-disposition" value ("filename*" preferred).
std::optional<QString> getFileNameForDisposition(const std::optional<QString> &header);
QString getTrayIconPath(TrayIconColor color);
// "zh", "zh_CN", "zh_Hans_CN"; nothing for anything else.
std::optional<QLocale> getLocaleForString(const std::optional<QString> &text);
// "00:59:59", "1d 01:01:01"; "00:00:00" for negative values.
QString getTimeText(qint64 milliseconds);
// true for true, a number whose whole part is 1, or the text "1"/"true".
bool parseForceUpdateFlag(const Json &value);
// -1, 0 or 1; nothing when either side cannot be read.
std::optional<int> compareVersions(const QString &a, const QString &b);
} // namespace Utils

// ---- files ----

struct FileStat {
    qint64 size = 0;
    // Absent when unreadable or before 1971.
    std::optional<DateTime> lastModified;
    bool operator==(const FileStat &) const = default;
};

namespace FileSystemEntityExt {
// Deletes the file or folder when it exists (a folder's contents only when recursive).
void safeDelete(const QString &path, bool recursive = false);
} // namespace FileSystemEntityExt

// A folder is deleted with its contents, anything else as a file.
void safeDeletePath(const QString &path);

namespace FileExt {
// Creates the file (and its folders) when missing, then replaces its content.
// Throws AppException on failure.
QString safeWriteAsString(const QString &path, const QString &text);
QString safeWriteAsBytes(const QString &path, const QByteArray &bytes);
// Copies the file over target (creating it and its folders); a missing source
// is created empty and nothing is copied.
void safeCopy(const QString &path, const QString &target);
// Size and last-modified time; nothing when the file does not exist.
std::optional<FileStat> getFileInfo(const QString &path);
} // namespace FileExt

// ---- network interfaces ----

struct NetworkInterfaceInfo {
    QString name;
    QList<QHostAddress> addresses;
};

// Lists the machine's interfaces (without loopback unless asked). Replaceable
// for tests through setListNetworkInterfaces (nullptr restores the default).
using ListNetworkInterfaces = std::function<QList<NetworkInterfaceInfo>(bool includeLoopback)>;
QList<NetworkInterfaceInfo> listNetworkInterfaces(bool includeLoopback = false);
void setListNetworkInterfaces(ListNetworkInterfaces fn);

namespace NetworkInterfaceExt {
bool isWifi(const NetworkInterfaceInfo &info);
bool includesIPv4(const NetworkInterfaceInfo &info);
} // namespace NetworkInterfaceExt

// The address shown on the dashboard: Wi-Fi first, then interfaces with IPv4;
// the first address (IPv4 first) of the first interface that has one; "" else.
QString getLocalIpAddress();

// ---- seams the views implement ----

// The platform's file dialogs.
class Picker {
public:
    struct PickedFile {
        QString name;
        QString path;
    };
    virtual ~Picker() = default;
    // One file of any type; nothing when cancelled.
    virtual std::optional<PickedFile> pickerFile() = 0;
    // Save dialog proposing fileName in the downloads folder; the chosen location or nothing.
    virtual std::optional<QString> saveFile(const QString &fileName, const QByteArray &bytes) = 0;
    // Offers the file at path (created empty when missing) for saving, then deletes it.
    std::optional<QString> saveFileWithPath(const QString &fileName, const QString &path);
};
Picker *picker();
void setPicker(Picker *picker);

// The download cache behind cached images (the views implement it).
class CacheFileSource {
public:
    struct CachedFile {
        QString path;
        // When the cached copy expires; absent: never.
        std::optional<DateTime> validTill;
    };
    virtual ~CacheFileSource() = default;
    virtual QCoro::Task<std::optional<CachedFile>> lookup(QString url) = 0;
    // Downloads into the cache; throws on failure.
    virtual QCoro::Task<CachedFile> download(QString url) = 0;
};

namespace CacheManagerExt {
// Emits at most two records: the cached file (when any), then a fresh
// download when nothing was cached or the cached copy expired; after a
// download with nothing cached before, onFirstDownload is called. Failures only
// mean fewer records. The task ends when the stream closes.
QCoro::Task<void> getFileStreamV2(CacheFileSource &cache, QString url,
                                  std::function<void(const CacheFileSource::CachedFile &)> onFile,
                                  std::function<void()> onFirstDownload = {});
} // namespace CacheManagerExt
