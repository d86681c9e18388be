// The rules of the input dialogs and pages, the rows of the list and map
// input pages (stable ids, duplicates) and the page scaffold's state.
#include "widgets/input_models.h"
#include "widgets/input_rules.h"
#include "widgets/scaffold_state.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList inputTexts(const ListInputModel &model)
{
    return model.result();
}

// Edits, selection and key checks take an id, which stays with its row through a move, so tests
// look it up from the current row number.
int inputIdAt(const InputRowsModel &model, int row)
{
    return model.data(model.index(row), InputRowsModel::IdRole).toInt();
}

} // namespace

TEST(InputRules, SplitTrimsDropsBlanksAndRepeats)
{
    // U+FF0C, the full-width comma, separates values like the ASCII one. The pieces are " a", "b",
    // "a", "" and "c ", which leave a, b, c after trimming and dropping.
    EXPECT_EQ(InputRules::splitValues(QStringLiteral(" a,b\uFF0Ca,,c ")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(InputRules::splitValues(QStringLiteral(" , ,")), QStringList());
}

TEST(InputRules, ListAddRefusesInOrder)
{
    const QStringList current{"b"};
    EXPECT_EQ(InputRules::listAddError(QStringLiteral(" , "), current, 512), QStringLiteral("Value cannot be empty"));
    // One character over the limit of 512. An input with several faults reports the first in the
    // order empty, too long, already there.
    EXPECT_EQ(InputRules::listAddError(QString(513, QLatin1Char('x')), current, 512),
              QStringLiteral("Value must be at most 512 characters"));
    // One value that is already present refuses the whole input, even though "a" is new.
    EXPECT_EQ(InputRules::listAddError(QStringLiteral("a,b"), current, 512), QStringLiteral("Current Value already exists"));
    // An empty message means the input is accepted.
    EXPECT_EQ(InputRules::listAddError(QStringLiteral("a,c"), current, 512), QString());
}

TEST(InputRules, InputDialogOffersResetOnlyForAnotherValue)
{
    EXPECT_FALSE(InputRules::offersReset(QStringLiteral("7890"), QStringLiteral("7890"), true));
    EXPECT_TRUE(InputRules::offersReset(QStringLiteral("1234"), QStringLiteral("7890"), true));
    // With the last argument false there is nothing to go back to, so no reset is offered although
    // the two texts differ.
    EXPECT_FALSE(InputRules::offersReset(QStringLiteral("1234"), QString(), false));
    // The digits are 1234567; the result is also cut to the first five.
    EXPECT_EQ(InputRules::digitsOnly(QStringLiteral("a12-34567")), QStringLiteral("12345"));
    EXPECT_EQ(InputRules::limit(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
}

TEST(ListInputModel, AddsEditsMovesAndDeletesWithDuplicates)
{
    ListInputModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList given{"a", "b", "a"};
    model.setMaxLength(512);
    model.setItems(given);
    // setItems makes the given list the baseline that isChanged and reset compare with; duplicates
    // in it are kept.
    EXPECT_FALSE(model.isChanged());

    // Adding splits, trims and refuses what is there.
    EXPECT_FALSE(model.add(QStringLiteral("c,b")));
    // "c" isn't added on its own when "b" is refused: add takes all the values or none.
    EXPECT_EQ(model.count(), 3);
    EXPECT_TRUE(model.add(QStringLiteral(" c \uFF0C d ")));
    EXPECT_EQ(inputTexts(model), (QStringList{"a", "b", "a", "c", "d"}));
    EXPECT_TRUE(model.isChanged());

    // The second "a" is its own row: edited alone, trimmed; blanks refused.
    const int secondA = inputIdAt(model, 2);
    EXPECT_EQ(model.editError(secondA, QStringLiteral("b")), QStringLiteral("Current Value already exists"));
    EXPECT_EQ(model.editError(secondA, QStringLiteral("   ")), QStringLiteral("Value cannot be empty"));
    // Changes the row with this id; the equal text in row 0 stays as it was.
    EXPECT_TRUE(model.edit(secondA, QStringLiteral(" e ")));
    EXPECT_EQ(inputTexts(model), (QStringList{"a", "b", "e", "c", "d"}));
    // The first "a" may keep its own text.
    EXPECT_TRUE(model.edit(inputIdAt(model, 0), QStringLiteral("a")));

    // Reorder: the row keeps its id.
    const int idOfD = inputIdAt(model, 4);
    model.move(4, 0);
    EXPECT_EQ(inputTexts(model), (QStringList{"d", "a", "b", "e", "c"}));
    EXPECT_EQ(inputIdAt(model, 0), idOfD);
    // The second argument is the row where the item ends up: moving 0 to 2 puts "d" at index 2.
    // Qt's own beginMoveRows would call that destination 3.
    model.move(0, 2);
    EXPECT_EQ(inputTexts(model), (QStringList{"a", "b", "d", "e", "c"}));

    // Select two and delete them.
    model.toggleSelected(inputIdAt(model, 1));
    model.toggleSelected(inputIdAt(model, 3));
    EXPECT_TRUE(model.selectMode());
    model.deleteSelected();
    EXPECT_EQ(inputTexts(model), (QStringList{"a", "d", "c"}));
    // With the selected rows gone the selection is empty, which ends select mode.
    EXPECT_FALSE(model.selectMode());
    // The given list is untouched.
    EXPECT_EQ(given, (QStringList{"a", "b", "a"}));
}

TEST(ListInputModel, DuplicatesDeletedOneByOne)
{
    ListInputModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // setItems accepts repeats that add would refuse, so the ids alone tell these three rows
    // apart.
    model.setItems({"x", "x", "x"});
    model.toggleSelected(inputIdAt(model, 1));
    EXPECT_EQ(model.selectedCount(), 1);
    // Checked before deleting, because the two texts left over would look the same whichever row
    // had gone.
    EXPECT_TRUE(model.data(model.index(1), InputRowsModel::SelectedRole).toBool());
    EXPECT_FALSE(model.data(model.index(0), InputRowsModel::SelectedRole).toBool());
    model.deleteSelected();
    EXPECT_EQ(inputTexts(model), (QStringList{"x", "x"}));
}

TEST(ListInputModel, ReorderShowsResetAndResetRestores)
{
    ListInputModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setItems({"a", "b", "c"});
    // Attached after setItems, so it counts two flips: to changed by the move and back by the
    // reset.
    QSignalSpy changed(&model, &InputRowsModel::changedChanged);
    model.move(0, 2);
    EXPECT_TRUE(model.isChanged());
    model.reset();
    EXPECT_FALSE(model.isChanged());
    EXPECT_EQ(inputTexts(model), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(changed.count(), 2);
    // Positions belong to places in the list, not to items, so they must be right again after the
    // rows are restored.
    EXPECT_EQ(model.data(model.index(0), InputRowsModel::PositionRole).toInt(), ItemPositionValues::Start);
    EXPECT_EQ(model.data(model.index(1), InputRowsModel::PositionRole).toInt(), ItemPositionValues::Middle);
    EXPECT_EQ(model.data(model.index(2), InputRowsModel::PositionRole).toInt(), ItemPositionValues::End);
}

TEST(ListInputModel, BackClearsSelectionFirstAndSelectAllToggles)
{
    ListInputModel model;
    model.setItems({"a", "b"});
    model.selectAll();
    EXPECT_EQ(model.selectedCount(), 2);
    // With everything selected already, the same call clears the selection.
    model.selectAll();
    EXPECT_EQ(model.selectedCount(), 0);
    model.toggleSelected(inputIdAt(model, 0));
    // False means the back press was used up by clearing the selection; true, below, means the
    // page may close.
    EXPECT_FALSE(model.handleBack());
    EXPECT_FALSE(model.selectMode());
    EXPECT_TRUE(model.handleBack());
}

TEST(MapInputModel, KeysValuesAndPairIdentity)
{
    MapInputModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setEntryList({{"k1", "v1"}, {"k2", "v2"}});
    const int first = inputIdAt(model, 0);
    // The id names the row being edited. Its own key is left out of the duplicate check, so "k1"
    // passes for it while "k2" collides with the other row.
    EXPECT_EQ(model.keyError(first, QStringLiteral("k2")), QStringLiteral("Current Key already exists"));
    EXPECT_EQ(model.keyError(first, QStringLiteral("k1")), QString()); // its own key
    EXPECT_EQ(model.keyError(0, QString()), QStringLiteral("Key cannot be empty"));
    EXPECT_EQ(model.valueError(QString()), QStringLiteral("Value cannot be empty"));
    EXPECT_FALSE(model.add(QStringLiteral("k2"), QStringLiteral("x")));

    // An edit that keeps key and value is still a new pair.
    EXPECT_TRUE(model.edit(first, QStringLiteral("k1"), QStringLiteral("v1")));
    // Change is judged by the identity of the pairs, not their text: the edit put a new pair in
    // place of the first, so the model differs from its baseline although it reads the same.
    EXPECT_TRUE(model.isChanged());
    model.reset();
    EXPECT_FALSE(model.isChanged());
    // Unlike the list model, which trims, the map keeps spaces in both key and value.
    EXPECT_TRUE(model.add(QStringLiteral(" k3 "), QStringLiteral("v 3"))); // not trimmed
    EXPECT_EQ(model.resultPairs().last(), (std::pair<QString, QString>{" k3 ", "v 3"}));
    // A move and a move back restore the initial pairs.
    model.reset();
    // Moving keeps the pairs themselves and changes only their order, so undoing the move brings
    // the model back to unchanged, which an edit with the same text doesn't.
    model.move(0, 1);
    EXPECT_TRUE(model.isChanged());
    model.move(1, 0);
    EXPECT_FALSE(model.isChanged());

    model.setReadOnly(true);
    // "k9" is a new key, so the refusal comes from the read-only flag and not from the duplicate
    // check.
    EXPECT_FALSE(model.add(QStringLiteral("k9"), QStringLiteral("v9")));
}

TEST(CommonScaffoldState, SearchClearsThenLeaves)
{
    CommonScaffoldState state;
    QSignalSpy searches(&state, &CommonScaffoldState::search);
    state.startSearch();
    // Starting has no effect until search is enabled.
    EXPECT_FALSE(state.searching()); // no search configured
    state.setSearchEnabled(true);
    state.startSearch();
    EXPECT_TRUE(state.searching());
    state.setSearchText(QStringLiteral("goo"));
    // The result tells the caller whether to leave: false while there was text to clear, true once
    // the field is already empty. Neither call ends the search by itself.
    EXPECT_FALSE(state.clearPressed()); // clears
    EXPECT_EQ(state.searchText(), QString());
    EXPECT_TRUE(state.searching());
    EXPECT_TRUE(state.clearPressed()); // empty: the caller pops
    state.handleExitSearching();
    EXPECT_FALSE(state.searching());
    // The first signal carries "goo", so starting a search sent nothing. The two after it carry
    // the empty text, which lets a listener drop its filter.
    ASSERT_EQ(searches.count(), 3);
    EXPECT_EQ(searches.at(0).at(0).toString(), QStringLiteral("goo"));
    EXPECT_EQ(searches.at(1).at(0).toString(), QString());
    EXPECT_EQ(searches.at(2).at(0).toString(), QString());
}

TEST(CommonScaffoldState, KeywordsAndFloatingButton)
{
    CommonScaffoldState state;
    QSignalSpy keywords(&state, &CommonScaffoldState::keywordsChanged);
    state.addKeyword(QStringLiteral("a"));
    state.addKeyword(QStringLiteral("a"));
    state.addKeyword(QStringLiteral("b"));
    EXPECT_EQ(state.keywords(), (QStringList{"a", "b"}));
    // Three calls but two signals: adding "a" again changes nothing and stays silent.
    EXPECT_EQ(keywords.count(), 2);
    state.removeKeyword(QStringLiteral("a"));
    EXPECT_EQ(state.keywords(), QStringList{"b"});
    EXPECT_TRUE(state.fabExtended());
    // True shrinks the button to its short form and false extends it again.
    state.userScrolled(true);
    EXPECT_FALSE(state.fabExtended());
    state.userScrolled(false);
    EXPECT_TRUE(state.fabExtended());
}

#include "widgets/config_cell_binding.h"

TEST(ConfigCellBinding, WritesChoicesAndIgnoresDismissals)
{
    auto enabled = std::make_shared<cells::Cell<bool>>(QStringLiteral("tunEnabled"), false);
    QObject owner;
    int writes = 0;
    // A write goes to the callback, which sets the cell; the binding then reports the new value
    // through valueChanged. The callback decides what is stored, so it has to set the cell itself.
    ConfigCellBinding *toggle = bindConfigCell<bool>(
        enabled, [&](const bool &on) { ++writes; enabled->set(on); }, &owner);
    QSignalSpy shown(toggle, &ConfigCellBinding::valueChanged);
    toggle->write(QVariant(true));
    EXPECT_TRUE(enabled->value());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(toggle->value(), QVariant(true));
    // An invalid QVariant stands for a dialog closed without a choice; the callback isn't run and
    // the count stays at 1.
    toggle->write(QVariant()); // dismissed
    EXPECT_EQ(writes, 1);

    auto address = std::make_shared<cells::Cell<QString>>(QStringLiteral("address"), QStringLiteral("a"));
    ConfigCellBinding *text = bindConfigCell<QString>(address, [&](const QString &v) { address->set(v); }, &owner);
    // Each branch returns a value and not nullopt: "   " becomes an empty string and " b " becomes
    // "b".
    text->setNormaliser([](const QString &t) -> std::optional<QString> {
        const QString trimmed = t.trimmed();
        return trimmed.isEmpty() && !t.isEmpty() ? std::optional<QString>(QString()) : std::optional<QString>(trimmed);
    });
    // The check looks at the normalised text, so three spaces count as empty. The second argument
    // is put into the message.
    EXPECT_EQ(text->emptyError(QStringLiteral("   "), QStringLiteral("Host")), QStringLiteral("Host cannot be empty"));
    EXPECT_EQ(text->emptyError(QStringLiteral(" b "), QStringLiteral("Host")), QString());
    text->write(QVariant(QStringLiteral(" b ")));
    // The normaliser runs on writes too, so the callback receives "b" without its spaces.
    EXPECT_EQ(address->value(), QStringLiteral("b"));
}
