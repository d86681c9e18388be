/*
 * Defers writes of the brightness and the view size until the next frame has passed. Both updates
 * go through one hook shared by the process, with the event loop as fallback when none is
 * installed.
 */
#include "providers/actions/ui_actions.h"

#include "foundation/async.h"

namespace {
std::function<void(std::function<void()>)> &afterNextFrame()
{
    // Created on first use, so installing a hook does not depend on the order in which static
    // objects are initialised.
    static std::function<void(std::function<void()>)> hook;
    return hook;
}

void runAfterNextFrame(std::function<void()> fn)
{
    if (afterNextFrame())
        afterNextFrame()(std::move(fn));
    else
        postToEventLoop(std::move(fn));
}
} // namespace

ThemeAction::ThemeAction(RuntimeCells *runtime, std::function<Brightness()> brightness)
    : m_runtime(runtime), m_brightness(std::move(brightness))
{
}

void ThemeAction::setAfterNextFrame(std::function<void(std::function<void()>)> hook) { afterNextFrame() = std::move(hook); }

void ThemeAction::afterNextFrameRun(std::function<void()> fn) { runAfterNextFrame(std::move(fn)); }

void ThemeAction::updateBrightness()
{
    std::weak_ptr<bool> alive = m_alive;
    runAfterNextFrame([this, alive]() {
        if (!alive.expired() && m_brightness)
            m_runtime->systemBrightness->set(m_brightness());
    });
}

void ThemeAction::updateViewSize(QSizeF size)
{
    // The action may be destroyed before the frame comes; the weak flag is tested before any
    // member is touched.
    std::weak_ptr<bool> alive = m_alive;
    runAfterNextFrame([this, alive, size]() {
        if (!alive.expired())
            m_runtime->viewSize->set(size);
    });
}
