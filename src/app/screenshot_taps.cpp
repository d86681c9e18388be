#include "app/screenshot_taps.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <functional>

namespace {

bool tapItemShown(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    return item->width() > 0 && item->height() > 0;
}

// The last shown item of that name in paint order, so a page or sheet on
// top wins over the page below it.
QQuickItem *tapFindItem(QQuickItem *root, const QString &name)
{
    QQuickItem *found = nullptr;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == name && tapItemShown(item))
            found = item;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    return found;
}

void tapStep(QQuickWindow *window, const QString &step)
{
    if (step.startsWith(QLatin1String("key:"))) {
        const int key = step.mid(4) == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Back;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &press);
        QGuiApplication::sendEvent(window, &release);
        return;
    }
    QQuickItem *item = tapFindItem(window->contentItem(), step);
    if (!item) {
        qWarning("Screenshot tap: no shown item named %s", qPrintable(step));
        return;
    }
    const QPointF local(item->width() / 2, std::min(item->height() / 2, 20.0));
    const QPointF scene = item->mapToScene(local);
    QMouseEvent press(QEvent::MouseButtonPress, scene, scene, window->mapToGlobal(scene), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, scene, scene, window->mapToGlobal(scene), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &press);
    QGuiApplication::sendEvent(window, &release);
}

} // namespace

int scheduleScreenshotTaps(QQuickWindow *window, const QStringList &steps, int startMs, int gapMs)
{
    int at = startMs;
    for (const QString &step : steps) {
        QTimer::singleShot(at, window, [window, step]() { tapStep(window, step); });
        at += gapMs;
    }
    return at;
}
