#pragma once
// Small commands of the shell and the views: the platform brightness and the
// view size (written after the next frame), the page shown, and the log export.

#include "models/settings_enums.h"
#include "providers/app_cells.h"

#include <QSizeF>

#include <functional>

class ThemeAction {
public:
    // brightness: the platform's current brightness, read when the write runs.
    ThemeAction(RuntimeCells *runtime, std::function<Brightness()> brightness);
    void updateBrightness();
    void updateViewSize(QSizeF size);

    // Runs fn after the next frame; the shell installs its window's frame
    // hook, the default is the next turn of the event loop.
    static void setAfterNextFrame(std::function<void(std::function<void()>)> hook);
    // Runs fn through that hook.
    static void afterNextFrameRun(std::function<void()> fn);

private:
    RuntimeCells *m_runtime;
    std::function<Brightness()> m_brightness;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    ~ThemeAction() { *m_alive = false; }
};

class NavigationAction {
public:
    explicit NavigationAction(RuntimeCells *runtime) : m_runtime(runtime) {}
    void toPage(PageLabel label) { m_runtime->currentPageLabel->set(label); }

private:
    RuntimeCells *m_runtime;
};

class LogsAction {
public:
    explicit LogsAction(RuntimeCells *runtime) : m_runtime(runtime) {}
    // True when the user saved the file.
    QCoro::Task<bool> exportLogs() { co_return (co_await m_runtime->logs->exportLogs()).has_value(); }

private:
    RuntimeCells *m_runtime;
};
