#pragma once
// The curves of the kit's entrances, as functions of the controller's linear
// progress t (0 … 1), so the views only bind to them.

namespace Motion {

// FadeScaleEnter: the controller runs through ease-in-out; the opacity rises
// over its first 30 %, the scale goes 0.7 → 1 through the legacy
// decelerate easing.
double fadeScaleEnterOpacity(double t);
double fadeScaleEnterScale(double t);

// FadeSlideEnter: the opacity rises over the first 25 %; the child comes
// from distance below its place through the emphasized decelerate easing.
double fadeSlideEnterOpacity(double t);
double fadeSlideEnterOffset(double t, double distance);

// The expand chevron's turn (0 … 0.5) through the legacy easing.
double expandTurns(double t);

} // namespace Motion
