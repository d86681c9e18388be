#include "manager/render.h"

#include "foundation/logging.h"
#include "foundation/timing.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace {
Render *g_render = nullptr;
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
