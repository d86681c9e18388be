#pragma once
// The curves of the navigators' surfaces (side sheets, container transform),
// as functions of the route animation's linear progress t (0 … 1), so the
// views only bind to them. "SurfaceMotion" in QML.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace SurfaceCurves {

// Standard decelerate easing, cubic (0, 0, 0, 1): side sheets, both ways.
double standardDecelerate(double t);
// Standard easing, cubic (0.4, 0, 0.2, 1).
double standard(double t);
// The container transform's curved progress: the standard easing going
// forward; going back its flipped form (1 - f(1 - t)), unless the motion was
// interrupted, when it runs back along the same curve.
double containerProgress(double t, bool reversing, bool interrupted);
// Opacity of the opened page in the fade variant: 0 for the first 20 %, up
// over the next 20 %, then 1. Going back (flipped, not interrupted) the
// weights are mirrored: 1 down to 0.8, down to 0 by 0.6.
double containerOpenOpacity(double t, bool flipped);

} // namespace SurfaceCurves

class SurfaceMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double standardDecelerate(double t) const { return SurfaceCurves::standardDecelerate(t); }
    Q_INVOKABLE double standard(double t) const { return SurfaceCurves::standard(t); }
    Q_INVOKABLE double containerProgress(double t, bool reversing, bool interrupted) const
    {
        return SurfaceCurves::containerProgress(t, reversing, interrupted);
    }
    Q_INVOKABLE double containerOpenOpacity(double t, bool flipped) const
    {
        return SurfaceCurves::containerOpenOpacity(t, flipped);
    }
};
