/*
 * Drives a keyed list model through successive setRows calls and checks that it turns each new
 * list into moves, inserts, removals and data changes instead of a reset. The helpers build rows
 * from bare keys and read keys and positions back, so a test can state a whole list in one line.
 * Selection is held by key and has to follow the rows as they come and go.
 */
#include "widgets/decoration_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The title is derived from the key, so a key that appears in two successive lists carries the
// same text and counts as unchanged.
QList<DecorationListModel::Row> decorationRows(const QStringList &keys)
{
    QList<DecorationListModel::Row> rows;
    for (const QString &key : keys)
        rows.append({key, QStringLiteral("title ") + key, {}});
    return rows;
}

QStringList decorationKeys(const DecorationListModel &model)
{
    QStringList keys;
    for (const auto &row : model.rows())
        keys.append(row.key);
    return keys;
}

// Reads through the role, so the value checked is the one a view would get.
int decorationPosition(const DecorationListModel &model, int row)
{
    return model.data(model.index(row), DecorationListModel::Position).toInt();
}

} // namespace

TEST(DecorationListModel, PositionsFollowTheGroup)
{
    EXPECT_EQ(itemPositionOf(0, 1), ItemPosition::startAndEnd);
    EXPECT_EQ(itemPositionOf(0, 3), ItemPosition::start);
    EXPECT_EQ(itemPositionOf(1, 3), ItemPosition::middle);
    EXPECT_EQ(itemPositionOf(2, 3), ItemPosition::end);
}

TEST(DecorationListModel, DiffsByKeyUnderTheModelTester)
{
    DecorationListModel model;
    // Attached before the first setRows so that it sees every change; in Fatal mode an
    // inconsistent signal aborts the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    model.setRows(decorationRows({"a"}));
    EXPECT_EQ(decorationPosition(model, 0), int(ItemPosition::startAndEnd));

    // Appending turns the old single row into the group's first.
    changes.clear();
    model.setRows(decorationRows({"a", "b"}));
    EXPECT_EQ(decorationPosition(model, 0), int(ItemPosition::start));
    EXPECT_EQ(decorationPosition(model, 1), int(ItemPosition::end));
    // Row 0 went from startAndEnd to start and needs a dataChanged; "b" arrives as an insertion
    // and adds none.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);

    // Moves, inserts, removals and a changed text in one go.
    model.setRows(decorationRows({"c", "b", "a", "d"}));
    EXPECT_EQ(decorationKeys(model), (QStringList{"c", "b", "a", "d"}));
    // From c, b, a, d this drops c and b, puts d ahead of a, adds e and renames a, all in one
    // call.
    auto edited = decorationRows({"d", "a", "e"});
    edited[1].title = QStringLiteral("renamed");
    model.setRows(edited);
    EXPECT_EQ(decorationKeys(model), (QStringList{"d", "a", "e"}));
    EXPECT_EQ(model.data(model.index(1), DecorationListModel::Title).toString(), QStringLiteral("renamed"));
    EXPECT_EQ(decorationPosition(model, 1), int(ItemPosition::middle));

    // A key given twice keeps its first row.
    model.setRows(decorationRows({"x", "x", "y"}));
    EXPECT_EQ(decorationKeys(model), (QStringList{"x", "y"}));
    model.setRows({});
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(resets.size(), 0); // never a reset
}

TEST(DecorationListModel, SelectionByKeyAndDroppedWithItsRow)
{
    DecorationListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setItems({QVariantMap{{"key", "1"}, {"title", "one"}}, QVariantMap{{"key", "2"}, {"title", "two"}}});
    EXPECT_FALSE(model.selecting());
    model.toggleSelected(QStringLiteral("2"));
    // A key without a row is ignored, so the selection stays at "2" alone.
    model.toggleSelected(QStringLiteral("unknown"));
    EXPECT_TRUE(model.selecting());
    EXPECT_EQ(model.selectedKeys(), QStringList{"2"});
    EXPECT_TRUE(model.data(model.index(1), DecorationListModel::Selected).toBool());
    // Created after the toggles, so it counts just the signal caused by the selected row going
    // away.
    QSignalSpy selection(&model, &DecorationListModel::selectionChanged);
    model.setRows(decorationRows({"1"}));
    EXPECT_FALSE(model.selecting());
    EXPECT_EQ(selection.size(), 1);
    model.toggleSelected(QStringLiteral("1"));
    model.clearSelection();
    EXPECT_TRUE(model.selectedKeys().isEmpty());
}
