// A coroutine awaits a dialog and a sheet that the navigator's QML draws; the
// user's answer (a button, the barrier) reaches it.
#include "support/task_result.h"
#include "widgets/dialogs.h"
#include "widgets/theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)

namespace {

// Loads a root Navigator from QML into a window, so that entries get real surfaces. The members
// are destroyed in reverse order, which takes the item away before the window and the engine it
// depends on.
struct DrawnNavigatorFixture : ::testing::Test {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
    OverlayHost *host = nullptr;

    void SetUp() override
    {
        Theme::instance()->setReducedMotion(true);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Dravik.Widgets\nNavigator { root: true }", QUrl());
        // A failed load gives null, and the assert then prints the component's errors and keeps
        // the test body from running.
        item.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_NE(item, nullptr) << component.errorString().toStdString();
        host = qobject_cast<OverlayHost *>(item.get());
        ASSERT_NE(host, nullptr);
        window.resize(1000, 700);
        // This sets the visual parent only; the unique_ptr still owns the item.
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1000, 700));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when host may still be null.
        if (host)
            host->setRoot(false);
    }

    // Searches depth first through childItems, the visual tree, which can differ from the QObject
    // ownership that findChild follows. Gives the first match, or null.
    QQuickItem *findNamed(QQuickItem *from, const QString &name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findNamed(child, name))
                return found;
        }
        return nullptr;
    }
};

// The data is taken by value so that it lives in the coroutine frame while the dialog is open.
// None counts as a refusal: only true clears it.
QCoro::Task<QString> drawnAskThenEdit(QString data)
{
    const std::optional<bool> ok = co_await Dialogs::showMessage(QStringLiteral("Clear?"));
    if (ok.value_or(false))
        data.clear();
    co_return data;
}

} // namespace

TEST_F(DrawnNavigatorFixture, ButtonAndBarrierAnswerTheCoroutine)
{
    auto confirmed = testutil::run(drawnAskThenEdit(QStringLiteral("data")));
    ASSERT_EQ(host->count(), 1);
    OverlayEntry *entry = host->top();
    ASSERT_NE(entry->surface(), nullptr); // drawn
    QQuickItem *confirm = findNamed(entry->surface(), QStringLiteral("messageAction1"));
    ASSERT_NE(confirm, nullptr);
    // Emits the button's signal directly, so no pointer event has to be delivered.
    QMetaObject::invokeMethod(confirm, "clicked");
    ASSERT_TRUE(testutil::finish(confirmed));
    EXPECT_EQ(*confirmed->value, QString());
    // The answer can arrive before the drawn entry has left the host, so its removal is waited
    // for.
    EXPECT_TRUE(testutil::waitUntil([this] { return host->count() == 0; }));

    auto dismissed = testutil::run(drawnAskThenEdit(QStringLiteral("data")));
    ASSERT_EQ(host->count(), 1);
    host->back(); // Escape / back key
    ASSERT_TRUE(testutil::finish(dismissed));
    EXPECT_EQ(*dismissed->value, QStringLiteral("data"));
}

TEST_F(DrawnNavigatorFixture, SheetFromCoroutineIsASideSheetOfAtMost360)
{
    const QmlView content(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/AdaptiveSheetScaffold.qml")),
                          QVariantMap{{QStringLiteral("title"), QStringLiteral("Sheet")}});
    auto result = testutil::run(showSheet(content));
    ASSERT_EQ(host->count(), 1);
    QQuickItem *surface = host->top()->surface();
    ASSERT_NE(surface, nullptr);
    auto *frame = surface->property("frame").value<QQuickItem *>();
    ASSERT_NE(frame, nullptr);
    EXPECT_LE(frame->width(), 360);
    EXPECT_DOUBLE_EQ(frame->x() + frame->width(), 1000);
    QQuickItem *close = findNamed(surface, QStringLiteral("sheetCloseButton"));
    ASSERT_NE(close, nullptr);
    QMetaObject::invokeMethod(close, "clicked");
    ASSERT_TRUE(testutil::finish(result));
    // The outer optional tells that the task has finished; the inner one is the sheet's answer.
    EXPECT_EQ(*result->value, std::nullopt);
}

TEST_F(DrawnNavigatorFixture, DestroyedWhileOpenAnswersNone)
{
    auto pending = testutil::run(Dialogs::showMessage(QStringLiteral("Quit?")));
    ASSERT_EQ(host->count(), 1);
    ASSERT_NE(host->top()->surface(), nullptr);
    item.reset();
    // The pointer would dangle after the reset, and TearDown would call through it.
    host = nullptr;
    EXPECT_EQ(globalState().ui(), nullptr);
    // An open dialog must be answered when its navigator dies, or the awaiting coroutine would
    // stay suspended for good.
    ASSERT_TRUE(testutil::finish(pending));
    EXPECT_EQ(*pending->value, std::nullopt);
}
