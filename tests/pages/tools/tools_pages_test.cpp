/*
 * Drives the page objects and models of the tools section without any view: a test builds one,
 * calls it as a view would, then checks what it reports and what ends up in the shared state. That
 * state is mostly a ToolsSources record of cells; pages write to the cells and react to their
 * changes, so a test plays an outside change by updating a cell directly. The AddedRulesPageTest
 * fixture puts a real database underneath, whose answers arrive later, so its tests wait for a
 * condition before they rely on stored data. The loaded language is process-wide, so tests that
 * compare translated texts load English first.
 */
#include "pages/tools/added_rules_page.h"
#include "pages/tools/tools_pages.h"

#include "../../database/db_fixture.h"
#include "l10n/l10n.h"
#include "l10n/l10n_labels.h"
#include "l10n/locale_id.h"
#include "models/clash_config.h"
#include "providers/database_cells.h"
#include "providers/notifier.h"
#include "support/test_util.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Gives the entry `more` as its single mode. The icon name goes through fromLatin1, so it has to
// be Latin-1 text.
NavigationItem navigationEntry(PageLabel label, const char *icon)
{
    NavigationItem item;
    item.label = label;
    item.icon = QString::fromLatin1(icon);
    item.modes = {NavigationItemMode::more};
    return item;
}

// Each call makes fresh cells, so tests cannot see each other's writes. The callbacks pageOf,
// globalRules and selection are not filled in here; a test that needs one sets it before it builds
// the page.
std::shared_ptr<ToolsSources> cellSources()
{
    auto s = std::make_shared<ToolsSources>();
    s->appSetting = std::make_shared<cells::Cell<AppSettingProps>>(QStringLiteral("appSetting"), AppSettingProps{});
    s->themeSetting = std::make_shared<cells::Cell<ThemeProps>>(QStringLiteral("theme"), ThemeProps::storedDefault());
    s->effectivePrimaryColor = std::make_shared<cells::Cell<std::optional<qint64>>>(QStringLiteral("effective"), 0xFF1976D2);
    s->moreTools = std::make_shared<cells::Cell<MoreToolsSelectorState>>(QStringLiteral("more"), MoreToolsSelectorState{});
    s->patchClashConfig = std::make_shared<cells::Cell<PatchClashConfig>>(QStringLiteral("patch"), PatchClashConfig{});
    return s;
}

// A row without a "label" key adds an empty string instead of being skipped, so a malformed row
// still shows up when the list is compared.
QStringList labelsOf(const QVariantList &items)
{
    QStringList out;
    for (const QVariant &item : items)
        out << item.toMap().value(QStringLiteral("label")).toString();
    return out;
}

} // namespace

TEST(ToolsPage, MoreEntriesWithAPageDeveloperModeAndLanguage)
{
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    auto sources = cellSources();
    // The connections page is registered by its library; the resources page
    // is not part of this build, so its entry is left out.
    sources->pageOf = [](PageLabel label) {
        // An empty QUrl means there is no page, and the entry then stays out of moreItems(). The
        // address for connections is simply that of ToolsView, because the test checks that the
        // entry is listed, not where it leads.
        return label == PageLabel::connections ? QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Tools/ToolsView.qml")) : QUrl();
    };
    ToolsPage page(sources);
    EXPECT_TRUE(page.moreItems().isEmpty());
    // Attached after construction, so the counts below cover later changes alone.
    QSignalSpy more(&page, &ToolsPage::moreChanged);
    MoreToolsSelectorState state;
    state.navigationItems = {navigationEntry(PageLabel::connections, "connections"), navigationEntry(PageLabel::resources, "resources")};
    sources->moreTools->set(state);
    // One signal for the whole new state, although it brings two entries.
    EXPECT_EQ(more.count(), 1);
    ASSERT_EQ(labelsOf(page.moreItems()), QStringList{"connections"});
    const QVariantMap row = page.moreItems().first().toMap();
    EXPECT_EQ(row.value("title").toString(), "Connections");
    EXPECT_EQ(row.value("subtitle").toString(), "View current connections data");

    // Developer mode switched on elsewhere redraws the page; other fields do not.
    QSignalSpy settings(&page, &ToolsPage::settingsChanged);
    sources->appSetting->update([](AppSettingProps p) {
        // Stays on for the rest of the test, so the language writes further down can be shown to
        // leave it alone.
        p.autoRun = true;
        return p;
    });
    EXPECT_EQ(settings.count(), 0);
    sources->appSetting->update([](AppSettingProps p) {
        p.developerMode = true;
        return p;
    });
    EXPECT_EQ(settings.count(), 1);
    EXPECT_TRUE(page.developerMode());

    // The language: the default first, then the seven; a choice writes only
    // the locale.
    EXPECT_EQ(page.languageOptions().size(), 8);
    EXPECT_EQ(page.languageText(), "Default");
    page.setLanguage(QStringLiteral("zh_CN"));
    EXPECT_EQ(sources->appSetting->value().locale, QStringLiteral("zh_CN"));
    EXPECT_TRUE(sources->appSetting->value().autoRun);
    // The name is still in English: setLanguage() stores the choice, while the loaded catalogue is
    // still the one from the start of the test.
    EXPECT_EQ(page.languageText(), "Simplified Chinese");
    // An empty string is how the view asks for the default. It must be stored as nullopt, not as
    // an empty locale.
    page.setLanguage(QString());
    EXPECT_EQ(sources->appSetting->value().locale, std::nullopt);
    // Three signals in total: developer mode, the switch to zh_CN and the return to the default.
    // The autoRun write added none.
    EXPECT_EQ(settings.count(), 3);

    // The rows follow the texts' language at once, while the page is open.
    const int moreBefore = more.count();
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
    EXPECT_GT(more.count(), moreBefore);
    EXPECT_EQ(page.moreItems().first().toMap().value("title").toString(), PageLabelL10n::label(PageLabel::connections));
    // Without this check the comparison above would also pass if the language had not changed,
    // since both sides would still be English.
    EXPECT_NE(page.moreItems().first().toMap().value("title").toString(), "Connections");
    // Puts English back, because the catalogue outlives this test and others may read it.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
}

TEST(ToolsRoutes, PagesOutsideTheBuildAreNotOffered)
{
    // loadable() hands an address back unchanged when the build contains that page and returns an
    // empty one otherwise, as the Nowhere address below shows.
    EXPECT_EQ(ToolsRoutes::loadable(ToolsRoutes::url(QStringLiteral("theme"))).toString(),
              "qrc:/qt/qml/Dravik/Tools/ThemeView.qml");
    // This address does not go through loadable(), so the check holds whether or not the About
    // view is in the build.
    EXPECT_EQ(ToolsRoutes::url(QStringLiteral("about")).toString(), "qrc:/qt/qml/Dravik/About/AboutView.qml");
    EXPECT_TRUE(ToolsRoutes::loadable(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Nowhere/Page.qml"))).isEmpty());
    EXPECT_TRUE(ToolsRoutes::url(QStringLiteral("unknown")).isEmpty());
}

TEST(AppSettingsPage, RowsWriteTheirOwnFieldAndFollowOutsideChanges)
{
    auto sources = cellSources();
    AppSettingsPage page(sources);
    // An assertion, because the rows below are addressed by number and mean nothing if the count
    // is off.
    ASSERT_EQ(page.count(), 9);
    const AppSettingProps before = sources->appSetting->value();
    // Writes the opposite of the current value, so the step is a real change whatever the default
    // is. Comparing the whole record afterwards shows that no other field moved.
    page.setValue(3, !before.autoRun); // autoRun
    AppSettingProps expected = before;
    expected.autoRun = !before.autoRun;
    EXPECT_EQ(sources->appSetting->value(), expected);

    // The tray's launch-at-login switch shows at once.
    QSignalSpy changed(&page, &AppSettingsPage::changed);
    sources->appSetting->update([](AppSettingProps p) {
        p.autoLaunch = true;
        return p;
    });
    // The spy was attached after the page's own write, so this one signal comes from the outside
    // update.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(page.value(1));
    page.setValue(42, true); // no such row: nothing written
    EXPECT_EQ(changed.count(), 1);
}

TEST(ThemePage, MarkBackAndTheTextScaleGate)
{
    auto sources = cellSources();
    ThemePage page(sources);
    // Tile 0 is "none"; marking it sets no mark.
    page.mark(0);
    EXPECT_FALSE(page.marking());
    page.mark(2);
    EXPECT_TRUE(page.marking());
    EXPECT_FALSE(page.canLeave()); // clears the mark and stays
    EXPECT_FALSE(page.marking());
    // canLeave() has a side effect: with a mark set it clears the mark and answers false, so the
    // same question asked again now gives true.
    EXPECT_TRUE(page.canLeave());

    // Selecting clears the mark and stores the tile's colour; the first tile stores none.
    page.mark(1);
    page.select(0);
    EXPECT_FALSE(page.marking());
    EXPECT_EQ(sources->themeSetting->value().primaryColor, std::nullopt);
    // No colour at all is a choice of its own and does not count as the default colour.
    EXPECT_FALSE(page.isDefault());

    // The slider is ignored while scaling is off.
    const double scale = page.textScale();
    page.setTextScale(1.3);
    EXPECT_EQ(page.textScale(), scale);
    page.setTextScaleEnabled(true);
    page.setTextScale(1.3);
    EXPECT_DOUBLE_EQ(page.textScale(), 1.3);
    EXPECT_EQ(page.scaleLabel(), "130%");

    // Adding an existing colour warns and keeps the list.
    const QList<qint64> colors = sources->themeSetting->value().primaryColors;
    EXPECT_FALSE(page.addColor(colors.first()));
    EXPECT_EQ(sources->themeSetting->value().primaryColors, colors);
    EXPECT_TRUE(page.addColor(0xFF123456));
    EXPECT_EQ(sources->themeSetting->value().primaryColors.last(), 0xFF123456);

    // With the default colour the effective colour is the selected tile.
    page.select(6); // 0xFF1976D2 in the presets
    EXPECT_TRUE(page.isDefault());
    // Only the effective colour changes here; the stored choice is still the default. The
    // selection therefore moves from tile 6 to tile 7, whose colour equals the new effective one.
    sources->effectivePrimaryColor->set(0xFF665390);
    const QVariantList tiles = page.tiles();
    EXPECT_FALSE(tiles.at(6).toMap().value("selected").toBool());
    EXPECT_TRUE(tiles.at(7).toMap().value("selected").toBool());
}

TEST(PaletteModel, SeedAndChanges)
{
    PaletteModel model;
    // Zero is fully transparent black, so hue, chroma and tone all start at 0 and the colour stays
    // 0 until something is changed.
    model.initFromColor(0);
    EXPECT_EQ(model.hue(), 0);
    EXPECT_EQ(model.chroma(), 0);
    EXPECT_EQ(model.selectedTone(), 0);
    EXPECT_EQ(model.color(), 0); // untouched: still transparent
    model.setHue(120);
    // The cast keeps the low 32 bits, and the shift by 24 then leaves just the alpha byte.
    EXPECT_EQ(quint32(model.color()) >> 24, 0xFFu); // opaque after any change
    model.initFromColor(0xFF1976D2);
    EXPECT_GT(model.chroma(), 10);
    // The chroma itself is above 10, but the slider value stops at 10, so the slider cannot be
    // used to read the real chroma back.
    EXPECT_EQ(model.chromaSliderValue(), 10);
    // A cell counts as selected when the tone rounds to its number: 49.27 rounds to 49, which is
    // not a multiple of ten. Here -1 stands for no cell.
    EXPECT_EQ(model.selectedTone(), -1); // 49.27: no cell
    model.selectTone(80);
    EXPECT_EQ(model.selectedTone(), 80);
    EXPECT_EQ(model.hex().size(), 7);
    EXPECT_EQ(model.tones().size(), 11);
}

TEST(AdvancedConfigPage, DnsResetKeepsTheRestOfTheRecord)
{
    auto sources = cellSources();
    PatchClashConfig changed;
    changed.dns.enable = false;
    changed.mode = Mode::global;
    sources->patchClashConfig->set(changed);
    // Built after the cell was filled, so the reset has to start from the changed record. If it
    // wrote a default record instead, the mode would be lost.
    AdvancedConfigPage page(sources);
    page.applyDnsReset();
    EXPECT_EQ(sources->patchClashConfig->value().dns, Dns{});
    EXPECT_EQ(sources->patchClashConfig->value().mode, Mode::global);
}

TEST(RuleSelectionRef, ToggleSelectAllAndClear)
{
    // The cell holds ids as text, while the functions take and return them as numbers.
    RuleSelectionRef::SelectionCell cell(QStringLiteral("items(x)"), cells::share(QSet<QString>{}));
    RuleSelectionRef::toggleRuleSelection(cell, 1);
    RuleSelectionRef::toggleRuleSelection(cell, 2);
    RuleSelectionRef::toggleRuleSelection(cell, 1);
    // The second toggle of 1 took it out again, which leaves 2.
    EXPECT_EQ(RuleSelectionRef::readSelectedRuleIds(cell), QSet<qint64>{2});
    // With only part of the ids selected this fills the set, here from {2} to {1, 2, 3}. It
    // empties the set only when nothing was left to add.
    RuleSelectionRef::selectAllRules(cell, {1, 2, 3});
    EXPECT_EQ(RuleSelectionRef::readSelectedRuleIds(cell), (QSet<qint64>{1, 2, 3}));
    RuleSelectionRef::selectAllRules(cell, {1, 2, 3}); // all selected: none
    EXPECT_TRUE(RuleSelectionRef::readSelectedRuleIds(cell).isEmpty());
    RuleSelectionRef::toggleRuleSelection(cell, 5);
    RuleSelectionRef::clearRuleSelection(cell);
    EXPECT_TRUE(RuleSelectionRef::readSelectedRuleIds(cell).isEmpty());
    // Ids beyond what a script number holds survive the text form.
    RuleSelectionRef::toggleRuleSelection(cell, 7394820392384012345LL);
    EXPECT_EQ(RuleSelectionRef::readSelectedRuleIds(cell), QSet<qint64>{7394820392384012345LL});
}

// The page over the global rules of a real database file.
class AddedRulesPageTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
        database = std::make_unique<DatabaseCells>(open());
        rules = database->globalRules();
        // The stored rules load in the background. Without this wait a test could start on a list
        // that is not there yet.
        ASSERT_TRUE(testutil::waitUntil([this] { return rules->isLoaded(); }, 10000));
        sources = cellSources();
        sources->globalRules = [this]() -> std::shared_ptr<RuleListCell> { return rules; };
        // The sink writes into this fixture, so it must be removed before the fixture goes away.
        setToastSink([this](MessageLevel, const QString &text) { toasts << text; });
    }
    // The order matters: first the sink that points at this object, then the fixture's own hold on
    // the rules cell, then the cells, and last the database they work on, whose closing is waited
    // for.
    void TearDown() override
    {
        setToastSink(nullptr);
        rules.reset();
        database->dispose();
        wait(db->close());
    }
    // An id of -1 marks a rule that is not stored yet; the tests wait for it to be replaced after
    // put().
    QVariantMap ruleMap(const char *content, const char *target)
    {
        Rule r;
        r.id = -1;
        r.ruleAction = RuleAction::DOMAIN;
        r.content = QString::fromLatin1(content);
        r.ruleTarget = QString::fromLatin1(target);
        return ruleToMap(r);
    }
    // The cast is there because rows() cannot be called on a const page; nothing is modified. A
    // rule without content is listed as an empty string.
    QStringList contents(const AddedRulesPage &page)
    {
        QStringList out;
        for (const Rule &r : const_cast<AddedRulesPage &>(page).rows()->rules())
            out << r.content.value_or(QString());
        return out;
    }

    std::unique_ptr<DatabaseCells> database;
    std::shared_ptr<GlobalRules> rules;
    std::shared_ptr<ToolsSources> sources;
    QStringList toasts;
};

TEST_F(AddedRulesPageTest, PutSelectDeleteAndAFailedWrite)
{
    AddedRulesPage page(sources);
    // Watches the model through the whole test and ends the run as soon as its signals and its
    // rows disagree.
    QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_TRUE(page.empty());
    page.put(ruleMap("a.com", "DIRECT"));
    page.put(ruleMap("b.com", "HK 01"));
    // New rules go first; the stored list comes back in that order.
    ASSERT_TRUE(testutil::waitUntil([&] { return rules->list().size() == 2 && rules->list()[1].id != -1; }, 10000));
    EXPECT_EQ(contents(page), (QStringList{"b.com", "a.com"}));
    // "HK 01" is not one of the known targets, so b.com is marked invalid, while a.com with DIRECT
    // is not.
    EXPECT_TRUE(page.rows()->data(page.rows()->index(0), RuleRowsModel::Invalid).toBool());
    EXPECT_FALSE(page.rows()->data(page.rows()->index(1), RuleRowsModel::Invalid).toBool());

    // Editing keeps the rule's place.
    Rule edited = page.rows()->rules()[1];
    // The map carries the stored id, which makes put() replace that rule instead of adding a third
    // one.
    QVariantMap map = ruleToMap(edited);
    map.insert(QStringLiteral("content"), QStringLiteral("a2.com"));
    page.put(map);
    ASSERT_TRUE(testutil::waitUntil([&] { return rules->list().size() == 2 && rules->list()[1].content == QStringLiteral("a2.com"); }, 10000));
    EXPECT_EQ(contents(page), (QStringList{"b.com", "a2.com"}));

    // Selection: select all twice empties it; back clears and stays.
    const QString first = QString::number(page.rows()->rules()[0].id);
    page.toggle(first);
    EXPECT_TRUE(page.selecting());
    EXPECT_TRUE(page.rows()->data(page.rows()->index(0), RuleRowsModel::Selected).toBool());
    // One of two rules is selected at this point, so the first call completes the selection and
    // the second empties it.
    page.selectAll();
    EXPECT_EQ(page.selectedCount(), 2);
    page.selectAll();
    EXPECT_FALSE(page.selecting());
    page.toggle(first);
    EXPECT_FALSE(page.canLeave());
    EXPECT_FALSE(page.selecting());
    EXPECT_TRUE(page.canLeave());

    // A write the database refuses: the old list and the toast.
    rawSql(path(), {QStringLiteral("CREATE TRIGGER keep_rules BEFORE DELETE ON rules BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    page.toggle(first);
    page.deleteSelectedNow();
    EXPECT_FALSE(page.selecting());
    // Checked without waiting: the page drops the row at once, before the database has answered.
    EXPECT_EQ(contents(page), QStringList{"a2.com"});
    ASSERT_TRUE(testutil::waitUntil([&] { return toasts.size() == 1; }, 10000));
    EXPECT_EQ(toasts.first(), appLocalizations().databaseWriteFailedTip());
    // No further wait here, so the old list must already be back when the toast arrives.
    EXPECT_EQ(contents(page), (QStringList{"b.com", "a2.com"}));
}

TEST_F(AddedRulesPageTest, EachPageStartsWithItsOwnEmptySelection)
{
    // Hands out cells by key, and both pages below draw from it. Their selections stay apart only
    // if each page asks with a key of its own.
    cells::Family<QString, RuleSelectionRef::SelectionCell> items(
        QStringLiteral("itemsProvider"),
        [](const QString &, const QString &name) { return std::make_shared<RuleSelectionRef::SelectionCell>(name, cells::share(QSet<QString>{})); });
    sources->selection = [&items](const QString &key) { return items(key); };
    {
        AddedRulesPage first(sources);
        first.put(ruleMap("a.com", "DIRECT"));
        // The new row can be read right after put(), with no wait for the database.
        first.toggle(QString::number(first.rows()->rules()[0].id));
        EXPECT_TRUE(first.selecting());
        // Created while the first page still has a selection; under a shared key it would start
        // out selecting.
        AddedRulesPage second(sources);
        EXPECT_FALSE(second.selecting());
    }
}

TEST(RuleDialogModel, TargetsOptionsAndSubmit)
{
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    RuleDialogModel model;
    // An empty map opens the dialog for a new rule, with DOMAIN and DIRECT filled in.
    model.init({});
    EXPECT_FALSE(model.editing());
    EXPECT_EQ(model.actionText(), "DOMAIN");
    EXPECT_EQ(model.target(), "DIRECT");
    EXPECT_EQ(model.actionTexts().size(), 34);
    EXPECT_FALSE(model.hasParams());
    // MATCH-TARGET stores MATCH, which the field shows as MATCH.
    model.selectTarget(QStringLiteral("MATCH"));
    EXPECT_EQ(model.targetText(), "MATCH");
    // Looked up by text, so the test does not depend on the position of the entry.
    model.setActionIndex(int(model.actionTexts().indexOf(QStringLiteral("IP-CIDR"))));
    EXPECT_TRUE(model.hasParams());
    // A failed submit returns an empty map and leaves the reason in contentError(). The model can
    // then be corrected and submitted again, as happens next.
    EXPECT_TRUE(model.submit().isEmpty());
    EXPECT_EQ(model.contentError(), "Content cannot be empty");
    model.setContent(QStringLiteral("10.0.0.0/8"));
    model.setNoResolve(true);
    const Rule rule = ruleFromMap(model.submit());
    EXPECT_EQ(rule.ruleAction, RuleAction::IP_CIDR);
    EXPECT_EQ(rule.ruleTarget, "MATCH");
    EXPECT_TRUE(rule.noResolve);
    EXPECT_NE(rule.id, -1);

    // A stored target that is no entry shows as it is.
    Rule stored;
    stored.id = 99;
    stored.ruleAction = RuleAction::GEOIP;
    stored.content = QStringLiteral("CN");
    stored.ruleTarget = QStringLiteral("HK 01");
    stored.order = QStringLiteral("a0");
    // Starts the same model over; the target and flags from the first round must not leak into
    // this rule.
    model.init(ruleToMap(stored));
    EXPECT_TRUE(model.editing());
    EXPECT_EQ(model.targetText(), "HK 01");
    const Rule again = ruleFromMap(model.submit());
    // Id and order come through untouched, so saving hits the same stored rule and keeps its
    // place.
    EXPECT_EQ(again.id, 99);
    EXPECT_EQ(again.order, "a0");
}
