#pragma once
// The rules of the kit's scrolling pieces, kept out of QML so they are tested
// without a window: which scrollables get a scroll bar, where the floating
// scroll bar's hint pill stands, when a followed list counts as new data and
// where a drag that ended beyond an edge settles.

#include <QList>
#include <QStringList>
#include <QVariant>

#include <memory>

// How a scroll behaviour adds scroll bars (vertical scrollables only).
enum class ScrollBarRule {
    base,   // on the desktop platforms
    show,   // everywhere
    hidden, // never (the home page's side bar)
};

namespace ScrollRules {

// The pointer kinds that drag-scroll as a finger does.
QStringList dragDevices();

// Whether the behaviour adds a scroll bar to a scrollable.
bool addsScrollBar(ScrollBarRule rule, bool horizontalAxis, bool desktopPlatform);

// The scroll fraction f: (offset − minimum) / (maximum − minimum) in 0 … 1
// (0 when the range is empty).
double scrollFraction(double offset, double minExtent, double maxExtent);

// What the floating scroll bar's pill is placed from.
struct ThumbMetrics {
    double height = 0;      // H, the full available height
    double paddingTop = 0;  // the media padding P
    double paddingBottom = 0;
    double visibleExtent = 0; // the extent inside the viewport
    double maxExtent = 0;
    double viewportExtent = 0;
};
// Thumb length: the thumb fraction of the track, at least 48 and at most the track.
double thumbLength(const ThumbMetrics &m);
// Centre of the thumb of a list laid out in reverse (offset 0 at the bottom)
// at scroll fraction f.
double thumbCenter(const ThumbMetrics &m, double fraction);
// The pill's vertical centre: the thumb centre kept so that the pill of
// height pillHeight stays inside the view and above the line 8 over the
// bottom inset.
double pillCenter(double thumbCenter, double pillHeight, double height, double bottomInset);
// The pill shows only while visible, for exactly one attached position that can scroll.
bool showsPill(bool visible, int positions, double minExtent, double maxExtent);

// Whether an offset is at the end (closer than 1e-10).
bool isAtEnd(double offset, double maxExtent);

// The offset that brings the span [top, bottom] of the content (an action's
// result) into a view of viewHeight, margin clear of the edges, moving as
// little as possible; a span taller than the view shows its top. The offset
// stays within 0 .. contentHeight - viewHeight.
double revealOffset(double offset, double viewHeight, double contentHeight, double top, double bottom,
                    double margin = 16);

// Whether a followed list's data counts as new: the same list object is
// unchanged; otherwise a different length, or two non-empty lists whose last
// elements differ.
template <typename List>
bool dataSourceChanged(const std::shared_ptr<const List> &previous, const std::shared_ptr<const List> &next)
{
    if (previous == next)
        return false;
    const qsizetype oldSize = previous ? previous->size() : 0;
    const qsizetype newSize = next ? next->size() : 0;
    if (oldSize != newSize)
        return true;
    if (oldSize == 0)
        return false;
    return !(previous->back() == next->back());
}
// The same rule for lists of values that have no identity of their own
// (QML arrays); sameObject tells whether they are one list.
bool listChanged(bool sameObject, const QVariantList &previous, const QVariantList &next);

// Where a drag that ended settles under the kit's clamping physics.
struct Settle {
    enum Kind {
        none,     // no motion
        snapBack, // a spring that starts and ends at the overshot edge
        fling,    // a clamping fling from the current offset
    };
    Kind kind = none;
    double start = 0;
    double end = 0;
    double velocity = 0;
    bool operator==(const Settle &) const = default;
};
// velocity is positive towards the end; toleranceVelocity the speed below which nothing moves.
Settle settleAfterDrag(double offset, double minExtent, double maxExtent, double velocity,
                       double toleranceVelocity = 1e-3);

} // namespace ScrollRules
