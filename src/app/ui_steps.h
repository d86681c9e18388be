#pragma once
// Plays a short list of user actions on the window for the picture runs of
// the app, so pages are reached the way a user reaches them. Steps come from
// --steps (comma-separated, see widgets/view_options.h) and from
// DRAVIK_SCREENSHOT_STEPS (semicolon-separated); items are found by their
// objectName, the one on top when several are shown:
//   tap:NAME (or click:NAME)  a click on the item (NAME@N: the N-th shown one)
//   hold:NAME                 a long press
//   type:NAME=TEXT            TEXT typed into the item (a text input)
//   show:NAME                 the nearest scrolling view scrolled to the item
//   key:TEXT                  TEXT typed into the focused item
//   back                      the root navigator's back
//   size:WIDTH                the window resized to WIDTH
//   wait:MS                   a pause
// A step on an item waits (at most 15 s) until the item is shown; one that
// never appears is reported and skipped.

#include <QStringList>

#include <functional>

class QObject;
class QPointF;
class QQuickItem;
class QQuickWindow;

// The steps of --steps and of DRAVIK_SCREENSHOT_STEPS, in that order.
QStringList uiStepsFrom(const QStringList &optionSteps);

// Runs the steps one after another, then calls done.
void playUiSteps(QQuickWindow *window, QStringList steps, std::function<void()> done);

// The pieces the steps are made of, for tests that drive the window the
// same way (tests/day).
namespace UiSteps {
// The last shown item of that name in paint order: the one on top
// ("NAME@N": the N-th shown one instead). Null when none is shown.
QQuickItem *findShown(QQuickItem *root, QString name);
// True when the item and all its parents are visible and it has a size.
bool shownOnScreen(const QQuickItem *item);
// Where a tap on the item lands: the middle, at most 20 from its top (a
// card's own control sits near its top).
QPointF tapPoint(const QQuickItem *item);
// A left press and release at a point of the window.
void click(QQuickWindow *window, const QPointF &at);
// The nearest scrolling view above the item scrolled so the item sits in
// its middle (as far as the view's extent allows).
void scrollIntoView(QQuickItem *item);
// Each character of text as a key press and release sent to target.
void typeInto(QObject *target, const QString &text);
} // namespace UiSteps
