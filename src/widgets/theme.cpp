/*
 * Serves QML one shared Theme object that combines the colour scheme, the scaled text styles and
 * the text measure. Scheme changes are passed on as colorsChanged and a new text scale as
 * textScaleChanged, which makes bindings read their values again. The scale itself is kept in
 * m_measure, so fonts, textScale and overflow checks all depend on that member. Colour, emoji and
 * motion helpers mostly convert types and forward to ColorExt, cardColors, emojiRichText and
 * Motion.
 */
#include "widgets/theme.h"

#include "color/color_ext.h"
#include "widgets/emoji_text.h"
#include "widgets/motion.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QJSEngine>
#include <QQmlEngine>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
QPointer<Theme> g_instance;
}

// m_measure is built from m_styles, so m_styles must stay declared before it in the class.
Theme::Theme(ColorCells *cells, QObject *parent) : QObject(parent), m_cells(cells), m_measure(1.0, m_styles)
{
    connect(&m_colors, &ColorScheme::changed, this, &Theme::colorsChanged);
}

// g_instance is a QPointer and turns null when its theme is destroyed; the next call then builds a
// default theme, owned by the application object.
Theme *Theme::instance()
{
    if (!g_instance)
        g_instance = new Theme(nullptr, QCoreApplication::instance());
    return g_instance;
}

// Swaps the pointer only: the previous theme is not deleted, and the caller keeps ownership of the
// new one.
void Theme::setInstance(Theme *theme)
{
    g_instance = theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *theme = instance();
    // Without this the engine could delete a theme that C++ code still owns.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setReducedMotion(bool reduced)
{
    if (reduced == m_reducedMotion)
        return;
    m_reducedMotion = reduced;
    emit reducedMotionChanged();
}

void Theme::setTextScale(double scale)
{
    if (qFuzzyCompare(scale, textScale()))
        return;
    // A new measure: the old answers were for the old scale.
    m_measure = Measure(scale, m_styles);
    // Emitted after the replacement, because the fonts and textScale() read the factor from
    // m_measure.
    emit textScaleChanged();
}

// Splits at runs of whitespace and rounds the widest advance up, so words of 30.2 and 41.3 give
// 42. Blank text gives 0.
double Theme::longestWordWidth(const QString &text, const QFont &font) const
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return std::ceil(widest);
}

QColor Theme::role(const QString &name, int) const
{
    if (name == QLatin1String("success"))
        return success();
    if (name == QLatin1String("onSuccess"))
        return onSuccess();
    // The role name is used as a property name of the scheme; an unknown one yields an invalid
    // colour.
    return m_colors.property(name.toLatin1().constData()).value<QColor>();
}

QColor Theme::darken2SecondaryContainer() const
{
    return QColor::fromRgba(
        ColorExt::blendDarken(m_colors.colors()[ColorRole::secondaryContainer], m_colors.dark(), 0.2));
}

QColor Theme::darken3PrimaryContainer() const
{
    return QColor::fromRgba(ColorExt::blendDarken(m_colors.colors()[ColorRole::primaryContainer], m_colors.dark(), 0.3));
}

QString Theme::emojiFamily() const
{
    // Looked up once per process, the first listed family winning. Fonts must be registered before
    // the first call, as later ones go unnoticed.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &name : {QStringLiteral("Twemoji"), QStringLiteral("Noto Color Emoji")})
            if (families.contains(name))
                return name;
        return QStringLiteral("Twemoji");
    }();
    return family;
}

QColor Theme::alpha(const QColor &color, double opacity) const
{
    return QColor::fromRgba(ColorExt::withOpacity(color.rgba(), opacity));
}

QColor Theme::readableOn(const QColor &ink, const QColor &background) const
{
    return QColor::fromRgba(ColorExt::readableOn(ink.rgba(), background.rgba()));
}

QString Theme::hex(const QColor &color) const
{
    return ColorExt::hex(color.rgba());
}

QVariantMap Theme::card(int type, bool selected, bool error, bool active, ColorScheme *colors, int) const
{
    const SchemeColors &scheme = colors ? colors->colors() : m_colors.colors();
    const CardColors c = cardColors(scheme, {CardType(type), selected, error, active});
    return {
        {QStringLiteral("background"), QColor::fromRgba(c.background)},
        {QStringLiteral("foreground"), QColor::fromRgba(c.foreground)},
        {QStringLiteral("icon"), QColor::fromRgba(c.icon)},
        {QStringLiteral("border"), c.border ? QColor::fromRgba(*c.border) : QColor(Qt::transparent)},
        {QStringLiteral("borderWidth"), c.border ? 1.0 : 0.0},
    };
}

bool Theme::textOverflows(const QString &text, const QFont &font, int maxLines, double width)
{
    // The font comes already scaled from the theme's styles.
    TextSpec textSpec{text, TextStyles::scaled(font, 1.0 / textScale()), maxLines};
    return m_measure.computeTextIsOverflow(textSpec, width);
}

QString Theme::emojiText(const QString &text) const
{
    return emojiRichText(text, emojiFamily());
}

double Theme::enterOpacity(double t) const { return Motion::fadeScaleEnterOpacity(t); }
double Theme::enterScale(double t) const { return Motion::fadeScaleEnterScale(t); }
double Theme::slideOpacity(double t) const { return Motion::fadeSlideEnterOpacity(t); }
double Theme::slideOffset(double t, double distance) const { return Motion::fadeSlideEnterOffset(t, distance); }
double Theme::expandTurns(double t) const { return Motion::expandTurns(t); }
