#pragma once
// Types of lower libraries as QML sees them, and the kit's enumerations.

#include "color/color_scheme.h"
#include "widgets/card_style.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

struct ColorSchemeForeign {
    Q_GADGET
    QML_FOREIGN(ColorScheme)
    QML_NAMED_ELEMENT(ColorScheme)
    QML_UNCREATABLE("The theme and SeededScheme provide colour schemes")
};

// CardType.Plain (outlined) and CardType.Filled.
namespace CardTypeValues {
Q_NAMESPACE
QML_NAMED_ELEMENT(CardType)
enum Value { Plain = int(CardType::plain), Filled = int(CardType::filled) };
Q_ENUM_NS(Value)
} // namespace CardTypeValues

#include "qml_texts.h"

class QQmlEngine;
class QJSEngine;

// The texts of the current language ("L10n" in QML).
struct L10nForeign {
    Q_GADGET
    QML_FOREIGN(QmlTexts)
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON
public:
    static QmlTexts *create(QQmlEngine *, QJSEngine *);
};
