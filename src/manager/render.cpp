#include "manager/render.h"

#include "foundation/logging.h"
#include "foundation/timing.h"

#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSet>

#include <functional>
#include <QQuickWindow>

namespace {
Render *g_render = nullptr;
}

namespace {

bool inherits(const QObject *object, const char *className)
{
    for (const QMetaObject *mo = object->metaObject(); mo; mo = mo->superClass())
        if (qstrcmp(mo->className(), className) == 0)
            return true;
    return false;
}

// Every object under root: plain children and child items (an item's
// visual children need not be its QObject children).
void eachObject(QObject *root, QSet<QObject *> &seen, const std::function<void(QObject *)> &fn)
{
    if (!root || seen.contains(root))
        return;
    seen.insert(root);
    fn(root);
    const QObjectList children = root->children();
    for (QObject *child : children)
        eachObject(child, seen, fn);
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        const QList<QQuickItem *> items = item->childItems();
        for (QQuickItem *child : items)
            eachObject(child, seen, fn);
    }
}

// Switches a Behavior off and brings its running animation to its end: a
// write through a switched-off Behavior stops its animation and sets the
// value at once. The value goes in as a plain property write, which keeps
// the property's binding.
void settleBehavior(QObject *behavior)
{
    behavior->setProperty("enabled", false);
    auto *animation = behavior->property("animation").value<QObject *>();
    if (!animation || !animation->property("running").toBool())
        return;
    const QVariant target = behavior->property("targetValue");
    const QQmlProperty property = behavior->property("targetProperty").value<QQmlProperty>();
    if (property.object() && target.isValid())
        property.object()->setProperty(property.name().toUtf8().constData(), target);
}

} // namespace

QuickWindowFrames::~QuickWindowFrames()
{
    *m_alive = false;
    unwatchAll();
}

void QuickWindowFrames::unwatchAll()
{
    for (const auto &[children, destroyed] : std::as_const(m_watched)) {
        QObject::disconnect(children);
        QObject::disconnect(destroyed);
    }
    m_watched.clear();
}

void QuickWindowFrames::stopFrames()
{
    if (!m_window)
        return;
    // Without focus, as when the window is deactivated: a focused text
    // field's cursor stops blinking.
    m_hadFocus = m_window->contentItem()->hasFocus();
    if (m_hadFocus)
        m_window->contentItem()->setFocus(false);
    m_disabled.clear();
    m_stopped = true;
    settleTree(m_window->contentItem());
}

void QuickWindowFrames::settleTree(QObject *root)
{
    QSet<QObject *> seen;
    eachObject(root, seen, [this](QObject *object) {
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            watchChildren(item);
            return;
        }
        if (!inherits(object, "QQuickBehavior") || !object->property("enabled").toBool())
            return;
        settleBehavior(object);
        m_disabled << object;
    });
}

// A child item joins while its own children and Behaviors may still be in
// the making: the look through its parent waits for the event loop's turn.
void QuickWindowFrames::watchChildren(QQuickItem *item)
{
    if (m_watched.contains(item))
        return;
    QPointer<QQuickItem> guarded(item);
    std::weak_ptr<bool> alive = m_alive;
    const auto children = QObject::connect(item, &QQuickItem::childrenChanged, item, [this, alive, guarded] {
        if (!alive.lock() || !m_stopped || !guarded || !m_window)
            return;
        m_pending << guarded;
        if (m_sweepQueued)
            return;
        m_sweepQueued = true;
        QMetaObject::invokeMethod(
            m_window.data(),
            [this, alive] {
                if (alive.lock())
                    settlePending();
            },
            Qt::QueuedConnection);
    });
    // The key goes with the item: a later item at the same address is new.
    const auto destroyed = QObject::connect(item, &QObject::destroyed, item, [this, alive, item] {
        if (alive.lock())
            m_watched.remove(item);
    });
    m_watched.insert(item, {children, destroyed});
}

void QuickWindowFrames::settlePending()
{
    m_sweepQueued = false;
    const QList<QPointer<QQuickItem>> pending = std::exchange(m_pending, {});
    if (!m_stopped)
        return;
    for (const QPointer<QQuickItem> &item : pending)
        if (item)
            settleTree(item);
}

void QuickWindowFrames::startFrames()
{
    m_stopped = false;
    m_pending.clear();
    unwatchAll();
    for (const QPointer<QObject> &behavior : std::as_const(m_disabled))
        if (behavior)
            behavior->setProperty("enabled", true);
    m_disabled.clear();
    if (m_window && m_hadFocus)
        m_window->contentItem()->setFocus(true);
    m_hadFocus = false;
}

void QuickWindowFrames::requestFrame()
{
    if (m_window)
        m_window->requestUpdate();
}

Render::Render(FrameControl *frames, QObject *parent) : QObject(parent), m_frames(frames) {}

Render::~Render()
{
    *m_alive = false;
    throttler().cancel(TaskKey(FunctionTag::renderPause));
    if (g_render == this)
        g_render = nullptr;
}

Render *Render::instance() { return g_render; }

void Render::setInstance(Render *render) { g_render = render; }

Render *Render::create(QQmlEngine *, QJSEngine *)
{
    if (!g_render)
        g_render = new Render(); // views without a root (tests) get their own
    QQmlEngine::setObjectOwnership(g_render, QQmlEngine::CppOwnership);
    return g_render;
}

void Render::pause()
{
    std::weak_ptr<bool> alive = m_alive;
    throttler().call(
        TaskKey(FunctionTag::renderPause),
        [this, alive]() {
            if (alive.lock())
                doPause();
        },
        kPauseDelayMs);
}

void Render::resume()
{
    throttler().cancel(TaskKey(FunctionTag::renderPause));
    doResume();
}

void Render::forceResume()
{
    throttler().cancel(TaskKey(FunctionTag::renderPause));
    if (m_paused) {
        doResume();
    } else if (m_frames) {
        m_frames->requestFrame();
    }
}

void Render::active()
{
    doResume();
    pause();
}

void Render::doPause()
{
    if (m_paused)
        return;
    m_paused = true;
    if (m_frames)
        m_frames->stopFrames();
    commonPrint().log(QStringLiteral("pause"), LogLevel::info);
    emit pausedChanged();
}

void Render::doResume()
{
    if (!m_paused)
        return;
    m_paused = false;
    if (m_frames) {
        m_frames->startFrames();
        m_frames->requestFrame();
    }
    commonPrint().log(QStringLiteral("resume"), LogLevel::info);
    emit pausedChanged();
}
