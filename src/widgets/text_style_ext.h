#pragma once
// Adjustments of text styles used all over the views: a size step, lighter
// colours, weights and the monospaced family ("TextStyle" in QML).

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct TextStyleValue {
    QFont font;
    // Absent: the style leaves the size (or the colour) to its context.
    std::optional<double> pixelSize;
    std::optional<QColor> color;
    bool operator==(const TextStyleValue &) const = default;
};

namespace TextStyleExt {
// The size + delta; a style without a size cannot be adjusted (throws std::invalid_argument).
TextStyleValue adjustSize(const TextStyleValue &style, double delta);
// The colour at alpha 0.8 / 0.6; a style without a colour stays without.
TextStyleValue toLight(const TextStyleValue &style);
TextStyleValue toLighter(const TextStyleValue &style);
// Weight 700 / 500.
TextStyleValue toBold(const TextStyleValue &style);
TextStyleValue toSoftBold(const TextStyleValue &style);
// The family "JetBrainsMono".
TextStyleValue toJetBrainsMono(const TextStyleValue &style);
} // namespace TextStyleExt

class TextStyleObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TextStyle)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QFont adjustSize(const QFont &font, double delta) const;
    Q_INVOKABLE QFont toBold(const QFont &font) const;
    Q_INVOKABLE QFont toSoftBold(const QFont &font) const;
    Q_INVOKABLE QFont toJetBrainsMono(const QFont &font) const;
    Q_INVOKABLE QColor toLight(const QColor &color) const;
    Q_INVOKABLE QColor toLighter(const QColor &color) const;
};
