/*
 * Pins down the behaviour of small helpers for text, numbers, versions, dates, collections, files,
 * network addresses and cached downloads, mostly as tables of inputs and expected answers. Tests
 * that depend on the time set a fake clock first and build their dates from it, and the one that
 * prints dates also fixes the time zone. Two tests replace a process-wide hook, the log sink or
 * the list of network interfaces, and put it back before they end. The cached-file test runs the
 * real stream logic against an in-memory source that can be told to fail.
 */
#include "fixed_time_zone.h"
#include "foundation/errors.h"
#include "foundation/fixed_list.h"
#include "foundation/utils.h"
#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {
// Makes the optional that the helpers take or return, and reads UTF-8 so that non-ASCII names can
// be compared.
std::optional<QString> t(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(Utils, TextHelpers)
{
    // Blank and absent texts are skipped, and the chosen one is trimmed.
    EXPECT_EQ(StringNullExt::takeFirstValid(t("  "), {std::nullopt, t(" x ")}), "x");
    EXPECT_EQ(StringNullExt::takeFirstValid(t(" a "), {t("b")}), "a");
    // With nothing usable the answer is an empty text, not a null one.
    EXPECT_EQ(StringNullExt::takeFirstValid(std::nullopt, {t(" "), std::nullopt}), "");

    EXPECT_TRUE(StringExtension::isUrl(QStringLiteral("https://example.com/a")));
    EXPECT_TRUE(StringExtension::isUrl(QStringLiteral("ftp://h/x")));
    // A scheme alone is not enough: file is refused, and so is http without a host.
    EXPECT_FALSE(StringExtension::isUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(StringExtension::isUrl(QStringLiteral("http://")));
    EXPECT_FALSE(StringExtension::isUrl(QStringLiteral("not a url")));
    EXPECT_TRUE(StringExtension::isSvg(QStringLiteral("a.svg")));
    // The suffix check is case-sensitive.
    EXPECT_FALSE(StringExtension::isSvg(QStringLiteral("a.SVG")));
    EXPECT_EQ(StringExtension::toMd5(QStringLiteral("abc")), "900150983cd24fb0d6963f7d28e17f72");

    const QString secret = generateRandomSecret(16);
    EXPECT_EQ(secret.size(), 16);
    // isLetterOrNumber accepts letters of any script, so the second condition narrows it to ASCII.
    for (QChar c : secret)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128);
    EXPECT_EQ(generateRandomSecret(0), "");
    const QString random = generateRandomString();
    EXPECT_GE(random.size(), 20);
    EXPECT_LE(random.size(), 200);
}

TEST(Utils, NumbersAndTimeTexts)
{
    EXPECT_EQ(NumExt::fixed(1.0), "1");
    EXPECT_EQ(NumExt::fixed(10.5), "10.5");
    // Rounds to one decimal, 100.0, and then drops the zero.
    EXPECT_EQ(NumExt::fixed(100.04), "100");
    EXPECT_EQ(NumExt::fixed(100), "100");
    // Only half of the change in scale is applied: 1.4 gives 10 * 1.2 = 12. mAp does the same but
    // does not grow past the original, so 1.4 leaves 10 while 0.8 gives 9.
    EXPECT_DOUBLE_EQ(NumExt::ap(10, 1.4), 12);
    EXPECT_DOUBLE_EQ(NumExt::mAp(10, 1.4), 10);
    EXPECT_DOUBLE_EQ(NumExt::mAp(10, 0.8), 9);

    // The unit is told from the size of the number: a ten-digit value is taken as seconds and
    // multiplied by 1000, a thirteen-digit one is already milliseconds. The sign is kept.
    EXPECT_EQ(unixEpochToMillis(1700000000), 1700000000000LL);
    EXPECT_EQ(unixEpochToMillis(1700000000123LL), 1700000000123LL);
    EXPECT_EQ(unixEpochToMillis(-1700000000), -1700000000000LL);
    // Values too large for a date are clamped, here to 100 million days after the epoch, so the
    // conversion does not overflow.
    EXPECT_EQ(dateTimeFromUnixEpoch(std::numeric_limits<qint64>::max()).millisecondsSinceEpoch(), 8640000000000000LL);

    // A negative duration shows as zero.
    EXPECT_EQ(Utils::getTimeText(-5), "00:00:00");
    // Part seconds are cut off, not rounded: 3599999 ms is 3599 whole seconds.
    EXPECT_EQ(Utils::getTimeText(3600 * 1000 - 1), "00:59:59");
    EXPECT_EQ(Utils::getTimeText(86400 * 1000), "1d 00:00:00");
    EXPECT_EQ(Utils::getTimeText((86400 + 3661) * 1000LL), "1d 01:01:01");
}

TEST(Utils, VersionComparisonTable)
{
    struct Case {
        const char *a;
        const char *b;
        // Empty when either side cannot be read as a version, which is different from equal.
        std::optional<int> expected;
    };
    // Leading v letters, outer spaces and a suffix such as -beta are ignored, missing parts count
    // as zero, and a fourth part is not compared. Build numbers after the plus compare as numbers,
    // so 4 is below 10; one that is not a number counts as none.
    const Case cases[] = {
        {"V1.2", "1.2.0", 0},       {"1.2.3+4", "1.2.3+10", -1}, {"1.10.0", "1.9.9", 1},     {"beta", "1.0", std::nullopt},
        {"", "1.0", std::nullopt},  {"vv2.0-beta", "2", 0},      {"1.2.3.9", "1.2.3", 0},    {"1.2.3+x", "1.2.3", 0},
        {" 2.0.1 ", "2.0.0+99", 1}, {"1", "1.0.1", -1},          {"1.0.0", "+5", std::nullopt},
    };
    for (const auto &c : cases) {
        // Names the failing pair, since every row shares the same check line.
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Utils::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected);
    }
}

TEST(Utils, LabelsDispositionLocaleAndFlags)
{
    EXPECT_EQ(Utils::getOverwriteLabel(QStringLiteral("Home")), "Home(1)");
    EXPECT_EQ(Utils::getOverwriteLabel(QStringLiteral("Home(9)")), "Home(10)");
    EXPECT_EQ(Utils::getOverwriteLabel(QStringLiteral("Home(100)")), "Home(101)");
    // Twenty nines do not fit in 64 bits, so the number must not pass through a normal integer
    // type.
    EXPECT_EQ(Utils::getOverwriteLabel(QStringLiteral("H(99999999999999999999)")), "H(100000000000000000000)");
    // A group that is not all digits belongs to the name, so a new counter goes after it.
    EXPECT_EQ(Utils::getOverwriteLabel(QStringLiteral("Home (x)")), "Home (x)(1)");
    // The trailing group is read as a number: leading zeros go.
    EXPECT_EQ(Utils::getOverwriteLabel(QStringLiteral("Work(007)")), "Work(8)");
    EXPECT_EQ(Utils::getOverwriteLabel(QStringLiteral("Work(0)")), "Work(1)");
    EXPECT_EQ(Utils::getOverwriteLabel(QStringLiteral("Work(000)")), "Work(1)");
    EXPECT_EQ(Utils::getOverwriteLabel(QStringLiteral("Work(0999)")), "Work(1000)");

    // The filename* form is percent-decoded as UTF-8 and chosen over the plain one.
    EXPECT_EQ(Utils::getFileNameForDisposition(
                  QStringLiteral("attachment; filename*=UTF-8''%E9%85%8D%E7%BD%AE.yaml; filename=\"plain.yaml\"")),
              t("配置.yaml"));
    // The parameter name matches in any case, and a semicolon inside quotes does not end the
    // value.
    EXPECT_EQ(Utils::getFileNameForDisposition(QStringLiteral("attachment; FileName=\"a;b.yaml\"")), t("a;b.yaml"));
    EXPECT_EQ(Utils::getFileNameForDisposition(QStringLiteral("attachment; filename=plain.yaml")), t("plain.yaml"));
    EXPECT_EQ(Utils::getFileNameForDisposition(QStringLiteral("attachment")), std::nullopt);
    EXPECT_EQ(Utils::getFileNameForDisposition(std::nullopt), std::nullopt);

    EXPECT_EQ(Utils::getLocaleForString(t("zh_CN"))->territory(), QLocale::China);
    // With three parts the middle one is the script; with two the second is the territory. Four
    // parts are refused below.
    EXPECT_EQ(Utils::getLocaleForString(t("zh_Hant_TW"))->script(), QLocale::TraditionalHanScript);
    EXPECT_EQ(Utils::getLocaleForString(t("en"))->language(), QLocale::English);
    EXPECT_FALSE(Utils::getLocaleForString(t("a_b_c_d")));
    EXPECT_FALSE(Utils::getLocaleForString(std::nullopt));

    EXPECT_EQ(Utils::getTrayIconPath(TrayIconColor::default_), "assets/images/icon.png");
    EXPECT_EQ(Utils::getTrayIconPath(TrayIconColor::green), "assets/images/icon_green.png");

    // Numbers are cut to whole ones, so 1.9 counts as 1. Strings are trimmed and compared without
    // case.
    for (const char *yes : {"true", "1", "1.9", "\" TRUE \"", "\"1\""})
        EXPECT_TRUE(Utils::parseForceUpdateFlag(Json::parse(yes))) << yes;
    // Only 1 counts as yes, not every non-zero number.
    for (const char *no : {"false", "0", "2", "null", "\"yes\"", "[]"})
        EXPECT_FALSE(Utils::parseForceUpdateFlag(Json::parse(no))) << no;
}

TEST(Utils, LastUpdateTimeAgo)
{
    // The date texts below are in local time, so the zone is fixed to make them the same on every
    // machine.
    FixedTimeZone zone("Asia/Shanghai");
    FakeClock clock(1'700'000'000'000LL);
    using U = DateTimeExtension::TimeAgo::Unit;
    // Takes an age in milliseconds; a negative one gives a time in the future.
    const auto ago = [](qint64 ms) { return DateTimeExtension::lastUpdateTimeAgo(DateTime::now().addMilliseconds(-ms)); };
    EXPECT_EQ(ago(59'000), (DateTimeExtension::TimeAgo{U::justNow, 0}));
    EXPECT_EQ(ago(61'000), (DateTimeExtension::TimeAgo{U::minutesAgo, 1}));
    EXPECT_EQ(ago(2 * 3600'000LL), (DateTimeExtension::TimeAgo{U::hoursAgo, 2}));
    EXPECT_EQ(ago(3 * 86400'000LL), (DateTimeExtension::TimeAgo{U::daysAgo, 3}));
    // 65 days hold two whole months; the remainder is dropped.
    EXPECT_EQ(ago(65 * 86400'000LL), (DateTimeExtension::TimeAgo{U::monthsAgo, 2}));
    EXPECT_EQ(ago(400 * 86400'000LL), (DateTimeExtension::TimeAgo{U::yearsAgo, 1}));
    // A time in the future, for example after the clock was set back, counts as just now.
    EXPECT_EQ(ago(-3600'000LL), (DateTimeExtension::TimeAgo{U::justNow, 0}));
    // The epoch itself stands for no known time, not for an age of decades.
    EXPECT_EQ(DateTimeExtension::lastUpdateTimeAgo(DateTime::fromMillisecondsSinceEpoch(0)).unit, U::unknown);

    // A local type is accepted here, so the description helper is a template that needs only these
    // methods and no common base class.
    struct Texts {
        QString unknown() const { return QStringLiteral("?"); }
        QString justNow() const { return QStringLiteral("now"); }
        QString yearsAgo(int n) const { return QStringLiteral("%1y").arg(n); }
        QString monthsAgo(int n) const { return QStringLiteral("%1mo").arg(n); }
        QString daysAgo(int n) const { return QStringLiteral("%1d").arg(n); }
        QString hoursAgo(int n) const { return QStringLiteral("%1h").arg(n); }
        QString minutesAgo(int n) const { return QStringLiteral("%1m").arg(n); }
    };
    EXPECT_EQ(DateTimeExtension::getLastUpdateTimeDesc(DateTime::now().addMilliseconds(-61'000), Texts{}), "1m");

    // 1700000000000 ms is 2023-11-15 06:13:20 in UTC+8.
    EXPECT_EQ(DateTimeExtension::show(DateTime::now()), "2023-11-15");
    EXPECT_EQ(DateTimeExtension::showFull(DateTime::now()), "2023-11-15 06:13:20");
    EXPECT_TRUE(DateTimeExtension::isBeforeNow(DateTime::now().addMilliseconds(-1)));
    // The comparison is strict. Both readings are equal because the fake clock stands still
    // between them.
    EXPECT_FALSE(DateTimeExtension::isBeforeNow(DateTime::now()));
}

TEST(Utils, Collections)
{
    const QList<int> list{1, 2, 3};
    // The matching element is replaced in place. Without a match, as below, the new value goes to
    // the front.
    EXPECT_EQ(ListExt::copyAndPut(list, 9, [](int v) { return v == 2; }), (QList<int>{1, 9, 3}));
    EXPECT_EQ(ListExt::copyAndPut(list, 9, [](int v) { return v == 7; }), (QList<int>{9, 1, 2, 3}));
    EXPECT_EQ(list, (QList<int>{1, 2, 3}));
    // The second index is the position in the finished list: 1 moves from index 0 to index 2.
    EXPECT_EQ(ListExt::copyAndReorder(list, 0, 2), (QList<int>{2, 3, 1}));
    EXPECT_EQ(ListExt::safeLast(QList<int>{}, -1), -1);
    QList<int> longer{1, 2, 3, 4};
    // Cuts from the front and keeps the last two, the newest ones if items are appended.
    ListExt::truncate(longer, 2);
    EXPECT_EQ(longer, (QList<int>{3, 4}));
    EXPECT_EQ(IterableExt::separated(list, 0), (QList<int>{1, 0, 2, 0, 3}));
    QSet<int> set{1};
    // Works as a toggle: 1 was present and goes, 2 was absent and comes.
    SetExt::addOrRemove(set, 1);
    SetExt::addOrRemove(set, 2);
    EXPECT_EQ(set, (QSet<int>{2}));
    // The key exists but has no value, which must count as not cached yet.
    QMap<QString, std::optional<int>> cache{{QStringLiteral("a"), std::nullopt}};
    int builds = 0;
    EXPECT_EQ(MapExt::updateCacheValue(cache, QStringLiteral("a"), [&] { return ++builds; }), 1);
    EXPECT_EQ(MapExt::updateCacheValue(cache, QStringLiteral("a"), [&] { return ++builds; }), 1);
    // The second call returned the stored value without running the builder.
    EXPECT_EQ(builds, 1);

    // Input that is not an object becomes an empty object, not an error.
    EXPECT_EQ(normalizeStringKeyMap(Json::parse("[1]")), Json::object());
    const Json nested = Json::parse(R"({"a":{"b":[{"c":1},2]},"d":null})");
    EXPECT_EQ(normalizeStringKeyMap(nested), nested);
}

TEST(Utils, DecodeOrRestoreDefaultLogsOnce)
{
    QStringList lines;
    commonPrint().setSink([&](LogLevel level, const QString &line) {
        if (level == LogLevel::warning)
            lines << line;
    });
    // The successful decode must log nothing; the single line expected below comes from the
    // failing one.
    const int ok = decodeOrRestoreDefault(QStringLiteral("x"), [] { return 1; }, [] { return 2; });
    const int restored = decodeOrRestoreDefault(
        QStringLiteral("app settings"), []() -> int { throw MessageException(QStringLiteral("boom")); }, [] { return 2; });
    QCoreApplication::processEvents(); // the logger hands lines over from a queued call
    // The sink captures a local list, so it has to go before the ASSERT below can leave the test
    // early.
    commonPrint().setSink(nullptr);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(restored, 2);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Discarded damaged app settings and restored defaults: boom"))) << lines[0].toStdString();
}

TEST(Utils, Files)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    const QString nested = base + QStringLiteral("/a/b/c.txt");
    // The folders a and b do not exist yet, so the write has to create them.
    FileExt::safeWriteAsString(nested, QStringLiteral("hello"));
    // Shorter than the first text, so leftovers of "hello" would show if the file were not emptied
    // first.
    FileExt::safeWriteAsString(nested, QStringLiteral("hi"));
    QFile f(nested);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "hi");
    f.close();

    const auto info = FileExt::getFileInfo(nested);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->size, 2);
    EXPECT_TRUE(info->lastModified);
    EXPECT_FALSE(FileExt::getFileInfo(base + QStringLiteral("/missing")));

    FileExt::safeCopy(nested, base + QStringLiteral("/x/y/copy.txt"));
    EXPECT_EQ(FileExt::getFileInfo(base + QStringLiteral("/x/y/copy.txt"))->size, 2);
    FileExt::safeCopy(nested, base + QStringLiteral("/x/y/copy.txt")); // over an existing target
    // A missing source is created as an empty file, and nothing is copied to the target.
    FileExt::safeCopy(base + QStringLiteral("/new/src.txt"), base + QStringLiteral("/never.txt"));
    EXPECT_EQ(FileExt::getFileInfo(base + QStringLiteral("/new/src.txt"))->size, 0);
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("/never.txt")));

    // Deleting through a link removes the link only.
    const QString outside = base + QStringLiteral("/keep");
    FileExt::safeWriteAsString(outside + QStringLiteral("/k.txt"), QStringLiteral("k"));
    QFile::link(outside, base + QStringLiteral("/link"));
    safeDeletePath(base + QStringLiteral("/link"));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/k.txt")));

    // Without the recursive flag a folder that still has content is refused; the next call passes
    // true to remove it all.
    EXPECT_THROW(FileSystemEntityExt::safeDelete(base + QStringLiteral("/a")), AppException); // not empty
    FileSystemEntityExt::safeDelete(base + QStringLiteral("/a"), true);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/a")));
    // Deleting something that is already gone is not an error.
    FileSystemEntityExt::safeDelete(base + QStringLiteral("/a"));
    safeDeletePath(base + QStringLiteral("/x"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/x")));
}

TEST(Utils, LocalIpAddressPrefersWifiAndIPv4)
{
    struct Guard {
        // Passing null removes the replacement list, which refers to a local of this test and must
        // not stay for later tests.
        ~Guard() { setListNetworkInterfaces(nullptr); }
    } guard;
    QList<NetworkInterfaceInfo> interfaces;
    setListNetworkInterfaces([&](bool) { return interfaces; });
    EXPECT_EQ(getLocalIpAddress(), "");

    interfaces = {{QStringLiteral("utun3"), {QHostAddress(QStringLiteral("fd00::2"))}},
                  {QStringLiteral("en5"), {QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QStringLiteral("192.168.2.5"))}}};
    // An IPv4 address wins over IPv6 ones, even those listed before it and on another interface.
    EXPECT_EQ(getLocalIpAddress(), "192.168.2.5");
    interfaces.append({QStringLiteral("en0"), {}});
    // en0 has no address and is passed over, so the choice falls on WLAN, whose IPv6 address beats
    // the IPv4 one of en5.
    interfaces.append({QStringLiteral("WLAN"), {QHostAddress(QStringLiteral("fd00::9"))}});
    EXPECT_EQ(getLocalIpAddress(), "fd00::9"); // Wi-Fi with an address wins
    EXPECT_TRUE(NetworkInterfaceExt::isWifi({QStringLiteral("Wi-Fi 2"), {}}));
    EXPECT_FALSE(NetworkInterfaceExt::isWifi({QStringLiteral("en1"), {}}));
}

namespace {

// An in-memory cache whose lookup and download can each be made to fail, with a count of the
// downloads asked for.
class FakeCache : public CacheFileSource {
public:
    std::optional<CachedFile> cached;
    bool failLookup = false;
    bool failDownload = false;
    int downloads = 0;

    QCoro::Task<std::optional<CachedFile>> lookup(QString) override
    {
        // Thrown inside a coroutine, so the caller meets it when it awaits the lookup.
        if (failLookup)
            throw std::runtime_error("lookup");
        co_return cached;
    }
    QCoro::Task<CachedFile> download(QString url) override
    {
        // Counted before the failure, so failed attempts are included.
        ++downloads;
        if (failDownload)
            throw std::runtime_error("download");
        co_return CachedFile{QStringLiteral("/cache/") + url, std::nullopt};
    }
};

} // namespace

TEST(Utils, CachedFileStream)
{
    // Must come before the fresh and stale copies below, whose expiry times are worked out from
    // the current time.
    FakeClock clock(1'700'000'000'000LL);
    struct Case {
        const char *name;
        std::optional<CacheFileSource::CachedFile> cached;
        bool failLookup;
        bool failDownload;
        // How many files the stream hands to its callback, cached and downloaded together.
        int records;
        int downloads;
        bool firstDownload;
    };
    // Valid for another minute, while the stale copy expired 1 ms ago.
    const auto fresh = CacheFileSource::CachedFile{QStringLiteral("/c/old"), DateTime::now().addMilliseconds(60'000)};
    const auto stale = CacheFileSource::CachedFile{QStringLiteral("/c/old"), DateTime::now().addMilliseconds(-1)};
    // A stale copy is delivered at once and followed by the download, which makes two records. A
    // failed lookup is treated as nothing cached. The first-download callback runs only when a
    // download succeeds with no copy delivered before it.
    const Case cases[] = {
        {"nothing cached", std::nullopt, false, false, 1, 1, true},
        {"fresh copy", fresh, false, false, 1, 0, false},
        {"stale copy", stale, false, false, 2, 1, false},
        {"lookup fails", fresh, true, false, 1, 1, true},
        {"download fails", std::nullopt, false, true, 0, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCache cache;
        cache.cached = c.cached;
        cache.failLookup = c.failLookup;
        cache.failDownload = c.failDownload;
        int records = 0;
        bool first = false;
        // Waited on directly, so even the failed download must end the stream normally: no record
        // and no exception.
        QCoro::waitFor(CacheManagerExt::getFileStreamV2(
            cache, QStringLiteral("u"), [&](const CacheFileSource::CachedFile &) { ++records; }, [&] { first = true; }));
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(cache.downloads, c.downloads);
        EXPECT_EQ(first, c.firstDownload);
    }
}
