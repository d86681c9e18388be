/*
 * Drives the window with synthetic clicks and key presses on a timer. Each step names an item,
 * which is searched for only when its timer fires, so a step can hit something an earlier one
 * opened.
 */
#include "app/screenshot_taps.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

namespace {

bool tapItemShown(const QQuickItem *item)
{
    // Visibility is checked up the parents, as an ancestor with opacity 0 hides a child whose own
    // opacity is 1.
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    return item->width() > 0 && item->height() > 0;
}

// The last shown item of that name in paint order, so a page or sheet on
// top wins over the page below it; "name@N" takes the N-th shown one instead.
QQuickItem *tapFindItem(QQuickItem *root, QString name)
{
    int wanted = -1;
    // N counts from 0: "row@1" gives the second shown "row", and an N past the end gives null.
    if (const qsizetype at = name.lastIndexOf(QLatin1Char('@')); at > 0) {
        wanted = name.mid(at + 1).toInt();
        name.truncate(at);
    }
    QList<QQuickItem *> shown;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == name && tapItemShown(item))
            shown.append(item);
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    if (shown.isEmpty())
        return nullptr;
    return wanted < 0 ? shown.last() : shown.value(wanted);
}

void tapStep(QQuickWindow *window, const QString &step)
{
    if (step.startsWith(QLatin1String("key:"))) {
        // Any key name other than "Escape" is sent as Back.
        const int key = step.mid(4) == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Back;
        QTest::keyClick(window, Qt::Key(key));
        return;
    }
    QQuickItem *item = tapFindItem(window->contentItem(), step);
    if (!item) {
        qWarning("Screenshot tap: no shown item named %s", qPrintable(step));
        return;
    }
    // The tap lands at most 20 below the top edge: height 30 gives 15, height 300 gives 20.
    const QPointF local(item->width() / 2, std::min(item->height() / 2, 20.0));
    const QPoint scene = item->mapToScene(local).toPoint();
    qInfo("Screenshot tap: %s at %d,%d", qPrintable(step), scene.x(), scene.y());
    // Through the platform's input path, as a real tap arrives.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, scene);
}

} // namespace

int scheduleScreenshotTaps(QQuickWindow *window, const QStringList &steps, int startMs, int gapMs)
{
    int at = startMs;
    for (const QString &step : steps) {
        // With the window as context, pending taps are dropped when it is destroyed.
        QTimer::singleShot(at, window, [window, step]() { tapStep(window, step); });
        at += gapMs;
    }
    // Start 1000, gap 500 and three steps tap at 1000, 1500 and 2000 and return 2500.
    return at;
}
