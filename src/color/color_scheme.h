/*
 * Publishes one set of role colours to QML and C++ through a single change signal. An owner passes
 * new colours to setColors(), which swaps the stored set, raises the revision and emits changed();
 * bindings then read their property again, and its getter looks the role up through color(). The
 * getters keep no copies, so the properties cannot drift apart. C++ code that needs the whole set
 * takes colors() instead.
 */
#pragma once
// The colour scheme the views draw with: every role as a QColor property.
// Whoever owns it (the theme) sets a new scheme; the views bind to the roles.

#include "color/scheme_colors.h"

#include <QColor>
#include <QObject>

// No property has a WRITE function, so QML can bind to the colours but a change has to come
// through setColors(). They share one signal, which means that a single differing role makes the
// bindings on all the others evaluate again.
class ColorScheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    // Grows with every change: a binding that hands the scheme to C++ passes
    // it along, so the binding follows the scheme.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor primaryFixed READ primaryFixed NOTIFY changed)
    Q_PROPERTY(QColor primaryFixedDim READ primaryFixedDim NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryFixed READ onPrimaryFixed NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryFixedVariant READ onPrimaryFixedVariant NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondaryFixed READ secondaryFixed NOTIFY changed)
    Q_PROPERTY(QColor secondaryFixedDim READ secondaryFixedDim NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryFixed READ onSecondaryFixed NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryFixedVariant READ onSecondaryFixedVariant NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY changed)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor tertiaryFixed READ tertiaryFixed NOTIFY changed)
    Q_PROPERTY(QColor tertiaryFixedDim READ tertiaryFixedDim NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryFixed READ onTertiaryFixed NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryFixedVariant READ onTertiaryFixedVariant NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim NOTIFY changed)
    Q_PROPERTY(QColor surfaceBright READ surfaceBright NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY changed)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY changed)
public:
    // Delegates to the constructor below with a light default scheme, so the getters have colours
    // to return before an owner sets any.
    explicit ColorScheme(QObject *parent = nullptr);
    // Takes the first set without raising the revision or emitting changed(), since nothing can be
    // connected yet.
    explicit ColorScheme(const SchemeColors &colors, QObject *parent = nullptr);

    // A reference into this object: it shows the new values after setColors() and ends with the
    // scheme, so a caller that wants to compare old and new has to copy it first.
    const SchemeColors &colors() const { return m_colors; }
    // Replaces the scheme; announces it only when a colour differs.
    void setColors(const SchemeColors &colors);

    // Asked of the stored set on each read, not kept as a flag, so it changes together with the
    // colours.
    bool dark() const { return m_colors.isDark(); }
    // Starts at 0 and grows by one per accepted change: setting a different set and then the same
    // one again leaves it at 1.
    int revision() const { return m_revision; }
    // The one place where a stored QRgb becomes a QColor. fromRgba() keeps the alpha byte, which
    // fromRgb() would ignore.
    QColor color(ColorRole role) const { return QColor::fromRgba(m_colors[role]); }

    // The getters from here on pair by name with the READ entries above and with ColorRole. A new
    // role needs its enum value, library name, raised count, Q_PROPERTY and getter; a getter that
    // names the wrong role still compiles and shows the wrong colour.
    QColor primary() const { return color(ColorRole::primary); }
    // QML takes a name of on plus a capital for a signal handler when it stands on the left in an
    // object's body. Reading scheme.onPrimary works, and these properties are only read.
    QColor onPrimary() const { return color(ColorRole::onPrimary); }
    QColor primaryContainer() const { return color(ColorRole::primaryContainer); }
    QColor onPrimaryContainer() const { return color(ColorRole::onPrimaryContainer); }
    QColor primaryFixed() const { return color(ColorRole::primaryFixed); }
    QColor primaryFixedDim() const { return color(ColorRole::primaryFixedDim); }
    QColor onPrimaryFixed() const { return color(ColorRole::onPrimaryFixed); }
    QColor onPrimaryFixedVariant() const { return color(ColorRole::onPrimaryFixedVariant); }
    QColor secondary() const { return color(ColorRole::secondary); }
    QColor onSecondary() const { return color(ColorRole::onSecondary); }
    QColor secondaryContainer() const { return color(ColorRole::secondaryContainer); }
    QColor onSecondaryContainer() const { return color(ColorRole::onSecondaryContainer); }
    QColor secondaryFixed() const { return color(ColorRole::secondaryFixed); }
    QColor secondaryFixedDim() const { return color(ColorRole::secondaryFixedDim); }
    QColor onSecondaryFixed() const { return color(ColorRole::onSecondaryFixed); }
    QColor onSecondaryFixedVariant() const { return color(ColorRole::onSecondaryFixedVariant); }
    QColor tertiary() const { return color(ColorRole::tertiary); }
    QColor onTertiary() const { return color(ColorRole::onTertiary); }
    QColor tertiaryContainer() const { return color(ColorRole::tertiaryContainer); }
    QColor onTertiaryContainer() const { return color(ColorRole::onTertiaryContainer); }
    QColor tertiaryFixed() const { return color(ColorRole::tertiaryFixed); }
    QColor tertiaryFixedDim() const { return color(ColorRole::tertiaryFixedDim); }
    QColor onTertiaryFixed() const { return color(ColorRole::onTertiaryFixed); }
    QColor onTertiaryFixedVariant() const { return color(ColorRole::onTertiaryFixedVariant); }
    QColor error() const { return color(ColorRole::error); }
    QColor onError() const { return color(ColorRole::onError); }
    QColor errorContainer() const { return color(ColorRole::errorContainer); }
    QColor onErrorContainer() const { return color(ColorRole::onErrorContainer); }
    QColor surface() const { return color(ColorRole::surface); }
    QColor onSurface() const { return color(ColorRole::onSurface); }
    QColor surfaceDim() const { return color(ColorRole::surfaceDim); }
    QColor surfaceBright() const { return color(ColorRole::surfaceBright); }
    QColor surfaceContainerLowest() const { return color(ColorRole::surfaceContainerLowest); }
    QColor surfaceContainerLow() const { return color(ColorRole::surfaceContainerLow); }
    QColor surfaceContainer() const { return color(ColorRole::surfaceContainer); }
    QColor surfaceContainerHigh() const { return color(ColorRole::surfaceContainerHigh); }
    QColor surfaceContainerHighest() const { return color(ColorRole::surfaceContainerHighest); }
    QColor onSurfaceVariant() const { return color(ColorRole::onSurfaceVariant); }
    QColor outline() const { return color(ColorRole::outline); }
    QColor outlineVariant() const { return color(ColorRole::outlineVariant); }
    QColor shadow() const { return color(ColorRole::shadow); }
    QColor scrim() const { return color(ColorRole::scrim); }
    QColor inverseSurface() const { return color(ColorRole::inverseSurface); }
    // Reads the entry the library calls inverseOnSurface; the enum and this property put the on
    // first.
    QColor onInverseSurface() const { return color(ColorRole::onInverseSurface); }
    QColor inversePrimary() const { return color(ColorRole::inversePrimary); }
    QColor surfaceTint() const { return color(ColorRole::surfaceTint); }

signals:
    // Carries no values: receivers read what they need from the scheme, which already holds the
    // new set by then.
    void changed();

private:
    // The only copy of the colours here, replaced as a whole so that roles of two schemes never
    // mix.
    SchemeColors m_colors;
    int m_revision = 0;
};
