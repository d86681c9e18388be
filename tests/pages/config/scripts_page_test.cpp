/*
 * Drives the scripts page through saving, naming, leaving, applying, deleting and selecting, with
 * storage, dialogs and messages replaced by lambdas over one in-memory struct. A test fills the
 * struct, builds a page from its seams, acts on the page and reads the struct back to see what was
 * stored, asked or announced. Since the lambdas point into the struct, it is declared before the
 * page and outlives it. Saving and deleting are tasks run to their end by the testutil helpers,
 * while apply, remove and select show their effect as soon as they return.
 */
#include "pages/config/scripts_page.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "support/task_result.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The stores behind the page: a script list, script files, the profile list
// and what the page asked for.
struct ScriptStores {
    QList<Script> scripts;
    QHash<qint64, QString> files;
    QList<Profile> profiles;
    std::optional<qint64> current;
    int reapplies = 0;
    int writes = 0;
    // Makes writeText throw before it counts or stores anything, so a failed write leaves both
    // files and writes as they were.
    bool failWrite = false;
    bool failProfilePut = false;
    QStringList toasts;
    QStringList errors;
    QStringList questions;
    // Three answers are possible: true confirms, false declines, and an empty optional means the
    // question was dismissed.
    std::optional<bool> answer = true;
    // The name dialog's answer; while unset the dialog stays open.
    Promise<std::optional<QString>> name;

    // The lambdas keep a pointer to this struct, so it must stay in place while a page uses them.
    // They read the fields when called, which lets a test change an answer or a failure flag after
    // the page is built.
    ScriptsSeams seams()
    {
        ScriptsSeams s;
        s.scripts = [this]() { return scripts; };
        // A known id is replaced in place and keeps its position; a new id goes to the end. The
        // tests rely on this when they read scripts[0] after a rename and scripts[2] after an
        // addition.
        s.putScript = [this](Script script) {
            for (Script &stored : scripts)
                if (stored.id == script.id) {
                    stored = script;
                    return;
                }
            scripts.append(script);
        };
        s.delScript = [this](qint64 id) { scripts.removeIf([id](const Script &x) { return x.id == id; }); };
        s.profiles = [this]() { return profiles; };
        // The failure is thrown before the list is touched, so a failed put leaves the stored
        // profile unchanged.
        s.putProfile = [this](Profile profile) {
            if (failProfilePut)
                throw MessageException(QStringLiteral("disk full"));
            for (Profile &stored : profiles)
                if (stored.id == profile.id) {
                    stored = profile;
                    return;
                }
            profiles.prepend(profile);
        };
        s.currentProfileId = [this]() { return current; };
        s.applyProfileDebounce = [this]() { ++reapplies; };
        // An empty optional means that the script has no file, which is different from a file with
        // empty text.
        s.readText = [this](const Script &script) -> std::optional<QString> {
            if (!files.contains(script.id))
                return std::nullopt;
            return files.value(script.id);
        };
        s.writeText = [this](const Script &script, const QString &text) {
            if (failWrite)
                throw MessageException(QStringLiteral("read-only folder"));
            ++writes;
            files.insert(script.id, text);
            return script;
        };
        s.removeFile = [this](const Script &script) { files.remove(script.id); };
        // The save stays suspended here until the test completes the promise. A coroutine lambda's
        // captures live in the lambda object and not in the coroutine frame, so the seams must
        // outlive a waiting task.
        s.askName = [this](ScriptsPage *, QString) -> QCoro::Task<std::optional<QString>> { co_return co_await name; };
        s.ask = [this](QString message) -> QCoro::Task<std::optional<bool>> {
            questions.append(message);
            co_return answer;
        };
        // The flag alone picks the list, so a test can tell a message sent as an error from a
        // plain one.
        s.toast = [this](QString text, bool error) { (error ? errors : toasts).append(text); };
        return s;
    }
};

Script storedScript(qint64 id, const QString &label)
{
    Script script;
    script.id = id;
    script.label = label;
    return script;
}

// The override type and script id are set on top of the rules' own subscription profile, so a test
// can start from an applied or an unapplied state.
Profile subscriptionWith(OverwriteType type, std::optional<qint64> scriptId)
{
    Profile profile = ScriptRules::subscriptionProfile({});
    profile.label = QStringLiteral("Sub");
    profile.overwriteType = type;
    profile.scriptId = scriptId;
    return profile;
}

// Fits saves that can end by themselves. One still waiting for a name fails the EXPECT, and its
// missing value is then returned as false.
bool runSave(ScriptsPage &page, std::optional<qint64> id, const QString &title, const QString &text)
{
    auto result = testutil::run(page.saveTask(id, title, text));
    EXPECT_TRUE(testutil::finish(result));
    return result->value.value_or(false);
}

} // namespace

TEST(ScriptsPageTest, SavesNamedScriptsAndRefusesBadNamesBeforeWriting)
{
    ScriptStores stores;
    stores.scripts = {storedScript(1, QStringLiteral("one")), storedScript(2, QStringLiteral("two"))};
    stores.files = {{1, QStringLiteral("text one")}, {2, QStringLiteral("text two")}};
    ScriptsPage page(stores.seams());
    QSignalSpy done(&page, &ScriptsPage::editorDone);

    // Renaming "one" onto "two" is refused: no file written, label kept.
    EXPECT_FALSE(runSave(page, 1, QStringLiteral("two"), QStringLiteral("changed")));
    // No write at all shows that the name is checked before the text is stored; otherwise a
    // refused rename would still replace the file.
    EXPECT_EQ(stores.writes, 0);
    EXPECT_EQ(stores.files.value(1), QStringLiteral("text one"));
    EXPECT_EQ(stores.scripts[0].label, QStringLiteral("one"));
    // The refusal reaches the user through the ask seam and not as a toast.
    EXPECT_EQ(stores.questions, QStringList{QStringLiteral("Current Name already exists")});
    EXPECT_EQ(done.count(), 0);

    // Keeping its own name, or taking a new one, saves text and record.
    EXPECT_TRUE(runSave(page, 1, QStringLiteral("one"), QStringLiteral("v2")));
    EXPECT_TRUE(runSave(page, 1, QStringLiteral("uno"), QStringLiteral("v3")));
    EXPECT_EQ(stores.files.value(1), QStringLiteral("v3"));
    EXPECT_EQ(stores.scripts[0].label, QStringLiteral("uno"));
    // One signal for each of the two successful saves; the refused one sent none.
    EXPECT_EQ(done.count(), 2);

    // A new script with a title is appended.
    EXPECT_TRUE(runSave(page, std::nullopt, QStringLiteral("three"), ScriptRules::newScriptText()));
    ASSERT_EQ(stores.scripts.size(), 3);
    // The page chose the new script's id, so the file is looked up through the id in the stored
    // record.
    EXPECT_EQ(stores.files.value(stores.scripts[2].id), ScriptRules::newScriptText());
    EXPECT_FALSE(page.saving());
}

TEST(ScriptsPageTest, EmptyTitleAsksForANameAndADoubleSaveStoresOnce)
{
    ScriptStores stores;
    ScriptsPage page(stores.seams());
    // With no title the save stops at the name dialog, whose promise is still open, and the page
    // counts as saving from then on.
    auto first = testutil::run(page.saveTask(std::nullopt, QString(), QStringLiteral("x")));
    EXPECT_TRUE(page.saving());
    // A second press while the first waits for its name does nothing.
    auto second = testutil::run(page.saveTask(std::nullopt, QString(), QStringLiteral("x")));
    // The second save ends although the name promise is still open, so it never got as far as
    // waiting for the dialog.
    ASSERT_TRUE(testutil::finish(second));
    EXPECT_FALSE(*second->value);
    stores.name.complete(std::optional<QString>(QStringLiteral("named")));
    ASSERT_TRUE(testutil::finish(first));
    EXPECT_TRUE(*first->value);
    ASSERT_EQ(stores.scripts.size(), 1);
    EXPECT_EQ(stores.scripts[0].label, QStringLiteral("named"));

    // Cancelling the name dialog stores and writes nothing.
    stores.name = Promise<std::optional<QString>>();
    // Completed before the save starts, so the dialog answers at once with an empty optional,
    // which stands for cancelling.
    stores.name.complete(std::optional<QString>());
    // The first save has already written a file, so the check compares with this count and not
    // with zero.
    const int writes = stores.writes;
    EXPECT_FALSE(runSave(page, std::nullopt, QStringLiteral("  "), QStringLiteral("y")));
    EXPECT_EQ(stores.scripts.size(), 1);
    EXPECT_EQ(stores.writes, writes);
    EXPECT_FALSE(page.saving());
}

TEST(ScriptsPageTest, AWriteFailureStoresNothingAndSaysSo)
{
    ScriptStores stores;
    stores.scripts = {storedScript(1, QStringLiteral("one"))};
    stores.failWrite = true;
    ScriptsPage page(stores.seams());
    QSignalSpy done(&page, &ScriptsPage::editorDone);
    // Both ways of saving are tried, a new script and a rename, because each could leave a record
    // behind after the failed write.
    EXPECT_FALSE(runSave(page, std::nullopt, QStringLiteral("new"), QStringLiteral("x")));
    EXPECT_FALSE(runSave(page, 1, QStringLiteral("renamed"), QStringLiteral("x")));
    // The list still has one script under its old label, so the record is put only once the text
    // has been written.
    EXPECT_EQ(stores.scripts.size(), 1);
    EXPECT_EQ(stores.scripts[0].label, QStringLiteral("one"));
    EXPECT_EQ(stores.errors.size(), 2);
    // The message is a fixed prefix followed by the text of the thrown exception.
    EXPECT_EQ(stores.errors[0], QStringLiteral("Failed to save the script: read-only folder"));
    EXPECT_EQ(done.count(), 0);
    EXPECT_FALSE(page.saving());
}

TEST(ScriptsPageTest, NameChecksAndLeaveRule)
{
    const QList<Script> scripts{storedScript(1, QStringLiteral("one")), storedScript(2, QStringLiteral("Two"))};
    // The arguments are the wanted name, the name the script has now (empty for a new one) and the
    // stored scripts. An empty result means the name is accepted.
    EXPECT_EQ(ScriptRules::nameError(QString(), QString(), scripts), QStringLiteral("Name cannot be empty"));
    EXPECT_EQ(ScriptRules::nameError(QStringLiteral("one"), QString(), scripts), QStringLiteral("Current Name already exists"));
    // A script may keep its own name, although that name is found in the list.
    EXPECT_EQ(ScriptRules::nameError(QStringLiteral("one"), QStringLiteral("one"), scripts), QString());
    EXPECT_EQ(ScriptRules::nameError(QStringLiteral("two"), QString(), scripts), QString()) << "labels compare exactly";
    // A changed title asks as a changed text does.
    EXPECT_TRUE(ScriptRules::mayLeave(QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("x")));
    // The arguments are title and text twice over, and both pairs must match for leaving without a
    // question.
    EXPECT_FALSE(ScriptRules::mayLeave(QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("u"), QStringLiteral("x")));
    EXPECT_FALSE(ScriptRules::mayLeave(QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("y")));
}

TEST(ScriptsPageTest, LeaveQuestionKeepsTheEditorWhenDismissed)
{
    ScriptStores stores;
    stores.scripts = {storedScript(1, QStringLiteral("one"))};
    ScriptsPage page(stores.seams());
    QSignalSpy answers(&page, &ScriptsPage::popAnswered);
    struct Row {
        std::optional<bool> answer;
        bool leaves;
        int writes;
    };
    // Dismissing stays on the page and writes nothing, declining leaves without a write, and
    // confirming writes once but answers that the page is not to be left by this question.
    const Row rows[] = {{std::nullopt, false, 0}, {false, true, 0}, {true, false, 1}};
    for (const Row &row : rows) {
        stores.answer = row.answer;
        stores.writes = 0;
        // One page and one spy serve all rows, so the signals and the write count start afresh for
        // each.
        answers.clear();
        page.askLeave(QStringLiteral("1"), QStringLiteral("one"), QStringLiteral("edited"));
        // The answer and the end of the save may come at different moments, so the wait covers
        // both before the next row starts.
        ASSERT_TRUE(testutil::waitUntil([&] { return answers.count() == 1 && !page.saving(); }));
        EXPECT_EQ(answers[0][0].toBool(), row.leaves);
        EXPECT_TRUE(testutil::waitUntil([&] { return stores.writes == row.writes; }));
    }
}

TEST(ScriptsPageTest, ApplyAndRemoveOnTheSubscriptionProfile)
{
    struct Row {
        const char *name;
        bool hasProfile;
        std::optional<qint64> current;
        int reapplies;
    };
    // The profile is applied again only when the subscription profile is the current one; with
    // none current, or with profile 5, the change is merely stored.
    const Row rows[] = {
        {"no subscription profile yet", false, std::nullopt, 0},
        {"subscription profile, another current", true, 5, 0},
        {"subscription profile current", true, Profile::kSubscriptionProfileId, 1},
    };
    for (const Row &row : rows) {
        ScriptStores stores;
        stores.scripts = {storedScript(7, QStringLiteral("s"))};
        if (row.hasProfile)
            stores.profiles = {subscriptionWith(OverwriteType::standard, std::nullopt)};
        stores.current = row.current;
        ScriptsPage page(stores.seams());
        page.apply(7);
        // One profile in each row: it is created when none exists and updated in place otherwise,
        // never added a second time.
        ASSERT_EQ(stores.profiles.size(), 1) << row.name;
        const Profile &profile = stores.profiles[0];
        EXPECT_EQ(profile.id, Profile::kSubscriptionProfileId) << row.name;
        EXPECT_EQ(profile.overwriteType, OverwriteType::script) << row.name;
        EXPECT_EQ(profile.scriptId, 7) << row.name;
        // 86400 seconds is one day.
        EXPECT_EQ(profile.autoUpdateDuration, std::chrono::seconds(86400)) << row.name;
        EXPECT_EQ(stores.reapplies, row.reapplies) << row.name;
        EXPECT_EQ(stores.toasts, QStringList{QStringLiteral("Script applied to subscription configuration")}) << row.name;
        EXPECT_TRUE(page.items()[0].toMap().value(QStringLiteral("applied")).toBool()) << row.name;

        page.remove();
        // Read from the list again and not through the reference above, because a put may have
        // detached the list's storage since.
        EXPECT_EQ(stores.profiles[0].overwriteType, OverwriteType::standard) << row.name;
        EXPECT_FALSE(stores.profiles[0].scriptId.has_value()) << row.name;
        // Apply and remove each trigger one run when the subscription profile is current, giving
        // 2; in the other rows the count stays 0.
        EXPECT_EQ(stores.reapplies, 2 * row.reapplies) << row.name;
        // Removing again does nothing and says nothing.
        page.remove();
        // One toast for apply and one for the first remove; a third would mean that the repeated
        // remove had spoken.
        EXPECT_EQ(stores.toasts.size(), 2) << row.name;
        EXPECT_EQ(stores.reapplies, 2 * row.reapplies) << row.name;
    }
}

TEST(ScriptsPageTest, FailuresOfApplyAndRemoveAreToasts)
{
    ScriptStores stores;
    stores.profiles = {subscriptionWith(OverwriteType::script, 3)};
    stores.failProfilePut = true;
    ScriptsPage page(stores.seams());
    page.apply(4);
    page.remove();
    // Failures here arrive in toasts, so they are sent without the error flag, unlike a failed
    // save, whose message lands in errors.
    EXPECT_EQ(stores.toasts, (QStringList{QStringLiteral("Failed to apply: disk full"),
                                          QStringLiteral("Failed to remove application: disk full")}));
    // The put threw before storing, so script 3 is still the applied one after both attempts.
    EXPECT_EQ(stores.profiles[0].scriptId, 3);
}

TEST(ScriptsPageTest, DeletingTheAppliedScriptAlsoRemovesItsApplication)
{
    struct Row {
        const char *name;
        bool applied;
        std::optional<qint64> current;
        int reapplies;
    };
    // The last row has the subscription profile current and still expects no run: deleting a
    // script that is not applied leaves the configuration alone.
    const Row rows[] = {
        {"applied, subscription current", true, Profile::kSubscriptionProfileId, 1},
        {"applied, another current", true, 5, 0},
        {"not applied", false, Profile::kSubscriptionProfileId, 0},
    };
    for (const Row &row : rows) {
        ScriptStores stores;
        stores.scripts = {storedScript(1, QStringLiteral("a")), storedScript(2, QStringLiteral("b"))};
        stores.files = {{1, QStringLiteral("x")}, {2, QStringLiteral("y")}};
        // Some script is applied in every row. In the last it is script 2, which survives the
        // delete and must keep its place in the profile.
        stores.profiles = {subscriptionWith(OverwriteType::script, row.applied ? 1 : 2)};
        stores.current = row.current;
        ScriptsPage page(stores.seams());
        // Selected first, so the check below can show that deleting a script also clears its
        // selection.
        page.select(QStringLiteral("1"));
        auto deleting = testutil::runVoid(page.deleteTask(1));
        ASSERT_TRUE(testutil::finish(deleting));
        EXPECT_EQ(stores.questions, QStringList{QStringLiteral("Are you sure you want to delete the current Script?")});
        ASSERT_EQ(stores.scripts.size(), 1) << row.name;
        EXPECT_FALSE(stores.files.contains(1)) << row.name;
        EXPECT_EQ(page.selectedId(), QString()) << row.name;
        EXPECT_EQ(stores.profiles[0].overwriteType, row.applied ? OverwriteType::standard : OverwriteType::script) << row.name;
        EXPECT_EQ(stores.profiles[0].scriptId, row.applied ? std::nullopt : std::optional<qint64>(2)) << row.name;
        EXPECT_EQ(stores.reapplies, row.reapplies) << row.name;
    }
    // Not confirmed: nothing is deleted.
    ScriptStores stores;
    stores.scripts = {storedScript(1, QStringLiteral("a"))};
    stores.answer = false;
    ScriptsPage page(stores.seams());
    ASSERT_TRUE(testutil::finish(testutil::runVoid(page.deleteTask(1))));
    EXPECT_EQ(stores.scripts.size(), 1);
}

TEST(ScriptsPageTest, SelectionAndEditorArguments)
{
    ScriptStores stores;
    stores.scripts = {storedScript(1, QStringLiteral("a")), storedScript(2, QStringLiteral("b"))};
    stores.files = {{1, QStringLiteral("text a")}};
    ScriptsPage page(stores.seams());
    page.select(QStringLiteral("1"));
    page.select(QStringLiteral("2"));
    EXPECT_EQ(page.selectedId(), QStringLiteral("2"));
    // Selecting the selected script again clears the selection.
    page.select(QStringLiteral("2"));
    EXPECT_EQ(page.selectedId(), QString());
    page.select(QStringLiteral("1"));
    // The call changes state: with a selection it clears it and returns false, so only the next
    // call allows leaving.
    EXPECT_FALSE(page.canLeave()) << "back clears the selection first";
    EXPECT_EQ(page.selectedId(), QString());
    EXPECT_TRUE(page.canLeave());

    EXPECT_EQ(page.editorArgs(QStringLiteral("1")),
              (QVariantMap{{QStringLiteral("title"), QStringLiteral("a")}, {QStringLiteral("content"), QStringLiteral("text a")}}));
    // A script without a file, and a new script, open with the template.
    EXPECT_EQ(page.editorArgs(QStringLiteral("2")).value(QStringLiteral("content")), ScriptRules::newScriptText());
    // An empty id asks for a new script, which opens with an empty title.
    EXPECT_EQ(page.editorArgs(QString()),
              (QVariantMap{{QStringLiteral("title"), QString()}, {QStringLiteral("content"), ScriptRules::newScriptText()}}));
    EXPECT_EQ(ScriptRules::newScriptText(), QStringLiteral("const main = (config) => {\n  return config;\n}"));
}
