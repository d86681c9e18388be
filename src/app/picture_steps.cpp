/*
 * Plays a script of clicks, typing and pauses on a window without blocking the event loop. attempt
 * carries out the current step, or tries again through a timer while its item is missing; next
 * moves on to the following step. One StepRun holds the progress and is kept alive by the pending
 * timer callbacks. The done callback runs once, when the steps run out or the window is gone.
 */
#include "app/picture_steps.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace {

constexpr int kPollMs = 100;
constexpr int kStepLimitMs = 15'000;

// The last visible item of that name in paint order (the one on top).
QQuickItem *findVisible(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    QQuickItem *found = item->objectName() == name ? item : nullptr;
    // A match inside a child replaces the parent's, and a later sibling's replaces an earlier
    // one's.
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *inner = findVisible(child, name))
            found = inner;
    return found;
}

void click(QQuickWindow *window, QQuickItem *item)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window->mapToGlobal(at);
    // Goes to the window, not to the item, so Qt Quick does its own hit test and an item lying on
    // top can take the click.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

void type(QQuickItem *item, const QString &text)
{
    item->forceActiveFocus();
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(item, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(item, &release);
    }
}

struct StepRun {
    QPointer<QQuickWindow> window;
    QStringList steps;
    int index = 0;
    int waitedMs = 0;
    std::function<void()> done;
};

void next(std::shared_ptr<StepRun> run);

void attempt(std::shared_ptr<StepRun> run)
{
    if (!run->window || run->index >= run->steps.size()) {
        run->done();
        return;
    }
    const QString step = run->steps[run->index].trimmed();
    const QString kind = step.section(QLatin1Char(':'), 0, 0);
    const QString rest = step.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("wait")) {
        ++run->index;
        QTimer::singleShot(rest.toInt(), [run]() { attempt(run); });
        return;
    }
    // For "type:user=a=b" the name is "user" and the text "a=b", as only the first equals sign
    // separates them.
    const QString name = kind == QLatin1String("type") ? rest.section(QLatin1Char('='), 0, 0) : rest;
    QQuickItem *item = findVisible(run->window->contentItem(), name);
    if (!item) {
        // Counted in polls of 100 ms: 150 misses bring the count to 15000, and the next miss skips
        // the step instead of stopping the run.
        if (run->waitedMs >= kStepLimitMs) {
            qWarning("Picture step \"%s\": no visible item named %s", qPrintable(step), qPrintable(name));
            next(run);
            return;
        }
        run->waitedMs += kPollMs;
        QTimer::singleShot(kPollMs, [run]() { attempt(run); });
        return;
    }
    if (kind == QLatin1String("click"))
        click(run->window, item);
    else if (kind == QLatin1String("type"))
        type(item, rest.section(QLatin1Char('='), 1));
    else
        qWarning("Picture step \"%s\" is not understood", qPrintable(step));
    next(run);
}

void next(std::shared_ptr<StepRun> run)
{
    ++run->index;
    // Gives the following step its full waiting time.
    run->waitedMs = 0;
    // Lets the step's effects settle before the next one looks.
    QTimer::singleShot(kPollMs, [run]() { attempt(run); });
}

} // namespace

void runPictureSteps(QQuickWindow *window, const QString &steps, std::function<void()> done)
{
    auto run = std::make_shared<StepRun>();
    run->window = window;
    run->steps = steps.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    run->done = std::move(done);
    // The first attempt runs before this function returns, so with no steps done is called right
    // here.
    attempt(run);
}
