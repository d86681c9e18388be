/*
 * Checks how proxy groups are built from a controller's proxy map, how log entries become masked
 * text, and which files on disk count as orphans. The group tests fill a ComputeGroupsInput and
 * call toGroups directly, or toGroupsTask when the sort callback matters. Malformed records must
 * surface as a typed error that carries the failing key. The orphan scan works on a temporary tree
 * filled by touch, and is asked twice with different owner ids so that each kind of file is seen
 * both kept and reported.
 */
#include "common/background_tasks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The "all" list sets the order and the records decide what counts as a group. Of its six names,
// "lower" drops out because the type match is case-sensitive, "A" because Shadowsocks is no group
// type, and "Unknown" because it has no record. G2, G1 and NoMembers remain.
TEST(GroupsTask, GroupsInOrderWithKnownMembersOnly)
{
    ComputeGroupsInput state;
    state.proxiesData.proxies = Json::parse(R"({
      "A": {"name": "A", "type": "Shadowsocks"},
      "B": {"name": "B", "type": "Vmess"},
      "G1": {"name": "G1", "type": "Selector", "all": ["A", "Missing", "G2"], "now": "A", "hidden": false},
      "G2": {"name": "G2", "type": "URLTest", "all": ["B"], "now": "B", "testUrl": "https://t.example"},
      "lower": {"name": "lower", "type": "selector", "all": ["A"]},
      "NoMembers": {"name": "NoMembers", "type": "Fallback"}
    })");
    state.proxiesData.all = {"G2", "lower", "A", "Unknown", "G1", "NoMembers"};
    QList<QString> sortedNames;
    // The callback stands where the sort goes. It records the names it receives and returns the
    // list unchanged, so the same three groups must come out of the task.
    const auto groups = QCoro::waitFor(toGroupsTask(state, [&](const ComputeGroupsInput &, QList<Group> groups) {
        for (const Group &g : groups)
            sortedNames.append(g.name);
        return groups;
    }));
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(sortedNames, (QList<QString>{"G2", "G1", "NoMembers"}));
    EXPECT_EQ(groups[0].type, GroupType::URLTest);
    EXPECT_EQ(groups[0].testUrl, QStringLiteral("https://t.example"));
    // "Missing" has no record and is left out of G1's members, so three listed names give two.
    ASSERT_EQ(groups[1].all.size(), 2);
    EXPECT_EQ(groups[1].all[0].name, QStringLiteral("A"));
    EXPECT_EQ(groups[1].all[1].name, QStringLiteral("G2"));
    EXPECT_EQ(groups[1].hidden, false);
    // An absent "hidden" stays nullopt and is distinct from an explicit false.
    EXPECT_EQ(groups[0].hidden, std::nullopt);
    EXPECT_TRUE(groups[2].all.isEmpty());

    state.proxiesData.proxies = Json::object();
    EXPECT_TRUE(toGroups(state, nullptr).isEmpty());
}

TEST(GroupsTask, GroupsShareOneRecordPerProxy)
{
    ComputeGroupsInput state;
    state.proxiesData.proxies = Json::parse(R"({
      "A": {"name": "A", "type": "Http"},
      "B": {"name": "B", "type": "Http"},
      "Inner": {"name": "Inner", "type": "URLTest", "all": ["B"], "now": "B"},
      "Outer": {"name": "Outer", "type": "Selector", "all": ["A", "B", "Inner"], "now": "A", "icon": "i"},
      "GLOBAL": {"name": "GLOBAL", "type": "Selector", "all": ["A", "B", "Inner", "Outer"], "now": "A"}
    })");
    state.proxiesData.all = {"Inner", "Outer", "GLOBAL"};
    const QList<Group> groups = toGroups(state, nullptr);
    ASSERT_EQ(groups.size(), 3);
    const Group &outer = groups[1];
    const Group &global = groups[2];
    EXPECT_EQ(outer.icon, QStringLiteral("i"));
    EXPECT_EQ(outer.now, QStringLiteral("A"));
    ASSERT_EQ(global.all.size(), 4);
    // The same proxy in two groups is one record: equal, and its texts shared.
    EXPECT_EQ(global.all[0], outer.all[0]);
    // isSharedWith compares the underlying string buffer, not the characters, so equal names
    // parsed separately for each group would fail here.
    EXPECT_TRUE(global.all[0].name.isSharedWith(outer.all[0].name));
    EXPECT_TRUE(groups[0].all[0].name.isSharedWith(outer.all[1].name));
    // A nested group as a member keeps its own current member.
    EXPECT_EQ(outer.all[2].now, QStringLiteral("B"));
    EXPECT_EQ(global.all[3].type, QStringLiteral("Selector"));
    // Different proxies of one type share the type's text.
    EXPECT_TRUE(outer.all[0].type.text().isSharedWith(outer.all[1].type.text()));
}

// The error key tells where the bad value sits: "all.type" for a member without a type, "all" for
// a member that is no object, and the plain field name for a fault in the group itself.
TEST(GroupsTask, ABadMemberOrGroupFieldFailsTheList)
{
    const struct {
        const char *proxies;
        const char *error;
    } cases[] = {
        {R"({"A": {"name": "A"}, "G": {"name": "G", "type": "Selector", "all": ["A"]}})", "all.type"},
        {R"({"A": 5, "G": {"name": "G", "type": "Selector", "all": ["A"]}})", "all"},
        {R"({"A": {"name": "A", "type": "Http"}, "G": {"name": "G", "type": "Selector", "all": ["A"], "now": 1}})", "now"},
        {R"({"A": {"name": "A", "type": "Http"}, "G": {"type": "Selector", "all": ["A"]}})", "name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proxies);
        ComputeGroupsInput state;
        state.proxiesData.proxies = Json::parse(c.proxies);
        // Only G is listed, so a bad record A can be reached only through G's members.
        state.proxiesData.all = {"G"};
        try {
            toGroups(state, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const rec::TypeError &e) {
            EXPECT_EQ(e.key(), QString::fromLatin1(c.error));
        }
    }
}

// The second entry sets no level and prints as info, the default. Masking replaces the URL up to
// the next blank, and lines are joined by a newline with none at the end.
TEST(LogsTask, MasksPayloadKeepsLevelAndTime)
{
    Log first;
    first.logLevel = LogLevel::warning;
    first.payload = QStringLiteral("dial https://secret.example/path failed");
    first.dateTime = QStringLiteral("2024-05-01 10:00:00");
    Log second;
    second.payload = QStringLiteral("plain");
    second.dateTime = QStringLiteral("2024-05-01 10:00:01");
    const QString text = QCoro::waitFor(encodeLogsTask({first, second}));
    EXPECT_EQ(text, QStringLiteral("2024-05-01 10:00:00 [warning] dial **** failed\n"
                                   "2024-05-01 10:00:01 [info] plain"));
    EXPECT_EQ(encodeLogs({}), QString());
}

// Creates an empty file along with its parent folders. A failed ASSERT leaves only this helper,
// and the calling test goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(OrphanScan, ReportsWhatNoProfileOrScriptOwns)
{
    QTemporaryDir dir;
    const QString profiles = dir.filePath(QStringLiteral("profiles"));
    const QString providers = profiles + QStringLiteral("/providers");
    const QString scripts = dir.filePath(QStringLiteral("scripts"));
    for (const char *name : {"1.yaml", "2.yaml", "fa9b5c73b8c0213d.dat", "notes.txt"})
        touch(profiles + QLatin1Char('/') + QLatin1String(name));
    for (const char *name : {"1/proxies/x", "2/rules/y", "fa9b5c73b8c0213d/proxies/z", "999999/rules/w"})
        touch(providers + QLatin1Char('/') + QLatin1String(name));
    touch(providers + QStringLiteral("/stray"));
    for (const char *name : {"5.js", "6.js"})
        touch(scripts + QLatin1Char('/') + QLatin1String(name));
    // The link's id 77 has no owner in either call, yet it appears in neither result: symbolic
    // links are not reported.
    QFile::link(profiles + QStringLiteral("/2.yaml"), profiles + QStringLiteral("/77.yaml"));

    // Id 999999 owns the hashed .dat file and both provider folders, the hashed one and the one
    // named 999999. Results come as profiles, providers, then scripts.
    const QStringList withSubscription =
        shakeOrphanFiles({1, 999999}, profiles, providers, {5}, scripts);
    EXPECT_EQ(withSubscription, (QStringList{profiles + "/2.yaml", profiles + "/notes.txt", providers + "/2",
                                             providers + "/stray", scripts + "/6.js"}));

    // Without 999999 those three entries become orphans, while notes.txt and stray are reported
    // either way.
    const QStringList withoutSubscription = shakeOrphanFiles({1, 2}, profiles, providers, {5, 6}, scripts);
    EXPECT_EQ(withoutSubscription,
              (QStringList{profiles + "/fa9b5c73b8c0213d.dat", profiles + "/notes.txt", providers + "/999999",
                           providers + "/fa9b5c73b8c0213d", providers + "/stray"}));
    // Missing folders give nothing.
    EXPECT_TRUE(shakeOrphanFiles({}, dir.filePath("none"), dir.filePath("none2"), {}, dir.filePath("none3")).isEmpty());
}

} // namespace
