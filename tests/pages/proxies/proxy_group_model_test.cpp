/*
 * Checks that giving the row model a new list touches only the rows that differ. Lists are written
 * as short strings, turned into proxies, set on the model and read back through its roles, while
 * spies count the five kinds of change signal. Qt's model tester watches each model from before
 * its first fill, so a signal that does not fit the rows ends the run. Proxies are matched by
 * name, which is why a repeated name cannot be handled in place and costs a reset.
 */
#include "pages/proxies/proxy_group_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// "a b:Trojan c": names, with a type after a colon ("ss" when none).
QList<Proxy> proxiesOf(const QString &text)
{
    // Empty parts are skipped, so an empty string gives an empty list and not one nameless proxy.
    QList<Proxy> out;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Proxy p;
        p.name = word.section(QLatin1Char(':'), 0, 0);
        p.type = word.contains(QLatin1Char(':')) ? word.section(QLatin1Char(':'), 1) : QStringLiteral("ss");
        out.append(p);
    }
    return out;
}

// The reverse of proxiesOf, reading through data() as a view would. The type "ss" is left out
// again, so the result can be compared with the string the list was made from.
QString rowsOf(const ProxyGroupModel &model)
{
    QStringList words;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        const QString type = model.data(index, ProxyGroupModel::ProxyType).toString();
        words << model.data(index, ProxyGroupModel::ProxyName).toString() + (type == QLatin1String("ss") ? QString() : QLatin1Char(':') + type);
    }
    return words.join(QLatin1Char(' '));
}

// Counting starts at construction, so this is made after the first setGroup; otherwise the fill
// would be counted as part of the change.
struct Signals {
    explicit Signals(ProxyGroupModel &model)
        : inserted(&model, &QAbstractItemModel::rowsInserted), removed(&model, &QAbstractItemModel::rowsRemoved),
          layouts(&model, &QAbstractItemModel::layoutChanged), changed(&model, &QAbstractItemModel::dataChanged),
          resets(&model, &QAbstractItemModel::modelReset)
    {
    }
    QSignalSpy inserted, removed, layouts, changed, resets;
};

} // namespace

TEST(ProxyGroupModel, ANewListChangesOnlyWhatDiffers)
{
    struct Case {
        const char *what;
        const char *before;
        const char *after;
        int inserted, removed, layouts, changed, resets;
    };
    // A run of neighbouring rows costs one signal: going from "a b c d e f" to "a d f" removes b
    // and c together and then e, so two. In "everything at once" a and c leave as two runs, e
    // comes in, b and d swap order under one layout change, and b's new type is one data change.
    const Case cases[] = {
        {"the same list", "a b c d", "a b c d", 0, 0, 0, 0, 0},
        {"sorted anew", "a b c d", "c a d b", 0, 0, 1, 0, 0},
        {"a type changes", "a b c", "a b:Trojan c", 0, 0, 0, 1, 0},
        {"members go, in two runs", "a b c d e f", "a d f", 0, 2, 0, 0, 0},
        {"members come, in two runs", "a d f", "a b c d f y", 2, 0, 0, 0, 0},
        {"everything at once", "a b c d", "d e:Relay b:vmess", 1, 2, 1, 1, 0},
        {"filled from empty", "", "a b c", 1, 0, 0, 0, 0},
        {"emptied", "a b c", "", 0, 1, 0, 0, 0},
        {"a repeated name", "a b", "a a b", 0, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProxyGroupModel model;
        // Attached while the model is still empty, so that the first fill is checked as well.
        // Fatal ends the run at the first broken rule.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setGroup(QStringLiteral("G"), GroupType::Selector, QString(), proxiesOf(QString::fromLatin1(c.before)));
        Signals spies(model);
        const QList<Proxy> after = proxiesOf(QString::fromLatin1(c.after));
        model.setGroup(QStringLiteral("G"), GroupType::Selector, QString(), after);
        EXPECT_EQ(rowsOf(model), QString::fromLatin1(c.after));
        // The model holds the list it was given, not an older equal one.
        EXPECT_TRUE(model.proxies().isSharedWith(after));
        EXPECT_EQ(spies.inserted.count(), c.inserted);
        EXPECT_EQ(spies.removed.count(), c.removed);
        EXPECT_EQ(spies.layouts.count(), c.layouts);
        EXPECT_EQ(spies.changed.count(), c.changed);
        EXPECT_EQ(spies.resets.count(), c.resets);
    }
}

TEST(ProxyGroupModel, ASortKeepsPersistentRowsOnTheirProxyAndGroupFieldsNotifyOnChange)
{
    ProxyGroupModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setGroup(QStringLiteral("G"), GroupType::Selector, QString(), proxiesOf(QStringLiteral("a b c")));
    // Points at "c" in row 2. It has to follow the proxy to row 0 when the order changes; a reset
    // would make it invalid, and views would lose their place.
    const QPersistentModelIndex c = model.index(2);
    model.setGroup(QStringLiteral("G"), GroupType::Selector, QString(), proxiesOf(QStringLiteral("c a b")));
    EXPECT_EQ(c.row(), 0);
    EXPECT_EQ(c.data(ProxyGroupModel::ProxyName).toString(), QStringLiteral("c"));

    QSignalSpy group(&model, &ProxyGroupModel::groupChanged);
    model.setGroup(QStringLiteral("G"), GroupType::Selector, QString(), proxiesOf(QStringLiteral("c a b")));
    // The group's name, type and address are the same as before, so no signal is due.
    EXPECT_EQ(group.count(), 0);
    model.setGroup(QStringLiteral("G"), GroupType::URLTest, QStringLiteral("http://t"), proxiesOf(QStringLiteral("c a b")));
    // Type and address change in one call, and one signal covers both.
    EXPECT_EQ(group.count(), 1);
    EXPECT_EQ(model.groupType(), int(GroupType::URLTest));
    EXPECT_EQ(model.testUrl(), QStringLiteral("http://t"));
}
