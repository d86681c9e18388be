/*
 * Checks how profiles, rules and their links, proxy groups, scripts and icon records are stored,
 * listed, replaced and deleted, on a database opened for each test. Small builders make the rows,
 * the DAOs or a batch write them, and wait() on a query's get() reads them back. Raw SQL on the
 * database path is used where the stored form itself matters or has to be damaged. Foreign keys
 * are enforced, so profiles and rules must exist by the time a link to them is written. The
 * closing test follows a watched query instead of reading once.
 */
#include "db_fixture.h"

#include "database/icon_records_dao.h"
#include "database/indexing.h"
#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"

#include "support/fake_clock.h"

namespace {

// Without an order the profile has no position, and it is then listed after those that have one.
Profile profile(qint64 id, std::optional<qint64> order = std::nullopt)
{
    Profile p;
    p.id = id;
    p.label = QStringLiteral("profile %1").arg(id);
    p.autoUpdateDuration = std::chrono::hours(24);
    p.order = order;
    return p;
}

// Without a profile id the link is global. With one, the scene says whether the rule is added to,
// disabled for or custom to that profile.
ProfileRuleLink link(std::optional<qint64> profileId, qint64 ruleId, std::optional<RuleScene> scene = std::nullopt,
                     std::optional<QString> order = std::nullopt)
{
    return {profileId, ruleId, scene, order};
}

Rule rule(qint64 id, const char *content, const char *target = "DIRECT")
{
    Rule r;
    r.id = id;
    r.ruleAction = RuleAction::DOMAIN_SUFFIX;
    r.content = QString::fromLatin1(content);
    r.ruleTarget = QString::fromLatin1(target);
    return r;
}

// The profile id may be left out when the groups are stored for one profile, since storing fills
// it in.
ProxyGroup group(qint64 id, std::optional<qint64> profileId)
{
    ProxyGroup g;
    g.id = id;
    g.profileId = profileId;
    g.name = QStringLiteral("group %1").arg(id);
    return g;
}

// Keeps the order of the list, so comparing ids also checks how a query sorts.
QList<qint64> idsOf(const QList<Rule> &rules)
{
    QList<qint64> ids;
    for (const auto &r : rules)
        ids.append(r.id);
    return ids;
}

QList<qint64> idsOf(const QList<Profile> &profiles)
{
    QList<qint64> ids;
    for (const auto &p : profiles)
        ids.append(p.id);
    return ids;
}

ProfileRuleLink globalLink(qint64 ruleId) { return link(std::nullopt, ruleId); }

} // namespace

// The database is opened before each test, and the accessors are valid only from then on because
// they reach through it.
class DaoTest : public DatabaseTest {
protected:
    void SetUp() override { open(); }
    ProfilesDao &profiles() { return db->profilesDao(); }
    RulesDao &rules() { return db->rulesDao(); }
};

TEST_F(DaoTest, ProfilesRoundTripExactlyAndListByPositionThenId)
{
    // This id is 2^53 + 1, the first whole number a double cannot hold. Had it passed through one
    // on the way, it would come back as 9007199254740992; the script id below tests the same.
    Profile full = profile(9007199254740993LL, 0);
    full.label = QStringLiteral("订阅 ✓");
    full.currentGroupName = QStringLiteral("Proxy");
    full.lastUpdateDate = DateTime::fromMillisecondsSinceEpoch(1700000000000LL);
    full.overwriteType = OverwriteType::custom;
    full.scriptId = 9007199254740995LL;
    full.matchTarget = QStringLiteral("Final");
    full.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    full.autoUpdate = false;
    // Entered as z before a on purpose, to tell insertion order from sorted order in the stored
    // text.
    full.selectedMap = {{QStringLiteral("z"), QStringLiteral("1")}, {QStringLiteral("a"), QStringLiteral("2")}};
    full.unfoldSet = {QStringLiteral("z"), QStringLiteral("a")};
    wait(profiles().put(full));
    EXPECT_EQ(wait(profiles().all().get()), QList<Profile>{full});
    // Selections keep the order they were made in; the unfolded set is stored sorted.
    EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT selected_map || unfold_set FROM profiles")).toString(),
              QStringLiteral("{\"z\":\"1\",\"a\":\"2\"}[\"a\",\"z\"]"));

    wait(profiles().setAll({}));
    for (const auto &p : {profile(5, 1), profile(9, 0), profile(3), profile(2)})
        wait(profiles().put(p));
    // Positions 0 and 1 put 9 before 5; the two without a position follow by id, although 3 was
    // stored before 2.
    EXPECT_EQ(idsOf(wait(profiles().all().get())), (QList<qint64>{9, 5, 2, 3}));
    // An absent value is stored as a real NULL, not as text standing for one.
    EXPECT_TRUE(rawValue(path(), QStringLiteral("SELECT subscription_info FROM profiles WHERE id = 2")).isNull());
}

TEST_F(DaoTest, DamagedColumnsReadAsEmptyWithoutLosingTheRow)
{
    wait(profiles().put(profile(1)));
    wait(profiles().put(profile(2)));
    // Each column is damaged in its own way: broken JSON, an object where a list belongs, text
    // that is not JSON, and an unknown name. Each must fall back on its own, leaving the id
    // readable and the other row untouched.
    rawSql(path(), {QStringLiteral("UPDATE profiles SET selected_map = '{broken', unfold_set = '{\"a\":1}', "
                                   "subscription_info = 'x', overwrite_type = 'weird' WHERE id = 2")});
    const auto list = wait(profiles().all().get());
    ASSERT_EQ(idsOf(list), (QList<qint64>{1, 2}));
    EXPECT_TRUE(list.at(1).selectedMap.isEmpty());
    EXPECT_TRUE(list.at(1).unfoldSet.isEmpty());
    EXPECT_EQ(list.at(1).subscriptionInfo, std::nullopt);
    EXPECT_EQ(list.at(1).overwriteType, OverwriteType::standard);
}

TEST_F(DaoTest, DeletedProfileTakesItsLinksAndGroupsWithIt)
{
    wait(profiles().setAll({profile(1), profile(999999)}));
    wait(db->batch([](SqlSession &s) {
        RulesDao::restoreWithBatch(s, {rule(10, "a"), rule(11, "b")},
                                   {globalLink(10), link(999999, 11, RuleScene::added), link(999999, 10, RuleScene::disabled)});
        ProxyGroupsDao::setAllWithBatch(s, 999999, {group(50, std::nullopt)});
    }));
    // Rule 10 is global but disabled for this profile, so only the added rule 11 is left.
    EXPECT_EQ(idsOf(wait(rules().queryAddedRules(999999).get())), (QList<qint64>{11}));

    // The list without the subscription profile deletes it; stored again under
    // the same id it starts clean.
    wait(profiles().setAll({profile(1)}));
    EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM profile_rule_mapping WHERE profile_id = 999999")).toInt(), 0);
    wait(profiles().put(profile(999999)));
    // The disabling link went with the profile, so the global rule 10 shows again, while rule 11
    // no longer has a link that would bring it in.
    EXPECT_EQ(idsOf(wait(rules().queryAddedRules(999999).get())), (QList<qint64>{10}));
    EXPECT_TRUE(wait(db->proxyGroupsDao().query(999999).get()).isEmpty());

    // Deleting a rule removes its links too.
    EXPECT_EQ(wait(rules().delAll({10})), 1);
    // The global link of rule 10 was the last one left, so the table is now empty.
    EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM profile_rule_mapping")).toInt(), 0);
}

TEST_F(DaoTest, AddedRulesOfAProfile)
{
    wait(profiles().setAll({profile(1), profile(2)}));
    // Global G1 (20), G2 (21); A1 (22) added to P=1; G2 disabled for P; G1
    // also added to P directly.
    wait(db->batch([](SqlSession &s) {
        RulesDao::restoreWithBatch(s, {rule(20, "g1"), rule(21, "g2"), rule(22, "a1")},
                                   {globalLink(20), globalLink(21), link(1, 22, RuleScene::added),
                                    link(1, 21, RuleScene::disabled), link(1, 20, RuleScene::added),
                                    link(2, 22, RuleScene::custom)});
    }));
    // The profile's own links come first (22, 20), then the global ones (20). Rule 20 appears
    // twice because two links lead to it, and 21 is missing because it is disabled here.
    EXPECT_EQ(idsOf(wait(rules().queryAddedRules(1).get())), (QList<qint64>{22, 20, 20}));
    // Disabling 21 for profile 1 does not affect profile 2. Its custom rule 22 is not counted as
    // added and is found only by the query for custom rules.
    EXPECT_EQ(idsOf(wait(rules().queryAddedRules(2).get())), (QList<qint64>{20, 21}));
    EXPECT_EQ(idsOf(wait(rules().queryProfileCustomRules(2).get())), (QList<qint64>{22}));
    const auto global = wait(rules().query().get());
    ASSERT_EQ(idsOf(global), (QList<qint64>{20, 21}));
    EXPECT_EQ(global.at(0).order, QStringLiteral("a0"));
    EXPECT_EQ(global.at(1).order, QStringLiteral("a1"));
}

TEST_F(DaoTest, RestoreIsAllOrNothing)
{
    // The link names a rule that is not in the batch: nothing at all is kept.
    const QString error = errorOf(db->restore({profile(1)}, {RawScript{7, QStringLiteral("s"), 1}}, {rule(1, "a")},
                                              {globalLink(1), link(1, 404, RuleScene::added)}, {}));
    // The message shows that the missing rule caused the failure; the empty lists below show that
    // rows written before it were undone.
    EXPECT_TRUE(error.contains(QStringLiteral("FOREIGN KEY"))) << error.toStdString();
    EXPECT_TRUE(wait(profiles().all().get()).isEmpty());
    EXPECT_TRUE(wait(db->scriptsDao().all().get()).isEmpty());
    EXPECT_TRUE(wait(rules().query().get()).isEmpty());

    // Empty lists, or groups alone, write nothing.
    wait(db->restore({}, {}, {}, {}, {group(3, std::nullopt)}));
    EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM proxy_groups")).toInt(), 0);

    // A whole restore: links keyed in list order whatever they carried; rules,
    // scripts and links not in the lists are replaced.
    wait(db->restore({profile(1)}, {RawScript{7, QStringLiteral("s"), 1}}, {rule(1, "a"), rule(2, "b")},
                     {link(1, 2, RuleScene::added, QStringLiteral("zz")), globalLink(2), globalLink(1)}, {}));
    wait(db->restore({profile(1)}, {RawScript{8, QStringLiteral("t"), 2}}, {rule(2, "b"), rule(3, "c")},
                     {link(1, 2, RuleScene::added, QStringLiteral("zz")), globalLink(3), globalLink(2)}, {}));
    // Rule 1 is gone and the new list order counts: 3 before 2, as their global links were given.
    EXPECT_EQ(idsOf(wait(rules().query().get())), (QList<qint64>{3, 2}));
    // The row id is made of profile, rule and scene. The link stands first in the list, so it gets
    // the first key, a0, in place of the zz it carried.
    EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT \"order\" FROM profile_rule_mapping WHERE id = '1_2_added'")).toString(), QStringLiteral("a0"));
    EXPECT_EQ(wait(db->scriptsDao().all().get()), (QList<RawScript>{{8, QStringLiteral("t"), 2}}));
    // Rule 2 is in the batch again, but the list of links is empty, so its old links must go too.
    wait(db->batch([](SqlSession &s) { RulesDao::restoreWithBatch(s, {rule(2, "b")}, {}); }));
    EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM profile_rule_mapping")).toInt(), 0);
}

TEST_F(DaoTest, GlobalRulePutAndMove)
{
    Rule first = rule(30, "x");
    first.order = QStringLiteral("a0");
    const qint64 rowId = wait(rules().put(first));
    // Updating the same rule reports the same link row, not a stale insert id.
    wait(profiles().put(profile(1)));
    first.ruleTarget = QStringLiteral("REJECT");
    // Uppercase sorts before lowercase in byte order, so this key lies ahead of a0.
    first.order = QStringLiteral("Zz");
    // The profile stored in between has changed the last insert id. An update that answered with
    // that id would name the wrong row.
    EXPECT_EQ(wait(rules().put(first)), rowId);
    const auto listed = wait(rules().query().get());
    ASSERT_EQ(listed.size(), 1);
    // The comparison covers the order as well, which the rule gets from its global link.
    EXPECT_EQ(listed.first(), first);

    EXPECT_EQ(wait(rules().orderGlobalRule(QStringLiteral("a5"), 30)), 1);
    EXPECT_EQ(wait(rules().query().get()).first().order, QStringLiteral("a5"));
    // Answers the number of links changed; a rule without a global link gives 0 and no error.
    EXPECT_EQ(wait(rules().orderGlobalRule(QStringLiteral("a6"), 31)), 0);
}

TEST_F(DaoTest, ProxyGroupsReplacedPerProfileOrAll)
{
    wait(profiles().setAll({profile(1), profile(2)}));
    auto &groups = db->proxyGroupsDao();
    wait(groups.setAll(1, {group(10, std::nullopt), group(11, std::nullopt)}));
    wait(groups.setAll(2, {group(20, std::nullopt)}));
    const auto first = wait(groups.query(1).get());
    ASSERT_EQ(first.size(), 2);
    // The group was built without a profile, and storing it for profile 1 set the id.
    EXPECT_EQ(first.at(0).profileId, 1);
    EXPECT_EQ(first.at(1).order, QStringLiteral("a1"));

    wait(groups.setAll(1, {}));
    EXPECT_TRUE(wait(groups.query(1).get()).isEmpty());
    EXPECT_EQ(wait(groups.query(2).get()).size(), 1);
    // Without a profile the list replaces the groups of all profiles, and each group keeps the
    // profile id it carries. So profile 2 loses its group and profile 1 gets this one.
    wait(groups.setAll(std::nullopt, {group(30, 1)}));
    EXPECT_TRUE(wait(groups.query(2).get()).isEmpty());
    EXPECT_EQ(wait(groups.query(1).get()).size(), 1);
}

TEST_F(DaoTest, IconRecordsKeepTheNewestThousand)
{
    FakeClock clock(1'000'000);
    // Fills the table to one below the limit, with times 1000 to 1998, far earlier than the fake
    // clock's. One transaction spares a commit for each row.
    wait(db->run([](SqlSession &s) {
        s.transaction([&] {
            for (int i = 0; i < 999; ++i)
                s.execute(QStringLiteral("INSERT INTO icon_records VALUES (?, ?)"), {QStringLiteral("https://icon/%1").arg(i), 1000 + i});
        });
    }));
    auto &icons = db->iconRecordsDao();
    wait(icons.put(QStringLiteral("https://icon/new")));
    // 999 + 1 reaches the limit exactly, so nothing has been dropped yet.
    EXPECT_EQ(wait(icons.all().get()).size(), 1000);

    clock.advance(5);
    wait(icons.putIfAbsent(QStringLiteral("https://icon/new"))); // known: first time stays
    wait(icons.putIfAbsent(QStringLiteral("https://icon/newer")));
    const auto all = wait(icons.all().get());
    ASSERT_EQ(all.size(), 1000);
    // The second new icon made 1001 rows, one too many, so icon 0 with time 1000 was removed. The
    // list runs from oldest to newest.
    EXPECT_EQ(all.first().url, QStringLiteral("https://icon/1")); // the oldest went
    EXPECT_EQ(all.at(all.size() - 2), (IconRecord{QStringLiteral("https://icon/new"), 1'000'000}));
    EXPECT_EQ(all.last(), (IconRecord{QStringLiteral("https://icon/newer"), 1'000'005}));
}

TEST_F(DaoTest, WatchedQueriesRunAgainAfterCommitsOfTheirTables)
{
    QList<QList<qint64>> seen;
    auto watch = profiles().all().watch([&](const QList<Profile> &list) { seen.append(idsOf(list)); });
    // The first delivery comes without any write: a watch begins with the current result.
    ASSERT_TRUE(testutil::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen.first().isEmpty());

    wait(profiles().put(profile(4)));
    ASSERT_TRUE(testutil::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.last(), QList<qint64>{4});

    // Other tables, and batches that roll back, do not wake it.
    wait(db->scriptsDao().put(RawScript{1, QStringLiteral("s"), 0}));
    EXPECT_FALSE(errorOf(db->batch([](SqlSession &s) {
                     // The row is written and then abandoned by the throw. If the watch woke for
                     // it, or profile 5 survived, the third delivery below would not be exactly 4
                     // and 6.
                     ProfilesDao::putAllWithBatch(s, {profile(5)});
                     throw AppException(QStringLiteral("abandon"));
                 })).isEmpty());
    wait(profiles().put(profile(6)));
    ASSERT_TRUE(testutil::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.last(), (QList<qint64>{4, 6}));

    watch.reset();
    wait(profiles().put(profile(7)));
    // The extra read gives a delivery still under way time to arrive before the count is checked.
    wait(profiles().all().get());
    EXPECT_EQ(seen.size(), 3);
}
