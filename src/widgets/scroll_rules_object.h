#pragma once
// The scrolling rules as QML sees them ("ScrollRules" singleton) and the
// scroll-bar rule of a scroll behaviour ("ScrollBarRule.Base" …).

#include "widgets/scroll_rules.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ScrollBarRuleValues {
Q_NAMESPACE
QML_NAMED_ELEMENT(ScrollBarRule)
enum Value { Base = int(ScrollBarRule::base), Show = int(ScrollBarRule::show), Hidden = int(ScrollBarRule::hidden) };
Q_ENUM_NS(Value)
} // namespace ScrollBarRuleValues

class ScrollRulesObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ScrollRules)
    QML_SINGLETON
public:
    using QObject::QObject;

    // The floating bar hides this long after the last scroll ends.
    Q_PROPERTY(int hideDelay MEMBER m_hideDelay CONSTANT)
    // A followed list animates to its end over this long (ease-out).
    Q_PROPERTY(int followDuration MEMBER m_followDuration CONSTANT)

    Q_INVOKABLE bool addsScrollBar(int rule, bool horizontal) const;
    Q_INVOKABLE double scrollFraction(double offset, double minExtent, double maxExtent) const
    {
        return ScrollRules::scrollFraction(offset, minExtent, maxExtent);
    }
    // The pill's vertical centre for a list laid out in reverse.
    Q_INVOKABLE double pillCenter(double height, double paddingTop, double paddingBottom, double visibleExtent,
                                  double maxExtent, double viewportExtent, double fraction, double pillHeight,
                                  double bottomInset) const;
    Q_INVOKABLE bool showsPill(bool visible, int positions, double minExtent, double maxExtent) const
    {
        return ScrollRules::showsPill(visible, positions, minExtent, maxExtent);
    }
    Q_INVOKABLE bool isAtEnd(double offset, double maxExtent) const { return ScrollRules::isAtEnd(offset, maxExtent); }
    Q_INVOKABLE double revealOffset(double offset, double viewHeight, double contentHeight, double top, double bottom) const
    {
        return ScrollRules::revealOffset(offset, viewHeight, contentHeight, top, bottom);
    }
    Q_INVOKABLE bool listChanged(bool sameObject, const QVariantList &previous, const QVariantList &next) const
    {
        return ScrollRules::listChanged(sameObject, previous, next);
    }
    // {kind: "none" | "snapBack" | "fling", start, end, velocity}.
    Q_INVOKABLE QVariantMap settle(double offset, double minExtent, double maxExtent, double velocity) const;

private:
    int m_hideDelay = 500;
    int m_followDuration = 200;
};
