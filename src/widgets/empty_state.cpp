/*
 * Chooses the drawing, shape and colour role of an empty state, and recolours an SVG by replacing
 * four fixed palette colours in its text with those of a scheme. Both functions keep no state
 * between calls that affects their result; the caller reads the file named by the first and passes
 * its bytes to the second.
 */
#include "widgets/empty_state.h"

#include <QColor>
#include <QRegularExpression>

IllustrationLook illustrationLook(NullStatusIllustration illustration)
{
    const auto drawing = [](const char *name) {
        return QStringLiteral(":/qt/qml/Dravik/Widgets/images/empty/%1.svg").arg(QLatin1String(name));
    };
    switch (illustration) {
    case NullStatusIllustration::Data:
        return {drawing("data"), MaterialShape::square, ColorRole::secondaryContainer};
    case NullStatusIllustration::Logs:
        return {drawing("log"), MaterialShape::softBurst, ColorRole::primaryContainer};
    case NullStatusIllustration::Proxies:
        return {drawing("proxy"), MaterialShape::cookie12, ColorRole::tertiaryContainer};
    case NullStatusIllustration::Scripts:
        return {drawing("script"), MaterialShape::cookie6, ColorRole::secondaryContainer};
    case NullStatusIllustration::Rules:
        return {drawing("rule"), MaterialShape::flower, ColorRole::tertiaryContainer};
    case NullStatusIllustration::Connections:
        return {drawing("connection"), MaterialShape::puffyDiamond, ColorRole::secondaryContainer};
    case NullStatusIllustration::Wifi:
        return {drawing("wifi"), MaterialShape::clamShell, ColorRole::tertiaryContainer};
    }
    // Reached only by a value outside the cases above, such as a cast integer, which then looks
    // like Data.
    return {drawing("data"), MaterialShape::square, ColorRole::secondaryContainer};
}

QByteArray mapIllustrationPalette(const QByteArray &svg, const SchemeColors &scheme)
{
    // HexRgb leaves out the alpha, so the result has the same six-digit form as the text it
    // replaces.
    const auto name = [&](ColorRole role) { return QColor(scheme[role]).name(QColor::HexRgb).toUpper(); };
    const QString primary = name(ColorRole::primary);
    const QString secondaryContainer = name(ColorRole::secondaryContainer);
    const QString surface = name(ColorRole::surface);
    const QString outlineVariant = name(ColorRole::outlineVariant);
    // The lookahead rejects longer hex numbers: #6750A4FF stays as it is instead of having its
    // first six digits replaced.
    static const QRegularExpression hexColour(QStringLiteral("#[0-9A-Fa-f]{6}(?![0-9A-Fa-f])"));
    const QString text = QString::fromUtf8(svg);
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    // One pass that writes to a separate string, so a colour just put in is not matched again.
    // With one replacement after another, a primary that happened to be #E8DEF8 would turn into
    // secondaryContainer.
    for (auto it = hexColour.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        // Upper case is for comparing only: #6750a4 is recognised too, while an unknown colour is
        // copied in its own case.
        const QString found = m.captured().toUpper();
        if (found == QLatin1String("#6750A4"))
            out += primary;
        else if (found == QLatin1String("#E8DEF8"))
            out += secondaryContainer;
        else if (found == QLatin1String("#FDF7FF"))
            out += surface;
        else if (found == QLatin1String("#C4C7C5"))
            out += outlineVariant;
        else
            out += m.captured();
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out.toUtf8();
}
