#pragma once
// Steps a picture run (--screenshot) takes before the picture, acting on the
// window as a user would: DRAVIK_SCREENSHOT_STEPS holds steps separated by
// ";", each on the items found by their objectName:
//   click:NAME        a click in the middle of the item
//   type:NAME=TEXT    the keys of TEXT typed into the item (a text input)
//   wait:MS           a pause
// A step waits (at most 15 s) until a visible item of that name exists; one
// that never appears is reported and skipped.

#include <QString>

#include <functional>

class QQuickWindow;

// Runs the steps one after the other, then done.
void runPictureSteps(QQuickWindow *window, const QString &steps, std::function<void()> done);
