#pragma once
// Plays a short list of user actions on the window (taps, long presses,
// typing, back) for the picture runs of the app: the pages are reached the
// way a user reaches them. See --steps in widgets/view_options.h.

#include <QStringList>

#include <functional>

class QQuickWindow;

// Runs the steps one after another, 700 ms apart, then calls done. A step
// whose item cannot be found is logged and skipped.
void playUiSteps(QQuickWindow *window, QStringList steps, std::function<void()> done);
