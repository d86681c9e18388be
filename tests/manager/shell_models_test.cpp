// The shell's list model and adapters: the navigation rows diffed by label
// under QAbstractItemModelTester, the content width into sideWidthProvider,
// and the language of the settings.

#include "l10n/l10n.h"
#include "manager/locale_manager.h"
#include "manager/navigation_model.h"
#include "manager/shell_view.h"
#include "providers/app_cells.h"
#include "providers/navigation_items.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

namespace {
// Takes the full item list for the three flags and keeps the items whose modes include the wanted
// layout, so a row can be missing either because its flag is off or because the layout excludes
// it.
NavigationState shellStateFor(PageLabel page, bool hasMore, bool hasStore, bool openLogs, bool mobile)
{
    QList<NavigationItem> items;
    for (const NavigationItem &item : Navigation::getItems(hasMore, hasStore, openLogs))
        if (item.modes.contains(mobile ? NavigationItemMode::mobile : NavigationItemMode::desktop))
            items << item;
    return NavigationState::make(page, items, mobile ? ViewMode::mobile : ViewMode::desktop, std::nullopt);
}

// Reads back through rowCount and labelAt, so the tests compare the rows the model exposes and not
// the items put into the state.
QStringList shellLabelsOf(const NavigationModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.labelAt(row);
    return out;
}
} // namespace

TEST(NavigationModelTest, RowsFollowTheItemsWithoutResets)
{
    NavigationModel model;
    // Attached while the model is still empty, so the first fill and each later diff are checked;
    // Fatal aborts the run at the first inconsistent signal or index.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Has to exist before follow(), or a reset during the first fill would escape the zero count
    // at the end.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    auto state = std::make_shared<cells::Cell<NavigationState>>(QStringLiteral("navigationStateProvider"),
                                                                shellStateFor(PageLabel::dashboard, false, true, false, false));
    model.follow(state);
    EXPECT_EQ(shellLabelsOf(model), (QStringList{"dashboard", "plans", "profile"}));

    // One change inserts two separate rows and moves the selection: logs lands at row 1, more at
    // row 3, and profile slides from row 2 to 4.
    state->set(shellStateFor(PageLabel::profile, true, true, true, false));
    EXPECT_EQ(shellLabelsOf(model), (QStringList{"dashboard", "logs", "plans", "more", "profile"}));
    EXPECT_EQ(model.currentIndex(), 4);
    EXPECT_TRUE(model.data(model.index(4), NavigationModel::Selected).toBool());
    EXPECT_FALSE(model.data(model.index(0), NavigationModel::Selected).toBool());

    // Removes logs, plans and more in one step. The page is still profile, so the current index
    // must drop from 4 to 1 with its row.
    state->set(shellStateFor(PageLabel::profile, false, false, false, true));
    EXPECT_EQ(shellLabelsOf(model), (QStringList{"dashboard", "profile"}));
    EXPECT_EQ(model.currentIndex(), 1);
    EXPECT_EQ(model.data(model.index(1), NavigationModel::Text).toString(), "My Profile");
    EXPECT_TRUE(model.data(model.index(0), NavigationModel::Icon).toString().endsWith("/dashboard.svg"));
    EXPECT_EQ(resets.count(), 0);
}

TEST(ShellViewTest, ContentWidthGivesTheSideWidthAfterTheNextFrame)
{
    RuntimeCells runtime;
    std::vector<std::function<void()>> frames;
    ShellViewDeps deps;
    deps.viewSize = runtime.viewSize;
    deps.viewMode = runtime.viewMode;
    deps.sideWidth = runtime.sideWidth;
    // Callbacks are held here instead of run, which lets the test look at the state both before
    // and after the frame.
    deps.afterNextFrame = [&frames](std::function<void()> fn) { frames.push_back(std::move(fn)); };
    QList<PageLabel> asked;
    deps.toPage = [&asked](PageLabel page) { asked << page; };
    ShellView view(deps);
    EXPECT_TRUE(view.viewSizeEmpty());
    runtime.viewSize->set(QSizeF(1000, 700));
    EXPECT_FALSE(view.viewSizeEmpty());
    EXPECT_FALSE(view.mobile());

    // The side width is what the content leaves of the view: 1000 - 912 = 88. It stays 0 until the
    // queued callback runs.
    view.reportContentWidth(912);
    view.reportContentWidth(912); // the same width: once
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(runtime.sideWidth->value(), 0);
    frames[0]();
    EXPECT_DOUBLE_EQ(runtime.sideWidth->value(), 88);

    view.toPage("plans");
    // A label that matches no page is ignored, so only plans reaches the callback.
    view.toPage("nothing");
    EXPECT_EQ(asked, QList<PageLabel>{PageLabel::plans});
    runtime.dispose();
}

TEST(LocaleManagerTest, LoadsTheSettingsLanguageAndReportsItAfterTheNextFrame)
{
    auto app = std::make_shared<cells::Cell<AppSettingProps>>(QStringLiteral("appSettingProvider"));
    auto loaded = std::make_shared<cells::Cell<std::optional<LocaleId>>>(QStringLiteral("loadedLocaleProvider"));
    std::vector<std::function<void()>> frames;
    QList<LocaleId> loads;
    LocaleManagerDeps deps;
    deps.appSetting = app;
    deps.loadedLocale = loaded;
    deps.afterNextFrame = [&frames](std::function<void()> fn) { frames.push_back(std::move(fn)); };
    // Texts load at once when the language changes, while loadedLocale is written only from a
    // frame callback; the two lists keep these steps apart.
    deps.loadTexts = [&loads](const LocaleId &locale) { loads << locale; };
    deps.systemLocale = []() { return LocaleId(QStringLiteral("en")); };
    LocaleManager manager(deps);
    EXPECT_EQ(loads, QList<LocaleId>{LocaleId(QStringLiteral("en"))}); // none: the system's

    AppSettingProps props;
    props.locale = QStringLiteral("zh_CN");
    app->set(props);
    ASSERT_EQ(loads.size(), 2);
    // The setting is split at the underscore into language and country.
    EXPECT_EQ(loads[1], LocaleId(QStringLiteral("zh"), QStringLiteral("CN")));
    props.locale = QStringLiteral("ja");
    app->set(props); // changed again before the frame
    // One callback each from the constructor, zh_CN and ja, in that order.
    ASSERT_EQ(frames.size(), 3u);
    frames[1](); // zh_CN is no longer the one seen: not reported
    EXPECT_EQ(loaded->value(), std::nullopt);
    frames[2]();
    EXPECT_EQ(loaded->value(), std::optional<LocaleId>(LocaleId(QStringLiteral("ja"))));
    props.openLogs = true; // other settings change nothing
    app->set(props);
    EXPECT_EQ(loads.size(), 3);
}
