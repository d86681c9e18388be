#pragma once
// Render: stops and restarts frame production while the window is hidden or
// idle. A pause runs 5 s after the first request of a burst (throttled under
// the tag renderPause); every resume cancels a pending pause first.
//
// On this platform "no frames" means the view's animations stop (they bind
// to Render.paused) and nothing asks the window for frames; Qt Quick draws
// nothing for an unexposed window by itself.

#include <QObject>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <memory>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
#include <QQuickWindow>

// What a pause switches: the frame callbacks of the window.
class FrameControl {
public:
    virtual ~FrameControl() = default;
    virtual void stopFrames() = 0;
    virtual void startFrames() = 0;
    virtual void requestFrame() = 0;
};

// The frame control of a Qt Quick window: a frame request is an update
// request. Stopping settles what would keep the animation timer ticking for
// frames nobody draws: the Behaviors in the window are switched off (a
// change while paused jumps to its value) after their running animations
// are brought to their end values, and the window's content gives up its
// focus as on deactivation (a focused field's cursor blinks on a timer). An
// Animator started on a window that draws nothing never ends by itself: it
// waits for the next frame and ticks the animation timer at the frame rate
// until then. While stopped, items that join the window (a delegate, a
// loaded page) are looked through as they come, so their Behaviors are off
// from the start too. Starting switches the same Behaviors on again and
// gives the focus back.
class QuickWindowFrames : public FrameControl {
public:
    explicit QuickWindowFrames(QQuickWindow *window) : m_window(window) {}
    ~QuickWindowFrames() override;
    void stopFrames() override;
    void startFrames() override;
    void requestFrame() override;

    // The Behaviors switched off since the last stop (for tests).
    qsizetype settledBehaviors() const { return m_disabled.size(); }

private:
    // Settles the Behaviors under root and watches its items for new children.
    void settleTree(QObject *root);
    void watchChildren(QQuickItem *item);
    void settlePending();
    void unwatchAll();

    QPointer<QQuickWindow> m_window;
    QList<QPointer<QObject>> m_disabled;
    QHash<QQuickItem *, std::pair<QMetaObject::Connection, QMetaObject::Connection>> m_watched;
    QList<QPointer<QQuickItem>> m_pending;
    bool m_stopped = false;
    bool m_sweepQueued = false;
    bool m_hadFocus = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class Render : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
public:
    static constexpr qint64 kPauseDelayMs = 5000;

    explicit Render(FrameControl *frames = nullptr, QObject *parent = nullptr);
    ~Render() override;

    // The process's instance (none until the root installs one).
    static Render *instance();
    static void setInstance(Render *render);
    static Render *create(QQmlEngine *, QJSEngine *);

    void setFrameControl(FrameControl *frames) { m_frames = frames; }
    bool paused() const { return m_paused; }

    // Throttled: the first call arms a 5 s timer, later calls within it are
    // ignored; the pause runs when it fires.
    Q_INVOKABLE void pause();
    // Cancels a pending pause, then resumes at once.
    Q_INVOKABLE void resume();
    // Cancels a pending pause; resumes when paused, else asks for one frame.
    Q_INVOKABLE void forceResume();
    // Resumes, then asks to pause again (5 s later unless resumed meanwhile).
    Q_INVOKABLE void active();

signals:
    void pausedChanged();

private:
    void doPause();
    void doResume();

    FrameControl *m_frames = nullptr;
    bool m_paused = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
