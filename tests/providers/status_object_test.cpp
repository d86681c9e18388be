/*
 * Checks the adapter between the runtime cells and QML in both directions. One test loads an
 * inline component bound to the adapter, changes cells and reads the bound text back, then calls a
 * QML function that writes the page. The other counts the watchers of a cell around the adapter's
 * lifetime.
 */
#include "providers/status_object.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

// A QML binding follows the cell through the adapter, and a QML write reaches
// the cell.
TEST(RuntimeStatusObject, QmlBindingsFollowTheCells)
{
    // Locals are destroyed in reverse, so the QML object goes first and the cells it reads go
    // last.
    RuntimeCells cells;
    QQmlEngine engine;
    RuntimeStatusObject status(cells);
    engine.rootContext()->setContextProperty("status", &status);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        QtObject {
            property string text: (status.init ? "ready " : "starting ") + status.coreStatus
            property int changes: 0
            property var watcher: Connections {
                target: status
                function onCoreStatusChanged() { changes += 1 }
            }
            function open(page) { status.currentPage = page }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("text").toString(), "starting connecting");

    cells.coreStatus->set(CoreStatus::connected);
    cells.coreStatus->set(CoreStatus::connected); // unchanged: no signal
    cells.init->set(true);
    EXPECT_EQ(root->property("text").toString(), "ready connected");
    // Setting connected twice counts once, and the init change does not raise the core status
    // signal.
    EXPECT_EQ(root->property("changes").toInt(), 1);

    QMetaObject::invokeMethod(root.get(), "open", Q_ARG(QVariant, QVariant("logs")));
    EXPECT_EQ(cells.currentPageLabel->value(), PageLabel::logs);
    // An unknown page name leaves the cell at the last valid page.
    QMetaObject::invokeMethod(root.get(), "open", Q_ARG(QVariant, QVariant("nowhere")));
    EXPECT_EQ(cells.currentPageLabel->value(), PageLabel::logs);
}

TEST(RuntimeStatusObject, StopsWatchingWhenDestroyed)
{
    RuntimeCells cells;
    {
        RuntimeStatusObject status(cells);
        EXPECT_EQ(cells.coreStatus->watcherCount(), 1);
    }
    EXPECT_EQ(cells.coreStatus->watcherCount(), 0);
}
