/*
 * Runs the preference store against real files in temporary folders: typed values, atomic
 * replacement, recovery from damage, and the readers of JSON kept as text. A test acts through one
 * Preferences object and then looks at the file itself, or opens a second object on the same
 * folder to see what was persisted. Failures are brought about through the operating system, with
 * descriptor limits, the umask, and blocked or deleted folders. Limits and umask belong to the
 * whole process, so they are put back afterwards. Log captures are opened ahead of the step whose
 * messages count.
 */
#include "common/preferences.h"

#include "prefs_test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {

// A small record type to hand to getSystemDnsRecord as its template argument. Fields other than
// service are ignored, and a missing or non-text service gives nullopt instead of an exception.
struct DnsRecord {
    QString service;
    static std::optional<DnsRecord> fromJson(const Json &j)
    {
        // The order matters: operator[] on a const object requires the key to exist, so contains
        // has to come first.
        if (!j.is_object() || !j.contains("service") || !j["service"].is_string())
            return std::nullopt;
        return DnsRecord{j["service"].get<QString>()};
    }
};

// Tells a replaced file from an untouched one. A failed stat gives 0, so check for 0 before
// comparing, or two failures would look like the same file.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
}

// The mask drops the file type bits: a regular file with st_mode 0100600 gives 0600. The value for
// a failed stat lies outside the mask and equals no real mode.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

class PreferencesStore : public ::testing::Test {
protected:
    QString storePath() const { return dir.filePath(QString::fromLatin1(Preferences::kFileName)); }
    // A failed ASSERT leaves just this helper, not the test that called it. The bytes are flushed
    // when the QFile goes out of scope, so a store opened afterwards reads them all.
    void writeStoreFile(const QByteArray &bytes) const
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    Json readStoreFile() const
    {
        QFile file(storePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return json::parse(file.readAll());
    }
    static QString prefsPath(const QString &folder) { return QDir(folder).filePath(QString::fromLatin1(Preferences::kFileName)); }
    // These are copies of the config text alone. A store file that is damaged as a whole is set
    // aside under another name, shared_preferences.damaged-*.json.
    QStringList damagedCopies() const { return QDir(dir.path()).entryList({QStringLiteral("config.damaged-*.txt")}, QDir::Files); }

    QTemporaryDir dir;
};

TEST_F(PreferencesStore, ValuesSurviveReopeningAndKeepTheirTypes)
{
    {
        // The inner scope ends this object before the next one opens the same folder, so the later
        // reads rest on what reached the file.
        Preferences prefs(dir.path());
        ASSERT_TRUE(prefs.isInit());
        EXPECT_TRUE(prefs.setString(QStringLiteral("s"), QStringLiteral("text ü")));
        EXPECT_TRUE(prefs.setBool(QStringLiteral("b"), true));
        // The number is 2^58 + 1, far above the 2^53 up to which a double holds every integer. A
        // detour through floating point would bring it back ending in 744.
        EXPECT_TRUE(prefs.setInt(QStringLiteral("last_token_refresh_at"), 288230376151711745LL));
        EXPECT_TRUE(prefs.setString(QStringLiteral("gone"), QStringLiteral("x")));
        EXPECT_TRUE(prefs.remove(QStringLiteral("gone")));
    }
    Preferences reopened(dir.path());
    EXPECT_EQ(reopened.getString(QStringLiteral("s")), QStringLiteral("text ü"));
    EXPECT_EQ(reopened.getBool(QStringLiteral("b")), true);
    EXPECT_EQ(reopened.getInt(QStringLiteral("last_token_refresh_at")), 288230376151711745LL);
    EXPECT_EQ(reopened.getString(QStringLiteral("gone")), std::nullopt);
    // A value of another type reads as none rather than as a converted value.
    EXPECT_EQ(reopened.getString(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(reopened.getInt(QStringLiteral("s")), std::nullopt);
    // Keys come back in the order they were first set; sorted, b would stand before s.
    EXPECT_EQ(reopened.keys(), (QStringList{QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("last_token_refresh_at")}));
    // The store is readable by its owner only.
    EXPECT_EQ(QFile::permissions(storePath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // Nothing but the store file is left behind by the atomic writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(Preferences::kFileName)});
}

TEST_F(PreferencesStore, AValueSetAgainUnchangedLeavesTheFileAloneAndAnyChangeRewritesIt)
{
    Preferences prefs(dir.path());
    ASSERT_TRUE(prefs.setBool(QStringLiteral("flag"), true));
    ASSERT_TRUE(prefs.setInt(QStringLiteral("count"), 1));
    ASSERT_TRUE(prefs.setString(QStringLiteral("name"), QStringLiteral("a")));
    // Each write replaces the file (a new inode): an unchanged one keeps it.
    const ino_t written = inodeOf(storePath());
    ASSERT_NE(written, ino_t(0));
    // The setters return true although nothing is written: the result says that the store holds
    // the value, not that the file was touched.
    EXPECT_TRUE(prefs.setBool(QStringLiteral("flag"), true));
    EXPECT_TRUE(prefs.setInt(QStringLiteral("count"), 1));
    EXPECT_TRUE(prefs.setString(QStringLiteral("name"), QStringLiteral("a")));
    EXPECT_EQ(inodeOf(storePath()), written);

    struct Change {
        const char *what;
        std::function<bool()> set;
    };
    // The changes are kept as functions so that the loop can take the inode right before each one
    // runs.
    const std::vector<Change> changes = {
        {"another value", [&] { return prefs.setBool(QStringLiteral("flag"), false); }},
        {"a new key", [&] { return prefs.setString(QStringLiteral("other"), QStringLiteral("a")); }},
    };
    for (const Change &change : changes) {
        const ino_t before = inodeOf(storePath());
        EXPECT_TRUE(change.set()) << change.what;
        // Neighbouring states are compared on purpose: the old file still exists while its
        // replacement is being written, so the two inode numbers have to differ.
        EXPECT_NE(inodeOf(storePath()), before) << change.what;
    }
    // What the file holds after all of it, read anew.
    Preferences reopened(dir.path());
    EXPECT_EQ(reopened.getBool(QStringLiteral("flag")), false);
    EXPECT_EQ(reopened.getInt(QStringLiteral("count")), 1);
    EXPECT_EQ(reopened.getString(QStringLiteral("name")), QStringLiteral("a"));
    EXPECT_EQ(reopened.getString(QStringLiteral("other")), QStringLiteral("a"));
}

TEST_F(PreferencesStore, AnEqualNumberOfAnotherJsonTypeIsWrittenAsTheSetterSaysSoItReadsBack)
{
    // A file holding 1.0 where an integer belongs (edited by hand): the
    // numbers are equal, but only a written 1 reads back as an integer.
    writeStoreFile(R"({"count": 1.0})");
    {
        Preferences prefs(dir.path());
        ASSERT_EQ(prefs.getInt(QStringLiteral("count")), std::nullopt);
        // The check for an unchanged value must look at the type as well. By value alone 1 equals
        // 1.0, the write would be skipped, and getInt would go on finding nothing.
        EXPECT_TRUE(prefs.setInt(QStringLiteral("count"), 1));
        EXPECT_EQ(prefs.getInt(QStringLiteral("count")), 1);
    }
    EXPECT_EQ(Preferences(dir.path()).getInt(QStringLiteral("count")), 1);
}

TEST_F(PreferencesStore, ADamagedFileIsMovedAsideAndTheStoreReopensEmpty)
{
    // Text cut short, valid JSON with an array or a string at its root, an empty file, and a byte
    // that cannot occur in UTF-8. Parsing is not enough: the root has to be an object.
    const QByteArray cases[] = {"{\"config\": \"trunc", "[1, 2]", "\"text\"", "", QByteArray("{\"a\":1,\"b\":\xfe}")};
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        // Each case gets its own folder, so the count of files set aside starts at zero.
        QTemporaryDir local;
        const QString path = local.filePath(QString::fromLatin1(Preferences::kFileName));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        LogCapture logs;
        Preferences prefs(local.path());
        EXPECT_TRUE(prefs.isInit());
        EXPECT_TRUE(prefs.keys().isEmpty());
        const QStringList aside = QDir(local.path()).entryList({QStringLiteral("shared_preferences.damaged-*.json")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(local.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The file is set aside byte for byte, so whatever can still be read in it is not lost.
        EXPECT_EQ(kept.readAll(), bytes);
        const QStringList errors = linesMatching(logs, QStringLiteral("preferences store was damaged"), LogLevel::error);
        ASSERT_EQ(errors.size(), 1);
        // The line tells where, never what: the file may hold secrets.
        EXPECT_FALSE(errors.first().contains(QStringLiteral("trunc")));
        EXPECT_TRUE(prefs.setInt(QStringLiteral("version"), 1));
        QFile store(path);
        ASSERT_TRUE(store.open(QIODevice::ReadOnly));
        // The new store holds just the key set here. Nothing is salvaged from the damaged text,
        // not even a part that would parse by itself.
        EXPECT_EQ(json::parse(store.readAll()), Json({{"version", 1}}));
    }
}

TEST_F(PreferencesStore, AFileThatCannotBeOpenedIsLeftAloneAndTheStoreSitsTheRunOut)
{
    writeStoreFile(R"({"auth_token":"enc1:abc","version":1})");
    // Every descriptor in use: opening fails although the file is intact.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The limit is one above the highest descriptor number that may be
    // opened: set to the lowest free number, every number below is taken.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    LogCapture logs;
    // The optional delays construction until the limit is in force, yet lets the object live on
    // after the limit is lifted.
    std::optional<Preferences> prefs;
    {
        rlimit tight = saved;
        // Lowering the soft limit alone keeps this reversible: an unprivileged process may raise
        // it again up to the hard limit, but cannot raise a lowered hard limit.
        tight.rlim_cur = rlim_t(lowestFree);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        prefs.emplace(dir.path());
        ::setrlimit(RLIMIT_NOFILE, &saved);
    }
    // Descriptors are free again by now, but the object stays unavailable: opening is settled in
    // the constructor and not tried again.
    EXPECT_FALSE(prefs->isInit());
    EXPECT_EQ(prefs->getString(QStringLiteral("auth_token")), std::nullopt);
    // Refusing the write protects the file. A store that took itself for empty would replace the
    // intact content with this one key.
    EXPECT_FALSE(prefs->setString(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(linesMatching(logs, QStringLiteral("preferences store could not be opened"), LogLevel::error).size(), 1);
    EXPECT_EQ(readStoreFile(), Json::parse(R"({"auth_token":"enc1:abc","version":1})"));
    // No copy is set aside, since a file that could not be opened is not known to be damaged.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(Preferences::kFileName)});
    // The next run reads it as it was.
    EXPECT_EQ(Preferences(dir.path()).getString(QStringLiteral("auth_token")), QStringLiteral("enc1:abc"));
}

TEST_F(PreferencesStore, FolderAndFileAreOwnerOnlyWhateverTheUmask)
{
    // With a umask of 0 nothing is masked out, so the modes seen below are the ones the store
    // itself asks for.
    const mode_t savedMask = ::umask(0);
    // The folder does not exist yet, so the store has to make it and its mode is the store's own
    // choice.
    const QString support = dir.filePath(QStringLiteral("support"));
    {
        Preferences prefs(support);
        ASSERT_TRUE(prefs.setString(QStringLiteral("k"), QStringLiteral("v")));
        EXPECT_EQ(modeOf(support), mode_t(0700));
        EXPECT_EQ(modeOf(prefsPath(support)), mode_t(0600));
    }
    // A store an older release left readable is tightened on the next write.
    ::chmod(QFile::encodeName(prefsPath(support)).constData(), 0644);
    {
        Preferences prefs(support);
        // The value has to differ from the one stored before: setting v again would count as
        // unchanged, the file would not be rewritten, and it would keep mode 0644.
        ASSERT_TRUE(prefs.setString(QStringLiteral("k"), QStringLiteral("w")));
    }
    EXPECT_EQ(modeOf(prefsPath(support)), mode_t(0600));
    ::umask(savedMask);
}

TEST_F(PreferencesStore, AStoreThatCannotBeRecoveredIsUnavailableAndAnswersNeutrally)
{
    struct Case {
        const char *name;
        // Sets up the obstacle inside the case's folder and returns the path to open the store
        // with.
        std::function<QString(const QTemporaryDir &)> prepare;
    };
    const Case cases[] = {
        // The store path is taken by a folder: it exists but cannot be deleted as a file.
        {"store path is a folder", [](const QTemporaryDir &d) {
             QDir(d.path()).mkdir(QString::fromLatin1(Preferences::kFileName));
             return d.path();
         }},
        // The support directory cannot be made and there is no file to delete.
        {"support dir blocked", [](const QTemporaryDir &d) {
             QFile blocker(d.filePath(QStringLiteral("support")));
             blocker.open(QIODevice::WriteOnly);
             return blocker.fileName();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir local;
        LogCapture logs;
        Preferences prefs(c.prepare(local));
        EXPECT_FALSE(prefs.isInit());
        // Every call has a neutral answer (0, false, nullopt or an empty list), so callers need
        // not ask isInit first.
        EXPECT_EQ(prefs.getVersion(), 0);
        EXPECT_FALSE(prefs.saveConfig(Json::object()));
        EXPECT_FALSE(prefs.setString(QStringLiteral("k"), QStringLiteral("v")));
        EXPECT_FALSE(prefs.remove(QStringLiteral("k")));
        EXPECT_EQ(prefs.getString(QStringLiteral("k")), std::nullopt);
        EXPECT_EQ(prefs.getConfigMap(), std::nullopt);
        EXPECT_TRUE(prefs.keys().isEmpty());
        // No result is looked at here; the calls just have to return without throwing, and the
        // version remains 0.
        prefs.clearPreferences();
        prefs.setVersion();
        EXPECT_EQ(prefs.getVersion(), 0);
        EXPECT_FALSE(linesMatching(logs, QStringLiteral("preferences store unavailable"), LogLevel::warning).isEmpty());
    }
}

TEST_F(PreferencesStore, JsonMapsAreReadOnlyWhenTheyAreObjects)
{
    Preferences prefs(dir.path());
    EXPECT_EQ(prefs.getConfigMap(), std::nullopt);
    ASSERT_TRUE(prefs.saveConfig(Json{{"themeProps", {{"primaryColor", 1}}}}));
    EXPECT_EQ(prefs.getConfigMap(), (Json{{"themeProps", {{"primaryColor", 1}}}}));

    LogCapture logs;
    // Set as raw text to get a value that parses but is not a map. The reader answers nullopt with
    // one warning instead of handing out an array.
    prefs.setString(QStringLiteral("clash_config"), QStringLiteral("[1,2]"));
    EXPECT_EQ(prefs.getClashConfigMap(), std::nullopt);
    EXPECT_EQ(linesMatching(logs, QStringLiteral("getClashConfigMap error "), LogLevel::warning).size(), 1);
    prefs.clearClashConfig();
    EXPECT_FALSE(prefs.contains(QStringLiteral("clash_config")));
}

TEST_F(PreferencesStore, UnreadableConfigTextIsLoggedAndKeptBesideTheStore)
{
    Preferences prefs(dir.path());
    prefs.setString(QStringLiteral("config"), QStringLiteral("{not json"));
    prefs.setString(QStringLiteral("auth_token"), QStringLiteral("enc1:abc"));
    LogCapture logs;
    EXPECT_EQ(prefs.getConfigMap(), std::nullopt);
    EXPECT_EQ(linesMatching(logs, QStringLiteral("getConfigMap error "), LogLevel::warning).size(), 1);
    const QStringList copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1);
    QFile copy(dir.filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy holds the text itself, without the quotes and escapes it has as a string inside the
    // store file.
    EXPECT_EQ(copy.readAll(), QByteArray("{not json"));
    // Reading never removes anything.
    EXPECT_EQ(prefs.getString(QStringLiteral("auth_token")), QStringLiteral("enc1:abc"));
}

TEST_F(PreferencesStore, ParseErrorsTellWhereNeverWhat)
{
    Preferences prefs(dir.path());
    prefs.setString(QStringLiteral("clash_config"), QStringLiteral("{\"secret\": \"hunter2\",\n oops}"));
    LogCapture logs;
    EXPECT_EQ(prefs.getClashConfigMap(), std::nullopt);
    const QStringList lines = linesMatching(logs, QStringLiteral("getClashConfigMap error "), LogLevel::warning);
    ASSERT_EQ(lines.size(), 1);
    // The second line starts with a space, so the o of oops stands in column 2, where parsing
    // stops.
    EXPECT_TRUE(lines.first().contains(QStringLiteral("invalid JSON at line 2, column 2"))) << lines.first().toStdString();
    // The JSON library's own error message quotes the text it read last, so it cannot go into the
    // log as it is. Neither the secret on the first line nor the word at the fault may appear.
    EXPECT_FALSE(lines.first().contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(lines.first().contains(QStringLiteral("oops")));
}

TEST_F(PreferencesStore, SystemDnsRecordRoundTripAndDamagedRecord)
{
    Preferences prefs(dir.path());
    EXPECT_EQ(prefs.getSystemDnsRecord<DnsRecord>(), std::nullopt);
    prefs.saveSystemDnsRecord(Json{{"service", "Wi-Fi"}, {"servers", Json::array()}});
    ASSERT_TRUE(prefs.getSystemDnsRecord<DnsRecord>().has_value());
    EXPECT_EQ(prefs.getSystemDnsRecord<DnsRecord>()->service, QStringLiteral("Wi-Fi"));

    LogCapture logs;
    // This text does not parse at all, so the failure comes before there is any object for
    // fromJson to look at.
    prefs.setString(QStringLiteral("system_dns_record"), QStringLiteral("{oops"));
    EXPECT_EQ(prefs.getSystemDnsRecord<DnsRecord>(), std::nullopt);
    EXPECT_EQ(linesMatching(logs, QStringLiteral("getSystemDnsRecord error "), LogLevel::warning).size(), 1);
    prefs.clearSystemDnsRecord();
    EXPECT_FALSE(prefs.contains(QStringLiteral("system_dns_record")));
}

TEST_F(PreferencesStore, AFailedWriteLeavesTheStoredValuesAsTheyWere)
{
    const QString support = dir.filePath(QStringLiteral("support"));
    Preferences prefs(support);
    // One successful write first, so that the failures below can only come from the missing
    // folder.
    ASSERT_TRUE(prefs.setString(QStringLiteral("kept"), QStringLiteral("1")));
    // The support directory vanishes under the store: the atomic write cannot happen.
    ASSERT_TRUE(QDir(support).removeRecursively());
    EXPECT_FALSE(prefs.setString(QStringLiteral("new"), QStringLiteral("2")));
    EXPECT_FALSE(prefs.remove(QStringLiteral("kept")));
    EXPECT_EQ(prefs.getString(QStringLiteral("new")), std::nullopt);
    // The file is gone, so this answer comes from memory. A change that cannot be written is not
    // kept in memory either; otherwise callers would see values that vanish with the next start.
    EXPECT_EQ(prefs.getString(QStringLiteral("kept")), QStringLiteral("1"));
}

} // namespace
