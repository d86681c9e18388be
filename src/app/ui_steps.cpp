/*
 * Drives a window with scripted input, one step at a time on the event loop. playUiSteps() creates
 * a StepPlayer, which looks up the step's item, acts on it and sets a timer for the next step.
 * Taps go in as window-system mouse input, while typed text goes straight to an object as key
 * events. The player belongs to nobody and deletes itself when the steps run out or the window is
 * gone.
 */
#include "app/ui_steps.h"

#include "widgets/overlay_host.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <functional>

// QtGui's entry for mouse input as the window system delivers it (what the
// test library's mouse clicks use).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global, Qt::MouseButtons state,
                                      Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace UiSteps {

// Opacity is not inherited by the property, so an opaque item inside a fully transparent parent is
// found out only by walking up. The item itself must not be null.
bool shownOnScreen(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    return item->width() > 0 && item->height() > 0;
}

QQuickItem *findShown(QQuickItem *root, QString name)
{
    int wanted = -1;
    // Only the last @ counts, and one at the very start stays part of the name. N counts from 0:
    // row@2 looks for row and picks the third shown one.
    if (const qsizetype at = name.lastIndexOf(QLatin1Char('@')); at > 0) {
        wanted = name.mid(at + 1).toInt();
        name.truncate(at);
    }
    QList<QQuickItem *> shown;
    // Records a parent before its children and earlier siblings before later ones. It is a
    // std::function because the lambda has to call itself.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == name && shownOnScreen(item))
            shown.append(item);
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    if (shown.isEmpty())
        return nullptr;
    // value() gives null for an index past the end, so the caller goes on waiting as for an item
    // not shown.
    return wanted < 0 ? shown.last() : shown.value(wanted);
}

QPointF tapPoint(const QQuickItem *item)
{
    // A card 300 high is tapped 20 below its top, a button 30 high at 15.
    return item->mapToScene(QPointF(item->width() / 2, std::min(item->height() / 2, 20.0)));
}

void typeInto(QObject *target, const QString &text)
{
    // The key code is 0, so the receiver has only the event's text to go by. sendEvent() delivers
    // before it returns, which lets the events live on the stack.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(target, &release);
    }
}

void scrollIntoView(QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        // Tested by class name, which also matches derived views such as ListView.
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto *content = qvariant_cast<QQuickItem *>(p->property("contentItem"));
        if (!content)
            return;
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        // The furthest contentY can go, 0 when the content is shorter than the view. With content
        // 1000 high in a view of 400 it is 600; an item 40 high at 500 then scrolls to 500 + 20 -
        // 200 = 320, and one at 100 would give -80 and stays at 0.
        const qreal room = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
        p->setProperty("contentY", std::clamp<qreal>(top + item->height() / 2 - p->height() / 2, 0, room));
        return;
    }
}

} // namespace UiSteps

namespace {

using UiSteps::findShown;
using UiSteps::typeInto;

constexpr int kStepSpacingMs = 700;
constexpr int kHoldMs = 900;
constexpr int kPollMs = 100;
// At one look every kPollMs this allows about 150 tries for each item.
constexpr int kFindLimitMs = 15'000;

// Mouse input along the window system's own path, as a pointer's: the
// pointing device then keeps the press position and time of the tap. An event
// sent straight to the window skips that, and a drag handler under the tap (a
// bottom sheet's) reads the last press as this one's start, sees a long drag
// and takes the tap from the control.
void sendMouse(QQuickWindow *window, QEvent::Type type, const QPointF &at)
{
    // One clock for all events, so timestamps keep rising from one press or release to the next.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // The buttons still held after the event: none once the left one is released.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), buttons, Qt::LeftButton, type, Qt::NoModifier, int(clock.elapsed()));
}

// Timers use the player as their context, so none fires after its deletion. The QPointer turns
// null when the window is destroyed, which ends the run at the next step.
struct StepPlayer : QObject {
    QPointer<QQuickWindow> window;
    QStringList steps;
    std::function<void()> done;
    int waitedMs = 0;

    void next()
    {
        // done also runs when the window has gone with steps still left.
        if (!window || steps.isEmpty()) {
            if (done)
                done();
            deleteLater();
            return;
        }
        const QString step = steps.first().trimmed();
        // Splits at the first colon only, so type:field=a:b keeps a:b as its text.
        const qsizetype colon = step.indexOf(QLatin1Char(':'));
        QString kind = colon < 0 ? step : step.left(colon);
        const QString arg = colon < 0 ? QString() : step.mid(colon + 1);
        if (kind == QLatin1String("click"))
            kind = QStringLiteral("tap");
        const bool onItem = kind == QLatin1String("tap") || kind == QLatin1String("hold") || kind == QLatin1String("type") ||
                            kind == QLatin1String("show");
        QQuickItem *item = nullptr;
        if (onItem) {
            const QString name = kind == QLatin1String("type") ? arg.section(QLatin1Char('='), 0, 0) : arg;
            item = findShown(window->contentItem(), name);
            // The step stays first in the list while it is polled, so next() parses it afresh each
            // time. Past the limit it falls through with a null item.
            if (!item && waitedMs < kFindLimitMs) {
                // Not shown yet: the page may still be on its way.
                waitedMs += kPollMs;
                QTimer::singleShot(kPollMs, this, [this]() { next(); });
                return;
            }
        }
        steps.removeFirst();
        waitedMs = 0;
        int after = kStepSpacingMs;
        if (onItem && !item) {
            qWarning("step %s: no shown item", qPrintable(step));
        } else if (kind == QLatin1String("tap") || kind == QLatin1String("hold")) {
            // Near the top of a tall item (a card), where its own control sits.
            const QPointF at = UiSteps::tapPoint(item);
            sendMouse(window, QEvent::MouseButtonPress, at);
            if (kind == QLatin1String("tap")) {
                sendMouse(window, QEvent::MouseButtonRelease, at);
            } else {
                // The window may close during the hold, so the release goes through a weak
                // pointer. It comes at 900 ms and the next step at 1600, so the button is up again
                // by then.
                QPointer<QQuickWindow> w = window;
                QTimer::singleShot(kHoldMs, this, [w, at]() {
                    if (w)
                        sendMouse(w, QEvent::MouseButtonRelease, at);
                });
                after += kHoldMs;
            }
        } else if (kind == QLatin1String("show")) {
            UiSteps::scrollIntoView(item);
        } else if (kind == QLatin1String("type")) {
            item->forceActiveFocus();
            // Everything after the first equals sign, further ones included: field=a=b types a=b.
            typeInto(item, arg.section(QLatin1Char('='), 1));
        } else if (kind == QLatin1String("key")) {
            typeInto(window, arg);
        } else if (kind == QLatin1String("back")) {
            if (OverlayHost *host = OverlayHost::rootHost())
                host->back();
        } else if (kind == QLatin1String("size")) {
            window->resize(arg.toInt(), window->height());
        } else if (kind == QLatin1String("wait")) {
            // Replaces the usual spacing instead of adding to it: wait:50 goes on after 50 ms.
            after = arg.toInt();
        } else {
            qWarning("step %s: not understood", qPrintable(step));
        }
        QTimer::singleShot(after, this, [this]() { next(); });
    }
};

} // namespace

void UiSteps::click(QQuickWindow *window, const QPointF &at)
{
    sendMouse(window, QEvent::MouseButtonPress, at);
    sendMouse(window, QEvent::MouseButtonRelease, at);
}

QStringList uiStepsFrom(const QStringList &optionSteps)
{
    QStringList steps = optionSteps;
    // An unset variable adds no steps, and neither do doubled semicolons.
    steps += qEnvironmentVariable("DRAVIK_SCREENSHOT_STEPS").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return steps;
}

void playUiSteps(QQuickWindow *window, QStringList steps, std::function<void()> done)
{
    auto *player = new StepPlayer;
    player->window = window;
    player->steps = std::move(steps);
    player->done = std::move(done);
    // The first step waits for the event loop, so done is not called before this function has
    // returned, even for an empty list.
    QTimer::singleShot(0, player, [player]() { player->next(); });
}
