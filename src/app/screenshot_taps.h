#pragma once
// Taps for picture runs: before the window is saved, the app is driven the
// way a user would drive it, one tap at a time on the last shown item (in
// paint order) of each given object name
// (DRAVIK_SCREENSHOT_TAPS="ordersAction;payButton").
// "name@N" taps the N-th shown item of that name; "key:Escape" presses a
// key instead (the window's back).

#include <QStringList>

class QQuickWindow;

// Schedules the taps from startMs on, gapMs apart; returns the time after
// the last one.
int scheduleScreenshotTaps(QQuickWindow *window, const QStringList &steps, int startMs, int gapMs);
