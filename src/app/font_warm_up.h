#pragma once

#include <QThread>

#include <memory>

// The font database is read once per process, under one lock, by the first
// thread that asks for a font: without help that is the QML loader thread
// (the Material style asks for its face while its module is imported), which
// then reads it while the root view waits on it. FontWarmUp reads it on a
// thread of its own, started right after the application, so the database,
// the default family's fallbacks and the style's face query are answered by
// the time the loader gets there. The object waits for the thread when it goes.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // Waits until the thread is done (for tests; the destructor waits too).
    void wait();

private:
    std::unique_ptr<QThread> m_thread;
};
