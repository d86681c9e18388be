// Navigators without a window: dialogs, sheets and pages open as entries that
// the tests answer; the back rule; the entry model.
#include "support/task_result.h"
#include "widgets/dialogs.h"
#include "widgets/overlay_host.h"
#include "widgets/surface_motion.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// A root navigator over a window-less area, with a nested one in a page area.
struct OverlayFixture : ::testing::Test {
    // Owns the whole tree through QObject parents, so the raw pointers below need no delete.
    QQuickItem window;
    OverlayHost *root = nullptr;
    QQuickItem *pageArea = nullptr;
    OverlayHost *nested = nullptr;
    QQuickItem *row = nullptr; // an item of the page area's content

    void SetUp() override
    {
        window.setSize(QSizeF(1000, 700));
        pageArea = new QQuickItem(&window);
        pageArea->setSize(QSizeF(800, 700));
        // The row is a sibling of the nested navigator, not its child, so finding the navigator
        // from the row has to go by way of the page area they share.
        row = new QQuickItem(pageArea);
        nested = new OverlayHost(pageArea);
        nested->setSize(pageArea->size());
        root = new OverlayHost(&window);
        root->setSize(window.size());
        root->setRoot(true);
    }
    // The root role is given up while root still exists; the window member, and root with it, is
    // destroyed only after TearDown.
    void TearDown() override { root->setRoot(false); }
};

// The string is written after the await, so it must outlive the dialog. Both false and none leave
// it untouched, and the raw answer is returned so that the test can tell them apart.
QCoro::Task<std::optional<bool>> overlayConfirmThenKeep(QString *data)
{
    const std::optional<bool> ok = co_await Dialogs::showMessage(QStringLiteral("Reset?"));
    if (ok && *ok)
        *data = QStringLiteral("changed");
    co_return ok;
}

} // namespace

TEST_F(OverlayFixture, MessageGivesTrueFalseOrNoneAndDismissedLeavesDataAlone)
{
    struct Case {
        const char *answer;
        std::optional<bool> expected;
        const char *data;
    };
    const Case cases[] = {{"confirm", true, "changed"}, {"cancel", false, "initial"}, {"barrier", std::nullopt, "initial"}};
    for (const Case &c : cases) {
        QString data = QStringLiteral("initial");
        auto result = testutil::run(overlayConfirmThenKeep(&data));
        ASSERT_EQ(root->count(), 1) << c.answer;
        OverlayEntry *entry = root->top();
        EXPECT_EQ(entry->kind(), OverlayKind::Dialog);
        // No options were passed, so this is the default title; "Reset?" is the message itself.
        EXPECT_EQ(entry->properties().value("title").toString(), QStringLiteral("tip"));
        const QVariantList labels = entry->properties().value("actionLabels").toList();
        // The order matters: cancel comes first and confirm second.
        ASSERT_EQ(labels.size(), 2);
        EXPECT_EQ(labels.at(0).toString(), QStringLiteral("Cancel"));
        EXPECT_EQ(labels.at(1).toString(), QStringLiteral("Confirm"));
        if (QLatin1String(c.answer) == "confirm")
            entry->close(true);
        else if (QLatin1String(c.answer) == "cancel")
            entry->close(false);
        else
            entry->dismiss();
        ASSERT_TRUE(testutil::finish(result));
        // The outer optional is empty if the task ended without a value, for instance by an
        // exception, so it is checked before being dereferenced.
        ASSERT_TRUE(result->value.has_value()) << result->errorText().toStdString();
        EXPECT_EQ(*result->value, c.expected) << c.answer;
        EXPECT_EQ(data, QLatin1String(c.data));
        EXPECT_EQ(root->count(), 0); // nothing draws it, so it is gone at once
    }
}

TEST_F(OverlayFixture, MessageWithoutCancelAndNotDismissible)
{
    MessageOptions options;
    options.cancelable = false;
    options.dismissible = false;
    options.title = QStringLiteral("Update");
    auto result = testutil::run(Dialogs::showMessage(QStringLiteral("New version"), options));
    OverlayEntry *entry = root->top();
    ASSERT_NE(entry, nullptr);
    // Turning off cancelable removes the cancel label and leaves confirm alone. It is a separate
    // option from dismissible, which governs the barrier and back.
    EXPECT_EQ(entry->properties().value("actionLabels").toList().size(), 1);
    EXPECT_EQ(entry->properties().value("title").toString(), QStringLiteral("Update"));
    entry->dismiss();  // the barrier does nothing
    EXPECT_TRUE(root->back()); // nor does back, but it is handled
    EXPECT_FALSE(entry->closing());
    // An explicit answer still closes the entry: dismissible holds back only dismiss and back.
    entry->close(true);
    ASSERT_TRUE(testutil::finish(result));
    EXPECT_EQ(*result->value, std::optional<bool>(true));
}

TEST_F(OverlayFixture, CommonDialogGivesTypedValueOrNone)
{
    const QmlView input(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/InputDialog.qml")),
                        QVariantMap{{QStringLiteral("value"), QStringLiteral("a")}});
    auto typed = testutil::run(Dialogs::showCommonDialog<QString>(input, row));
    // context inside the page area: the nested navigator shows it
    ASSERT_EQ(nested->count(), 1);
    EXPECT_EQ(root->count(), 0);
    nested->top()->close(QStringLiteral("b"));
    ASSERT_TRUE(testutil::finish(typed));
    // The value handed to close comes back as the QString named in the template argument. A
    // dismissed dialog gives none, which stays distinct from an empty string.
    EXPECT_EQ(*typed->value, std::optional<QString>(QStringLiteral("b")));

    // Without a context item the dialog opens on the root navigator instead.
    auto dismissed = testutil::run(Dialogs::showCommonDialog<QString>(input));
    ASSERT_EQ(root->count(), 1);
    EXPECT_TRUE(root->back());
    ASSERT_TRUE(testutil::finish(dismissed));
    EXPECT_EQ(*dismissed->value, std::nullopt);
}

TEST_F(OverlayFixture, SheetSurfaceFollowsTheNavigatorWidth)
{
    const QmlView content(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/AdaptiveSheetScaffold.qml")));
    struct Case {
        double width;
        OverlayKind kind;
    };
    // The limit is tested from both sides: 600 still gives a bottom sheet, 601 already a side
    // sheet.
    for (const Case &c : {Case{600, OverlayKind::BottomSheet}, Case{601, OverlayKind::SideSheet}, Case{1000, OverlayKind::SideSheet}}) {
        // Must come before showSheet, which picks the kind of sheet from this width.
        nested->setViewWidth(c.width);
        QStringList data{QStringLiteral("kept")};
        auto result = testutil::run(showSheet(content, row));
        ASSERT_EQ(nested->count(), 1);
        OverlayEntry *entry = nested->top();
        EXPECT_EQ(entry->kind(), c.kind) << c.width;
        if (c.kind == OverlayKind::SideSheet) {
            EXPECT_EQ(entry->maxWidth(), 360);
            EXPECT_TRUE(entry->blur());
            EXPECT_EQ(entry->sheetType(), SheetType::SideSheet);
        } else {
            EXPECT_EQ(entry->sheetType(), SheetType::BottomSheet);
            EXPECT_FALSE(entry->blur()) << "a bottom sheet dims without blur";
        }
        // With nothing drawing it, the entry leaves at once, so the next turn starts with an empty
        // navigator and can expect a count of 1 again.
        entry->dismiss(); // barrier or close button
        ASSERT_TRUE(testutil::finish(result));
        EXPECT_EQ(*result->value, std::nullopt);
        EXPECT_EQ(data, QStringList{QStringLiteral("kept")});
    }
    nested->setViewWidth(1000);
    auto valued = testutil::run(showSheet(content, row));
    // Closing through the route answers the caller just as closing the entry does.
    nested->top()->route()->close(QStringLiteral("picked"));
    ASSERT_TRUE(testutil::finish(valued));
    // The sheet's answer is untyped; resultAs turns it into an optional of the wanted type.
    EXPECT_EQ(resultAs<QString>(*valued->value), std::optional<QString>(QStringLiteral("picked")));
}

TEST_F(OverlayFixture, ExtendPushesOnMobileAndCoversTheWindowOtherwise)
{
    const QmlView content(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/ListInputPage.qml")));
    // At 500 the content becomes a page in the navigator around the row. At 800 it becomes a side
    // sheet on the root, so that it covers the whole window and not just the page area.
    nested->setViewWidth(500);
    auto page = testutil::run(showExtend(row, content));
    ASSERT_EQ(nested->count(), 1);
    EXPECT_EQ(nested->top()->kind(), OverlayKind::Page);
    nested->back();
    ASSERT_TRUE(testutil::finish(page));
    EXPECT_EQ(*page->value, std::nullopt);

    nested->setViewWidth(800);
    // The arguments are the maximum width and the blur, read back from the entry below. Without
    // them the sheet gets 360 and a blur.
    const ExtendProps narrow(400.0, false);
    auto sheet = testutil::run(showExtend(row, content, narrow));
    EXPECT_EQ(nested->count(), 0);
    ASSERT_EQ(root->count(), 1);
    EXPECT_EQ(root->top()->kind(), OverlayKind::SideSheet);
    EXPECT_EQ(root->top()->maxWidth(), 400);
    EXPECT_FALSE(root->top()->blur());
    root->top()->close(QStringList{QStringLiteral("x")});
    ASSERT_TRUE(testutil::finish(sheet));
    EXPECT_EQ(resultAs<QStringList>(*sheet->value), std::optional<QStringList>(QStringList{QStringLiteral("x")}));

    auto plain = testutil::run(showExtend(row, content));
    EXPECT_EQ(root->top()->maxWidth(), 360);
    EXPECT_TRUE(root->top()->blur());
    root->top()->dismiss();
    ASSERT_TRUE(testutil::finish(plain));
}

TEST_F(OverlayFixture, BackRemovesLayerThenAsksScopeThenLeaves)
{
    // Nothing draws the entry, so the URL need not name a real file.
    auto pageResult = testutil::run(pushPage(row, QmlView(QUrl(QStringLiteral("qrc:/x.qml")))));
    OverlayEntry *entry = nested->top();
    ASSERT_NE(entry, nullptr);
    PageRoute *route = entry->route();
    int removed = 0;
    // A layer is something open within the page, such as a search, that back removes before the
    // page itself. Its callback runs when back takes it away.
    route->addLayer([&removed] { ++removed; });
    int asked = 0;
    Promise<bool> answer;
    // The scope decides whether the page may go, and its answer may come later. The captures of a
    // coroutine lambda live in the closure and not in the coroutine frame, so the callback has to
    // stay alive while a question is open.
    const int token = route->setPopScope([&asked, answer]() -> QCoro::Task<bool> {
        ++asked;
        co_return co_await answer;
    });

    EXPECT_TRUE(nested->back()); // the layer goes, the page stays
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(entry->closing());

    EXPECT_TRUE(nested->back()); // the scope is asked
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(nested->back()); // asked once while a question is open
    EXPECT_EQ(asked, 1);
    // Answering true lets the waiting back go through: the page closes, and its caller gets none
    // as with any dismissal.
    answer.complete(true);
    ASSERT_TRUE(testutil::finish(pageResult));
    EXPECT_EQ(*pageResult->value, std::nullopt);
    EXPECT_EQ(removed, 1);
    Q_UNUSED(token);
}

TEST_F(OverlayFixture, ScopeAnsweringFalseKeepsThePageAndBaseRouteReportsUnhandled)
{
    // The base route stands for the page area's own content, beneath all pushed entries. An item
    // that is in no entry belongs to it.
    PageRoute *base = OverlayHost::routeOf(row);
    ASSERT_EQ(base, nested->baseRoute());
    int ownerRemovals = 0;
    const int layer = base->addLayer([&ownerRemovals] { ++ownerRemovals; });
    base->removeLayer(layer); // the owner ended it: no callback
    EXPECT_EQ(ownerRemovals, 0);

    bool unhandled = false;
    QObject::connect(nested, &OverlayHost::backUnhandled, [&unhandled] { unhandled = true; });
    // A refusal still counts as handled: back returns true and backUnhandled stays silent, so
    // nobody further out acts on the key.
    const int token = base->setPopScope([]() -> QCoro::Task<bool> { co_return false; });
    EXPECT_TRUE(nested->back());
    EXPECT_FALSE(unhandled);
    base->clearPopScope(token);
    // With the scope cleared nothing is left to ask, so back returns false and the signal is sent
    // as well.
    EXPECT_FALSE(nested->back());
    EXPECT_TRUE(unhandled);
}

TEST_F(OverlayFixture, DestroyedNavigatorAnswersNone)
{
    auto pending = testutil::run(showSheet(QmlView(QUrl(QStringLiteral("qrc:/x.qml"))), row));
    // Deleting a QObject takes it out of its parent's children, so the window will not delete it
    // again, and TearDown touches only root.
    delete nested;
    ASSERT_TRUE(testutil::finish(pending));
    EXPECT_EQ(*pending->value, std::nullopt);
}

TEST_F(OverlayFixture, EntryModelPassesTheTester)
{
    // Watches the model's signals from here on and aborts at the first inconsistent one, so it has
    // to be attached before the first entry is pushed.
    QAbstractItemModelTester tester(nested->entryModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    OverlayEntry *a = nested->push(QStringLiteral("qrc:/a.qml"));
    OverlayEntry *b = nested->openDialog(QStringLiteral("qrc:/b.qml"));
    EXPECT_EQ(nested->entryModel()->rowCount(), 2);
    EXPECT_EQ(nested->top(), b);
    // Removes the lower entry while b is still open above it, so the model also has to report a
    // removal that is not at its end.
    a->dismiss();
    EXPECT_EQ(nested->entryModel()->rowCount(), 1);
    b->close(1);
    EXPECT_EQ(nested->entryModel()->rowCount(), 0);
}

TEST(OverlayMetrics, DialogContentBox)
{
    // The four values fit the available extent less 40, capped at 300 for the width and 500 for
    // the height: 320 − 40 = 280, while 1000 − 40 = 960 is cut to 300.
    EXPECT_EQ(OverlayMetrics::dialogContentWidth(1000), 300);
    EXPECT_EQ(OverlayMetrics::dialogContentMaxHeight(400), 360);
    EXPECT_EQ(OverlayMetrics::dialogContentWidth(320), 280);
    EXPECT_EQ(OverlayMetrics::dialogContentMaxHeight(900), 500);
}

TEST(SurfaceCurves, ContainerTransformSequences)
{
    // forward: hidden for 20 %, fades in over the next 20 %
    EXPECT_DOUBLE_EQ(SurfaceCurves::containerOpenOpacity(0.1, false), 0);
    EXPECT_DOUBLE_EQ(SurfaceCurves::containerOpenOpacity(0.3, false), 0.5);
    EXPECT_DOUBLE_EQ(SurfaceCurves::containerOpenOpacity(0.5, false), 1);
    // flipped: the weights mirrored (0.6, 0.2, 0.2)
    EXPECT_DOUBLE_EQ(SurfaceCurves::containerOpenOpacity(0.5, true), 0);
    // Flipped, the fade runs from 0.6 to 0.8, so 0.7 is halfway: (0.7 − 0.6) / 0.2 = 0.5.
    EXPECT_DOUBLE_EQ(SurfaceCurves::containerOpenOpacity(0.7, true), 0.5);
    EXPECT_DOUBLE_EQ(SurfaceCurves::containerOpenOpacity(0.9, true), 1);
    // the reverse curve is the flipped standard easing unless interrupted
    EXPECT_NEAR(SurfaceCurves::containerProgress(0.3, true, false), 1 - SurfaceCurves::standard(0.7), 1e-9);
    // The flip reads the curve from its far end, 1 − f(1 − 0.3) = 1 − f(0.7). An interrupted
    // transition takes f(0.3) unflipped.
    EXPECT_NEAR(SurfaceCurves::containerProgress(0.3, true, true), SurfaceCurves::standard(0.3), 1e-9);
    EXPECT_NEAR(SurfaceCurves::standardDecelerate(1), 1, 1e-9);
    EXPECT_GT(SurfaceCurves::standardDecelerate(0.2), 0.5); // decelerates: most of the way early
}

TEST_F(OverlayFixture, RootBackReachesTheVisibleNestedNavigatorFirst)
{
    auto page = testutil::run(pushPage(row, QmlView(QUrl(QStringLiteral("qrc:/x.qml")))));
    ASSERT_EQ(nested->count(), 1);
    EXPECT_TRUE(root->back()); // the page pushed in the page area goes
    ASSERT_TRUE(testutil::finish(page));
    EXPECT_EQ(nested->count(), 0);

    int removed = 0;
    // The nested navigator has no entry left, yet a layer on its base route still takes the key
    // ahead of the root.
    nested->baseRoute()->addLayer([&removed] { ++removed; });
    EXPECT_TRUE(root->back()); // the page's search layer
    EXPECT_EQ(removed, 1);

    bool rootUnhandled = false;
    bool nestedUnhandled = false;
    QObject::connect(root, &OverlayHost::backUnhandled, [&] { rootUnhandled = true; });
    QObject::connect(nested, &OverlayHost::backUnhandled, [&] { nestedUnhandled = true; });
    // The nested navigator has nothing to remove, so the root alone reports the key. A signal from
    // both would let one key press be acted on twice.
    EXPECT_FALSE(root->back());
    EXPECT_TRUE(rootUnhandled);
    EXPECT_FALSE(nestedUnhandled);

    // A hidden page area is not asked.
    pageArea->setVisible(false);
    // This layer would take the key if the area were visible. The counter stays at 1 from the
    // earlier layer, and back comes out unhandled.
    nested->baseRoute()->addLayer([&removed] { ++removed; });
    EXPECT_FALSE(root->back());
    EXPECT_EQ(removed, 1);
}
