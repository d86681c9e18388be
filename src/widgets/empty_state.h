#pragma once
// The empty states of lists: which drawing, background shape and shape
// colour each illustration has, and how a drawing's palette is mapped onto
// the theme.

#include "color/scheme_colors.h"
#include "widgets/material_shapes.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// NullStatusIllustration.Data … in QML.
namespace NullStatusIllustrationValues {
Q_NAMESPACE
QML_NAMED_ELEMENT(NullStatusIllustration)
enum Value { Data, Logs, Proxies, Scripts, Rules, Connections, Wifi };
Q_ENUM_NS(Value)
} // namespace NullStatusIllustrationValues
using NullStatusIllustration = NullStatusIllustrationValues::Value;

struct IllustrationLook {
    QString drawing; // resource path of the line drawing
    MaterialShape shape;
    ColorRole shapeColor;
};
IllustrationLook illustrationLook(NullStatusIllustration illustration);

// The drawing with its four palette colours replaced by the scheme's
// primary, secondaryContainer, surface and outlineVariant; any other colour
// stays. Colours are matched as "#RRGGBB" in any case.
QByteArray mapIllustrationPalette(const QByteArray &svg, const SchemeColors &scheme);
