#pragma once
// The theme of the views (QML singleton "Theme"): the colour scheme in force,
// text styles at the text scale, radii, motion, and the colour helpers the
// components bind to. The composition root builds one and installs it; a
// view test without a root gets a default one (built-in blue, light).

#include "color/color_scheme.h"
#include "providers/color_cells.h"
#include "widgets/card_style.h"
#include "widgets/app_shape.h"
#include "widgets/measure.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ColorScheme *colors READ colors CONSTANT)
    Q_PROPERTY(bool dark READ dark NOTIFY colorsChanged)
    // The search bar of a page scaffold while searching: grey 900 dark, white light.
    Q_PROPERTY(QColor searchBarColor READ searchBarColor NOTIFY colorsChanged)
    // Success messages: green in both brightnesses, with a text colour that
    // reads on it (at least 4.5:1).
    Q_PROPERTY(QColor success READ success NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSuccess READ onSuccess NOTIFY colorsChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY textScaleChanged)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY textScaleChanged)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY textScaleChanged)
    Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY textScaleChanged)
    Q_PROPERTY(QFont labelMedium READ labelMedium NOTIFY textScaleChanged)
    Q_PROPERTY(QFont labelSmall READ labelSmall NOTIFY textScaleChanged)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY textScaleChanged)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY textScaleChanged)
    Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY textScaleChanged)
    Q_PROPERTY(double titleSmallHeight READ titleSmallHeight NOTIFY textScaleChanged)
    Q_PROPERTY(QColor darken2SecondaryContainer READ darken2SecondaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QColor darken3PrimaryContainer READ darken3PrimaryContainer NOTIFY colorsChanged)
    Q_PROPERTY(QString emojiFamily READ emojiFamily CONSTANT)
    // Values of the Qt namespace that items of the first pages take. Read
    // here rather than as Qt.X: QML is compiled ahead, so each Qt.X in a
    // binding is looked up when its item is made, and the process's first
    // such lookup builds the tables of every enumeration of the namespace
    // (about 6 M instructions) on the way to the first frame.
    Q_PROPERTY(int pointingHandCursor READ pointingHandCursor CONSTANT)
    Q_PROPERTY(int strongFocus READ strongFocus CONSTANT)
    Q_PROPERTY(int noFocus READ noFocus CONSTANT)
    Q_PROPERTY(int backButton READ backButton CONSTANT)
    Q_PROPERTY(double cardRadius MEMBER m_cardRadius CONSTANT)
    Q_PROPERTY(double menuRadius MEMBER m_cardRadius CONSTANT)
    Q_PROPERTY(double floatingButtonRadius MEMBER m_cardRadius CONSTANT)
    Q_PROPERTY(double dialogRadius MEMBER m_dialogRadius CONSTANT)
    Q_PROPERTY(double sheetRadius MEMBER m_dialogRadius CONSTANT)
    Q_PROPERTY(double snackBarRadius MEMBER m_snackBarRadius CONSTANT)
    Q_PROPERTY(double chipRadius MEMBER m_chipRadius CONSTANT)
    Q_PROPERTY(double inputRadius MEMBER m_cardRadius CONSTANT)
    Q_PROPERTY(double inputGapPadding MEMBER m_inputGapPadding CONSTANT)
public:
    // cells may be null (previews without the state cells): the scheme tiles
    // then compute their schemes directly.
    Theme(ColorCells *cells, QObject *parent = nullptr);

    // The instance QML gets; the root installs its own before loading QML.
    static Theme *instance();
    static void setInstance(Theme *theme);
    static Theme *create(QQmlEngine *, QJSEngine *);

    ColorScheme *colors() { return &m_colors; }
    bool dark() const { return m_colors.dark(); }
    ColorCells *colorCells() const { return m_cells; }
    // The variant the tiles use without cells.
    DynamicSchemeVariant schemeVariant() const { return m_variant; }
    void setSchemeVariant(DynamicSchemeVariant variant) { m_variant = variant; }

    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool reduced);
    double textScale() const { return m_measure.textScaleFactor(); }
    void setTextScale(double scale);
    Measure &measure() { return m_measure; }

    QFont bodyLarge() const { return scaled(m_styles.bodyLarge); }
    QFont bodyMedium() const { return scaled(m_styles.bodyMedium); }
    QFont bodySmall() const { return scaled(m_styles.bodySmall); }
    QFont labelLarge() const { return scaled(m_styles.labelLarge); }
    QFont labelMedium() const { return scaled(m_styles.labelMedium); }
    QFont labelSmall() const { return scaled(m_styles.labelSmall); }
    QFont titleLarge() const { return scaled(m_styles.titleLarge); }
    QFont titleMedium() const { return scaled(m_styles.titleMedium); }
    QFont titleSmall() const { return scaled(m_styles.titleSmall); }
    double titleSmallHeight() { return m_measure.titleSmallHeight(); }
    QColor darken2SecondaryContainer() const;
    QColor darken3PrimaryContainer() const;
    QString emojiFamily() const;
    static int pointingHandCursor() { return Qt::PointingHandCursor; }
    static int strongFocus() { return Qt::StrongFocus; }
    static int noFocus() { return Qt::NoFocus; }
    static int backButton() { return Qt::BackButton; }

    // A duration of the kit: 0 under reduced motion.
    QColor searchBarColor() const { return dark() ? QColor(0x21, 0x21, 0x21) : QColor(Qt::white); }
    Q_INVOKABLE int duration(int ms) const { return m_reducedMotion ? 0 : ms; }
    QColor success() const { return dark() ? QColor(0xA5, 0xD6, 0xA7) : QColor(0x2E, 0x7D, 0x32); }
    QColor onSuccess() const { return dark() ? QColor(0x0B, 0x39, 0x13) : QColor(Qt::white); }
    // A colour by role name: a role of the scheme, or "success"/"onSuccess".
    // revision is the scheme's, passed so a binding follows theme changes.
    Q_INVOKABLE QColor role(const QString &name, int revision = 0) const;
    // The colour at an alpha (0 … 1).
    Q_INVOKABLE QColor alpha(const QColor &color, double opacity) const;
    // "#RRGGBB".
    Q_INVOKABLE QString hex(const QColor &color) const;
    // ink, or ink's hue at the nearest tone that reads at 4.5:1 over background.
    Q_INVOKABLE QColor readableOn(const QColor &ink, const QColor &background) const;
    // The colours of a card: background, foreground, icon, border (transparent
    // when none) and borderWidth. type is a CardType value; colors may be
    // another scheme (a re-themed subtree), else the theme's; revision is the
    // scheme's revision, passed so the caller's binding follows the scheme.
    Q_INVOKABLE QVariantMap card(int type, bool selected, bool error, bool active, ColorScheme *colors = nullptr,
                                 int revision = 0) const;
    // Whether text in font, within width, needs more than maxLines lines.
    Q_INVOKABLE bool textOverflows(const QString &text, const QFont &font, int maxLines, double width);
    // The width of the text's widest word in font: a caption that wraps
    // between words needs at least this much so that no word is cut.
    Q_INVOKABLE double longestWordWidth(const QString &text, const QFont &font) const;
    // The text as rich text with its emoji in the emoji font.
    Q_INVOKABLE QString emojiText(const QString &text) const;
    // Entrance and chevron curves of a linear progress t (see motion.h).
    Q_INVOKABLE double enterOpacity(double t) const;
    Q_INVOKABLE double enterScale(double t) const;
    Q_INVOKABLE double slideOpacity(double t) const;
    Q_INVOKABLE double slideOffset(double t, double distance) const;
    Q_INVOKABLE double expandTurns(double t) const;

signals:
    void colorsChanged();
    void reducedMotionChanged();
    void textScaleChanged();

private:
    QFont scaled(const QFont &font) const { return TextStyles::scaled(font, textScale()); }

    ColorScheme m_colors;
    ColorCells *m_cells = nullptr;
    DynamicSchemeVariant m_variant = DynamicSchemeVariant::content;
    TextStyles m_styles;
    Measure m_measure;
    bool m_reducedMotion = false;
    double m_cardRadius = AppRadius::kCard;
    double m_dialogRadius = AppRadius::kDialog;
    double m_snackBarRadius = AppRadius::kSnackBar;
    double m_chipRadius = AppRadius::kChip;
    double m_inputGapPadding = AppRadius::kInputGapPadding;
};
